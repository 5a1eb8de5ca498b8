// The context help and the page viewer form over pages written into the harness's user-data
// folder: which page a help number opens in which language, the viewer's keys, going back, the
// slider at the right edge, the form of a page that did not load, and the one-draw splash.

#include "formharness.h"
#include "forms/formhtmlviewer.h"
#include "forms/formwaitload.h"
#include "forms/txhelp.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test_formhtmlviewer {

using formharness::Harness;
using formharness::ProbeForm;

namespace {

// The viewer's content area as the manager lays it out: no title, soft keys shown.
constexpr int AREA_X = 10;
constexpr int AREA_Y = 50;
constexpr int AREA_W = 460;
constexpr int AREA_H = 375;

std::string lines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<p>line " + std::to_string(i) + "</p>";
    return text;
}

std::string pageWithLinks(const std::string& title, const std::vector<std::string>& targets,
                          int paragraphs = 0)
{
    std::string text = "<html><body><h1>" + title + "</h1>";
    for (const std::string& t : targets)
        text += "<p><a href=\"" + t + "\">to " + t + "</a></p>";
    return text + lines(paragraphs) + "</body></html>";
}

// The open viewer form, told from other forms by its F1 picture; null when none is on top.
FormHtmlViewer* shownViewer()
{
    Form* top = Harness::top();
    if (!top || top->softButtons[0].image != &Images::ButtonDown)
        return nullptr;
    return static_cast<FormHtmlViewer*>(top);
}

void useLanguage(const char* code)
{
    std::memset(config.language, 0, sizeof config.language);
    std::strncpy(config.language, code, sizeof config.language - 1);
}

// ---- which page a help number opens --------------------------------------------------------

