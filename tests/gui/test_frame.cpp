// Frames: heights and tops of the layouts, focus helpers, ownership, scrolling with its glide and
// clamp, the slider and the decoration styles on the drawn frame.

#include "gui/frame.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "platform/driver_display.h"
#include "runtime/vector.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace test_frame {

namespace {

// Describes one child for frameOf. A fixedHeight of -1 leaves the child's own height in force,
// while another value replaces it: {25, 40} counts as 40 in the sums below. A child with visible
// false is still added and keeps its index, but takes no space.
struct ChildH {
    int16_t height;
    int16_t fixedHeight = -1;
    bool visible = true;
};

// Builds a heap frame with padding 5 that owns its test children. The caller deletes the frame,
// and the children go with it. Layout and style are written straight into the fields, so values
// that name no layout, such as 7, can be tried as well.
Frame* frameOf(int32_t layout, int32_t style, const std::vector<ChildH>& children)
{
    Frame* f = new Frame(-1, 5, true, false);
    f->layout = layout;
    f->frameStyle = style;
    for (const ChildH& c : children) {
        TestWidget* t = new TestWidget(40, c.height);
        t->fixedHeight = c.fixedHeight;
        if (!c.visible)
            t->hidden();
        f->addComponent(t);
    }
    return f;
}

TEST(FrameLayout, HeightsAndTopsByLayout)
{
    // The expected height is the sum of the visible rows plus the padding of 5 above and below.
    // The first case gives 20 + 40 + 10 = 70, the hidden 30 being left out. A sum of zero adds no
    // padding, so a list of zero heights stays 0, unless a style raises it to 1.
    struct Case {
        const char* what;
        int32_t layout;
        int32_t style;
        std::vector<ChildH> children;
        int16_t height;
        // Tops start at the padding of 5, and a hidden child shares its top with the child after
        // it. An index past the last child gives the end of the list, as index 10 gives 65 in the
        // first case. The panel of layout 3 reports 0, being outside the list.
        std::vector<std::pair<int, int16_t>> tops;  // index, top
    };
    // In two columns each pair is as high as its taller visible child: (20 30) (10 40) (25) gives
    // 30 + 40 + 25 + 10 = 105, and a pair that is hidden altogether adds nothing. In layout 3 the
    // last child is left out of the sum, so a lone panel counts as an empty list, and its style
    // then makes the height 1.
    const Case cases[] = {
        {"list", 0, 0, {{20}, {30, -1, false}, {25, 40}}, 70, {{0, 5}, {1, 25}, {2, 25}, {3, 65}, {10, 65}}},
        {"list, zero heights", 0, 0, {{0}, {30, -1, false}}, 0, {{0, 5}, {1, 5}}},
        {"list panel: the last child is beside the list",
         3,
         0,
         {{20}, {30}, {50}},
         60,
         {{0, 5}, {1, 25}, {2, 0}, {5, 55}}},
        {"two columns",
         2,
         0,
         {{20}, {30}, {10}, {40}, {25}},
         105,
         {{0, 5}, {1, 5}, {2, 35}, {3, 35}, {4, 75}, {9, 75}}},
        {"two columns, a hidden row", 2, 0, {{20, -1, false}, {30, -1, false}, {10}}, 20, {{2, 5}}},
        {"an unknown layout", 7, 0, {{20}}, 0, {{0, 5}, {1, 5}}},
        {"empty", 0, 0, {}, 0, {{0, 5}}},
        {"empty with a style is one line high", 0, 1, {}, 1, {}},
        {"empty with colour roles and a style", 0, 0x301, {}, 1, {}},
        {"colour-role flags alone are no style", 0, 0x300, {}, 0, {}},
        {"empty list panel", 3, 0, {}, 0, {{0, 5}}},
        {"a lone panel", 3, 2, {{50}}, 1, {{0, 0}}},
    };
    for (const Case& c : cases) {
        Frame* f = frameOf(c.layout, c.style, c.children);
        EXPECT_EQ(f->getComponentsHeight(), c.height) << c.what;
        EXPECT_EQ(f->componentHeight(), c.height) << c.what;
        for (auto [index, top] : c.tops)
            EXPECT_EQ(f->getComponentsTop(index), top) << c.what << " index " << index;
        delete f;
    }
}

TEST(FrameLayout, ColumnRowsTakeTheirTallestChild)
{
    Frame* f = frameOf(0, 0, {{20}, {30}, {10}, {40}, {25}});
    // These two helpers work without the padding: two columns give 30 + 40 + 25 = 95, where
    // getComponentsHeight would give 105. With four columns the rows are (20 30 10 40) (25), so 40
    // + 25 = 65, and a request for nine is cut to four.
    EXPECT_EQ(f->getColumnsComponentsHeight(2), 95);
    EXPECT_EQ(f->getColumnsComponentsHeight(3), 70);  // (20 30 10) (40 25)
    EXPECT_EQ(f->getColumnsComponentsHeight(4), 65);
    EXPECT_EQ(f->getColumnsComponentsHeight(9), 65) << "at most four columns";
    // The arguments are the column count and then the child's index. Child 4 of three columns is
    // in the second row, which starts below a first row of 30.
    EXPECT_EQ(f->getColumnsTop(3, 4), 30);
    EXPECT_EQ(f->getColumnsTop(2, 0), 0);
    delete f;
}

TEST(FrameChildren, ConstructorAndOwnership)
{
    // The padding argument 0x105 comes out as 5, its low byte. The third argument makes the frame
    // scrollable and the fourth makes it focusable, as the checks below tell apart.
    Frame f(120, 0x105, true, false);
    EXPECT_EQ(f.fixedWidth, 120);
    EXPECT_EQ(f.fixedHeight, -1);
    EXPECT_EQ(f.padding, 5);
    EXPECT_EQ(f.scrollable, 1);
    EXPECT_FALSE(f.isFocusable());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.layout, 0);
    EXPECT_EQ(f.frameStyle, 0);
    EXPECT_EQ(f.children.capacity, 8);
    EXPECT_TRUE(Frame(-1, 5, false, true).isFocusable());

