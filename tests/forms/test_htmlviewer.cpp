// The HTML document container over pages written into a temporary user-data folder: the
// engine's callbacks against the real fonts and drawing, ordered lists, pictures, loading, and
// the viewer's keys through a form on the form manager. Drawn frames are checked by pixels.
#include "forms/el_ol.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "htmlviewertest.h"
#include "htmlviewscreen.h"
#include "runtime/ioc.h"

#include <random>
#include <vector>

namespace test_htmlviewer {

using namespace htmltest;

namespace {

// ---- engine callbacks against the real fonts ---------------------------------------------

TEST_F(HtmlViewerTest, ChoosesFontsByHeightAndWeight)
{
    HTMLViewer viewer;
    // Heights are read from the real fonts, so the cases state their limits relative to them and
    // hold no pixel sizes.
    const auto h = [](int i) { return Font::getFontHeight(Font::getFont(uint8_t(i))); };
    struct Case {
        int size, weight, index, height;
    };
    // A size that reaches a font's height selects that font, and one pixel less falls to the next
    // choice. Below h(0) at normal weight the index is 3, but the reported height is that of font
    // 0. At weight 700 and size h(1) - 1 the index is also 3, with the height of font 1. The last
    // case shows that 699 still counts as normal.
    const Case cases[] = {
        {h(4), 400, 4, h(4)}, {h(4) + 10, 700, 4, h(4)}, {h(4) - 1, 400, 0, h(0)},
        {h(0), 400, 0, h(0)}, {h(0) - 1, 400, 3, h(0)},  {h(2), 700, 2, h(2)},
        {h(1), 700, 1, h(1)}, {h(1) - 1, 700, 3, h(1)},  {h(1) - 1, 699, 3, h(0)},
    };
    for (const Case& c : cases) {
        litehtml::font_metrics fm;
        const litehtml::uint_ptr font
            = viewer.create_font("any", c.size, c.weight, litehtml::fontStyleNormal, 0, &fm);
        // The engine holds an opaque handle, not the index, so the index has to be read back
        // through fontIndex.
        EXPECT_EQ(HTMLViewer::fontIndex(font), c.index) << c.size << "/" << c.weight;
        EXPECT_EQ(fm.height, c.height) << c.size << "/" << c.weight;
    }
    // Without a place for the metrics no font is created, and the result is the all-ones handle.
    EXPECT_EQ(viewer.create_font("any", 20, 400, litehtml::fontStyleNormal, 0, nullptr),
              litehtml::uint_ptr(-1));
    // Index 0 is a real font, not "none".
    litehtml::font_metrics fm;
    const litehtml::uint_ptr zero = viewer.create_font("x", h(0), 400, litehtml::fontStyleNormal, 0, &fm);
    // Handle 0 means no font, and text_width gives 0 for it. Font 0 therefore needs a handle that
    // is not 0, or its text would have no width.
    EXPECT_NE(zero, 0u);
    EXPECT_GT(viewer.text_width("Wide text", zero), 0);
    EXPECT_EQ(viewer.text_width(nullptr, zero), 0);
    EXPECT_EQ(viewer.text_width("x", 0), 0);
    // The conversion is times 3/2, cut off towards zero: -3 gives -4.5 and so -4, and 1 gives 1.5
    // and so 1.
    EXPECT_EQ(viewer.pt_to_px(10), 15);
    EXPECT_EQ(viewer.pt_to_px(-3), -4);
    EXPECT_EQ(viewer.pt_to_px(1), 1);
    EXPECT_EQ(viewer.get_default_font_size(), h(0));
}

TEST_F(HtmlViewerTest, DrawsBordersSideBySide)
{
    HTMLViewer viewer;
    // The engine passes the drawing context through as an integer. The viewer expects the address
    // of a display adapter in it.
    const litehtml::uint_ptr hdc = reinterpret_cast<litehtml::uint_ptr>(&view.area);
    struct Case {
        int top, right, bottom, left;
        litehtml::border_style style;
        // Points in the first list must have the border colour, and points in the second must
        // still be black. The second list has pixels directly beside the side, so a border that is
        // one pixel too wide is noticed.
        std::vector<std::pair<int, int>> on, off;  // pixels in / outside the drawn sides
    };
    // Box (10, 10) 50 x 30.
    const Case cases[] = {
        {1, 0, 0, 0, litehtml::border_style_solid, {{10, 10}, {59, 10}}, {{10, 11}, {59, 39}}},
        {0, 1, 0, 0, litehtml::border_style_dashed, {{59, 10}, {59, 39}}, {{58, 20}, {10, 10}}},
        {0, 0, 3, 0, litehtml::border_style_solid, {{10, 37}, {59, 39}}, {{10, 36}, {10, 40}}},
        {0, 0, 0, 4, litehtml::border_style_dotted, {{10, 10}, {13, 39}}, {{14, 20}, {9, 20}}},
        {2, 2, 2, 2, litehtml::border_style_hidden, {}, {{10, 10}, {59, 39}}},
        {2, 2, 2, 2, litehtml::border_style_none, {}, {{10, 10}, {59, 39}}},
    };
    const uint32_t colour = 0xFF00FF00u;
    for (const Case& c : cases) {
        litehtml::borders b;
        const int widths[] = {c.top, c.right, c.bottom, c.left};
        // In the same order as the widths array, so one index addresses a side and its width.
        litehtml::border* sides[] = {&b.top, &b.right, &b.bottom, &b.left};
        for (int i = 0; i < 4; ++i) {
            sides[i]->width = widths[i];
            sides[i]->style = c.style;
            sides[i]->color = litehtml::web_color(0, 255, 0);
        }
        view.draw(viewer);  // no document: only clears
        // The area is filled again for each case, since the sides drawn by the case before would
        // spoil the points that must stay black.
        Current_Color = BACKGROUND;
        view.root.filledRectangle(0, 0, 480, 480);
        viewer.draw_borders(hdc, b, litehtml::position(10, 10, 50, 30), false);
        for (auto [x, y] : c.on)
            EXPECT_EQ(lcdhost::pixel(x, y), rgb(colour))
                << c.top << c.right << c.bottom << c.left << " " << x << "," << y;
        for (auto [x, y] : c.off)
            EXPECT_EQ(lcdhost::pixel(x, y), 0u)
                << c.top << c.right << c.bottom << c.left << " " << x << "," << y;
    }
    // An empty box draws nothing.
    litehtml::borders all;
    // The top side has a width and a style here, so it is the empty box alone that must keep it
    // from being drawn. The count covers 10 pixels to the left of and above the box's corner too.
    all.top.width = 5;
    all.top.style = litehtml::border_style_solid;
    all.top.color = litehtml::web_color(0, 255, 0);
    viewer.draw_borders(hdc, all, litehtml::position(100, 100, 0, 0), false);
    EXPECT_EQ(countColour(colour, 90, 90, 30, 30), 0);
}

TEST_F(HtmlViewerTest, DrawsListMarkersByKeyword)
{
    HTMLViewer viewer;
    const litehtml::uint_ptr hdc = reinterpret_cast<litehtml::uint_ptr>(&view.area);
    litehtml::font_metrics fm;
    // The marker's font is font 0, which the text is drawn in too.
    const int h0 = Font::getFontHeight(Font::getFont(0));
    const litehtml::uint_ptr font = viewer.create_font("x", h0, 400, litehtml::fontStyleNormal, 0, &fm);
    // The engine's keywords in one string, separated by semicolons. The position of a name in it
    // is the value of its enumerator, so the loop counts the type along with the names.
    const std::string names = list_style_type_strings;
    // The keywords that must leave a mark. For any other name in the engine's list the marker has
    // to draw nothing, which the loop checks as well.
    const std::vector<std::string> drawing
        = {"circle",      "disc",        "square",      "decimal",     "decimal-leading-zero", "lower-alpha",
           "lower-greek", "lower-latin", "lower-roman", "upper-alpha", "upper-latin",          "upper-roman"};
    size_t start = 0;
    for (int type = 0; start != std::string::npos; ++type) {
        const size_t end = names.find(';', start);
        // For the last name there is no further semicolon. The length is then npos, which takes
        // the rest of the string, and start becomes npos to end the loop.
        const std::string name = names.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? end : end + 1;
        Current_Color = BACKGROUND;
        view.root.filledRectangle(0, 0, 480, 480);
        litehtml::list_marker marker;
        marker.marker_type = litehtml::list_style_type(type);
        marker.color = litehtml::web_color(255, 255, 255);
        marker.pos = litehtml::position(100, 100, 30, 24);
        marker.index = 3;
        marker.font = font;
        marker.baseurl = nullptr;
        viewer.draw_list_marker(hdc, marker);
        // The counted area begins 40 pixels left of the marker's box at x = 100, because a number
        // may be placed to the left of it.
        const bool drawn = countColour(0xFFFFFFFFu, 60, 90, 80, 40) > 0;
        const bool expected = std::find(drawing.begin(), drawing.end(), name) != drawing.end();
        EXPECT_EQ(drawn, expected) << name;
        // Nothing right of the marker box (a glyph may overhang its advance by a pixel).
        EXPECT_EQ(countColour(0xFFFFFFFFu, 133, 90, 40, 40), 0) << name;  // a glyph may overhang by a pixel
    }
}

// ---- ordered lists in parsed documents ---------------------------------------------------

TEST_F(HtmlViewerTest, NumbersOrderedListItems)
{
    struct Case {
        const char* body;
        // An item outside an ordered list is expected as 0.
        std::vector<int> numbers;  // of every li in document order
    };
    // In the nested case the document order is a, x, y, b. The inner list counts 1 and 2 for
    // itself, and the outer one goes on with 2 at b. Paragraphs in the list and blocks inside an
    // item take no number.
    const Case cases[] = {
        {"<ol><li>a<li>b<li>c</ol>", {1, 2, 3}},
        {"<ul><li>a<li>b</ul>", {0, 0}},
        {"<ol><li>a<ol><li>x<li>y</ol><li>b</ol>", {1, 1, 2, 2}},
        {"<ol><p>text</p><li>a<div>d</div><li>b</ol>", {1, 2}},
        {"<ol style=\"list-style-type:lower-alpha\"><li>a<li>b</ol><ul><li>u</ul>", {1, 2, 0}},
    };
    for (const Case& c : cases) {
        put("n.htm", std::string("<html><body>") + c.body + "</body></html>");
        HTMLViewer viewer;
        // The arguments after the path are the link to put the cursor on and the scroll position.
        // With -1 and 0 the page opens at the top without a cursor.
        ASSERT_TRUE(viewer.loadHtml("n.htm", -1, 0)) << c.body;
        view.draw(viewer);  // the engine numbers items on its first layout; ours stands
        std::vector<int> got;
        for (const auto& li : viewer.document()->root()->select_all("li"))
            got.push_back(htmlItemNumber(li.get()));
        EXPECT_EQ(got, c.numbers) << c.body;
    }
}

TEST_F(HtmlViewerTest, RenumbersWhenAnItemIsRemoved)
{
    put("n.htm", "<html><body><ol><li>a<li>b<li>c</ol></body></html>");
    HTMLViewer viewer;
    ASSERT_TRUE(viewer.loadHtml("n.htm", -1, 0));
    view.draw(viewer);
    const auto items = viewer.document()->root()->select_all("li");
    // The list has to be the viewer's own element class, not the engine's plain one. The cast
    // gives null if the document was built without it.
    auto* list = dynamic_cast<litehtml::el_ol*>(items[0]->parent().get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemCount(), 3u);
    // The items vector still holds a reference to the removed element, so it stays valid and can
    // be asked for its number below.
    list->removeChild(items[1]);
    EXPECT_EQ(list->itemCount(), 2u);
    EXPECT_EQ(htmlItemNumber(items[0].get()), 1);
    // The third item moves up from 3 to 2, and the removed one no longer has a number in this
    // list.
    EXPECT_EQ(htmlItemNumber(items[2].get()), 2);
    EXPECT_EQ(list->itemNumber(items[1].get()), 0);
}

// ---- the image cache over real files -----------------------------------------------------

TEST_F(HtmlViewerTest, ImageCacheLoadsOnceAndKeepsThreeRecent)
{
    writeSite();
    put("View/green.png", picture(8, 8, QColor(0, 255, 0), "PNG"));
    put("View/white.jpg", picture(8, 8, QColor(255, 255, 255), "JPG"));
    put("View/gray.png", picture(8, 8, QColor(128, 128, 128), "PNG"));
    // The PNG signature is right but no picture follows, so this file can be opened and fails only
    // when it is decoded.
    put("View/bad.png", "\x89PNG\r\n\x1a\nnot a picture");
    {
        // The cache gets a pointer to the base path. The path is declared first and therefore
        // outlives the cache.
        String2 base("View/");
        ImageCache cache(&base);
        const char* names[] = {"red.png", "blue.jpg", "green.png", "white.jpg", "gray.png"};
        for (const char* n : names)
            EXPECT_TRUE(cache.addImage(n));
        // A temporary string has another address than the literal, so the entry must be found by
        // comparing the text. The null name after it is accepted too, but adds no entry: the count
        // stays at 5.
        EXPECT_TRUE(cache.addImage(std::string("red.png").c_str()));  // the same text: one entry
        EXPECT_TRUE(cache.addImage(nullptr));
        EXPECT_EQ(cache.count(), 5u);
        ImageCache::MediaNamedImage* red = cache.getImage("red.png");
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(cache.getImage("nothing.png"), nullptr);

        bool justLoaded = false;
        EXPECT_TRUE(cache.drawImage(&view.area, "red.png", 0, 0, &justLoaded));
        EXPECT_TRUE(justLoaded);  // first load: reported, not drawn
        EXPECT_EQ(red->image.width, 40);
        // The age tells how long the pixels are kept. Loading sets it to 2, and the draw that
        // follows raises it to 3.
        EXPECT_EQ(red->age(), 2);
        justLoaded = false;
        EXPECT_TRUE(cache.drawImage(&view.area, "red.png", 0, 0, &justLoaded));
        EXPECT_FALSE(justLoaded);
        EXPECT_EQ(red->age(), 3);
        // Slot 0 belongs to the picture drawn last.
        EXPECT_EQ(cache.slot(0), red);
        // Adding a name decodes nothing, so an entry that was never drawn still has a width of 0.
        EXPECT_EQ(cache.getImage("blue.jpg")->image.width, 0);

        // Draw all five twice: the last three drawn hold the slots.
        for (int round = 0; round < 2; ++round)
            for (const char* n : names)
                cache.drawImage(&view.area, n, 0, 0, &justLoaded);
        EXPECT_EQ(cache.slot(0), cache.getImage("gray.png"));
        EXPECT_EQ(cache.slot(1), cache.getImage("white.jpg"));
        EXPECT_EQ(cache.slot(2), cache.getImage("green.png"));
        // Red has lost its slot and its age went back from 3 to 2, but its pixels are still there.
        // The load count of 5 confirms it: the second round decoded nothing again.
        EXPECT_EQ(red->age(), 2);
        EXPECT_EQ(cache.loads(), 5u);
        // Two page draws without red: its pixels go; the next draw decodes it again.
        cache.update();
        // Each update takes one from the age of a picture without a slot, so red goes from 2 to 0
        // and is freed. Gray holds a slot and stays at 3.
        cache.update();
        EXPECT_EQ(red->age(), 0);
        EXPECT_TRUE(red->image.isEmpty());
        EXPECT_EQ(cache.getImage("gray.png")->age(), 3);
        EXPECT_FALSE(cache.getImage("gray.png")->image.isEmpty());
        EXPECT_TRUE(cache.drawImage(&view.area, "red.png", 0, 0, &justLoaded));
        EXPECT_EQ(cache.loads(), 6u);
        EXPECT_FALSE(red->image.isEmpty());

        // A broken picture is tried once.
        EXPECT_TRUE(cache.addImage("bad.png"));
        // A name that leads out of the base folder is accepted here as well. It is the draw that
        // fails for it.
        EXPECT_TRUE(cache.addImage("../outside.png"));
        // Three rounds draw both bad names, six calls in all, and the number of tries may rise by
        // just two, one for each name.
        const uint32_t tries = cache.tries();
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(cache.drawImage(&view.area, "bad.png", 0, 0, &justLoaded));
            EXPECT_FALSE(cache.drawImage(&view.area, "../outside.png", 0, 0, &justLoaded));
            cache.update();
        }
        EXPECT_EQ(cache.tries(), tries + 2);
        // Clearing drops the entries, so pointers such as red must not be used after this line.
        cache.clear();
        EXPECT_EQ(cache.count(), 0u);
        EXPECT_EQ(cache.getImage("red.png"), nullptr);
    }
    // Checked after the block has destroyed the cache, so pixels that were not given back would
    // show as a larger heap.
    EXPECT_EQ(get_used_size(sdram_heap), heapAtStart);
}

TEST_F(HtmlViewerTest, PlacesPicturesAtTheirSizeAfterTheFirstDraw)
{
    // Without the body margin no space is added around the page. The page names one picture that
    // exists and one that does not.
    put("p.htm",
        "<html><body style=\"margin:0\"><img src=\"red.png\"><br><img src=\"gone.png\">"
        "<p id=after>after</p></body></html>");
    put("red.png", picture(40, 20, QColor(255, 0, 0), "PNG"));
    HTMLViewer viewer;
    ASSERT_TRUE(viewer.loadHtml("p.htm", -1, 0));
    litehtml::size size;
    viewer.get_image_size("red.png", "", size);
    EXPECT_EQ(size.width, 10);  // not loaded yet: the placeholder
    view.draw(viewer);
    // Read after the first draw, which loads the picture and lays the page out again with its real
    // size. The second draw must then leave the count alone.
    const uint32_t layouts = viewer.layouts();
    view.draw(viewer);
    viewer.get_image_size("red.png", "", size);
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 20);
    EXPECT_EQ(viewer.layouts(), layouts);  // laid out again once, when it arrived, then not
    // 40 x 20 pixels, so the picture is drawn whole and once. In this colour format red is the
    // lowest byte.
    EXPECT_EQ(countColour(0xFF0000FFu, 0, 0, VIEW_W, VIEW_H), 800);
    viewer.get_image_size("gone.png", "", size);
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(size.height, 10);
    for (int i = 0; i < 5; ++i)
        view.draw(viewer);
    // One try for the picture that loads and one for the missing one, even after seven draws.
    EXPECT_EQ(viewer.images().tries(), 2u);  // the missing one was tried once
}

