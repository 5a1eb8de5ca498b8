// The cycle plan computes what a plan built afresh in every pass computes: for thousands of random
// models with edits between the cycles, and for every kind of edit the set-up and fine-tuning
// screens make, a load through save-all and a model file among them.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cyclerandom.h"
#include "model/saveall.h"
#include "switchtest.h"
#include "tempuserdir.h"

namespace test_cycleplan {

using namespace cyclerandom;

namespace {

// What every cycle of a run left behind, one digest per cycle.
using CycleRun = std::vector<uint64_t>;

Digest cycleDigest(const Model& m, const Vector<short>& out)
{
    Digest d;
    addCycle(d, m, out);
    return d;
}

// One random model driven as the digest test drives it; with `afresh` the plan is built anew in
// every pass.
CycleRun runRandom(uint64_t seed, const Control& controls, bool afresh)
{
    resetCycleInputs(controls);
    buildRandomModel(seed);
    config.model.planAfresh = afresh;
    Rng r(seed ^ 0xA5A5F00Dull);
    Vector<short> out;
    CycleRun run;
    for (int c = 0; c < 40; c++) {
        const short dt = sweepStep(r);
        if (r.chance(10))
            applyEdit(r, static_cast<EditKind>(r.range(0, EDIT_KINDS - 1)));
        config.model.runCycle(dt, out);
        run.push_back(cycleDigest(config.model, out).value());
    }
    config.model.planAfresh = false;
    return run;
}

// The first cycle in which two runs differ, -1 when none does.
int firstDifference(const CycleRun& a, const CycleRun& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] != b[i])
            return static_cast<int>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<int>(a.size() < b.size() ? a.size() : b.size());
}

// ---- a rich aeroplane and the edits of the screens ----------------------------------------------

enum : int { IN_AIL = 0, IN_ELE = 1, IN_THR = 2, IN_RUD = 3, IN_FLP = 4, IN_BRAKE = 5, IN_SA = 8, IN_SB = 9 };

void buildAeroplane()
{
    Model& m = config.model;
    {
        Model fresh(24);
        m = fresh;
    }
    m.wingType = 3;  // two ailerons, two flaps
    m.tailType = 0;
    const int16_t codes[] = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_THROTTLE, FUNC_FLAP, 14};
    const int inputs[] = {IN_AIL, IN_ELE, IN_RUD, IN_THR, IN_FLP, 6};
    for (int i = 0; i < 6; i++) {
        ModelFunction f = makeFunction(codes[i]);
        f.control = proportionalControl(inputs[i]);
        ASSERT_EQ(m.addFunction(f), 0);
    }
    const int16_t servos[] = {257, 258, 267, 265, 261, 262, 271, 288, 14, 272};
    for (int i = 0; i < 10; i++)
        m.servos.data[i].servoCode = servos[i];
    m.servos.data[2].curve[6] = 30;
    FlightMode& fm = m.flightModes[0];
    fm.brakeSwitch = proportionalControl(IN_BRAKE);
    fm.brakeMix[0] = 25;
    fm.brakeMix[4] = 50;
    fm.trims[0].function = FUNC_AILERON;
    fm.trims[1].function = FUNC_ELEVATOR;
    fm.trims[0].value = 10;
    fm.trims[1].value = -8;
    for (unsigned i = 0; i < fm.functionSpecs.count; i++) {
        FunctionSpec& s = fm.functionSpecs.data[i];
        s.curveType = CURVE_5_POINT;
        const int8_t xs[5] = {-100, -50, 0, 50, 100}, ys[5] = {-100, -40, 0, 30, 100};
        std::copy(xs, xs + 5, s.pointsIn);
        std::copy(ys, ys + 5, s.pointsOut);
        s.expos[0] = 20;
    }
    FunctionMix mix;
    mix.intensity = 40;
    mix.curveType = CURVE_3_POINT;
    const int8_t mx[3] = {-100, 0, 100}, my[3] = {-60, 10, 100};
    std::copy(mx, mx + 3, mix.pointsIn);
    std::copy(my, my + 3, mix.pointsOut);
    ASSERT_EQ(m.addMix(mix, FUNC_AILERON, FUNC_RUDDER, true), 0);
    ASSERT_EQ(m.addMix(mix, FUNC_FLAP, FUNC_ELEVATOR, true), 0);
    // On the second throttle servo by its own share, which counts once there are two motors.
    mix.sOutput[1] = mix.sOutputN[1] = 50;
    ASSERT_EQ(m.addMix(mix, FUNC_ELEVATOR, FUNC_THROTTLE, true), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    m.flightModes[1].sw = controlSwitch(IN_SA, 4000);
    m.flightModes[1].functionSpecs.data[0].dualRate[0] = 60;
    m.sequence[0].sw = controlSwitch(IN_SB, 4000);
    m.sequence[0].insertPoint(10, 80);
    m.runState = 4;
}

void sweep(int step)
{
    const int16_t v = static_cast<int16_t>((step * 530) % 8001 - 4000);
    for (int i = 0; i < 8; i++)
        setHostPosition(i, static_cast<int16_t>(i % 2 ? v : -v));
    setHostPosition(IN_SA, step / 4 % 2 ? 4000 : -4000);
    setHostPosition(IN_SB, step / 5 % 2 ? 4000 : -4000);
}

