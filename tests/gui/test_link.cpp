// Links: Enter opens the factory's form on the form stack through the form manager and the change
// callback runs only after it has closed; sizes, the selected look (focus XOR draw flag) and the
// text start beside an icon or image; LinkSmall's arrows at both ends and its Enter.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/link.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/driver_display.h"
#include "runtime/globals.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_link {

using formharness::Harness;
using formharness::ProbeForm;

namespace {

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // FreeType's memory: before the first font
        testgui::ensureLcd();
        const Font start(FONT_STD);
    }
};

// The screen a link opens: a probe that closes on Esc with the return value 7.
ProbeForm* opened = nullptr;
bool openedDeleted = false;

Form* openProbe(void*)
{
    opened = new ProbeForm();
    openedDeleted = false;
    opened->deleted = &openedDeleted;
    opened->result = 7;
    opened->onKey = [](ButtonCode code, int) {
        if (code != KEY_ESC)
            return false;
        Form::removeForm();
        return true;
    };
    return opened;
}

Form* openNothing(void*)
{
    return nullptr;
}

using testgui::roleRgb;

// Ink pixels of `text` drawn at (x, y) in `colour` over `background` (0xRRGGBB) that `frame` does
// not show; -1 when the text has no ink. Only the glyphs are compared, so bar edges and icons
// around the text do not count, while a text one pixel off misses most of its ink.
int inkMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font, uint32_t colour,
                uint32_t background)
{
    LCD_Clear(0xFF000000u | testgui::rgb(background));
    Current_Color = colour;
    DisplayAdapter(nullptr).string(x, y, text, font);
    const QImage reference = lcdhost::drawLayer();
    int ink = 0;
    int mismatches = 0;
    for (int py = 0; py < reference.height(); ++py)
        for (int px = 0; px < reference.width(); ++px) {
            const uint32_t r = reference.pixel(px, py) & 0xFFFFFFu;
            if (r == background)
                continue;
            ++ink;
            if (r != (frame.pixel(px, py) & 0xFFFFFFu))
                ++mismatches;
        }
    return ink ? mismatches : -1;
}

// Draws the link with the draw flag given into (0, 0, w, h) of a fresh frame, inside a frame
// whose focus lies on the link or on a sibling.
QImage drawLink(FormComponent* link, bool focused, bool drawFlag, int w, int h)
{
    Frame root(-1, 5, true, false);
    TestWidget* sibling = new TestWidget();
    root.addComponent(link);
    root.addComponent(sibling);
    EXPECT_TRUE((focused ? link : sibling)->setFocus());
    testgui::ensureLcd(0xFF808080);
    DisplayAdapter screen(nullptr);
    DisplayAdapter view(&screen);
    view.setDimensions(0, 0, w, h);
    link->printComponent(&view, drawFlag);
    const QImage frame = lcdhost::drawLayer();
    // The link goes back to the caller; the frame must not delete it.
    root.children.removeLast();
    root.children.removeLast();
    root.focusedIndex = -1;
    link->parent = nullptr;
    delete sibling;
    return frame;
}

}  // namespace

