// The HTML document container against hostile pages, escapes from the user-data folder and an
// exhausted heap: a clean result, never a crash or a leak.
#include "forms/el_ol.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "htmlviewertest.h"
#include "htmlviewscreen.h"
#include "runtime/ioc.h"

#include <ctime>
#include <random>
#include <vector>

namespace test_htmlviewer_hostile {

using namespace htmltest;

namespace {

// ---- hostile pages, escapes and an exhausted heap ---------------------------------------

std::vector<std::string> openedFiles;

void noteOpened(const char* line)
{
    openedFiles.push_back(line);
}

TEST_F(HtmlViewerTest, NeverReadsOutsideTheUserDataFolder)
{
    const std::string secret = "secret_" + std::to_string(::getpid());
    put("../" + secret + ".htm", "<html><body>secret</body></html>");
    put("../" + secret + ".css", "body{color:#ff0000}");
    put("../" + secret + ".png", picture(8, 8, QColor(255, 0, 0), "PNG"));
    // The page lies in View/: one ".." reaches the user-data folder, two climb out of it.
    const std::string links[] = {"../../" + secret + ".htm", "sub/../../../" + secret + ".htm", "/etc/passwd",
                                 "file:///etc/passwd",       "http://example.org/x.htm",        "#top"};
    std::string body = "<link rel=stylesheet href=\"../../" + secret + ".css\"><img src=\"../../" + secret
        + ".png\"><img src=\"/etc/hostname\">";
    for (const std::string& l : links)
        body += "<a href=\"" + l + "\">link</a><br>";
    put("View/index.htm", "<html><body>" + body + "</body></html>");
    put("View/based.htm",
        "<html><head><base href=\"../../\"></head><body><a href=\"" + secret + ".htm\">x</a></body></html>");

    setFileLogSink(noteOpened);
    openedFiles.clear();
    HTMLViewer viewer;
    EXPECT_FALSE(viewer.loadHtml(("../" + secret + ".htm").c_str(), -1, 0));
    EXPECT_FALSE(viewer.loadHtml(("View/../../" + secret + ".htm").c_str(), -1, 0));
    ASSERT_TRUE(viewer.loadHtml("View/index.htm", -1, 0));
    for (int i = 0; i < 3; ++i)
        view.draw(viewer);
    ASSERT_EQ(viewer.linkCount(), std::size(links));
    for (size_t i = 0; i < std::size(links); ++i) {
        HTMLViewer fresh;
        ASSERT_TRUE(fresh.loadHtml("View/index.htm", int(i), 0));
        view.draw(fresh);
        EXPECT_FALSE(fresh.click()) << links[i];
        EXPECT_STREQ(fresh.fileName().c_str(), "index.htm") << links[i];
        EXPECT_EQ(fresh.historyCount(), 0u);
    }
    ASSERT_TRUE(viewer.loadHtml("View/based.htm", 0, 0));
    view.draw(viewer);
    viewer.click();
    EXPECT_FALSE(viewer.hasDocument() && std::string(viewer.fileName().c_str()) == secret + ".htm");
    setFileLogSink(nullptr);
    for (const std::string& line : openedFiles) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("/etc/"), std::string::npos) << line;
    }
    std::filesystem::remove("../" + secret + ".htm");
    std::filesystem::remove("../" + secret + ".css");
    std::filesystem::remove("../" + secret + ".png");
}

