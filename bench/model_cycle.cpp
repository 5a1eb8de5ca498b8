// One full model cycle of a rich model, as the form manager's tick runs it: controls, logical
// switches, sequencers, timers and the transform with its output stage on 24 servos, functions
// on several curve types with smoothing, free mixes with M-Link and S-Link, and three flight
// modes on switches; and the auxiliary step with its telemetry controls, app controls and device
// commands. Two models: an aeroplane (ailevator tail, aileron differential, four
// flaps, airbrake, snap roll) and a helicopter (three-servo swash plate with ring, throttle
// limiter, gyro and governor). The aeroplane also scaled: 1, 10 and 30 free mixes; 0, 8 and 24
// logical switches; every curve flat, or every curve full. And the aeroplane with the sticks left
// alone, where the attitude filter rests.
//
// Each case reports "instructions" per cycle where the kernel lets a program count its own (not
// in every virtual machine). Elsewhere Valgrind counts them, repeatably:
//   valgrind --tool=callgrind --toggle-collect='Model::runCycle(short, Vector<short>&)' \
//       ./bench_model_cycle --benchmark_filter='BM_ModelCycle$' --benchmark_min_time=0.3
// and the inclusive count of Model::runCycle divided by its calls.

#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/standinlog.h"
#include "telemetry/devicestruct.h"

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

SwitchItem proportional(int index)
{
    SwitchItem s(true, false);
    s.setProportionalFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1));
    return s;
}

SwitchItem switchAt(int index, int16_t position)
{
    SwitchItem s(true, false);
    s.setSwitchFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1), position);
    return s;
}

SwitchItem derived(int8_t kind, int16_t id = 0)
{
    SwitchItem s(true, false);
    s.setSpecialFunc(kind, 0, id);
    return s;
}

void setCurve(FunctionSpec& shaping, CurveType type, std::initializer_list<int8_t> xs,
              std::initializer_list<int8_t> ys)
{
    shaping.curveType = type;
    std::copy(xs.begin(), xs.end(), shaping.pointsIn);
    std::copy(ys.begin(), ys.end(), shaping.pointsOut);
    shaping.flags |= SPEC_SMOOTH_CURVE;
}

void addMix(Model& m, int16_t master, int16_t slave, int8_t intensity, uint8_t bits, const SwitchItem& sw)
{
    FunctionMix mix;
    mix.intensity = intensity;
    mix.bits = bits;
    mix.sw = sw;
    mix.delayP = 5;
    mix.delaySwP = mix.delaySwN = 10;
    mix.curveType = CURVE_5_POINT;
    const int8_t xs[5] = {-100, -50, 0, 50, 100};
    const int8_t ys[5] = {-80, -30, 0, 40, 100};
    std::memcpy(mix.pointsIn, xs, sizeof xs);
    std::memcpy(mix.pointsOut, ys, sizeof ys);
    mix.smoothCurve = 1;
    m.addMix(mix, master, slave, true);
}

// Logical switch i: the first four on the sticks, the others on the switches four below them,
// each against one of the knobs.
void setLogicSwitch(LogicSwitch& ls, int i, int16_t value1)
{
    ls.input1 = i < 4 ? proportional(i) : derived(static_cast<int8_t>(SOURCE_LOGIC_FIRST + i - 4));
    ls.input2 = proportional(5 + i % 3);
    ls.conditions = 0x11;
    ls.value1 = value1;
    ls.logicType = 1 + i % 4;
    ls.upTime = static_cast<int8_t>(i % 3);
}