// Walking down a page of pictures a screen apart: each picture arrives (the page is laid out
// again) and the first ones lose their pixels on the way. Back at the top the first picture keeps
// its room: it is drawn once, above its text, not over it.
TEST_F(HtmlViewerTest, PicturesKeepTheirRoomWhenTheirPixelsAreFreed)
{
    std::string page = "<html><body style=\"margin:0\">";
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        put("View/p" + n + ".png", picture(60, 100, QColor(255, 0, 0), "PNG"));
        // The 600-pixel block after each picture moves the next one out of view, so the pictures
        // are met one after the other.
        page += "<img src=\"p" + n + ".png\"><p id=\"after" + n
            + "\">after</p><div style=\"height:600px\"></div>";
    }
    put("View/p.htm", page + "</body></html>");
    HTMLViewer viewer;
    ASSERT_TRUE(viewer.loadHtml("View/p.htm", -1, 0));
    // The long elapsed time lets the glide reach its target in one draw. The further draws give a
    // picture that has just loaded the chance to be laid out and drawn.
    auto settle = [&] {
        for (int i = 0; i < 3; ++i)
            view.draw(viewer, 100000);
    };
    settle();
    int fullHeight = 0;
    for (int step = 0; step < 200; ++step) {
        viewer.scrollDown(2);
        settle();
        // The height grows while pictures arrive and take their real size. The largest value is
        // the height with all of them in place.
        fullHeight = std::max(fullHeight, viewer.documentHeight());
    }
    EXPECT_GE(viewer.images().loads(), 5u);
    EXPECT_TRUE(viewer.images().getImage("p1.png")->image.isEmpty());  // freed on the way
    // Set directly, since this is the way back to the top in one step.
    viewer.target = 0;
    settle();
    // If a freed picture fell back to the 10-pixel placeholder, the page would now be shorter than
    // before.
    EXPECT_EQ(viewer.documentHeight(), fullHeight);
    const litehtml::element::ptr after = viewer.document()->root()->select_one("#after1");
    ASSERT_TRUE(after);
    // The text must start below the 100 rows of the first picture.
    EXPECT_GE(after->get_placement().y, 100);
    EXPECT_EQ(countColour(0xFF0000FFu, 0, 0, VIEW_W, VIEW_H), 60 * 100);
}

