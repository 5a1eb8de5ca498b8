// Labels: sizes, alignment, the scroll schedule of a long text over frames, value fields of
// LabelFormatted through the expression evaluator, and Spacer.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/frame.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/driver_display.h"
#include "runtime/expr.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <cstring>
#include <string>

namespace test_label {

namespace {

// The callback the tests install: a() = 1234, b() = -5, big() = 0x12345678, mul(x, y) = x * y,
// anything else refused.
int resolve(const char* name, int argc, int* args, bool* ok, void* context)
{
    ++*static_cast<int*>(context);
    *ok = true;
    if (argc == 0 && std::strcmp(name, "a") == 0)
        return 1234;
    if (argc == 0 && std::strcmp(name, "b") == 0)
        return -5;
    if (argc == 0 && std::strcmp(name, "big") == 0)
        return 0x12345678;
    if (argc == 2 && std::strcmp(name, "mul") == 0)
        return args[0] * args[1];
    *ok = false;
    return 0;
}

// The rightmost column in [x0, x1) of row band [y0, y1) whose pixel is not `background`; -1 if none.
int rightmostInk(int x0, int x1, int y0, int y1, uint32_t background)
{
    for (int x = x1 - 1; x >= x0; --x)
        for (int y = y0; y < y1; ++y)
            if (testgui::pixel(x, y) != background)
                return x;
    return -1;
}

// The leftmost column in [x0, x1) of row band [y0, y1) whose pixel is not `background`; -1 if none.
int leftmostInk(int x0, int x1, int y0, int y1, uint32_t background)
{
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (testgui::pixel(x, y) != background)
                return x;
    return -1;
}

// FreeType takes its memory from the heap: the heap first, then the fonts.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();
        testgui::ensureLcd();
        const Font start(FONT_STD);  // starts FreeType
    }
};

// Screens are cleared to role 0 before they are drawn.
uint32_t screen()
{
    return GetColor(COLOR_BACKGROUND);
}

}  // namespace

TEST_F(LabelTest, FormattedExpandsValueFields)
{
    struct Case {
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"{a()}", "1234"},
        {"{a()}2", "12.34"},       // two decimals
        {"{a()}23 V", "1.234 V"},  // only the last digit counts
        {"{a()}4x", "04D2"},       // the lowest four hex digits, zero-padded
        {"{big()}4x", "5678"},     // masked to four digits
        {"{a()}2X", "D2"},
        {"{a()}x", "4D2"},   // hex without padding
        {"{a()}0x", "4D2"},  // a count of 0 masks nothing
        {"{big()}8x", "12345678"},
        {"{b()}1", "-0.5"},
        {"U={a()}1V", "U=123.4V"},
        {"{a()}{b()}", "1234-5"},  // a '{' right after a value starts the next field
        {"{a()}x{b()}", "4D2-5"},
        {"v={a()", "v="},  // no closing brace: the field is dropped
        {"A}{mul(a(),10)}", "A}12340"},
        {"{nope}!", "0!"},        // a name without its call fails as 0
        {"{a() + 1/0}", "1235"},  // the value is shown although the evaluation failed
        {"", ""},
    };
    int calls = 0;
    for (const Case& c : cases) {
        LabelFormatted label(String(c.format), false, 0, FONT_STD);
        label.expressionCallback = resolve;
        label.expressionContext = &calls;
        EXPECT_STREQ(label.expand().text, c.shown) << c.format;
    }
}

TEST_F(LabelTest, FormattedAlignsByFlagsAndDrawsInTextRole)
{
    LabelFormatted label(String("{1}2"), false, 4, FONT_STD);  // "0.01"
    const uint32_t bg = screen();
    const uint32_t ink = testgui::rgb(GetColor(COLOR_TEXT));
    struct Case {
        uint8_t flags;
        bool rightHalf;  // the text ends in the right half of the 200-pixel viewport
        bool leftHalf;   // the text starts in the left half
    };
    const Case cases[] = {{0, false, true},
                          {LabelFormatted::FLAG_RIGHT, true, false},
                          {LabelFormatted::FLAG_CENTRE, true, true}};
    for (const Case& c : cases) {
        label.flags = c.flags;
        testgui::printInto(label, 10, 10, 200, 30, 1, bg);
        const int right = rightmostInk(10, 210, 10, 40, testgui::rgb(bg));
        ASSERT_GE(right, 0);
        EXPECT_EQ(right >= 110, c.rightHalf) << int(c.flags);
        int left = -1;
        for (int x = 10; x < 210 && left < 0; ++x)
            for (int y = 10; y < 40; ++y)
                if (testgui::pixel(x, y) != testgui::rgb(bg)) {
                    left = x;
                    break;
                }
        EXPECT_EQ(left < 110, c.leftHalf) << int(c.flags);
        bool sawInk = false;
        for (int x = 10; x < 210; ++x)
            for (int y = 10; y < 40; ++y)
                sawInk |= testgui::pixel(x, y) == ink;
        EXPECT_TRUE(sawInk);
    }
    EXPECT_EQ(label.componentWidth(), -1);
    EXPECT_EQ(label.componentHeight(), Font::getFontHeight(FONT_STD));
}