void buildModel()
{
    Model& m = config.model;
    {
        Model fresh(24);
        m = fresh;
    }
    m.wingType = 6;  // four ailerons, four flaps
    m.tailType = 2;  // ailevator
    m.motorCount = 1;
    m.airbrakeServos = 2;
    m.gearServos = 1;
    const int16_t servos[24] = {257, 258, 259, 260, 261, 262, 263, 264, 267, 268, 265, 271,
                                279, 280, 275, 287, 288, 289, 257, 267, 265, 261, 304, -1};
    for (int i = 0; i < 24; i++) {
        ModelServo& s = m.servos.data[i];
        s.servoCode = servos[i];
        s.delayPositive = static_cast<int16_t>(i % 3 == 0 ? 5 : 0);
        s.curve[i % 13] = static_cast<int8_t>(i - 12);
        s.maxNegative = static_cast<int16_t>(-80 - i);
    }
    {
        FlightMode& fm = m.flightModes[0];
        for (int8_t& d : fm.aDiffNeg)
            d = 70;
        fm.aDiffSwitch = proportional(6);
        fm.aDiffVal = 10;
        fm.delay = 8;
        fm.brakeSwitch = proportional(7);
        fm.brakeDelayP = fm.brakeDelayN = 5;
        fm.brakeOffset = 10;
        const int16_t brake[12] = {30, -30, 20, -20, 60, -60, 40, -40, -10, -10, 0, 0};
        std::copy(brake, brake + 12, fm.brakeMix);
        fm.brakeDiff[0] = 20;
        fm.brakeAdjustSwitch = proportional(5);
        fm.brakeAdjust[1] = 10;
        fm.brakeElevCurve.type = CURVE_3_POINT;
        const int8_t xs[3] = {-100, 0, 100}, ys[3] = {0, 40, 100};
        std::copy(xs, xs + 3, fm.brakeElevCurve.pointsIn);
        std::copy(ys, ys + 3, fm.brakeElevCurve.pointsOut);
        fm.brakeSmooth = 1;
        SnapRoll& sr = fm.snapRoll;
        sr.mode = 1;
        sr.directionSwitches[0] = switchAt(11, 4000);
        sr.directionSwitches[1] = switchAt(11, -4000);
        for (int d = 0; d < 4; d++)
            sr.delayPos[d] = sr.delayNeg[d] = 3;
    }
    for (int i : {8, 9, 10, 11})
        config.control.items[i].type = CONTROL_SWITCH3;

    const struct {
        int16_t code;
        int control;
    } functions[] = {
        {FUNC_AILERON, 0}, {FUNC_ELEVATOR, 1},
        {FUNC_RUDDER, 3},  {FUNC_THROTTLE, 2},
        {FUNC_BRAKE, 6},   {FUNC_FLAP, 7},
        {FUNC_GEAR, 11},   {FUNC_GYRO1, 4},
        {14, 5},           {15, 6},
    };
    for (const auto& f : functions) {
        ModelFunction fn;
        fn.code = f.code;
        fn.control = proportional(f.control);
        m.addFunction(fn);
    }
    m.flightModes[0].trims[0].function = FUNC_AILERON;
    m.flightModes[0].trims[1].function = FUNC_ELEVATOR;
    m.flightModes[0].trims[2].function = FUNC_THROTTLE;
    m.flightModes[0].trims[3].function = FUNC_RUDDER;

    // Shaping in flight mode 1; the other modes are copies with their own switches.
    Vector<FunctionSpec>& specs = m.flightModes[0].functionSpecs;
    for (unsigned i = 0; i < specs.count; i++) {
        FunctionSpec& s = specs.data[i];
        s.delayPos = s.delayNeg = 3;
        s.expos[0] = 30;
        s.expos[1] = -20;
        s.drSwitch = proportional(5);
        s.flags |= SPEC_SMOOTH_DR;
        switch (i % 5) {
        case 0:
            setCurve(s, CURVE_5_POINT, {-100, -50, 0, 50, 100}, {-100, -40, 0, 30, 100});
            break;
        case 1:
            setCurve(s, CURVE_9_POINT, {-100, -75, -50, -25, 0, 25, 50, 75, 100},
                     {-100, -70, -45, -20, 0, 25, 50, 80, 100});
            break;
        case 2:
            setCurve(s, CURVE_SYMMETRIC, {0, 30, 60, 100}, {0, 20, 50, 100});
            break;
        case 3:
            setCurve(s, CURVE_7_POINT, {-100, -60, -30, 0, 30, 60, 100}, {-100, -50, -20, 0, 20, 50, 100});
            break;
        default:
            break;
        }
    }
    m.copyFlightMode(0);
    m.copyFlightMode(0);
    m.flightModes[1].sw = switchAt(8, 4000);
    m.flightModes[2].sw = switchAt(9, 4000);

    addMix(m, FUNC_AILERON, FUNC_RUDDER, 30, MIX_DIRECTION | 1 << 3, SwitchItem(true, true));  // S-Link
    addMix(m, FUNC_RUDDER, FUNC_ELEVATOR, 20, 1 << 1, switchAt(10, 4000));                     // M-Link
    addMix(m, FUNC_FLAP, FUNC_ELEVATOR, -15, MIX_DIRECTION | MIX_M_TRIM, proportional(7));
    addMix(m, FUNC_THROTTLE, FUNC_ELEVATOR, 10, MIX_DIRECTION | MIX_S_DR, SwitchItem(true, true));
    addMix(m, FUNCTION_BUTTERFLY, FUNC_FLAP, 50, 0, SwitchItem(true, true));
    addMix(m, FUNC_ELEVATOR, 14, 40, MIX_DIRECTION | 2 << 1 | 2 << 3, derived(SOURCE_LOGIC_FIRST));

    for (int i = 0; i < 8; i++) {
        LogicSwitch& ls = m.logSwitches.data[i];
        setLogicSwitch(ls, i, static_cast<int16_t>(500 * i - 2000));
        ls.flags |= LOGIC_ENABLED;
    }

    for (int i = 0; i < 3; i++) {
        Timer t;
        t.initTime = i == 0 ? 300000 : 0;
        t.destTime = i == 0 ? 0 : 600000;
        t.modeBinding = static_cast<int8_t>(i == 2 ? -1 : 0);
        m.addTimer(t);
    }
    for (int q = 0; q < 2; q++) {
        Sequencer& s = m.sequence[q];
        s.sw = switchAt(11, 4000);
        s.flags = SEQ_CYCLE | (q ? SEQ_ASYMM : 0);
        s.insertPoint(5, 50);
        s.insertPoint(20, -30);
        s.insertPoint(40, 100);
        s.insertPointBack(10, 20);
        s.insertPointBack(30, -100);
    }
    m.sequence[1].override = 24;  // the last output follows the second sequencer
    setHostPosition(11, 4000);
    timerButtonState = 1;
    m.runState = 4;
}

