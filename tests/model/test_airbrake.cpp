// The airbrake with its adjustment, the throttle limiter with its settings accessors, and the
// snap roll, each updated per pass as the transform calls them.

#include <gtest/gtest.h>

#include "switchtest.h"

namespace test_airbrake {

namespace {

// The current model afresh, running in flight mode 1 with no flight-mode change pending.
class Airbrake : public ::testing::Test {
protected:
    // Refers to the model inside the global configuration, so each test changes shared state and
    // SetUp has to replace it.
    Model& m = config.model;

    void SetUp() override
    {
        Model fresh(24);
        m = fresh;
        m.actualFlightMode = 0;
        m.previousFlightMode = 0;
    }
    // Runs after each test: nothing called there may leave the editing flag set.
    void TearDown() override { EXPECT_FALSE(modelEditing); }

    FlightMode& fm(int i = 0) { return m.flightModes[i]; }
    // Stands in for a control held at full travel, where a test needs an assigned one that is on.
    static SwitchItem on() { return derivedSource(SOURCE_MAX); }
};

}  // namespace

TEST_F(Airbrake, TargetStartsPastTheOffset)
{
    struct Case {
        const char* name;
        bool assigned;
        int8_t offset;
        int16_t control;
        int16_t expect;
    };
    // The offset is a percentage of the travel, and the rest is stretched to the full range. At 50
    // the start is 2000, so 2100 gives 100 * 4000 / 2000 = 200; at 99 the start is 3960, so 3980
    // gives 20 * 4000 / 40 = 2000. An offset of 100 leaves no travel to stretch.
    const Case cases[] = {
        {"no offset, full", true, 0, 4000, 4000},
        {"no offset, half", true, 0, 2000, 2000},
        {"never below 0", true, 0, -2000, 0},
        {"offset 50 at its start", true, 50, 2000, 0},
        {"offset 50 just past its start", true, 50, 2100, 200},
        {"offset 50 halfway", true, 50, 3000, 2000},
        {"offset 50 at full travel", true, 50, 4000, 4000},
        {"offset 99", true, 99, 3980, 2000},
        {"offset 100 disables the brake", true, 100, 4000, 0},
        {"no brake control", false, 0, 4000, 0},
    };
    for (const Case& c : cases) {
        // With no delays set, the single update lands on the target. Clearing the value keeps an
        // earlier result from passing for this one.
        m.airbrakeValue = 0;
        fm().brakeOffset = c.offset;
        fm().brakeSwitch.reset();
        if (c.assigned)
            fm().brakeSwitch = proportionalControl(5);
        setControl(5, c.control);
        m.updateAirbrake(&fm(), 20);
        EXPECT_EQ(m.airbrakeValue, c.expect) << c.name;
    }
}

// The step of a 20 ms cycle is 1600 / delay, with one delay for rising and one for falling. Brake
// and adjustment share both delays.
TEST_F(Airbrake, SlewsByItsDelaysExceptInAFlightModeChange)
{
    fm().brakeSwitch = proportionalControl(5);
    fm().brakeAdjustSwitch = proportionalControl(6);
    fm().brakeDelayP = 10;  // 160 per 20 ms
    fm().brakeDelayN = 5;   // 320 per 20 ms
    setControl(5, 4000);
    setControl(6, -1000);
    m.updateAirbrake(&fm(), 20);
    EXPECT_EQ(m.airbrakeValue, 160);
    // The adjustment heads for -1000, so it falls and takes the faster delay of 5 on the same call
    // that lets the brake rise by 160.
    EXPECT_EQ(m.airbrakeValue2, -320);
    // 31 steps of 160 would make 4960, so this also shows the value stopping at its target.
    for (int i = 0; i < 30; i++)
        m.updateAirbrake(&fm(), 20);
    EXPECT_EQ(m.airbrakeValue, 4000);
    EXPECT_EQ(m.airbrakeValue2, -1000);

    setControl(5, 0);
    m.updateAirbrake(&fm(), 20);
    EXPECT_EQ(m.airbrakeValue, 3680);
    // Half out when the flight mode changes: the brake jumps.
    m.previousFlightMode = 1;
    // The previous mode now differs from the actual one, and both values skip their delays.
    m.updateAirbrake(&fm(), 20);
    EXPECT_EQ(m.airbrakeValue, 0);
    EXPECT_EQ(m.airbrakeValue2, -1000);

    // Without an adjust control its value returns to 0.
    m.previousFlightMode = 0;
    fm().brakeAdjustSwitch.reset();
    m.updateAirbrake(&fm(), 20);
    // Rising from -1000 towards 0 takes the slower delay: -1000 + 160.
    EXPECT_EQ(m.airbrakeValue2, -840);
    // Without a flight mode the call must simply return.
    m.updateAirbrake(nullptr, 20);
}

TEST_F(Airbrake, SharesPerServoSlot)
{
    struct Case {
        const char* name;
        int16_t brake, adjust;
        int16_t slot;
        int16_t mix;
        int8_t adjustAmount;  // into the slot's group
        int16_t expect;
    };
    // The adjustment adds to the mix percentage before the brake multiplies it. For the flap: 10 %
    // plus -20 % at full adjust is -10 %, and 2000 * -10 % = -200. The sum stops at 8000 either
    // way, and -4000 * -128 = 512000 needs more than 16 bits on the way.
    const Case cases[] = {
        {"aileron with adjustment", 4000, 2000, 0, 50, 20, 2400},
        {"aileron clamped high", 4000, 4000, 1, 200, 127, 8000},
        {"aileron clamped low", 4000, -4000, 2, -200, 127, -8000},
        {"aileron product beyond 16 bits", 4000, -4000, 3, 0, -128, 5120},
        {"flap with its own adjustment", 2000, 4000, 4, 10, -20, -200},
        {"flap half out", 2000, 0, 7, 40, 0, 800},
        {"elevator through the curve", 4000, 2000, 8, -30, 10, -1000},
        {"elevator half out", 2000, 0, 9, -30, 0, -600},
        {"elevator clamped", 4000, 4000, 11, 200, 100, 8000},
        {"past the slots", 4000, 0, 12, 100, 0, 0},
        {"before the slots", 4000, 0, -1, 100, 0, 0},
    };
    for (const Case& c : cases) {
        FlightMode& f = fm();
        m.airbrakeValue = c.brake;
        m.airbrakeValue2 = c.adjust;
        // Zeroing the slots first means a result taken from the wrong slot or group shows up as 0.
        for (int16_t& x : f.brakeMix)
            x = 0;
        for (int8_t& a : f.brakeAdjust)
            a = 0;
        // The two cases outside the slots must not write to the arrays; they only check that the
        // getter answers 0.
        if (c.slot >= 0 && c.slot < 12) {
            f.brakeMix[c.slot] = c.mix;
            // Four slots share one amount: 0 to 3 use entry 1, 4 to 7 entry 2 and 8 to 11 entry 3.
            // Entry 0 belongs to the differential.
            f.brakeAdjust[1 + c.slot / 4] = c.adjustAmount;
        }
        EXPECT_EQ(m.getAirbrakeValue(f, c.slot), c.expect) << c.name;
    }

    // The elevator share follows the brake elevator curve: a constant 50 % here.
    fm().brakeElevCurve.type = CURVE_CONSTANT;
    fm().brakeElevCurve.pointsOut[0] = 50;
    fm().brakeMix[8] = -30;
    m.airbrakeValue = 4000;
    m.airbrakeValue2 = 0;
    // The curve turns the full brake into 2000, and -30 % of that is -600.
    EXPECT_EQ(m.getAirbrakeValue(fm(), 8), -600);
}

TEST_F(Airbrake, AdjustmentFoldsIntoTheSettings)
{
    m.wingType = 4;  // four ailerons, two flaps; one elevator
    // Two copies bring three flight modes into use, which the common case and the refused index 3
    // rely on.
    ASSERT_EQ(m.copyFlightMode(0), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    // Fills each mode's mixes with its own index, so a result tells which mode it was made from.
    // Index 1 also gets two values close to their limits.
    const auto prepare = [&] {
        for (int i = 0; i < 3; i++) {
            FlightMode& f = fm(i);
            for (int16_t& x : f.brakeMix)
                x = static_cast<int16_t>(i);
            for (int8_t& d : f.brakeDiff)
                d = 0;
            const int8_t amounts[4] = {10, 20, -30, 40};  // differential, aileron, flap, elevator
            for (int k = 0; k < 4; k++)
                f.brakeAdjust[k] = amounts[k];
        }
        fm(1).brakeAdjustSwitch = on();
        fm(1).brakeMix[0] = 190;
        fm(1).brakeDiff[0] = 95;
    };
    // Built from index 1: 190 + 20 stops at 200, the other ailerons give 1 + 20 = 21, the two
    // flaps 1 - 30 = -29 and the single elevator 1 + 40 = 41. Slots without a servo in this wing
    // type keep 1.
    const int16_t adjusted[12] = {200, 21, 21, 21, -29, -29, 1, 1, 41, 1, 1, 1};
    // 95 + 10 stops at 100, and the other three go from 0 to 10.
    const int8_t differential[4] = {100, 10, 10, 10};

    // Only flight mode 2 while the airbrake is per flight mode.
    prepare();
    m.commonFlags &= ~COMMON_G_ABRAKE;
    EXPECT_TRUE(m.applyAirbrakeAdjust(1));
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(fm(1).brakeMix[i], adjusted[i]) << "slot " << i;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(fm(1).brakeDiff[i], differential[i]) << "slot " << i;
        // The amounts are cleared once they are in the settings; otherwise the adjust control
        // would add them a second time.
        EXPECT_EQ(fm(1).brakeAdjust[i], 0);
    }
    EXPECT_EQ(fm(0).brakeAdjust[1], 20);
    EXPECT_EQ(fm(0).brakeMix[1], 0);
    EXPECT_EQ(fm(2).brakeMix[1], 2);

    // A common airbrake: every mode ends with mode 2's settings plus the deltas.
    prepare();
    m.commonFlags |= COMMON_G_ABRAKE;
    EXPECT_TRUE(m.applyAirbrakeAdjust(1));
    // Modes 0 and 2 started with other mixes, so equal values here mean that the whole set was
    // carried over from index 1.
    for (int f = 0; f < 3; f++) {
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(fm(f).brakeMix[i], adjusted[i]) << "mode " << f << " slot " << i;
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(fm(f).brakeDiff[i], differential[i]);
            EXPECT_EQ(fm(f).brakeAdjust[i], 0);
        }
    }