    // Each widget reports its own destruction through its flag, which shows that clearComponents
    // deletes the children and does not just forget them. Twenty children need two growths of the
    // array, 8 to 16 to 24.
    bool gone[20] = {};
    for (int i = 0; i < 20; ++i) {
        TestWidget* t = new TestWidget();
        t->deleted = &gone[i];
        EXPECT_EQ(f.addComponent(t), 0);
        EXPECT_EQ(t->parent, &f);
    }
    EXPECT_EQ(f.componentCount(), 20);
    EXPECT_EQ(f.children.capacity, 24) << "grows by 8";
    EXPECT_EQ(f.getComponent(20), nullptr);
    EXPECT_EQ(f.getComponent(-1), nullptr);
    // addComponent returns 0 when the child is kept and 1 when it is not. A null child is turned
    // down and leaves the count as it was.
    EXPECT_EQ(f.addComponent(nullptr), 1);
    EXPECT_EQ(f.componentCount(), 20);

    f.clearComponents();
    EXPECT_EQ(f.componentCount(), 0);
    for (bool g : gone)
        EXPECT_TRUE(g);
    // A cleared frame can be filled again, and the next child takes index 0.
    TestWidget* again = new TestWidget();
    EXPECT_EQ(f.addComponent(again), 0);
    EXPECT_EQ(f.getComponent(0), again);
}

TEST(FrameChildren, ARefusedArrayHandsOutNothing)
{
    // The child array cannot be had at construction: the frame is empty, and every
    // addComponent tries again.
    fwRefuseAllocation(1);
    // The frame is a local object, so the refused allocation is the one for its child array. The
    // calls that follow must cope with having no array at all: lookups give null, the focus search
    // fails, and printing draws no slider.
    Frame f(-1, 5, true, false);
    EXPECT_EQ(f.children.capacity, 0);
    EXPECT_EQ(f.componentCount(), 0);
    EXPECT_EQ(f.getComponent(0), nullptr);
    EXPECT_FALSE(f.focusNext());
    EXPECT_EQ(f.getComponentsHeight(), 0);
    testgui::printInto(f, 0, 0, 200, 100);
    EXPECT_EQ(f.sliderShown, 0);

    // Growing past 8 fails once: the ninth child is not kept, and the frame
    // deletes it (the caller handed it over).
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(f.addComponent(new TestWidget()), 0);
    // The widget is created before the refusal is armed, so that the refusal hits the growth of
    // the array inside addComponent. After this call the pointer must not be used, because the
    // frame has deleted the widget; just the flag, which lives in the test, is read.
    TestWidget* ninth = new TestWidget();
    bool ninthGone = false;
    ninth->deleted = &ninthGone;
    fwRefuseAllocation(1);
    EXPECT_EQ(f.addComponent(ninth), 1);
    EXPECT_TRUE(ninthGone);
    EXPECT_EQ(f.componentCount(), 8);
    EXPECT_EQ(f.getComponent(8), nullptr);
    // The failed child left no gap: the next one takes index 8, and the growth that was refused
    // before now succeeds.
    TestWidget* tenth = new TestWidget();
    EXPECT_EQ(f.addComponent(tenth), 0);
    EXPECT_EQ(f.getComponent(8), tenth);
}

