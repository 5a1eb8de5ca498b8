// Push buttons: radio and toggle rows through the row's keys, a button straight in a frame, sizes,
// placement and looks on the drawn frame; Delegate stubs; Canvas calling its painter.

#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/delegate.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/driver_display.h"
#include "runtime/stringcpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_buttonbox {

namespace {

// Presses buttons and compares their checked flags, change callbacks and click-handler calls with
// tables, first by calling a Frame's key handler directly, then by playing timed key presses into
// a Form through the Harness. Each click handler is a Delegate bound to a ClickTarget, which adds
// to a shared Clicks record, while a CallbackLog counts the change callbacks. Other tests cover
// Delegate alone, the size formula, and pixels read back from the drawn frame, including those
// painted through a Canvas. The fixture prepares the heap, the display and the first font, in that
// order, before each of its tests.
class ButtonboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // FreeType's memory: before the first font
        testgui::ensureLcd();
        const Font start(FONT_STD);  // starts FreeType
    }
};

// Counts click-handler calls per button.
struct Clicks {
    std::vector<int> counts = std::vector<int>(8, 0);
};

// A Delegate<void()> passes no argument, so the handler learns which button was pressed from the
// object it is bound to. That is why each button gets a target of its own.
struct ClickTarget {
    Clicks* clicks;
    int index;
    void onClick() { ++clicks->counts[size_t(index)]; }
};

constexpr uint32_t GREY = 0xFF808080;

using testgui::roleRgb;

}  // namespace

// Calls each stub both through a Delegate and directly as a static function taking the object
// pointer, since both routes must act alike.
TEST(Delegate, StubsCallTheBoundMember)
{
    struct Counter {
        int n = 0;
        int lastWidth = 0;
        void bump() { ++n; }
        void paint(DisplayAdapter* a) { lastWidth = a->getWidth(); }
    };
    Counter counter;

    Delegate<void()> empty;
    EXPECT_TRUE(empty.isNull());
    empty();  // does nothing
    Delegate<void()>::null_stub(&counter);
    EXPECT_EQ(counter.n, 0);

    Delegate<void()> bump = Delegate<void()>::fromMember<Counter, &Counter::bump>(&counter);
    EXPECT_FALSE(bump.isNull());
    bump();
    bump();
    EXPECT_EQ(counter.n, 2);
    // The direct call goes to the same counter as the two calls through the delegate, hence 3.
    Delegate<void()>::member_stub<Counter, &Counter::bump>(&counter);
    EXPECT_EQ(counter.n, 3);

    // The object pointer is set here, so this also shows that isNull goes by the stub and not by
    // the object.
    Delegate<void()> nullStub(&counter, nullptr);  // a null stub is the empty callback
    nullStub();
    EXPECT_TRUE(nullStub.isNull());

    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    // An unusual width, so that finding 123 in the counter proves the adapter was passed through
    // to the member.
    view.setDimensions(0, 0, 123, 10);
    Delegate<void(DisplayAdapter*)> painter
        = Delegate<void(DisplayAdapter*)>::fromMember<Counter, &Counter::paint>(&counter);
    painter(&view);
    EXPECT_EQ(counter.lastWidth, 123);
    // An empty delegate that takes an argument must simply return as well; there is nothing to
    // compare.
    Delegate<void(DisplayAdapter*)>().operator()(&view);
}