// ---- loading ---------------------------------------------------------------------------

TEST_F(HtmlViewerTest, LoadsByPathAndExtension)
{
    put("View/a.htm", "<html><body>a</body></html>");
    put("View/b.HTML", "<html><body>b</body></html>");
    put("View/c.Htm", "<html><body>c</body></html>");
    put("View/page.htm.txt", "text <b>bold</b>");
    put("bare.htm", "<html><body><a href=\"View/a.htm\">x</a></body></html>");
    // This file exists, so the failing case for "x" below is about the path of one character and
    // not about a missing file.
    put("x", "one character");
    // Names a file may have: "#", "?" and ":" belong to them (and "notes" is another file).
    put("View/notes#2.txt", "second notes");
    put("View/notes", "other notes");
    put("View/what?.txt", "question");
    put("10:30.txt", "log");
    struct Case {
        const char* path;
        bool ok;
        HTMLViewer::Mode mode;
        const char* base;
        const char* file;
    };
    // On success the path is split at its last slash into base and file name, and a leading "./"
    // or "/" is dropped. The last extension decides the mode in any letter case, so page.htm.txt
    // is text. On failure the base keeps the given path and no document is held.
    const Case cases[] = {
        {"View/a.htm", true, HTMLViewer::MODE_HTML, "View/", "a.htm"},
        {"./View/b.HTML", true, HTMLViewer::MODE_HTML, "View/", "b.HTML"},
        {"View/c.Htm", true, HTMLViewer::MODE_HTML, "View/", "c.Htm"},
        {"View/page.htm.txt", true, HTMLViewer::MODE_TEXT, "View/", "page.htm.txt"},
        {"bare.htm", true, HTMLViewer::MODE_HTML, "", "bare.htm"},
        {"View/notes#2.txt", true, HTMLViewer::MODE_TEXT, "View/", "notes#2.txt"},
        {"View/what?.txt", true, HTMLViewer::MODE_TEXT, "View/", "what?.txt"},
        {"10:30.txt", true, HTMLViewer::MODE_TEXT, "", "10:30.txt"},
        {"/bare.htm", true, HTMLViewer::MODE_HTML, "", "bare.htm"},
        {"View/", false, HTMLViewer::MODE_NONE, "View/", ""},
        {"x", false, HTMLViewer::MODE_NONE, "x", ""},
        {"View/missing.htm", false, HTMLViewer::MODE_NONE, "View/missing.htm", ""},
        {"../View/a.htm", false, HTMLViewer::MODE_NONE, "../View/a.htm", ""},
    };
    for (const Case& c : cases) {
        HTMLViewer viewer;
        EXPECT_EQ(viewer.loadHtml(c.path, -1, 0), c.ok) << c.path;
        EXPECT_EQ(viewer.hasDocument(), c.ok) << c.path;
        EXPECT_EQ(int(viewer.mode()), int(c.mode)) << c.path;
        EXPECT_STREQ(viewer.baseUrl().c_str(), c.base) << c.path;
        // The file name is compared for loaded pages only. For the others the table's empty name
        // is just a filler.
        if (c.ok) {
            EXPECT_STREQ(viewer.fileName().c_str(), c.file) << c.path;
        }
    }
    HTMLViewer none;
    EXPECT_FALSE(none.loadHtml(nullptr, -1, 0));
}

