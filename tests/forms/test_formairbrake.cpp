// "Butterfly" in the harness over aeroplanes built in the test with two flight modes (the second
// switched by Sa): the model types that never show it, the four values written together into the
// flight modes of the scope "G-ABrake", the whole butterfly block copied on becoming common (Yes,
// No, Esc), the delay boxes' limits, and the three links with the "Sym." key they share.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formairbrake.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_formairbrake {

using formharness::Harness;

namespace {

// Index of the switch in the control items and the host positions. Moving it to 4000 selects
// flight mode 1.
constexpr int SA = 8;

// Sets up two flight modes that differ by one in each butterfly value the tests look at, so a
// value copied or written into the wrong flight mode shows.
struct Fixture {
    // Constructed before the constructor's body runs, and the order matters: the harness puts the
    // firmware back to a program start, and the body then changes the model on top of that.
    Harness h;

    explicit Fixture(int32_t type = MODEL_AERO, int32_t wing = 2, bool common = false)
    {
        Model& m = config.model;
        m.modelType = type;
        m.wingType = wing;
        addFlightModeOnSwitch(m, SA);
        for (int i = 0; i < 2; i++) {
            FlightMode& fm = m.flightModes[i];
            fm.brakeOffset = int8_t(10 + i);
            fm.brakeDelayN = uint8_t(20 + i);
            fm.brakeDelayP = uint8_t(30 + i);
            fm.brakeSwitch = SwitchItem();
            fm.brakeMix[0] = int16_t(100 + i);
            fm.brakeElevCurve.pointsOut[4] = int8_t(-5 - i);
            fm.brakeAdjust[1] = int8_t(7 + i);
            fm.brakeSmooth = uint8_t(i);
        }
        // Only the butterfly's scope bit is touched; the other common flags keep their state.
        m.commonFlags = uint8_t(common ? m.commonFlags | COMMON_G_ABRAKE : m.commonFlags & ~COMMON_G_ABRAKE);
        // This and the error count are globals that outlive a case: the link test toggles the one,
        // and the other must start at 0 for the check at the end of a case to count.
        SymmetricDisplay = true;
        modelAccessErrors = 0;
    }
    // The control items are not part of config.model, so the switch is taken back by hand.
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    static const FlightMode& mode(int i) { return config.model.flightModes[i]; }
};

}  // namespace

// The helicopter, copter and general models get wing type 2, so a hidden screen there comes from
// the model type. For aeroplanes the limit lies between wing types 0 and 1.
TEST(Butterfly, OnlyAnAeroplaneWithMoreThanOneWingServoShowsTheScreen)
{
    struct Case {
        int32_t type, wing;
        bool shown;
    };
    const Case cases[] = {{MODEL_HELI, 2, false}, {MODEL_COPTER, 2, false}, {MODEL_GENERAL, 2, false},
                          {MODEL_AERO, 0, false}, {MODEL_AERO, 1, true},    {MODEL_AERO, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " wing " + std::to_string(c.wing));
        Fixture f(c.type, c.wing);
        auto* form = new FormAirbrake();
        uint32_t open = 0;
        // Each pause overwrites the value, so the last one counts; it is 0 when no form is on top.
        f.h.onPause = [&] { open = Harness::topSerial(); };
        f.h.run(form, 20);
        EXPECT_EQ(open != 0, c.shown);
        // The model keeps its value whether the screen opens or not.
        EXPECT_EQ(Fixture::mode(0).brakeOffset, 10);
    }
}