TEST_F(HtmlViewerTest, HostilePagesGiveACleanResult)
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<div>";
    std::string shallow;
    for (int i = 0; i < int(HTMLViewer::MAX_NESTING) - 10; ++i)  // as deep as a page may be
        shallow += i % 2 ? "<div style=\"border-left:1px solid\">" : "<span>";
    std::string huge = "<html><body>";
    for (int i = 0; i < 2000; ++i)
        huge += "<p>Paragraph " + std::to_string(i) + " with <b>some</b> <a href=x.htm>text</a>.</p>";
    // End tags that close nothing hide the depth from the text: the parser keeps every <div>
    // and every <ul><li> open.
    auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    std::string bigText;
    for (int i = 0; i < 10000; ++i)
        bigText += "line " + std::to_string(i) + " of a long log file\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"nested.htm", nested + "deep", false},
        {"nested.txt", std::string(50000, '<') + "b>x", true},
        {"tags.txt", nested, false},
        {"straylists.htm", repeat("<ul><li></i>", 12000), false},
        {"straydivs.htm", repeat("<div></i>", 8000), false},
        {"closeddivs.htm", repeat("<div></i></div>", 8000), true},
        {"manynodes.htm", repeat("<br>", 50000), false},
        {"shallow.htm", shallow + "ok", true},
        {"huge.htm", huge, true},
        {"big.txt", bigText, true},
        {"utf8.htm",
         "<html><body>\xFF\xFE bad \xC3 \xE2\x82 <a href=\"\xC0\xAF\">\xF0\x9F</a> <ol><li>\x80"
         "</ol><img src=\"\xFF.png\"></body></html>",
         true},
        {"empty.htm", "", true},
        {"nul.htm", std::string("<p>before\0after</p>", 19), true},
        {"missing.htm", "<img src=gone.png><img src=gone.jpg><img src=\"\"><img>", true},
        {"styles.htm",
         "<style>@import url(../x.css); @media screen { p { color: red } } *{width:99999999px}"
         "</style><p style=\"font-size:9999px;margin:-9999px\">x</p><table><tr><td colspan=99999>"
         "y</table>",
         true},
    };
    for (const Case& c : cases) {
        put(c.name, c.bytes);
        HTMLViewer viewer;
        EXPECT_EQ(viewer.loadHtml(c.name, -1, 0), c.loads) << c.name;
        for (int i = 0; i < 3; ++i) {
            view.draw(viewer);
            viewer.scrollDown(i % 2 ? 5 : -3);
            viewer.click();
        }
        viewer.target = viewer.clientHeight() - viewer.documentHeight();
        view.draw(viewer, 200);
    }
}

// A page given to the viewer, and whether it must take it.
struct PageCase {
    const char* what;
    std::string page;
    bool loads;
};

// `piece` n times over.
std::string repeated(const std::string& piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// Each page loaded as `name`: taken or refused as its case says; a page taken is drawn and
// stands more than `height` pixels high. A page that wrongly loaded is not laid out, which
// would take minutes.
void expectPages(View& view, const char* name, const std::vector<PageCase>& cases, int height)
{
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        put(name, c.page);
        HTMLViewer viewer;
        EXPECT_EQ(viewer.loadHtml(name, -1, 0), c.loads);
        EXPECT_EQ(viewer.hasDocument(), c.loads);
        if (!c.loads)
            continue;
        view.draw(viewer);
        EXPECT_GT(viewer.documentHeight(), height);
    }
}

// Nested tables, inline blocks and floats multiply the engine's layouts (each level two or three
// times the one inside): a page of a few hundred bytes would hold the firmware for hours. Such a
// page is refused; a page with a few nested tables around much text still shows.
TEST_F(HtmlViewerTest, NestedBoxesThatMultiplyTheLayoutAreRefused)
{
    auto nest = [](const std::string& open, int n, const std::string& inside) {
        std::string page = "<html><head><style>.f{float:left}</style></head><body>";
        for (int i = 0; i < n; ++i)
            page += open;
        return page + inside;
    };
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += "<p>Paragraph " + std::to_string(i) + " with <b>bold</b> and <a href=x.htm>a link</a>.</p>";
    expectPages(view, "nested.htm",
                {
                    {"tables", nest("<table><tr><td>x</td><td>", 13, "deep"), false},
                    {"table cells", nest("<div style=\"display:table-cell\">x ", 13, "deep"), false},
                    {"inline tables", nest("<span style=\"display:inline-table\">x ", 13, "deep"), false},
                    {"inline blocks", nest("<div style=\"display:inline-block\">x ", 21, "deep"), false},
                    {"floats by a style sheet", nest("<div class=f>x ", 21, "deep"), false},
                    {"floats in tables", nest("<table><tr><td><div class=f>x ", 8, "deep"), false},
                    {"three tables around much text", nest("<table><tr><td>x</td><td>", 3, text), true},
                    {"ten floats", nest("<div class=f>x ", 10, "deep"), true},
                },
                0);
}