// A helicopter: a four-servo swash plate on collective, nick and roll, the tail on its own
// function, and servos that serve nothing.
void buildHeli()
{
    Model& m = config.model;
    {
        Model fresh(24);
        m = fresh;
    }
    m.modelType = MODEL_HELI;
    m.swashType = 1;
    m.servoRotation = 20;
    const int16_t codes[] = {FUNC_COLLECTIVE, FUNC_NICK, FUNC_ROLL, FUNC_YAW};
    const int inputs[] = {IN_THR, IN_ELE, IN_AIL, IN_RUD};
    for (int i = 0; i < 4; i++) {
        ModelFunction f = makeFunction(codes[i]);
        f.control = proportionalControl(inputs[i]);
        ASSERT_EQ(m.addFunction(f), 0);
    }
    const int16_t servos[] = {SERVO_PIT_FIRST, SERVO_PIT_FIRST + 1, SERVO_PIT_FIRST + 2, SERVO_PIT_LAST, 285};
    for (int i = 0; i < 5; i++)
        m.servos.data[i].servoCode = servos[i];
    m.flightModes[0].trims[0].function = FUNC_NICK;
    m.flightModes[0].trims[0].value = 12;
    m.runState = 4;
}

// Eight cycles, the edit, eight cycles; `drive` sets the controls for each cycle, `build` the
// model.
CycleRun runEdited(const std::function<void(Model&)>& edit, const Control& controls, bool afresh,
                   const std::function<void(int)>& drive = sweep, void (*build)() = buildAeroplane)
{
    resetCycleInputs(controls);
    build();
    config.model.planAfresh = afresh;
    Vector<short> out;
    CycleRun run;
    for (int c = 0; c < 16; c++) {
        if (c == 8 && edit)
            edit(config.model);
        drive(c);
        config.model.runCycle(20, out);
        run.push_back(cycleDigest(config.model, out).value());
    }
    config.model.planAfresh = false;
    return run;
}

// The run with the edit computes what the run with a plan built afresh in every pass computes.
void expectAsAfresh(const std::function<void(Model&)>& edit, const Control& controls,
                    void (*build)() = buildAeroplane)
{
    const CycleRun planned = runEdited(edit, controls, false, sweep, build);
    const CycleRun afresh = runEdited(edit, controls, true, sweep, build);
    EXPECT_EQ(firstDifference(planned, afresh), -1);
}

// The controls held, the aileron at `aileron`: the servos come to rest before the edit.
std::function<void(int)> held(int16_t aileron)
{
    return [aileron](int) {
        for (int i = 0; i < 8; i++)
            setHostPosition(i, static_cast<int16_t>(2000 + 100 * i));
        setHostPosition(IN_AIL, aileron);
    };
}

// An edit as a screen makes it: inside one model access closed as changed.
std::function<void(Model&)> screenEdit(const std::function<void(Model&)>& edit)
{
    return [edit](Model& m) {
        Model::startEditing();
        edit(m);
        m.finishEditing(true);
    };
}

// A rate of its own in each dual-rate position and on each side, and an expo likewise.
void setOwnRates(FunctionSpec& s)
{
    const int8_t rates[6] = {110, 90, 70, 55, 30, 20};
    const int8_t expos[6] = {40, -30, 10, 0, -50, 60};
    std::copy(rates, rates + 6, s.dualRate);
    std::copy(expos, expos + 6, s.expos);
}

// The aeroplane with the aileron and rudder shaped on both sides (Sym) by a dual-rate switch on
// `source`, smoothed along it, a rate of its own in each position and on each side.
void setMirroredRates(Model& m, const SwitchItem& source)
{
    for (int f = 0; f < m.flightModeCount; f++) {
        for (const int16_t code : {FUNC_AILERON, FUNC_RUDDER}) {
            FunctionSpec& s = m.flightModes[f].functionSpecs.data[m.getFunctionIndexById(code)];
            s.flags |= SPEC_SYM | SPEC_SMOOTH_DR;
            s.drSwitch = source;
            setOwnRates(s);
        }
    }
}

// The aeroplane built afresh on `controls`, each function's settings in every flight mode given
// `edit` (the settings, the function's index).
template<typename Edit> Model& aeroplaneWithSettings(const Control& controls, Edit edit)
{
    resetCycleInputs(controls);
    buildAeroplane();
    Model& m = config.model;
    for (int f = 0; f < m.flightModeCount; f++) {
        Vector<FunctionSpec>& specs = m.flightModes[f].functionSpecs;
        for (unsigned i = 0; i < specs.count; i++)
            edit(specs.data[i], i);
    }
    return m;
}

// 48 cycles of the sticks' sweep, the flap control going up from `from` by `step` a cycle for half
// of them and back down for the others: each cycle's digest, with what `more` adds to it.
template<typename More> CycleRun flapSweep(Model& m, bool afresh, int from, int step, More more)
{
    m.planAfresh = afresh;
    Vector<short> out;
    CycleRun run;
    for (int i = 0; i < 48; i++) {
        sweep(i);
        setHostPosition(IN_FLP, static_cast<int16_t>(from + step * (i < 24 ? i : 48 - i)));
        m.runCycle(20, out);
        Digest d = cycleDigest(m, out);
        more(d);
        run.push_back(d.value());
    }
    m.planAfresh = false;
    return run;
}

// Each case run with the plan and with a plan built afresh in every pass: the same cycles.
template<typename Cases, typename Run> void expectEachAsAfresh(const Cases& cases, Run run)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstDifference(run(c, false), run(c, true)), -1);
    }
    EXPECT_FALSE(modelEditing);
}

