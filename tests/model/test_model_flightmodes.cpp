// The model's flight modes: add, copy, delete, reset, swap and autorotation.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "modeltest.h"

namespace test_model_flightmodes {

namespace {

// Gives the IDs in slot order and reads only the first flightModeCount slots, so a single
// comparison checks the order, the IDs and the count. Slots past the count can still hold old
// content.
std::vector<int> ids(const Model& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.flightModeCount; i++)
        out.push_back(m.flightModes[i].id);
    return out;
}

// A model with functions, one free mix and one main-screen item, and `modes`
// flight modes.
void build(Model& m, int modes)
{
    // The list is kept sorted by code, so the aileron ends at index 0 and the throttle at index 1.
    // Tests below rely on these places, for example through functions.data[1].
    for (int16_t code : {FUNC_AILERON, FUNC_THROTTLE}) {
        ModelFunction f = makeFunction(code);
        ASSERT_EQ(m.addFunction(f), 0);
    }
    // A mix has two halves: its destination in mixesMain, and its values in each flight mode. Both
    // are appended by hand here, and before the copies below, so that each copied mode carries the
    // value entry too.
    m.mixesMain.append(FunctionMixDest());
    m.flightModes[0].mixValues.append(FunctionMix());
    m.flightModes[0].displayedItems.append(TimerTelemList());
    // A new model already has one flight mode, so build(m, 3) copies twice and leaves the IDs 1, 2
    // and 3.
    for (int i = 1; i < modes; i++)
        ASSERT_EQ(m.copyFlightMode(0), 0);
}

}  // namespace

// The third mode's ID is raised to 5 first. The expected 6 therefore shows that a new ID goes on
// from the IDs in use and not from the count, which would have given 4. The lists of the new mode
// must match mode 1's, since settings are found by the same index in each mode.
TEST(ModelFlightModes, AddedModeTakesTheNextIdAndModeOnesLists)
{
    Model m(24);
    build(m, 3);
    m.flightModes[2].id = 5;
    FlightMode fresh;
    fresh.label = "Speed";
    ASSERT_EQ(m.addFlightMode(fresh), 0);
    EXPECT_EQ(ids(m), (std::vector<int>{1, 2, 5, 6}));
    const FlightMode& added = m.flightModes[3];
    EXPECT_EQ(fresh.id, 6);  // the argument is completed in place
    EXPECT_EQ(text(added.label), "Speed");
    EXPECT_EQ(added.functionSpecs.count, 2);
    EXPECT_EQ(added.functionSpecs.data[1].functionId, FUNC_THROTTLE);
    EXPECT_EQ(added.mixValues.count, 1);
    EXPECT_EQ(added.displayedItems.count, 1);
}

// The results tell the refusals apart: 4 when there is no mode to start from or no slot left, 1
// when the argument's settings do not fit those of mode 1.
TEST(ModelFlightModes, AddRefusesWithoutChangingTheModel)
{
    struct Case {
        const char* name;
        int modes;       // 0: a model whose flight modes were all deleted
        int extraSpecs;  // settings of the argument that do not match mode 1
        int expected;
    };
    const Case cases[] = {
        {"no flight mode", 0, 0, 4},
        {"ten already", 10, 0, 4},
        {"settings out of step", 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24), before(24);
        build(m, c.modes ? c.modes : 1);
        // build needs flight mode 1 for its mix values, so a model without modes is made by
        // building one mode and then deleting it.
        if (!c.modes)
            m.deleteFlightMode(0);
        before = m;
        FlightMode fresh;
        for (int i = 0; i < c.extraSpecs; i++)
            fresh.functionSpecs.append(FunctionSpec(FUNC_FLAP));
        EXPECT_EQ(m.addFlightMode(fresh), c.expected);
        expectSameStructure(m, before);
    }
}

// Values are changed in the source mode before the copy, so that 7 and 60 in the new mode can only
// have come from it. The label is copied as well; the ID is the part that differs.
TEST(ModelFlightModes, CopyDuplicatesAModeUnderANewId)
{
    Model m(24);
    build(m, 1);
    m.flightModes[0].trims[1].value = 7;
    m.flightModes[0].functionSpecs.data[0].dualRate[2] = 60;
    ASSERT_EQ(m.copyFlightMode(0), 0);
    EXPECT_EQ(ids(m), (std::vector<int>{1, 2}));
    EXPECT_EQ(text(m.flightModes[1].label), "Default");
    EXPECT_EQ(m.flightModes[1].trims[1].value, 7);
    EXPECT_EQ(m.flightModes[1].functionSpecs.data[0].dualRate[2], 60);
    EXPECT_EQ(m.flightModes[1].functionSpecs.count, 2);

    Model before(24);
    before = m;
    // With two modes the valid indexes are 0 and 1, so 2 is the first one refused.
    for (int bad : {-1, 2, 99})
        EXPECT_EQ(m.copyFlightMode(bad), 4) << bad;
    expectSameStructure(m, before);
    while (m.flightModeCount < 10)
        ASSERT_EQ(m.copyFlightMode(0), 0);
    EXPECT_EQ(m.copyFlightMode(0), 4);
    EXPECT_EQ(m.flightModeCount, 10);
}