TEST_F(HtmlViewerTest, ShowsTextFilesUnescapedAndTheNoticeForMissingPages)
{
    // The text goes through the HTML parser as it is: the b tags become an element, while the
    // anchor must not become a link.
    put("t.txt", "plain <b>BOLD</b>\n<a href=\"x.htm\">no link</a>");
    HTMLViewer viewer;
    // A link number and a scroll position are passed on purpose, to show that a text file ignores
    // both.
    ASSERT_TRUE(viewer.loadHtml("t.txt", 3, 99));
    EXPECT_EQ(viewer.mode(), HTMLViewer::MODE_TEXT);
    EXPECT_EQ(viewer.document()->root()->select_all("b").size(), 1u);
    EXPECT_EQ(viewer.linkCount(), 0u);  // text files have no links
    view.draw(viewer);
    EXPECT_EQ(viewer.current, 0);  // and no restored position

    // A failed load returns false but still leaves something to draw, a notice of three lines that
    // names the path.
    EXPECT_FALSE(viewer.loadHtml("Help/none.htm", -1, 0));
    view.draw(viewer);
    const Font_Enum font = Font::getFont(0);
    const int h0 = Font::getFontHeight(font);
    const QImage frame = lcdhost::drawLayer();
    EXPECT_EQ(Harness::textMismatch(frame, 5, 5, "Requested document", font, 0xFFFFFFFFu, 0), 0);
    // The line above reaches into the next line's box by a few pixels of descender.
    EXPECT_LE(Harness::textMismatch(frame, 5, 5 + h0, "Help/none.htm", font, 0xFFFFFFFFu, 0), 4);
    EXPECT_LE(Harness::textMismatch(frame, 5, 5 + 2 * h0, "was not loaded.", font, 0xFFFFFFFFu, 0), 4);
    // The counterpart of the tolerance above: a wrong file name misses by more than 20 pixels, so
    // allowing 4 still tells the names apart.
    EXPECT_EQ(Harness::textMismatch(frame, 5, 5 + h0, "Help/other.htm", font, 0xFFFFFFFFu, 0) > 20, true);
}