TEST_F(ButtonboxTest, RowsOfRadioAndToggleButtons)
{
    struct Case {
        const char* what;
        const char* toggles;  // per button: 'r' radio, 't' toggle
        const char* before;   // checked states
        int click;            // the button Enter is pressed on
        const char* after;
        const char* callbacks;  // change callbacks per button
    };
    // Strings hold one character per button. In the first case button 0 is clicked while button 1
    // is checked: 0 goes on and 1 goes off, giving \"100\", and both changed, giving callbacks
    // \"110\". In the last case the clicked button is a toggle, yet the checked radio beside it
    // still goes off, so buttons 1 and 2 both report. Toggles that were not clicked keep their
    // state.
    const Case cases[] = {
        {"radio: the clicked one checks, the checked one unchecks", "rrr", "010", 0, "100", "110"},
        {"radio already checked: nothing changes", "rrr", "010", 1, "010", "000"},
        {"radio in a row with none checked", "rrr", "000", 2, "001", "001"},
        {"toggle flips on", "ttt", "000", 1, "010", "010"},
        {"toggle flips off", "ttt", "110", 1, "100", "010"},
        {"toggles stay when a radio is clicked", "rtt", "011", 0, "111", "100"},
        {"a toggle click unchecks a checked radio sibling", "rrt", "010", 2, "001", "011"},
    };
    for (const Case& c : cases) {
        Frame root(-1, 5, true, false);
        Row* row = new Row();
        Clicks clicks;
        // Sized once and never grown: the delegates below keep the addresses of its elements,
        // which a reallocation would leave dangling.
        std::vector<ClickTarget> targets(3);
        std::vector<Buttonbox*> buttons;
        CallbackLog log;
        for (int i = 0; i < 3; ++i) {
            Buttonbox* b = new Buttonbox(new String("Opt"), nullptr, FONT_STD);
            b->toggle = c.toggles[i] == 't';
            // Set before the log listens, so the starting state is not counted as a change.
            b->checked = c.before[i] == '1';
            targets[size_t(i)] = {&clicks, i};
            b->clicked
                = Delegate<void()>::fromMember<ClickTarget, &ClickTarget::onClick>(&targets[size_t(i)]);
            log.listen(b);
            row->addComponent(b);
            buttons.push_back(b);
        }
        root.addComponent(row);
        // Through the row's keys: enter the row, step to the button, press Enter.
        ASSERT_TRUE(row->setFocus());
        // This Enter only moves into the row, onto its first button. If it clicked as well, the
        // click counts below would be one too high.
        EXPECT_TRUE(root.buttonClicked(KEY_ENTER, 1));
        for (int i = 0; i < c.click; ++i)
            EXPECT_TRUE(root.buttonClicked(KEY_UP, 1));
        // Stops the test if the steps ended elsewhere, because the next Enter would then press the
        // wrong button.
        ASSERT_EQ(root.getFocusedComponent(), buttons[size_t(c.click)]) << c.what;
        EXPECT_TRUE(root.buttonClicked(KEY_ENTER, 1)) << c.what;

        std::string after, callbacks;
        for (int i = 0; i < 3; ++i) {
            after += buttons[size_t(i)]->checked ? '1' : '0';
            callbacks += char('0' + log.count(buttons[size_t(i)]));
            // The handler runs once for the pressed button even when its state does not change, as
            // with a radio that is already checked.
            EXPECT_EQ(clicks.counts[size_t(i)], i == c.click ? 1 : 0) << c.what << " button " << i;
        }
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(callbacks, c.callbacks) << c.what;
    }
}

TEST_F(ButtonboxTest, StraightInAFrameItOnlyClicks)
{
    // Runs the same presses for a radio and for a toggle, as neither may change state outside a
    // row.
    for (uint8_t toggle : {0, 1}) {
        Frame root(-1, 5, true, false);
        Buttonbox* b = new Buttonbox(new String("Go"), nullptr, FONT_STD);
        b->toggle = toggle;
        Clicks clicks;
        ClickTarget target{&clicks, 0};
        b->clicked = Delegate<void()>::fromMember<ClickTarget, &ClickTarget::onClick>(&target);
        CallbackLog log;
        log.listen(b);
        root.addComponent(b);
        ASSERT_TRUE(b->setFocus());
        EXPECT_TRUE(root.buttonClicked(KEY_ENTER, 1));
        EXPECT_TRUE(root.buttonClicked(KEY_ENTER, 1));
        EXPECT_EQ(b->checked, 0) << int(toggle);
        // After two presses a flipping toggle would be back at 0, so it is the callback count that
        // shows it never changed in between.
        EXPECT_EQ(log.count(b), 0) << int(toggle);
        EXPECT_EQ(clicks.counts[0], 2) << int(toggle);
        // Other keys are not used.
        EXPECT_FALSE(b->buttonClicked(KEY_ESC, 1));
        EXPECT_FALSE(b->buttonClicked(KEY_1, 1));
    }
}

