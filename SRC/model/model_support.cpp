// The small operations of the model's records (functions, flight modes, servos, logical
// switches, telemetry controls, sequencers, sounds), declared in their own headers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/model.h"
#include "model/servostage.h"
#include "runtime/utils.h"

int timerButtonState = 0;

// ---- ModelFunction -------------------------------------------------------------

int16_t ModelFunction::updateTrainerInputs(int16_t student)
{
    switch (flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES)) {
    case FUNCTION_TRAINER:
        return clamp4000(control.getValue() + trainerValue * student / 100);
    case FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES:
        return clamp4000(trainerValue * student / 100);
    case FUNCTION_TRAINER_REPLACES:
        return 0;
    default:
        return control.getValue();
    }
}

int16_t ModelFunction::readTrimControl()
{
    return static_cast<int16_t>(trimMax * trimControl.getValue() / 100);
}

// ---- FunctionSpec ----------------------------------------------------------------

FunctionSpec::FunctionSpec(int16_t code) : functionId(code)
{
    if (code == FUNC_THROTTLE)
        flags &= ~SPEC_FM_DELAY;
}

// ---- FlightMode ------------------------------------------------------------------

FlightMode::FlightMode()
{
    for (SwitchItem& s : trimControls)
        s = SwitchItem(true, false);
    aDiffSwitch = SwitchItem(true, false);
    brakeSwitch = SwitchItem(true, false);
    brakeAdjustSwitch = SwitchItem(true, false);
    for (SwitchItem& s : gyroControls)
        s = SwitchItem(true, false);
    for (SwitchItem& s : governorControls)
        s = SwitchItem(true, false);
    for (SwitchItem* s : {&trimControls[0], &trimControls[1], &aDiffSwitch, &brakeSwitch, &brakeAdjustSwitch})
        s->setProportionalWhenAllowed();
    for (SwitchItem& s : gyroControls)
        s.setProportionalWhenAllowed();
    for (SwitchItem& s : governorControls)
        s.setProportionalWhenAllowed();
}

FlightMode& FlightMode::operator=(const FlightMode& o)
{
    if (this == &o)
        return *this;
    id = o.id;
    label = o.label;
    delay = o.delay;
    sw = o.sw;
    copyTextSlot(audio, o.audio);
    functionSpecs = o.functionSpecs;
    mixValues = o.mixValues;
    displayedItems = o.displayedItems;
    for (int i = 0; i < 6; i++)
        trims[i] = o.trims[i];
    for (int i = 0; i < 2; i++)
        trimControls[i] = o.trimControls[i];
    std::memcpy(aDiffPos, o.aDiffPos, sizeof aDiffPos);
    std::memcpy(aDiffNeg, o.aDiffNeg, sizeof aDiffNeg);
    aDiffVal = o.aDiffVal;
    aDiffSwitch = o.aDiffSwitch;
    std::memcpy(brakeMix, o.brakeMix, sizeof brakeMix);
    brakeSwitch = o.brakeSwitch;
    brakeDelayP = o.brakeDelayP;
    brakeDelayN = o.brakeDelayN;
    brakeOffset = o.brakeOffset;
    std::memcpy(brakeDiff, o.brakeDiff, sizeof brakeDiff);
    brakeSmooth = o.brakeSmooth;
    brakeElevCurve = o.brakeElevCurve;
    brakeAdjustSwitch = o.brakeAdjustSwitch;
    std::memcpy(brakeAdjust, o.brakeAdjust, sizeof brakeAdjust);
    snapRoll = o.snapRoll;
    for (int i = 0; i < 9; i++)
        gyroControls[i] = o.gyroControls[i];
    for (int i = 0; i < 3; i++)
        governorControls[i] = o.governorControls[i];
    std::memcpy(vtailDeltaAilv, o.vtailDeltaAilv, sizeof vtailDeltaAilv);
    return *this;
}

int16_t FlightMode::getAileronDiffered(const Model* model, int16_t value, int16_t servo, bool side)
{
    if (servo < 0 || servo > 3)
        return 0;
    return aileronDiffered(model, value, servo, side, aileronDiffAdjust());
}

int FlightMode::aileronDiffAdjust()
{
    return aDiffSwitch.isAssigned() ? aDiffVal * aDiffSwitch.getValue() / 4000 : 0;
}

int16_t FlightMode::aileronDiffered(const Model* model, int16_t value, int16_t servo, bool side,
                                    int adjust) const
{
    const int64_t b = model ? model->airbrakeValue : 0;
    const int64_t k = model ? model->airbrakeValue2 : 0;
    return aileronDifferential(*this, b, differentialBrakeTerm(b, k, *this), value, servo, side, adjust);
}