TEST(FrameChildren, ADyingFocusedChildClearsItsContainersIndex)
{
    // Children die in the container's own destructor body, so the focused one still finds
    // itself through the container's getComponent and clears the index; a later sibling sees it.
    for (bool viaClear : {false, true}) {
        Frame* root = new Frame(-1, 5, true, false);
        Frame* inner = new Frame(-1, 5, false, false);
        TestWidget* focused = new TestWidget();
        TestWidget* sibling = new TestWidget();
        // 99 is no index that could occur here, so reading -1 later proves that the sibling really
        // recorded the container's index when it died.
        int16_t seen = 99;
        sibling->parentIndexAtDeath = &seen;
        Row* row = makeRow({focused});
        // The order of these two calls matters. The row with the focused widget has to die before
        // the sibling, so that the sibling's record shows the index already cleared; added the
        // other way round, the sibling would die first, with the focus still in place.
        inner->addComponent(row);
        inner->addComponent(sibling);
        root->addComponent(inner);
        ASSERT_TRUE(focused->setFocus());
        ASSERT_EQ(inner->focusedIndex, 0);
        if (viaClear) {
            inner->clearComponents();
            EXPECT_EQ(seen, -1);
            EXPECT_EQ(inner->focusedIndex, -1);
            EXPECT_EQ(root->focusedIndex, -1) << "the cleared frame hands the focus to the root";
            EXPECT_EQ(root->getFocusedComponent(), root);
        }
        delete root;
        EXPECT_EQ(seen, -1) << (viaClear ? "clearComponents" : "destructor");
    }
}