// A helicopter: three-servo swash plate with ring, throttle limiter, gyro and governor.
void buildHeli()
{
    Model& m = config.model;
    {
        Model fresh(24);
        m = fresh;
    }
    for (int i : {8, 9, 10, 11})
        config.control.items[i].type = CONTROL_SWITCH3;
    m.modelType = MODEL_HELI;
    m.swashType = 0;
    m.gyroFlags |= GYRO_SW_RING | GYRO_GOVERNOR | GYRO_GYRO1;
    m.swashRingValue = 80;
    const struct {
        int16_t code;
        int control;
    } functions[]
        = {{FUNC_THROTTLE, 2}, {8, 0}, {9, 1}, {10, 5}, {11, 3}, {FUNC_GYRO1, 6}, {FUNC_GOVERNOR, 7}};
    for (const auto& f : functions) {
        ModelFunction fn;
        fn.code = f.code;
        fn.control = proportional(f.control);
        m.addFunction(fn);
    }
    m.flightModes[0].trims[0].function = 8;
    m.flightModes[0].trims[1].function = 9;
    m.flightModes[0].trims[2].function = FUNC_THROTTLE;
    m.flightModes[0].trims[3].function = 11;
    Vector<FunctionSpec>& specs = m.flightModes[0].functionSpecs;
    for (unsigned i = 0; i < specs.count; i++) {
        FunctionSpec& s = specs.data[i];
        s.expos[0] = 20;
        s.expos[1] = 20;
        setCurve(s, CURVE_5_POINT, {-100, -50, 0, 50, 100}, {-100, -45, 0, 45, 100});
    }
    FlightMode& fm = m.flightModes[0];
    fm.brakeSwitch = proportional(4);  // the throttle limiter
    fm.thrLim.rangeP = 100;
    fm.thrLim.rangeN = 20;
    fm.thrLim.delayP = fm.thrLim.delayN = 5;
    fm.thrLim.expo = 30;
    for (SwitchItem& g : fm.gyroControls)
        g = proportional(6);
    for (SwitchItem& g : fm.governorControls)
        g = proportional(7);
    m.copyFlightMode(0);
    m.flightModes[1].sw = switchAt(8, 4000);
    m.flightModes[1].delay = 10;
    addMix(m, 10, FUNC_THROTTLE, 40, MIX_DIRECTION, SwitchItem(true, true));
    addMix(m, 11, FUNC_THROTTLE, 10, MIX_DIRECTION, switchAt(9, 4000));

    const int16_t servos[7] = {281, 282, 283, 271, 285, 287, 286};
    for (int i = 0; i < 7; i++)
        m.servos.data[i].servoCode = servos[i];
    timerButtonState = 1;
    m.runState = 4;
}