TEST_F(ButtonboxTest, Sizes)
{
    const Image& img = Images::ConfirmSmall;  // 16 x 14
    static const uint8_t none[1] = {0};
    // Has a width but no rows, to tell an image without height from no image at all.
    const Image flat{none, 30, 0, 1};
    const int fh = Font::getFontHeight(FONT_STD);
    const int capW = Font::getFontWidth(FONT_STD, "Caption", 7);
    struct Case {
        const char* what;
        const char* caption;
        const Image* image;
        int width, height;
    };
    // Width is the wider of caption and image plus 10 of padding on each side; height is the sum
    // of both plus 4. The 4 is added only when there is some height: the 16 x 14 image gives 36 x
    // 18, but the flat one gives 50 x 0, and an empty button 20 x 0.
    const Case cases[] = {
        {"caption", "Caption", nullptr, capW + 20, fh + 4},
        {"image", nullptr, &img, 16 + 20, 14 + 4},
        {"both", "Caption", &img, std::max(capW, 16) + 20, fh + 14 + 4},
        {"neither", nullptr, nullptr, 20, 0},
        {"image of height 0", nullptr, &flat, 30 + 20, 0},
    };
    for (const Case& c : cases) {
        Buttonbox b(c.caption ? new String(c.caption) : nullptr, c.image, FONT_STD);
        EXPECT_EQ(b.componentWidth(), c.width) << c.what;
        EXPECT_EQ(b.componentHeight(), c.height) << c.what;
        EXPECT_TRUE(b.isFocusable());
        EXPECT_EQ(b.padding, 10);
        EXPECT_EQ(b.alignment, Buttonbox::ALIGN_CENTRE);
    }
}

TEST_F(ButtonboxTest, ImagePlacementByAlignment)
{
    // An image-only button 120 wide: the image box moves by (I - w) / 2 for centre and I - w for
    // right, against left, with I = 120 - 2 x 10.
    Buttonbox b(nullptr, &Images::ConfirmSmall, FONT_STD);
    // Scans column by column from the left, so the first pixel that is not background gives the
    // leftmost inked x. It returns -1 when nothing was drawn.
    auto leftInk = [&](int32_t alignment) {
        b.alignment = alignment;
        testgui::printInto(b, 10, 10, 120, 30, 1, GREY);
        for (int x = 10; x < 130; ++x)
            for (int y = 10; y < 40; ++y)
                if (testgui::pixel(x, y) != testgui::rgb(GREY))
                    return x;
        return -1;
    };
    const int left = leftInk(Buttonbox::ALIGN_LEFT);
    // The viewport starts at 10 and the padding adds 10, so no ink may lie left of 20. This also
    // catches the -1.
    ASSERT_GE(left, 20);
    // Comparing with the left-aligned position cancels any blank columns in the image itself. The
    // inner width is 100, so centring moves the image by 42 and right alignment by 84.
    EXPECT_EQ(leftInk(Buttonbox::ALIGN_CENTRE) - left, (100 - 16) / 2);
    EXPECT_EQ(leftInk(Buttonbox::ALIGN_RIGHT) - left, 100 - 16);
}

