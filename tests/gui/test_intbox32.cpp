// The number field: setValue and its clamping, the text and the widths it reserves, the edit
// state machine key by key, and the bar in its flag combinations on the drawn frame.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "platform/driver_display.h"
#include "runtime/localecpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>

namespace test_intbox32 {

namespace {

class Intbox32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // FreeType's memory: before the first font
        testgui::ensureLcd();
        const Font start(FONT_STD);  // starts FreeType
        Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
        FormManager::instance()->ignoreHeldKey = 0;
    }
};

const uint16_t DEC1 = 1 << Intbox32::DECIMALS_SHIFT;
const uint16_t DEC2 = 2 << Intbox32::DECIMALS_SHIFT;

// Feeds a key script, its keys as scriptKey reads them and: H Enter again as its auto-repeat
// (repeat 2), R release, F the F1 key. Returns one character per key: '1' used, '0' not.
std::string feed(Intbox32& box, const char* script)
{
    std::string used;
    int enterRepeat = 0;
    for (const char* p = script; *p; ++p) {
        ButtonCode code = scriptKey(*p);
        int repeat = 1;
        switch (*p) {
        case 'E':
            enterRepeat = 1;
            break;
        case 'H':
            code = KEY_ENTER;
            repeat = ++enterRepeat;
            break;
        case 'R':
            code = KEY_RELEASED;
            enterRepeat = 0;
            break;
        case 'F':
            code = KEY_1;
            break;
        default:
            break;
        }
        if (code == KEY_NONE)
            continue;
        used += box.buttonClicked(code, repeat) ? '1' : '0';
    }
    return used;
}

}  // namespace

TEST_F(Intbox32Test, ConstructorDefaults)
{
    String unit("V");
    Intbox32 box(-10, 10, 3, 2, 4, &unit, FONT_STD);
    EXPECT_EQ(box.value, 3);
    EXPECT_EQ(box.reference, 3);
    EXPECT_EQ(box.defaultValue, 3);
    EXPECT_EQ(box.flags, Intbox32::FLAG_TEXT);
    EXPECT_EQ(box.multiplier, 0);
    EXPECT_EQ(box.padding, 5);
    EXPECT_TRUE(box.isFocusable());
    EXPECT_EQ(box.suffix, &unit);
    EXPECT_EQ(box.componentHeight(), Font::getFontHeight(FONT_STD));
}

TEST_F(Intbox32Test, SetValueClampsAndReportsChanges)
{
    struct Case {
        const char* what;
        int min, max, start;
        uint16_t flags;
        int v;
        bool setReference;
        int value, reference;
        int callbacks;
    };
    const Case cases[] = {
        {"inside", 0, 100, 50, 0, 70, false, 70, 50, 1},
        {"with reference", 0, 100, 50, 0, 70, true, 70, 70, 1},
        {"above max", 0, 100, 50, 0, 150, false, 100, 50, 1},
        {"below min", 0, 100, 50, 0, -3, true, 0, 0, 1},
        {"same value", 0, 100, 50, 0, 50, true, 50, 50, 0},
        {"min above max: min wins", 10, 5, 7, 0, 7, false, 10, 7, 1},
        {"unclamped reference", 0, 100, 50, Intbox32::FLAG_UNCLAMPED_REFERENCE, 150, true, 150, 150, 1},
        {"bit 6 without reference clamps", 0, 100, 50, Intbox32::FLAG_UNCLAMPED_REFERENCE, 150, false, 100,
         50, 1},
    };
    for (const Case& c : cases) {
        Intbox32 box(c.min, c.max, c.start, 1, 0, nullptr, FONT_STD);
        box.flags |= c.flags;
        CallbackLog log;
        log.listen(&box);
        box.setValue(c.v, c.setReference);
        EXPECT_EQ(box.value, c.value) << c.what;
        EXPECT_EQ(box.reference, c.reference) << c.what;
        EXPECT_EQ(log.count(&box), c.callbacks) << c.what;
    }
}

