// The timers list and the timer editor in the harness: the rows, soft keys and focus after adding
// and deleting, the editor's fill (which must not restart the timer), each edit writing the whole
// timer and restarting it, the vibration row per sound profile and list, the flight-mode binding by
// id, the live time on F1, and stored values the choices do not offer.

#include "formharness.h"
#include "forms/formtimers.h"
#include "forms/formtimersedit.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/timebox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_formtimers {

using formharness::Harness;

namespace {

// `count` timers labelled "T<i>", counting down from i minutes, each part-way with two laps.
void makeTimers(int count)
{
    // Everything goes into the global model, so a test has to create its Harness first and fill
    // the timers afterwards, as the tests below do.
    Model& m = config.model;
    m.timers.clear();
    for (int i = 0; i < count; i++) {
        Timer t;
        t.label.assign(("T" + std::to_string(i)).c_str());
        t.initTime = 60000 * (i + 1);
        // The part-way time and the two laps are markers. A restart sets the time back to the
        // initial value and the lap count to -1, so 5000 and 2 still standing at the end mean that
        // the timer was left alone.
        t.time = 5000;
        t.lapCount = 2;
        t.laps[0] = t.laps[1] = 77;
        m.timers.append(t);
        // The id is written into the stored element after the append and runs one ahead of the
        // index: timer 0 has id 1, timer 1 has id 2.
        m.timers.data[i].id = int16_t(i + 1);
    }
}

// A copy of what the list shows, taken while the form is open and compared after the run. The
// focus starts at -2 because -1 is a real result, an empty list with nothing focused; a probe that
// did not run therefore cannot pass for one.
struct ListView {
    std::vector<std::string> numbers, labels, kinds;
    int focused = -2;
    int32_t add = -1, del = -1, edit = -1;
};

// Depends on the row layout: child 0 is the number, child 1 the label, child 2 the link to the
// editor. The casts are unchecked, so a change to the order or the types of these children has to
// be made here too. Soft button n is key F(n+1), which makes 1, 2 and 3 the keys F2, F3 and F4.
ListView read(FormTimers& form)
{
    ListView v;
    for (int r = 0; r < form.componentCount(); r++) {
        auto* row = static_cast<Row*>(form.getComponent(r));
        v.numbers.push_back(static_cast<Label*>(row->children[0])->text.text);
        v.labels.push_back(static_cast<Label*>(row->children[1])->text.text);
        auto* link = static_cast<LinkSmall*>(row->children[2]);
        // The arrow is a flag and not part of the text, so it is spelled out as ">>" to let one
        // string comparison cover both.
        v.kinds.push_back(std::string(link->text.text) + ((link->flags & LinkSmall::FLAG_ARROW) ? ">>" : ""));
    }
    v.focused = form.focusedIndex;
    v.add = form.softButtons[1].type;
    v.del = form.softButtons[2].type;
    v.edit = form.softButtons[3].type;
    return v;
}

}  // namespace