TEST(TxHelp, HelpNumberOpensThePageOfTheLanguageOrTheEnglishOne)
{
    const std::string config16 = TxHelp::HTML_FILES[16];  // mainmenu/system/config.htm
    struct Case {
        const char* name;
        int page;
        const char* language;  // config.language
        bool langFolder;       // ./Lang/<language> exists
        bool translated;       // ./Help/<language>/<page> exists
        bool english;          // ./Help/en/<page> exists
        std::string opened;    // the viewer's page ("" none)
        std::string status;    // the status message
    };
    const std::string error = std::string(Locale::getDefault(MSG_ERROR_OPENING_FILE)) + "\n";
    const Case cases[] = {
        {"page 0", 0, "en", true, true, true, "", ""},
        {"page 92", 92, "en", true, true, true, "", ""},
        {"page 255", 255, "en", true, true, true, "", ""},
        {"unused number", 39, "en", true, true, true, "", ""},
        {"in the language", 16, "de", true, true, true, "Help/de/" + config16, ""},
        {"English only", 16, "de", true, false, true, "Help/en/" + config16, ""},
        {"in neither", 16, "de", true, false, false, "", error + config16},
        {"language without its folder", 16, "de", false, true, true, "Help/en/" + config16, ""},
        {"hostile code", 16, "..", true, true, true, "Help/en/" + config16, ""},
        {"code with a slash", 16, "d/", true, true, true, "Help/en/" + config16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        useLanguage(c.language);
        if (c.langFolder)
            h.folder().writeFile(std::string("Lang/") + c.language + "/lang.jsn", "[]");
        const char* file = c.page < TxHelp::PAGE_COUNT ? TxHelp::HTML_FILES[c.page] : "";
        if (*file && c.translated)
            h.folder().writeFile(std::string("Help/") + c.language + "/" + file, pageWithLinks("mine", {}));
        if (*file && c.english)
            h.folder().writeFile(std::string("Help/en/") + file, pageWithLinks("english", {}));
        // The ".." case must not find a page above the help folder either.
        h.folder().writeFile("Help/" + config16, pageWithLinks("outside", {}));

        std::string opened;
        int viewers = 0;
        ProbeForm* probe = new ProbeForm();
        probe->onKey = [&](ButtonCode code, int) {
            if (code == KEY_1)
                TxHelp::RunHelp(uint8_t(c.page));
            return true;
        };
        h.onPause = [&] {
            if (FormHtmlViewer* v = shownViewer()) {
                opened = std::string(v->viewer.baseUrl().c_str()) + v->viewer.fileName().c_str();
                if (opened.rfind("./", 0) == 0)
                    opened.erase(0, 2);
                ++viewers;
                Form::removeForm();
            }
        };
        h.press(KEY_1, 100, 40);
        h.press(KEY_ESC, 600, 40);
        h.run(probe, 60);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(viewers, c.opened.empty() ? 0 : 1);
        EXPECT_EQ(std::string(Form::statusMessage.text), c.status);
    }
}

// ---- keys ----------------------------------------------------------------------------------

struct Seen {
    int64_t cursor;
    int32_t target;
    int docHeight;
    int clientHeight;
    std::string file;
    bool open;
};

// Opens the viewer on `path`, presses the keys (40 ms each, at harness times from the start) and
// notes its state at the given times.
std::vector<Seen> runKeys(Harness& h, const char* path,
                          const std::vector<std::pair<uint32_t, uint32_t>>& keys,
                          const std::vector<uint32_t>& notes, long* answer = nullptr)
{
    FormHtmlViewer* form = new FormHtmlViewer(path);
    const uint32_t start = h.now();
    for (auto [at, key] : keys)
        h.press(key, start + at, 40);
    std::vector<Seen> seen;
    size_t next = 0;
    h.onPause = [&] {
        while (next < notes.size() && h.now() - start >= notes[next]) {
            FormHtmlViewer* v = shownViewer();
            if (v)
                seen.push_back({v->viewer.cursor(), v->viewer.target, v->viewer.documentHeight(),
                                v->viewer.clientHeight(), v->viewer.fileName().c_str(), true});
            else
                seen.push_back({-1, 0, 0, 0, "", false});
            ++next;
        }
    };
    h.run(form, int((notes.empty() ? 0 : notes.back()) / Harness::TICK_MS) + 20);
    h.onPause = nullptr;
    if (answer)
        *answer = h.manager().returnValue;
    while (seen.size() < notes.size())
        seen.push_back({-1, 0, 0, 0, "", false});
    return seen;
}

TEST(FormHtmlViewer, RotaryKeysFollowThePageWhateverTheNavigationSetting)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed navigation" : "plain navigation");
        Harness h;
        config.reversedNavigation = reversed;
        h.folder().writeFile("Help/en/a.htm", pageWithLinks("A", {"b.htm", "c.htm", "d.htm"}, 40));
        const auto s = runKeys(h, "Help/en/a.htm",
                               {{100, KEY_UP},
                                {200, KEY_UP},
                                {300, KEY_DOWN},
                                {400, KEY_1},
                                {800, KEY_2},
                                {1200, KEY_3},
                                {1300, KEY_4},
                                {1400, KEY_5}},
                               {90, 180, 280, 380, 780, 1180, 1380, 1600});
        EXPECT_EQ(s[0].cursor, -1);
        EXPECT_EQ(s[1].cursor, 0);  // Up walks forward
        EXPECT_EQ(s[2].cursor, 1);
        EXPECT_EQ(s[3].cursor, 0);                                   // Down walks back
        EXPECT_EQ(s[4].target, s[4].clientHeight - s[4].docHeight);  // F1: the end
        EXPECT_LT(s[4].target, 0);
        EXPECT_EQ(s[4].cursor, -1);  // its link left the view
        EXPECT_EQ(s[5].target, 0);   // F2: the top
        EXPECT_TRUE(s[6].open);      // F3 and F4 do nothing
        EXPECT_FALSE(s[7].open);     // F5 closes
    }
}

