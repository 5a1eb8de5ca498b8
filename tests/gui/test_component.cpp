// The component tree: the focus path, the focus walks with their wrap rule, key routing,
// hiding and disabling.

#include "gui/bformcomponent.h"
#include "gui/frame.h"
#include "gui/row.h"
#include "model/config.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test_component {

namespace {

// root (frame, not focusable)
//   r0  row, focus disabled   [w0]
//   r1  row                   [w1a, w1b]
//   r2  row, hidden           [w2]
//   n3  frame, not focusable  [a: row [wa], b: row [wb]]
//   r4  row                   [w4 (uses F5)]
//   d   widget straight in the form
struct Tree {
    Frame* root;
    std::map<std::string, FormComponent*> named;
    CallbackLog log;

    Tree()
    {
        root = new Frame(-1, 5, true, false);
        add("root", root);
        Row* r0 = row("r0", {widget("w0")});
        Row* r1 = row("r1", {widget("w1a"), widget("w1b")});
        Row* r2 = row("r2", {widget("w2")});
        Frame* n3 = new Frame(-1, 5, false, false);
        add("n3", n3);
        n3->addComponent(row("a", {widget("wa")}));
        n3->addComponent(row("b", {widget("wb")}));
        Row* r4 = row("r4", {widget("w4")});
        static_cast<TestWidget*>(named["w4"])->uses(KEY_5);
        TestWidget* d = widget("d");
        for (FormComponent* c : std::initializer_list<FormComponent*>{r0, r1, r2, n3, r4, d})
            root->addComponent(c);
        r0->disableFocus(true);
        r2->setVisible(false);
        for (auto& [name, c] : named)
            log.listen(c);
    }
    ~Tree() { delete root; }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    FormComponent* operator[](const std::string& name) const
    {
        auto it = named.find(name);
        return it == named.end() ? nullptr : it->second;
    }
    TestWidget* w(const std::string& name) const { return static_cast<TestWidget*>((*this)[name]); }