    // The adjust control at half travel gives half the deltas.
    prepare();
    fm(1).brakeAdjustSwitch = proportionalControl(6);
    setControl(6, 2000);
    EXPECT_TRUE(m.applyAirbrakeAdjust(1));
    // Half of 20 is 10 for the ailerons, and half of -30 is -15 for the flaps.
    EXPECT_EQ(fm(1).brakeMix[1], 1 + 10);
    EXPECT_EQ(fm(1).brakeMix[4], 1 - 15);

    // Refusals change nothing.
    prepare();
    EXPECT_FALSE(m.applyAirbrakeAdjust(0));  // no adjust control
    EXPECT_FALSE(m.applyAirbrakeAdjust(3));  // not in use
    EXPECT_FALSE(m.applyAirbrakeAdjust(-1));
    // The amount must still be there after the refused calls, as a sign that none of them was
    // folded in.
    EXPECT_EQ(fm(0).brakeAdjust[1], 20);
}

TEST_F(Airbrake, AdjustIsAvailableWithAControlOffCentreAndSomethingToAdjust)
{
    EXPECT_FALSE(m.isAirbrakeAdjustAvailable());
    fm().brakeAdjustSwitch = proportionalControl(6);
    // Centred, the control would add nothing, so there is nothing to take over even with an amount
    // set. A small deflection to either side is enough.
    setControl(6, 0);
    fm().brakeAdjust[3] = 5;
    EXPECT_FALSE(m.isAirbrakeAdjustAvailable());
    setControl(6, -100);
    EXPECT_TRUE(m.isAirbrakeAdjustAvailable());
    fm().brakeAdjust[3] = 0;
    EXPECT_FALSE(m.isAirbrakeAdjustAvailable());
}