// selectWhere tests both end indices and walks down when the first is larger. The range is cut to
// the existing children: 100..-100 starts at child 5, which fails, and finds 4. A range wholly
// outside, such as 6..10, gives null and is not pulled to the nearest child. The INT_MIN and
// INT_MAX cases guard against overflow in that arithmetic.
TEST(FrameFocus, SelectWhereWalksEitherWayWithinTheChildren)
{
    // Children 0..5, focusable: no, yes, no, yes, yes, no.
    Frame f(-1, 5, true, false);
    const bool focusable[] = {false, true, false, true, true, false};
    for (bool fo : focusable)
        f.addComponent(new TestWidget(40, 20, fo));
    auto isFocusable = [](FormComponent* c) { return c && c->isFocusable(); };
    struct Case {
        int from, to;
        int expected;  // index, -1 = null
    };
    const Case cases[] = {
        {0, 5, 1},
        {2, 100, 3},
        {-5, 0, -1},
        {5, 0, 4},
        {100, -100, 4},
        {2, 2, -1},
        {3, 3, 3},
        {6, 10, -1},
        {-1, -1, -1},
        {INT_MIN, INT_MAX, 1},
        {INT_MAX, INT_MIN, 4},
        {2, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.selectWhere(c.from, c.to, isFocusable),
                  c.expected < 0 ? nullptr : f.getComponent(c.expected))
            << c.from << ".." << c.to;
    Frame empty(-1, 5, true, false);
    EXPECT_EQ(empty.selectWhere(0, 10, isFocusable), nullptr);
}

// focusFront searches upwards from the index and focusBack downwards, both passing over rows that
// refuse. Front from 0 skips rows 0 and 1 and lands on 2; back from 4 skips the hidden row and
// lands on 3. A start outside the children is brought into range, and when no row accepts, the
// result is null and the index stays -1.
TEST(FrameFocus, FocusFrontAndBackTakeTheFirstThatAccepts)
{
    // Rows 0..4: 0 and 1 not focusable, 2 and 3 selectable, 4 hidden.
    struct Case {
        bool front;
        int index;
        int focused;  // index of the focused row afterwards, -1 = none (the frame)
        bool found;
    };
    const Case cases[] = {
        {true, 0, 2, true},  {true, -10, 2, true},  {true, 3, 3, true},  {true, 4, -1, false},
        {false, 4, 3, true}, {false, 100, 3, true}, {false, 2, 2, true}, {false, 1, -1, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own frame, since the focus taken in one case would otherwise be the
        // starting state of the next.
        Frame f(-1, 5, true, false);
        for (int i = 0; i < 5; ++i)
            f.addComponent(makeRow({new TestWidget()}));
        f.getComponent(0)->disableFocus(true);
        f.getComponent(1)->disableFocus(true);
        f.getComponent(4)->setVisible(false);
        FormComponent* got = c.front ? f.focusFront(c.index) : f.focusBack(c.index);
        EXPECT_EQ(got != nullptr, c.found) << c.front << " " << c.index;
        EXPECT_EQ(f.focusedIndex, c.focused) << c.front << " " << c.index;
        if (c.found) {
            EXPECT_EQ(f.getFocusedComponent(), f.getComponent(c.focused));
        }
    }
}

TEST(FrameFocus, SetFocusByIndex)
{
    struct Case {
        bool focus;
        int index;
        bool result;
        int focusedIndex;  // afterwards; row 0 holds the focus before
    };
    const Case cases[] = {
        {true, 2, true, 2},   {true, 0, true, 0},    // already there
        {true, 1, false, 0},                         // row 1 refuses
        {true, 3, false, 0},  {true, -1, false, 0},  // out of range changes nothing
        {false, 0, true, 0},  // clears only the frame's own focus, which it does not hold
        {false, 7, false, 0},
    };
    for (const Case& c : cases) {
        Frame f(-1, 5, true, false);
        for (int i = 0; i < 3; ++i)
            f.addComponent(makeRow({new TestWidget()}));
        f.getComponent(1)->disableFocus(true);
        // The focus starts on row 0, so a refused call can be told from one that did something:
        // after a failure the index must still be 0, not -1.
        ASSERT_TRUE(f.setFocus(true, 0));
        EXPECT_EQ(f.setFocus(c.focus, c.index), c.result) << c.focus << " " << c.index;
        EXPECT_EQ(f.focusedIndex, c.focusedIndex) << c.focus << " " << c.index;
        EXPECT_EQ(f.getFocusedComponent(), f.getComponent(c.focusedIndex));
    }
    Frame f(-1, 5, true, false);
    f.addComponent(makeRow({new TestWidget()}));
    EXPECT_TRUE(f.setFocus(true, 0));
    // Without an index the call concerns the frame itself. Giving up the focus succeeds and leaves
    // the child's index alone, while taking it fails because the frame was built with its fourth
    // argument false.
    EXPECT_TRUE(f.setFocus(false)) << "the base behaviour";
    EXPECT_FALSE(f.setFocus(true)) << "a frame that is not focusable";
    EXPECT_EQ(f.focusedIndex, 0);
}

// Ten rows of 30 (a widget of 26 and the row's padding 2) in a form-like frame printed at
// (0, 0, 300, 150): content height 310, viewport 150, inner viewport 140 high.
class Scroll : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so the scroll position, the target and the
    // remembered focus top begin afresh every time.
    void SetUp() override
    {
        testgui::ensureLcd();
        for (int i = 0; i < 10; ++i) {
            widgets[i] = (new TestWidget(40, 26))->paint(0xFF808080);
            rows[i] = makeRow({widgets[i]});
            frame.addComponent(rows[i]);
        }
    }
    // Printing is what drives the scrolling: each pass works out the target from the focus and
    // moves the position one step towards it. Changing the focus alone moves nothing until the
    // next print.
    void print(int times = 1) { testgui::printInto(frame, 0, 0, 300, 150, times); }
    // Prints until the position has reached the target (at most 20 prints).
    void settle()
    {
        // The first print is unconditional because the target is still the old one right after a
        // focus change. Position and target would then be equal, and the loop would end before
        // anything moved.
        print();
        for (int i = 0; i < 20 && frame.scrollPosition != frame.scrollTarget; ++i)
            print();
    }
    // A failed ASSERT in this helper leaves just the helper, not the test that called it, so the
    // test runs on with the old focus.
    void focusRow(int i) { ASSERT_TRUE(rows[i]->setFocus()); }

    Frame frame{-1, 5, true, false};
    // These are borrowed pointers for the checks; the frame owns the rows and through them the
    // widgets, and deletes them when the fixture goes.
    Row* rows[10];
    TestWidget* widgets[10];
};

TEST_F(Scroll, MovingDownBringsTheRowsBottomToTheViewportsBottom)
{
    // The rows must be visited from top to bottom, as the target depends on the one before it. Row
    // 3 gives 95 + 30 + 5 - 150 = -20 and stays at 0; row 4 gives 125 + 35 - 150 = 10.
    struct Step {
        int row;
        int16_t target;
    };
    // Row i has the content top 5 + 30 i; the target is top + 30 + 5 - 150 once that is positive.
    const Step steps[] = {{0, 0}, {1, 0}, {3, 0}, {4, 10}, {5, 40}, {9, 160}};
    for (const Step& s : steps) {
        focusRow(s.row);
        print();
        EXPECT_EQ(frame.scrollTarget, s.target) << "row " << s.row;
        EXPECT_EQ(frame.lastFocusTop, 5 + 30 * s.row);
        settle();
        // The row's bottom meets the inner viewport's bottom (150 - padding 5).
        if (s.target > 0) {
            EXPECT_EQ(widgets[s.row]->lastY + 26 + 2, 145) << "row " << s.row;
        }
    }
    EXPECT_EQ(frame.scrollPosition, 160);
    EXPECT_EQ(frame.sliderShown, 1);
}

TEST_F(Scroll, MovingUpBringsTheRowsTopToTheViewportsTop)
{
    focusRow(9);
    settle();
    // Going up, the target drops to the row's top less the padding of 5, but just when that is
    // smaller than the present target. Row 6 gives 185 - 5 = 180, so 160 stays; row 5 gives 155 -
    // 5 = 150 and the frame scrolls.
    struct Step {
        int row;
        int16_t target;
    };
    const Step steps[] = {{8, 160}, {6, 160}, {5, 150}, {4, 120}, {0, 0}};
    for (const Step& s : steps) {
        focusRow(s.row);
        print();
        EXPECT_EQ(frame.scrollTarget, s.target) << "row " << s.row;
        settle();
        if (s.target < 160) {
            EXPECT_EQ(widgets[s.row]->lastY - 2, 5) << "row " << s.row << " at the top of the inner viewport";
        }
    }
}

// A step is a third of the remaining distance, rounded up: 10 gives 4, 6 gives 2, 4 gives 2 and 2
// gives 1. Rounding up keeps the glide from stalling short of the target. The sixth print shows
// that the position then rests.
TEST_F(Scroll, TheGlideCoversAThirdOfTheDistanceAndSnapsTheLastPixel)
{
    focusRow(4);  // target 10
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) {
        print();
        positions.push_back(frame.scrollPosition);
    }
    EXPECT_EQ(positions, (std::vector<int>{4, 6, 8, 9, 10, 10}));  // steps 4, 2, 2, 1 and the snap

    focusRow(0);  // back up: target 0
    positions.clear();
    for (int i = 0; i < 6; ++i) {
        print();
        positions.push_back(frame.scrollPosition);
    }
    EXPECT_EQ(positions, (std::vector<int>{6, 4, 2, 1, 0, 0}));
}