TEST(FormHtmlViewer, EscGoesBackThroughFollowedLinksThenCloses)
{
    Harness h;
    h.folder().writeFile("Help/en/a.htm", pageWithLinks("A", {"b.htm"}));
    h.folder().writeFile("Help/en/b.htm", pageWithLinks("B", {"sub/c.htm"}));
    h.folder().writeFile("Help/en/sub/c.htm", pageWithLinks("C", {"../a.htm"}));
    long answer = -1;
    const auto s = runKeys(h, "Help/en/a.htm",
                           {{100, KEY_UP},
                            {200, KEY_ENTER},
                            {300, KEY_UP},
                            {400, KEY_ENTER},
                            {600, KEY_ESC},
                            {800, KEY_ESC},
                            {1000, KEY_ESC}},
                           {280, 580, 780, 980, 1200}, &answer);
    EXPECT_EQ(s[0].file, "b.htm");
    EXPECT_EQ(s[1].file, "c.htm");
    EXPECT_EQ(s[2].file, "b.htm");  // Esc went back and left the form open
    EXPECT_EQ(s[2].cursor, 0);      // on the link it was left by
    EXPECT_EQ(s[3].file, "a.htm");
    EXPECT_TRUE(s[3].open);
    EXPECT_FALSE(s[4].open);  // the third Esc closed it
    EXPECT_EQ(answer, 0);
}

// ---- the slider --------------------------------------------------------------------------

// Rows of the column at x where the frame shows exactly the thumb's colour, as (first, count).
std::pair<int, int> thumbRows(const QImage& frame, int x)
{
    const uint32_t rgb = testgui::roleRgb(COLOR_FOCUS);
    int first = -1, count = 0;
    for (int y = AREA_Y; y < AREA_Y + AREA_H; ++y)
        if ((frame.pixel(x, y) & 0xFFFFFF) == rgb) {
            if (first < 0)
                first = y;
            ++count;
        }
    return {first, count};
}