TEST_F(Airbrake, ThrottleLimiterFollowsItsControl)
{
    m.modelType = MODEL_HELI;
    // Unassigned: the limiter opens fully.
    m.updateThrottleLimiter(&fm(), 20);
    // The limiter reads the brake control of the flight mode; with none assigned it goes to fully
    // open.
    EXPECT_EQ(m.throttleLimitValue, 4000);

    fm().thrLim.delayN = 10;
    fm().brakeSwitch = proportionalControl(5);
    setControl(5, -4000);
    m.updateThrottleLimiter(&fm(), 20);
    // Closing uses the negative delay, 1600 / 10 = 160 a cycle, starting from the open 4000.
    EXPECT_EQ(m.throttleLimitValue, 3840);

    // Read over half its range, the control is stretched back to the full one.
    fm().brakeSwitch = proportionalControl(5, false);
    fm().thrLim.delayN = 0;
    setControl(5, 0);
    // At half range a centred control reads 2000 of 0 to 4000, and stretched back that is 2 * 2000
    // - 4000 = 0. The delay is 0 now, so one update shows it.
    m.updateThrottleLimiter(&fm(), 20);
    EXPECT_EQ(m.throttleLimitValue, 0);
    setControl(5, -4000);
    m.updateThrottleLimiter(&fm(), 20);
    EXPECT_EQ(m.throttleLimitValue, -4000);
}