TEST_F(Intbox32Test, TextWithDecimalsSuffixAndOff)
{
    String unit("%");
    struct Case {
        int value;
        uint16_t flags;
        uint8_t minWidth;
        String* suffix;
        const char* text;
    };
    const Case cases[] = {
        {5, 0, 0, nullptr, "5"},
        {5, 0, 3, nullptr, "  5"},
        {-5, 0, 3, &unit, " -5%"},
        {1234, DEC2, 0, nullptr, "12.34"},
        {-5, DEC1, 0, nullptr, "-0.5"},
        {7, DEC2, 5, &unit, " 0.07%"},
        {0, Intbox32::FLAG_ZERO_IS_OFF, 3, &unit, "Off"},
        {1, Intbox32::FLAG_ZERO_IS_OFF, 3, &unit, "  1%"},
    };
    for (const Case& c : cases) {
        Intbox32 box(-10000, 10000, c.value, 1, c.minWidth, c.suffix, FONT_STD);
        box.flags |= c.flags;
        int textWidth = 0;
        int reserved = 0;
        const String text = box.getTextFormatted(textWidth, reserved);
        EXPECT_STREQ(text.text, c.text) << c.text;
        EXPECT_EQ(textWidth, Font::getFontWidth(FONT_STD, c.text, 255)) << c.text;
        EXPECT_GE(reserved, textWidth) << c.text;
    }
}

TEST_F(Intbox32Test, ReservedWidthKeepsTheFieldSteady)
{
    String unit(" rpm");
    const int zero = Font::getFontWidth(FONT_STD, '0');
    const int unitWidth = Font::getFontWidth(FONT_STD, unit.text, 255);
    const int off = Font::getFontWidth(FONT_STD, Locale::get(7)->text, 255);
    const int arrow = Images::ListIcon.width + Intbox32::ARROW_SPACE;
    ASSERT_EQ(arrow, 20);

    struct Case {
        const char* what;
        uint16_t flags;
        uint8_t minWidth;
        String* suffix;
        int expectedReserved;  // for every value of the sweep below
        int extra;             // componentWidth beyond reserved + 2 x padding
    };
    const uint16_t T = Intbox32::FLAG_TEXT;
    const Case cases[] = {
        {"digits", T, 4, nullptr, 4 * zero, arrow},
        {"digits and unit", T, 3, &unit, 3 * zero + unitWidth, arrow},
        {"no arrow", T | Intbox32::FLAG_NO_ARROW, 3, &unit, 3 * zero + unitWidth, 0},
        {"bar only: no arrow", Intbox32::FLAG_BAR, 3, nullptr, 3 * zero, 0},
        {"Off reserves its width", T | Intbox32::FLAG_ZERO_IS_OFF, 1, nullptr, std::max(off, zero), arrow},
    };
    for (const Case& c : cases) {
        Intbox32 box(0, 999, 0, 1, c.minWidth, c.suffix, FONT_STD);
        box.flags = c.flags;
        for (int v : {0, 1, 7, 42, 99, 100, 999}) {
            box.setValue(v, true);
            int textWidth = 0;
            int reserved = 0;
            box.getTextFormatted(textWidth, reserved);
            EXPECT_EQ(reserved, std::max(textWidth, c.expectedReserved)) << c.what << " " << v;
            if (textWidth <= c.expectedReserved) {
                EXPECT_EQ(box.componentWidth(), c.expectedReserved + 10 + c.extra) << c.what << " " << v;
            }
        }
    }

    // A value wider than the minimum widens the field.
    Intbox32 wide(0, 100000, 12345, 1, 2, nullptr, FONT_STD);
    int textWidth = 0;
    int reserved = 0;
    wide.getTextFormatted(textWidth, reserved);
    EXPECT_EQ(reserved, textWidth);
    EXPECT_GT(reserved, 2 * zero);
}