// A cell's column span fills that many columns in every row of its table, in the engine's grid
// and at every layout: a few kilobytes of wide spans would take a minute and gigabytes. The spans
// count on any element a style sheet makes a cell; a table with ordinary spans still shows.
TEST_F(HtmlViewerTest, ColumnSpansThatInflateTheTableGridAreRefused)
{
    expectPages(
        view, "spans.htm",
        {
            {"wide spans in many rows",
             "<table>" + repeated("<tr><td colspan=65535>x</td></tr>", 60) + "</table>", false},
            {"a span past 32 bits",
             "<table><tr><td colspan=99999999999>x</td></tr><tr><td>y</td></tr></table>", false},
            {"wide spans on styled cells",
             "<div style=\"display:table\">"
                 + repeated("<div style=\"display:table-row\"><div style=\"display:table-cell\" "
                            "colspan=65535>x</div></div>",
                            60)
                 + "</div>",
             false},
            {"one wide span in a row of its own", "<table><tr><td colspan=99999>y</td></tr></table>", true},
            {"a span in every row of a long table",
             "<table>"
                 + repeated("<tr><th colspan=3>head</th></tr><tr><td>a</td><td colspan=2>b</td></tr>", 1500)
                 + "</table>",
             true},
        },
        0);
}

// The engine fills every row of a table out to its widest row and searches every row above for
// the columns that row spans cover: a row of many cells above many rows, or rows whose spans
// reach every row below, would take minutes and gigabytes. Long and grouped tables still show.
TEST_F(HtmlViewerTest, TableGridsTooLargeToBuildAreRefused)
{
    expectPages(
        view, "grid.htm",
        {
            {"a wide row above many rows",
             "<table><tr>" + repeated("<td>", 1500) + repeated("<tr><td>", 1500) + "</table>", false},
            {"row spans reaching every row below",
             "<table>" + repeated("<tr><td rowspan=65535>x", 1000) + "</table>", false},
            {"a long table", "<table>" + repeated("<tr><td>x</td><td>y</td></tr>", 5000) + "</table>", true},
            {"grouped rows",
             "<table>" + repeated("<tr><td rowspan=2>g</td><td>a</td></tr><tr><td>b</td></tr>", 1000)
                 + "</table>",
             true},
        },
        VIEW_H);
}

// The element of the first text `word` below `el`; null when there is none.
litehtml::element* findWord(const litehtml::element::ptr& el, const std::string& word)
{
    if (!el)
        return nullptr;
    litehtml::tstring text;
    if (el->get_children_count() == 0) {
        el->get_text(text);
        return text == word ? el.get() : nullptr;
    }
    for (size_t i = 0; i < el->get_children_count(); ++i)
        if (litehtml::element* found = findWord(el->get_child(int(i)), word))
            return found;
    return nullptr;
}

// A word wider than a 16-bit width (a long line of a log without a blank, thousands of letters)
// stands on a line of its own; the words after it follow on the next line, in view, in a text
// file and in a page alike.
TEST_F(HtmlViewerTest, WordsAfterAWordWiderThanSixteenBitsStayInView)
{
    for (const char* length : {"900", "2600", "4000", "9000"}) {
        const std::string word(std::stoul(length), 'W');
        const std::pair<const char*, std::string> files[] = {
            {"long.txt", "first " + word + " after\nsecond\n"},
            {"long.htm", "<html><body><p>first " + word + " after</p><p>second</p></body></html>"},
        };
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(std::string(name) + " with a word of " + length);
            put(name, bytes);
            HTMLViewer viewer;
            ASSERT_TRUE(viewer.loadHtml(name, -1, 0));
            view.draw(viewer);
            litehtml::element* after = findWord(viewer.document()->root(), "after");
            ASSERT_NE(after, nullptr);
            const litehtml::position at = after->get_placement();
            EXPECT_GE(at.x, 0);
            EXPECT_LT(at.x, VIEW_W / 2);
            EXPECT_GT(at.y, 0);
            EXPECT_LT(at.y + at.height, VIEW_H);
        }
    }
}

// A page may name tens of thousands of pictures (each an element of its own). Registering them
// must not walk the whole list per name: loading such a page costs about what loading the same
// page costs when every element names one picture, not a hundred times that (half a minute).
// Processor time of this process, so that a loaded machine does not count.
TEST_F(HtmlViewerTest, APageNamingThousandsOfPicturesLoadsWithoutStalling)
{
    constexpr int PICTURES = 30000;
    auto loadSeconds = [&](bool distinct) {
        std::string page = "<html><body>";
        for (int i = 0; i < PICTURES; ++i)
            page += "<img src=\"p" + (distinct ? std::to_string(i * 7919 % PICTURES) : std::string())
                + ".png\">";
        put("pictures.htm", page);
        HTMLViewer viewer;
        const std::clock_t start = std::clock();
        EXPECT_TRUE(viewer.loadHtml("pictures.htm", -1, 0));
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_EQ(viewer.images().count(), distinct ? uint64_t(PICTURES) : 1u);
        return seconds;
    };
    const double one = loadSeconds(false);
    const double many = loadSeconds(true);
    EXPECT_LT(many, 8 * one + 0.5) << many << " s against " << one << " s";
}