TEST_F(Airbrake, ThrottleLimitCapsBetweenItsRanges)
{
    struct Case {
        const char* name;
        bool assigned;
        int16_t limiter;
        int8_t expo;
        uint8_t rangeP, rangeN;
        int16_t throttle;
        int16_t expect;
    };
    // The cap runs from -rangeN % to rangeP % of 4000 as the limiter opens. With 100 and 50,
    // halfway is (4000 - 2000) / 2 = 1000. Expo 50 blends the travel 0.5 half and half with its
    // cube: 0.25 + 0.0625 = 0.3125, so the cap is -2000 + 6000 * 0.3125 = -125.
    const Case cases[] = {
        {"open: the positive range", true, 4000, 0, 100, 0, 4500, 4000},
        {"below the cap", true, 4000, 0, 100, 0, 3000, 3000},
        {"halfway between the ranges", true, 0, 0, 100, 50, 2000, 1000},
        {"closed: the negative range", true, -4000, 0, 100, 50, 0, -2000},
        {"expo bends the travel", true, 0, 50, 100, 50, 0, -125},
        {"unassigned and open limits nothing", false, 4000, 0, 100, 0, 4500, 4500},
        {"unassigned limits while it rises", false, 0, 0, 100, 0, 3000, 2000},
    };
    for (const Case& c : cases) {
        fm().brakeSwitch.reset();
        if (c.assigned)
            fm().brakeSwitch = on();
        fm().thrLim.rangeP = c.rangeP;
        fm().thrLim.rangeN = c.rangeN;
        fm().thrLim.expo = c.expo;
        m.throttleLimitValue = c.limiter;
        int16_t thr = c.throttle;
        // The throttle is changed in place, and only downwards: a value under the cap stays as it
        // is.
        m.limitThrottle(&fm(), &thr);
        EXPECT_EQ(thr, c.expect) << c.name;
    }
    m.limitThrottle(nullptr, nullptr);
}

