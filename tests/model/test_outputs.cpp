// The output stage per model geometry: aileron differential, delta, V-tail, ailevator, flaps,
// gear, airbrake servos, rudders, snap-roll shares, throttle cut, idle, lock and limiter, the
// swash-plate types with and without ring, and the free-mix sums that feed them.

#include <functional>

#include "test_outputs_fixture.h"

namespace test_outputs {

namespace {

// One row of the table: wing and tail type, the function values put into the model, the servo
// codes to load and the outputs expected for them, in the same order.
struct Geometry {
    const char* name;
    int32_t wing, tail;
    // Each entry holds the function code, its output and its mirrored output. Non-zero aileron and
    // rudder values get a mirror of opposite sign, flaps and elevator the same sign. The second
    // servo of a mirrored pair shows the mirror negated, so an aileron mirror of -2000 comes out
    // as 2000.
    std::vector<FunctionOutput> functions;
    std::vector<int16_t> servos;
    std::vector<short> expect;
    // Runs after the functions are in the model, so it may look up their indexes. It may be
    // nullptr, which leaves the defaults.
    std::function<void(Model&, FlightMode&)> tweak;
};

// Fills the share array from index 0 in the order given. The length is not checked, so the list
// must not be longer than the array; the rows below pass eight values.
void setShares(FlightMode& fm, std::initializer_list<int8_t> shares)
{
    int i = 0;
    for (int8_t s : shares)
        fm.vtailDeltaAilv[i++] = s;
}

// Values are on a scale where 4000 is 100 %. Shares, differentials and airbrake mixes are
// percentages of that scale, which makes each expected number a short sum.
const Geometry geometries[] = {
    {"two ailerons: differential on the first servo's up side",
     1,
     0,
     {{FUNC_AILERON, 2000, -2000}},
     {257, 258},
     {1000, 2000},
     [](Model&, FlightMode& fm) { fm.aDiffNeg[0] = 50; }},
    {"two ailerons: the other direction",
     1,
     0,
     {{FUNC_AILERON, -2000, 2000}},
     {257, 258},
     {-2000, -2000},
     [](Model&, FlightMode& fm) { fm.aDiffNeg[0] = 50; }},
    {"one aileron has no differential",
     0,
     0,
     {{FUNC_AILERON, 2000, -2000}},
     {257},
     {2000},
     [](Model&, FlightMode& fm) { fm.aDiffNeg[0] = 50; }},
    {"four ailerons: two per side",
     4,
     0,
     {{FUNC_AILERON, 2000, -2000}},
     {257, 258, 259, 260},
     {1000, 1000, 2000, 2000},
     [](Model&, FlightMode& fm) {
         // With all four differentials at 50, the first side's +2000 is halved to 1000. The other
         // side's -2000 is not reduced and leaves its two mirrored servos at 2000.
         for (int8_t& d : fm.aDiffNeg)
             d = 50;
     }},
    {"delta: each aileron mixes elevator and aileron by its shares",
     1,
     4,
     {{FUNC_AILERON, 2000, -2000}, {FUNC_ELEVATOR, 1000, 1000}},
     {257, 258},
     {1600, 1100},
     [](Model&, FlightMode& fm) {
         // Entries 0 and 1 weight the elevator, 4 and 5 the aileron. Servo 257 gets 1000 x 40 % +
         // 2000 x 60 % = 1600. Servo 258 gets -(1000 x 30 % - 2000 x 70 %) = 1100. The four values
         // differ so that a swapped index would show.
         setShares(fm, {40, 30, 50, 50, 60, 70, 50, 50});
     }},
    {"delta without its elevator", 1, 4, {{FUNC_AILERON, 2000, -2000}}, {257, 258}, {1000, 1000}, nullptr},
    {"V-tail: elevator against rudder, the second servo mirrored",
     0,
     1,
     {{FUNC_ELEVATOR, 1000, 1000}, {FUNC_RUDDER, 2000, -2000}},
     {267, 268},
     {-1000, -3000},
     [](Model&, FlightMode& fm) {
         // Full shares give 1000 - 2000 = -1000 on the first servo and -(1000 + 2000) = -3000 on
         // the mirrored one. The next row gets half of each, so the default shares there act as 50
         // %.
         setShares(fm, {100, 100, 100, 100, 100, 100, 100, 100});
     }},
    {"V-tail with default shares",
     0,
     1,
     {{FUNC_ELEVATOR, 1000, 1000}, {FUNC_RUDDER, 2000, -2000}},
     {267, 268},
     {-500, -1500},
     nullptr},
    {"V-tail without its rudder", 0, 1, {{FUNC_ELEVATOR, 1000, 1000}}, {267, 268}, {1000, -1000}, nullptr},
    {"ailevator: elevator with aileron",
     1,
     2,
     {{FUNC_ELEVATOR, 1000, 1000}, {FUNC_AILERON, 2000, -2000}},
     {267, 268},
     {3000, 1000},
     [](Model&, FlightMode& fm) {
         // The first servo adds both functions, 1000 + 2000 = 3000. The second is mirrored: -(1000
         // - 2000) = 1000.
         setShares(fm, {100, 100, 100, 100, 100, 100, 100, 100});
     }},
    {"two flaps: the second mirrored", 3, 0, {{FUNC_FLAP, 1000, 1000}}, {261, 262}, {1000, -1000}, nullptr},
    {"four flaps: two per side",
     5,
     0,
     {{FUNC_FLAP, 1000, 1000}},
     {261, 262, 263, 264},
     {1000, 1000, -1000, -1000},
     nullptr},
    {"flaps take their airbrake shares",
     3,
     0,
     {{FUNC_FLAP, 1000, 1000}},
     {261, 262},
     {1800, -600},
     [](Model& m, FlightMode& fm) {
         // The airbrake is fully out. Flap 1 gets 1000 + 20 % of 4000 = 1800. Flap 2 adds its
         // share before mirroring: -(1000 - 400) = -600.
         m.airbrakeValue = 4000;
         fm.brakeMix[4] = 20;
         fm.brakeMix[5] = -10;
     }},
    {"ailerons take their airbrake shares",
     1,
     0,
     {{FUNC_AILERON, 0, 0}},
     {257, 258},
     {1000, 1000},
     [](Model& m, FlightMode& fm) {
         m.airbrakeValue = 4000;
         // Shares of opposite sign move both ailerons the same way, because the second servo
         // negates its -1000 to 1000.
         fm.brakeMix[0] = 25;
         fm.brakeMix[1] = -25;
     }},
    {"elevator takes its airbrake share",
     0,
     0,
     {{FUNC_ELEVATOR, 1000, 1000}},
     {267},
     {600},
     [](Model& m, FlightMode& fm) {
         m.airbrakeValue = 4000;
         // Entry 8 is the elevator's share: 1000 - 10 % of 4000 = 600.
         fm.brakeMix[8] = -10;
     }},
    {"gear: physical trim, no digital trim",
     0,
     0,
     {{FUNC_GEAR, 1500, 1500}},
     {275, 276},
     {1500, 1600},
     [](Model& m, FlightMode& fm) {
         // The second gear servo, code 276, needs a gear count of 2.
         m.gearServos = 2;
         fm.trims[0].function = FUNC_GEAR;
         // This digital trim would be worth 200, but neither expected value contains it: gear
         // ignores it. The physical trim of 5 on the second side is worth 100, hence 1600, and
         // here the second servo is not mirrored.
         fm.trims[0].value = 10;
         fm.functionSpecs.data[m.getFunctionIndexById(FUNC_GEAR)].phTrim[1] = 5;
     }},
    {"airbrake servos: the second mirrored",
     0,
     0,
     {{FUNC_BRAKE, 1000, 1000}},
     {279, 280},
     {1000, -1000},
     [](Model& m, FlightMode&) { m.airbrakeServos = 2; }},
    {"two rudders: the second mirrored",
     0,
     3,
     {{FUNC_RUDDER, 1000, -1000}},
     {265, 266},
     {1000, 1000},
     nullptr},
    {"snap roll direction 0",
     0,
     0,
     {{FUNC_AILERON, 0, 0}, {FUNC_ELEVATOR, 0, 0}, {FUNC_RUDDER, 0, 0}},
     {257, 267, 265},
     {4000, -4000, 4000},
     [](Model& m, FlightMode&) {
         // The state is the index of the direction and the value is how far the roll has come out.
         // Direction 0 at 4000 drives aileron and rudder up and elevator down by the full value.
         m.snapRollState = 0;
         m.snapRollValue = 4000;
     }},
    {"snap roll direction 2 at half value",
     0,
     0,
     {{FUNC_AILERON, 0, 0}, {FUNC_ELEVATOR, 0, 0}, {FUNC_RUDDER, 0, 0}},
     {257, 267, 265},
     {-2000, -2000, -2000},
     [](Model& m, FlightMode&) {
         m.snapRollState = 2;
         // Half of the full value gives half the throw, here negative on all three servos.
         m.snapRollValue = 2000;
     }},
    {"user function, and servos without a function",
     0,
     0,
     {{14, 800, 800}, {8, 1234, 1234}},
     {288, 304, 0, -1, 9999, -32768, 8},
     {800, 0, 0, 0, 0, 0, 0},
     nullptr},
    {"plain function codes count as the first role",
     4,
     1,
     {{FUNC_AILERON, 2000, -2000}, {FUNC_ELEVATOR, 1000, 1000}, {FUNC_RUDDER, 2000, -2000}},
     {1, 2, 3},
     {1000, -1000, 2000},
     [](Model&, FlightMode& fm) {
         // Code 1 gives the same 1000 as servo 257 with this differential.
         for (int8_t& d : fm.aDiffNeg)
             d = 50;
         // Code 2 acts as the first V-tail servo, 1000 - 2000 = -1000. Code 3 acts as a rudder
         // servo and keeps the unmixed 2000 although the tail is a V-tail.
         setShares(fm, {100, 100, 100, 100, 100, 100, 100, 100});
     }},
    {"trims by side",
     1,
     0,
     {{FUNC_AILERON, 0, 0}},
     {257, 258},
     {300, 0},
     [](Model& m, FlightMode& fm) {
         FunctionSpec& s = fm.functionSpecs.data[m.getFunctionIndexById(FUNC_AILERON)];
         // One trim step is worth 20. The first side gets 5 x 20 physical plus 10 x 20 digital =
         // 300. On the second side the physical trim of 10 counts as -200 and cancels the digital
         // 200, which leaves 0.
         s.phTrim[0] = 5;
         s.phTrim[1] = 10;
         fm.trims[0].function = FUNC_AILERON;
         fm.trims[0].value = 10;
     }},
};

}  // namespace

TEST_F(OutputsTest, EachGeometryMixesItsServos)
{
    for (const Geometry& g : geometries) {
        SCOPED_TRACE(g.name);
        // Starts each row from a new fixture state. Without it, functions, trims and shares from
        // the previous row would leak into this one.
        SetUp();
        m.wingType = g.wing;
        m.tailType = g.tail;
        // Repeated calls add functions to the model and keep those added before, so rows with
        // several functions see all of them.
        for (const FunctionOutput& f : g.functions)
            functions({f});
        if (g.tweak)
            g.tweak(m, fm());
        EXPECT_EQ(load(g.servos), g.expect);
    }
}

TEST_F(OutputsTest, ServosGetTheirTrimsAndTrimMode)
{
    m.wingType = 1;
    functions({{FUNC_AILERON, 0, 0}});
    // Index 1 is the second side, so only servo 258 may show this physical trim.
    specOf(FUNC_AILERON).phTrim[1] = 10;
    fm().trims[0].function = FUNC_AILERON;
    fm().trims[0].value = 10;
    fm().trims[0].setMode(TRIM_LINEAR);
    load({257, 258});
    // The physical trim goes to trimOffset and the digital trim to trimValue, separately from the
    // output itself. The offset changes sign on the mirrored servo while the digital trim stays
    // +200 on both.
    EXPECT_EQ(m.servos.data[0].trimOffset, 0);
    EXPECT_EQ(m.servos.data[0].trimValue, 200);
    EXPECT_EQ(m.servos.data[0].trimMode, TRIM_LINEAR);
    EXPECT_EQ(m.servos.data[1].trimOffset, -200);
    EXPECT_EQ(m.servos.data[1].trimValue, 200);

    // Without a trim the mode is the role's preset: 0, and "throttle low" for the throttle.
    fm().trims[0].function = 0;
    functions({{FUNC_THROTTLE, 0, 0}});
    load({257, 271});
    EXPECT_EQ(m.servos.data[0].trimMode, TRIM_CENTERED);
    EXPECT_EQ(m.servos.data[1].trimMode, TRIM_THRO_LOW);
}

TEST_F(OutputsTest, ThrottleIdleCutAndLimiter)
{
    // One throttle case. The idle value and cut value are set in every case; idle and cut only
    // decide whether the matching switch is assigned.
    struct Case {
        const char* name;
        int32_t type;
        bool singleDirection;
        int16_t stick;
        bool idle, cut;
        int16_t expect;
    };
    // Idle adds 10 % of half the distance to full throttle: at -4000 that is 8000 x 5 % = 400,
    // giving -3600, and at 1000 it is 3000 x 5 % = 150, giving 1150. The cut value of -4400 lies
    // below the -4000 end and must not be clipped to it.
    const Case cases[] = {
        {"plain", MODEL_AERO, true, 1000, false, false, 1000},
        {"idle raises the low end", MODEL_AERO, true, -4000, true, false, -3600},
        {"idle fades out toward full throttle", MODEL_AERO, true, 1000, true, false, 1150},
        {"cut value used as it stands", MODEL_AERO, true, 3000, true, true, -4400},
        {"a copter cuts too", MODEL_COPTER, false, 3000, false, true, -4400},
        {"a general model with a two-way motor ignores cut and idle", MODEL_GENERAL, false, 1000, true, true,
         1000},
        {"a general model with a one-way motor cuts", MODEL_GENERAL, true, 1000, false, true, -4400},
        {"a helicopter's limiter caps the throttle", MODEL_HELI, true, 3000, false, false, 2000},
        {"a helicopter's limiter caps the cut value too", MODEL_HELI, true, 3000, false, true, -4400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m.modelType = c.type;
        // Sets or clears the flag explicitly, so no case depends on the default of a new model.
        if (c.singleDirection)
            m.modelFlags |= MODEL_MOTOR_SINGLE_DIRECTION;
        else
            m.modelFlags &= ~MODEL_MOTOR_SINGLE_DIRECTION;
        functions({{FUNC_THROTTLE, c.stick, c.stick}});
        m.throttleIdleValue = 10;
        m.throttleCutValue = -4400;
        if (c.idle)
            m.throttleIdleSwitch = derivedSource(SOURCE_MAX);
        if (c.cut)
            m.throttleCutSwitch = derivedSource(SOURCE_MAX);
        if (c.type == MODEL_HELI) {
            fm().brakeSwitch = derivedSource(SOURCE_MAX);
            // With a range of 0 to 50 % and the limiter fully open at 4000, the cap is 2000. It
            // lowers a stick of 3000 but leaves -4400 as it is, since that is already below the
            // cap.
            fm().thrLim.rangeP = 50;
            fm().thrLim.rangeN = 0;
            m.throttleLimitValue = 4000;
        }
        EXPECT_EQ(load({271}), std::vector<short>{c.expect});
    }
}

TEST_F(OutputsTest, ThrottleLockFreezesOnlyTheThrottleServos)
{
    m.motorCount = 2;
    functions({{FUNC_AILERON, 500, -500}, {FUNC_THROTTLE, 1000, 1000}});
    // This load also gives the servos the last values that the lock then holds, so it has to run
    // before the flag is set.
    EXPECT_EQ(load({271, 257, 272}), (std::vector<short>{1000, 500, 1000}));
    m.modelFlags |= MODEL_THROTTLE_LOCK;
    functions({{FUNC_AILERON, 700, -700}, {FUNC_THROTTLE, 3000, 3000}});
    // The function now stands at 3000, but both throttle servos repeat their previous 1000. The
    // aileron between them moves on to 700.
    EXPECT_EQ(load({271, 257, 272}), (std::vector<short>{1000, 700, 1000}));
    // A servo on the plain throttle code freezes too.
    EXPECT_EQ(load({4}), std::vector<short>{1000});
    m.modelFlags &= ~MODEL_THROTTLE_LOCK;
    // Releasing the lock lets the new 3000 through at once.
    EXPECT_EQ(load({271, 257, 272}), (std::vector<short>{3000, 700, 3000}));
    // So does a throttle servo without its function, which otherwise goes to the centre.
    m.modelFlags |= MODEL_THROTTLE_LOCK;
    m.deleteFunction(FUNC_THROTTLE);
    EXPECT_EQ(load({271, 257, 272}), (std::vector<short>{3000, 700, 3000}));
    m.modelFlags &= ~MODEL_THROTTLE_LOCK;
    EXPECT_EQ(load({271, 257, 272}), (std::vector<short>{0, 700, 0}));
}

namespace {

// One swash-plate case. The ring flag switches on a 50 % ring, rear sets the servo-behind mode,
// and a non-zero heli makes the head flybarless.
struct Swash {
    const char* name;
    int32_t modelType, swashType;
    uint8_t heli;
    bool ring, rear;
    int16_t collective, nick, roll;
    std::vector<short> expect;  // servos 281..284
};

}  // namespace

TEST_F(OutputsTest, SwashPlateTypes)
{
    // Type 0 halves each input. With collective 500, nick 1000 and roll -750, servo 281 gets 500 -
    // 1000 = -500 and servo 282 gets 500 + 1000 x 0.5 - 750 x 0.866 = 351. The ring limits the
    // length of the nick and roll vector before mixing: 4000 and 4000 have length 5657, which is
    // cut to 2000, or 1414 per axis.
    const Swash cases[] = {
        {"type 2: one function per servo",
         MODEL_HELI,
         2,
         0,
         false,
         false,
         1000,
         2000,
         -1500,
         {-1500, 2000, 1000, 0}},
        {"a copter is type 2", MODEL_COPTER, 0, 0, false, false, 1000, 2000, -1500, {-1500, 2000, 1000, 0}},
        {"a flybarless head is type 2",
         MODEL_HELI,
         1,
         1,
         false,
         false,
         1000,
         2000,
         -1500,
         {-1500, 2000, 1000, 0}},
        {"type 0: three servos at 120 degrees",
         MODEL_HELI,
         0,
         0,
         false,
         false,
         1000,
         2000,
         -1500,
         {-500, 351, 1649, -500}},
        {"type 0 with the servos behind",
         MODEL_HELI,
         0,
         0,
         false,
         true,
         1000,
         2000,
         -1500,
         {1500, -649, 649, -500}},
        {"type 1: four servos at 90 degrees",
         MODEL_HELI,
         1,
         0,
         false,
         false,
         1000,
         2000,
         -1500,
         {-500, -250, 1500, 1250}},
        {"type 2 with a 50 % ring", MODEL_HELI, 2, 0, true, false, 0, 4000, 4000, {1414, 1414, 0, 0}},
        {"type 2 without the ring", MODEL_HELI, 2, 0, false, false, 0, 4000, 4000, {4000, 4000, 0, 0}},
        {"type 0 with a 50 % ring", MODEL_HELI, 0, 0, true, false, 0, 4000, 4000, {-707, 965, -259, -707}},
        {"a vector inside the ring is kept",
         MODEL_HELI,
         2,
         0,
         true,
         false,
         0,
         1000,
         1000,
         {1000, 1000, 0, 0}},
    };
    for (const Swash& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m.modelType = c.modelType;
        m.swashType = c.swashType;
        m.heli = c.heli;
        if (c.ring) {
            m.gyroFlags |= GYRO_SW_RING;
            m.swashRingValue = 50;
        }
        if (c.rear)
            m.mixModeFlags |= MIXMODE_SERVO_REAR;
        // Code 8 is roll, 9 nick and 10 collective. In type 2 they reach servos 281, 282 and 283
        // in that order.
        functions({{8, c.roll, c.roll}, {9, c.nick, c.nick}, {10, c.collective, c.collective}});
        EXPECT_EQ(load({281, 282, 283, 284}), c.expect);
        // Running the output stage writes the type back into the model: copters and flybarless
        // heads end up with type 2, the others keep what was set.
        EXPECT_EQ(m.swashType, c.modelType == MODEL_COPTER || c.heli ? 2 : c.swashType);
    }
}

TEST_F(OutputsTest, SwashPlateWithoutCyclicFunctionsAndWithTrims)
{
    m.modelType = MODEL_HELI;
    functions({{10, 1000, 1000}});
    // Missing nick and roll functions count as 0, so only the halved collective is left on all
    // four servos.
    EXPECT_EQ(load({281, 282, 283, 284}), (std::vector<short>{500, 500, 500, 500}));
    m.swashType = 2;
    EXPECT_EQ(load({281, 282, 283, 284}), (std::vector<short>{0, 0, 1000, 0}));

    // Type 2: each servo takes its own function's trims.
    functions({{8, 0, 0}, {9, 0, 0}, {10, 0, 0}});
    specOf(9).phTrim[0] = 5;
    fm().trims[1].function = 8;
    fm().trims[1].value = 10;
    fm().trims[1].setMode(TRIM_LINEAR);
    // All outputs are 0, so the values are trims alone: the digital trim of 10 gives roll 200, the
    // physical trim of 5 gives nick 100.
    EXPECT_EQ(load({281, 282, 283, 284}), (std::vector<short>{200, 100, 0, 0}));
    EXPECT_EQ(m.servos.data[0].trimMode, TRIM_LINEAR);
    EXPECT_EQ(m.servos.data[1].trimMode, TRIM_CENTERED);

    // Mixed types carry the cyclic trims through the geometry: nick trim 100 at servo 281
    // (angle 0) gives 100 x 50 / -100 = -50.
    m.swashType = 0;
    // Removes the roll trim, so that only the nick trim is left for the mixed type.
    fm().trims[1].function = 0;
    EXPECT_EQ(load({281})[0], -50);
}

TEST_F(OutputsTest, MixSumsSaturateAndTheAileronMixesPassTheDifferential)
{
    functions({{FUNC_ELEVATOR, 0, 0}, {14, 0, 0}});
    ASSERT_EQ(m.addMix(FunctionMix(), FUNC_ELEVATOR, 14, false), 0);
    ASSERT_EQ(m.addMix(FunctionMix(), FUNC_ELEVATOR, 14, false), 0);
    // The results are written directly, without running the mix stage. The two add up to 60000,
    // beyond the 16-bit range, and must stop at 32767 instead of wrapping to a negative value.
    m.mixesMain.data[0].result = 30000;
    m.mixesMain.data[1].result = 30000;
    EXPECT_EQ(m.getMixOutput(function(14), fm(), 0, true), 32767);
    m.mixesMain.data[0].result = -30000;
    m.mixesMain.data[1].result = -30000;
    EXPECT_EQ(m.getMixOutput(function(14), fm(), 0, true), -32768);

    // A mix into the aileron with S-Diff passes the differential of the servo's side.
    m.wingType = 1;
    functions({{FUNC_AILERON, 0, 0}});
    ASSERT_EQ(m.addMix(FunctionMix(), FUNC_ELEVATOR, FUNC_AILERON, false), 0);
    // Index 2 because two mixes were added above. The settings in mixValues use the same index.
    FunctionMixDest& dest = m.mixesMain.data[2];
    dest.result = 2000;
    dest.mirrorResult = 2000;
    fm().aDiffNeg[0] = 50;
    fm().aDiffNeg[1] = 50;
    ModelFunction& ail = function(FUNC_AILERON);
    // S-Diff is set in a newly added mix, so both sides are halved by their differential of 50
    // without further setup. Clearing the bit below brings back the full 2000.
    EXPECT_EQ(m.getMixOutput(ail, fm(), 0, true), 1000);
    EXPECT_EQ(m.getMixOutput(ail, fm(), 1, false), 1000);
    fm().mixValues.data[2].bits &= ~MIX_S_DIFF;
    EXPECT_EQ(m.getMixOutput(ail, fm(), 0, true), 2000);
    EXPECT_EQ(m.getMixOutput(ail, fm(), 1, false), 2000);

    // A flight mode short of mix settings adds nothing for the missing ones.
    fm().mixValues.removeLast();
    EXPECT_EQ(m.getMixOutput(ail, fm(), 0, true), 0);
}

TEST_F(OutputsTest, AFlightModeShortOfMixSettingsSharesOnlyTheMixesItHas)
{
    // U1 the slave of mixes 0 and 2, the aileron of mix 1, without S-Diff.
    functions({{FUNC_AILERON, 0, 0}, {FUNC_ELEVATOR, 0, 0}, {FUNC_USER_FIRST, 0, 0}});
    // The order matters: mix 1 lies between the two U1 mixes, so removing settings from the end
    // takes away a U1 part first and the aileron's part next.
    for (int16_t slave : {FUNC_USER_FIRST, FUNC_AILERON, FUNC_USER_FIRST})
        ASSERT_EQ(m.addMix(FunctionMix(), FUNC_ELEVATOR, slave, false), 0);
    const int16_t results[] = {300, 200, 400};
    for (unsigned k = 0; k < 3; k++) {
        fm().mixValues.data[k].bits &= ~MIX_S_DIFF;
        m.mixesMain.data[k].result = m.mixesMain.data[k].mirrorResult = results[k];
    }
    // The functions themselves are at 0, so the outputs are the plain mix sums: 300 + 400 = 700
    // for U1 and 200 for the aileron.
    EXPECT_EQ(load({SERVO_USER_FIRST, SERVO_AIL_FIRST}), (std::vector<short>{700, 200}));
    // The output stage runs here without the mix stage, which would give the mode the settings.
    fm().mixValues.removeLast();
    // Mix 2 has lost its settings, so U1 drops to 300 while the aileron keeps mix 1. After the
    // next removal the aileron falls to 0 as well.
    EXPECT_EQ(load({SERVO_USER_FIRST, SERVO_AIL_FIRST}), (std::vector<short>{300, 200}));
    fm().mixValues.removeLast();
    EXPECT_EQ(load({SERVO_USER_FIRST, SERVO_AIL_FIRST}), (std::vector<short>{300, 0}));
}

TEST_F(OutputsTest, AVectorThatCannotTakeEveryValueDropsTheRestAndSaysSo)
{
    functions({{FUNC_AILERON, 1000, -1000}});
    // Every servo gets the same code, so each one must produce 1000 whether or not its value fits
    // into the vector.
    for (unsigned i = 0; i < m.servos.count; i++)
        m.servos.data[i].servoCode = 257;
    // Room for 10 values only, fewer than the servos the model has.
    Vector<short> small(10, true);
    Model::startEditing();
    m.loadOutputs(small, &fm(), false, 20);
    m.finishEditing(false);
    EXPECT_EQ(small.count, 10);
    EXPECT_TRUE(small.flags & VECTOR_ALLOC_FAILED);
    // The last value that fitted is intact; the overflow shows only in the count and the flag.
    EXPECT_EQ(small.data[9], 1000);
    // Every servo still ran its stage.
    EXPECT_EQ(m.servos.data[23].getLastValue(), 1000);
}

}  // namespace test_outputs