TEST_F(Intbox32Test, SetToAppendOwnsOnlyItsCopies)
{
    String borrowed("kg");
    Intbox32 box(0, 10, 1, 1, 0, nullptr, FONT_STD);
    box.setToAppend("mm");
    ASSERT_NE(box.suffix, nullptr);
    EXPECT_STREQ(box.suffix->text, "mm");
    EXPECT_TRUE(box.flags & Intbox32::FLAG_OWNS_SUFFIX);
    box.setToAppend(&borrowed);  // frees the copy (the sanitizer sees a leak otherwise)
    EXPECT_EQ(box.suffix, &borrowed);
    EXPECT_FALSE(box.flags & Intbox32::FLAG_OWNS_SUFFIX);
    box.setToAppend(static_cast<const char*>(nullptr));
    EXPECT_EQ(box.suffix, nullptr);
    EXPECT_TRUE(box.flags & Intbox32::FLAG_OWNS_SUFFIX);
    box.setToAppend("s");  // the owned copy goes with the box
    EXPECT_STREQ(borrowed.text, "kg");
}

TEST_F(Intbox32Test, EditStateMachine)
{
    struct Case {
        const char* what;
        int min, max, value, step;
        uint16_t flags;
        const char* keys;
        const char* used;
        int expectedValue, reference;
        bool editing;
        int callbacks;
        const char* status;  // null: none set
        bool ignoreHeld;
    };
    const Case cases[] = {
        {"Enter starts editing; its release is not used", 0, 100, 50, 1, 0, "ER", "10", 50, 50, true, 0,
         nullptr, false},
        {"keys before editing are not used", 0, 100, 50, 1, 0, "UDMXR", "00000", 50, 50, false, 0, nullptr,
         false},
        {"steps, then a short Enter commits on release", 0, 100, 50, 1, 0, "ERUUER", "101111", 52, 52, false,
         2, nullptr, false},
        {"no commit on the press", 0, 100, 50, 1, 0, "ERUE", "1011", 51, 50, true, 1, nullptr, false},
        {"another key clears the pending release", 0, 100, 50, 1, 0, "ERUEUR", "101110", 52, 50, true, 2,
         nullptr, false},
        {"F1 clears it too", 0, 100, 50, 1, 0, "ERUEFR", "101100", 51, 50, true, 1, nullptr, false},
        {"held Enter: default, still editing", 0, 100, 50, 5, 0, "ERUUEH", "101111", 50, 50, true, 3, nullptr,
         true},
        {"held Enter then release does not commit", 0, 100, 50, 5, 0, "ERUEHR", "101110", 50, 50, true, 2,
         nullptr, true},
        {"Enter held from the start", 0, 100, 50, 5, 0, "EHH", "111", 50, 50, true, 0, nullptr, true},
        {"Up at the maximum: no change, no callback", 0, 100, 100, 1, 0, "ERU", "101", 100, 100, true, 0,
         nullptr, false},
        {"Down at the minimum", -5, 5, -5, 1, 0, "ERDD", "1011", -5, -5, true, 0, nullptr, false},
        {"steps stop at the limit, no wrap", 0, 100, 98, 5, 0, "ERUU", "1011", 100, 98, true, 1, nullptr,
         false},
        {"Menu multiplies the step", 0, 1000, 0, 1, 0, "ERMU", "1011", 10, 0, true, 1, "x10", false},
        {"Menu twice", 0, 1000, 0, 1, 0, "ERMMD U", "101111", 100, 0, true, 1, "x100", false},
        {"Menu four times: back to x1", 0, 1000, 0, 3, 0, "ERMMMMU", "1011111", 3, 0, true, 1, "x3", false},
        {"Menu text with the decimals", 0, 1000, 0, 5, DEC1, "ERM", "101", 0, 0, true, 0, "x5.0", false},
        {"Menu text with two decimals", 0, 10000, 0, 1, DEC2, "ERMMM", "10111", 0, 0, true, 0, "x10.00",
         false},
        {"Esc restores and reports", 0, 100, 50, 1, 0, "ERUUX", "10111", 50, 50, false, 3, nullptr, false},
        {"Esc after returning to the start: no callback", 0, 100, 50, 1, 0, "ERUDX", "10111", 50, 50, false,
         2, nullptr, false},
        {"commit resets the multiplier", 0, 1000, 0, 1, 0, "ERMUERERU", "101111101", 11, 10, true, 2, "x10",
         false},
    };
    for (const Case& c : cases) {
        Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
        FormManager::instance()->ignoreHeldKey = 0;
        Intbox32 box(c.min, c.max, c.value, c.step, 0, nullptr, FONT_STD);
        box.flags |= c.flags;
        CallbackLog log;
        log.listen(&box);
        EXPECT_EQ(feed(box, c.keys), c.used) << c.what;
        EXPECT_EQ(box.value, c.expectedValue) << c.what;
        EXPECT_EQ(box.reference, c.reference) << c.what;
        EXPECT_EQ(box.isEditing(), c.editing) << c.what;
        EXPECT_EQ(log.count(&box), c.callbacks) << c.what;
        EXPECT_STREQ(Form::statusMessage.text, c.status ? c.status : "") << c.what;
        EXPECT_EQ(FormManager::instance()->ignoreHeldKey != 0, c.ignoreHeld) << c.what;
    }
}

