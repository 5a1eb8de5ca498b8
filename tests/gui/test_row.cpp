// Rows: keys with one and two selectable children, width sharing and placement, the focus bar
// and the child viewports on the drawn frame.

#include "gui/frame.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "model/config.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_row {

namespace {

// A form with one row between two others, so that focus and keys have somewhere to go.
// Kinds of the middle row:
//   PLAIN:  [label (not focusable), w]          one selectable child that uses no key
//   EDITOR: [label (not focusable), w editor]   one in-place editor
//   TWO:    [w, v]                              two selectable children
enum Kind { PLAIN, EDITOR, TWO };

struct Form {
    Frame root{-1, 5, true, false};
    Row* above;
    Row* row;
    Row* below;
    TestWidget* label = nullptr;
    TestWidget* w;
    TestWidget* v = nullptr;
    CallbackLog log;

    explicit Form(Kind kind)
    {
        above = makeRow({new TestWidget()});
        w = new TestWidget();
        if (kind == TWO) {
            v = new TestWidget();
            row = makeRow({w, v});
        } else {
            label = new TestWidget(60, 20, false);
            row = makeRow({label, w});
        }
        if (kind == EDITOR)
            w->editor();
        below = makeRow({new TestWidget()});
        root.addComponent(above);
        root.addComponent(row);
        root.addComponent(below);
        log.listen(row);
    }