// ---- the viewer's keys through the form manager, on virtual time --------------------------

struct Snapshot {
    // The index of the link under the cursor, or -1 when there is none.
    int64_t cursor;
    // Scroll positions: target is where the view is heading and current is where it stands now.
    // Both are 0 at the top and become negative further down the page.
    int32_t target, current;
    int docHeight, clientHeight;
    std::string file;
    uint64_t history;
};

// Runs the screen over `path`; keys are pressed 40 ms each at the given harness times and the
// viewer's state is noted at every `at` of `notes`.
struct KeyRun {
    explicit KeyRun(Harness& harness) : h(harness) {}

    Harness& h;
    std::vector<std::pair<uint32_t, uint32_t>> keys;  // (at, key)
    // Times since the start, which must be in rising order, because run() takes them one after the
    // other.
    std::vector<uint32_t> notes;
    // One snapshot for each entry of notes, at the same index.
    std::vector<Snapshot> seen;
    HtmlViewScreen* screen = nullptr;
    bool closed = false;

    void run(const char* path, int ticks)
    {
        screen = new HtmlViewScreen(path);
        HtmlViewScreen* s = screen;
        // Harness time runs on between runs, so the key and note times are added to or measured
        // from this start.
        const uint32_t start = h.now();
        for (auto [at, key] : keys)
            h.press(key, start + at, 40);
        size_t next = 0;
        h.onPause = [&, s, start] {
            // A loop and not a single test, since one pause can pass several note times at once.
            while (next < notes.size() && h.now() - start >= notes[next]) {
                const HTMLViewer& v = s->viewer;
                seen.push_back({v.cursor(), v.target, v.current, v.documentHeight(), v.clientHeight(),
                                v.fileName().c_str(), v.historyCount()});
                ++next;
            }
        };
        h.run(screen, ticks);
        // The callback refers to local variables of this function and must not be called after it
        // returns.
        h.onPause = nullptr;
        // If the run ended before the last note times, the last snapshot is repeated, so that the
        // tests can index seen for each note.
        while (seen.size() < notes.size())
            seen.push_back(seen.empty() ? Snapshot{} : seen.back());
    }
};