TEST_F(Scroll, TheTargetMovesOnlyWhenTheFocusTopChanges)
{
    focusRow(0);
    print();
    // The fields are overwritten by hand while the focus stays on row 0. The target of 50 survives
    // three prints, because lastFocusTop is unchanged and no new target is worked out.
    frame.scrollTarget = 50;  // as if left there
    print(3);
    EXPECT_EQ(frame.scrollTarget, 50) << "same focus top: only the clamp applies";
    frame.scrollTarget = 500;
    print();
    // The limit is 310 + 10 - 150 = 170, a little more than the 160 that the last row asks for, so
    // the clamp does not cut the target of a focused row.
    EXPECT_EQ(frame.scrollTarget, 170) << "clamped to content + 2p - viewport";
    frame.scrollTarget = -40;
    print();
    EXPECT_EQ(frame.scrollTarget, 0);
}

TEST_F(Scroll, ShrinkingContentIsClampedBackOnTheNextPrint)
{
    focusRow(9);
    settle();
    // The focus is walked up to row 6 because rows 7 to 9 are about to be hidden and the focused
    // row must stay visible. None of these moves changes the target, since even row 6 asks for
    // 180, which is more than 160.
    for (int r : {8, 7, 6})
        focusRow(r), print();
    settle();
    ASSERT_EQ(frame.scrollTarget, 160);
    ASSERT_EQ(frame.scrollPosition, 160);
    for (int r : {7, 8, 9})
        rows[r]->setVisible(false);  // content 7 x 30 + 10 = 220
    // Row 6 keeps its top of 185, so it is the clamp alone that lowers the target, to 220 + 10 -
    // 150 = 80. The distance of 80 then gives a first step of 27, a third rounded up.
    print();
    EXPECT_EQ(frame.scrollTarget, 80);
    EXPECT_EQ(frame.scrollPosition, 160 - 27) << "and the position glides after it";
    settle();
    EXPECT_EQ(frame.scrollPosition, 80);
}

TEST_F(Scroll, AComponentTallerThanTheViewportIsAlignedAtItsTop)
{
    // A row holding a widget of 196 (row 200, taller than the viewport) after rows 0 and 1.
    Frame tall(-1, 5, true, false);
    Row* r0 = makeRow({new TestWidget(40, 26)});
    Row* r1 = makeRow({new TestWidget(40, 26)});
    TestWidget* big = new TestWidget(40, 196);
    Row* bigRow = makeRow({new TestWidget(60, 20, false), big});
    tall.addComponent(r0);
    tall.addComponent(r1);
    tall.addComponent(bigRow);
    tall.addComponent(makeRow({new TestWidget(40, 26)}));
    ASSERT_TRUE(r1->setFocus());
    // This print records row 1 as the last focus top, so that the move to the tall row is seen as
    // a change of focus. Row 1 itself needs no scrolling, as 35 + 30 + 5 is well within 150.
    testgui::printInto(tall, 0, 0, 300, 150);
    ASSERT_EQ(tall.scrollTarget, 0);
    // Entering the row focuses the widget: its container is taller than the viewport, so the
    // widget's top less the row's padding goes to the top: 5 + 60 - 2.
    ASSERT_TRUE(big->setFocus());
    testgui::printInto(tall, 0, 0, 300, 150);
    EXPECT_EQ(tall.scrollTarget, 63);
    // Moving back up to row 1 shows it at the top again.
    ASSERT_TRUE(r1->setFocus());
    testgui::printInto(tall, 0, 0, 300, 150);
    // The content top of row 1 is 5 + 30 = 35, less the padding of 5, which is below the 63
    // reached before.
    EXPECT_EQ(tall.scrollTarget, 30);
}