    std::string nameOf(const FormComponent* c) const
    {
        if (!c)
            return "null";
        for (auto& [name, comp] : named)
            if (comp == c)
                return name;
        return "?";
    }
    std::string focused() const { return nameOf(root->getFocusedComponent()); }
    // The change-callback senders since the last call, comma separated.
    std::string callbacks()
    {
        std::string out;
        for (FormComponent* s : log.senders)
            out += (out.empty() ? "" : ",") + nameOf(s);
        log.clear();
        return out;
    }
    // focusedIndex of every container, as "root:1 r1:0 ..." (containers only).
    std::string indices() const
    {
        std::ostringstream out;
        for (const char* name : {"root", "r0", "r1", "r2", "n3", "a", "b", "r4"})
            out << name << ':' << (*this)[name]->focusedIndex << ' ';
        return out.str();
    }

private:
    void add(const std::string& name, FormComponent* c) { named[name] = c; }
    TestWidget* widget(const std::string& name)
    {
        TestWidget* t = new TestWidget(40, 20);
        add(name, t);
        return t;
    }
    Row* row(const std::string& name, std::initializer_list<FormComponent*> children)
    {
        Row* r = makeRow(children);
        add(name, r);
        return r;
    }
};

class Focus : public ::testing::Test {
protected:
    void SetUp() override { FormComponent::ticksFromLastRollup = 0; }
};

TEST_F(Focus, SetFocusRecordsThePathInEveryAncestor)
{
    struct Case {
        const char* start;  // focused before, in the editing state
        const char* target;
        bool accepted;
        const char* focused;  // afterwards
        const char* indices;
    };
    const Case cases[] = {
        {"wa", "w1b", true, "w1b", "root:1 r0:-1 r1:1 r2:-1 n3:-1 a:-1 b:-1 r4:-1 "},
        {"w1b", "wb", true, "wb", "root:3 r0:-1 r1:-1 r2:-1 n3:1 a:-1 b:0 r4:-1 "},
        {"w1b", "b", true, "b", "root:3 r0:-1 r1:-1 r2:-1 n3:1 a:-1 b:-1 r4:-1 "},
        {"wa", "d", true, "d", "root:5 r0:-1 r1:-1 r2:-1 n3:-1 a:-1 b:-1 r4:-1 "},
        {"wa", "wa", true, "wa", "root:3 r0:-1 r1:-1 r2:-1 n3:0 a:0 b:-1 r4:-1 "},
        // Refusals change nothing: not focusable, hidden, a child of a hidden row is still
        // visible itself and takes the focus.
        {"wa", "r0", false, "wa", "root:3 r0:-1 r1:-1 r2:-1 n3:0 a:0 b:-1 r4:-1 "},
        {"wa", "r2", false, "wa", "root:3 r0:-1 r1:-1 r2:-1 n3:0 a:0 b:-1 r4:-1 "},
        {"wa", "root", false, "wa", "root:3 r0:-1 r1:-1 r2:-1 n3:0 a:0 b:-1 r4:-1 "},
        {"wa", "n3", false, "wa", "root:3 r0:-1 r1:-1 r2:-1 n3:0 a:0 b:-1 r4:-1 "},
    };
    for (const Case& c : cases) {
        Tree t;
        ASSERT_TRUE(t[c.start]->setFocus());
        t[c.start]->focusFlags |= FormComponent::FOCUS_EDITING;
        t.w(c.start)->focusChanges.clear();

        EXPECT_EQ(t[c.target]->setFocus(), c.accepted) << c.target;
        EXPECT_EQ(t.focused(), c.focused) << c.target;
        EXPECT_EQ(t.indices(), c.indices) << c.target;
        EXPECT_EQ(t[c.focused]->focusedIndex, -1);
        if (std::string(c.start) != c.focused) {
            // The old focus was told and left its editing state.
            EXPECT_EQ(t.w(c.start)->focusChanges, std::vector<bool>{false}) << c.target;
            EXPECT_FALSE(t[c.start]->isEditing()) << c.target;
        } else {
            EXPECT_TRUE(t.w(c.start)->focusChanges.empty()) << c.target;
        }
        EXPECT_EQ(t.callbacks(), "") << "setFocus calls no change callback";
    }
}

TEST_F(Focus, ClearFocusEndsThePathAtTheRoot)
{
    struct Case {
        const char* focus;
        const char* cleared;
        const char* focused;
    };
    const Case cases[] = {
        {"w1b", "w1b", "root"},
        {"wb", "wb", "root"},
        {"b", "b", "root"},
        {"d", "d", "root"},
        // Only the focused component itself gives the focus up.
        {"w1b", "r1", "w1b"},
        {"w1b", "root", "w1b"},
        {"wb", "wa", "wb"},
    };
    for (const Case& c : cases) {
        Tree t;
        ASSERT_TRUE(t[c.focus]->setFocus());
        t[c.focus]->focusFlags |= FormComponent::FOCUS_EDITING;
        t[c.cleared]->clearFocus();
        EXPECT_EQ(t.focused(), c.focused) << c.focus << " cleared by " << c.cleared;
        if (std::string(c.focused) == "root") {
            EXPECT_EQ(t.indices(), "root:-1 r0:-1 r1:-1 r2:-1 n3:-1 a:-1 b:-1 r4:-1 ");
            EXPECT_FALSE(t[c.focus]->isEditing());
        } else {
            EXPECT_TRUE(t[c.focus]->isEditing());
        }
    }
}

TEST_F(Focus, HidingOrDisablingTheFocusHandsItBack)
{
    enum Action { HIDE, DISABLE };
    struct Case {
        const char* focus;
        Action action;
        const char* target;
        const char* focused;
        int widgetReturns;  // returnFocus calls on the focused widget
    };
    const Case cases[] = {
        // The base rule: the parent row takes the focus.
        {"w1a", HIDE, "w1a", "r1", 1},
        {"w1b", DISABLE, "w1b", "r1", 1},
        {"wb", HIDE, "wb", "b", 1},
        // A hidden row gives the focus to nobody: the form is the end of the path.
        {"w1a", HIDE, "r1", "root", 0},
        {"r1", HIDE, "r1", "root", 0},
        // A frame cannot hold the focus, so a disabled row or a hidden widget straight in the
        // form leaves the root as the end of the path too.
        {"r1", DISABLE, "r1", "root", 0},
        {"d", HIDE, "d", "root", 1},
        {"d", DISABLE, "d", "root", 1},
        // Hiding what does not hold the focus changes nothing.
        {"w1a", HIDE, "w1b", "w1a", 0},
        {"w1a", HIDE, "r4", "w1a", 0},
        {"w1a", DISABLE, "r4", "w1a", 0},
    };
    for (const Case& c : cases) {
        Tree t;
        ASSERT_TRUE(t[c.focus]->setFocus());
        if (c.action == HIDE)
            t[c.target]->setVisible(false);
        else
            t[c.target]->disableFocus(true);
        EXPECT_EQ(t.focused(), c.focused) << c.focus << " / " << c.target;
        const bool focusIsWidget = c.focus[0] == 'w' || std::string(c.focus) == "d";
        if (focusIsWidget) {
            EXPECT_EQ(t.w(c.focus)->returns, c.widgetReturns) << c.focus << " / " << c.target;
        }
        // The hidden or disabled component refuses the focus from now on.
        if (std::string(c.focused) != c.target) {
            EXPECT_FALSE(t[c.target]->setFocus());
        }
    }
}

TEST_F(Focus, SetFocusWithAFlagGivesOrClearsIt)
{
    Tree t;
    EXPECT_TRUE(t["w4"]->setFocus(true));
    EXPECT_EQ(t.focused(), "w4");
    EXPECT_TRUE(t["r1"]->setFocus(false)) << "clearing what has no focus still answers true";
    EXPECT_EQ(t.focused(), "w4");
    EXPECT_TRUE(t["w4"]->setFocus(false));
    EXPECT_EQ(t.focused(), "root");
    EXPECT_FALSE(t["r0"]->setFocus(true));
}

TEST_F(Focus, ShowingAndEnablingOnlySetTheirBit)
{
    Tree t;
    ASSERT_TRUE(t["w4"]->setFocus());
    t["r2"]->setVisible(true);
    t["r0"]->disableFocus(false);
    EXPECT_EQ(t.focused(), "w4");
    EXPECT_TRUE(t["r2"]->isVisible());
    EXPECT_TRUE(t["r0"]->isFocusable());
    EXPECT_TRUE(t["r0"]->setFocus());
}

struct Step {
    bool forward;
    bool moved;
    const char* focused;
    const char* callbacks;  // senders of change callbacks, in order
};

void walk(Tree& t, const std::vector<Step>& steps)
{
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        const bool moved = s.forward ? t.root->focusNext() : t.root->focusPrev();
        EXPECT_EQ(moved, s.moved) << "step " << n;
        EXPECT_EQ(t.focused(), s.focused) << "step " << n;
        EXPECT_EQ(t.callbacks(), s.callbacks) << "step " << n;
    }
}

