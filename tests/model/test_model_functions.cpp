// The model's functions: order, lookup, adding, removing and the code tables.

#include <gtest/gtest.h>

#include <vector>

#include "modeltest.h"

namespace test_model_functions {

namespace {

// Gives the codes in list order, so that comparing with a literal list checks both the content and
// the sorting.
std::vector<int> codes(const Model& m)
{
    std::vector<int> out;
    for (unsigned i = 0; i < m.functions.count; i++)
        out.push_back(m.functions.data[i].code);
    return out;
}

// The counterpart of codes for one flight mode's settings. Settings and functions are matched by
// index, so both helpers must give the same list for a sound model.
std::vector<int> specCodes(const FlightMode& fm)
{
    std::vector<int> out;
    for (unsigned i = 0; i < fm.functionSpecs.count; i++)
        out.push_back(fm.functionSpecs.data[i].functionId);
    return out;
}

// Passes on addFunction's result: 0 when the function was added, 1 when a list could not take it.
int add(Model& m, int16_t code, int16_t controlId = 0, int8_t trainerChannel = 0)
{
    ModelFunction f = makeFunction(code, controlId, trainerChannel);
    return m.addFunction(f);
}

}  // namespace

// User functions have the codes 14 to 29 and sort behind the others, so 30 lands before 14
// although its number is higher. The codes arrive out of order on purpose, and the settings of
// both flight modes have to be moved in the same way.
TEST(ModelFunctions, KeepsFunctionsAndSettingsSortedWithUserFunctionsLast)
{
    Model m(24);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    for (int16_t c : {1, 2, 14, 4})
        ASSERT_EQ(add(m, c), 0);
    EXPECT_EQ(codes(m), (std::vector<int>{1, 2, 4, 14}));
    ASSERT_EQ(add(m, 30), 0);
    EXPECT_EQ(codes(m), (std::vector<int>{1, 2, 4, 30, 14}));
    for (int i = 0; i < m.flightModeCount; i++)
        EXPECT_EQ(specCodes(m.flightModes[i]), codes(m)) << "mode " << i;
    EXPECT_TRUE(m.functions.flags & VECTOR_SORTED);
}

// The index starts at 99 so that the -1 for an absent code is seen to be written by the lookup and
// not left over. Codes 6, 1 and 16 are sorted to 1, 6, 16, which puts 16 at index 2.
TEST(ModelFunctions, LookupsFindPresentCodesOnly)
{
    Model m(24);
    for (int16_t c : {6, 1, 16})
        ASSERT_EQ(add(m, c), 0);
    int index = 99;
    ModelFunction* f = m.getFunctionById(16, &index);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->code, 16);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(m.getFunctionIndexById(6), 1);
    EXPECT_TRUE(m.hasFunction(1));

    struct Case {
        short code;
    };
    const Case absent[] = {{2}, {0}, {-1}, {130}, {44}};
    for (const Case& c : absent) {
        index = 99;
        EXPECT_EQ(m.getFunctionById(c.code, &index), nullptr) << c.code;
        EXPECT_EQ(index, -1);
        EXPECT_EQ(m.getFunctionIndexById(c.code), -1);
        EXPECT_FALSE(m.hasFunction(c.code));
    }
    EXPECT_EQ(m.functions.count, 3);  // nothing created

    Model empty(24);
    EXPECT_EQ(empty.getFunctionById(1), nullptr);
}

// Code 1 is no user function, so adding it leaves the answer at 14. Once all sixteen codes from 14
// to 29 are taken the answer is -1, even though the list of 24 still has room.
TEST(ModelFunctions, FindFreeUserFunctionGivesTheLowestUnused)
{
    Model m(24);
    EXPECT_EQ(m.findFreeUserFunction(), 14);
    ASSERT_EQ(add(m, 1), 0);
    EXPECT_EQ(m.findFreeUserFunction(), 14);
    ASSERT_EQ(add(m, 14), 0);
    ASSERT_EQ(add(m, 15), 0);
    EXPECT_EQ(m.findFreeUserFunction(), 16);
    Model full(24);
    for (int16_t c = 14; c <= 29; c++)
        ASSERT_EQ(add(full, c), 0);
    EXPECT_EQ(full.findFreeUserFunction(), -1);
}