TEST_F(Scroll, NestedFocusAddsTheContainerTops)
{
    // Focus inside a row: the container is the row, its top comes from the frame.
    focusRow(6);
    print();
    ASSERT_EQ(frame.scrollTarget, 70);
    // Here the widget takes the focus and not its row. The expected target leaves out the padding
    // of 5 that a focused row gets, so it is 95 where focusRow(7) would follow the rule above to
    // 100.
    ASSERT_TRUE(widgets[7]->setFocus());
    print();
    // cTop 215, row height 30 fits: m = max(215 + 30 - 150, 70) = 95.
    EXPECT_EQ(frame.scrollTarget, 95);
    EXPECT_EQ(frame.lastFocusTop, 215);
}

TEST_F(Scroll, AnEmptyOrUnfocusedFrameDoesNotScroll)
{
    Frame empty(-1, 5, true, false);
    // A leftover target shows that an empty frame skips the clamp too: with children, 40 would be
    // cut to the content's limit.
    empty.scrollTarget = 40;
    testgui::printInto(empty, 0, 0, 300, 150);
    EXPECT_EQ(empty.scrollTarget, 40) << "applyScrollTo does nothing without children";
    EXPECT_EQ(empty.sliderShown, 0);
    // The fixture's frame has rows but no focus. It still shows the slider, because that depends
    // on the content of 310 being taller than the viewport of 150.
    print();
    EXPECT_EQ(frame.scrollTarget, 0) << "no focus: no target";
    EXPECT_EQ(frame.sliderShown, 1);
}

TEST_F(Scroll, TheSliderThumbFollowsThePosition)
{
    const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
    // The track is the focus colour at alpha 0x60 over the black background, so the expected pixel
    // has to be blended first.
    const uint32_t track = testgui::blend(GetColor(COLOR_FOCUS) & 0x60FFFFFF, 0x000000);
    struct Case {
        int row;
        int16_t position;
        // The 28 taken off is the two end caps of 4 rows and the thumb of 20, which leaves 112
        // rows of travel. Position 10 gives 112 x 10 / 160 = 7, so the thumb starts at 7 + 9 = 16;
        // position 160 gives 112 + 9 = 121.
        int thumbTop;  // pos + p + 4 with pos = (150 - 10 - 28) x position / (310 - 150)
    };
    const Case cases[] = {{0, 0, 9}, {4, 10, 16}, {6, 70, 58}, {9, 160, 121}};
    for (const Case& c : cases) {
        focusRow(c.row);
        settle();
        print();  // the slider is drawn before the glide step: one more print shows the position
        ASSERT_EQ(frame.scrollPosition, c.position);
        testgui::saveFrame("frame_slider_" + std::to_string(c.row));
        for (int x : {298, 299}) {
            EXPECT_EQ(testgui::pixel(x, c.thumbTop), focus) << "row " << c.row;
            EXPECT_EQ(testgui::pixel(x, c.thumbTop + 19), focus) << "row " << c.row;
        }
        EXPECT_EQ(testgui::pixel(297, c.thumbTop + 10), 0u) << "the thumb is 2 columns inside the clip";
        // At either end of its travel the thumb touches an end cap, with no track row between
        // them, so the track beside it is checked just where there is some.
        if (c.thumbTop > 9) {
            EXPECT_EQ(testgui::pixel(298, c.thumbTop - 1), track);
        }
        if (c.thumbTop + 20 < 141) {
            EXPECT_EQ(testgui::pixel(298, c.thumbTop + 20), track);
        }
        // The end caps, 3 x 4, at the top and the bottom of the strip.
        EXPECT_EQ(testgui::pixel(297, 5), track);
        EXPECT_EQ(testgui::pixel(297, 8), track);
        EXPECT_EQ(testgui::pixel(297, 9), 0u);
        EXPECT_EQ(testgui::pixel(297, 141), track);
        EXPECT_EQ(testgui::pixel(297, 144), track);
        EXPECT_EQ(testgui::pixel(297, 145), 0u);
    }
    // The slider takes 3 pixels from the inner width: the row is 300 - 10 - 3 wide.
    EXPECT_EQ(widgets[9]->lastW, 287 - 4);
}

TEST_F(Scroll, NoSliderWhenTheContentFits)
{
    // With three rows left the content of 100 fits into 150. No strip is reserved for the slider,
    // so the row gets the full inner width of 290.
    for (int r = 3; r < 10; ++r)
        rows[r]->setVisible(false);  // 3 x 30 + 10 = 100
    focusRow(2);
    print();
    EXPECT_EQ(frame.sliderShown, 0);
    EXPECT_EQ(frame.scrollTarget, 0);
    EXPECT_EQ(testgui::pixel(298, 20), 0u);
    EXPECT_EQ(widgets[0]->lastW, 290 - 4);
}