// ---- ModelServo --------------------------------------------------------------------

void ModelServo::init()
{
    servoCode = -1;
    middle = 0;
    maxPositive = 100;
    maxNegative = -100;
    maxPositiveLimit = 125;
    maxNegativeLimit = -125;
    failSafe = 0;
    delayPositive = 0;
    delayNegative = 0;
    std::memset(curve, 0, sizeof curve);
    offset = 0;
    testCycle = 0;
    flags = static_cast<uint8_t>((flags & 0xF8) | SERVO_SWEEP_UP);
    sweepPosition = 0;
    fadeStep = 0;
    lastValue = 0;
    valueBeforeCurve = 0;
    trimOffset = 0;
    trimValue = 0;
    trimMode = 0;
}

// ---- records with a short name -------------------------------------------------------

void LogicSwitch::reset()
{
    char name[sizeof shortName];
    std::memcpy(name, shortName, sizeof name);
    *this = LogicSwitch();
    std::memcpy(shortName, name, sizeof name);
}

// ---- logical switches ------------------------------------------------------------------

namespace {

// evaluateControl, inline in the logical switch's step. Each comparing condition measures how far
// past the compare value its side the input lies; within 100 of it the input keeps its previous
// state.
[[gnu::always_inline]] inline int16_t conditioned(int16_t value, int16_t previous, LogSwCondition condition,
                                                  int16_t compare)
{
    const int v = value;
    int past;
    switch (condition) {
    case LOGSW_GREATER:
        past = v - compare;
        break;
    case LOGSW_LESS:
        past = compare - v;
        break;
    case LOGSW_ABS_GREATER:
        past = (v < 0 ? -v : v) - compare;
        break;
    case LOGSW_ABS_LESS:
        past = compare - (v < 0 ? -v : v);
        break;
    case LOGSW_EQUAL:
        return v == compare ? 4000 : -4000;
    case LOGSW_NEAR:
        return static_cast<unsigned>(v - compare + 100) <= 200u ? 4000 : -4000;
    default:  // "Lin" and the unnamed conditions
        return clamp4000(v);
    }
    if (past > 100)
        return 4000;
    if (past < -100)
        return -4000;
    return previous > 0 ? 4000 : -4000;
}

}  // namespace

int16_t evaluateControl(int16_t value, int16_t previous, LogSwCondition condition, int16_t compare)
{
    return conditioned(value, previous, condition, compare);
}

namespace {

// The logic type applied to the two states; type 5 keeps its latch in `flags`.
int16_t combine(int32_t type, int16_t a, int16_t b, int16_t previousA, int16_t previousB, uint8_t& flags)
{
    switch (type) {
    case LOGSW_AND:
        return a < b ? a : b;
    case LOGSW_OR:
        return a > b ? a : b;
    case LOGSW_MULTI:
        return a < 0 && b < 0 ? -4000 : a > 0 && b > 0 ? 4000 : 0;
    case LOGSW_XOR:
        return (a > 0) != (b > 0) ? 4000 : -4000;
    case LOGSW_SET_RESET:
        // While set only B's rising edge counts, while clear only A's.
        if (flags & LOGIC_LATCH) {
            if (b > 0 && previousB <= 0) {
                flags &= ~LOGIC_LATCH;
                return -4000;
            }
            return 4000;
        }
        if (a > 0 && previousA <= 0) {
            flags |= LOGIC_LATCH;
            return 4000;
        }
        return -4000;
    case LOGSW_A_GREATER:
        return a > b ? 4000 : -4000;
    case LOGSW_A_LESS:
        return a < b ? 4000 : -4000;
    case LOGSW_A_EQUAL:
        return a == b ? 4000 : -4000;
    default:
        return a;
    }
}

// Moves `from` toward `to` by a ramp or after a delay of `time` tenths of a
// second (a full travel of 8000 takes that long).
int16_t slew(int16_t from, int16_t to, int8_t time, uint8_t kind, int16_t dt, int16_t& timer)
{
    if (time <= 0) {
        timer = 0;
        return to;
    }
    const int span = time * 100;
    if (kind == 0) {
        int step = dt * 8000 / span;
        if (step < 1)
            step = 1;
        return static_cast<int16_t>(from < to ? (from + step < to ? from + step : to)
                                              : (from - step > to ? from - step : to));
    }
    if (kind == 1) {
        if (timer < span) {
            timer = saturate16(timer + dt);
            return from;
        }
        // What the timer ran past the delay counts toward the next one.
        timer = static_cast<int16_t>(timer - span);
        return to;
    }
    return to;
}

}  // namespace

