// "Flight Modes" in the harness over models built in the test (one, three, ten flight modes): the
// row order with the default flight mode last, moving, adding through the editor (Yes, No,
// nothing highlighted), the options (announcement, set as default, delete, reset) and the soft
// keys' styles after each key. No model access may be held while a dialog runs.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formflightmode.h"
#include "forms/formflightmodeedit.h"
#include "forms/formflightmodeoptions.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace test_formflightmode {

using formharness::Harness;

namespace {

// A frame's file name of its own: `base`, the test's suite and name and, from the second frame
// of the test on, its number.
std::string frameName(const std::string& base)
{
    static std::map<std::string, int> taken;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = base + "_" + test->test_suite_name() + "_" + test->name();
    const int n = ++taken[name];
    return n == 1 ? name : name + "_" + std::to_string(n);
}

constexpr int SB = 9;

struct Fixture {
    Harness h;

    // `count` flight modes named "FM<index>" with ids 10 + index, delay = index, each but the
    // default switched by Sb at its own threshold (never on), sound "snd<index>".
    explicit Fixture(int count)
    {
        Model& m = config.model;
        m.flightModeCount = uint8_t(count);
        for (int i = 0; i < count; i++) {
            FlightMode& mode = m.flightModes[i];
            if (i > 0)
                mode = m.flightModes[0];
            mode.id = int16_t(10 + i);
            mode.label.assign(("FM" + std::to_string(i)).c_str());
            mode.delay = int16_t(i);
            mode.sw = i > 0 ? controlSwitch(SB, int16_t(-3000 + i)) : SwitchItem();
            std::snprintf(mode.audio, sizeof mode.audio, "snd%d", i);
            mode.aDiffVal = int8_t(i);  // a setting that tells the copies apart
        }
        m.actualFlightMode = 0;
        m.timers.clear();
        modelAccessErrors = 0;
    }

    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < config.model.flightModeCount; i++)
            out.push_back(config.model.flightModes[i].label.text);
        return out;
    }
};

// What the list shows, read while it runs.
struct Shown {
    std::vector<int> indexes;  // flight-mode index of each row
    std::vector<std::string> numbers;
    int focused = -2;
    int32_t f1 = -1, f2 = -1, f3 = -1, f4 = -1;
};

Shown read(FormFlightMode& form)
{
    Shown s;
    for (int r = 0; r < form.list->componentCount(); r++) {
        s.indexes.push_back(form.flightModeOfRow(r));
        auto* row = static_cast<Row*>(form.list->getComponent(r));
        s.numbers.push_back(static_cast<Label*>(row->children[0])->text.text);
    }
    s.focused = form.list->focusedIndex;
    s.f1 = form.softButtons[0].type;
    s.f2 = form.softButtons[1].type;
    s.f3 = form.softButtons[2].type;
    s.f4 = form.softButtons[3].type;
    return s;
}

// Runs the list with `keys`; `after` reads it just before the closing F5.
Shown runList(Fixture& f, const char* keys)
{
    auto* form = new FormFlightMode(nullptr);
    const uint32_t end = schedule(f.h, keys);
    Shown shown;
    const uint32_t openSerial = f.h.manager().formsOpened + 1;
    f.h.onPause = [&] {
        if (f.h.now() == end + 100 && Harness::openForm(openSerial)) {
            shown = read(*form);
            f.h.saveFrame(frameName("flightmodes_" + std::to_string(config.model.flightModeCount)));
        }
    };
    f.h.press(KEY_5, end + 200, 40);
    f.h.run(form, ticksFor(end + 300));
    return shown;
}

}  // namespace