TEST_F(Focus, FocusNextWalksNestedContainersSkippingRefusals)
{
    config.rolloverNavigation = true;
    Tree t;
    walk(t,
         {
             {true, true, "r1", "root"},    // r0 is not focusable
             {true, true, "a", "n3,root"},  // r2 hidden; n3 cannot hold it, its first row can
             {true, true, "b", "n3"},       // moved inside n3: only n3 calls back
             {true, true, "r4", "root"},    // n3 at its end gives up, the root moves on
             {true, true, "d", "root"},
             {true, false, "d", ""},  // the end: no wrap right after a move
             {true, false, "d", ""},
         });
}

TEST_F(Focus, FocusPrevWalksNestedContainersSkippingRefusals)
{
    config.rolloverNavigation = true;
    Tree t;
    walk(t,
         {
             {false, true, "d", "root"},  // from no focus: the last child first
             {false, true, "r4", "root"},
             {false, true, "b", "n3,root"},  // n3 is entered from its end
             {false, true, "a", "n3"},
             {false, true, "r1", "root"},
             {false, false, "r1", ""},  // r0 refuses, the start is reached
         });
}

TEST_F(Focus, FocusMovesInsideAnEnteredRowBeforeLeavingIt)
{
    Tree t;
    ASSERT_TRUE(t["w1a"]->setFocus());
    walk(t,
         {
             {true, true, "w1b", "r1"},
             {true, true, "a", "n3,root"},  // the row's end: the form goes on
             {false, true, "r1", "root"},   // coming back lands on the row, not inside it
         });
    ASSERT_TRUE(t["w1b"]->setFocus());
    walk(t,
         {
             {false, true, "w1a", "r1"},
             {false, false, "w1a", ""},
         });
}