TEST_F(ButtonboxTest, LooksByCheckedAndSelected)
{
    struct Case {
        const char* what;
        bool checked, selected;
        uint32_t inner;  // pixel (4, 4): the checked background when not selected
        uint32_t frame;  // pixel (1, 10): the outline of a checked, selected button
        uint32_t text;   // the caption colour
    };
    const uint32_t grey = testgui::rgb(GREY);
    // The filled background belongs to a checked button that is not selected, and the outline to
    // one that is both. For the caption, selection wins over checked: the last case uses the focus
    // text colour and not the edit text colour.
    const Case cases[] = {
        {"plain", false, false, grey, grey, roleRgb(COLOR_BAR_TEXT)},
        {"selected", false, true, grey, grey, roleRgb(COLOR_FOCUS_TEXT)},
        {"checked", true, false, roleRgb(COLOR_EDIT), grey, roleRgb(COLOR_EDIT_TEXT)},
        {"checked and selected", true, true, grey, roleRgb(COLOR_FOCUS_TEXT), roleRgb(COLOR_FOCUS_TEXT)},
    };
    for (const Case& c : cases) {
        Buttonbox b(new String("OK"), nullptr, FONT_STD);
        b.checked = c.checked;
        // Puts the grey ground back, so that nothing drawn for the previous case is read as part
        // of this one.
        testgui::ensureLcd(GREY);
        DisplayAdapter root(nullptr);
        DisplayAdapter view(&root);
        // Placed at the screen origin, so button coordinates and screen coordinates are the same
        // in the checks below.
        view.setDimensions(0, 0, 80, 30);
        b.printComponent(&view, c.selected);
        EXPECT_EQ(testgui::pixel(6, 4), c.inner) << c.what;
        EXPECT_EQ(testgui::pixel(1, 10), c.frame) << c.what;
        // One pixel in the exact colour is enough, since the edges of glyphs may be blended with
        // the background.
        bool found = false;
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 30; ++y)
                found |= testgui::pixel(x, y) == c.text;
        EXPECT_TRUE(found) << c.what;
    }
}

TEST_F(ButtonboxTest, CanvasCallsItsPainterWithItsViewport)
{
    // Stores the viewport it is given and fills it, so the test can check both the numbers passed
    // and the place on the screen.
    struct Recorder {
        int calls = 0;
        int x = 0, y = 0, w = 0, h = 0;
        void paint(DisplayAdapter* a)
        {
            ++calls;
            DisplayAdapter::PositionOffset o{0, 0};
            a->getPositionOffset(o);
            x = o.x;
            y = o.y;
            w = a->getWidth();
            h = a->getHeight();
            Current_Color = 0xFF0000FF;  // red
            a->filledRectangle(o.x, o.y, w, h);
        }
    };
    // Declared before the frame and therefore destroyed after it, so the painter's object pointer
    // stays valid as long as the frame exists.
    Recorder rec;
    Frame root(-1, 5, true, false);
    // Pushes the canvas down by 4, so a painter given the frame's own origin would record y = 5
    // and not 9.
    root.addComponent(new Spacer(0, 4));
    Canvas* canvas = new Canvas(Canvas::Painter::fromMember<Recorder, &Recorder::paint>(&rec), 30);
    root.addComponent(canvas);
    EXPECT_EQ(canvas->componentWidth(), -1);
    // The canvas reports no height of its own, yet the frame below gives it 30: the layout takes
    // the fixed height instead.
    EXPECT_EQ(canvas->componentHeight(), 0);
    EXPECT_FALSE(canvas->isFocusable());
    EXPECT_EQ(canvas->componentCount(), 0);

    testgui::printInto(root, 0, 0, 200, 100, 1, GREY);
    EXPECT_EQ(rec.calls, 1);
    EXPECT_EQ(rec.x, 5);
    EXPECT_EQ(rec.y, 5 + 4);
    EXPECT_EQ(rec.w, 190);  // the frame's whole inner width
    EXPECT_EQ(rec.h, 30);   // its fixed height
    // The painted area covers x 5 to 194 and y 9 to 38, so this point lies inside. Current_Color
    // holds red in its low byte, whereas pixel returns it in the high byte of RGB.
    EXPECT_EQ(testgui::pixel(100, 20), 0xFF0000u);

    // A hidden canvas takes no room and is not painted; a canvas without painter is empty.
    canvas->setVisible(false);
    testgui::printInto(root, 0, 0, 200, 100, 1, GREY);
    EXPECT_EQ(rec.calls, 1);
    Canvas blank;
    testgui::printInto(blank, 0, 0, 50, 20, 1, GREY);
    EXPECT_EQ(testgui::pixel(10, 10), testgui::rgb(GREY));
}

// --- Through the form manager ---------------------------------------------------------------------