// Style sheets that import themselves, directly or round a cycle, and pages that link one sheet
// again and again: the page shows in the sheets' colours, and the engine's nested parsing of
// imported sheets stops long before the stack would run out.
TEST_F(HtmlViewerTest, StyleSheetsThatImportThemselvesStillShowThePage)
{
    put("self.css", "@import url(self.css);\np{color:#ff0000}");
    put("a.css", "@import \"b.css\";\np{color:#ff0000}");
    put("b.css", "@import \"a.css\";");
    put("outer.css", "@import url(inner.css);");
    put("inner.css", "p{color:#ff0000}");
    std::string links;
    for (int i = 0; i < 2000; ++i)
        links += "<link rel=stylesheet href=inner.css>";
    const struct {
        const char* what;
        std::string head;
    } cases[] = {
        {"a linked sheet importing itself", "<link rel=stylesheet href=self.css>"},
        {"a style importing a cycle", "<style>@import url(a.css);</style>"},
        {"a sheet imported by a sheet", "<link rel=stylesheet href=outer.css>"},
        {"one sheet linked 2000 times", links},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("styled.htm", "<html><head>" + c.head + "</head><body><p>Red text here</p></body></html>");
        HTMLViewer viewer;
        ASSERT_TRUE(viewer.loadHtml("styled.htm", -1, 0));
        view.draw(viewer);
        EXPECT_GT(countColour(0xFF0000FFu, 0, 0, VIEW_W, VIEW_H), 20);
    }
}