TEST_F(Focus, AStaleIndexEndsEveryWalk)
{
    Tree t;
    t.root->focusedIndex = 42;  // past the last child
    EXPECT_EQ(t.root->getFocusedComponent(), nullptr);
    EXPECT_FALSE(t.root->buttonClicked(KEY_5, 1));
    EXPECT_FALSE(t.root->focusNext());
    t.root->focusedIndex = -2;
    EXPECT_FALSE(t.root->focusNext());
    EXPECT_FALSE(t.root->focusPrev());
    // setFocus repairs the path from the target up.
    EXPECT_TRUE(t["w4"]->setFocus());
    EXPECT_EQ(t.focused(), "w4");
}

// Three rows in a form, printed for real so that the root counts its redraws.
class Wrap : public Focus {
protected:
    void build()
    {
        root = new Frame(-1, 5, true, false);
        for (int i = 0; i < 3; ++i) {
            rows[i] = makeRow({new TestWidget(40, 20)});
            root->addComponent(rows[i]);
        }
    }
    void TearDown() override { delete root; }
    void prints(int n)
    {
        for (int i = 0; i < n; ++i)
            testgui::printInto(*root, 0, 0, 480, 300);
    }
    Frame* root = nullptr;
    Row* rows[3] = {};
};

TEST_F(Wrap, TheRootWrapsOnlyWithTheFlagAndTwelveRedraws)
{
    struct Case {
        bool rollover;
        bool forward;
        int printsBefore;
        bool moved;
        int focusedRow;
        int ticksAfter;
    };
    const Case cases[] = {
        {true, true, 0, false, 2, 0},   {true, true, 11, false, 2, 0},  {true, true, 12, true, 0, 0},
        {true, true, 30, true, 0, 0},  // the counter stops at 12
        {false, true, 12, false, 2, 0}, {false, true, 30, false, 2, 0}, {true, false, 0, false, 0, 0},
        {true, false, 11, false, 0, 0}, {true, false, 12, true, 2, 0},  {false, false, 12, false, 0, 0},
    };
    for (const Case& c : cases) {
        build();
        config.rolloverNavigation = c.rollover;
        ASSERT_TRUE(rows[c.forward ? 2 : 0]->setFocus());
        FormComponent::ticksFromLastRollup = 0;
        prints(c.printsBefore);
        EXPECT_EQ(FormComponent::ticksFromLastRollup, std::min(c.printsBefore, 12));
        EXPECT_EQ(c.forward ? root->focusNext() : root->focusPrev(), c.moved)
            << c.rollover << c.forward << " after " << c.printsBefore;
        EXPECT_EQ(root->getFocusedComponent(), rows[c.focusedRow]) << c.printsBefore;
        EXPECT_EQ(FormComponent::ticksFromLastRollup, c.ticksAfter);
        delete root;
        root = nullptr;
    }
}

TEST_F(Wrap, APressPastTheEndRestartsTheCount)
{
    config.rolloverNavigation = true;
    build();
    ASSERT_TRUE(rows[2]->setFocus());
    prints(12);
    // Every successful move restarts the count ...
    EXPECT_TRUE(root->focusPrev());
    EXPECT_EQ(FormComponent::ticksFromLastRollup, 0);
    EXPECT_TRUE(root->focusNext());
    prints(11);
    EXPECT_FALSE(root->focusNext());  // 11 are not enough, and the refusal restarts the count
    prints(11);
    EXPECT_FALSE(root->focusNext());
    prints(12);
    EXPECT_TRUE(root->focusNext());
    EXPECT_EQ(root->getFocusedComponent(), rows[0]);
}

TEST_F(Wrap, OnlyTheRootCountsRedraws)
{
    build();
    Frame* inner = new Frame(-1, 5, false, false);
    inner->addComponent(makeRow({new TestWidget(40, 20)}));
    root->addComponent(inner);
    FormComponent::ticksFromLastRollup = 0;
    testgui::printInto(*inner, 0, 0, 200, 100);  // a nested frame printed alone
    EXPECT_EQ(FormComponent::ticksFromLastRollup, 0);
    prints(1);  // the root, and the nested frame through it: one redraw
    EXPECT_EQ(FormComponent::ticksFromLastRollup, 1);
}