// Each case plays its keys on a fresh list and compares the rows, the focus and the key styles
// with the table. In "UU 3 5" the focus goes from row 0 to row 2, F3 asks and 5 answers Yes: T2
// goes, and the focus falls back to row 1, the new last one. With 1 as the answer all three rows
// stay and the focus remains on row 2.
TEST(TimersList, RowsSoftKeysAndFocusFollowAddAndDelete)
{
    struct Case {
        const char* name;
        int timers;
        const char* keys;
        std::vector<std::string> labels;
        int focused;
        bool addActive, rowKeysActive;
    };
    const Case cases[] = {
        {"no timers: empty list, F3 and F4 greyed", 0, "", {}, -1, true, false},
        {"F2 adds row 1 and focuses it", 0, "2", {"..."}, 0, true, true},
        {"F2 below ten adds at the end", 2, "2", {"T0", "T1", "..."}, 2, true, true},
        {"ten timers: F2 greyed and does nothing", 10, "2", {}, 0, false, true},
        {"deleting the last row focuses the new last", 3, "UU 3 5", {"T0", "T1"}, 1, true, true},
        {"No keeps the timer", 3, "UU 3 1", {"T0", "T1", "T2"}, 2, true, true},
        {"deleting the only timer leaves nothing focused", 1, "3 5", {}, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        makeTimers(c.timers);
        ListView v;
        auto* form = new FormTimers();
        playAndProbe(h, form, c.keys, [&] { v = read(*form); });
        // The ten-timer case leaves its label list empty in the table, so the number of rows is
        // checked instead: still ten after F2.
        if (c.timers == 10) {
            EXPECT_EQ(v.labels.size(), 10u);
        } else {
            EXPECT_EQ(v.labels, c.labels);
        }
        EXPECT_EQ(v.focused, c.focused);
        // An active F2 or F3 has the type SOFTKEY_ICON_ALT and a greyed one SOFTKEY_IMAGE; F4
        // carries text and has a pair of types of its own. F3 and F4 share one flag because both
        // need a focused row.
        EXPECT_EQ(v.add, c.addActive ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
        EXPECT_EQ(v.del, c.rowKeysActive ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
        EXPECT_EQ(v.edit, c.rowKeysActive ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT);
        // Ties the screen to the model: a row added or removed on the form alone would make the
        // two counts differ.
        EXPECT_EQ(int(config.model.timers.count), int(v.labels.size()));
    }
}

TEST(TimersList, ANewTimerIsNumberedBlankFilledAndGetsAMainScreenTile)
{
    Harness h;
    makeTimers(0);
    ListView v;
    auto* form = new FormTimers();
    playAndProbe(h, form, "2", [&] { v = read(*form); });
    h.saveFrame("timers_added");
    ASSERT_EQ(v.numbers.size(), 1u);
    EXPECT_EQ(v.numbers[0], " 1");
    EXPECT_EQ(v.labels[0], Locale::get(25)->text);
    // The link's own text ends in a space, which is why the expected string has one before the
    // ">>" that read() appends.
    EXPECT_EQ(v.kinds[0], std::string(Locale::get(154)->text) + " >>");
    const int16_t id = config.model.timers.data[0].id;
    bool tiled = false;
    // Looks through the first 40 places of display list 0. The kind is compared along with the id,
    // since an item of another kind may carry the same number; places without an item are skipped.
    for (int i = 0; i < 40; i++)
        if (const TimerTelemList* item = config.model.getDisplayedItem(short(i), 0))
            tiled = tiled || ((item->flags & DISPLAYED_KIND_MASK) == DISPLAYED_TIMER && item->id == id);
    EXPECT_TRUE(tiled);
}

TEST(TimersList, EnterAndF4OpenTheEditorOfTheFocusedTimerAndTheListShowsTheEdit)
{
    // U moves the focus to the second timer, then Enter or F4 opens it. Index 1 in the editor
    // shows that the focused row was passed on and not simply the first; -1 would mean that no
    // editor was on top.
    for (const char* keys : {"U E", "U 4"}) {
        SCOPED_TRACE(keys);
        Harness h;
        makeTimers(2);
        int editing = -1;
        playAndProbe(h, new FormTimers(), keys, [&] {
            auto* editor = dynamic_cast<FormTimersEdit*>(Harness::top());
            editing = editor ? editor->index : -1;
        });
        EXPECT_EQ(editing, 1);
    }
    // Esc closes the editor; the list is rebuilt from the model.
    Harness h;
    makeTimers(1);
    ListView v;
    auto* form = new FormTimers();
    playAndProbe(h, form, "E X", [&] {
        // The label changes in the model alone, without the editor, so the new text can reach the
        // row only if buildMenu() reads the model again.
        config.model.timers.data[0].label.assign("Edited");
        form->buildMenu();
        v = read(*form);
    });
    EXPECT_EQ(v.labels, std::vector<std::string>{"Edited"});
}

namespace {

// Flight modes with ids 1, 3 and 5, named "Normal", "Thermal", "Speed".
void makeFlightModes()
{
    Model& m = config.model;
    const char* names[] = {"Normal", "Thermal", "Speed"};
    m.flightModeCount = 3;
    for (int k = 0; k < 3; k++) {
        // The ids 1, 3 and 5 differ from the indexes 0, 1 and 2 on purpose: a binding that stored
        // or looked up an index in place of an id would pick another mode or none.
        m.flightModes[k].id = int16_t(2 * k + 1);
        m.flightModes[k].label.assign(names[k]);
    }
}

struct EditorView {
    std::string label, f1, type, report, vibration, reset, mode;
    int32_t initial = -1, target = -1;
    bool vibrationShown = false;
};

// Reads the texts the user would see rather than the option indexes, so a choice filled in the
// wrong order is noticed as well.
EditorView read(FormTimersEdit& form)
{
    EditorView v;
    v.label = form.labelBox->text.text;
    v.initial = form.initialBox->getValue();
    v.target = form.targetBox->getValue();
    auto option = [](Selectbox* box) {
        const char* text = box->optionText(box->index);
        // optionText() may give null, and a std::string must not be built from a null pointer,
        // hence the substitute text.
        return std::string(text ? text : "(none)");
    };
    v.type = option(form.typeBox);
    v.report = option(form.reportBox);
    v.vibration = option(form.vibrationBox);
    v.reset = option(form.resetTypeBox);
    v.mode = option(form.modeBox);
    v.vibrationShown = form.vibrationRow->isVisible();
    v.f1 = form.softButtons[0].text->text;
    return v;
}

// Runs the editor on one timer and returns what it showed after the keys. The view is read only
// while the editor itself is on top; if the keys leave another form there, the defaults come back,
// with -1 for both times.
EditorView runEditor(Harness& h, const char* keys, int index = 0)
{
    EditorView v;
    auto* form = new FormTimersEdit(nullptr, index);
    playAndProbe(h, form, keys, [&] {
        if (Harness::top() == form)
            v = read(*form);
    });
    return v;
}

}  // namespace

TEST(TimerEditor, FillingShowsTheTimerWithoutRestartingIt)
{
    Harness h;
    makeFlightModes();
    makeTimers(1);
    Timer& t = config.model.timers.data[0];
    t.label.assign("Glider");
    t.initTime = 600000;
    t.destTime = 30000;
    // One byte holds the timer type in its low bits and the report type above TIMER_REPORT_SHIFT.
    // The shift binds tighter than the |, so no brackets are needed. The flags byte below is
    // packed the same way from the reset type, the vibration choice and the switch state.
    t.type = TIMER_LAPS | REPORT_BEEP2 << TIMER_REPORT_SHIFT;
    t.flags = uint8_t(RESET_LONG | VIB_SOUND_ONLY << TIMER_VIB_SHIFT | TIMER_SWITCH_WAS_ON);
    t.modeBinding = 3;
    config.model.runState = 0;  // the timer stays where it is
    const EditorView v = runEditor(h, "");
    EXPECT_EQ(v.label, "Glider");
    EXPECT_EQ(v.initial, 600000);
    EXPECT_EQ(v.target, 30000);
    EXPECT_EQ(v.type, Locale::get(170)->text);
    EXPECT_EQ(v.report, Locale::get(179)->text);
    EXPECT_EQ(v.vibration, Locale::get(713)->text);
    EXPECT_EQ(v.reset, Locale::get(176)->text);
    EXPECT_EQ(v.mode, "Thermal");  // bound by id 3, the second flight mode
    // A restart would have left a lap count of -1, so the untouched laps show that filling the
    // boxes was not taken for an edit.
    EXPECT_EQ(t.lapCount, 2);
    EXPECT_EQ(t.laps[1], 77);
}

// In each key string the first run of U walks to the row, E opens its choice, the next U step
// through the options and the last E commits. For the flight mode one step gives -1, "only
// displayed", and four steps reach the third mode, whose stored value is its id 5 and not its
// index 2.
TEST(TimerEditor, EveryEditWritesTheWholeTimerAndRestartsIt)
{
    struct Case {
        const char* name;
        const char* keys;
        std::function<void(const Timer&)> check;
    };
    const Case cases[] = {
        {"timer type stepped to free-running", "UUU E U E",
         [](const Timer& t) { EXPECT_EQ(t.getType(), TIMER_FREE_RUNNING); }},
        {"report type stepped to beep 1", "UUUU E U E",
         [](const Timer& t) { EXPECT_EQ(t.type >> TIMER_REPORT_SHIFT, REPORT_BEEP1); }},
        {"reset type long", "UUUUUUU E U E", [](const Timer& t) { EXPECT_EQ(t.getResetType(), RESET_LONG); }},
        {"only displayed stores -1", "UUUUUUUU E U E", [](const Timer& t) { EXPECT_EQ(t.modeBinding, -1); }},
        {"a flight mode stores its id", "UUUUUUUU E U U U U E",
         [](const Timer& t) { EXPECT_EQ(t.modeBinding, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        makeFlightModes();
        makeTimers(1);
        // With the timer stopped, the time found afterwards comes from the restart alone; a
        // running one would have moved on from 60000 during the run.
        config.model.runState = 0;
        config.model.modelChanged = 0;
        runEditor(h, c.keys);
        const Timer& t = config.model.timers.data[0];
        c.check(t);
        // An edit writes back all boxes and not just the changed one, so the label and the initial
        // time must survive it. The time goes from 5000 to 60000 and the lap count from 2 to -1.
        EXPECT_STREQ(t.label.text, "T0");
        EXPECT_EQ(t.initTime, 60000);
        EXPECT_EQ(t.time, 60000) << "restarted at the initial value";
        EXPECT_EQ(t.lapCount, -1) << "laps cleared";
        EXPECT_EQ(config.model.modelChanged, 1);
    }
}

TEST(TimerEditor, ALabelEditIsCutAtFifteenCharactersOnCharacterBoundaries)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Fifteen four-byte characters do not fit the 45 bytes of the slot: eleven do.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // Fifteen characters of four bytes make 60 bytes. Eleven take 44 of the 45, and a twelfth
    // would need 48; a cut at byte 45 would leave one stray byte of it. Both strings must outlive
    // the table, which keeps pointers into them.
    std::string fifteen, eleven;
    for (int i = 0; i < 15; i++)
        fifteen += emoji;
    for (int i = 0; i < 11; i++)
        eleven += emoji;
    const Case cases[] = {{"Thermal", "Thermal"}, {fifteen.c_str(), eleven.c_str()}};
    for (const Case& c : cases) {
        Harness h;
        makeTimers(1);
        config.model.runState = 0;
        auto* form = new FormTimersEdit(nullptr, 0);
        playAndProbe(h, form, "", [&] {
            // The text is put into the box directly and the callback called by hand, which takes
            // the place of typing and tests the storing alone.
            form->labelBox->text.assign(c.typed);
            form->changedCallback(form->labelBox);
        });
        const Timer& t = config.model.timers.data[0];
        EXPECT_STREQ(t.label.text, c.stored);
        EXPECT_EQ(t.time, 60000);
        EXPECT_EQ(t.lapCount, -1);
    }
}

TEST(TimerEditor, TimesPastNinetyNineHoursAreStoredAndShownAtTheTimersLimit)
{
    struct Case {
        int32_t typed, stored;  // ms, into both time boxes
    };
    // This is 359999000 ms, which still fits an int32_t. It lies above TIMER_LIMIT, so the first
    // two cases are cut to the limit, each with its own sign. The limit itself, one second less
    // than it and a plain hour pass unchanged.
    constexpr int32_t MAX_BOX = 99 * 3600000 + 59 * 60000 + 59000;  // 99:59:59
    const Case cases[] = {
        {MAX_BOX, TIMER_LIMIT},     {-MAX_BOX, -TIMER_LIMIT},
        {TIMER_LIMIT, TIMER_LIMIT}, {-(TIMER_LIMIT - 1000), -(TIMER_LIMIT - 1000)},
        {3600000, 3600000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Harness h;
        makeTimers(1);
        config.model.runState = 0;
        auto* form = new FormTimersEdit(nullptr, 0);
        EditorView v;
        playAndProbe(h, form, "", [&] {
            form->initialBox->setValue(c.typed);
            form->changedCallback(form->initialBox);
            form->targetBox->setValue(c.typed);
            form->changedCallback(form->targetBox);
            // Read after both callbacks, so the view shows whether the limited value was put back
            // into the boxes as well as into the timer.
            v = read(*form);
        });
        const Timer& t = config.model.timers.data[0];
        EXPECT_EQ(t.initTime, c.stored);
        EXPECT_EQ(t.destTime, c.stored);
        // The restart takes the initial time after it was limited, so the running time must not
        // hold the typed value either.
        EXPECT_EQ(t.time, c.stored);
        EXPECT_EQ(v.initial, c.stored);
        EXPECT_EQ(v.target, c.stored);
    }
}

// The row depends on two things: the sound profile and report type must lead to a list, and that
// list must have an item that vibrates. SOUND_VOICE with REPORT_BEEP1 fails the first despite
// vibration 3, and REPORT_BEEP2 with vibration 0 fails the second.
TEST(TimerEditor, TheVibrationRowShowsOnlyForAListWithAVibrationPattern)
{
    struct Case {
        const char* name;
        int32_t profile;
        ReportType report;
        uint8_t vibration;  // of the one item of every list
        bool shown;
    };
    const Case cases[] = {
        {"no report", SOUND_BEEP_VOICE, REPORT_NONE, 3, false},
        {"beep list with vibration", SOUND_BEEP, REPORT_BEEP1, 3, true},
        {"beep list without vibration", SOUND_BEEP, REPORT_BEEP2, 0, false},
        {"beep list the voice profile lacks", SOUND_VOICE, REPORT_BEEP1, 3, false},
        {"voice list (up) with vibration", SOUND_VOICE, REPORT_VOICE2, 1, true},
        {"quiet profile", SOUND_QUIET, REPORT_VOICE1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        makeTimers(1);
        config.soundProfile = c.profile;
        AudioItem item;
        item.time = 10;
        item.vib = c.vibration;
        // All four lists get the same item, so a hidden row cannot come from a list that merely
        // happened to be empty.
        for (Vector<AudioItem>* list :
             {&config.timerListB1, &config.timerListB2, &config.timerListV, &config.timerListV2})
            list->append(item);
        config.model.timers.data[0].type = uint8_t(c.report << TIMER_REPORT_SHIFT);
        EXPECT_EQ(runEditor(h, "").vibrationShown, c.shown);
    }
}

TEST(TimerEditor, ChoosingNoReportHidesTheVibrationRow)
{
    Harness h;
    makeTimers(1);
    config.soundProfile = SOUND_BEEP;
    AudioItem item;
    item.vib = 2;
    config.timerListB1.append(item);
    config.model.timers.data[0].type = uint8_t(REPORT_BEEP1 << TIMER_REPORT_SHIFT);
    // Four U reach the report row and D steps back from beep 1 to no report. The beep list
    // vibrates, so the row is there at the start and it is the edit that has to hide it.
    const EditorView v = runEditor(h, "UUUU E D E");
    EXPECT_EQ(v.report, Locale::get(16)->text);
    EXPECT_FALSE(v.vibrationShown);
    EXPECT_EQ(config.model.timers.data[0].type >> TIMER_REPORT_SHIFT, REPORT_NONE);
    h.saveFrame("timer_editor_no_report");
}

TEST(TimerEditor, FOneShowsMinutesAndSecondsOnlyFromTheFirstTick)
{
    Harness h;
    makeTimers(1);
    config.model.runState = 0;
    // 3725 s are 1 h, 2 min and 5 s. F1 drops the hour, which leaves "02:05".
    config.model.timers.data[0].time = 3725000;  // 1 h 02 min 05 s
    {
        // This editor is built but not run, so no tick has reached it and F1 is still blank.
        FormTimersEdit before(nullptr, 0);
        EXPECT_STREQ(before.softButtons[0].text->text, "");
    }
    const EditorView v = runEditor(h, "");
    EXPECT_EQ(v.f1, "02:05");
}

TEST(TimerEditor, StoredValuesTheChoicesDoNotOfferShowAsNumbersAndAreKept)
{
    Harness h;
    makeFlightModes();
    makeTimers(1);
    config.model.runState = 0;
    Timer& t = config.model.timers.data[0];
    t.type = uint8_t(7 | 9 << TIMER_REPORT_SHIFT);
    t.flags = uint8_t(2 | 3 << TIMER_VIB_SHIFT | TIMER_SWITCH_WAS_ON);
    t.modeBinding = 55;  // no flight mode has this id
    config.soundProfile = SOUND_BEEP_VOICE;
    AudioItem item;
    item.vib = 1;
    // The beep list does vibrate here, so the row is hidden because of report type 9 and not for
    // want of a pattern.
    config.timerListB1.append(item);
    auto* form = new FormTimersEdit(nullptr, 0);
    EditorView v;
    playAndProbe(h, form, "", [&] {
        // The view is taken first, then an unrelated box is edited. That edit writes the whole
        // timer, so every value outside the choices passes through the boxes and has to come back
        // unchanged: type 7, report 9, vibration 3, reset 2, mode 55.
        v = read(*form);
        form->initialBox->setValue(120000);
        form->changedCallback(form->initialBox);
    });
    EXPECT_EQ(v.type, "7");
    EXPECT_EQ(v.report, "9");
    EXPECT_EQ(v.vibration, "3");
    EXPECT_EQ(v.reset, "2");
    EXPECT_EQ(v.mode, "55");
    EXPECT_FALSE(v.vibrationShown);  // no list behind an unknown report type
    EXPECT_EQ(t.initTime, 120000);
    EXPECT_EQ(t.type, uint8_t(7 | 9 << TIMER_REPORT_SHIFT));
    // The comparison masks out TIMER_SWITCH_WAS_ON and covers just the reset and vibration bits.
    EXPECT_EQ(t.flags & (TIMER_RESET_MASK | TIMER_VIB_MASK), 2 | 3 << TIMER_VIB_SHIFT);
    EXPECT_EQ(t.modeBinding, 55);
}

TEST(TimerEditor, AnIndexNoLongerATimerFillsWritesAndTicksNothing)
{
    Harness h;
    makeTimers(1);
    // Index 4 lies past the single timer. Showing the form and calling its callback must neither
    // add a timer nor write to timer 0, whose time stays at 5000.
    auto* form = new FormTimersEdit(nullptr, 4);
    EditorView v;
    playAndProbe(h, form, "", [&] {
        v = read(*form);
        form->changedCallback(form->labelBox);
    });
    EXPECT_EQ(v.label, "");
    EXPECT_EQ(v.f1, "");
    EXPECT_EQ(config.model.timers.count, 1);
    EXPECT_EQ(config.model.timers.data[0].time, 5000);
}

TEST(TimerScreens, AShortMenuPressOpensHelpPage79)
{
    for (bool editor : {false, true}) {
        Harness h;
        makeTimers(1);
        schedule(h, "M");
        // The cast gives both branches the common type Form*, which the conditional operator needs
        // for two unrelated pointer types.
        Form* form = editor ? static_cast<Form*>(new FormTimersEdit(nullptr, 0)) : new FormTimers();
        h.run(form, 30);
        EXPECT_EQ(formharness::helpPageAsked(), 79) << editor;
    }
}

}  // namespace test_formtimers