TEST_F(Airbrake, TheKeptThrottleCapFollowsEachOfItsInputs)
{
    // The cap is kept between calls: a change of any one input must make it again, as a model
    // that makes it afresh every time does.
    struct Case {
        const char* name;
        void (*edit)(Model&, FlightMode&);
    };
    const Case cases[] = {
        {"limiter value", [](Model& mm, FlightMode&) { mm.throttleLimitValue = 1000; }},
        {"expo", [](Model&, FlightMode& f) { f.thrLim.expo = -40; }},
        {"positive range", [](Model&, FlightMode& f) { f.thrLim.rangeP = 60; }},
        {"negative range", [](Model&, FlightMode& f) { f.thrLim.rangeN = 80; }},
        {"limiter value a few steps", [](Model& mm, FlightMode&) { mm.throttleLimitValue += 5; }},
        {"limiter value below zero", [](Model& mm, FlightMode&) { mm.throttleLimitValue = -517; }},
    };
    // Full throttle lies above each cap these cases make, so what comes back is the cap itself.
    // The flag is dropped again so that the next call may use the kept value.
    const auto capOf = [this](bool afresh) {
        m.planAfresh = afresh;
        int16_t thr = 4000;
        m.limitThrottle(&fm(), &thr);
        m.planAfresh = false;
        return thr;
    };
    fm().brakeSwitch = on();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm().thrLim.rangeP = 100;
        fm().thrLim.rangeN = 30;
        fm().thrLim.expo = 25;
        m.throttleLimitValue = 517;
        // This first call makes the kept cap that a missed change would wrongly return after the
        // edit.
        const int16_t before = capOf(false);
        c.edit(m, fm());
        const int16_t after = capOf(false);
        // Guards the case itself: an edit that left the cap alone would prove nothing about
        // keeping it.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, capOf(true));
        // Asked once more after the afresh call, the kept cap must still agree.
        EXPECT_EQ(capOf(false), after);
    }
}