// A frame with one row, printed at (20, 20, 200, 100), decorated by each style.
TEST(FrameDecoration, StylesOnTheDrawnFrame)
{
    const uint32_t bg = 0x000000;
    // The frame's colours carry red in the low byte, while the pixels read back carry it in the
    // high one. The fill 0xFF0000FF is therefore expected as 0xFF0000.
    const uint32_t red = 0xFF0000;    // 0xFF0000FF
    const uint32_t green = 0x00FF00;  // 0xFF00FF00
    const uint32_t white = 0xFFFFFF;
    const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
    const uint32_t panel = testgui::rgb(GetColor(COLOR_PANEL));
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* name;
        int32_t style;
        // These hold colour values, except when the style carries the role flags: then they are
        // read as roles such as COLOR_PANEL and looked up in the theme.
        uint32_t fill, border;
        int x;  // the frame's left edge; the top is 20, the size 200 x 100
        std::vector<Probe> probes;
    };
    // The probes sit on the edges, one pixel inside and just outside, where the styles differ.
    // Style 1 paints its corner pixels and style 2 leaves them as background. A fill with alpha 0
    // leaves the inside untouched, style 3 ignores both colours given, and style 0 draws nothing.
    const Case cases[] = {
        {"style1",
         1,
         0xFF0000FF,
         0xFF00FF00,
         20,
         {{20, 20, green},
          {120, 20, green},
          {219, 60, green},
          {120, 119, green},
          {21, 60, red},
          {22, 110, red},
          {19, 60, bg},
          {120, 120, bg}}},
        {"style1_roles",
         1 | Frame::STYLE_BORDER_ROLE | Frame::STYLE_FILL_ROLE,
         COLOR_PANEL,
         COLOR_FOCUS,
         20,
         {{20, 60, focus}, {21, 60, panel}}},
        {"style1_no_fill", 1, 0x000000FF, 0xFF00FF00, 20, {{20, 60, green}, {21, 60, bg}}},
        // Cut by the screen's right edge: the visible part is filled and outlined.
        {"style1_cut", 1, 0xFF0000FF, 0xFF00FF00, 400, {{479, 60, green}, {478, 60, red}, {400, 60, green}}},
        {"style2",
         2,
         0xFF0000FF,
         0xFF00FF00,
         20,
         {{120, 20, green},
          {20, 60, green},
          {219, 60, green},
          {120, 119, green},
          {21, 60, red},
          {120, 21, red},
          {20, 20, bg},
          {219, 119, bg}}},
        // Lines in the current colour; the bottom one lies on row 120, outside the frame.
        {"style3",
         3,
         0xFF0000FF,
         0xFF00FF00,
         20,
         {{20, 20, white},
          {219, 20, white},
          {20, 60, white},
          {219, 60, white},
          {120, 119, bg},
          {21, 60, bg}}},
        {"style0", 0, 0xFF0000FF, 0xFF00FF00, 20, {{20, 20, bg}, {21, 60, bg}}},
    };
    for (const Case& c : cases) {
        Frame f(-1, 5, true, false);
        f.frameStyle = c.style;
        f.fillColor = c.fill;
        f.borderColor = c.border;
        f.addComponent(makeRow({new TestWidget(40, 26)}));
        // Style 3 draws in this global colour, so it is set anew for each case and does not depend
        // on what was drawn before.
        Current_Color = 0xFFFFFFFF;
        testgui::printInto(f, c.x, 20, 200, 100);
        testgui::saveFrame(std::string("frame_") + c.name);
        for (const Probe& p : c.probes)
            EXPECT_EQ(testgui::pixel(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(FrameDecoration, AnEmptyStyledFrameIsAOnePixelSeparator)
{
    Frame form(-1, 5, true, false);
    form.addComponent(makeRow({(new TestWidget(40, 26))->paint(0xFF808080)}));
    // With no children and a style set, this frame counts as one pixel high in the list, which is
    // what makes it a separator.
    Frame* separator = new Frame(-1, 5, false, false);
    separator->frameStyle = 1;
    separator->fillColor = 0xFF00FF00;
    separator->borderColor = 0xFF00FF00;
    form.addComponent(separator);
    Frame* fixedOne = new Frame(-1, 5, false, false);
    fixedOne->frameStyle = 1;
    fixedOne->borderColor = 0xFF0000FF;
    // This one gets its single pixel from a fixed height instead. Its fill is left unset, as at
    // this height the border is what shows.
    fixedOne->setDimensions(-1, 1, 0);
    form.addComponent(fixedOne);
    form.addComponent(makeRow({(new TestWidget(40, 26))->paint(0xFF808080)}));
    testgui::printInto(form, 0, 0, 300, 200);
    testgui::saveFrame("frame_separator");
    // Rows of 30 from y 5; the separators on rows 35 and 36; the next row from 37.
    for (int x : {5, 150, 294}) {
        EXPECT_EQ(testgui::pixel(x, 35), 0x00FF00u) << x;
        EXPECT_EQ(testgui::pixel(x, 36), 0xFF0000u) << x;
    }
    EXPECT_EQ(testgui::pixel(150, 34), 0u);
    EXPECT_EQ(testgui::pixel(150, 37), 0u);
    EXPECT_EQ(testgui::pixel(150, 39), 0x808080u);
}

TEST(FrameColumns, ListWithPanelAndTwoColumns)
{
    testgui::ensureLcd();
    {
        // Layout 3 with a left column of 180: ten rows scroll in it, the panel beside stays.
        Frame f(-1, 5, true, false);
        // The first width, 180, is the list's column; the last child added becomes the panel
        // beside it, so the panel has to be added after all the rows.
        f.setLayout(FRAME_LAYOUT_LIST_PANEL, 180, -1, -1, -1);
        TestWidget* last = nullptr;
        Row* lastRow = nullptr;
        for (int i = 0; i < 10; ++i) {
            last = (new TestWidget(40, 26))->paint(0xFF808080);
            lastRow = makeRow({last});
            f.addComponent(lastRow);
        }
        TestWidget* panel = (new TestWidget(100, 50))->paint(0xFF0000FF);
        f.addComponent(panel);
        EXPECT_EQ(f.getComponentsHeight(), 310);
        ASSERT_TRUE(lastRow->setFocus());
        // Each print closes a third of the gap, rounded up, so the distance of 110 needs eleven
        // prints; the twelfth confirms that the position rests.
        for (int i = 0; i < 12; ++i)
            testgui::printInto(f, 0, 0, 480, 200);
        testgui::saveFrame("frame_layout3");
        EXPECT_EQ(f.scrollTarget, 110);  // 275 + 30 + 5 - 200
        EXPECT_EQ(f.scrollPosition, 110);
        EXPECT_EQ(last->lastW, 180 - 4) << "the list is cut to the left column";
        EXPECT_EQ(last->lastY, 5 + 270 - 110 + 2);
        // The panel: at (180 + 5, 5), inner width (480 - 10 - 3) - 10 - 180, height 190 - 10.
        EXPECT_EQ(panel->lastX, 185);
        EXPECT_EQ(panel->lastY, 5) << "the panel does not scroll";
        EXPECT_EQ(panel->lastW, 277);
        EXPECT_EQ(panel->lastH, 180);
        EXPECT_EQ(testgui::pixel(300, 100), 0xFF0000u);
    }
    {
        // A width of -1 takes the whole column, and a width larger than the column is cut to it.
        struct Child {
            int16_t width, height;
        };
        struct Case {
            const char* what;
            short p0, p1;
            std::vector<Child> children;
            std::vector<std::vector<int>> viewports;  // x, y, w, h of each child
        };
        // The inner width is 400 - 10 = 390, so the default columns are 195 wide and start at 5
        // and 200. With 100 and 400 asked for, the second column starts at 105 and gets just the
        // 290 that remain. The content fits the height of 300, so no slider takes its 3 pixels.
        const Case cases[] = {
            {"default columns",
             -1,
             -1,
             {{50, 20}, {-1, 30}, {300, 10}, {50, 40}, {50, 25}},
             {{5, 5, 50, 20}, {200, 5, 195, 30}, {5, 35, 195, 10}, {200, 35, 50, 40}, {5, 75, 50, 25}}},
            {"the second column cut at the full width",
             100,
             400,
             {{300, 20}, {-1, 30}},
             {{5, 5, 100, 20}, {105, 5, 290, 30}}},
        };
        for (const Case& c : cases) {
            Frame f(-1, 5, true, false);
            f.setLayout(FRAME_LAYOUT_TWO_COLUMNS, c.p0, c.p1, -1, -1);
            std::vector<TestWidget*> kids;
            for (const Child& ch : c.children) {
                kids.push_back(new TestWidget(ch.width, ch.height));
                f.addComponent(kids.back());
            }
            testgui::printInto(f, 0, 0, 400, 300);
            for (size_t i = 0; i < kids.size(); ++i) {
                const std::vector<int>& v = c.viewports[i];
                EXPECT_EQ(kids[i]->lastX, v[0]) << c.what << " " << i;
                EXPECT_EQ(kids[i]->lastY, v[1]) << c.what << " " << i;
                EXPECT_EQ(kids[i]->lastW, v[2]) << c.what << " " << i;
                EXPECT_EQ(kids[i]->lastH, v[3]) << c.what << " " << i;
            }
        }
    }
    {
        Frame f(-1, 5, true, false);
        f.layout = 1;  // no such layout: nothing is drawn
        TestWidget* t = new TestWidget();
        f.addComponent(t);
        testgui::printInto(f, 0, 0, 400, 300);
        EXPECT_EQ(t->prints, 0);
    }
}

}  // namespace

}  // namespace test_frame