TEST_F(Intbox32Test, UnfocusableFieldDoesNotEdit)
{
    Frame root(-1, 5, true, false);
    Intbox32* box = new Intbox32(0, 100, 50, 1, 0, nullptr, FONT_STD);
    root.addComponent(makeRow({box}));
    box->disableFocus(true);
    EXPECT_EQ(feed(*box, "ERU"), "100");  // Enter is still used
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(box->value, 50);
}

TEST_F(Intbox32Test, EnterRestartsFromTheReference)
{
    // Losing the focus ends editing without restoring; the next Enter starts from the reference.
    Intbox32 box(0, 100, 50, 1, 0, nullptr, FONT_STD);
    feed(box, "ERUU");
    box.focusFlags &= uint8_t(~FormComponent::FOCUS_EDITING);
    EXPECT_EQ(box.value, 52);
    feed(box, "E");
    EXPECT_EQ(box.value, 50);
    EXPECT_TRUE(box.isEditing());
}

// --- Drawing --------------------------------------------------------------------------------------

namespace {

constexpr uint32_t GREY = 0xFF808080;  // the screen behind the field, unlike every role colour
constexpr int X = 20, Y = 20;          // the field's viewport origin

// Draws the field into a fresh frame as its row would, with the draw flag given.
void draw(Intbox32& box, int w, int h, bool selected)
{
    testgui::ensureLcd(GREY);
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(X, Y, w, h);
    box.printComponent(&view, selected);
}

uint32_t at(int x, int y)
{
    return testgui::pixel(X + x, Y + y);
}

using testgui::roleRgb;

// The rightmost column of row y (local) in [x0, x1) that shows `colour`; -1 if none.
int lastColumnOf(uint32_t colour, int x0, int x1, int y)
{
    for (int x = x1 - 1; x >= x0; --x)
        if (at(x, y) == colour)
            return x;
    return -1;
}

}  // namespace

