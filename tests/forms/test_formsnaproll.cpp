// "Snap Roll" in the harness over aeroplanes built in the test with two flight modes (the second
// switched by Sa) whose snap-roll settings differ: the models that never show it, the master
// switch hidden in mode "Single", the whole record written into the flight modes of the scope
// "G-SnapR", the scope changed with Yes, No and from common, the fields reloaded when the active
// flight mode changes, the delay fields' range, the amount rows' names and the direction key.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formsequencer.h"
#include "forms/formsnaproll.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formsnaproll {

using formharness::Harness;

namespace {

// Index into config.control.items. The snap-roll switches take the three indices after it (9 and
// 10 for the directions, 11 for the master), so moving the flight-mode switch moves none of them.
constexpr int SA = 8;

// Fills the global model with two flight modes whose records differ by one in each number set:
// mode 0 holds aileron 10, elevator -20, rudder 125 and delays 100 and 0, mode 1 holds 11, -21,
// 124, 99 and 1. A copy or a reload between the modes therefore shows up in the values. The
// harness is a member, so it exists before the constructor body edits the model and is destroyed
// after the destructor body.
struct Fixture {
    Harness h;

    explicit Fixture(bool common = false, int32_t type = MODEL_AERO, int32_t tail = 0)
    {
        Model& m = config.model;
        m.modelType = type;
        m.tailType = tail;
        addFlightModeOnSwitch(m, SA);
        for (int i = 0; i < 2; i++) {
            SnapRoll& s = m.flightModes[i].snapRoll;
            s = SnapRoll();
            s.aileron[0] = int8_t(10 + i);
            s.elevator[3] = int8_t(-20 - i);
            s.rudder[1] = int8_t(125 - i);
            s.delayPos[2] = uint8_t(100 - i);
            s.delayNeg[0] = uint8_t(i);
            // Each mode fills a different slot with a different control, so the direction switches
            // tell the two records apart as well; the master switch is the same in both.
            s.directionSwitches[i] = controlSwitch(SA + 1 + i, 4000);
            s.masterSwitch = controlSwitch(SA + 3, 4000);
        }
        // Only the scope bit is set or cleared and the other alarm flags keep their values. The
        // cast is needed because the bit operators promote to int.
        m.alarmFlags = uint8_t(common ? m.alarmFlags | ALARM_G_SNAPR : m.alarmFlags & ~ALARM_G_SNAPR);
        // Cleared last, so that the tests expecting 0 count only errors raised after the setup.
        modelAccessErrors = 0;
    }
    // The configuration is global and outlives the fixture, so the control's type must not carry
    // over into the next test.
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    // Returns a reference into the live model: a test that needs the values from before a run has
    // to copy them into a SnapRoll first.
    static SnapRoll& snap(int i) { return config.model.flightModes[i].snapRoll; }
};

// Two switch assignments name the same source the same way.
bool sameSwitch(const SwitchItem& a, const SwitchItem& b)
{
    return a.id == b.id && a.controlIndex == b.controlIndex && a.flags == b.flags
        && a.threshold == b.threshold && a.sourceKind == b.sourceKind;
}

// Compares all four entries of each array, so a write to a slot the fixture left alone is noticed
// too.
bool sameSnapRoll(const SnapRoll& a, const SnapRoll& b)
{
    bool same = a.mode == b.mode && sameSwitch(a.masterSwitch, b.masterSwitch);
    for (int k = 0; k < 4; k++)
        same = same && a.aileron[k] == b.aileron[k] && a.elevator[k] == b.elevator[k]
            && a.rudder[k] == b.rudder[k] && a.delayPos[k] == b.delayPos[k] && a.delayNeg[k] == b.delayNeg[k]
            && sameSwitch(a.directionSwitches[k], b.directionSwitches[k]);
    return same;
}

}  // namespace

TEST(SnapRoll, OnlyAnAeroplaneWithATailThatAllowsItShowsTheScreen)
{
    struct Case {
        int32_t type, tail;
        bool shown;
    };
    // Tails 1 and 4 rule the screen out for an aeroplane, while the other model types are refused
    // even with tail 0, which an aeroplane may use.
    const Case cases[]
        = {{MODEL_AERO, 0, true},  {MODEL_AERO, 1, false}, {MODEL_AERO, 2, true},   {MODEL_AERO, 3, true},
           {MODEL_AERO, 4, false}, {MODEL_HELI, 0, false}, {MODEL_COPTER, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " tail " + std::to_string(c.tail));
        Fixture f(false, c.type, c.tail);
        const SnapRoll before = Fixture::snap(0);
        uint32_t open = 0;
        // Stays 0 when no pause finds a screen on top, which is how a refused screen is
        // recognised.
        f.h.onPause = [&] { open = Harness::topSerial(); };
        f.h.run(new FormSnapRoll(), 20);
        EXPECT_EQ(open != 0, c.shown);
        EXPECT_TRUE(sameSnapRoll(Fixture::snap(0), before));
    }
}