// The new function gets the largest channel in use plus 1, its own arriving channel included: with
// 3 present and 10 arriving it becomes 11. The four trainer switch entries then go on from there
// with 12 to 15.
TEST(ModelFunctions, NewFunctionTakesTheNextTrainerChannelAndTheEntriesFollow)
{
    struct Case {
        const char* name;
        int8_t largest;   // trainer channel of a function already there (0 none)
        int8_t arriving;  // the new function's own channel
        int8_t expected;
        int8_t entries[4];
    };
    // Channels end at 24. After 21 the function gets 22 and two entries get 23 and 24, the others
    // 0. After 24 the function itself gets 0 and the entries start again at 1.
    const Case cases[] = {
        {"first function", 0, 0, 1, {2, 3, 4, 5}},
        {"after 5", 5, 0, 6, {7, 8, 9, 10}},
        {"after 21", 21, 0, 22, {23, 24, 0, 0}},
        {"after 22", 22, 0, 23, {0, 0, 0, 0}},
        {"after 23", 23, 0, 24, {0, 0, 0, 0}},
        {"after 24", 24, 0, 0, {1, 2, 3, 4}},
        {"arrives with 10", 3, 10, 11, {12, 13, 14, 15}},
        {"a negative channel is no maximum", -1, 0, 1, {2, 3, 4, 5}},
        {"signed: -128 is no maximum", -128, 0, 1, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        if (c.largest) {
            ASSERT_EQ(add(m, 2), 0);
            // The channel is written after the add, because adding a function assigns a channel
            // itself and would replace one passed in.
            m.functions.data[0].trainerChannel = c.largest;
        }
        // Code 1 sorts in front of the code 2 already present, so the new function is looked up by
        // its code below and not by a fixed index.
        ASSERT_EQ(add(m, 1, 0, c.arriving), 0);
        EXPECT_EQ(m.getFunctionById(1)->trainerChannel, c.expected);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(m.trSwitches[i].channel, c.entries[i]) << "entry " << i;
    }
}

// Flight modes are copied while they are still empty, so each of the three must receive its own
// default settings when a function is added. The throttle is the one listed code that starts
// without SPEC_FM_DELAY.
TEST(ModelFunctions, NewSettingsTakeThePerCodeDefaults)
{
    Model m(24);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    struct Case {
        int16_t code;
        int32_t curve;
        int8_t out[3];
        uint8_t flags;
    };
    const Case cases[] = {
        {FUNC_GYRO1, 12, {-50, 0, 50}, SPEC_FM_DELAY | SPEC_SYM},
        {FUNC_GYRO2, 12, {-50, 0, 50}, SPEC_FM_DELAY | SPEC_SYM},
        {FUNC_GYRO3, 12, {-50, 0, 50}, SPEC_FM_DELAY | SPEC_SYM},
        {FUNC_GOVERNOR, 12, {-100, 0, 100}, SPEC_FM_DELAY | SPEC_SYM},
        {FUNC_THROTTLE, 0, {0, 0, 0}, SPEC_SYM},
        {FUNC_AILERON, 0, {0, 0, 0}, SPEC_FM_DELAY | SPEC_SYM},
    };
    // The functions are all added before any is checked, as each add can shift the indexes of
    // those before it.
    for (const Case& c : cases)
        ASSERT_EQ(add(m, c.code), 0);
    for (const Case& c : cases) {
        int i = m.getFunctionIndexById(c.code);
        for (int mode = 0; mode < m.flightModeCount; mode++) {
            const FunctionSpec& s = m.flightModes[mode].functionSpecs.data[i];
            SCOPED_TRACE("code " + std::to_string(c.code) + " mode " + std::to_string(mode));
            EXPECT_EQ(s.functionId, c.code);
            EXPECT_EQ(s.curveType, c.curve);
            EXPECT_EQ(s.flags, c.flags);
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(s.pointsOut[k], c.out[k]);
            // Curve 12 starts with points at -100, 0 and 100; without a curve the points stay 0.
            EXPECT_EQ(s.pointsIn[0], c.curve ? -100 : 0);
            EXPECT_EQ(s.pointsIn[2], c.curve ? 100 : 0);
            EXPECT_EQ(s.pointsOut[3], 0);
        }
    }
}

// Codes 1 to 24 fill the list to its capacity, and the 25th is refused with 1. The snapshot is
// taken when the list is full, so it also shows that no flight mode kept a setting for the refused
// code.
TEST(ModelFunctions, FullListRefusesWithoutChangingTheModel)
{
    Model m(24), before(24);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    for (int16_t c = 1; c <= 24; c++)
        ASSERT_EQ(add(m, c), 0);
    before = m;
    EXPECT_EQ(add(m, 25), 1);
    expectSameStructure(m, before);
}

// Adding a function means adding a setting to each flight mode in turn, and the third mode makes
// that fail after others may have been extended. The add must then undo its own work and nothing
// else.
TEST(ModelFunctions, SettingListThatCannotFollowRollsBackOnlyWhatWasAdded)
{
    Model m(24), before(24);
    ASSERT_EQ(add(m, FUNC_AILERON), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    // Flight mode 3 is out of step with the functions.
    m.flightModes[2].functionSpecs.append(FunctionSpec(FUNC_FLAP));
    before = m;

    // The code is already present, so undoing by code alone could take out the older aileron with
    // its settings. The old function must still be found, and mode 1 must still hold its single
    // setting.
    EXPECT_EQ(add(m, FUNC_AILERON), 1);  // same code as the one present
    expectSameStructure(m, before);
    ASSERT_NE(m.getFunctionById(FUNC_AILERON), nullptr);
    EXPECT_EQ(m.flightModes[0].functionSpecs.count, 1);

    // Here the code is new, so after the rollback no trace of the elevator may be left in the
    // functions or in any mode.
    EXPECT_EQ(add(m, FUNC_ELEVATOR), 1);
    expectSameStructure(m, before);
}

// The largest code that can be deleted is 43, so 44 is the first one ignored. A valid delete must
// take the setting out of each flight mode too, or every later function would be paired with the
// wrong settings.
TEST(ModelFunctions, DeleteRemovesTheCodeEverywhereAndIgnoresCodesAbove43)
{
    Model m(24);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    for (int16_t c : {1, 2, 4, 14})
        ASSERT_EQ(add(m, c), 0);
    for (short ignored : {44, -1, 300})
        m.deleteFunction(ignored);
    EXPECT_EQ(codes(m), (std::vector<int>{1, 2, 4, 14}));
    m.deleteFunction(2);
    m.deleteFunction(9);  // absent: nothing
    EXPECT_EQ(codes(m), (std::vector<int>{1, 4, 14}));
    for (int i = 0; i < m.flightModeCount; i++)
        EXPECT_EQ(specCodes(m.flightModes[i]), codes(m));
}

// The servo entries are not removed but set back to their defaults: no code (-1), a limit of 100,
// and an output index equal to their place in the list.
TEST(ModelFunctions, ClearEmptiesFunctionsSettingsAndServos)
{
    Model m(24);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    ASSERT_EQ(add(m, 1), 0);
    ASSERT_EQ(add(m, 2), 0);
    m.servos.data[3].servoCode = 257;
    m.servos.data[3].maxPositive = 80;
    m.clearFunctions();
    EXPECT_EQ(m.functions.count, 0);
    // This loop goes over the flight mode slots themselves, not just those within flightModeCount.
    for (const FlightMode& fm : m.flightModes) {
        EXPECT_EQ(fm.functionSpecs.count, 0);
        EXPECT_FALSE(fm.functionSpecs.flags & VECTOR_SORTED);
    }
    EXPECT_EQ(m.servos.data[3].servoCode, -1);
    EXPECT_EQ(m.servos.data[3].maxPositive, 100);
    EXPECT_EQ(m.servos.data[3].outputIndex, 3);
}

// Commands are ordered by device ID and then by address: 0x10 with address 2, 0x10 with address 9,
// then 0x20.
TEST(ModelFunctions, SortFunctionsAlsoOrdersTheCommands)
{
    Model m(24);
    DeviceControlCommand a, b, c;
    a.deviceId = 0x20;
    b.deviceId = 0x10;
    b.addr = 9;
    c.deviceId = 0x10;
    c.addr = 2;
    for (const DeviceControlCommand& d : {a, b, c})
        m.commands.append(d);
    m.sortFunctions();
    EXPECT_EQ(m.commands.data[0].addr, 2);
    EXPECT_EQ(m.commands.data[1].addr, 9);
    EXPECT_EQ(m.commands.data[2].deviceId, 0x20u);
}

// The table lists the ranges that map to something, and the loop runs well past both ends of it,
// so the codes in the gaps, such as 43 to 256, are checked to give 0.
TEST(ModelFunctions, ServoCodesMapToFunctionCodes)
{
    struct Range {
        int first, last, function;  // function -1: the user functions U1..U16
    };
    const Range ranges[] = {
        {1, 42, 0},  // the code itself
        {257, 260, 1},  {261, 264, 6},  {265, 266, 3},  {267, 270, 2},  {271, 274, 4},
        {275, 278, 7},  {279, 280, 5},  {281, 284, 10}, {285, 285, 11}, {286, 286, 13},
        {287, 287, 12}, {288, 303, -1}, {304, 304, 0},  {305, 305, 33}, {306, 306, 34},
        {307, 307, 38}, {308, 308, 39}, {309, 309, 40}, {310, 310, 37},
    };
    for (int c = -300; c <= 400; c++) {
        int expected = 0;
        for (const Range& r : ranges) {
            if (c < r.first || c > r.last)
                continue;
            // Three kinds of row: codes 1 to 42 stand for themselves, user servos are shifted by
            // 274 (288 gives 14, 303 gives 29), and the rest map a whole range to one function.
            expected = r.first == 1 ? c : r.function == -1 ? c - 274 : r.function;
        }
        EXPECT_EQ(Model::convertServoToFunction(static_cast<short>(c)), expected) << "servo code " << c;
    }
    EXPECT_EQ(Model::convertServoToFunction(288), 14);
    EXPECT_EQ(Model::convertServoToFunction(303), 29);
}

// The count is worked out from the model's geometry and not from the servos assigned. Wing types
// decide ailerons and flaps, tail types elevator and rudder; a geometry number past the known ones
// gives 0.
TEST(ModelFunctions, ServoCountFollowsTheGeometry)
{
    struct Case {
        const char* name;
        int32_t type, wing, tail;
        int8_t motors, brakes, gears;
        uint8_t gyroFlags;
        short code;
        short expected;
    };
    // The columns after the name are model type, wing, tail, motors, airbrakes, gears, gyro flags,
    // function code and expected count. With tail 4 the elevator takes the aileron count, so wing
    // 4 gives 4, but a copter still gives 1.
    const Case cases[] = {
        {"code 0", 1, 0, 0, 1, 0, 0, 0, 0, 0},
        {"code 43", 1, 0, 0, 1, 0, 0, 0, 43, 0},
        {"code -1", 1, 0, 0, 1, 0, 0, 0, -1, 0},
        {"Ail copter", 4, 4, 0, 1, 0, 0, 0, 1, 1},
        {"Ail wing 0", 1, 0, 0, 1, 0, 0, 0, 1, 1},
        {"Ail wing 1", 1, 1, 0, 1, 0, 0, 0, 1, 2},
        {"Ail wing 2", 1, 2, 0, 1, 0, 0, 0, 1, 2},
        {"Ail wing 3", 1, 3, 0, 1, 0, 0, 0, 1, 2},
        {"Ail wing 4", 1, 4, 0, 1, 0, 0, 0, 1, 4},
        {"Ail wing 5", 1, 5, 0, 1, 0, 0, 0, 1, 2},
        {"Ail wing 6", 1, 6, 0, 1, 0, 0, 0, 1, 4},
        {"Ail wing 7", 1, 7, 0, 1, 0, 0, 0, 1, 0},
        {"Ele delta takes the aileron count", 1, 4, 4, 1, 0, 0, 0, 2, 4},
        {"Ele delta on a copter", 4, 0, 4, 1, 0, 0, 0, 2, 1},
        {"Ele copter", 4, 0, 1, 1, 0, 0, 0, 2, 1},
        {"Ele tail 0", 1, 0, 0, 1, 0, 0, 0, 2, 1},
        {"Ele tail 1", 1, 0, 1, 1, 0, 0, 0, 2, 2},
        {"Ele tail 2", 1, 0, 2, 1, 0, 0, 0, 2, 2},
        {"Ele tail 3", 1, 0, 3, 1, 0, 0, 0, 2, 2},
        {"Ele tail 5", 1, 0, 5, 1, 0, 0, 0, 2, 0},
        {"Rud tail 0", 1, 0, 0, 1, 0, 0, 0, 3, 1},
        {"Rud tail 1", 1, 0, 1, 1, 0, 0, 0, 3, 2},
        {"Rud tail 2", 1, 0, 2, 1, 0, 0, 0, 3, 1},
        {"Rud tail 3", 1, 0, 3, 1, 0, 0, 0, 3, 2},
        {"Rud tail 4", 1, 0, 4, 1, 0, 0, 0, 3, 1},
        {"Rud tail 5", 1, 0, 5, 1, 0, 0, 0, 3, 0},
        {"Thr motors", 1, 0, 0, 3, 0, 0, 0, 4, 3},
        {"Brk", 1, 0, 0, 1, 2, 0, 0, 5, 2},
        {"Flp wing 1", 1, 1, 0, 1, 0, 0, 0, 6, 0},
        {"Flp wing 2", 1, 2, 0, 1, 0, 0, 0, 6, 1},
        {"Flp wing 3", 1, 3, 0, 1, 0, 0, 0, 6, 2},
        {"Flp wing 4", 1, 4, 0, 1, 0, 0, 0, 6, 2},
        {"Flp wing 5", 1, 5, 0, 1, 0, 0, 0, 6, 4},
        {"Flp wing 6", 1, 6, 0, 1, 0, 0, 0, 6, 4},
        {"Flp wing 7", 1, 7, 0, 1, 0, 0, 0, 6, 0},
        {"Gea", 1, 0, 0, 1, 0, 3, 0, 7, 3},
        {"Gov off", 2, 0, 0, 1, 0, 0, 0, 13, 0},
        {"Gov on", 2, 0, 0, 1, 0, 0, GYRO_GOVERNOR, 13, 1},
        {"Gy1", 2, 0, 0, 1, 0, 0, 0, 12, 1},
        {"U16", 1, 0, 0, 1, 0, 0, 0, 29, 1},
        {"code 42", 1, 0, 0, 1, 0, 0, 0, 42, 1},
    };
    for (const Case& c : cases) {
        Model m(4);
        m.modelType = c.type;
        m.wingType = c.wing;
        m.tailType = c.tail;
        m.motorCount = c.motors;
        m.airbrakeServos = c.brakes;
        m.gearServos = c.gears;
        m.gyroFlags = c.gyroFlags;
        EXPECT_EQ(m.getServoCount(c.code), c.expected) << c.name;
    }
}

// Pads 0 and 1 belong to controls 1 and 2, while the next two are crossed: pad 2 looks for control
// 4 and pad 3 for control 3. When two functions share a stick the first in list order wins, so the
// rudder takes over from the throttle.
TEST(ModelFunctions, TrimPadFindsTheFunctionOnItsStick)
{
    Model m(24);
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(0), -1);
    ASSERT_EQ(add(m, FUNC_THROTTLE, 4), 0);
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(2), 0);  // only the throttle on "P4"
    ASSERT_EQ(add(m, FUNC_RUDDER, 4), 0);            // sorted before the throttle
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(2), m.getFunctionIndexById(FUNC_RUDDER));
    ASSERT_EQ(add(m, FUNC_AILERON, 1), 0);
    m.functions.data[m.getFunctionIndexById(FUNC_AILERON)].control.sourceKind = 77;  // a derived source
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(0), -1);
    ASSERT_EQ(add(m, FUNC_ELEVATOR, 2), 0);
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(1), m.getFunctionIndexById(FUNC_ELEVATOR));
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(3), -1);  // nothing on "P3"
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(4), -1);
    EXPECT_EQ(m.getFunctionIndexByTrimIndex(-1), -1);
}

}  // namespace test_model_functions