TEST_F(Airbrake, ThrottleLimitSettingsPerModeOrCommon)
{
    m.modelType = MODEL_HELI;
    ASSERT_EQ(m.copyFlightMode(0), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    SwitchItem sw = proportionalControl(4);
    // Values that no getter is expected to return, so an output left unwritten is noticed.
    uint8_t p = 1, n = 1, dp = 1, dn = 1;
    int8_t e = 1;

    m.commonFlags &= ~COMMON_G_THRLIM;
    m.setThrottleLimit(1, sw, 90, 20, 5, 6, -30);
    m.getThrottleLimitRanges(1, &p, &n, &dp, &dn, &e);
    EXPECT_EQ(p, 90);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(dp, 5);
    EXPECT_EQ(dn, 6);
    EXPECT_EQ(e, -30);
    ASSERT_NE(m.getThrottleLimitControl(1), nullptr);
    EXPECT_EQ(m.getThrottleLimitControl(1)->id, sw.id);
    EXPECT_FALSE(m.getThrottleLimitControl(0)->isAssigned());
    m.getThrottleLimitRanges(0, &p, &n, &dp, &dn, &e);
    EXPECT_EQ(p, 0);
    // A bad index changes nothing and reads as nothing.
    m.setThrottleLimit(7, sw, 10, 10, 10, 10, 10);
    // Index 7 exists in the array but is not a mode in use, so the setter has to turn it down.
    EXPECT_EQ(fm(7).thrLim.rangeP, 0);
    EXPECT_EQ(m.getThrottleLimitControl(3), nullptr);
    EXPECT_EQ(m.getThrottleLimitControl(-1), nullptr);
    p = n = dp = dn = 9;
    e = 9;
    // Outputs are set to 0 for a bad index rather than left at the 9 given before.
    m.getThrottleLimitRanges(3, &p, &n, &dp, &dn, &e);
    EXPECT_EQ(p + n + dp + dn + e, 0);
    // A caller may leave out outputs it does not want.
    m.getThrottleLimitRanges(1, nullptr, nullptr, nullptr, nullptr, nullptr);

    // Common: every mode in use, whatever the index.
    m.commonFlags |= COMMON_G_THRLIM;
    // The index is past the modes in use on purpose: with common settings it is not looked at, and
    // the three modes in use all get the values.
    m.setThrottleLimit(9, sw, 70, 30, 1, 2, 10);
    for (int i = 0; i < 3; i++) {
        m.getThrottleLimitRanges(i, &p, &n, &dp, &dn, &e);
        EXPECT_EQ(p, 70) << i;
        EXPECT_EQ(e, 10) << i;
        EXPECT_TRUE(m.getThrottleLimitControl(i)->isAssigned());
    }
    // The fourth mode is not in use and is passed over even by the common setter.
    EXPECT_EQ(fm(3).thrLim.rangeP, 0);
}

TEST_F(Airbrake, SnapRollReturnsToZeroBeforeChangingDirection)
{
    SnapRoll& sr = fm().snapRoll;
    sr.mode = 1;          // each direction switch on its own
    sr.delayPos[0] = 10;  // 160 per cycle
    sr.delayNeg[0] = 5;   // 320
    sr.delayPos[2] = 20;  // 80
    // The state is already 0, the direction this switch selects, so the value starts to move on
    // the first update.
    sr.directionSwitches[0] = on();
    m.updateSnapRoll(&fm(), 20);
    EXPECT_EQ(m.snapRollState, 0);
    EXPECT_EQ(m.snapRollValue, 160);
    for (int i = 0; i < 30; i++)
        m.updateSnapRoll(&fm(), 20);
    EXPECT_EQ(m.snapRollValue, 4000);

    // With switches 2 and 3 on the first is taken; the old direction returns to 0 first.
    sr.directionSwitches[0].reset();
    sr.directionSwitches[2] = on();
    sr.directionSwitches[3] = on();
    int cycles = 0;
    // The old direction stays selected until the value is back at 0, and falls by its own negative
    // delay. The bound of 100 ends the loop should the value never arrive.
    while (m.snapRollValue != 0 && cycles < 100) {
        m.updateSnapRoll(&fm(), 20);
        EXPECT_EQ(m.snapRollState, 0);
        cycles++;
    }
    EXPECT_EQ(cycles, 13);  // 4000 / 320, the last step short
    m.updateSnapRoll(&fm(), 20);
    EXPECT_EQ(m.snapRollState, 2);  // selected at 0; it starts in the next cycle
    EXPECT_EQ(m.snapRollValue, 0);
    m.updateSnapRoll(&fm(), 20);
    // 80 a cycle is the delay of the new direction, 1600 / 20.
    EXPECT_EQ(m.snapRollValue, 80);

    // A flight-mode change: the value jumps.
    m.previousFlightMode = -1;
    m.updateSnapRoll(&fm(), 20);
    // The full 4000 is reached in one call, since the modes differ and the delay is skipped.
    EXPECT_EQ(m.snapRollValue, 4000);
}

TEST_F(Airbrake, SnapRollNeedsItsMasterSwitchAndAFittingModel)
{
    SnapRoll& sr = fm().snapRoll;
    sr.directionSwitches[1] = on();
    m.updateSnapRoll(&fm(), 20);
    EXPECT_EQ(m.snapRollValue, 0);  // master mode, master switch off
    sr.masterSwitch = on();
    // This update only selects direction 1, as the value is at 0; the next one moves it, in a
    // single jump because no delay is set.
    m.updateSnapRoll(&fm(), 20);
    EXPECT_EQ(m.snapRollState, 1);
    m.updateSnapRoll(&fm(), 20);
    EXPECT_EQ(m.snapRollValue, 4000);

    struct Case {
        int32_t type, tail;
        bool runs;
    };
    const Case cases[] = {
        {MODEL_AERO, 0, true},  {MODEL_AERO, 2, true},  {MODEL_AERO, 3, true},     {MODEL_AERO, 1, false},
        {MODEL_AERO, 4, false}, {MODEL_HELI, 0, false}, {MODEL_GENERAL, 0, false}, {MODEL_COPTER, 0, false},
    };
    for (const Case& c : cases) {
        m.modelType = c.type;
        m.tailType = c.tail;
        // Starts at full so that a model that does not fit must bring it down to 0, while one that
        // fits keeps it.
        m.snapRollValue = 4000;
        m.updateSnapRoll(&fm(), 20);
        EXPECT_EQ(m.snapRollValue, c.runs ? 4000 : 0) << c.type << "/" << c.tail;
    }
    // A missing flight mode has to be accepted without a crash.
    m.updateSnapRoll(nullptr, 20);
}

}  // namespace test_airbrake