TEST_F(LinkTest, EnterOpensTheScreenAndCallsBackAfterItCloses)
{
    struct Case {
        const char* what;
        Link::Factory factory;
        bool opens;
        int callbacks;
    };
    const Case cases[] = {
        {"with a factory", openProbe, true, 1},
        {"without a factory", nullptr, false, 0},
        {"a factory that makes nothing", openNothing, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        opened = nullptr;
        Form* menu = new Form();
        Link* link = new Link("Model set-up", c.factory, nullptr);
        menu->addComponent(link);
        CallbackLog log;
        log.listen(link);

        // Enter at 100 ms, Esc at 400 ms; watch the stack and the callback on every pass.
        h.press(KEY_ENTER, 100, 40);
        h.press(KEY_ESC, 400, 40);
        int maxDepth = 0;
        int callbacksWhileOpen = 0;
        Form* topWhileOpen = nullptr;
        h.onPause = [&]() {
            const int depth = formVec.count;
            if (depth > maxDepth)
                maxDepth = depth;
            if (depth == 2) {
                topWhileOpen = formVec.data[1];
                callbacksWhileOpen += log.count(link);
            }
        };
        h.run(menu, 40);

        EXPECT_EQ(maxDepth, c.opens ? 2 : 1);
        EXPECT_EQ(formVec.count, 1);  // the menu again
        EXPECT_EQ(callbacksWhileOpen, 0);
        EXPECT_EQ(log.count(link), c.callbacks);
        if (c.opens) {
            EXPECT_EQ(topWhileOpen, static_cast<Form*>(opened));
            EXPECT_TRUE(openedDeleted);  // the manager owned and closed it
            EXPECT_EQ(h.manager().returnValue, 7);
        }
        EXPECT_EQ(menu->getFocusedComponent(), link);  // the link keeps the focus
    }
}

TEST_F(LinkTest, TheOpeningEnterNeverReachesTheNewScreen)
{
    Harness h;
    opened = nullptr;
    Form* menu = new Form();
    menu->addComponent(new Link("Long press", openProbe, nullptr));
    h.press(KEY_ENTER, 100, 1200);  // held past its auto-repeat
    h.press(KEY_ESC, 1500, 40);
    std::vector<ButtonCode> seen;
    h.onPause = [&seen]() {
        if (opened && formVec.count == 2)
            seen = opened->codes();
    };
    h.run(menu, 100);
    ASSERT_FALSE(seen.empty());
    for (ButtonCode code : seen)
        EXPECT_NE(code, KEY_ENTER);
    EXPECT_EQ(seen.front(), KEY_RELEASED);  // the release of the held Enter
}

TEST_F(LinkTest, EnterIsUsedOtherKeysAreNot)
{
    Link link("Plain", nullptr, nullptr);
    CallbackLog log;
    log.listen(&link);
    EXPECT_TRUE(link.buttonClicked(KEY_ENTER, 1));
    for (ButtonCode key : {KEY_ESC, KEY_UP, KEY_DOWN, KEY_MENU, KEY_1, KEY_RELEASED})
        EXPECT_FALSE(link.buttonClicked(key, 1)) << key;
    EXPECT_EQ(log.count(&link), 0);
}

TEST_F(LinkTest, ConstructorsAndHeight)
{
    const int title = Font::getFontHeight(Font::getFont(2));
    const int small = Font::getFontHeight(Font::getFont(0));
    Link a(String("A"), nullptr, &Images::Servos);
    Link b("B", nullptr, nullptr);
    Link c(String("C"), String("Second line"), nullptr, VectorIcon(VectorIcon::id_model));
    Link d(String("D"), String(""), nullptr, VectorIcon(VectorIcon::id_model));
    for (Link* l : {&a, &b, &c, &d}) {
        EXPECT_EQ(l->padding, 10);
        EXPECT_TRUE(l->isFocusable());
        EXPECT_EQ(l->componentWidth(), -1);
    }
    EXPECT_EQ(a.image, &Images::Servos);
    EXPECT_EQ(a.icon.id, 0);
    EXPECT_EQ(c.image, nullptr);
    EXPECT_EQ(a.componentHeight(), title + 8);
    EXPECT_EQ(d.componentHeight(), title + 8);
    EXPECT_EQ(c.componentHeight(), title + 8 + small);
}

TEST_F(LinkTest, SelectedLookIsFocusXorDrawFlag)
{
    // Probe the bar right of the caption: role 2 in the selected look, role 4 otherwise.
    struct Case {
        const char* what;
        bool focused;
        bool drawFlag;
        ColorRole bar;
    };
    const Case cases[] = {
        {"plain", false, false, COLOR_BAR},
        {"focused in a frame", true, false, COLOR_FOCUS},
        {"its row selected", false, true, COLOR_FOCUS},
        {"focused inside a selected row", true, true, COLOR_BAR},
    };
    for (const Case& c : cases) {
        Link link("Entry", nullptr, nullptr);
        const int H = link.componentHeight();
        const QImage frame = drawLink(&link, c.focused, c.drawFlag, 300, H);
        EXPECT_EQ(frame.pixel(280, H / 2) & 0xFFFFFFu, roleRgb(c.bar)) << c.what;
        EXPECT_EQ(frame.pixel(150, 1) & 0xFFFFFFu, 0x808080u) << c.what;  // the bar starts at y 2
        const uint32_t text = GetColor(c.bar == COLOR_FOCUS ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
        EXPECT_EQ(inkMismatch(frame, 5, 4, "Entry", Font::getFont(2), text, roleRgb(c.bar)), 0) << c.what;
    }
}

TEST_F(LinkTest, TextStartsBesideTheIconOrImage)
{
    const int H = Link("x", nullptr, nullptr).componentHeight();
    const int Hs = Link(String("x"), String("sub"), nullptr, VectorIcon(1)).componentHeight();
    struct Case {
        const char* what;
        Link* link;
        int x;  // the caption's start
        int height;
    };
    Link plain("Caption", nullptr, nullptr);
    Link image("Caption", nullptr, &Images::Servos);  // 24 wide
    Link icon(String("Caption"), String("Subtitle"), nullptr, VectorIcon(VectorIcon::id_system));
    const Case cases[] = {
        {"plain: half the padding", &plain, 5, H},
        {"image: after it and half the padding", &image, 5 + 5 + 24, H},
        {"vector icon: at H - 4", &icon, Hs - 4, Hs},
    };
    const uint32_t bar = roleRgb(COLOR_BAR);
    for (const Case& c : cases) {
        const QImage frame = drawLink(c.link, false, false, 300, c.height);
        const uint32_t text = GetColor(COLOR_BAR_TEXT);
        EXPECT_EQ(inkMismatch(frame, c.x, 4, "Caption", Font::getFont(2), text, bar), 0) << c.what;
        // Something was drawn left of the caption where an icon or image goes.
        bool ink = false;
        for (int x = 3; x < c.x - 2; ++x)
            for (int y = 4; y < c.height - 4; ++y)
                ink |= (frame.pixel(x, y) & 0xFFFFFF) != bar;
        EXPECT_EQ(ink, c.link != &plain) << c.what;
    }
    // The subtitle: the text colour at alpha 0xA0, one title line lower, in UI font 0.
    const QImage frame = drawLink(&icon, false, false, 300, Hs);
    const uint32_t faint = (GetColor(COLOR_BAR_TEXT) & 0xFFFFFF) | 0xA0000000u;
    EXPECT_EQ(inkMismatch(frame, Hs - 4, 4 + Font::getFontHeight(Font::getFont(2)), "Subtitle",
                          Font::getFont(0), faint, bar),
              0);
}

TEST_F(LinkTest, SmallLinkArrows)
{
    struct Case {
        const char* given;
        const char* text;
        uint8_t flags;
    };
    const Case cases[] = {
        {"Next >>", "Next ", LinkSmall::FLAG_ARROW},
        {">>", "", LinkSmall::FLAG_ARROW},
        {">", ">", 0},
        {"a>>b", "a>>b", 0},
        {"<<Back", "Back", LinkSmall::FLAG_BACK_ARROW},
        {"<<Both>>", "Both", LinkSmall::FLAG_ARROW | LinkSmall::FLAG_BACK_ARROW},
        {"\xC3\x9C"
         "ber >>",
         "\xC3\x9C"
         "ber ",
         LinkSmall::FLAG_ARROW},  // UTF-8 before the arrow
        {"", "", 0},
    };
    for (const Case& c : cases) {
        LinkSmall link(c.given, false, 8, FONT_STD);
        EXPECT_STREQ(link.text.text, c.text) << c.given;
        EXPECT_EQ(link.flags, c.flags) << c.given;
        EXPECT_TRUE(link.isFocusable());
        EXPECT_EQ(link.padding, 8);
        // checkLinks again keeps what it found.
        link.checkLinks();
        EXPECT_STREQ(link.text.text, c.text) << c.given;
    }
    LinkSmall right(String("Right >>"), true, 8, FONT_STD);
    EXPECT_EQ(right.flags, LinkSmall::FLAG_RIGHT | LinkSmall::FLAG_ARROW);
}

TEST_F(LinkTest, SmallLinkDrawsBothArrowsAndTheTextBetween)
{
    const Font_Enum font = FONT_STD;
    const int W = 300, H = Font::getFontHeight(font) + 6;
    const int forward = Font::getFontWidth(font, ">>", 2);
    const int back = Font::getFontWidth(font, "<<", 2);
    const uint32_t grey = 0x808080;
    struct Case {
        const char* what;
        bool rightAlign;
        bool focused;
        int textX;
    };
    const int textW = Font::getFontWidth(font, "Back", 4);
    const Case cases[] = {
        {"left", false, false, 8 + back},
        {"right-aligned", true, false, W - 8 - textW - forward},
        {"focused", false, true, 8 + back},
    };
    for (const Case& c : cases) {
        LinkSmall link("<<Back>>", c.rightAlign, 8, font);
        const QImage frame = drawLink(&link, c.focused, false, W, H);
        const uint32_t ink = GetColor(c.focused ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
        const uint32_t bg = c.focused ? roleRgb(COLOR_FOCUS) : grey;
        const int y = (H - Font::getFontHeight(font)) / 2;
        EXPECT_EQ(inkMismatch(frame, W - forward - 8, y, ">>", font, ink, bg), 0) << c.what;
        EXPECT_EQ(inkMismatch(frame, 8, y, "<<", font, ink, bg), 0) << c.what;
        EXPECT_EQ(inkMismatch(frame, c.textX, y, "Back", font, ink, bg), 0) << c.what;
    }
}

TEST_F(LinkTest, SmallLinkEnterRunsItsCallback)
{
    LinkSmall link("Select image >>", false, 10, FONT_STD);
    EXPECT_FALSE(link.buttonClicked(KEY_ENTER, 1));  // no callback: not used
    CallbackLog log;
    log.listen(&link);
    EXPECT_TRUE(link.buttonClicked(KEY_ENTER, 1));
    EXPECT_FALSE(link.buttonClicked(KEY_ESC, 1));
    EXPECT_EQ(log.count(&link), 1);
}

}  // namespace test_link