void LogicSwitch::evaluate(int16_t dt)
{
    const int16_t previous1 = state1;
    const int16_t previous2 = state2;
    const int16_t v1 = input1.getValue();
    const int16_t v2 = input2.getValue();
    // A switch source already reads +-4000: the condition applies only to
    // proportional inputs.
    state1 = (input1.flags & SWITCH_PROPORTIONAL)
        ? conditioned(v1, previous1, static_cast<LogSwCondition>(conditions & 0x0F), value1)
        : v1;
    state2 = (input2.flags & SWITCH_PROPORTIONAL)
        ? conditioned(v2, previous2, static_cast<LogSwCondition>(conditions >> 4), value2)
        : v2;
    const int16_t target = combine(logicType, state1, state2, previous1, previous2, flags);

    const int16_t current = output;
    if (current < target)
        nextOutput = slew(current, target, upTime, delayTypes & 0x0F, dt, delayTimer);
    else if (current > target)
        nextOutput = slew(current, target, downTime, delayTypes >> 4, dt, delayTimer);
    else {
        nextOutput = target;
        delayTimer = 0;
    }
}

namespace {

// A disabled logical switch's step and its publication: nextOutput and output 0, one store for
// the two.
inline void restAtZero(LogicSwitch& ls)
{
    static_assert(offsetof(LogicSwitch, output) == offsetof(LogicSwitch, nextOutput) + sizeof ls.nextOutput,
                  "output right after nextOutput");
    const uint32_t zero = 0;
    std::memcpy(&ls.nextOutput, &zero, sizeof zero);
}

// A logical switch's step and its publication.
[[gnu::always_inline]] inline void stepAndPublish(LogicSwitch& ls, int16_t dt)
{
    if (ls.flags & LOGIC_ENABLED) {
        ls.updateValue(dt);
        ls.output = ls.nextOutput;
    } else {
        restAtZero(ls);
    }
}

// Steps the n slots from p in order. Most slots are idle: four of them at a time take one test
// of their flags together (none with `enabled`), and rest.
template<typename Slot, typename Rest, typename Step>
[[gnu::always_inline]] inline void stepSlots(Slot* p, unsigned n, unsigned enabled, Rest rest, Step step)
{
    for (; n >= 4; n -= 4, p += 4) {
        if (((p[0].flags | p[1].flags | p[2].flags | p[3].flags) & enabled) == 0) {
            for (int i = 0; i < 4; i++)
                rest(p[i]);
            continue;
        }
        for (int i = 0; i < 4; i++)
            step(p[i]);
    }
    for (; n; n--, p++)
        step(*p);
}

}  // namespace

// Beside the logical switch's step, so that the step runs inline in the cycle's loop.
[[gnu::flatten]] void Model::updateSwitches(short dt)
{
    if (!modelEditing)
        return;
    // The steps change no list: each list is taken once (its data may be null when empty).
    stepSlots(
        telemControls.data, telemControls.count, TELCTRL_ENABLED, [](TelemetryControl& t) { t.rest(); },
        [this, dt](TelemetryControl& t) { t.updateValue(this, dt); });
    // Published one by one: a logical switch sees the lower ones of this cycle and the higher
    // ones of the last.
    stepSlots(
        logSwitches.data, logSwitches.count, LOGIC_ENABLED, [](LogicSwitch& ls) { restAtZero(ls); },
        [dt](LogicSwitch& ls) { stepAndPublish(ls, dt); });
}

bool LogicSwitch::isProportionalView() const
{
    const bool linear1 = (conditions & 0x0F) == LOGSW_LINEAR && (input1.flags & SWITCH_PROPORTIONAL);
    const bool linear2 = (conditions >> 4) == LOGSW_LINEAR && (input2.flags & SWITCH_PROPORTIONAL);
    if ((linear1 || linear2) && logicType >= LOGSW_PASS && logicType <= LOGSW_OR)
        return true;
    return ((delayTypes & 0x0F) != 1 && upTime > 0) || ((delayTypes >> 4) != 1 && downTime > 0);
}

void TelemetryControl::reset()
{
    char name[sizeof shortName];
    std::memcpy(name, shortName, sizeof name);
    *this = TelemetryControl();
    std::memcpy(shortName, name, sizeof name);
}

void Sequencer::clear()
{
    *this = Sequencer();
}

// ---- settings blocks -------------------------------------------------------------------

void SoundOfControl::setDefaults()
{
    *this = SoundOfControl();
}

void VoiceConfig::setDefaults()
{
    *this = VoiceConfig();
}

void AudioPlayerSetting::setDefaults()
{
    path.clear();
    next.reset();
    prev.reset();
    flags = static_cast<uint8_t>((flags & 0xE0) | 6);
    lastFile.clear();
    last = 0;
}

void LuaControl::clear()
{
    *this = LuaControl();
}