    std::string focused()
    {
        FormComponent* f = root.getFocusedComponent();
        if (f == row)
            return "row";
        if (f == w)
            return "w";
        if (v && f == v)
            return "v";
        if (f == &root)
            return "root";
        return "other";
    }
};

TEST(RowKeys, EnterEscUpDownByKindAndFocus)
{
    struct Case {
        Kind kind;
        const char* focus;  // "row", "w", "v"
        bool editing;       // w starts in its editing state
        uint32_t wUses;     // keys w uses by itself
        ButtonCode key;
        bool result;
        const char* focused;
        int rowCallbacks;
        int wKeys;  // keys w was handed
        const char* what;
    };
    const Case cases[] = {
        // One selectable child: the row acts like it.
        {PLAIN, "row", false, 0, KEY_ENTER, false, "row", 1, 1,
         "Enter passes through, focus returns at once"},
        {PLAIN, "row", false, KEY_ENTER, KEY_ENTER, true, "row", 1, 1, "the child's answer is the row's"},
        {PLAIN, "row", false, 0, KEY_ESC, false, "row", 0, 0, "Esc on the row is not the row's"},
        {PLAIN, "row", false, 0, KEY_UP, false, "row", 0, 0, "the form moves on"},
        {PLAIN, "row", false, 0, KEY_DOWN, false, "row", 0, 0, "the form moves on"},
        {EDITOR, "row", false, 0, KEY_ENTER, true, "w", 1, 1, "Enter starts editing, the focus stays"},
        {EDITOR, "w", true, 0, KEY_UP, true, "w", 0, 1, "the editor takes the rotary keys"},
        {EDITOR, "w", true, 0, KEY_DOWN, true, "w", 0, 1, "the editor takes the rotary keys"},
        {EDITOR, "w", true, 0, KEY_ENTER, true, "row", 0, 1, "Enter commits, the row takes the focus"},
        {EDITOR, "w", true, 0, KEY_ESC, true, "row", 0, 1, "Esc cancels, the row takes the focus"},
        {EDITOR, "w", false, 0, KEY_UP, true, "w", 0, 1, "nothing to move to inside"},
        {EDITOR, "w", false, 0, KEY_ESC, true, "row", 0, 1, "Esc leaves the row"},
        // Two selectable children: Enter enters, the rotary keys move, Esc leaves.
        {TWO, "row", false, 0, KEY_ENTER, true, "w", 1, 0, "Enter enters at the first child"},
        {TWO, "w", false, 0, KEY_ENTER, false, "w", 0, 1, "Enter inside is not the row's"},
        {TWO, "w", false, KEY_ENTER, KEY_ENTER, true, "w", 0, 1, "a used key keeps the focus inside"},
        {TWO, "w", false, 0, KEY_UP, true, "v", 1, 1, "up moves right"},
        {TWO, "v", false, 0, KEY_UP, true, "v", 0, 0, "the right end: used, nothing moves"},
        {TWO, "v", false, 0, KEY_DOWN, true, "w", 1, 0, "down moves left"},
        {TWO, "w", false, 0, KEY_DOWN, true, "w", 0, 1, "the left end: used, nothing moves"},
        {TWO, "v", false, 0, KEY_ESC, true, "row", 0, 0, "Esc returns to the row"},
        {TWO, "row", false, 0, KEY_UP, false, "row", 0, 0, "not entered: the form moves on"},
        {TWO, "row", false, 0, KEY_ESC, false, "row", 0, 0, "not entered: Esc is not the row's"},
        {TWO, "row", false, 0, KEY_5, false, "row", 0, 0, "other keys"},
        {TWO, "w", false, 0, KEY_5, false, "w", 0, 1, "other keys"},
    };
    for (const Case& c : cases) {
        Form f(c.kind);
        f.w->uses(c.wUses);
        const std::string focus = c.focus;
        ASSERT_TRUE((focus == "row"     ? (FormComponent*)f.row
                         : focus == "w" ? (FormComponent*)f.w
                                        : f.v)
                        ->setFocus());
        if (c.editing)
            f.w->focusFlags |= FormComponent::FOCUS_EDITING;
        f.log.clear();

        EXPECT_EQ(f.root.buttonClicked(c.key, 2), c.result) << c.what;
        EXPECT_EQ(f.focused(), c.focused) << c.what;
        EXPECT_EQ(f.log.count(f.row), c.rowCallbacks) << c.what;
        EXPECT_EQ(f.w->keys, c.wKeys) << c.what;
        if (c.wKeys) {
            EXPECT_EQ(f.w->lastRepeat, 2) << c.what;
        }
    }
}

TEST(RowKeys, RowWithoutSelectableChildrenIgnoresEnter)
{
    Frame root(-1, 5, true, false);
    Row* row = makeRow({new TestWidget(60, 20, false), (new TestWidget())->hidden()});
    root.addComponent(row);
    ASSERT_TRUE(row->setFocus());
    EXPECT_FALSE(root.buttonClicked(KEY_ENTER, 1));
    EXPECT_EQ(root.getFocusedComponent(), row);
}

TEST(RowKeys, FormFocusSkipsIntoNoRow)
{
    // The form's walk stops at rows; it never enters one.
    Form f(TWO);
    EXPECT_TRUE(f.root.focusNext());
    EXPECT_TRUE(f.root.focusNext());
    EXPECT_EQ(f.focused(), "row");
    EXPECT_TRUE(f.root.focusNext());
    EXPECT_EQ(f.root.getFocusedComponent(), f.below);
}

TEST(RowChildren, ANinthChildOrANullOneIsRefused)
{
    Row row;
    bool deleted[9] = {};
    std::vector<TestWidget*> kids;
    for (int i = 0; i < 9; ++i) {
        kids.push_back(new TestWidget());
        kids.back()->deleted = &deleted[i];
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row.addComponent(kids[i], short(10 + i)), 0);
    EXPECT_EQ(row.addComponent(kids[8]), 1);
    EXPECT_TRUE(deleted[8]) << "a refused child is deleted, not leaked";
    EXPECT_EQ(row.addComponent(nullptr), 1);
    EXPECT_EQ(row.childCount, 8);
    EXPECT_EQ(row.componentCount(), 8);
    EXPECT_EQ(row.columnWidths[7], 17);
    EXPECT_EQ(row.getComponent(7), kids[7]);
    EXPECT_EQ(row.getComponent(8), nullptr);
    EXPECT_EQ(row.getComponent(-1), nullptr);
    EXPECT_FALSE(deleted[7]);

    Row other(7);
    EXPECT_EQ(other.padding, 2);
    EXPECT_TRUE(other.isFocusable());
    EXPECT_EQ(other.childCount, 0);
    EXPECT_EQ(other.fixedWidth, -1);
    EXPECT_EQ(other.fixedHeight, -1);
    {
        Row* owner = new Row();
        TestWidget* t = new TestWidget();
        bool gone = false;
        t->deleted = &gone;
        owner->addComponent(t);
        delete owner;
        EXPECT_TRUE(gone) << "a row deletes its children";
    }
}

TEST(RowChildren, CheckReachesTheClickedChildAndClearsTheOthers)
{
    TestWidget* a = new TestWidget();
    TestWidget* b = new TestWidget();
    TestWidget* c = new TestWidget();
    Row* row = makeRow({a, b, c});
    row->check(b);
    EXPECT_EQ(b->lastChecked, b);
    EXPECT_EQ(a->lastChecked, nullptr);
    EXPECT_EQ(c->lastChecked, nullptr);
    EXPECT_EQ(a->checks + b->checks + c->checks, 3);
    delete row;
}

TEST(RowChildren, ReturnFocusGivesTheIndexedChildTheFocus)
{
    struct Case {
        Kind kind;
        bool focusOnW;  // else on the row below
        int index;      // the row's focusedIndex before the call
        const char* focused;
    };
    const Case cases[] = {
        {PLAIN, false, 1, "w"},       // one selectable child: back to it
        {TWO, false, 0, "other"},     // two, and the focus elsewhere: nothing
        {TWO, true, 0, "w"},          // inside: it stays
        {PLAIN, false, -1, "other"},  // no index: nothing
    };
    for (const Case& c : cases) {
        Form f(c.kind);
        ASSERT_TRUE(c.focusOnW ? f.w->setFocus() : f.below->setFocus());
        f.row->focusedIndex = int16_t(c.index);
        f.row->returnFocus();
        EXPECT_EQ(f.focused(), c.focused);
    }
}

TEST(RowLayout, HeightIsTheTallestVisibleChildPlusPadding)
{
    struct Child {
        int16_t height;
        int16_t fixedHeight;
        bool visible;
    };
    struct Case {
        std::vector<Child> children;
        uint8_t padding;
        int16_t expected;
    };
    const Case cases[] = {
        {{{20, -1, true}, {30, -1, true}}, 2, 34},
        {{{20, -1, true}, {50, -1, false}}, 2, 24},
        {{{20, 40, true}, {30, -1, true}}, 2, 44},
        {{{20, 0, true}, {10, -1, true}}, 2, 14},  // a fixed 0 counts as 0
        {{{20, 40, false}}, 2, 0},
        {{}, 2, 0},
        {{{-1, -1, true}, {10, -1, true}}, 2, 14},  // -1 answers are skipped
        {{{-1, -1, true}}, 2, 0},
        {{{20, -1, true}}, 5, 30},
    };
    for (const Case& c : cases) {
        Row row;
        row.padding = c.padding;
        for (const Child& ch : c.children) {
            TestWidget* t = new TestWidget(40, ch.height);
            t->fixedHeight = ch.fixedHeight;
            if (!ch.visible)
                t->hidden();
            row.addComponent(t);
        }
        EXPECT_EQ(row.componentHeight(), c.expected) << c.children.size() << " children";
    }
}

struct ChildSpec {
    int16_t natural;
    bool stretch = false;
    bool visible = true;
    int16_t column = -1;
    int16_t fixedWidth = -1;
};

struct Placed {
    int x;  // relative to the row's left edge; -1 = not drawn
    int w;
};

TEST(RowLayout, WidthsShareTheFreeSpaceAndTheFillChildTakesTheRest)
{
    struct Case {
        const char* what;
        int W;
        std::vector<ChildSpec> children;
        std::vector<Placed> placed;
    };
    const Case cases[] = {
        {"stretch label and natural editor", 400, {{100, true}, {80}}, {{2, 316}, {318, 80}}},
        {"fixed width counts as natural", 400, {{10, true, true, -1, 100}, {80}}, {{2, 316}, {318, 80}}},
        {"no natural width", 400, {{-1, true}, {80}}, {{2, 316}, {318, 80}}},
        {"no stretch child: the last absorbs", 400, {{50}, {60}, {70}}, {{2, 50}, {52, 60}, {112, 286}}},
        {"no stretch child, too wide: the last shrinks",
         400,
         {{200}, {150}, {100}},
         {{2, 200}, {202, 150}, {352, 46}}},
        {"one child wider than the row", 400, {{500}}, {{2, 396}}},
        // S leaves out the fixed column, so the share overshoots and the fill child corrects it.
        {"fixed column", 400, {{10, false, true, 100}, {50, true}, {40}}, {{2, 100}, {102, 256}, {358, 40}}},
        // (100 x 100 + 150) / 300 = 33 each; the last stretch child takes the odd pixel.
        {"three equal stretch children",
         104,
         {{0, true}, {0, true}, {0, true}},
         {{2, 33}, {35, 33}, {68, 34}}},
        // (101 x 101 + 151) / 303 = 34 (rounded, 33.67 exact); the fill child is left 33.
        {"shares are rounded", 105, {{0, true}, {0, true}, {0, true}}, {{2, 34}, {36, 34}, {70, 33}}},
        {"two stretch children", 100, {{10, true}, {20, true}, {37}}, {{2, 25}, {27, 34}, {61, 37}}},
        {"hidden automatic child takes nothing",
         400,
         {{100, true}, {80, true, false}, {60}},
         {{2, 336}, {-1, 0}, {338, 60}}},
        {"hidden child keeps a fixed column",
         400,
         {{30, false, false, 50}, {100, true}},
         {{-1, 0}, {52, 346}}},
        // A stretch child as wide as the row takes it all; the last child pays for it.
        {"stretch child as wide as the row", 400, {{396, true}, {40}}, {{2, 396}, {-1, 0}}},
        // Columns past the row: the second is cut at avail, the third left with nothing.
        {"overflowing columns",
         400,
         {{10, false, true, 300}, {10, false, true, 200}, {10, false, true, 50}},
         {{2, 300}, {302, 94}, {-1, 0}}},
    };
    testgui::ensureLcd();
    for (const Case& c : cases) {
        Row row;
        std::vector<TestWidget*> kids;
        for (const ChildSpec& s : c.children) {
            TestWidget* t = new TestWidget(s.natural, 20);
            t->stretch(s.stretch);
            t->fixedWidth = s.fixedWidth;
            if (!s.visible)
                t->hidden();
            kids.push_back(t);
            row.addComponent(t, s.column);
        }
        testgui::printInto(row, 30, 40, c.W, 24);
        for (size_t i = 0; i < kids.size(); ++i) {
            const Placed& p = c.placed[i];
            if (p.x < 0) {
                EXPECT_EQ(kids[i]->prints, 0) << c.what << " child " << i;
                continue;
            }
            EXPECT_EQ(kids[i]->prints, 1) << c.what << " child " << i;
            EXPECT_EQ(kids[i]->lastX - 30, p.x) << c.what << " child " << i;
            EXPECT_EQ(kids[i]->lastW, p.w) << c.what << " child " << i;
            EXPECT_EQ(kids[i]->lastY, 42) << "children sit below the padding";
            EXPECT_EQ(kids[i]->lastH, 20) << "the row height less twice the padding";
        }
    }
}

// The focus bar and the viewports on the drawn frame: a row of W 400 x 24 at (10, 20), its
// children painting their viewports, [x: stretch 100, y: 80] -> x at 2..317, y at 318..397.
class RowDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        testgui::ensureLcd(BACKGROUND);
        x = (new TestWidget(100, 20))->stretch()->paint(0xFF00FF00);
        y = (new TestWidget(80, 20))->paint(0xFFC0C0C0);
        row = makeRow({x, y});
        root.addComponent(row);
        root.addComponent(makeRow({new TestWidget()}));
    }
    void print() { testgui::printInto(*row, LEFT, TOP, 400, 24, 1, BACKGROUND); }
    uint32_t at(int dx, int dy) { return testgui::pixel(LEFT + dx, TOP + dy); }

    static constexpr uint32_t BACKGROUND = 0xFF000000;
    static constexpr int LEFT = 10;
    static constexpr int TOP = 20;
    const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
    const uint32_t green = 0x00FF00;
    const uint32_t grey = 0xC0C0C0;
    Frame root{-1, 5, true, false};
    Row* row;
    TestWidget* x;
    TestWidget* y;
};