TEST_F(LabelTest, SizesAlignmentAndEnter)
{
    Label left("Hello", false, 7, FONT_STD);
    Label right("Hello", true, 7, FONT_STD);
    EXPECT_EQ(left.alignment, Label::ALIGN_LEFT);
    EXPECT_EQ(right.alignment, Label::ALIGN_RIGHT);
    EXPECT_FALSE(left.isFocusable());
    const int tw = Font::getFontWidth(FONT_STD, "Hello", 5);
    EXPECT_EQ(left.componentWidth(), tw + 14);
    EXPECT_EQ(left.componentHeight(), Font::getFontHeight(FONT_STD));

    // Left after the padding, right before it, centred in between.
    struct Case {
        Label* label;
        int32_t alignment;
        int expectedRight;  // rightmost ink column lies at most a few pixels left of this
    };
    const Case cases[] = {
        {&left, Label::ALIGN_LEFT, 7 + tw},
        {&right, Label::ALIGN_RIGHT, 300 - 7},
        {&left, Label::ALIGN_CENTRE, (300 - tw) / 2 + tw},
    };
    for (const Case& c : cases) {
        c.label->alignment = c.alignment;
        testgui::printInto(*c.label, 0, 0, 300, 30, 1, screen());
        const int right = rightmostInk(0, 300, 0, 30, testgui::rgb(screen()));
        EXPECT_LE(right, c.expectedRight) << c.alignment;
        EXPECT_GE(right, c.expectedRight - 4) << c.alignment;
    }

    // Enter is used (and hands the focus back); other keys are not.
    EXPECT_TRUE(left.buttonClicked(KEY_ENTER, 1));
    EXPECT_FALSE(left.buttonClicked(KEY_UP, 1));
    EXPECT_FALSE(left.buttonClicked(KEY_ESC, 1));
}

TEST_F(LabelTest, LongTextFollowsTheScrollScheduleWhileItsRowIsSelected)
{
    // The label gets a column 20 pixels narrower than it needs; its wide padding keeps the
    // start of the text in view, so the start's column gives the shift of every frame.
    const int overflow = 20;
    Frame root(-1, 5, true, false);
    Label* label = new Label("Scrolling text", false, 40, FONT_STD);
    const int column = label->componentWidth() - label->padding - overflow;
    Row* row = new Row();
    row->addComponent(label, int16_t(column));
    TestWidget* other = new TestWidget(30, 10, true);
    row->addComponent(other);
    root.addComponent(row);
    const int rowTop = 5;
    const int rowHeight = row->componentHeight();
    const uint32_t bar = testgui::rgb(GetColor(COLOR_FOCUS));
    auto textStart = [&]() { return leftmostInk(12, 7 + column, rowTop + 2, rowTop + rowHeight - 2, bar); };

    // Not selected, or the focus inside the row rather than on it: no counting.
    testgui::printInto(root, 0, 0, 400, 80, 1, screen());
    EXPECT_EQ(label->scrollCounter, 0);
    ASSERT_TRUE(other->setFocus());
    testgui::printInto(root, 0, 0, 400, 80, 1, screen());
    EXPECT_EQ(label->scrollCounter, 0);

    ASSERT_TRUE(row->setFocus());
    testgui::printInto(root, 0, 0, 400, 80, 1, screen());
    const int start = textStart();
    ASSERT_GT(start, 12);
    // Still for 25 frames, a pixel per frame until the end shows, held there until the counter
    // passes overflow + 49, then back to the start.
    for (int frame = 2; frame <= overflow + 55; ++frame) {
        testgui::printInto(root, 0, 0, 400, 80, 1, screen());
        const int counter = frame <= overflow + 50 ? frame : frame - (overflow + 51);
        const int shift = counter == frame ? std::min(std::max(frame - 25, 0), overflow) : 0;
        ASSERT_EQ(label->scrollCounter, counter) << "frame " << frame;
        EXPECT_EQ(start - textStart(), shift) << "frame " << frame;
    }

    // Selecting something else resets the counter at the next draw.
    ASSERT_TRUE(other->setFocus());
    testgui::printInto(root, 0, 0, 400, 80, 1, screen());
    EXPECT_EQ(label->scrollCounter, 0);
}

TEST_F(LabelTest, ShortTextNeverMovesButItsCounterCycles)
{
    Frame root(-1, 5, true, false);
    Label* label = new Label("Short", false, 3, FONT_STD);
    Row* row = makeRow({label});
    root.addComponent(row);
    ASSERT_TRUE(row->setFocus());
    const uint32_t barColour = testgui::rgb(GetColor(COLOR_FOCUS));
    int right0 = -1;
    bool wrapped = false;
    for (int frame = 1; frame <= 60; ++frame) {
        testgui::printInto(root, 0, 0, 300, 60, 1, screen());
        const int right = rightmostInk(0, 300, 5, 55, barColour);
        if (frame == 1)
            right0 = right;
        EXPECT_EQ(right, right0) << frame;
        wrapped |= frame > 1 && label->scrollCounter == 0;
    }
    EXPECT_TRUE(wrapped);  // 50 frames up, then back to 0
}