TEST(SnapRoll, ModeSingleHidesTheMasterSwitchAndMasterShowsItAgain)
{
    struct Case {
        const char* keys;  // into the mode row, the mode box edited
        int mode;
        bool shown;
    };
    // The second sequence repeats the first and then steps the mode back from 1 to 0, so it proves
    // that the hidden components return.
    const Case cases[] = {{"E E U E", 1, false}, {"E E U E E D E", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Fixture f;
        auto* form = new FormSnapRoll();
        bool caption = false, box = false;
        SwitchItem master;
        playAndProbe(f.h, form, c.keys, [&] {
            Row* row = static_cast<Row*>(form->getComponent(0));
            caption = row->getComponent(3)->isVisible();
            box = row->getComponent(4)->isVisible();
            // Compared with the stored switch in both cases: hiding the box must neither clear its
            // item nor change the model.
            master = form->masterSwitchBox->item;
        });
        EXPECT_EQ(Fixture::snap(0).mode, c.mode);
        EXPECT_EQ(caption, c.shown);
        EXPECT_EQ(box, c.shown);
        EXPECT_TRUE(sameSwitch(master, Fixture::snap(0).masterSwitch));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(SnapRoll, AnEditWritesTheWholeRecordIntoTheFlightModesOfTheScope)
{
    for (bool common : {false, true}) {
        SCOPED_TRACE(common ? "common" : "separate");
        Fixture f(common);
        const SnapRoll other = Fixture::snap(1);
        // Down to the aileron row (the header takes no focus), its first field +1.
        f.h.run(new FormSnapRoll(), ticksFor(schedule(f.h, "U E E U E")));
        EXPECT_EQ(Fixture::snap(0).aileron[0], 11);
        EXPECT_EQ(Fixture::snap(0).rudder[1], 125);
        EXPECT_EQ(Fixture::snap(0).delayPos[2], 100);
        // Mode 1 started with aileron 11, the very value the edit gives mode 0, so that field
        // alone proves nothing. The full comparison does, since for example its rudder must go
        // from 124 to 125.
        if (common)
            EXPECT_TRUE(sameSnapRoll(Fixture::snap(1), Fixture::snap(0)));
        else
            EXPECT_TRUE(sameSnapRoll(Fixture::snap(1), other));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(SnapRoll, BecomingGlobalAsksAndCopiesTheShownFlightMode)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;  // into the mode row, the scope button, Enter, the answer
        bool commonAfter, copied;
    };
    // The last key of the first two cases answers the question, 5 for Yes and 1 for No. The third
    // ends with the Enter on the button, because going back to separate modes opens no question.
    const Case cases[] = {
        {"Yes copies", false, "E UU E 5", true, true},
        {"No keeps", false, "E UU E 1", false, false},
        {"global -> single asks nothing and copies nothing", true, "E UU E", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.common);
        const SnapRoll before1 = Fixture::snap(1);
        auto* form = new FormSnapRoll();
        const Image* image = nullptr;
        playAndProbe(f.h, form, c.keys, [&] { image = form->globalButton->image; });
        EXPECT_EQ((config.model.alarmFlags & ALARM_G_SNAPR) != 0, c.commonAfter);
        // Compares addresses, so the button has to point at the shared image objects themselves.
        EXPECT_EQ(image, c.commonAfter ? &Images::Global : &Images::Single);
        EXPECT_TRUE(sameSnapRoll(Fixture::snap(1), c.copied ? Fixture::snap(0) : before1));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(SnapRoll, TheFieldsFollowTheActiveFlightModeWithinATimerTick)
{
    Fixture f;
    setHostPosition(SA, 4000);  // the second flight mode, shown from the start
    // Set by hand before the form is constructed, so that its first values come from mode 1.
    config.model.actualFlightMode = 1;
    auto* form = new FormSnapRoll();
    // The fixture's values here are 10 and 11, so a reading that was never taken stays -1 and
    // fails.
    int first = -1, after = -1;
    const uint32_t end = 600;
    f.h.onPause = [&] {
        if (f.h.now() == 200)
            first = form->ailBoxes[0]->value;
        // The switch moves after the first reading; 120 ms later, six ticks of 20 ms, the field
        // must have changed from 11 to 10.
        if (f.h.now() == 300)
            setHostPosition(SA, -4000);
        if (f.h.now() == 300 + 120)
            after = form->ailBoxes[0]->value;
    };
    f.h.run(form, ticksFor(end));
    // The hook refers to locals that are destroyed before the fixture, so it must not stay
    // installed in the harness.
    f.h.onPause = nullptr;
    EXPECT_EQ(first, 11);
    EXPECT_EQ(after, 10);
}

TEST(SnapRoll, DelaysShowTenthsUpToTenSecondsAndAmountsStopAt125)
{
    Fixture f;
    // Both values start just below their limits: 98 + 5 would be 103 and must stop at 100, 124 + 3
    // would be 127 and must stop at 125. As 127 still fits an int8_t, it is the field's limit that
    // is tested and not an overflow.
    Fixture::snap(0).delayPos[0] = 98;
    Fixture::snap(0).aileron[1] = 124;
    auto* form = new FormSnapRoll();
    QImage shown;
    // The first delay +5 (stops at 100), the aileron amount of direction 1 +3 (stops at 125).
    const char* keys = "UUUUU E E UUUUU E X DDDD E U E UUU E";
    playAndProbe(f.h, form, keys, [&] { shown = f.h.frame(); });
    EXPECT_EQ(Fixture::snap(0).delayPos[0], 100);
    EXPECT_EQ(Fixture::snap(0).aileron[1], 125);
    // The stored 100 counts tenths and is drawn with one decimal.
    EXPECT_TRUE(screentext::showsText(shown, "10.0"));
    EXPECT_TRUE(screentext::showsTitle(shown, MSG_SNAP_ROLL));
    EXPECT_EQ(form->delayPBoxes[0]->decimals(), 1);
}

TEST(SnapRoll, AmountRowsAreNamedAfterTheModelsFunctions)
{
    Fixture f;
    ModelFunction elevator;
    elevator.code = FUNC_ELEVATOR;
    elevator.label.assign("Tailplane");
    // Must come before the form is constructed: no loop or timer runs in this test, so the labels
    // are read as the constructor left them.
    config.model.addFunction(elevator);
    FormSnapRoll form;
    auto name = [&form](int row) {
        // The casts are unchecked and rely on child 0 of each amount row being its Label; a
        // changed row layout has to be followed here.
        return std::string(static_cast<Label*>(form.getComponent(row)->getComponent(0))->text.text);
    };
    EXPECT_EQ(name(4), "Ailerons");
    EXPECT_EQ(name(5), "Tailplane");
    EXPECT_EQ(name(6), "Rudder");
}

TEST(SnapRoll, SoftKeyOneShowsTheDirectionWhileTheSnapMoves)
{
    struct Case {
        int8_t state;
        int16_t value;
        const Image* image;
    };
    // State 2 appears twice because the picture depends on the value too: 1200 gives an arrow, 0
    // gives Dec.
    const Case cases[] = {{2, 1200, &Images::TopLeft}, {3, 4000, &Images::DownLeft}, {2, 0, &Images::Dec}};
    for (const Case& c : cases) {
        Fixture f;
        FormSnapRoll form;
        config.model.snapRollState = c.state;
        config.model.snapRollValue = c.value;
        // Called directly, without the harness loop, so the image checked next is the work of this
        // single tick.
        EXPECT_TRUE(form.timerCallback());
        EXPECT_EQ(form.softButtons[0].image, c.image);
    }
}

TEST(SnapRoll, AShortMenuPressAsksForTheHelpPagesOfTheSequencerAndTheSnapRoll)
{
    struct Case {
        Form* (*make)(void*);
        int page;
    };
    const Case cases[] = {{FormSnapRoll::instance, 67}, {FormSequencer::instance, 61}};
    for (const Case& c : cases) {
        Fixture f;
        // Both taps are scheduled before the run; its 60 ticks last about 1200 ms and so cover the
        // Menu press at 100 and the Esc at 500.
        formharness::tap(f.h, 100, {KEY_MENU});
        formharness::tap(f.h, 500, {KEY_ESC});
        f.h.run(c.make(nullptr), 60);
        EXPECT_EQ(formharness::helpPageAsked(), c.page);
    }
}

}  // namespace test_formsnaproll
