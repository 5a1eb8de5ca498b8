// "Digital Trim" in the harness over models built in the test: the two pages and their keys, the
// rotary page flip, the mode column by model geometry and function codes, the scope matrix over a
// four-flight-mode model (common, separate, group A, group B, Esc), edits copied within a group,
// a switched trim made common with its switch, stored groups and modes this screen does not
// define, the live value column, the store-and-clear actions reached with F4, and a flight-mode
// change in the tick that turns the page.

#include "formharness.h"
#include "forms/formdigitaltrim.h"
#include "forms/formdigitaltrimsettings.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"

#include "../model/switchtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace test_formdigitaltrim {

using formharness::Harness;

namespace {

struct Fixture {
    Harness h;

    // An aeroplane with aileron, elevator, rudder and throttle; `modes` flight modes, each a copy
    // of the default; trims 1..4 on those functions, 5 and 6 unassigned; step 10 + flight mode.
    explicit Fixture(int modes = 4)
    {
        Model& m = config.model;
        m.modelType = MODEL_AERO;
        m.tailType = 0;
        m.functions.clear();
        for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_THROTTLE}) {
            ModelFunction f;
            f.code = code;
            m.addFunction(f);
        }
        m.flightModeCount = uint8_t(modes);
        const int16_t functions[6] = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_THROTTLE, FUNC_RUDDER, 0, 0};
        for (int i = 0; i < modes; i++) {
            if (i > 0)
                m.flightModes[i] = m.flightModes[0];
            m.flightModes[i].id = int16_t(i);
            for (int t = 0; t < 6; t++) {
                TrimParams& trim = m.flightModes[i].trims[t];
                trim = TrimParams();
                trim.function = functions[t];
                trim.step = int8_t(10 + i);
            }
        }
        for (uint8_t& g : m.gTrims)
            g = 0;
        m.actualFlightMode = 0;
        modelAccessErrors = 0;
    }

    static TrimParams& trim(int mode, int t) { return config.model.flightModes[mode].trims[t]; }
    static std::vector<int> steps(int t)
    {
        std::vector<int> out;
        for (int i = 0; i < config.model.flightModeCount; i++)
            out.push_back(trim(i, t).step);
        return out;
    }
};

// Runs the screen with `keys`, then reads it with `read` while it is still open, then F5.
void runTrims(Fixture& f, const char* keys, const std::function<void(FormDigitalTrim&)>& read = {})
{
    auto* form = new FormDigitalTrim();
    const uint32_t end = schedule(f.h, keys);
    f.h.onPause = [&] {
        if (f.h.now() == end + 100 && Harness::topSerial() == form->openSerial && read)
            read(*form);
    };
    f.h.press(KEY_5, end + 200, 40);
    f.h.run(form, ticksFor(end + 300));
}

}  // namespace