// Style sheets that the engine would take minutes or all of the stack over: selectors of many
// parts or with several descendant combinators over deep pages (every failing match searches the
// ancestors again), deeply nested brackets and blocks. A page's own such sheet refuses it; a
// linked one is left out and the page shows without it. Everyday sheets still apply.
TEST_F(HtmlViewerTest, StyleSheetsTooCostlyToMatchAreKeptAway)
{
    auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    const std::string deep = repeat("<div>", 100) + "<p>Red text here</p>";
    const std::string everyday
        = "body{margin:0} div.content ul li a:hover, table td p > b{color:#ff0000} h1 + p{x:y}"
          " div p span{color:blue} @media screen { .a .b .c{color:green} }"
          " a[href$=\".htm\"]:not(.x) ~ b{c:d} p{color:#ff0000}";
    put("costly.css", "span div div div div div{color:blue} p{color:#0000ff}");
    struct Case {
        const char* what;
        std::string page;
        bool loads;
    };
    const Case cases[] = {
        {"descendant combinators over a deep page",
         "<style>span" + repeat(" div", 5) + "{color:blue}</style>" + deep, false},
        {"the same behind quotes",
         "<style>a[x=\"}\"] span" + repeat(" div", 5) + ", a[y=','] span" + repeat(" div", 5)
             + "{color:blue}</style>" + deep,
         false},
        {"a selector of 1000 parts", "<style>" + repeat("p ", 1000) + "{color:blue}</style><p>x</p>", false},
        {"nested :not()",
         "<style>p" + repeat(":not(", 50000) + "a" + repeat(")", 50000) + "{color:blue}</style>", false},
        {"nested @media",
         "<style>" + repeat("@media screen {", 1000) + "p{color:blue}" + repeat("}", 1000) + "</style>",
         false},
        {"a costly linked sheet is left out",
         "<style>p{color:#ff0000}</style><link rel=stylesheet href=costly.css><p>Red text here</p>" + deep,
         true},
        {"an everyday sheet",
         "<style>" + everyday + "</style>" + repeat("<div class=content><p>Red text here</p></div>", 500),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("costly.htm", "<html><body>" + c.page + "</body></html>");
        HTMLViewer viewer;
        EXPECT_EQ(viewer.loadHtml("costly.htm", -1, 0), c.loads);
        if (!viewer.hasDocument())
            continue;
        view.draw(viewer);
        EXPECT_GT(countColour(0xFF0000FFu, 0, 0, VIEW_W, VIEW_H), 20);  // red, not blue
    }
}

TEST_F(HtmlViewerTest, RandomAndMutatedPagesNeverCrash)
{
    writeSite();
    std::mt19937 random(20261214);
    const std::string pieces[] = {"<a href=\"index.htm\">",
                                  "</a>",
                                  "<ol>",
                                  "<li>",
                                  "</ol>",
                                  "<ul>",
                                  "<img src=red.png>",
                                  "<div style=\"border:2px solid\">",
                                  "</div>",
                                  "<p>",
                                  "<b>",
                                  "text ",
                                  "<table><tr><td>",
                                  "&amp;",
                                  "&#x1F600;",
                                  "<pre>",
                                  "\xC3\xA9",
                                  "<br>",
                                  "<style>a{color:red}</style>"};
    for (int round = 0; round < 60; ++round) {
        std::string page;
        if (round % 2) {
            page = PAGE;
            for (int k = 0; k < 8; ++k) {
                const size_t at = random() % page.size();
                switch (random() % 4) {
                case 0:
                    page[at] = char(random() % 256);
                    break;
                case 1:
                    page.erase(at, random() % 20);
                    break;
                case 2:
                    page.insert(at, pieces[random() % std::size(pieces)]);
                    break;
                default:
                    page.insert(at, page.substr(random() % page.size(), random() % 40));
                }
            }
        } else {
            for (int k = 0; k < 60; ++k)
                page += pieces[random() % std::size(pieces)];
        }
        put("View/r.htm", page);
        HTMLViewer viewer;
        viewer.loadHtml("View/r.htm", int(random() % 4) - 1, 0);
        for (int i = 0; i < 3; ++i) {
            view.draw(viewer);
            viewer.scrollDown(int(random() % 5) - 2);
        }
        if (viewer.click())
            view.draw(viewer);
        viewer.back();
        view.draw(viewer);
    }
}

TEST_F(HtmlViewerTest, ExhaustedHeapGivesNoDocumentAndTheNotice)
{
    writeSite();
    // Fill the heap: large blocks first, then ever smaller ones.
    std::vector<void*> blocks;
    for (size_t size = 1 << 20; size >= 16; size /= 2)
        while (void* p = sdram_malloc(size))
            blocks.push_back(p);
    HTMLViewer viewer;
    EXPECT_FALSE(viewer.loadHtml("View/index.htm", -1, 0));
    EXPECT_FALSE(viewer.hasDocument());
    for (void* p : blocks)
        sdram_free(p);
    view.draw(viewer);
    EXPECT_EQ(Harness::textMismatch(lcdhost::drawLayer(), 5, 5, "Requested document", Font::getFont(0),
                                    0xFFFFFFFFu, 0),
              0);
}

TEST_F(HtmlViewerTest, FailingEachAllocationOfALoadNeverCrashesOrLeaks)
{
    writeSite();
    put("View/list.txt", "text file");
    // One run of a viewer's life: load, draw, walk, follow, go back, show a text file.
    auto life = [&] {
        HTMLViewer viewer;
        const bool ok = viewer.loadHtml("View/index.htm", 0, 0);
        view.draw(viewer);
        view.draw(viewer);
        viewer.scrollDown(2);
        if (ok && viewer.click())
            view.draw(viewer);
        viewer.back();
        viewer.loadHtml("View/list.txt", -1, 0);
        view.draw(viewer);
    };
    const int64_t blocks = html_liveBlocks();
    const size_t used = get_used_size(sdram_heap);
    int completed = 0;
    for (int64_t n = 0; n < 2000; ++n) {
        html_failAfter(n);
        life();
        const bool allFailed = html_failureArmed();  // the run made fewer than n + 1 allocations
        html_failAfter(-1);
        ASSERT_EQ(html_liveBlocks(), blocks) << n;
        // The font engine's glyph cache on the same heap may grow while the first pages draw.
        ASSERT_LE(get_used_size(sdram_heap), used + 256 * 1024) << n;
        if (allFailed) {
            completed = int(n);
            break;
        }
    }
    html_failAfter(-1);
    EXPECT_GT(completed, 10);  // every allocation of the run was failed once
    EXPECT_EQ(html_liveBlocks(), blocks);
}

}  // namespace

}  // namespace test_htmlviewer_hostile