// Filler that makes a page long enough to scroll, as one paragraph for each line.
std::string linesOf(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<p>line " + std::to_string(i) + "</p>";
    return text;
}

TEST_F(HtmlViewerTest, RotaryKeysWalkLinksThenScroll)
{
    put("View/index.htm",
        "<html><body><a href=a.htm>one</a><br><a href=b.htm>two</a><br><a href=c.htm>three</a>" + linesOf(40)
            + "</body></html>");
    const int h0 = Font::getFontHeight(Font::getFont(0));
    KeyRun r{h};
    // KEY_UP walks forward and KEY_DOWN backward. The first three presses go through the three
    // links, and the fourth finds no further link and scrolls.
    r.keys = {{100, KEY_UP}, {200, KEY_UP}, {300, KEY_UP},   {400, KEY_UP},
              {600, KEY_1},  {1000, KEY_2}, {1400, KEY_DOWN}};
    // Each note lies shortly before the next key, so s[1] to s[4] show the state after the first
    // four presses. The note at 580 falls into the glide that the fourth press started.
    r.notes = {90, 180, 280, 380, 480, 580, 980, 1380, 1800};
    r.run("./View/index.htm", 100);
    const auto& s = r.seen;
    EXPECT_EQ(s[0].cursor, -1);
    EXPECT_EQ(s[0].target, 0);
    EXPECT_EQ(s[1].cursor, 0);
    EXPECT_EQ(s[2].cursor, 1);
    EXPECT_EQ(s[3].cursor, 2);
    EXPECT_EQ(s[3].target, 0);        // walking links does not scroll
    EXPECT_EQ(s[4].target, -2 * h0);  // past the last link: two lines
    EXPECT_LT(s[5].current, 0);
    EXPECT_GE(s[5].current, s[5].target);                        // gliding there
    // The end position is the view's height less the document's. With 440 and 1000, for example,
    // it would be -560.
    EXPECT_EQ(s[6].target, s[6].clientHeight - s[6].docHeight);  // F1: the end
    EXPECT_EQ(s[6].cursor, -1);                                  // the cursor link left the view
    EXPECT_EQ(s[7].target, 0);                                   // F2: the top
    EXPECT_EQ(s[7].current, 0);
    EXPECT_EQ(s[8].cursor, 2);  // backward with no cursor: the last visible link
}