TEST(DigitalTrim, SoftKeysTurnThePagesAndTheRotaryContinuesOnTheOtherPage)
{
    struct Case {
        const char* keys;
        int page;
        int focusedTrim;   // -1: no row
        int focusedChild;  // index in the row, -1: the row itself or none
    };
    const Case cases[] = {
        {"", 1, 0, -1},
        {"1", 1, 0, -1},             // F1 on page 1: nothing
        {"2", 2, 0, -1},             // F2: page 2
        {"2 2", 2, 0, -1},           // F2 on page 2: nothing
        {"2 1", 1, 0, -1},           // back
        {"U E U U", 2, 1, 1},        // past the scope button: the mode choice of the same row
        {"U E U U U D D", 1, 1, 2},  // back before the mode choice: the scope button
        {"UUUU E U U U", 2, 4, 0},   // trim 5: its switch box, function, scope, then page 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Fixture f;
        int page = 0, focusedTrim = -2, focusedChild = -2;
        int32_t f1 = -1, f2 = -1;
        runTrims(f, c.keys, [&](FormDigitalTrim& form) {
            page = form.page;
            focusedTrim = form.rows->focusedIndex;
            focusedChild = focusedTrim >= 0 ? form.trims[focusedTrim].row->focusedIndex : -1;
            f1 = form.softButtons[0].type;
            f2 = form.softButtons[1].type;
        });
        EXPECT_EQ(page, c.page);
        if (c.focusedTrim >= 0) {
            EXPECT_EQ(focusedTrim, c.focusedTrim);
            EXPECT_EQ(focusedChild, c.focusedChild);
        }
        EXPECT_EQ(f1, c.page == 1 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
        EXPECT_EQ(f2, c.page == 1 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(DigitalTrim, TheModeColumnFollowsTheGeometryAndTheFunctionCodes)
{
    struct Case {
        const char* name;
        int32_t type, tail, swash;
        uint8_t heli;
        std::vector<int16_t> functions;  // of trims 1..6
        std::vector<bool> shown;
    };
    const std::vector<int16_t> specials{0, -3, FUNC_TRIM, FUNC_TRIM_ZERO, FUNC_TRIM_SWITCH, FUNC_TRIM_WRAP};
    const Case cases[] = {
        {"none, negative and the special trim functions",
         MODEL_AERO,
         0,
         0,
         0,
         specials,
         {false, false, false, false, false, false}},
        {"plain aeroplane", MODEL_AERO, 0, 0, 0, {1, 2, 3, 4, 5, 6}, {true, true, true, true, true, true}},
        {"V-tail: no rudder mode",
         MODEL_AERO,
         1,
         0,
         0,
         {1, 2, 3, 4, 0, 0},
         {true, true, false, true, false, false}},
        {"delta: no elevator mode",
         MODEL_AERO,
         4,
         0,
         0,
         {1, 2, 3, 4, 0, 0},
         {true, false, true, true, false, false}},
        {"a repeated function: the first only",
         MODEL_AERO,
         0,
         0,
         0,
         {2, 1, 2, 3, 3, 1},
         {true, true, false, true, false, false}},
        {"V-tail rudder twice: neither",
         MODEL_AERO,
         1,
         0,
         0,
         {3, 3, 1, 0, 0, 0},
         {false, false, true, false, false, false}},
        {"transmitter-mixed heli: no roll or elevator",
         MODEL_HELI,
         0,
         1,
         0,
         {8, 9, 4, 10, 0, 0},
         {false, false, true, true, false, false}},
        {"heli with swash type 2",
         MODEL_HELI,
         0,
         2,
         0,
         {8, 9, 4, 10, 0, 0},
         {true, true, true, true, false, false}},
        {"heli flybarless", MODEL_HELI, 0, 1, 1, {8, 9, 4, 10, 0, 0}, {true, true, true, true, false, false}},
        {"general model",
         MODEL_GENERAL,
         1,
         0,
         0,
         {3, 2, 0, 0, 0, 0},
         {true, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1);
        Model& m = config.model;
        m.modelType = c.type;
        m.tailType = c.tail;
        m.swashType = c.swash;
        m.heli = c.heli;
        for (int t = 0; t < 6; t++)
            Fixture::trim(0, t).function = c.functions[size_t(t)];
        std::vector<bool> shown;
        runTrims(f, "2", [&](FormDigitalTrim& form) {
            for (int t = 0; t < 6; t++) {
                shown.push_back(form.trims[t].mode->isVisible());
                EXPECT_NE(form.trims[t].mode->isVisible(), form.trims[t].modeSpacer->isVisible());
            }
        });
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(DigitalTrim, TheScopeChoiceCopiesIntoTheFlightModesOfTheScope)
{
    // Trim 2 in four flight modes with steps 10..13; flight modes 1 and 2 in group A, 3 in B.
    struct Case {
        const char* name;
        uint8_t shownGroup;  // of flight mode 0 before
        const char* keys;    // row 2, into it, the scope button, the choice, its key
        std::vector<int> steps;
        bool common;
        uint8_t groupAfter;
        const Image* image;
    };
    const Case cases[] = {
        {"common", 0, "U E U E D 5", {10, 10, 10, 10}, true, 0, &Images::Global},
        {"separate", 0, "U E U E 5", {10, 11, 12, 13}, false, 0, &Images::Single},
        {"group A", 0, "U E U E U 5", {10, 10, 10, 13}, false, 1, &Images::FM_A},
        {"group B", 0, "U E U E UU 5", {10, 11, 12, 10}, false, 2, &Images::FM_B},
        {"Esc in group A copies again", 1, "U E U E DD X", {10, 10, 10, 13}, false, 1, &Images::FM_A},
        {"F1 in group B copies again", 2, "U E U E U 1", {10, 11, 12, 10}, false, 2, &Images::FM_B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Fixture::trim(0, 1).setGroup(c.shownGroup);
        Fixture::trim(1, 1).setGroup(1);
        Fixture::trim(2, 1).setGroup(1);
        Fixture::trim(3, 1).setGroup(2);
        Fixture::trim(0, 4).step = 77;  // another trim: never copied
        const Image* image = nullptr;
        f.h.clearCalls();
        runTrims(f, c.keys, [&](FormDigitalTrim& form) { image = form.trims[1].scope->image; });
        EXPECT_EQ(Fixture::steps(1), c.steps);
        EXPECT_EQ(config.model.gTrims[1] != 0, c.common);
        EXPECT_EQ(Fixture::trim(0, 1).getGroup(), c.groupAfter);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(Fixture::trim(1, 4).step, 11);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(DigitalTrim, AStepEditReachesTheFlightModesOfTheGroupOrTheShownOne)
{
    struct Case {
        const char* name;
        uint8_t group;  // of trim 2 in flight modes 0 and 3
        bool common;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"separate: the shown flight mode", 0, false, {12, 11, 12, 13}},
        {"group B: every flight mode in group B", 2, false, {12, 11, 12, 12}},
        {"common: every flight mode", 0, true, {12, 12, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Fixture::trim(0, 1).setGroup(c.group);
        Fixture::trim(3, 1).setGroup(c.group);
        config.model.gTrims[1] = c.common;
        Fixture::trim(0, 1).value = 9;  // the whole record goes along
        // Page 2, row 2: the mode choice, then the step box +2.
        runTrims(f, "2 U E U E UU E");
        EXPECT_EQ(Fixture::steps(1), c.steps);
        EXPECT_EQ(Fixture::trim(3, 1).value, c.group || c.common ? 9 : 0);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(DigitalTrim, MakingTrimFiveCommonCopiesItsSwitchToo)
{
    Fixture f;
    config.model.flightModes[0].trimControls[0] = controlSwitch(9, 100);
    Fixture::trim(0, 4).function = FUNC_AILERON;
    // Row 5: its switch box, function choice, scope button; the choice "common".
    runTrims(f, "UUUU E UU E D 5");
    EXPECT_TRUE(config.model.gTrims[4]);
    for (int i = 1; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(config.model.flightModes[i].trimControls[0].isAssigned());
        EXPECT_EQ(Fixture::trim(i, 4).function, FUNC_AILERON);
        EXPECT_FALSE(config.model.flightModes[i].trimControls[1].isAssigned());
    }
}

TEST(DigitalTrim, GroupsAndModesBeyondTheDefinedOnesShowTheirNumberAndStay)
{
    Fixture f(2);
    Fixture::trim(0, 0).modeGroup = uint8_t(5 | (6 << TRIM_MODE_SHIFT));  // group 5, mode 6
    std::string scopeText, modeText;
    const Image* scopeImage = &Images::Global;
    // Page 2: step +1 of trim 1 (mode 6 stays); then the scope choice answered with Esc.
    runTrims(f, "2 E U E U E X 1 E U E X", [&](FormDigitalTrim& form) {
        scopeText = form.trims[0].scope->caption ? form.trims[0].scope->caption->text : "";
        scopeImage = form.trims[0].scope->image;
    });
    EXPECT_EQ(scopeText, "5");
    EXPECT_EQ(scopeImage, nullptr);
    EXPECT_EQ(Fixture::trim(0, 0).step, 11);
    EXPECT_EQ(Fixture::trim(0, 0).getGroup(), 5);
    EXPECT_EQ(Fixture::trim(0, 0).getMode(), 6);
    EXPECT_EQ(Fixture::trim(1, 0).step, 11);  // separate: flight mode 1 keeps its own
    EXPECT_FALSE(config.model.gTrims[0]);

    // The mode column shows the number as its choice.
    Fixture g(1);
    Fixture::trim(0, 0).setMode(7);
    runTrims(g, "2", [&](FormDigitalTrim& form) {
        const Selectbox* mode = form.trims[0].mode;
        modeText = mode->optionText(mode->index) ? mode->optionText(mode->index) : "";
    });
    EXPECT_EQ(modeText, "7");
}

TEST(DigitalTrim, TheLiveColumnFollowsTheTrimsAndF4OpensTheActionsOfTheFocusedTrim)
{
    Fixture f(1);
    config.model.runState = 4;
    std::vector<int> live;
    int actionsTrim = -1;
    auto* form = new FormDigitalTrim();
    const uint32_t end = schedule(f.h, "UU 4 X");
    f.h.onPause = [&] {
        const uint32_t t = f.h.now();
        if (t == 40 || t == 60)
            config.model.trimUp(0);  // what a trim key does
        if (t == 200 && Harness::topSerial() == form->openSerial)
            live.push_back(form->trims[0].value->value);
        // While the actions are open, the trim's stored value changes: the screen reloads it.
        if (Harness::topSerial() != form->openSerial && Fixture::trim(0, 2).stored == 0) {
            Fixture::trim(0, 2).stored = 33;
            actionsTrim = static_cast<FormDigitalTrimSettings*>(Harness::top())->trimIndex;
        }
    };
    int32_t stored = 0;
    f.h.press(KEY_5, end + 300, 40);
    f.h.onPause = [&, previous = f.h.onPause] {
        previous();
        if (f.h.now() == end + 200 && Harness::topSerial() == form->openSerial)
            stored = form->trims[2].stored->value;
    };
    f.h.clearCalls();
    f.h.run(form, ticksFor(end + 400));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0], 2 * Fixture::trim(0, 0).step);
    EXPECT_EQ(stored, 33);
    EXPECT_EQ(actionsTrim, 2);
}

TEST(DigitalTrim, AStoredFunctionTheListDoesNotOfferShowsNoChoiceAndIsKeptWhenTheRowIsStored)
{
    // Trim 5 on a flap function the model does not have; then its switch is reversed in the picker
    // (F3, Esc, Yes), which stores the whole row.
    Fixture f(1);
    config.model.flightModes[0].trimControls[0] = controlSwitch(9, 100);
    Fixture::trim(0, 4).function = FUNC_FLAP;
    int shownChoice = 0;
    runTrims(f, "UUUU E E 3 X 5",
             [&](FormDigitalTrim& form) { shownChoice = form.trims[4].function->index; });
    EXPECT_EQ(shownChoice, -1);
    EXPECT_TRUE(config.model.flightModes[0].trimControls[0].flags & SWITCH_REVERSED);
    EXPECT_EQ(Fixture::trim(0, 4).function, FUNC_FLAP);
    EXPECT_EQ(modelAccessErrors, 0);
}

// A flight-mode switch moved in the tick whose Up turns the page past the end of a row: the
// screen takes the new flight mode before the other page is built, and shows it on that page.
TEST(DigitalTrim, AFlightModeChangeWhileThePageTurnsShowsTheNewModeOnTheOtherPage)
{
    // The flip's tick falls at every phase of the screen's 100 ms timer.
    for (uint32_t start = 100; start < 200; start += Harness::TICK_MS) {
        SCOPED_TRACE(start);
        Fixture f;
        config.model.runState = 4;
        config.control.items[8].type = CONTROL_SWITCH3;
        config.model.flightModes[1].sw = controlSwitch(8, 4000);
        setHostPosition(8, -4000);
        auto* form = new FormDigitalTrim();
        const uint32_t flip = schedule(f.h, "U E U U", start) - 80;
        int page = 0, step = 0;
        f.h.onPause = [&] {
            if (f.h.now() == flip)
                setHostPosition(8, 4000);
            if (f.h.now() == flip + 200 && Harness::topSerial() == form->openSerial) {
                page = form->page;
                step = form->trims[1].step ? form->trims[1].step->value : -1;
            }
        };
        f.h.press(KEY_5, flip + 300, 40);
        f.h.run(form, ticksFor(flip + 400));
        setHostPosition(8, -4000);
        config.control.items[8].type = CONTROL_NONE;
        EXPECT_EQ(page, 2);
        EXPECT_EQ(step, Fixture::trim(1, 1).step);
    }
}

}  // namespace test_formdigitaltrim