TEST(Spacer, FixedSizeStretchAndNoFocus)
{
    Spacer s(12, 7);
    EXPECT_EQ(s.fixedWidth, 12);
    EXPECT_EQ(s.fixedHeight, 7);
    EXPECT_TRUE(s.isStretch());
    EXPECT_FALSE(s.isFocusable());
    EXPECT_EQ(s.componentWidth(), 0);
    EXPECT_EQ(s.componentHeight(), 0);
    EXPECT_EQ(s.padding, 0);
}

// --- Through the form manager ---------------------------------------------------------------------

TEST_F(LabelTest, KeyPathScrollsOnlyWhileItsRowHoldsTheFocus)
{
    // The label's row holds the focus from the start; Up moves it to the next row at 2400 ms and
    // Down brings it back at 3000 ms. Rows start at y 55 (header 40, border 10, frame padding 5).
    using formharness::Harness;
    using formharness::ProbeForm;
    struct Case {
        const char* what;
        const char* text;
        bool moves;  // a long text scrolls; a short one stands still while its counter cycles
    };
    const Case cases[] = {
        {"long text", "A label far too long for one line of this screen, so it has to scroll sideways", true},
        {"short text", "Fits", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        ProbeForm* form = new ProbeForm();
        Label* label = new Label(c.text, false, 5, FONT_STD);
        form->addComponent(makeRow({label}));
        form->addComponent(
            makeRow({new Label("Gain", false, 5, FONT_STD), new Intbox32(0, 9, 1, 1, 1, nullptr, FONT_STD)}));
        h.press(KEY_UP, 2400, 40);
        h.press(KEY_DOWN, 3000, 40);

        struct Sample {
            uint32_t at;
            size_t prints;
            int16_t counter;
        };
        std::vector<Sample> samples;
        QImage early, late;  // the label's row at 200 ms and at 2380 ms (about 60 redraws)
        const QRect band(15, 55, 450, label->componentHeight() + 4);
        h.onPause = [&]() {
            samples.push_back({h.now(), form->printAt.size(), label->scrollCounter});
            if (h.now() == 200)
                early = h.frame().copy(band);
            if (h.now() == 2380)
                late = h.frame().copy(band);
        };
        h.run(form, 180);

        // One count per redraw while the row holds the focus (counting from the first redraw,
        // which opened the form); 0 while it does not; wrapping after 50 for the short text.
        const int overflow = std::max(0, label->componentWidth() - 5 - 446);
        auto expected = [overflow](size_t prints) { return int(prints % size_t(overflow + 51)); };
        size_t printsAtDown = 0;
        bool wrapped = false;
        for (const Sample& s : samples) {
            if (s.at < 2400) {
                EXPECT_EQ(s.counter, expected(s.prints)) << s.at;
                wrapped |= s.prints > 0 && s.counter == 0;
            } else if (s.at >= 2440 && s.at < 3000) {
                EXPECT_EQ(s.counter, 0) << s.at;
                printsAtDown = s.prints;
            } else if (s.at >= 3040) {
                EXPECT_EQ(s.counter, expected(s.prints - printsAtDown)) << s.at;
            }
        }
        EXPECT_EQ(wrapped, !c.moves);
        EXPECT_EQ(early != late, c.moves);
    }
}

TEST_F(LabelTest, FormattedFieldsOnTheDrawnFrame)
{
    // Each field in a row of its own below a plain title row that takes the focus; their text in
    // role 1 at (15 + 2 + 5, row top + 2) over the screen's role 0.
    using formharness::Harness;
    struct Case {
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"{a()}2 V", "12.34 V"},
        {"{a()}4x", "04D2"},
        {"{a()}x", "4D2"},
        {"Total {a()", "Total "},
    };
    Harness h;
    Form* form = new Form();
    form->addComponent(makeRow({new Label("Values", false, 5, FONT_STD)}));
    int calls = 0;
    for (const Case& c : cases) {
        LabelFormatted* field = new LabelFormatted(String(c.format), false, 5, FONT_STD);
        field->expressionCallback = resolve;
        field->expressionContext = &calls;
        form->addComponent(makeRow({field}));
    }
    h.run(form, 3);
    h.saveFrame("labelformatted_rows");
    const int rowHeight = Font::getFontHeight(FONT_STD) + 4;
    int top = 55 + rowHeight;
    for (const Case& c : cases) {
        EXPECT_EQ(Harness::textMismatch(h.frame(), 22, top + 2, c.shown, FONT_STD, GetColor(COLOR_TEXT),
                                        testgui::rgb(screen())),
                  0)
            << c.format;
        top += rowHeight;
    }
    EXPECT_GT(calls, 0);
}

}  // namespace test_label