TEST(FlightModeList, RowsShowTheDefaultLastAndTheKeysFollowTheFocus)
{
    struct Case {
        const char* name;
        int count;
        const char* keys;
        std::vector<int> indexes;
        std::vector<std::string> names;  // of the model after the keys
        int focused;
        bool f1, f2, f3;
    };
    const std::vector<std::string> three{"FM0", "FM1", "FM2"};
    const Case cases[] = {
        {"one flight mode: one row numbered 1", 1, "", {0}, {"FM0"}, 0, false, false, true},
        {"three: rows 1, 2, then the default", 3, "", {1, 2, 0}, three, 0, true, false, true},
        {"F1 on row 1 swaps 1 and 2, focus follows",
         3,
         "1",
         {1, 2, 0},
         {"FM0", "FM2", "FM1"},
         1,
         false,
         true,
         true},
        {"F1 on row 2 does nothing", 3, "U 1", {1, 2, 0}, three, 1, false, true, true},
        {"F2 on row 2 swaps back up", 3, "U 2", {1, 2, 0}, {"FM0", "FM2", "FM1"}, 0, true, false, true},
        {"F2 on the default row does nothing", 3, "UU 2", {1, 2, 0}, three, 2, false, false, true},
        {"ten: F3 is inactive", 10, "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, {}, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.count);
        const Shown s = runList(f, c.keys);
        EXPECT_EQ(s.indexes, c.indexes);
        ASSERT_EQ(int(s.numbers.size()), c.count);
        for (int r = 0; r < c.count; r++) {
            const std::string expected = (r < 9 ? " " : "") + std::to_string(r + 1);
            EXPECT_EQ(s.numbers[size_t(r)], expected);
        }
        if (!c.names.empty()) {
            EXPECT_EQ(Fixture::names(), c.names);
        }
        EXPECT_EQ(s.focused, c.focused);
        EXPECT_EQ(s.f1, c.f1 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
        EXPECT_EQ(s.f2, c.f2 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
        EXPECT_EQ(s.f3, c.f3 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
        EXPECT_EQ(s.f4, SOFTKEY_ICON_ALT);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FlightModeList, TheDefaultLosesItsSwitchAndADotSoundShowsOff)
{
    Fixture f(2);
    config.model.flightModes[0].sw = controlSwitch(SB, 100);
    std::strcpy(config.model.flightModes[1].audio, "...");
    auto* form = new FormFlightMode(nullptr);
    EXPECT_FALSE(config.model.flightModes[0].sw.isAssigned());
    EXPECT_TRUE(config.model.flightModes[1].sw.isAssigned());
    auto sound = [&](int row) {
        auto* r = static_cast<Row*>(form->list->getComponent(row));
        return static_cast<Buttonbox*>(r->children[r->childCount - 1])->image;
    };
    EXPECT_EQ(sound(0), &Images::ReproOff);  // "..." is no sound
    EXPECT_EQ(sound(1), &Images::ReproOn);   // the default's "snd0"
    EXPECT_EQ(form->switchBoxes.data[1], nullptr);
    f.h.run(form, ticksFor(schedule(f.h, "5")));
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FlightModeList, EditsOfARowGoIntoItsFlightMode)
{
    Fixture f(3);
    auto* form = new FormFlightMode(nullptr);
    // Row 2 (index 2): enter the row, then the delay box: +3 tenths.
    f.h.run(form, ticksFor(schedule(f.h, "U E U E UUU E X 5")));
    EXPECT_EQ(config.model.flightModes[2].delay, 5);
    EXPECT_EQ(config.model.flightModes[1].delay, 1);
    EXPECT_STREQ(config.model.flightModes[2].label.text, "FM2");
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FlightModeEdit, AddingCopiesOrStartsFreshAndFocusesTheNewRow)
{
    struct Case {
        const char* name;
        const char* keys;  // on the list, then in the editor
        int copiedFrom;    // -1: nothing added; -2: fresh from the default
    };
    const Case cases[] = {
        {"Yes on row 1 duplicates index 1", "3 5", 1},
        {"Yes on the default duplicates it, without a switch", "UU 3 5", 0},
        {"No appends a fresh one from the default", "U 3 3", -2},
        {"Esc adds nothing", "3 X", -1},
        {"F1 adds nothing", "3 1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(3);
        config.model.flightModes[0].sw = SwitchItem();
        const Shown s = runList(f, c.keys);
        const Model& m = config.model;
        if (c.copiedFrom == -1) {
            EXPECT_EQ(m.flightModeCount, 3);
            continue;
        }
        ASSERT_EQ(m.flightModeCount, 4);
        const FlightMode& added = m.flightModes[3];
        EXPECT_EQ(added.id, 13);  // the highest id + 1
        EXPECT_EQ(s.focused, 2);  // the row just above the default row
        EXPECT_EQ(s.indexes, (std::vector<int>{1, 2, 3, 0}));
        if (c.copiedFrom >= 0) {
            const FlightMode& from = m.flightModes[c.copiedFrom];
            EXPECT_STREQ(added.label.text, from.label.text);
            EXPECT_EQ(added.delay, from.delay);
            EXPECT_EQ(added.sw.isAssigned(), from.sw.isAssigned());
            EXPECT_STREQ(added.audio, from.audio);
            EXPECT_EQ(added.aDiffVal, from.aDiffVal);
        } else {
            EXPECT_STREQ(added.label.text, "");
            EXPECT_EQ(added.delay, 0);
            EXPECT_FALSE(added.sw.isAssigned());
            EXPECT_STREQ(added.audio, "");
            EXPECT_EQ(added.aDiffVal, 0);  // the default's settings
            EXPECT_EQ(added.functionSpecs.count, m.flightModes[0].functionSpecs.count);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FlightModeEdit, WithNoFlightModeHighlightedItAppendsWithoutAskingAndCloses)
{
    Fixture f(2);
    auto* editor = new FormFlightModeEdit(nullptr, -1);
    f.h.run(editor, 20);
    EXPECT_EQ(f.h.manager().returnValue, 1);
    EXPECT_EQ(Harness::top(), nullptr);  // closed after its first tick
    ASSERT_EQ(config.model.flightModeCount, 3);
    EXPECT_STREQ(config.model.flightModes[2].label.text, "");
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FlightModeEdit, AtTenFlightModesF3IsNotHandledAndNothingIsAdded)
{
    Fixture f(10);
    auto* form = new FormFlightMode(nullptr);
    EXPECT_FALSE(form->buttonClicked(KEY_3, 0));
    const uint32_t opened = f.h.manager().formsOpened;
    f.h.run(form, ticksFor(schedule(f.h, "3 5")));
    EXPECT_EQ(f.h.manager().formsOpened - opened, 1u);  // no editor opened
    EXPECT_EQ(config.model.flightModeCount, 10);
}

TEST(FlightModeOptions, ActionsAskFirstAndChangeTheListOnlyOnYes)
{
    struct Case {
        const char* name;
        const char* keys;  // on the list (row 2 = index 2 unless said), then in the options
        std::vector<std::string> names;
        int count;
        bool reset;  // the other flight modes took the default's settings
    };
    const std::vector<std::string> three{"FM0", "FM1", "FM2"};
    const Case cases[] = {
        {"set as default, Yes: index 2 becomes 0", "U 4 U E 5", {"FM2", "FM1", "FM0"}, 3, false},
        {"set as default, No", "U 4 U E 1 X", three, 3, false},
        {"delete, Esc", "U 4 UU E X X", three, 3, false},
        {"delete, Yes", "U 4 UU E 5", {"FM0", "FM1"}, 2, false},
        {"reset all, Yes", "U 4 UUU E 5", three, 3, true},
        {"on the default only reset is offered", "UU 4 U E 5", three, 3, true},
        {"F5 on an action row is inert", "U 4 U 5 X", three, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(3);
        Timer bound;
        bound.modeBinding = 12;  // flight mode index 2's id
        config.model.timers.append(bound);
        runList(f, c.keys);
        EXPECT_EQ(Fixture::names(), c.names);
        EXPECT_EQ(config.model.flightModeCount, c.count);
        EXPECT_EQ(config.model.flightModes[1].aDiffVal == 0, c.reset);
        // Deleting flight mode id 12 unbinds the timer that showed only in it.
        EXPECT_EQ(config.model.timers.data[0].modeBinding, c.count == 2 ? 0 : 12);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FlightModeOptions, TheFocusedActionRowShowsItsBarAndEnterRunsIt)
{
    Fixture f(2);
    QImage frame;
    // Up twice from the opening focus: onto "Delete flight mode"; then Enter and Yes delete.
    playAndProbe(
        f.h, new FormFlightModeOptions(nullptr, 1), "UU",
        [&] {
            frame = f.h.frame();
            f.h.saveFrame(frameName("flightmodeoptions"));
        },
        "E 5");
    EXPECT_EQ(config.model.flightModeCount, 1);

    // The focus bar fills the focused row around its caption, and only that row.
    const int height = Font::getFontHeight(Font::getFont(UI_FONT_REGULAR));
    const uint32_t focus = testgui::roleRgb(COLOR_FOCUS);
    const auto bar = [&](LocaleMessages caption) {
        const std::optional<QPoint> at
            = screentext::find(frame, screentext::text(caption), screentext::FORM_BODY);
        return at ? Harness::matching(frame, 0, at->y(), 480, height, focus) : -1;
    };
    EXPECT_GT(bar(MSG_DELETE_FLIGHT_MODE), 200 * height);
    EXPECT_EQ(bar(MSG_SET_DEFAULT_FLIGHT_MODE), 0);
    EXPECT_EQ(bar(MSG_RESET_FLIGHT_MODES), 0);
}

TEST(FlightModeOptions, SoundAndAnnouncementSwitchAreStoredWhereTheyBelong)
{
    Fixture f(2);
    std::strcpy(config.model.flightModes[1].audio, "");
    auto* options = new FormFlightModeOptions(nullptr, 1);
    // One name in the list on the desktop: "...", selected for a name not in it.
    f.h.run(options, ticksFor(schedule(f.h, "E E 5 5")));  // the sound picker: Ok on "..."
    EXPECT_STREQ(config.model.flightModes[1].audio, "...");

    // The switch box edits the model's announcement switch, not the flight mode's.
    const SwitchItem modeSwitch = config.model.flightModes[1].sw;
    config.model.fmAnnounceSwitch = SwitchItem();
    auto* again = new FormFlightModeOptions(nullptr, 1);
    auto* row = static_cast<Row*>(again->getComponent(3));
    auto* box = static_cast<Inputbox*>(row->children[3]);
    box->item = controlSwitch(SB, 500);
    again->selectedIndexChanged(box);
    delete again;
    EXPECT_TRUE(config.model.fmAnnounceSwitch.isAssigned());
    EXPECT_EQ(config.model.flightModes[1].sw.threshold, modeSwitch.threshold);
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FlightModeList, ANameLongerThanItsSlotIsCutAtACharacterBoundary)
{
    Fixture f(2);
    auto* form = new FormFlightMode(nullptr);
    // 15 characters of four bytes each: 60 bytes for a slot of 45.
    std::string name;
    for (int i = 0; i < 15; i++)
        name += "\xF0\x9F\x98\x80";
    Textbox* box = form->nameBoxes.data[0];
    box->text.assign(name.c_str());
    ASSERT_TRUE(form->list->setFocus(true, 0));
    form->changedCallback(box);
    EXPECT_EQ(std::string(config.model.flightModes[1].label.text), name.substr(0, 44));
    f.h.run(form, ticksFor(schedule(f.h, "5")));
    EXPECT_EQ(modelAccessErrors, 0);
}

}  // namespace test_formflightmode