namespace {

using formharness::Harness;

// Taps each key of the script (E Enter, U Up, D Down, X Esc) for 40 ms, 40 ms apart, from 100 ms;
// the time after the last one.
uint32_t schedule(Harness& h, const char* keys)
{
    // For \"EUE\" the presses start at 100, 180 and 260 ms, and 340 is returned.
    uint32_t t = 100;
    for (const char* p = keys; *p; ++p) {
        const uint32_t code = *p == 'E' ? KEY_ENTER : *p == 'U' ? KEY_UP : *p == 'D' ? KEY_DOWN : KEY_ESC;
        h.press(code, t, 40);
        // 40 ms held plus 40 ms released. The gap is what makes \"EE\" two presses and not one
        // long one.
        t += 80;
    }
    return t;
}

}  // namespace

TEST_F(ButtonboxTest, KeyPathRadioToggleAndFrameButtons)
{
    struct Case {
        const char* what;
        bool inRow;           // the buttons share a row; else they sit straight in the form
        const char* toggles;  // 'r' radio, 't' toggle
        const char* before;
        const char* keys;
        const char* after;
        const char* callbacks;
        const char* clicks;
    };
    // In a row the first Enter only goes in, so \"EE\" clicks once (\"100\"); straight in the form
    // the first button takes both, so it clicks twice (\"200\"). For \"EEUE\" on toggles \"101\"
    // the second Enter turns button 0 off, Up steps to button 1 and the last Enter turns it on,
    // which leaves \"011\".
    const Case cases[] = {
        // Enter enters the row at its first button; Up steps right.
        {"unchecked radio: checks, the checked one unchecks", true, "rrr", "001", "EE", "100", "101", "100"},
        {"checked radio: unchanged, no callback, still clicked", true, "rrr", "010", "EUE", "010", "000",
         "010"},
        {"toggle buttons flip on their own", true, "ttt", "101", "EEUE", "011", "110", "110"},
        {"toggles are never unchecked by a radio sibling", true, "rtt", "011", "EE", "111", "100", "100"},
        // Straight in the form (a Frame): check does nothing, clicked still runs.
        {"radio in a frame stays unchecked", false, "rrr", "000", "EUE", "000", "000", "110"},
        {"toggle in a frame never flips", false, "ttt", "100", "EE", "100", "000", "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Form* form = new Form();
        Row* row = c.inRow ? new Row() : nullptr;
        Clicks clicks;
        // As above, the full size is set at once because the delegates point into the vector.
        std::vector<ClickTarget> targets(3);
        std::vector<Buttonbox*> buttons;
        CallbackLog log;
        for (int i = 0; i < 3; ++i) {
            Buttonbox* b = new Buttonbox(new String(i == 0       ? "Aero"
                                                        : i == 1 ? "Heli"
                                                                 : "Copter"),
                                         nullptr, FONT_STD);
            b->toggle = c.toggles[i] == 't';
            b->checked = c.before[i] == '1';
            targets[size_t(i)] = {&clicks, i};
            b->clicked
                = Delegate<void()>::fromMember<ClickTarget, &ClickTarget::onClick>(&targets[size_t(i)]);
            log.listen(b);
            if (row)
                row->addComponent(b);
            else
                form->addComponent(b);
            buttons.push_back(b);
        }
        if (row)
            form->addComponent(row);
        // The keys are queued before the run starts; the Harness plays them by its own clock.
        const uint32_t end = schedule(h, c.keys);
        // Five ticks beyond the end of the script, so the division rounding down cannot cut off
        // the last key.
        h.run(form, int(end / Harness::TICK_MS) + 5);
        h.saveFrame(std::string("buttonbox_") + (c.inRow ? "row_" : "frame_") + c.toggles);

        // Built as strings in the table's format, so that a mismatch shows the state of all three
        // buttons at once.
        std::string after, callbacks, clicked;
        for (int i = 0; i < 3; ++i) {
            after += buttons[size_t(i)]->checked ? '1' : '0';
            callbacks += char('0' + log.count(buttons[size_t(i)]));
            clicked += char('0' + clicks.counts[size_t(i)]);
        }
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(clicked, c.clicks);
    }
}

}  // namespace test_buttonbox
