// The displayed-telemetry screen: the page marks over item sequences, the rows and soft keys, adding
// through the picker and the double-size question, the terminal box's size column, the scope
// button with Yes and No, moving in common mode, and following the active flight mode.

#include "formharness.h"
#include "forms/formdisplayedtimers.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/telemetryselectbox.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "luawindow.h"
#include "model/config.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace test_formdisplayedtimers {

using formharness::Harness;
using formharness::tap;

namespace {

// SINGLE and DOUBLE share id 1 and differ in the size flag alone. Checks that must tell them apart
// compare flags, while id 7 is enough to recognise BOX.
constexpr TimerTelemList SINGLE{DISPLAYED_TIMER, 1, 0};
constexpr TimerTelemList DOUBLE{DISPLAYED_TIMER | DISPLAYED_DBL_SIZE, 1, 0};
constexpr TimerTelemList BOX{DISPLAYED_TILE, 7, 0};
// The id comes from a function call, hence const here and constexpr above.
const TimerTelemList LUA{DISPLAYED_LUA, int32_t(luawindow::id()), 1};
const TimerTelemList LUA_DOUBLE{DISPLAYED_LUA | DISPLAYED_DBL_SIZE, int32_t(luawindow::id()), 1};

// Builds the model's own Vector type from a braced list by appending, so order and duplicates are
// kept.
Vector<TimerTelemList> listOf(std::initializer_list<TimerTelemList> items)
{
    Vector<TimerTelemList> v;
    for (const TimerTelemList& i : items)
        v.append(i);
    return v;
}

// The model: `modes` flight modes, each holding `items`, the given scope and flags.
void setModel(int modes, std::initializer_list<TimerTelemList> items, bool common = false,
              bool hfDouble = false)
{
    // config.model is shared by the tests in this program, so the fields they rely on are set here
    // again each time.
    Model& m = config.model;
    m.flightModeCount = uint8_t(modes);
    // Each flight mode gets a list of its own, so a later edit to one shows up as a difference
    // from the others.
    for (int i = 0; i < modes; ++i)
        m.flightModes[i].displayedItems = listOf(items);
    m.actualFlightMode = 0;
    // Sets or clears the one bit and leaves the rest of the byte alone. Clearing matters as much
    // as setting, since an earlier test may have left common mode on.
    m.commonFlags = uint8_t(common ? m.commonFlags | COMMON_G_TELEM : m.commonFlags & ~COMMON_G_TELEM);
    m.modelFlags = uint8_t(hfDouble ? m.modelFlags | MODEL_HF_DOUBLE : m.modelFlags & ~MODEL_HF_DOUBLE);
}

// Returns a reference to the live list, so a call made after the screen has closed sees what the
// screen stored.
const Vector<TimerTelemList>& itemsOf(int mode)
{
    return config.model.flightModes[mode].displayedItems;
}

// Converts the marks to a standard vector so that they can be compared with a braced list. A mark
// is the index of an item that starts a new page; the first page has none, so a list that fits on
// one page gives an empty result.
std::vector<int> starts(const Vector<TimerTelemList>& items)
{
    Vector<uint16_t> s = FormDisplayedTimers::pageStarts(items);
    return std::vector<int>(s.data, s.data + s.count);
}

// While the picker is open, chooses the first entry for which `wanted` holds, as Enter on its row does.
void answerPicker(Harness& h, std::function<bool(const TimerTelemList&)> wanted)
{
    // Replaces whatever hook was installed, so this has to be called before answerDialogs, which
    // keeps the earlier hook and runs it first. The predicate is captured by value because the
    // hook lives on after this function returns.
    h.onPause = [wanted]() {
        auto* picker = dynamic_cast<FormInputTelemetry*>(Harness::top());
        // A result that is already set means the choice has been made, and the picker must not be
        // answered a second time.
        if (!picker || picker->result)
            return;
        for (unsigned i = 0; i < picker->box->items->count; ++i) {
            if (wanted(picker->box->items->data[i])) {
                // Index and result are set while the picker still exists; removeForm comes last
                // and the hook returns at once without touching the picker again. If no entry
                // matches, the picker stays open.
                picker->box->setIndex(int(i));
                picker->result = 1;
                Form::removeForm();
                return;
            }
        }
    };
}

// Presses `key` whenever a yes/no dialog is on top.
void answerDialogs(Harness& h, ButtonCode key, int* asked)
{
    // Kept by copy so that the picker hook goes on working underneath this one.
    auto previous = h.onPause;
    h.onPause = [&h, key, asked, previous]() {
        if (previous)
            previous();
        // The pause hook runs many times while a dialog is open. Acting at multiples of 200 ms
        // leaves room for a 40 ms key press to finish before another is sent. The counter
        // therefore counts presses, which equals the number of dialogs when each closes at its
        // first answer.
        if (dynamic_cast<FormYesNo*>(Harness::top()) && h.now() % 200 == 0) {
            ++*asked;
            h.pressNext(key, 40);
        }
    };
}

}  // namespace