// Readings of the flap control: proportional, the same reversed, and as a three-state switch with
// its band around 1000.
struct FlapReadings {
    SwitchItem flap = proportionalControl(IN_FLP);
    SwitchItem reversed = withFlags(flap, SWITCH_REVERSED);
    SwitchItem band = controlSwitch(IN_FLP, 1000, SWITCH_THREE_STATE);

    static SwitchItem withFlags(SwitchItem sw, uint8_t flags)
    {
        sw.flags |= flags;
        return sw;
    }
};

}  // namespace

TEST(CyclePlan, TheSwashPlateFollowsEveryEditOfItsGeometry)
{
    // Each edit of the swash plate's set-up turns its servos to other angles from the next cycle.
    const Control controls = config.control;
    struct Case {
        const char* name;
        std::function<void(Model&)> edit;
    };
    const Case cases[] = {
        {"rotation", screenEdit([](Model& m) { m.servoRotation = -35; })},
        {"three servos", screenEdit([](Model& m) { m.swashType = 0; })},
        {"three servos at another angle", screenEdit([](Model& m) {
             m.swashType = 0;
             m.servoAngle = 140;
         })},
        {"three servos behind", screenEdit([](Model& m) {
             m.swashType = 0;
             m.mixModeFlags |= MIXMODE_SERVO_REAR;
         })},
        {"flybarless", screenEdit([](Model& m) { m.heli = 1; })},
        {"lever length", screenEdit([](Model& m) { m.leverLengths[2] = 60; })},
        {"nick share", screenEdit([](Model& m) { m.swashElevator = -70; })},
    };
    const CycleRun unedited = runEdited(nullptr, controls, false, sweep, buildHeli);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CycleRun planned = runEdited(c.edit, controls, false, sweep, buildHeli);
        const CycleRun afresh = runEdited(c.edit, controls, true, sweep, buildHeli);
        EXPECT_EQ(firstDifference(planned, afresh), -1);
        EXPECT_EQ(firstDifference(planned, unedited), 8);
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, TheMirroredSideShapesWithTheDualRateSwitchAsAFreshReadingGivesIt)
{
    // The mirrored side of a function takes the dual-rate reading of its first side, except from a
    // switch on a function's output, which the first side has just changed.
    const Control controls = config.control;
    struct Case {
        const char* name;
        SwitchItem source;
    };
    const Case cases[] = {
        {"own output", derivedSource(SOURCE_FUNCTION, FUNC_AILERON, 0, SWITCH_PROPORTIONAL)},
        {"own output as a switch", derivedSource(SOURCE_FUNCTION, FUNC_AILERON, 500)},
        {"another function", derivedSource(SOURCE_FUNCTION, FUNC_ELEVATOR, 0, SWITCH_PROPORTIONAL)},
        {"proportional control", proportionalControl(IN_BRAKE)},
        {"control as a switch", controlSwitch(IN_SA, 4000, SWITCH_THREE_STATE)},
        {"servo", derivedSource(SOURCE_SERVO, 0, 0, SWITCH_PROPORTIONAL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = [&c](Model& m) { setMirroredRates(m, c.source); };
        const CycleRun planned = runEdited(edit, controls, false);
        const CycleRun afresh = runEdited(edit, controls, true);
        EXPECT_EQ(firstDifference(planned, afresh), -1);
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, GainControlsReadOnceForAllThreeGiveWhatThreeReadingsGive)
{
    // A gyro's and the governor's three gain controls, read one after the other: a control read
    // proportionally the same way by the next item gives the same value, any other reading is its
    // own (a switch reading steps its own latch in the band around its threshold, which the control
    // crosses slowly here, both ways).
    const Control controls = config.control;
    const FlapReadings r;
    const SwitchItem &flap = r.flap, &reversed = r.reversed, &band = r.band;
    struct Case {
        const char* name;
        SwitchItem gains[3];
    };
    const Case cases[] = {
        {"one control three times", {flap, flap, flap}},
        {"the middle one reversed", {flap, reversed, flap}},
        {"half range last", {flap, flap, proportionalControl(IN_FLP, false)}},
        {"another control between", {flap, proportionalControl(IN_BRAKE), flap}},
        {"a switch three times", {band, band, band}},
        {"a switch after the control", {flap, band, band}},
    };
    const auto run = [&controls](const Case& c, bool afresh) {
        resetCycleInputs(controls);
        buildHeli();
        Model& m = config.model;
        for (const int16_t code : {FUNC_GYRO1, FUNC_GOVERNOR}) {
            ModelFunction f = makeFunction(code);
            EXPECT_EQ(m.addFunction(f), 0);
        }
        FlightMode& fm = m.flightModes[0];
        for (const int16_t code : {FUNC_GYRO1, FUNC_GOVERNOR}) {
            FunctionSpec& s = fm.functionSpecs.data[m.getFunctionIndexById(code)];
            s.curveType = CURVE_GYRO;
            const int8_t xs[3] = {-100, 0, 100}, ys[6] = {-40, 10, 60, 50, -90, 120};
            std::copy(xs, xs + 3, s.pointsIn);
            std::copy(ys, ys + 6, s.pointsOut);
        }
        std::copy(c.gains, c.gains + 3, fm.gyroControls);
        std::copy(c.gains, c.gains + 3, fm.governorControls);
        return flapSweep(m, afresh, 820, 17, [&fm](Digest& d) {
            for (int k = 0; k < 3; k++) {
                d.add(fm.gyroControls[k].flags);
                d.add(fm.governorControls[k].flags);
            }
        });
    };
    expectEachAsAfresh(cases, run);
}

TEST(CyclePlan, ADualRateReadingServesTheNextFunctionOnlyWhereAFreshOneGivesTheSame)
{
    // Functions in a row read their dual-rate switches and take their expos and rates in force. A
    // control read proportionally the same way again gives the same, with the same tables the same
    // values in force; any other reading is its own (a switch reading steps its own latch in the
    // band around its threshold, which the control crosses slowly here, both ways).
    const Control controls = config.control;
    const FlapReadings r;
    const SwitchItem &flap = r.flap, &reversed = r.reversed, &band = r.band;
    const SwitchItem none(true, false);
    struct Case {
        const char* name;
        SwitchItem first, others;  // the first function's switch, the others'
        int ownTables;             // each function its own expos (1) or its own rates past position 0 (2)
        bool smoothEveryOther;     // SmthDR on every other function only
    };
    const Case cases[] = {
        {"one control for all", flap, flap, 0, false},
        {"one control, expos of their own", flap, flap, 1, false},
        {"one control, rates of their own", flap, flap, 2, false},
        {"one control, SmthDR on every other", flap, flap, 0, true},
        {"reversed after the first", flap, reversed, 0, false},
        {"half range after the first", flap, proportionalControl(IN_FLP, false), 0, false},
        {"a switch for all", band, band, 0, false},
        {"a switch after the control", flap, band, 0, false},
        {"unassigned for all", none, none, 0, true},
    };
    const auto run = [&controls](const Case& c, bool afresh) {
        Model& m = aeroplaneWithSettings(controls, [&c](FunctionSpec& s, unsigned i) {
            s.drSwitch = i == 0 ? c.first : c.others;
            s.flags |= SPEC_SYM;
            if (!c.smoothEveryOther || i % 2 == 0)
                s.flags |= SPEC_SMOOTH_DR;
            setOwnRates(s);
            if (c.ownTables == 1)
                s.expos[i % 6] = static_cast<int8_t>(5 * i);
            if (c.ownTables == 2)
                s.dualRate[2 + i % 4] = static_cast<int8_t>(25 + 9 * i);
        });
        // The control follows at 60 a cycle: two cycles in the band on each way.
        return flapSweep(m, afresh, 400, 60, [&m](Digest& d) {
            const Vector<FunctionSpec>& specs = m.getActualFlightMode(false)->functionSpecs;
            for (unsigned i = 0; i < specs.count; i++)
                d.add(specs.data[i].drSwitch.flags);
        });
    };
    expectEachAsAfresh(cases, run);
}

TEST(CyclePlan, AnSDRMixRatesItsSlaveAsAFreshReadingOfTheSlavesSwitchGives)
{
    // Every mix rates its result by its slave's rates in force (S-DR). The function stage read the
    // slaves' switches earlier in the pass: what it kept serves a slave only for the same setting's
    // key, an unassigned switch's rates only their own setting.
    const Control controls = config.control;
    const FlapReadings r;
    const SwitchItem none(true, false);
    struct Case {
        const char* name;
        SwitchItem slaves, others;  // the mixes' slaves' switch, the other functions'
        bool ownRates;              // each function its own rates past position 0
    };
    const Case cases[] = {
        {"one control and rates for all", r.flap, r.flap, false},
        {"one control, rates of their own", r.flap, r.flap, true},
        {"slaves unassigned, the others on the control", none, r.flap, true},
        {"slaves on a switch, the others on the control", r.band, r.flap, false},
        {"slaves on the control reversed", r.reversed, r.flap, false},
    };
    const auto run = [&controls](const Case& c, bool afresh) {
        Model& m = aeroplaneWithSettings(controls, [&c](FunctionSpec& s, unsigned i) {
            const bool slave = i == 1 || i == 2 || i == 3;
            s.drSwitch = slave ? c.slaves : c.others;
            s.flags |= SPEC_SMOOTH_DR;
            setOwnRates(s);
            if (c.ownRates)
                s.dualRate[2 + i % 4] = static_cast<int8_t>(25 + 9 * i);
        });
        EXPECT_EQ(m.getFunctionIndexById(FUNC_ELEVATOR), 1);
        EXPECT_EQ(m.getFunctionIndexById(FUNC_RUDDER), 2);
        EXPECT_EQ(m.getFunctionIndexById(FUNC_THROTTLE), 3);
        for (int f = 0; f < m.flightModeCount; f++) {
            for (unsigned k = 0; k < m.flightModes[f].mixValues.count; k++)
                m.flightModes[f].mixValues.data[k].bits |= MIX_S_DR;
        }
        return flapSweep(m, afresh, 400, 60, [](Digest&) {});
    };
    expectEachAsAfresh(cases, run);
}

TEST(CyclePlan, AnSDRMixAfterAPassThatTookTheStudentReadsTheSlavesSwitchAsTheStudentSends)
{
    // A trainer switch on the rudder's output turns on within the pass: the functions before the
    // rudder shape on the flap control, those after it take the student. The mixes then read the
    // slaves' switch (the flap, which a trainer entry carries) as the student sends it.
    const Control controls = config.control;
    const int32_t trainerMode = config.trainerMode;
    const uint16_t silentFor = packetTimeout2;
    const auto run = [&controls](bool afresh) {
        Model& m = aeroplaneWithSettings(controls, [](FunctionSpec& s, unsigned) {
            s.drSwitch = proportionalControl(IN_FLP);
            s.flags |= SPEC_SMOOTH_DR;
            setOwnRates(s);
        });
        for (int f = 0; f < m.flightModeCount; f++) {
            for (unsigned k = 0; k < m.flightModes[f].mixValues.count; k++)
                m.flightModes[f].mixValues.data[k].bits |= MIX_S_DR;
        }
        config.trainerMode = TRAINER_TEACHER;
        packetTimeout2 = 100;
        m.trainerSwitch = derivedSource(SOURCE_FUNCTION, FUNC_RUDDER, 0);
        m.trSwitches[0].sw = proportionalControl(IN_FLP);
        m.trSwitches[0].channel = 1;
        m.planAfresh = afresh;
        Vector<short> out;
        CycleRun cycles;
        bool tookTheStudent = false;
        for (int c = 0; c < 16; c++) {
            sweep(c);
            // The rudder's output changes sign every cycle; the student's flap stays apart.
            setHostPosition(IN_RUD, static_cast<int16_t>(c % 2 ? 3000 : -3000));
            setHostPosition(IN_FLP, static_cast<int16_t>(250 * c - 2000));
            studentInputs[0] = static_cast<int16_t>(1500 - 300 * c);
            const bool before = TeacherActive;
            m.runCycle(20, out);
            tookTheStudent |= !before && TeacherActive;
            cycles.push_back(cycleDigest(m, out).value());
        }
        m.planAfresh = false;
        EXPECT_TRUE(tookTheStudent);
        return cycles;
    };
    EXPECT_EQ(firstDifference(run(false), run(true)), -1);
    config.trainerMode = trainerMode;
    packetTimeout2 = silentFor;
    TeacherActive = false;
}

TEST(CyclePlan, AServoAtRestFollowsEveryEditOfItsTravel)
{
    // With the sticks held every servo's stage comes to rest and is left out; a travel setting
    // or balance setting changed then must run it again. Servo 0 is the first aileron, held above
    // or below centre; servo 20 serves no function.
    const Control controls = config.control;
    struct Case {
        const char* name;
        int servo;
        int16_t aileron;
        std::function<void(ModelServo&)> edit;
    };
    const Case cases[] = {
        {"middle", 0, 2000, [](ModelServo& s) { s.middle = 15; }},
        {"positive travel", 0, 2000, [](ModelServo& s) { s.maxPositive = 60; }},
        {"negative travel", 0, -2000, [](ModelServo& s) { s.maxNegative = -60; }},
        {"positive limit", 0, 2000, [](ModelServo& s) { s.maxPositiveLimit = 10; }},
        {"negative limit", 0, -2000, [](ModelServo& s) { s.maxNegativeLimit = -10; }},
        {"reversed", 0, 2000, [](ModelServo& s) { s.flags ^= SERVO_REVERSED; }},
        {"middle without function", 20, 0, [](ModelServo& s) { s.middle = -40; }},
        {"limit without function", 20, 0,
         [](ModelServo& s) {
             s.middle = 100;
             s.maxPositiveLimit = 30;
         }},
        {"curve without function", 20, 0, [](ModelServo& s) { s.curve[6] = 50; }},
        {"test sweep without function", 20, 0, [](ModelServo& s) { s.startServoTest(10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = screenEdit([&c](Model& m) { c.edit(m.servos.data[c.servo]); });
        const CycleRun unedited = runEdited(nullptr, controls, false, held(c.aileron));
        const CycleRun planned = runEdited(edit, controls, false, held(c.aileron));
        const CycleRun afresh = runEdited(edit, controls, true, held(c.aileron));
        EXPECT_EQ(firstDifference(planned, afresh), -1);
        EXPECT_EQ(firstDifference(planned, unedited), 8);
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, AMovingServoFollowsEveryEditOfItsStageSettings)
{
    // The plan keeps each servo's stage settings made from its travel, centre, limits and
    // slow-down for the cycle time; with the sticks sweeping, an edit of any of them must count
    // from the next cycle, as it does with a plan built afresh.
    const Control controls = config.control;
    // Servo 0 (the first aileron) falls through the cycles after the edit, servo 1 rises.
    struct Case {
        const char* name;
        int servo;
        std::function<void(ModelServo&)> edit;
    };
    const Case cases[] = {
        {"slow-down up", 1, [](ModelServo& s) { s.delayPositive = 20; }},
        {"slow-down down", 0, [](ModelServo& s) { s.delayNegative = 20; }},
        {"middle", 0, [](ModelServo& s) { s.middle = -30; }},
        {"travel", 0, [](ModelServo& s) { s.maxNegative = -130; }},
        {"limits", 0, [](ModelServo& s) { s.maxNegativeLimit = -20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = screenEdit([&c](Model& m) { c.edit(m.servos.data[c.servo]); });
        const CycleRun unedited = runEdited(nullptr, controls, false);
        const CycleRun planned = runEdited(edit, controls, false);
        const CycleRun afresh = runEdited(edit, controls, true);
        EXPECT_EQ(firstDifference(planned, afresh), -1);
        // The edit shows once the servo reaches what it changed.
        EXPECT_GE(firstDifference(planned, unedited), 8);
    }
    EXPECT_FALSE(modelEditing);
}

// The aeroplane as `setup` leaves it, `cycles` cycles run with a plan and with one built afresh
// in every pass: before cycle c (the sticks swept), `before` makes the cycle's changes and gives
// its cycle time. The two runs compute alike.
template<typename Setup, typename Before> void expectCyclesAsAfresh(int cycles, Setup setup, Before before)
{
    const Control controls = config.control;  // both runs start from them
    CycleRun runs[2];
    for (int afresh = 0; afresh < 2; afresh++) {
        resetCycleInputs(controls);
        buildAeroplane();
        Model& m = config.model;
        setup(m);
        m.planAfresh = afresh != 0;
        Vector<short> out;
        for (int c = 0; c < cycles; c++) {
            sweep(c);
            const short dt = before(m, c);
            m.runCycle(dt, out);
            runs[afresh].push_back(cycleDigest(m, out).value());
        }
        m.planAfresh = false;
    }
    EXPECT_EQ(firstDifference(runs[0], runs[1]), -1);
}

TEST(CyclePlan, TheSlowDownFollowsTheCycleTime)
{
    // The slow-down's steps are made for a cycle time: a pass with another one makes them again.
    const short times[] = {20, 20, 35, 35, 8, 8, 20, 50};
    expectCyclesAsAfresh(
        16,
        [](Model& m) {
            m.servos.data[0].delayPositive = 6;
            m.servos.data[0].delayNegative = 9;
        },
        [&times](Model&, int c) { return times[c % 8]; });
}

TEST(CyclePlan, TheSlowDownFollowsTheCycleTimeOfServosThatSkippedPasses)
{
    // Servo 9 (a throttle) leaves the list while the cycle time changes and comes back with the
    // same bytes; servo 12 (no function) rests through another change until an edit moves it. Each
    // slows down by steps made for the cycle time of its own pass.
    uint16_t all = 0;
    expectCyclesAsAfresh(
        24,
        [&all](Model& m) {
            m.servos.data[9].delayPositive = m.servos.data[9].delayNegative = 7;
            m.servos.data[12].delayPositive = m.servos.data[12].delayNegative = 9;
            all = m.servos.count;
        },
        [&all](Model& m, int c) -> short {
            m.servos.count = c >= 6 && c < 12 ? 9 : all;
            if (c == 20)
                m.servos.data[12].valueBeforeCurve = 2000;
            return c < 6 ? 20 : c < 18 ? 35 : 50;
        });
}

TEST(CyclePlan, AServoTakesTheSequencerOfTheOutputItMovesTo)
{
    // Servo 2 moves to the output a sequencer overrides and back, its code and settings as they
    // were: the sequencer drives it exactly while it is there.
    expectCyclesAsAfresh(
        12, [](Model& m) { m.sequence[0].override = 12; },  // output 11
        [](Model& m, int c) -> short {
            m.servos.data[2].outputIndex = c / 3 % 2 ? 11 : 2;
            return 20;
        });
}

TEST(CyclePlan, ServosOfOneCodeReadASwitchOnAServoInTheirOwnTurn)
{
    // Servo 10 takes the code of servo 0 or 6; servo 8, whose stage runs between them, moves with
    // the sweep. A switch the role reads on servo 8's output gives each of the two servos of the
    // code what servo 8 showed in its turn.
    const Control controls = config.control;
    const SwitchItem servo8 = derivedSource(SOURCE_SERVO, 8, 0, SWITCH_PROPORTIONAL);
    const SwitchItem servo8On = derivedSource(SOURCE_SERVO, 8, -2000);
    struct Case {
        const char* name;
        int16_t code;
        std::function<void(Model&)> edit;
    };
    const Case cases[] = {
        {"trim control", SERVO_AIL_FIRST,
         [&](Model& m) { m.functions.data[m.getFunctionIndexById(FUNC_AILERON)].trimControl = servo8; }},
        {"aileron differential", SERVO_AIL_FIRST,
         [&](Model& m) {
             m.flightModes[0].aDiffSwitch = servo8;
             m.flightModes[0].aDiffVal = 60;
         }},
        {"throttle cut", SERVO_THR_FIRST,
         [&](Model& m) {
             m.throttleCutSwitch = servo8On;
             m.throttleCutValue = -4000;
         }},
        {"throttle idle", SERVO_THR_FIRST,
         [&](Model& m) {
             m.throttleIdleSwitch = servo8On;
             m.throttleIdleValue = 80;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectAsAfresh(screenEdit([&c](Model& m) {
                           c.edit(m);
                           m.servos.data[10].servoCode = c.code;
                       }),
                       controls);
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, EverySwashPlateServoReadsATrimControlOnAServoInItsOwnTurn)
{
    // The nick's, the roll's and the collective's trim controls follow swash-plate servo 1, which
    // moves with the sweep: servo 0 reads it before its stage runs in the pass, servos 2 and 3 after.
    const Control controls = config.control;
    const SwitchItem servo1 = derivedSource(SOURCE_SERVO, 1, 0, SWITCH_PROPORTIONAL);
    for (const int16_t code : {FUNC_NICK, FUNC_ROLL, FUNC_COLLECTIVE}) {
        SCOPED_TRACE(code);
        expectAsAfresh(screenEdit([&](Model& m) {
                           ModelFunction& f = m.functions.data[m.getFunctionIndexById(code)];
                           f.trimControl = servo1;
                           f.trimMax = 100;
                       }),
                       controls, buildHeli);
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, AServoOfOneCodeGoesItsOwnWayOnceTheOtherTakesAnother)
{
    // Servos 0 and 10 start on the first aileron; then servo 0 moves to the first flap, and servo
    // 10 stays on the aileron.
    const Control controls = config.control;
    const auto build = [] {
        buildAeroplane();
        config.model.servos.data[10].servoCode = SERVO_AIL_FIRST;
    };
    expectAsAfresh(screenEdit([](Model& m) { m.servos.data[0].servoCode = SERVO_FLP_FIRST; }), controls,
                   build);
    EXPECT_FALSE(modelEditing);
}

// A mix whose results in a pass are both 0 shares nothing in that pass; one with a result on one
// side only still shares it on that side, on a slave with a servo for either side.
TEST(CyclePlan, MixesWithoutAResultOnOneSideOrBothShareAsAfresh)
{
    const Control controls = config.control;
    expectAsAfresh(
        [](Model& m) {
            FunctionMix oneSided;
            oneSided.intensity = 80;
            oneSided.bits = MIX_S_DIFF;  // both sides by their own values
            oneSided.curveType = CURVE_5_POINT;
            const int8_t xs[5] = {-100, -50, 0, 50, 100}, ys[5] = {-100, -50, 0, 0, 0};
            std::copy(xs, xs + 5, oneSided.pointsIn);
            std::copy(ys, ys + 5, oneSided.pointsOut);
            oneSided.sOutput[1] = oneSided.sOutputN[1] = 70;
            FunctionMix switchedOff = oneSided;
            switchedOff.sw = controlSwitch(IN_SB, 4000);
            for (const int16_t slave : {FUNC_FLAP, FUNC_AILERON, FUNC_RUDDER}) {
                ASSERT_EQ(m.addMix(oneSided, FUNC_ELEVATOR, slave, true), 0);
                ASSERT_EQ(m.addMix(switchedOff, FUNC_THROTTLE, slave, true), 0);
            }
        },
        controls);
}

TEST(CyclePlan, AnEditOfOneSettingsRatesOrSwitchIsFollowedInWhatItSharesAndKeeps)
{
    // Every function reads one dual-rate control, or none and keeps its rates in force with its
    // settings; halfway the rudder's expos, rates or switch change in every flight mode.
    const Control controls = config.control;
    const FlapReadings r;
    const SwitchItem none(true, false);
    struct Case {
        const char* name;
        SwitchItem sw;
        std::function<void(FunctionSpec&)> edit;
    };
    const Case cases[] = {
        {"an expo, one control", r.flap, [](FunctionSpec& s) { s.expos[1] = -45; }},
        {"a rate past position 0, one control", r.flap, [](FunctionSpec& s) { s.dualRate[3] = 35; }},
        {"SmthDR off, one control", r.flap, [](FunctionSpec& s) { s.flags &= ~SPEC_SMOOTH_DR; }},
        {"an expo, no switch", none, [](FunctionSpec& s) { s.expos[1] = -45; }},
        {"a switch given", none, [&r](FunctionSpec& s) { s.drSwitch = r.flap; }},
        {"the switch taken", r.flap, [&none](FunctionSpec& s) { s.drSwitch = none; }},
    };
    const auto run = [&controls](const Case& c, bool afresh) {
        Model& m = aeroplaneWithSettings(controls, [&c](FunctionSpec& s, unsigned) {
            s.drSwitch = c.sw;
            s.flags |= SPEC_SMOOTH_DR;
            setOwnRates(s);
        });
        int cycle = 0;
        return flapSweep(m, afresh, -2000, 150, [&](Digest&) {
            if (++cycle != 24)
                return;
            for (int f = 0; f < m.flightModeCount; f++)
                c.edit(m.flightModes[f].functionSpecs.data[m.getFunctionIndexById(FUNC_RUDDER)]);
        });
    };
    expectEachAsAfresh(cases, run);
}

TEST(CyclePlan, RandomModelsComputeAsWithAPlanBuiltAfreshInEveryPass)
{
    const Control controls = config.control;
    for (uint64_t seed = 0; seed < 1000; seed++) {
        const CycleRun planned = runRandom(seed, controls, false);
        const CycleRun afresh = runRandom(seed, controls, true);
        const int cycle = firstDifference(planned, afresh);
        ASSERT_EQ(cycle, -1) << "model " << seed << " differs in cycle " << cycle;
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, EveryEditPathIsFollowed)
{
    TempUserDir dir;
    const Control controls = config.control;
    struct Case {
        const char* name;
        std::function<void(Model&)> edit;
    };
    const Case cases[] = {
        {"servo assignment", screenEdit([](Model& m) { m.servos.data[1].servoCode = SERVO_FLP_FIRST + 1; })},
        {"function swap", screenEdit([](Model& m) {
             // The function assignment gives the user function another code and sorts again.
             const int i = m.getFunctionIndexById(14);
             m.functions.data[i].code = FUNC_GEAR;
             for (int f = 0; f < m.flightModeCount; f++)
                 m.flightModes[f].functionSpecs.data[i].functionId = FUNC_GEAR;
             m.sortFunctions();
         })},
        {"function added", screenEdit([](Model& m) {
             ModelFunction f = makeFunction(FUNC_GEAR);
             f.control = proportionalControl(7);
             m.addFunction(f);
         })},
        {"function deleted", screenEdit([](Model& m) { m.deleteFunction(FUNC_RUDDER); })},
        {"functions cleared", screenEdit([](Model& m) { m.clearFunctions(); })},
        {"mix copied", screenEdit([](Model& m) { m.copyMix(0); })},
        {"mix deleted", screenEdit([](Model& m) { m.deleteMix(0); })},
        {"mix connection", screenEdit([](Model& m) { m.mixesMain.data[1].slave = FUNC_RUDDER; })},
        {"mix curve", screenEdit([](Model& m) { m.flightModes[0].mixValues.data[0].pointsOut[0] = 90; })},
        {"flight mode copied", screenEdit([](Model& m) {
             m.copyFlightMode(1);
             m.flightModes[2].sw = controlSwitch(IN_SB, 4000);
         })},
        {"flight mode deleted", screenEdit([](Model& m) { m.deleteFlightMode(1); })},
        {"flight modes swapped", screenEdit([](Model& m) { m.swapFlightModes(0, 1); })},
        {"flight mode switch",
         screenEdit([](Model& m) { m.flightModes[1].sw = controlSwitch(IN_SB, 4000); })},
        {"function curve", screenEdit([](Model& m) {
             FunctionSpec& s = m.flightModes[0].functionSpecs.data[0];
             s.pointsOut[1] = -90;
             s.flags |= SPEC_SMOOTH_CURVE;
         })},
        {"dual rate",
         screenEdit([](Model& m) { m.flightModes[0].functionSpecs.data[1].setRawDrExpo(50, 70, 0, 40, 0); })},
        {"trim function", screenEdit([](Model& m) {
             m.flightModes[0].trims[2].function = FUNC_RUDDER;
             m.flightModes[0].trims[2].value = 30;
         })},
        {"trim travel", screenEdit([](Model& m) {
             // The fine-tuning screen's travel and stored value, not a trim step.
             m.flightModes[0].trims[1].maxPos = 40;
             m.flightModes[0].trims[1].stored = 30;
         })},
        {"trim group",
         [](Model& m) {
             // The trim keys step a trim and copy it into the flight modes of its group.
             m.gTrims[0] = 1;
             m.trimUp(0);
         }},
        {"sequencer output", screenEdit([](Model& m) { m.sequence[0].override = 3; })},
        {"wing type", screenEdit([](Model& m) { m.wingType = 6; })},
        {"motor count", screenEdit([](Model& m) { m.motorCount = 3; })},
        {"servo balance curve", screenEdit([](Model& m) { m.servos.data[0].curve[5] = -50; })},
        {"model made current",
         [](Model& m) {
             Model copy(m);
             copy.mixesMain.data[0].master = FUNC_ELEVATOR;
             m = copy;
             m.runState = 4;
         }},
        {"save-all and load",
         [](Model& m) {
             // The model on file comes back over a current model that was changed since.
             ASSERT_EQ(saveAll(), 0);
             m.deleteFunction(FUNC_AILERON);
             m.servos.data[3].servoCode = SERVO_AIL_FIRST;
             ASSERT_EQ(loadCurrentModel(), 0);
             m.runState = 4;
         }},
        {"model file",
         [](Model& m) {
             Model other(24);
             ModelFunction f = makeFunction(FUNC_ELEVATOR);
             f.control = proportionalControl(IN_ELE);
             other.addFunction(f);
             other.servos.data[0].servoCode = SERVO_ELE_FIRST;
             copyTextSlot(other.filename, "0009Othr.jsn");
             other.runState = 4;  // a model that never ran has nothing to save
             ASSERT_EQ(other.save(true), 0);
             Model loaded(24);
             ASSERT_EQ(loaded.load("0009Othr.jsn", false), 0);
             m = loaded;
             m.runState = 4;
         }},
        {"function appended as it stands",
         [](Model& m) {
             ModelFunction f = makeFunction(FUNC_GEAR);
             f.control = proportionalControl(7);
             m.functions.append(f);
             for (int i = 0; i < m.flightModeCount; i++)
                 m.flightModes[i].functionSpecs.append(FunctionSpec(FUNC_GEAR));
         }},
    };
    const CycleRun unedited = runEdited(nullptr, controls, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CycleRun planned = runEdited(c.edit, controls, false);
        const CycleRun afresh = runEdited(c.edit, controls, true);
        EXPECT_EQ(firstDifference(planned, afresh), -1);
        // The edit changed what the model computes.
        EXPECT_NE(firstDifference(planned, unedited), -1);
    }
    EXPECT_FALSE(modelEditing);
}

TEST(CyclePlan, APassBuiltAfreshKeepsNoServoAtRest)
{
    // The plan built afresh is the other passes' oracle: its servo stages neither use a rest nor
    // leave one, or a rest kept over an edit would hide in both runs alike.
    resetCycleInputs(config.control);
    buildAeroplane();
    Model& m = config.model;
    const auto resting = [&m] {
        int n = 0;
        for (unsigned i = 0; i < m.servos.count; i++)
            n += m.cyclePlan.servos[i].rest.atRest() ? 1 : 0;
        return n;
    };
    Vector<short> out;
    for (int c = 0; c < 12; c++) {
        held(2000)(c);
        m.runCycle(20, out);
    }
    ASSERT_GT(resting(), 0);
    m.planAfresh = true;
    m.runCycle(20, out);
    m.planAfresh = false;
    EXPECT_EQ(resting(), 0);
}

}  // namespace test_cycleplan