TEST_F(HtmlViewerTest, GlideMovesAtLeastAPixelAndNeverPastTheTarget)
{
    put("long.htm", "<html><body>" + linesOf(80) + "</body></html>");
    HTMLViewer viewer;
    ASSERT_TRUE(viewer.loadHtml("long.htm", -1, 0));
    view.draw(viewer);
    // The target is set directly to test the glide alone, without keys.
    viewer.target = -100;
    view.draw(viewer, 1);
    // 1 x 100 / 64 happens to be 1 as well, and the step must not fall below one pixel or the
    // glide would never end.
    EXPECT_EQ(viewer.current, -1);  // elapsed x distance within 127: one pixel
    viewer.target = -1000;
    std::vector<int32_t> path;
    // The limit of 400 draws ends the loop if the glide gets stuck, and the check after it then
    // fails.
    for (int i = 0; i < 400 && viewer.current != viewer.target; ++i) {
        const int32_t before = viewer.current;
        view.draw(viewer, 20);
        ASSERT_LT(viewer.current, before);
        ASSERT_GE(viewer.current, viewer.target);
        path.push_back(viewer.current);
    }
    EXPECT_EQ(viewer.current, -1000);
    // From -1 to -1000 the distance is 999. 999 x 20 / 64 is 312 in whole numbers, so the first
    // step ends at -313.
    EXPECT_EQ(path.front(), -1 - 999 * 20 / 64);  // elapsed 20 of 64 of the distance
    viewer.target = 0;
    for (int i = 0; i < 400 && viewer.current != 0; ++i) {
        const int32_t before = viewer.current;
        // An elapsed time of 200 is more than the 64 that covers the whole distance, so this is
        // where a glide without a limit would shoot past 0.
        view.draw(viewer, 200);
        ASSERT_GT(viewer.current, before);
        ASSERT_LE(viewer.current, 0);
    }
    EXPECT_EQ(viewer.current, 0);
    const uint32_t layouts = viewer.layouts();
    view.draw(viewer, 20);
    EXPECT_EQ(viewer.layouts(), layouts);  // no relayout while the area stays
}

TEST_F(HtmlViewerTest, ShortDocumentSitsAtTheBottomAfterAScrollKey)
{
    put("View/index.htm", "<html><body><p>short</p></body></html>");
    KeyRun r{h};
    r.keys = {{100, KEY_UP}};
    r.notes = {80, 500};
    r.run("./View/index.htm", 40);
    EXPECT_EQ(r.seen[0].target, 0);
    EXPECT_GT(r.seen[1].clientHeight - r.seen[1].docHeight, 0);
    // The document is shorter than the view, so the end position is positive and pushes the page
    // down instead of up.
    EXPECT_EQ(r.seen[1].target, r.seen[1].clientHeight - r.seen[1].docHeight);
    EXPECT_EQ(r.seen[1].current, r.seen[1].target);
}

TEST_F(HtmlViewerTest, FollowsLinksAndGoesBackThroughFivePages)
{
    // Pages p0 to p6, each linking to the next. The link of p6 leads to a page that is not
    // written, and the test does not follow it.
    for (int i = 0; i < 7; ++i)
        put("View/p" + std::to_string(i) + ".htm",
            "<html><body><p>page " + std::to_string(i) + "</p><a href=\"p" + std::to_string(i + 1)
                + ".htm\">next</a></body></html>");
    KeyRun r{h};
    uint32_t t = 100;
    // Each round takes 200 ms: KEY_UP puts the cursor on the page's link and KEY_ENTER opens it.
    // Six rounds lead from p0 to p6.
    for (int i = 0; i < 6; ++i, t += 200) {
        r.keys.push_back({t, KEY_UP});
        r.keys.push_back({t + 100, KEY_ENTER});
    }
    r.notes.push_back(t);
    for (int i = 0; i < 6; ++i, t += 100) {
        r.keys.push_back({t + 50, KEY_ESC});
        r.notes.push_back(t + 100);
    }
    r.run("View/p0.htm", 200);
    EXPECT_EQ(r.seen[0].file, "p6.htm");
    // Six links were followed but the history holds five pages, so p0 has dropped out and p1 is
    // the oldest page to go back to.
    EXPECT_EQ(r.seen[0].history, 5u);
    const char* back[] = {"p5.htm", "p4.htm", "p3.htm", "p2.htm", "p1.htm"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.seen[1 + i].file, back[i]);
        EXPECT_EQ(r.seen[1 + i].cursor, 0) << back[i];  // the link it was left by
    }
    // The five steps back have used up the history, which is why the sixth Esc has nothing left to
    // return to.
    EXPECT_EQ(r.seen[6].history, 0u);
    EXPECT_TRUE(h.manager().returnValue == 0);  // the sixth Esc closed the form
}