// The instructions this thread runs in user space, where the kernel offers the counter.
class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (fd >= 0)
            close(fd);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    void start()
    {
        if (fd >= 0 && (ioctl(fd, PERF_EVENT_IOC_RESET, 0) != 0 || ioctl(fd, PERF_EVENT_IOC_ENABLE, 0) != 0))
            fd = -1;
    }
    // The count since start, or -1 without a counter.
    long long stop()
    {
        long long count = -1;
        if (fd < 0 || ioctl(fd, PERF_EVENT_IOC_DISABLE, 0) != 0
            || read(fd, &count, sizeof count) != sizeof count)
            return -1;
        return count;
    }

private:
    int fd = -1;
};

// Sticks sweep (or are left alone at the centre, and the cycles timed once the attitude filter,
// which follows them, settled); the flight-mode and snap-roll switches change now and then.
void runCycles(benchmark::State& state, bool sticksStill = false)
{
    Vector<short> outputs;
    int step = 0;
    if (sticksStill) {
        for (int i = 0; i < 8; i++)
            setHostPosition(i, 0);
        for (int c = 0; c < 1200; c++)
            config.model.runCycle(20, outputs);
    }
    InstructionCounter instructions;
    instructions.start();
    for (auto _ : state) {
        const int16_t sweep = sticksStill ? 0 : static_cast<int16_t>((step * 37) % 8001 - 4000);
        for (int i = 0; i < 8; i++)
            setHostPosition(i, static_cast<int16_t>(i % 2 ? sweep : -sweep));
        setHostPosition(8, (step / 200) % 2 ? 4000 : -4000);
        setHostPosition(9, (step / 300) % 2 ? 4000 : -4000);
        setHostPosition(10, (step / 50) % 2 ? 4000 : -4000);
        setHostPosition(11, static_cast<int16_t>((step / 120) % 3 * 4000 - 4000));
        config.model.runCycle(20, outputs);
        benchmark::DoNotOptimize(outputs.data);
        if (++step % 4096 == 0)
            StandInLog::clear();
    }
    const long long counted = instructions.stop();
    if (counted >= 0)
        state.counters["instructions"]
            = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
    timerButtonState = 0;
}

void BM_ModelCycleHeli(benchmark::State& state)
{
    buildHeli();
    runCycles(state);
}
BENCHMARK(BM_ModelCycleHeli);

void BM_ModelCycle(benchmark::State& state)
{
    buildModel();
    runCycles(state);
}
BENCHMARK(BM_ModelCycle);