TEST(FormHtmlViewer, SliderThumbFollowsTheScrollPositionOnlyOnLongPages)
{
    struct Case {
        const char* name;
        std::string body;
        uint32_t key;  // pressed at 100 ms
        bool thumb;
    };
    // Millions of pixels down, the thumb's position still comes out on its track.
    const std::string tall = "<div style=\"height:9000000px\">tall</div>";
    const Case cases[] = {
        {"long page at the top", lines(60), 0, true},
        {"long page at the end", lines(60), KEY_1, true},
        {"long page two lines down", lines(60), KEY_UP, true},
        {"short page", lines(1), 0, false},
        {"very tall page at the end", tall, KEY_1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.folder().writeFile("Help/en/long.htm", "<html><body>" + c.body + "</body></html>");
        FormHtmlViewer* form = new FormHtmlViewer("Help/en/long.htm");
        if (c.key)
            h.press(c.key, 100, 40);
        QImage frame;
        int32_t current = 1;
        int docHeight = 0, viewHeight = 0;
        h.onPause = [&] {
            if (h.now() == 3000) {
                frame = h.frame();
                current = form->viewer.current;
                docHeight = form->viewer.documentHeight();
                viewHeight = form->viewer.clientHeight();
                h.stop();
            }
        };
        h.run(form, 400);
        h.onPause = nullptr;
        ASSERT_FALSE(frame.isNull());
        ASSERT_EQ(current, form->viewer.target);  // the glide has arrived
        const auto [first, count] = thumbRows(frame, AREA_X + AREA_W - 1);
        if (!c.thumb) {
            EXPECT_LE(docHeight, viewHeight);
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_GT(docHeight, viewHeight);
        const int range = docHeight - viewHeight;
        const int travel = viewHeight - 28;
        const int64_t moved = -int64_t(current) * travel;
        const int y = int(4 + moved / range + (moved % range > range / 2 ? 1 : 0));
        EXPECT_EQ(first, AREA_Y + y);
        EXPECT_EQ(count, THUMB_HEIGHT);
        if (c.key == KEY_1) {
            EXPECT_EQ(first, AREA_Y + viewHeight - 24);  // the thumb's travel ends at the bottom
        }
        if (c.key == 0) {
            EXPECT_EQ(first, AREA_Y + 4);
        }
        // The track is fainter than the thumb but there.
        const QRgb panel = frame.pixel(AREA_X + AREA_W - 20, AREA_Y + AREA_H - 2);
        EXPECT_NE(frame.pixel(AREA_X + AREA_W - 3, AREA_Y + AREA_H / 2 + 60) & 0xFFFFFF, panel & 0xFFFFFF);
        h.closeAll();
    }
}

// ---- a page that did not load, and the splash -------------------------------------------

TEST(FormHtmlViewer, PageThatDidNotLoadShowsTheErrorAndThePath)
{
    struct Case {
        const char* name;
        const char* path;  // null: the help index
        const char* shown;
    };
    const Case cases[] = {
        {"missing page", "Help/en/none.htm", "Help/en/none.htm"},
        {"no help index", nullptr, "index.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormHtmlViewer* form = new FormHtmlViewer(c.path);
        EXPECT_FALSE(form->viewer.hasDocument());
        QImage frame;
        bool afterKeys = false;
        h.press(KEY_1, 100, 40);
        h.press(KEY_2, 200, 40);
        h.press(KEY_ESC, 500, 40);
        h.onPause = [&] {
            if (h.now() == 400) {
                frame = h.frame();
                afterKeys = shownViewer() == form && !form->viewer.hasDocument();
            }
        };
        EXPECT_EQ(h.run(form, 60), 0);
        h.onPause = nullptr;
        EXPECT_TRUE(afterKeys);              // F1 and F2 changed nothing
        EXPECT_EQ(Harness::top(), nullptr);  // Esc closed it
        ASSERT_FALSE(frame.isNull());
        const uint32_t panel = frame.pixel(AREA_X + 300, AREA_Y + 200) & 0xFFFFFF;
        const Font_Enum big = Font::getFont(1);
        EXPECT_EQ(Harness::textMismatch(frame, AREA_X + 10, AREA_Y + 20,
                                        Locale::get(MSG_ERROR_OPENING_FILE)->text, big, GetColor(COLOR_TEXT),
                                        panel),
                  0);
        EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + 10, AREA_Y + 20 + Font::getFontHeight(big), c.shown,
                                       Font::getFont(0), GetColor(COLOR_TEXT), panel),
                  0);
        EXPECT_EQ(thumbRows(frame, AREA_X + AREA_W - 1).second, 0);  // no slider
    }
}

// A followed link whose page is missing: the error names that page, not the one the link was on.
TEST(FormHtmlViewer, LinkToAMissingPageNamesThatPage)
{
    Harness h;
    h.folder().writeFile("Help/en/a.htm", pageWithLinks("A", {"sub/gone.htm"}));
    FormHtmlViewer* form = new FormHtmlViewer("Help/en/a.htm");
    QImage frame;
    std::string back;
    h.press(KEY_UP, 100, 40);
    h.press(KEY_ENTER, 200, 40);
    h.press(KEY_ESC, 500, 40);
    h.onPause = [&] {
        if (h.now() == 400 && shownViewer() == form && !form->viewer.hasDocument())
            frame = h.frame();
        if (h.now() == 700 && shownViewer() == form)
            back = form->viewer.fileName().c_str();
    };
    h.run(form, 40);
    h.onPause = nullptr;
    ASSERT_FALSE(frame.isNull());
    const uint32_t panel = frame.pixel(AREA_X + 300, AREA_Y + 200) & 0xFFFFFF;
    const int y = AREA_Y + 20 + Font::getFontHeight(Font::getFont(1));
    EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + 10, y, "Help/en/sub/gone.htm", Font::getFont(0),
                                   GetColor(COLOR_TEXT), panel),
              0);
    EXPECT_EQ(back, "a.htm");  // Esc went back to the page with the link
}

// An application may name a file by a path longer than the short strings of the forms hold.
TEST(FormHtmlViewer, OpensAndNamesAPathOfAnyLength)
{
    Harness h;
    const std::string folder = "Apps/" + std::string(120, 'd') + "/";
    const std::string path = folder + std::string(125, 'f') + ".txt";  // 255 characters
    h.folder().writeFile(path, "long path");
    std::unique_ptr<FormHtmlViewer> form(new FormHtmlViewer(path.c_str()));
    EXPECT_TRUE(form->viewer.hasDocument());
    EXPECT_EQ(std::string(form->viewer.baseUrl().c_str()), folder);

    // Missing: the notice names the path, in the part the screen shows.
    const std::string missing = folder + std::string(125, 'm') + ".txt";
    form.reset(new FormHtmlViewer(missing.c_str()));
    ASSERT_FALSE(form->viewer.hasDocument());
    const QImage frame = Harness::printInto(*form, AREA_X, AREA_Y, AREA_W, AREA_H);
    const uint32_t panel = frame.pixel(AREA_X + 300, AREA_Y + 200) & 0xFFFFFF;
    const int y = AREA_Y + 20 + Font::getFontHeight(Font::getFont(1));
    EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + 10, y, "Apps/ddddd", Font::getFont(0),
                                   GetColor(COLOR_TEXT), panel),
              0);
}