TEST_F(Intbox32Test, BarColoursByFocusEditingAndFlags)
{
    // A bar-only field of 100 x 20: the bar box is 99 wide (made odd), the track (1, 1, 97, 18).
    // Probes at mid-height: x 25 lies on the bar for the value 50, x 70 on the track.
    const uint32_t bar = roleRgb(COLOR_FOCUS);
    struct Case {
        const char* what;
        uint16_t flags;
        bool focusable, editing, selected;
        uint32_t track, barColour;
    };
    const uint16_t B = Intbox32::FLAG_BAR;
    const uint32_t panel = roleRgb(COLOR_PANEL), background = roleRgb(COLOR_BACKGROUND);
    const Case cases[] = {
        {"plain", B, true, false, false, background, bar},
        {"selected", B, true, false, true, panel, bar},
        {"editing", B, true, true, true, background, roleRgb(COLOR_EDIT)},
        {"editing, not selected", B, true, true, false, background, roleRgb(COLOR_EDIT)},
        {"not focusable: faint bar", B, false, false, false, background,
         testgui::blend((GetColor(COLOR_FOCUS) & 0xFFFFFF) | 0x40000000u, background)},
        {"not focusable, selected", B, false, false, true, panel,
         testgui::blend((GetColor(COLOR_FOCUS) & 0xFFFFFF) | 0x40000000u, panel)},
        {"not focusable, hidden bar", B | Intbox32::FLAG_HIDE_BAR_UNFOCUSABLE, false, false, false,
         background, background},
        {"hide flag alone does nothing", B | Intbox32::FLAG_HIDE_BAR_UNFOCUSABLE, true, false, false,
         background, bar},
    };
    for (const Case& c : cases) {
        Intbox32 box(0, 100, 50, 1, 3, nullptr, FONT_STD);
        box.flags = c.flags;
        box.disableFocus(!c.focusable);
        if (c.editing)
            box.focusFlags |= FormComponent::FOCUS_EDITING;
        draw(box, 100, 20, c.selected);
        EXPECT_EQ(at(25, 10), c.barColour) << c.what;
        EXPECT_EQ(at(70, 10), c.track) << c.what;
        EXPECT_EQ(at(99, 10), testgui::rgb(GREY)) << c.what;  // right of the odd bar box
        EXPECT_EQ(at(50, 0), testgui::rgb(GREY)) << c.what;   // the track starts at y 1
    }
}

TEST_F(Intbox32Test, BarLengthFromTheLeftAndOddWidth)
{
    const uint32_t bar = roleRgb(COLOR_FOCUS), track = roleRgb(COLOR_BACKGROUND), grey = testgui::rgb(GREY);
    struct Case {
        int min, max, value;
        int w;
        int lastBar;    // rightmost bar column at mid-height, -1 for none
        int lastTrack;  // rightmost track column
    };
    // Length = (value - min) x (Wb - 4) / (max - min), from x 2; Wb = (W - 1) | 1.
    const Case cases[] = {
        {0, 100, 50, 100, 2 + 47 - 1, 97},
        {0, 100, 50, 101, 2 + 48 - 1, 99},   // 101 stays odd: a two pixels wider box
        {0, 100, 100, 100, 2 + 95 - 1, 97},  // full
        {0, 100, 0, 100, -1, 97},            // at the minimum: no bar
        {-50, 50, 0, 100, 2 + 47 - 1, 97},
        {0, 3, 1, 100, 2 + 31 - 1, 97},  // integer division: 95 / 3 = 31
        {7, 7, 7, 100, -1, 97},          // an empty range shows no bar (and does not divide)
    };
    for (const Case& c : cases) {
        Intbox32 box(c.min, c.max, c.value, 1, 3, nullptr, FONT_STD);
        box.flags = Intbox32::FLAG_BAR;
        draw(box, c.w, 20, false);
        EXPECT_EQ(lastColumnOf(bar, 0, c.w, 10), c.lastBar) << c.value << " in " << c.w;
        EXPECT_EQ(lastColumnOf(track, 0, c.w, 10), c.lastTrack) << c.value << " in " << c.w;
        EXPECT_EQ(at(c.lastTrack + 1, 10), grey);
    }
}

TEST_F(Intbox32Test, CentredBarGrowsBothWaysFromItsLine)
{
    // 100 x 20: Wb 99, centre line x 49, r = 8, half = 48.
    const uint32_t bar = roleRgb(COLOR_FOCUS), track = roleRgb(COLOR_BACKGROUND);
    struct Case {
        const char* what;
        int value;
        int barProbe;    // a column at mid-height that shows the bar (-1: none expected)
        int trackProbe;  // a column at mid-height that shows the track
    };
    const Case cases[] = {
        {"zero: only the line", 0, -1, 45},
        {"maximum: to the right", 100, 90, 44},  // squared off left of the line
        {"minimum: to the left", -100, 8, 54},   // squared off right of the line
        {"half", 50, 70, 30},
        {"minus half", -50, 30, 70},
    };
    for (const Case& c : cases) {
        Intbox32 box(-100, 100, c.value, 1, 3, nullptr, FONT_STD);
        box.flags = Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
        draw(box, 100, 20, false);
        EXPECT_EQ(at(49, 0), bar) << c.what;   // the line spans the whole height,
        EXPECT_EQ(at(49, 19), bar) << c.what;  // also outside the track
        EXPECT_EQ(at(c.trackProbe, 10), track) << c.what;
        if (c.barProbe >= 0) {
            EXPECT_EQ(at(c.barProbe, 10), bar) << c.what;
        } else {
            EXPECT_EQ(lastColumnOf(bar, 0, 100, 10), 49) << c.what;
            EXPECT_EQ(at(48, 10), track) << c.what;
        }
        // The end at the line is square: the whole column next to it in one colour.
        const int beside = c.value > 0 ? 48 : 50;
        if (c.value != 0) {
            for (int y = 3; y < 17; ++y)
                EXPECT_EQ(at(beside, y), track) << c.what << " y " << y;
        }
    }
}