void BM_ModelCycleSticksStill(benchmark::State& state)
{
    buildModel();
    runCycles(state, true);
}
BENCHMARK(BM_ModelCycleSticksStill);

// The auxiliary step at full load on top of the aeroplane: 16 telemetry controls on sensors
// (proportional with smoothing, and switches with hysteresis), 10 app controls in exponential
// transitions, and 24 device commands due every cycle for three devices.
void addAuxiliaryLoad(Model& m)
{
    constexpr uint32_t SENSOR_BASE = 0x00A10000;
    for (uint8_t i = 0; i < 16; i++) {
        Telemetry t(SENSOR_BASE + i, 1);
        t.value = 100 * i;
        t.decimals = 1;
        t.age = 0;
        m.telemDetect.append(t);
        TelemetryControl& c = m.telemControls.data[i];
        c.sensorId = SENSOR_BASE + i;
        c.param = 1;
        c.decimals = 1;
        c.flags = static_cast<uint8_t>(TELCTRL_ENABLED | (i % 2 ? TELCTRL_PROP : 0));
        c.prop.low = 0;
        c.prop.centre = 500;
        c.prop.high = 1500;
        c.prop.smoothing = 5;
        c.bin.condition = i % 3;
        c.bin.threshold = 700;
        c.bin.hysteresis = 20;
        c.bin.delay = 10;
    }
    for (LuaControl& c : m.luaCtrl) {
        c.flags = LUACTRL_ACTIVE;
        c.setValue(1.0f, 500, 1);
    }
    for (uint8_t i = 0; i < 24; i++) {
        DeviceControlCommand c;
        c.deviceId = 0x100 + i / 8;
        c.addr = static_cast<uint16_t>(10 + (i % 8) * (i % 3 ? 1 : 4));
        c.id = i;
        c.size = static_cast<uint8_t>(i % 2 ? 2 : 1);
        c.flags = COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL;
        c.inputType = i % 3 == 0 ? 1 : 2;
        c.channel = static_cast<uint8_t>(1 + i);
        c.constant = static_cast<int8_t>(i * 5 - 60);
        c.interval = 1;
        m.addDeviceCommand(c);
    }
}

void BM_ModelCycleAuxiliary(benchmark::State& state)
{
    buildModel();
    addAuxiliaryLoad(config.model);
    runCycles(state);
    deviceSettings.reset(false);
}
BENCHMARK(BM_ModelCycleAuxiliary);

// ---- scaling ----------------------------------------------------------------------------------------

// The aeroplane with `count` free mixes, each of the functions on the next one in turn.
void BM_ModelCycleMixes(benchmark::State& state)
{
    buildModel();
    Model& m = config.model;
    while (m.mixesMain.count)
        m.deleteMix(0);
    const int16_t codes[]
        = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_THROTTLE, FUNC_BRAKE, FUNC_FLAP, 14, 15};
    for (int i = 0; i < state.range(0); i++) {
        const uint8_t link = static_cast<uint8_t>((i % 3) << 1 | (i % 2) << 3);
        addMix(m, codes[i % 8], codes[(i + 1 + i / 8) % 8], static_cast<int8_t>(10 + i), MIX_DIRECTION | link,
               i % 2 ? proportional(5) : SwitchItem(true, true));
    }
    runCycles(state);
}
BENCHMARK(BM_ModelCycleMixes)->Arg(1)->Arg(10)->Arg(30);

// The aeroplane with `count` logical switches in use, the higher ones on the lower ones.
void BM_ModelCycleLogicSwitches(benchmark::State& state)
{
    buildModel();
    Model& m = config.model;
    for (int i = 0; i < 24; i++) {
        LogicSwitch& ls = m.logSwitches.data[i];
        setLogicSwitch(ls, i, static_cast<int16_t>(170 * i - 2000));
        ls.flags = i < state.range(0) ? LOGIC_ENABLED : 0;
    }
    runCycles(state);
}
BENCHMARK(BM_ModelCycleLogicSwitches)->Arg(0)->Arg(8)->Arg(24);