TEST_F(RowDrawing, AFocusedRowIsOneFilledBar)
{
    ASSERT_TRUE(row->setFocus());
    print();
    testgui::saveFrame("row_focused");
    EXPECT_EQ(at(200, 0), focus);   // the bar's top edge, above the children
    EXPECT_EQ(at(200, 23), focus);  // and its bottom edge
    EXPECT_EQ(at(0, 12), focus);    // the left padding
    EXPECT_EQ(at(399, 12), focus);  // the right padding
    EXPECT_EQ(at(100, 12), green);  // x's viewport, painted by x
    EXPECT_EQ(at(2, 2), green);     // x's viewport starts at (p, p)
    EXPECT_EQ(at(317, 12), green);
    EXPECT_EQ(at(318, 12), grey);  // y's viewport
    EXPECT_EQ(at(397, 21), grey);
    EXPECT_EQ(at(398, 12), focus);  // past y: the bar again
    EXPECT_EQ(at(-1, 12), testgui::rgb(BACKGROUND));
    EXPECT_EQ(at(200, 24), testgui::rgb(BACKGROUND));
    EXPECT_TRUE(x->lastSelected);
    EXPECT_TRUE(y->lastSelected);
}

TEST_F(RowDrawing, TheFocusedChildGetsABarAndTheRowAnOutline)
{
    struct Case {
        const char* what;
        bool focusOnX;
        bool editing;
        uint32_t overX;     // pixel (100, 1): above x, inside the outline
        uint32_t overY;     // pixel (350, 1): above y
        uint32_t rightPad;  // pixel (398, 12): the right padding
        bool xSelected;
        bool ySelected;
    };
    const uint32_t bg = testgui::rgb(BACKGROUND);
    const Case cases[] = {
        {"focus on x", true, false, focus, bg, bg, true, false},
        // The last child's bar runs to the row's right edge.
        {"focus on y", false, false, bg, focus, focus, false, true},
        // A child being edited draws its own highlight: no bar.
        {"x editing", true, true, bg, bg, bg, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE((c.focusOnX ? x : y)->setFocus());
        if (c.editing)
            x->focusFlags |= FormComponent::FOCUS_EDITING;
        print();
        testgui::saveFrame(std::string("row_") + (c.focusOnX ? "x" : "y") + (c.editing ? "_editing" : ""));
        // The outline of the whole row.
        EXPECT_EQ(at(200, 0), focus) << c.what;
        EXPECT_EQ(at(200, 23), focus) << c.what;
        EXPECT_EQ(at(0, 12), focus) << c.what;
        EXPECT_EQ(at(399, 12), focus) << c.what;
        EXPECT_EQ(at(1, 12), bg) << c.what << ": only an outline";
        EXPECT_EQ(at(100, 1), c.overX) << c.what;
        EXPECT_EQ(at(350, 1), c.overY) << c.what;
        EXPECT_EQ(at(398, 12), c.rightPad) << c.what;
        EXPECT_EQ(at(100, 12), green) << c.what;
        EXPECT_EQ(at(350, 12), grey) << c.what;
        EXPECT_EQ(x->lastSelected, c.xSelected) << c.what;
        EXPECT_EQ(y->lastSelected, c.ySelected) << c.what;
        x->focusFlags &= uint8_t(~FormComponent::FOCUS_EDITING);
    }
}

TEST_F(RowDrawing, AnUnfocusedRowDrawsOnlyItsChildrenAndAHiddenOneNothing)
{
    print();
    EXPECT_EQ(at(200, 0), testgui::rgb(BACKGROUND));
    EXPECT_EQ(at(100, 12), green);
    EXPECT_FALSE(x->lastSelected);
    row->setVisible(false);
    x->prints = 0;
    print();
    EXPECT_EQ(at(100, 12), testgui::rgb(BACKGROUND));
    EXPECT_EQ(x->prints, 0);
}

TEST_F(RowDrawing, ChildrenAreClippedToTheRowsViewport)
{
    // A row viewport cut by the screen edge: the children's viewports are cut with it.
    ASSERT_TRUE(row->setFocus());
    testgui::printInto(*row, 300, TOP, 400, 24, 1, BACKGROUND);
    EXPECT_EQ(testgui::pixel(479, TOP + 12), green);
    EXPECT_EQ(x->lastX, 302);
    EXPECT_EQ(y->prints, 0) << "y lies wholly off screen";
}

}  // namespace

}  // namespace test_row