// A page's <base> sets where its links lead, not where the page itself lies: Esc after a link
// comes back to the page that held it.
TEST_F(HtmlViewerTest, GoesBackToAPageThatNamesItsOwnBase)
{
    put("View/a.htm",
        "<html><head><base href=\"View/sub/\"></head><body><p>page a</p>"
        "<a href=\"b.htm\">to b</a></body></html>");
    put("View/sub/b.htm", "<html><body><p>page b</p></body></html>");
    KeyRun r{h};
    // The cursor goes to the link, Enter opens it and Esc returns. The notes at 300 and 500 fall
    // after the second and third key.
    r.keys = {{100, KEY_UP}, {200, KEY_ENTER}, {400, KEY_ESC}};
    r.notes = {300, 500};
    r.run("View/a.htm", 40);
    EXPECT_EQ(r.seen[0].file, "b.htm");  // the link led below the base
    EXPECT_EQ(r.seen[0].history, 1u);
    EXPECT_EQ(r.seen[1].file, "a.htm");
    EXPECT_EQ(r.seen[1].cursor, 0);
    // The page was found again by its own path. Had the base been used, the viewer would have
    // looked for a.htm in View/sub/.
    EXPECT_TRUE(r.screen->viewer.hasDocument());
    // The form is still open after the run, as Esc led back a page and did not close it.
    h.closeAll();
}

TEST_F(HtmlViewerTest, DataIndexSetsAndCentresTheCursorOnTheTarget)
{
    // The data-i attribute names the link of the target page that gets the cursor, counted from 0.
    // The second link goes to the same page without it, for comparison.
    put("View/index.htm",
        "<html><body><a href=\"t.htm\" data-i=\"2\">with</a> <a href=\"t.htm\">without</a>"
        "</body></html>");
    // Lines before and after the three links leave room to scroll either way, so the chosen link
    // can really reach the middle of the view.
    put("View/t.htm",
        "<html><body>" + linesOf(20) + "<a href=x>0</a><br><a href=x>1</a><br><a href=x>2</a>" + linesOf(30)
            + "</body></html>");
    HTMLViewer viewer;
    ASSERT_TRUE(viewer.loadHtml("View/index.htm", -1, 0));
    view.draw(viewer);
    // With a link in view this moves the cursor and does not scroll.
    viewer.scrollDown(2);
    ASSERT_EQ(viewer.cursor(), 0);
    EXPECT_TRUE(viewer.click());
    EXPECT_STREQ(viewer.fileName().c_str(), "t.htm");
    view.draw(viewer);
    EXPECT_EQ(viewer.cursor(), 2);
    int top = viewer.link(2)->get_child(0)->get_placement().y;
    // The top of the link's text lies in the middle of the view. It stands there after a single
    // draw, so the position is set at once and not reached by a glide.
    EXPECT_EQ(viewer.current, VIEW_H / 2 - top);
    EXPECT_LT(viewer.current, 0);
    EXPECT_TRUE(viewer.back());
    view.draw(viewer);
    viewer.scrollDown(2);
    // Going back restored the cursor on link 0, so one step forward gives 1. A lost cursor would
    // give 0 here.
    ASSERT_EQ(viewer.cursor(), 1);
    EXPECT_TRUE(viewer.click());
    view.draw(viewer);
    // Without data-i the page opens at its top and no link has the cursor.
    EXPECT_EQ(viewer.cursor(), -1);
    EXPECT_EQ(viewer.current, 0);
}

// ---- drawn pages under two colour profiles ------------------------------------------------

TEST_F(HtmlViewerTest, DrawsTextLinksBordersAndPicturesInTheProfilesColours)
{
    writeSite();
    // The profile is global, so it is remembered here and set again at the end for the tests that
    // follow.
    const uint8_t original = uint8_t(CurrentProfile->id);
    for (int index : {0, 3}) {
        const ColorProfile* profile = &COLOR_PROFILES[index];
        // The loop counts places in the table, while this call expects the profile's id, which
        // need not be the same number.
        SetColorProfile(uint8_t(profile->id));
        KeyRun r{h};
        r.keys = {{100, KEY_UP}};  // highlights the first link
        r.notes = {400};
        r.run("./View/index.htm", 25);
        ASSERT_EQ(r.seen[0].cursor, 0);
        const QImage frame = h.frame();
        h.saveFrame("htmlview_profile" + std::to_string(index));
        auto count = [&](uint32_t colour) {
            int n = 0;
            // Starts below the 40-pixel header bar, whose own text and marks use some of the same
            // theme colours.
            for (int y = 40; y < 480; ++y)
                for (int x = 0; x < 480; ++x)
                    n += (frame.pixel(x, y) & 0xFFFFFFu) == rgb(colour);
            return n;
        };
        EXPECT_GT(count(GetColor(COLOR_TEXT)), 100) << index;      // body text
        EXPECT_GT(count(GetColor(COLOR_FOCUS)), 100) << index;     // links and the cursor underline
        // The threshold stands for 100 pixels of length at a thickness of 3.
        EXPECT_GT(count(GetColor(COLOR_EDIT)), 3 * 100) << index;  // the 3-pixel box border
        EXPECT_EQ(count(0xFF0000FFu), 800) << index;               // the 40 x 20 picture
        // Closes this profile's form before the next pass opens another one on the same harness.
        h.closeAll();
    }
    SetColorProfile(original);
}

}  // namespace

}  // namespace test_htmlviewer