// A deletion closes the gap but does not renumber: without index 2, the IDs 1, 2, 3, 4 become 1,
// 2, 4. Anything that refers to a mode by its index has to be corrected, which is what the active
// mode and the timers are checked for.
TEST(ModelFlightModes, DeleteMovesLaterModesDownAndFixesTheActiveOneAndTimers)
{
    struct Case {
        const char* name;
        int deleted;
        int active;
        int expectedActive;
        std::vector<int> expectedIds;
    };
    // The active index falls back to 0 when the deleted mode is the active one or lies before it,
    // and stays when the deleted mode lies after it. Indexes outside 0 to 3 change nothing.
    const Case cases[] = {
        {"the active mode 3 of 4", 2, 2, 0, {1, 2, 4}},
        {"mode 2 while mode 4 is active", 1, 3, 0, {1, 3, 4}},
        {"mode 4 while mode 2 is active", 3, 1, 1, {1, 2, 3}},
        {"the first mode", 0, 1, 0, {2, 3, 4}},
        {"index past the count", 4, 3, 3, {1, 2, 3, 4}},
        {"negative index", -1, 3, 3, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        build(m, 4);
        m.actualFlightMode = c.active;
        Timer bound, all;
        // A timer's binding is the mode's index plus 1, so deleting index 2 must release a binding
        // of 3 to 0. For an index out of range the timer is bound to mode 3, which stays, and so
        // must the binding.
        bound.modeBinding = c.deleted >= 0 && c.deleted < 4 ? static_cast<int8_t>(c.deleted + 1) : 3;
        all.modeBinding = -1;
        m.timers.append(bound);
        m.timers.append(all);
        m.deleteFlightMode(c.deleted);
        EXPECT_EQ(ids(m), c.expectedIds);
        EXPECT_EQ(m.actualFlightMode, c.expectedActive);
        bool removed = c.deleted >= 0 && c.deleted < 4;
        EXPECT_EQ(m.timers.data[0].modeBinding, removed ? 0 : 3);
        EXPECT_EQ(m.timers.data[1].modeBinding, -1);
    }
}

TEST(ModelFlightModes, DeleteAcceptsTheLastRemainingMode)
{
    Model m(24);
    m.deleteFlightMode(0);
    EXPECT_EQ(m.flightModeCount, 0);
    EXPECT_EQ(m.getFlightMode(0), nullptr);
    m.deleteFlightMode(0);  // nothing left: nothing happens
    EXPECT_EQ(m.flightModeCount, 0);
}

// The common marks are cleared or reduced first, so the bits expected afterwards can only come
// from the reset. GYRO_GOVERNOR is set to show that the reset adds to the gyro flags without
// dropping a bit that is not such a mark.
TEST(ModelFlightModes, ResetCopiesModeOneIntoEveryModeKeepingIdsAndLabels)
{
    Model m(24);
    build(m, 3);
    m.flightModes[0].delay = 15;
    m.flightModes[0].trims[2].stored = 9;
    m.flightModes[2].label = "Landing";
    m.flightModes[2].delay = 3;
    m.gTrims[4] = 0;
    m.gyroFlags = GYRO_GOVERNOR;
    m.commonFlags = 0;
    m.alarmFlags = 0;
    m.functions.data[1].flags = 0;
    m.mixesMain.data[0].flags = 0;  // the mix set for one mode only
    m.resetFlightModes();
    EXPECT_EQ(ids(m), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(text(m.flightModes[2].label), "Landing");
    EXPECT_EQ(m.flightModes[2].label.capacity, 46);
    EXPECT_EQ(m.flightModes[2].delay, 15);
    EXPECT_EQ(m.flightModes[1].trims[2].stored, 9);
    EXPECT_EQ(m.gTrims[4], 1);
    EXPECT_EQ(m.gyroFlags, GYRO_GOVERNOR | GYRO_G_GOVERNOR | GYRO_G_GYRO | GYRO_G_GYRO2);
    EXPECT_EQ(m.commonFlags, 0xFF);
    EXPECT_EQ(m.alarmFlags, ALARM_G_SNAPR);
    EXPECT_EQ(m.functions.data[1].flags, FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR);
    EXPECT_EQ(m.mixesMain.data[0].flags & MIXDEST_COMMON, MIXDEST_COMMON);
}

// The whole mode changes place, ID and label included, while the active index stays 1. The active
// slot therefore holds a different mode after the swap: the one with ID 1.
TEST(ModelFlightModes, SwapExchangesModesWithTheirIdsAndLabels)
{
    Model m(24);
    build(m, 3);
    m.flightModes[1].label = "Thermal";
    m.flightModes[1].functionSpecs.data[0].expos[0] = 30;
    m.actualFlightMode = 1;
    m.swapFlightModes(0, 1);
    EXPECT_EQ(ids(m), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(text(m.flightModes[0].label), "Thermal");
    EXPECT_EQ(m.flightModes[0].functionSpecs.data[0].expos[0], 30);
    EXPECT_EQ(m.flightModes[1].functionSpecs.data[0].expos[0], 0);
    EXPECT_EQ(m.flightModes[1].functionSpecs.capacity, 24);
    EXPECT_EQ(m.actualFlightMode, 1);

    // Three modes are in use, so 3 is the first index past them. A bad index on either side must
    // leave both slots alone.
    const std::pair<int, int> ignored[] = {{0, 10}, {-1, 0}, {3, 0}, {0, -1}};
    for (const auto& [a, b] : ignored)
        m.swapFlightModes(a, b);
    EXPECT_EQ(ids(m), (std::vector<int>{2, 1, 3}));
}

// The new mode's throttle gets a curve of its own with its output at -100. That is why
// FUNCTION_G_CURVE has to go: the throttle curve can no longer be common to the modes.
TEST(ModelFlightModes, AutorotationModeCutsTheThrottle)
{
    Model m(24);
    build(m, 2);
    int t = m.getFunctionIndexById(FUNC_THROTTLE);
    ASSERT_EQ(m.addFlightModeAutorot(), 0);
    ASSERT_EQ(m.flightModeCount, 3);
    const FlightMode& autorot = m.flightModes[2];
    EXPECT_EQ(autorot.id, 3);
    EXPECT_EQ(text(autorot.label), "Autorot.");
    const FunctionSpec& thr = autorot.functionSpecs.data[t];
    EXPECT_EQ(thr.curveType, 1);
    EXPECT_EQ(thr.pointsIn[0], 0);
    EXPECT_EQ(thr.pointsOut[0], -100);
    // New throttle settings start without SPEC_FM_DELAY, so its presence in mode 1 alone shows
    // that adding the autorotation mode set it there and nowhere else.
    EXPECT_EQ(thr.flags & SPEC_FM_DELAY, 0);
    EXPECT_EQ(m.flightModes[0].functionSpecs.data[t].flags & SPEC_FM_DELAY, SPEC_FM_DELAY);
    EXPECT_EQ(m.flightModes[1].functionSpecs.data[t].flags & SPEC_FM_DELAY, 0);
    EXPECT_EQ(m.functions.data[t].flags & FUNCTION_G_CURVE, 0);
    EXPECT_EQ(autorot.mixValues.count, 1);
    EXPECT_EQ(autorot.displayedItems.count, 1);
}

TEST(ModelFlightModes, AutorotationRefusals)
{
    {
        Model m(24), before(24);
        ModelFunction f = makeFunction(FUNC_AILERON);
        ASSERT_EQ(m.addFunction(f), 0);
        before = m;
        EXPECT_EQ(m.addFlightModeAutorot(), 4);  // no throttle function
        expectSameStructure(m, before);
    }
    {
        Model m(24), before(24);
        build(m, 10);
        before = m;
        EXPECT_EQ(m.addFlightModeAutorot(), 4);
        expectSameStructure(m, before);
    }
    {
        // The new mode's settings list cannot be made: 1, and flight mode 1's
        // throttle keeps the fade it was given first.
        Model m(24);
        build(m, 1);
        int t = m.getFunctionIndexById(FUNC_THROTTLE);
        fwRefuseAllocation(2);  // the label, then the new mode's settings list
        EXPECT_EQ(m.addFlightModeAutorot(), 1);
        // Zero ends the refusal, so that later allocations, in this test and in those after it,
        // succeed again.
        fwRefuseAllocation(0);
        EXPECT_EQ(m.flightModeCount, 1);
        EXPECT_EQ(m.flightModes[0].functionSpecs.data[t].flags & SPEC_FM_DELAY, SPEC_FM_DELAY);
        EXPECT_EQ(m.functions.data[t].flags & FUNCTION_G_CURVE, FUNCTION_G_CURVE);
    }
}

}  // namespace test_model_flightmodes