// Changing one box writes all four values. In the common case the offset goes from 10 to 12 in
// both flight modes, and the negative delay of flight mode 1, which nobody edited, changes from 21
// to the shown 20. In the separate scope only the shown flight mode is written: its offset goes
// from 11 to 13 and flight mode 0 keeps 10.
TEST(Butterfly, AnEditWritesAllFourValuesIntoTheFlightModesOfTheScope)
{
    struct Case {
        const char* name;
        bool common;
        int shown;         // the active flight mode
        int startDelayN;   // flight mode 0's before
        const char* keys;  // into the control row (focused first), its offset box, +2
        int offset0, offset1, delayN0, delayN1;
    };
    // In the last case five steps from 248 would give 253. That still fits the uint8_t field, so
    // the 250 comes from the limit of the box, which counts in tenths of a second.
    const Case cases[] = {
        {"separate, flight mode 1: the others keep theirs", false, 1, 20, "E U E UU E 5", 10, 13, 20, 21},
        {"common: every flight mode takes the shown values", true, 0, 20, "E U E UU E 5", 12, 12, 20, 20},
        {"the negative delay stops at 25.0 s", false, 0, 248, "E UU E UUUUU E 5", 10, 11, 250, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(MODEL_AERO, 2, c.common);
        config.model.flightModes[0].brakeDelayN = uint8_t(c.startDelayN);
        // The switch position and actualFlightMode have to name the same flight mode, or
        // evaluating the switches during the run could lead back to flight mode 0.
        if (c.shown == 1)
            setHostPosition(SA, 4000);
        config.model.actualFlightMode = c.shown;
        auto* form = new FormAirbrake();
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ(Fixture::mode(0).brakeOffset, c.offset0);
        EXPECT_EQ(Fixture::mode(1).brakeOffset, c.offset1);
        EXPECT_EQ(Fixture::mode(0).brakeDelayN, c.delayN0);
        EXPECT_EQ(Fixture::mode(1).brakeDelayN, c.delayN1);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// The question is asked only on the way from separate to common. The first three cases therefore
// hold an answer before the closing F5, while the last has just the closing key. No and Esc leave
// the scope bit clear as well as the values.
TEST(Butterfly, BecomingCommonCopiesTheWholeBlockOfTheShownFlightMode)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;  // into the control row (focused first), the scope button, Enter, the answer
        bool commonAfter;
        bool copied;
    };
    const Case cases[] = {
        {"Yes copies", false, "E UUUU E 5 5", true, true},
        {"No keeps", false, "E UUUU E 1 5", false, false},
        {"Esc keeps", false, "E UUUU E X X 5", false, false},
        {"common -> separate copies nothing", true, "E UUUU E 5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(MODEL_AERO, 2, c.common);
        auto* form = new FormAirbrake();
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ((config.model.commonFlags & COMMON_G_ABRAKE) != 0, c.commonAfter);
        // Flight mode 1 is not the one shown, so only the copy can change it. The checks go beyond
        // the values on this screen: the mixes, the elevator curve, the adjust amounts and the
        // smoothing belong to the block too.
        const FlightMode& to = Fixture::mode(1);
        EXPECT_EQ(to.brakeOffset, c.copied ? 10 : 11);
        EXPECT_EQ(to.brakeDelayP, c.copied ? 30 : 31);
        EXPECT_EQ(to.brakeMix[0], c.copied ? 100 : 101);
        EXPECT_EQ(to.brakeElevCurve.pointsOut[4], c.copied ? -5 : -6);
        EXPECT_EQ(to.brakeAdjust[1], c.copied ? 7 : 8);
        EXPECT_EQ(to.brakeSmooth, c.copied ? 0 : 1);
        EXPECT_EQ(Fixture::mode(0).brakeOffset, 10);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// From the control row one, two or three steps reach the links. The linked screens use the same
// global SymmetricDisplay, so a toggle made there must show on this form's F1 key after the
// return: SOFTKEY_TEXT_EDIT for on, SOFTKEY_TEXT_ALT for off.
TEST(Butterfly, LinksOpenTheirScreensAndTheSymKeyFollowsAToggleMadeThere)
{
    struct Case {
        const char* keys;  // to the link, Enter, inside it, close
        LocaleMessages opened;
        bool symAfter;
    };
    const Case cases[] = {
        {"U E 5", MSG_AILERON_FLAP_ADJUSTMENT, true},
        {"UU E 1 5", MSG_ELEVATOR_ADJUSTMENT, false},
        {"UUU E 5", MSG_TUNING, true},
        {"1 U E 1 5", MSG_AILERON_FLAP_ADJUSTMENT, true},  // off on this screen, on again there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Fixture f;
        const Model before(config.model);
        auto* form = new FormAirbrake();
        int32_t f1 = -1;
        const String* opened = nullptr;
        // The form on top decides what a pause records. f1 ends as the last key type seen on the
        // butterfly form, hence the one after the return, and opened as the title of the last
        // other form.
        f.h.onPause = [&] {
            if (Harness::topSerial() == form->openSerial)
                f1 = form->softButtons[0].type;
            else if (Harness::top())
                opened = Harness::top()->title;
        };
        const uint32_t end = schedule(f.h, c.keys);
        // The keys of a case end by closing the linked screen; this further F5 closes the
        // butterfly form itself.
        f.h.press(KEY_5, end + 200, 40);
        f.h.run(form, ticksFor(end + 300));
        // Compares String pointers, not characters: the title has to be the locale entry itself.
        EXPECT_EQ(opened, Locale::get(c.opened));
        EXPECT_EQ(SymmetricDisplay, c.symAfter);
        EXPECT_EQ(f1, c.symAfter ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT);
        // Switching "Sym." on or off moves no stored value.
        EXPECT_EQ(Fixture::mode(1).brakeMix[0], before.flightModes[1].brakeMix[0]);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formairbrake