// The marks are computed from the item list and the size of the Lua window alone, so no form is
// opened here. The harness is still created first.
TEST(DisplayedTimers, PageMarksFollowTheUnitsOfEachItem)
{
    Harness h;
    struct Case {
        const char* name;
        uint8_t luaSize;  // 255: no window registered
        std::vector<TimerTelemList> items;
        std::vector<int> marks;
    };
    // The expected marks follow from six units to a page. A single takes one, a double two,
    // starting at an even unit: single, double, double is 1 + 1 left empty + 2 + 2 = 6, so item 3
    // starts a page. The terminal box takes four and has to start a page: after one single it gets
    // mark 1, two more singles fill that page, and item 4 gets the next mark.
    const Case cases[] = {
        {"six singles then one", 255, {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE}, {6}},
        {"single, double fill four units", 255, {SINGLE, DOUBLE, DOUBLE, SINGLE}, {3}},
        {"a double at five starts a page with two",
         255,
         {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, DOUBLE, DOUBLE, DOUBLE, SINGLE},
         {5, 8}},
        {"the terminal box after a single", 255, {SINGLE, BOX, SINGLE, SINGLE, SINGLE}, {1, 4}},
        {"the terminal box first", 255, {BOX, SINGLE}, {}},
        {"a Lua window that is gone takes nothing", 255, {LUA, LUA, SINGLE}, {}},
        {"Lua size 0 by the item", 0, {LUA_DOUBLE, LUA_DOUBLE, LUA_DOUBLE, LUA}, {3}},
        {"Lua size 1 stays single",
         1,
         {LUA_DOUBLE, LUA_DOUBLE, LUA_DOUBLE, LUA_DOUBLE, LUA_DOUBLE, LUA_DOUBLE, SINGLE},
         {6}},
        {"Lua size 2 is double", 2, {SINGLE, LUA, LUA}, {}},
        {"Lua whole page", 3, {SINGLE, LUA, SINGLE}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to precede pageStarts, since a Lua item's units depend on the registered size: 0
        // leaves it to the item's flag, 1 and 2 force single and double, 3 takes a whole page.
        luawindow::start(1, c.luaSize, "App");
        Vector<TimerTelemList> items;
        for (const TimerTelemList& i : c.items)
            items.append(i);
        EXPECT_EQ(starts(items), c.marks);
    }
    luawindow::stop();
}

// Row 0 holds the scope button, so item n stands in row n + 1. Seven singles put the only mark at
// item 6, which is row 7.
TEST(DisplayedTimers, DrawsTheMarkAboveTheRowThatStartsAPage)
{
    Harness h;
    setModel(1, {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE});
    FormDisplayedTimers form;
    const QImage frame = Harness::printInto(form, 10, 50, 460, 375);
    const int rowHeight = form.getComponent(0)->layoutHeight();
    // The top of row 7 lies seven row heights below the form's upper edge at 50, plus the padding.
    // The height is taken from row 0, so the sum holds as long as the rows are equally high.
    const int y = 50 + rowHeight * 7 + form.padding;
    const uint32_t mark = testgui::rgb(GetColor(COLOR_EDIT));
    // Counts pixels that differ from the mark colour: zero means an unbroken line, while the other
    // rows need at least one differing pixel. The strip is inset by 10 on both sides of the 460
    // wide form.
    EXPECT_EQ(Harness::differing(frame, 20, y, 440, 1, mark), 0);
    // Rows 1..6 get none.
    for (int k = 1; k <= 6; ++k)
        EXPECT_GT(Harness::differing(frame, 20, 50 + rowHeight * k + form.padding, 440, 1, mark), 0) << k;
}

// The forms are built directly and never run, so their state is read straight after construction.
TEST(DisplayedTimers, RowsShowTheMatchingChoiceAndTheSoftKeysFollowTheFocus)
{
    Harness h;
    setModel(1, {});
    FormDisplayedTimers empty;
    // An empty list leaves just the scope row. SOFTKEY_ICON_ALT stands for a key that acts and
    // SOFTKEY_IMAGE for one that does not, so adding with F3 is all that is offered.
    EXPECT_EQ(empty.componentCount(), 1);
    EXPECT_EQ(empty.softButtons[0].type, SOFTKEY_IMAGE);
    EXPECT_EQ(empty.softButtons[1].type, SOFTKEY_IMAGE);
    EXPECT_EQ(empty.softButtons[2].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(empty.softButtons[3].type, SOFTKEY_IMAGE);
    EXPECT_EQ(empty.helpPage, 22);

    // A tile by kind, id and parameter; an unknown kind shows the empty entry.
    setModel(1, {BOX, {DISPLAYED_TILE, 9999, 0}, {6, 7, 0}});
    FormDisplayedTimers form;
    ASSERT_EQ(form.itemBoxes.count, 3u);
    // A row's box holds an index into choices, not the item itself, so the shown entry is looked
    // up through it.
    const TimerTelemList& shown = form.choices.data[form.itemBoxes.data[0]->index];
    EXPECT_EQ(shown.flags & DISPLAYED_KIND_MASK, DISPLAYED_TILE);
    EXPECT_EQ(shown.id, 7);
    EXPECT_EQ(form.itemBoxes.data[1]->index, 0);
    // Id 7 does exist among the tiles, but the kind 6 does not match, so the id alone must not
    // select an entry.
    EXPECT_EQ(form.itemBoxes.data[2]->index, 0);
    ASSERT_TRUE(form.setFocus(true, 3));
    // Called by hand because no harness loop is running to report the move; the soft keys are then
    // read for row 3.
    form.selectedIndexChanged(&form);
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_IMAGE);  // the last row
    EXPECT_EQ(form.softButtons[1].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(form.softButtons[3].type, SOFTKEY_ICON_ALT);

    setModel(1, {});
    for (int i = 0; i < 40; ++i)
        config.model.flightModes[0].displayedItems.append(SINGLE);
    // With 40 items in the list F3 is shown as inactive.
    FormDisplayedTimers full;
    EXPECT_EQ(full.softButtons[2].type, SOFTKEY_IMAGE);
}

// F3 appends a row and opens the picker at once. A chosen tile leads to the double-size question,
// except for the terminal box, whose size depends on the HF-Double flag: no size options without
// it, two with it.
TEST(DisplayedTimers, F3AddsARowOpensThePickerAndAsksForDoubleSize)
{
    struct Case {
        const char* name;
        bool hfDouble;
        uint8_t pickKind;  // 0: the picker is left without a choice
        int32_t pickId;
        ButtonCode answer;
        int asked;
        uint8_t flags;  // the stored item
        int sizeCount;  // the row's size options
    };
    const Case cases[] = {
        {"left unchosen", false, 0, -1, KEY_5, 0, 0, 2},
        {"a tile, Yes", false, DISPLAYED_TILE, 1, KEY_5, 1, DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 2},
        {"a tile, No", false, DISPLAYED_TILE, 1, KEY_1, 1, DISPLAYED_TILE, 2},
        {"the terminal box asks nothing", false, DISPLAYED_TILE, 7, KEY_5, 0, DISPLAYED_TILE, 0},
        {"the terminal box with HF-Double", true, DISPLAYED_TILE, 7, KEY_5, 0, DISPLAYED_TILE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        setModel(1, {}, false, c.hfDouble);
        int asked = 0;
        if (c.pickKind) {
            answerPicker(h, [&c](const TimerTelemList& e) {
                return (e.flags & DISPLAYED_KIND_MASK) == c.pickKind && e.id == c.pickId;
            });
        } else {
            // Closing the picker without a result leaves the new row in the list with flags 0 and
            // id -1, and no question follows.
            h.onPause = []() {
                if (dynamic_cast<FormInputTelemetry*>(Harness::top()))
                    Form::removeForm();  // Esc on the category list
            };
        }
        // Installed after the picker hook so that both run, the picker's first.
        answerDialogs(h, c.answer, &asked);
        auto* form = new FormDisplayedTimers();
        uint32_t formSerial = 0;
        h.press(KEY_3, 100, 40);
        h.press(KEY_5, 1500, 40);
        // A copy of the chain built so far. The new hook calls it through a reference, which holds
        // because h.run returns before this scope ends.
        auto onPause = h.onPause;
        h.onPause = [&]() {
            onPause();
            // Falls between the answers and the F5 at 1500 ms that closes the screen, so the row
            // is inspected while the form still exists.
            if (h.now() == 1400 && Harness::top()) {
                formSerial = Harness::topSerial();
                auto* f = dynamic_cast<FormDisplayedTimers*>(Harness::top());
                // A failing ASSERT leaves just this lambda, not the test; the checks after the run
                // still follow.
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(f->sizeBoxes.count, 1u);
                EXPECT_EQ(f->sizeBoxes.data[0]->count, c.sizeCount);
                EXPECT_EQ(f->softButtons[3].type, SOFTKEY_ICON_ALT);
            }
        };
        h.run(form, 200);
        // Stays 0 if the block at 1400 ms was never entered, so this proves that the checks inside
        // it had a form to look at.
        EXPECT_NE(formSerial, 0u);
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(itemsOf(0).count, 1u);
        EXPECT_EQ(itemsOf(0).data[0].flags, c.flags);
        EXPECT_EQ(itemsOf(0).data[0].id, c.pickId);
    }
}

// Runs the same steps with No and with Yes. The question has to appear once either way, and only
// Yes may set the common flag and overwrite the other lists.
TEST(DisplayedTimers, TheScopeButtonAsksBeforeMakingTheListsCommon)
{
    for (ButtonCode answer : {KEY_1, KEY_5}) {
        const bool yes = answer == KEY_5;
        SCOPED_TRACE(yes ? "Yes" : "No");
        Harness h;
        setModel(3, {SINGLE});
        // Two items here against one in the other flight modes, so a copy shows in the count as
        // well as in the first item's flags.
        config.model.flightModes[0].displayedItems = listOf({BOX, DOUBLE});
        int asked = 0;
        answerDialogs(h, answer, &asked);
        const Image* image = nullptr;
        auto onPause = h.onPause;
        h.onPause = [&]() {
            onPause();
            // Overwritten at each pause while the screen is on top, so what remains is the picture
            // shown last before Esc, after the question was answered.
            if (auto* f = dynamic_cast<FormDisplayedTimers*>(Harness::top()))
                image = f->scopeButton->image;
        };
        auto* form = new FormDisplayedTimers();
        EXPECT_EQ(form->scopeButton->image, &Images::Single);
        ASSERT_TRUE(form->setFocus(true, 0));
        tap(h, 100, {KEY_ENTER});
        h.press(KEY_ESC, 1500, 40);
        h.run(form, 200);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ((config.model.commonFlags & COMMON_G_TELEM) != 0, yes);
        EXPECT_EQ(image, yes ? &Images::Global : &Images::Single);
        // After Yes flight modes 1 and 2 hold the two items of mode 0; after No they keep their
        // one single.
        for (int m = 1; m < 3; ++m) {
            ASSERT_EQ(itemsOf(m).count, yes ? 2u : 1u) << m;
            EXPECT_EQ(itemsOf(m).data[0].flags, yes ? BOX.flags : SINGLE.flags) << m;
        }
    }
}

TEST(DisplayedTimers, CommonModeMovesInEveryListHoldingBothItemsAndWritesEqualLengthsOnly)
{
    Harness h;
    setModel(3, {SINGLE, BOX, DOUBLE}, true);
    // This list holds neither of the two items being swapped and has another length, so both the
    // move and the later edit must pass it by.
    config.model.flightModes[2].displayedItems = listOf({LUA});
    auto* form = new FormDisplayedTimers();
    // Row 2 is item 1, the terminal box; F2 swaps it with the single above it, giving BOX, SINGLE,
    // DOUBLE in flight modes 0 and 1.
    ASSERT_TRUE(form->setFocus(true, 2));
    h.press(KEY_2, 100, 40);  // item 2 up
    h.press(KEY_ESC, 400, 40);
    h.run(form, 100);
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(itemsOf(m).data[0].id, BOX.id) << m;
        EXPECT_EQ(itemsOf(m).data[1].id, SINGLE.id) << m;
    }
    EXPECT_EQ(itemsOf(2).count, 1u);

    // An edit of row 1 goes into the lists of the shown one's length only.
    config.model.modelFlags |= MODEL_HF_DOUBLE;  // the terminal box's "VD 2"
    FormDisplayedTimers again;
    ASSERT_TRUE(again.setFocus(true, 1));
    again.sizeBoxes.data[0]->setIndex(1);
    // The changed box is passed as the sender, standing in for the key press that would report the
    // edit.
    again.changedCallback(again.sizeBoxes.data[0]);
    EXPECT_EQ(itemsOf(0).data[0].flags, BOX.flags | DISPLAYED_DBL_SIZE);
    EXPECT_EQ(itemsOf(1).data[0].flags, BOX.flags | DISPLAYED_DBL_SIZE);
    // One item against the three of the shown list: the edit is not written, although common mode
    // is on.
    EXPECT_EQ(itemsOf(2).data[0].flags, LUA.flags);
}

// The list goes from SINGLE, BOX, DOUBLE to BOX, SINGLE, DOUBLE with F1, then to BOX, DOUBLE with
// F4. The delete hits the moved item only because the focus went with it from row 1 to row 2.
TEST(DisplayedTimers, F1MovesDownF4DeletesAndTheFocusStaysOnTheMovedItem)
{
    Harness h;
    setModel(2, {SINGLE, BOX, DOUBLE});
    auto* form = new FormDisplayedTimers();
    ASSERT_TRUE(form->setFocus(true, 1));
    int focusAfterMove = -1;
    h.onPause = [&]() {
        // Read between F1 at 100 ms and F4 at 400 ms; later the delete could have changed the
        // focus again.
        if (h.now() == 300)
            focusAfterMove = Harness::top()->focusedIndex;
    };
    h.press(KEY_1, 100, 40);
    h.press(KEY_4, 400, 40);
    h.press(KEY_ESC, 700, 40);
    h.run(form, 100);
    EXPECT_EQ(focusAfterMove, 2);
    // Moved item 1 down, then deleted it from row 2; the other flight mode is untouched.
    ASSERT_EQ(itemsOf(0).count, 2u);
    EXPECT_EQ(itemsOf(0).data[0].id, BOX.id);
    EXPECT_EQ(itemsOf(0).data[1].flags, DOUBLE.flags);
    // Common mode is off, so neither the move nor the delete may reach flight mode 1.
    EXPECT_EQ(itemsOf(1).count, 3u);
}

// The callback reports true when it has taken over a new flight mode and false otherwise. The last
// call checks that one change is reported once: the screen has remembered mode 1 and does not
// rebuild again.
TEST(DisplayedTimers, FollowsTheActiveFlightModeOnItsTimer)
{
    Harness h;
    setModel(2, {SINGLE});
    config.model.flightModes[1].displayedItems = listOf({BOX, DOUBLE, SINGLE});
    FormDisplayedTimers form;
    EXPECT_EQ(form.getTimeout(), 100);
    EXPECT_FALSE(form.timerCallback());
    config.model.actualFlightMode = 1;
    EXPECT_TRUE(form.timerCallback());
    EXPECT_EQ(form.flightModeIndex, 1);
    EXPECT_EQ(form.itemBoxes.count, 3u);
    EXPECT_FALSE(form.timerCallback());
}

// A sensor tile whose sensor the list lacks shows "..."; marking it double keeps its sensor,
// whether the list was cleared for a new detection or the sensor is reported after opening.
TEST(DisplayedTimers, TheSizeChoiceKeepsASensorTheChoicesLack)
{
    constexpr uint32_t SENSOR = 0x00B20002;
    const TimerTelemList tile{DISPLAYED_TELEMETRY, int32_t(SENSOR), 3};
    for (const bool appearsWhileOpen : {false, true}) {
        SCOPED_TRACE(appearsWhileOpen ? "reported while open" : "list cleared");
        Harness h;
        // Common mode with two lists of equal length, so the edit is written to both and both can
        // be checked for the sensor.
        setModel(2, {SINGLE, tile}, true);
        // Cleared before the form is built, so its choices are made without the sensor and the row
        // falls back to index 0.
        config.model.telemDetect.clear();
        FormDisplayedTimers form;
        // Added after the form has built its choices: the model then knows the sensor while the
        // row still shows index 0. Storing the entry at that index would lose the sensor in this
        // case too.
        if (appearsWhileOpen) {
            config.model.telemDetect.append(Telemetry(SENSOR, 0));
            config.model.telemDetect.append(Telemetry(SENSOR, 3));
            config.model.telemDetect.sort();
        }
        ASSERT_TRUE(form.setFocus(true, 2));
        EXPECT_EQ(form.itemBoxes.data[1]->index, 0);
        form.sizeBoxes.data[1]->setIndex(1);
        form.changedCallback(form.sizeBoxes.data[1]);
        for (int mode = 0; mode < 2; ++mode) {
            // The double-size flag is the one thing that may change; id and parameter 3 have to
            // come from the stored item, not from the choice shown.
            const TimerTelemList& item = itemsOf(mode).data[1];
            EXPECT_EQ(item.flags, DISPLAYED_TELEMETRY | DISPLAYED_DBL_SIZE) << mode;
            EXPECT_EQ(item.id, int32_t(SENSOR)) << mode;
            EXPECT_EQ(item.param, 3) << mode;
        }
    }
}

}  // namespace test_formdisplayedtimers