TEST_F(Intbox32Test, CentredBarRoundsToNearest)
{
    // q = value x 48 / 100: 51 gives 24.48 and 52 gives 24.96; rounded they differ by one
    // pixel, truncated they would not. Likewise on the negative side.
    auto end = [](int value) {
        Intbox32 box(-100, 100, value, 1, 3, nullptr, FONT_STD);
        box.flags = Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
        draw(box, 100, 20, false);
        const uint32_t bar = roleRgb(COLOR_FOCUS);
        if (value > 0)
            return lastColumnOf(bar, 0, 100, 10);
        for (int x = 0; x < 100; ++x)
            if (at(x, 10) == bar)
                return x;
        return -1;
    };
    EXPECT_EQ(end(52) - end(51), 1);
    EXPECT_EQ(end(-51) - end(-52), 1);
    EXPECT_EQ(end(53), end(52));
}

TEST_F(Intbox32Test, TextArrowAndEditBackground)
{
    // 200 x 24 with text and arrow: x0 = 200 - reserved - 10 - 20.
    String unit("%");
    Intbox32 box(0, 100, 42, 1, 3, &unit, FONT_STD);
    int textWidth = 0;
    int reserved = 0;
    box.getTextFormatted(textWidth, reserved);
    const int x0 = 200 - reserved - 10 - 20;
    const int H = 24;
    const uint32_t grey = testgui::rgb(GREY);
    const uint32_t editBg = roleRgb(COLOR_EDIT);

    struct Case {
        const char* what;
        uint16_t flags;
        bool editing;
        bool selected;
        uint32_t leftTop;   // pixel (6, 0): the edit box covers the whole width without a bar
        uint32_t fieldTop;  // pixel (x0 + 6, 0)
        uint32_t textInk;   // the text colour
        bool arrow;
    };
    const uint16_t T = Intbox32::FLAG_TEXT;
    const Case cases[] = {
        {"text", T, false, false, grey, grey, roleRgb(COLOR_BAR_TEXT), true},
        {"selected text", T, false, true, grey, grey, roleRgb(COLOR_FOCUS_TEXT), true},
        {"editing text", T, true, true, editBg, editBg, roleRgb(COLOR_EDIT_KEY_TEXT), true},
        {"editing with a bar", T | Intbox32::FLAG_BAR, true, false, grey, editBg,
         roleRgb(COLOR_EDIT_KEY_TEXT), true},
        {"no arrow", T | Intbox32::FLAG_NO_ARROW, false, false, grey, grey, roleRgb(COLOR_BAR_TEXT), false},
    };
    for (const Case& c : cases) {
        box.flags = c.flags;
        box.focusFlags = uint8_t((box.focusFlags & ~FormComponent::FOCUS_EDITING)
                                 | (c.editing ? FormComponent::FOCUS_EDITING : 0));
        draw(box, 200, H, c.selected);
        const int start = (c.flags & Intbox32::FLAG_NO_ARROW) ? 200 - reserved - 10 : x0;
        EXPECT_EQ(at(6, 0), c.leftTop) << c.what;
        EXPECT_EQ(at(start + 6, 0), c.fieldTop) << c.what;
        // The text is right-aligned in its reserved box: its ink ends near x0 + 5 + reserved.
        bool inked = false;  // in the text colour of the state
        for (int x = start; x <= start + 5 + reserved; ++x)
            for (int y = 0; y < H; ++y)
                inked |= at(x, y) == c.textInk;
        EXPECT_TRUE(inked) << c.what;
        int textRight = -1;
        for (int x = start + 5 + reserved; x >= start; --x) {
            bool ink = false;
            for (int y = 0; y < H; ++y)
                ink |= at(x, y) != grey && at(x, y) != editBg;
            if (ink) {
                textRight = x;
                break;
            }
        }
        EXPECT_GT(textRight, start + 5 + reserved - 4) << c.what;
        EXPECT_LE(textRight, start + 5 + reserved) << c.what;
        // The arrow sits before the right padding, in the text colour of the draw flag.
        if (c.arrow) {
            const uint32_t arrowColour = roleRgb(c.selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
            const int arrowX = 200 - 5 - Images::ListIcon.width;
            bool found = false;
            for (int x = arrowX; x < 200 - 5; ++x)
                for (int y = 0; y < H; ++y)
                    found |= at(x, y) == arrowColour;
            EXPECT_TRUE(found) << c.what;
        }
    }
}

TEST_F(Intbox32Test, ZeroShownAsOffKeepsItsBox)
{
    Intbox32 box(0, 100, 0, 1, 3, nullptr, FONT_STD);
    box.flags |= Intbox32::FLAG_ZERO_IS_OFF | Intbox32::FLAG_NO_ARROW;
    const int width0 = box.componentWidth();
    box.setValue(5, true);
    EXPECT_EQ(box.componentWidth(), width0);
    box.setValue(0, true);
    draw(box, width0, 24, false);
    testgui::saveFrame("intbox32_off");
    // "Off" drawn: some ink in the text colour.
    EXPECT_GE(lastColumnOf(roleRgb(COLOR_BAR_TEXT), 0, width0, 12), 0);
}

// --- Through the form manager ---------------------------------------------------------------------
// The real key path: the manager decodes the held keys on the virtual clock and hands them to the
// form, which routes them through its row to the field.

namespace {

using formharness::Harness;

// A row of a label and a field, added to the form.
struct FieldRow {
    Row* row = new Row();
    Label* label;
    Intbox32* box;

    FieldRow(Form* form, const char* text, int min, int max, int value, int step, uint16_t flags)
        : label(new Label(text, false, 5, FONT_STD)),
          box(new Intbox32(min, max, value, step, 3, nullptr, FONT_STD))
    {
        box->flags |= flags;
        row->addComponent(label);
        row->addComponent(box);
        form->addComponent(row);
    }
};

}  // namespace

TEST_F(Intbox32Test, KeyPathThroughTheFormManager)
{
    struct Case {
        const char* what;
        int max, value, step;
        uint16_t flags;
        const char* keys;
        int expectedValue, reference;
        bool editing;
        int callbacks;
        const char* status;  // the last status message shown; "" none
    };
    const Case cases[] = {
        {"Enter starts editing, its release does not commit", 100, 50, 1, 0, "E", 50, 50, true, 0, ""},
        {"short Enter commits on release", 100, 50, 1, 0, "EUUE", 52, 52, false, 2, ""},
        {"held Enter returns to the default and stays editing", 100, 50, 1, 0, "EUUH", 50, 50, true, 3, ""},
        {"held from the start: default, still editing", 100, 50, 1, 0, "H", 50, 50, true, 0, ""},
        {"then a short Enter commits the default", 100, 50, 1, 0, "EUHE", 50, 50, false, 2, ""},
        {"rotary keys outside editing move the focus only", 100, 50, 1, 0, "UD", 50, 50, false, 0, ""},
        {"Up at the maximum: no callback", 100, 100, 1, 0, "EU", 100, 100, true, 0, ""},
        {"no wrap at the limit", 100, 98, 5, 0, "EUUU", 100, 98, true, 1, ""},
        {"Menu multiplies by ten and says so", 1000, 0, 1, 0, "EMU", 10, 0, true, 1, "x10"},
        {"Menu four times: back to the step", 1000, 0, 3, 0, "EMMMMU", 3, 0, true, 1, "x3"},
        {"Menu text with decimals", 1000, 0, 5, DEC1, "EM", 0, 0, true, 0, "x5.0"},
        {"Esc restores and reports once", 100, 50, 1, 0, "EUUX", 50, 50, false, 3, ""},
        {"Esc after Up and Down: no callback", 100, 50, 1, 0, "EUDX", 50, 50, false, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Form* form = new Form();
        FieldRow f(form, "Gain", 0, c.max, c.value, c.step, c.flags);
        CallbackLog log;
        log.listen(f.box);
        std::string status;
        h.onPause = [&status]() {
            if (Form::statusMessage.length)
                status = Form::statusMessage.text;
        };
        const uint32_t end = schedule(h, c.keys);
        h.run(form, int(end / Harness::TICK_MS) + 10);
        EXPECT_EQ(f.box->value, c.expectedValue);
        EXPECT_EQ(f.box->reference, c.reference);
        EXPECT_EQ(f.box->isEditing(), c.editing);
        EXPECT_EQ(log.count(f.box), c.callbacks);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(f.box->flags & Intbox32::FLAG_PENDING_RELEASE);
        // While the field edits, the focus stays on it; otherwise its row holds it.
        EXPECT_EQ(form->getFocusedComponent(), c.editing ? static_cast<FormComponent*>(f.box) : f.row);
    }
}

TEST_F(Intbox32Test, DrawnOffAndCentreLineOnTheFrame)
{
    // Row 1 holds the focus; row 2 shows "Off" with its reserved box; row 3 is a bar-only field
    // with the value 0: its centre line spans the whole width. Rows start at (15, 55): header
    // 40, form border 10, frame padding 5; children at +2 (row padding), 446 wide in all.
    Harness h;
    Form* form = new Form();
    FieldRow first(form, "Gain", 0, 100, 1, 1, 0);
    FieldRow off(form, "Brake", 0, 100, 0, 1, Intbox32::FLAG_ZERO_IS_OFF);
    FieldRow centre(form, "Trim", -100, 100, 0, 1, 0);
    centre.box->flags = Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
    h.run(form, 5);
    h.saveFrame("intbox32_rows");

    const int fh = Font::getFontHeight(FONT_STD);
    const int rowHeight = fh + 4;
    const int right = 15 + 2 + 446;  // the last child's right edge
    const uint32_t screen = testgui::rgb(GetColor(COLOR_BACKGROUND));

    // "Off", right-aligned before the arrow: x = right - padding - arrow - its width.
    const char* offText = Locale::get(7)->text;
    const int offX = right - 5 - 20 - Font::getFontWidth(FONT_STD, offText, 255);
    const int offY = 55 + rowHeight + 2;
    EXPECT_EQ(
        Harness::textMismatch(h.frame(), offX, offY, offText, FONT_STD, GetColor(COLOR_BAR_TEXT), screen), 0);

    // Bar only: Wb = the field's width, made odd; the line at Wb / 2, from the viewport's top.
    const int labelW = centre.label->componentWidth();
    const int fieldX = 17 + labelW;
    const int wb = ((right - fieldX) - 1) | 1;
    const int lineX = fieldX + wb / 2;
    const int top = 55 + 2 * rowHeight + 2;
    const uint32_t bar = testgui::rgb(GetColor(COLOR_FOCUS));
    EXPECT_EQ(h.pixel(lineX, top), bar);
    EXPECT_EQ(h.pixel(lineX, top + fh - 1), bar);
    EXPECT_EQ(h.pixel(lineX - 3, top), screen);
    EXPECT_EQ(h.pixel(lineX + 3, top), screen);
    EXPECT_EQ(h.pixel(fieldX + 1 + 5, top + fh / 2), screen);  // the track, in role 0 as well
}

}  // namespace test_intbox32