TEST_F(Focus, ANestedContainerAtItsEndNeverWrapsNorResetsTheCount)
{
    config.rolloverNavigation = true;
    Tree t;
    ASSERT_TRUE(t["b"]->setFocus());
    FormComponent::ticksFromLastRollup = 12;
    EXPECT_FALSE(t["n3"]->focusNext());
    EXPECT_EQ(t.focused(), "b");
    EXPECT_EQ(FormComponent::ticksFromLastRollup, 12);
    ASSERT_TRUE(t["a"]->setFocus());
    EXPECT_FALSE(t["n3"]->focusPrev());
    EXPECT_EQ(FormComponent::ticksFromLastRollup, 12);
    EXPECT_EQ(t.callbacks(), "");
}

TEST_F(Focus, KeysTravelDownTheFocusPath)
{
    struct Case {
        const char* focus;  // null: no focus
        ButtonCode key;
        bool used;
        int w4Keys;
    };
    const Case cases[] = {
        {"w4", KEY_5, true, 1},   // w4 uses F5
        {"w4", KEY_1, false, 1},  // but not F1
        {"r4", KEY_5, false, 0},  // the row itself has the focus: nothing below sees it
        {"wa", KEY_5, false, 0}, {nullptr, KEY_5, false, 0},
    };
    for (const Case& c : cases) {
        Tree t;
        if (c.focus) {
            ASSERT_TRUE(t[c.focus]->setFocus());
        }
        EXPECT_EQ(t.root->buttonClicked(c.key, 3), c.used) << (c.focus ? c.focus : "none");
        EXPECT_EQ(t.w("w4")->keys, c.w4Keys);
        if (c.w4Keys) {
            EXPECT_EQ(t.w("w4")->lastRepeat, 3);
        }
    }
    Tree t;
    ASSERT_TRUE(t["w4"]->setFocus());
    t.root->setVisible(false);
    EXPECT_FALSE(t.root->buttonClicked(KEY_5, 1)) << "a hidden container routes nothing";
    EXPECT_EQ(t.w("w4")->keys, 0);
}

TEST_F(Focus, BaseSlotsAndDimensions)
{
    TestWidget w(40, 20);
    FormComponent& base = w;
    EXPECT_EQ(base.componentCount(), 0);
    EXPECT_EQ(base.getComponent(0), nullptr);
    EXPECT_EQ(base.getComponentsTop(3), 0);
    EXPECT_EQ(base.indexOfChild(&w), -1);
    EXPECT_EQ(base.componentWidth(), 40);

    w.setDimensions(120, 33, 0x1FF);
    EXPECT_EQ(w.fixedWidth, 120);
    EXPECT_EQ(w.fixedHeight, 33);
    EXPECT_EQ(w.padding, 0xFF) << "padding keeps its low 8 bits";
    EXPECT_EQ(w.layoutHeight(), 33);
    w.setVisible(false);
    EXPECT_EQ(w.layoutHeight(), 0);
}

// The handler's owner is the second base of the bound object: the binding must reach the owner
// part, not the object's start. Clearing the binding silences the component.
struct Tally {
    std::vector<FormComponent*> senders;
    void changed(FormComponent* sender) { senders.push_back(sender); }
};
struct Screen : TestWidget, Tally {
    Screen() : TestWidget(40, 20, false) {}
};

TEST(ChangeHandler, CallsTheOwnersMemberWithTheSenderUntilCleared)
{
    Screen screen;
    TestWidget box;
    EXPECT_FALSE(box.changeHandler);
    box.notifyChange();  // nothing bound: nothing happens

    box.onChange(&screen, &Tally::changed);
    box.notifyChange();
    box.notifyChange();
    ASSERT_EQ(screen.senders.size(), 2u);
    EXPECT_EQ(screen.senders[0], &box);

    box.changeHandler = nullptr;
    box.notifyChange();
    EXPECT_EQ(screen.senders.size(), 2u);
}

}  // namespace

}  // namespace test_component