// The aeroplane with every curve flat (0: the functions and mixes straight, the balance curves 0)
// or full (1: every function and mix on a smoothed nine-point curve, every balance curve bent).
void BM_ModelCycleCurves(benchmark::State& state)
{
    buildModel();
    Model& m = config.model;
    const bool full = state.range(0) != 0;
    for (int f = 0; f < m.flightModeCount; f++) {
        FlightMode& fm = m.flightModes[f];
        for (unsigned i = 0; i < fm.functionSpecs.count; i++) {
            FunctionSpec& s = fm.functionSpecs.data[i];
            if (full)
                setCurve(s, CURVE_9_POINT, {-100, -75, -50, -25, 0, 25, 50, 75, 100},
                         {-100, -65, -40, -20, 0, 15, 45, 80, 100});
            else
                s.curveType = CURVE_STANDARD;
        }
        for (unsigned k = 0; k < fm.mixValues.count; k++) {
            FunctionMix& mix = fm.mixValues.data[k];
            mix.curveType = full ? CURVE_9_POINT : CURVE_STANDARD;
            const int8_t xs[9] = {-100, -75, -50, -25, 0, 25, 50, 75, 100};
            const int8_t ys[9] = {-90, -70, -45, -20, 0, 20, 50, 70, 95};
            std::memcpy(mix.pointsIn, xs, sizeof xs);
            std::memcpy(mix.pointsOut, ys, sizeof ys);
            mix.smoothCurve = full;
        }
    }
    for (unsigned i = 0; i < m.servos.count; i++) {
        for (int p = 0; p < 13; p++)
            m.servos.data[i].curve[p]
                = static_cast<int8_t>(full ? (p * 7 + static_cast<int>(i)) % 41 - 20 : 0);
    }
    runCycles(state);
}
BENCHMARK(BM_ModelCycleCurves)->Arg(0)->Arg(1);

// The aeroplane with every function straight: no expo, rates by position (no SmthDR), the
// standard curve with no offset; the mixes on it too, the balance curves 0.
void BM_ModelCycleStraight(benchmark::State& state)
{
    buildModel();
    Model& m = config.model;
    for (int f = 0; f < m.flightModeCount; f++) {
        FlightMode& fm = m.flightModes[f];
        for (unsigned i = 0; i < fm.functionSpecs.count; i++) {
            FunctionSpec& s = fm.functionSpecs.data[i];
            std::fill(std::begin(s.expos), std::end(s.expos), int8_t(0));
            s.flags &= static_cast<uint8_t>(~(SPEC_SMOOTH_DR | SPEC_SMOOTH_CURVE));
            s.curveType = CURVE_STANDARD;
            s.pointsOut[0] = 0;
            s.dualRate[0] = 90;
            s.dualRate[1] = 75;
        }
        for (unsigned k = 0; k < fm.mixValues.count; k++) {
            fm.mixValues.data[k].curveType = CURVE_STANDARD;
            fm.mixValues.data[k].pointsOut[0] = 0;
        }
    }
    for (unsigned i = 0; i < m.servos.count; i++)
        std::fill(std::begin(m.servos.data[i].curve), std::end(m.servos.data[i].curve), int8_t(0));
    runCycles(state);
}
BENCHMARK(BM_ModelCycleStraight);

}  // namespace

// The aeroplane and the helicopter over a fixed number of cycles (one round of the switch patterns
// above): two builds compared under Valgrind then count the same cycles, which a timed run, whose
// count of cycles varies, does not promise.
BENCHMARK(BM_ModelCycle)->Iterations(3600);
BENCHMARK(BM_ModelCycleHeli)->Iterations(3600);
// The auxiliary step at full load likewise.
BENCHMARK(BM_ModelCycleAuxiliary)->Iterations(3600);