TEST(FormHtmlViewer, HelpIndexFallsBackToEnglish)
{
    Harness h;
    useLanguage("de");
    h.folder().writeFile("Lang/de/lang.jsn", "[]");
    h.folder().writeFile("Help/en/index.htm", pageWithLinks("Index", {}));
    std::unique_ptr<FormHtmlViewer> form(static_cast<FormHtmlViewer*>(FormHtmlViewer::instance(nullptr)));
    EXPECT_STREQ(form->viewer.baseUrl().c_str(), "Help/en/");
    h.folder().writeFile("Help/de/index.htm", pageWithLinks("Inhalt", {}));
    form.reset(static_cast<FormHtmlViewer*>(FormHtmlViewer::instance(nullptr)));
    EXPECT_STREQ(form->viewer.baseUrl().c_str(), "Help/de/");
}

class CountingSplash : public FormWaitLoad {
public:
    CountingSplash(String* title, String* text, int* draws) : FormWaitLoad(title, text), m_draws(draws) {}
    void printForm(DisplayAdapter* adapter) override
    {
        ++*m_draws;
        FormWaitLoad::printForm(adapter);
    }

private:
    int* m_draws;
};

TEST(FormWaitLoad, DrawsOnceAndCloses)
{
    Harness h;
    String title, text;
    title.assign("Loading");
    text.assign("Please wait");
    int draws = 0;
    EXPECT_EQ(h.run(new CountingSplash(&title, &text, &draws), 50), 0);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(Harness::top(), nullptr);  // gone after its first draw

    // The picture centred at y 80 of the form's area, the text centred at y 40, in the text colour.
    FormWaitLoad splash(nullptr, &text);
    const QImage frame = Harness::printInto(splash, AREA_X, AREA_Y, AREA_W, AREA_H);
    h.manager().closeRequested = 0;  // the draw asked to close a form that was never shown
    const uint32_t background = frame.pixel(AREA_X + 5, AREA_Y + 5) & 0xFFFFFF;
    const int x = AREA_X + (AREA_W - Images::WaitSmall.width) / 2;
    EXPECT_GT(Harness::differing(frame, x, AREA_Y + 80, Images::WaitSmall.width, Images::WaitSmall.height,
                                 background),
              20);
    EXPECT_EQ(Harness::differing(frame, x, AREA_Y + 80 + Images::WaitSmall.height, Images::WaitSmall.width,
                                 20, background),
              0);
    const Font_Enum font = Font::getFont(1);
    EXPECT_EQ(Harness::textMismatch(frame, AREA_X + (AREA_W - Font::getTextWidth(font, "Please wait")) / 2,
                                    AREA_Y + 40, "Please wait", font, GetColor(COLOR_TEXT), background),
              0);
}

TEST(FormHtmlViewer, SplashStandsOnceWhileThePageLoads)
{
    Harness h;
    h.folder().writeFile("Help/en/a.htm", pageWithLinks("A", {}));
    ProbeForm* probe = new ProbeForm();
    int stackDuringLoad = -1;
    bool loaded = false;
    probe->onKey = [&](ButtonCode code, int) {
        if (code != KEY_1)
            return false;
        const int before = formVec.count;
        FormHtmlViewer* v = new FormHtmlViewer("Help/en/a.htm");
        stackDuringLoad = formVec.count - before;  // the splash has come and gone
        loaded = v->viewer.hasDocument();
        delete v;
        return true;
    };
    h.press(KEY_1, 100, 40);
    h.run(probe, 40);
    EXPECT_EQ(stackDuringLoad, 0);
    EXPECT_TRUE(loaded);
}

}  // namespace

}  // namespace test_formhtmlviewer
