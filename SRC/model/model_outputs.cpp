// The output stage of every transform pass: for each servo the function it serves, the free
// mixes, the wing, tail and swash-plate mixing, snap roll and airbrake shares and the trims,
// handed to the servo's own stage; one channel value per servo.

#include <cstdint>
#include <cstring>

#include "model/curvetable.h"
#include "model/model.h"
#include "model/servostage.h"
#include "runtime/utils.h"

namespace {

// The settings of the function at `index` in the flight mode, null when it has none.
const FunctionSpec* settingsOf(const FlightMode& fm, int index)
{
    return index >= 0 && index < fm.functionSpecs.count ? &fm.functionSpecs.data[index] : nullptr;
}

// Ph-Trim of servo role k in the function's settings (0 without settings).
int phTrim(const FunctionSpec* settings, int k)
{
    return settings ? settings->phTrim[k] : 0;
}

// Ph-Trim of servo role k of the function at `index` in the flight mode.
int phTrim(const FlightMode& fm, int index, int k)
{
    return phTrim(settingsOf(fm, index), k);
}

// The physical trim of role k: Ph-Trim in steps of 20 plus the analog trim control.
int physicalTrim(const FlightMode& fm, ModelFunction& fn, int index, int k)
{
    return phTrim(fm, index, k) * 20 + fn.getTrimValue();
}

// The snap-roll share of one surface in the direction in force.
int snapShare(const Model& m, const int8_t (&amounts)[4])
{
    // Mostly no snap roll is running.
    if (m.snapRollValue == 0)
        return 0;
    const int s = m.snapRollState >= 0 && m.snapRollState <= 3 ? m.snapRollState : 0;
    return amounts[s] * m.snapRollValue / 100;
}

// Codes of the helicopter functions that take their value unmixed.
bool isHeliFunction(int16_t code)
{
    switch (code) {
    case FUNC_YAW:
    case FUNC_GYRO1:
    case FUNC_GOVERNOR:
    case FUNC_GYRO2:
    case FUNC_GYRO3:
    case FUNC_MODE:
    case FUNC_GIMBAL_ROLL:
    case FUNC_GIMBAL_PITCH:
    case FUNC_GIMBAL_YAW:
        return true;
    default:
        return false;
    }
}

// ---- the lookups of a pass: through the cycle plan while it is valid, else by the model's
// services, giving what they give

template<bool Planned> ModelFunction* functionOf(Model& m, short code, int* index)
{
    if (!Planned || code < 0 || code > FUNC_LAST)
        return m.getFunctionById(code, index);
    const int i = m.cyclePlan.functionOfCode[code];
    *index = i;
    return i >= 0 ? &m.functions.data[i] : nullptr;
}

// FlightMode::getAileronDiffered with the butterfly's term of the pass (differentialBrakeTerm).
template<bool Planned>
[[gnu::always_inline]] inline int16_t aileronDiffered(Model& m, FlightMode& fm, int64_t brakeTerm,
                                                      int16_t value, int16_t servo, bool side)
{
    CyclePlan& plan = m.cyclePlan;
    if (!Planned)
        return fm.getAileronDiffered(&m, value, servo, side);
    if (servo < 0 || servo > 3)
        return 0;
    // The adjust control reads the same through the pass, read once, unless it follows a servo,
    // whose value changes servo by servo.
    int adjust;
    if (fm.aDiffSwitch.sourceKind == SOURCE_SERVO) {
        adjust = fm.aileronDiffAdjust();
    } else {
        if (!plan.aileronDiffRead) {
            plan.aileronDiffAdjust = fm.aileronDiffAdjust();
            plan.aileronDiffRead = true;
        }
        adjust = plan.aileronDiffAdjust;
    }
    return aileronDifferential(fm, m.airbrakeValue, brakeTerm, value, servo, side, adjust);
}

// Mix j's share in a slave servo of role `role` (getMixOutput's term); `planned` in the cycle.
[[gnu::always_inline]] inline int mixShare(Model& m, unsigned j, const ModelFunction& fn, FlightMode& fm,
                                           uint8_t role, uint8_t count, bool firstSide, bool planned)
{
    const FunctionMix& mix = fm.mixValues.data[j];
    int v = mix.getValue(m.mixesMain.data[j], role, count, firstSide);
    if (fn.code == FUNC_AILERON && (mix.bits & MIX_S_DIFF)) {
        const int16_t w = firstSide ? static_cast<int16_t>(v) : saturate16(-int64_t(v));
        const int16_t d = planned
            ? aileronDiffered<true>(m, fm, differentialBrakeTerm(m.airbrakeValue, m.airbrakeValue2, fm), w,
                                    role, !firstSide)
            : fm.getAileronDiffered(&m, w, role, !firstSide);
        v = firstSide ? d : -d;
    }
    return v;
}

// The plan's shares of `mixes` (those the flight mode has settings for) in an aileron servo, with
// the differential; out of plannedMixOutput's line, whose other slaves need fewer registers.
[[gnu::noinline]] short aileronMixOutput(Model& m, ModelFunction& fn, uint8_t count, FlightMode& fm,
                                         uint8_t role, bool firstSide, uint32_t mixes)
{
    int64_t sum = 0;
    for (; mixes; mixes &= mixes - 1)
        sum += mixShare(m, static_cast<unsigned>(__builtin_ctz(mixes)), fn, fm, role, count, firstSide, true);
    return saturate16(sum);
}

// The plan's shares of `mixes` (those the flight mode has settings for, settleShares) in a
// servo of fn, the function at `index`.
[[gnu::noinline]] short plannedMixOutput(Model& m, ModelFunction& fn, int index, FlightMode& fm, uint8_t role,
                                         bool firstSide, uint32_t mixes)
{
    const uint8_t count = m.cyclePlan.mixServoCounts[index];
    if (fn.code == FUNC_AILERON)
        return aileronMixOutput(m, fn, count, fm, role, firstSide, mixes);
    // Other slaves' shares are the mixes' own (FunctionMix::getValue), with what every mix takes
    // alike asked once: the role, the side and the servo count.
    int64_t sum = 0;
    if (role > 3)
        return 0;
    const FunctionMix* settings = fm.mixValues.data;
    const FunctionMixDest* links = m.mixesMain.data;
    const int16_t FunctionMixDest::*side
        = firstSide ? &FunctionMixDest::result : &FunctionMixDest::mirrorResult;
    if (count <= 1) {
        for (; mixes; mixes &= mixes - 1)
            sum += links[__builtin_ctz(mixes)].*side;
        return saturate16(sum);
    }
    for (; mixes; mixes &= mixes - 1) {
        const unsigned j = static_cast<unsigned>(__builtin_ctz(mixes));
        sum += settings[j].share(links[j].*side, role);
    }
    return saturate16(sum);
}

// The free mixes' share in a servo of fn, the function at `index`; most functions are the slave
// of none.
template<bool Planned>
inline short mixOutput(Model& m, ModelFunction& fn, int index, FlightMode& fm, uint8_t role, bool firstSide)
{
    if (!Planned)
        return m.getMixOutput(fn, fm, role, firstSide);
    const uint32_t mixes = m.cyclePlan.sharingMixes[index];
    return mixes ? plannedMixOutput(m, fn, index, fm, role, firstSide, mixes) : 0;
}

// What every servo of a pass reads alike, which no role operation changes: the snap roll's share
// in each surface, and the airbrake adjust's term in the aileron and the flap slots.
struct PassShares {
    int snapAileron = 0;
    int snapElevator = 0;
    int snapRudder = 0;
    int64_t brakeAdjustAileron = 0;
    int64_t brakeAdjustFlap = 0;
    int64_t brakeDifferential = 0;  // differentialBrakeTerm
};

PassShares passSharesOf(const Model& m, const FlightMode& fm)
{
    PassShares p;
    if (m.snapRollValue != 0) {
        p.snapAileron = snapShare(m, fm.snapRoll.aileron);
        p.snapElevator = snapShare(m, fm.snapRoll.elevator);
        p.snapRudder = snapShare(m, fm.snapRoll.rudder);
    }
    if (m.airbrakeValue != 0) {
        p.brakeAdjustAileron = wingBrakeAdjust(m, fm, 0);
        p.brakeAdjustFlap = wingBrakeAdjust(m, fm, WING_BRAKE_SLOTS / 2);
        p.brakeDifferential = differentialBrakeTerm(m.airbrakeValue, m.airbrakeValue2, fm);
    }
    return p;
}

// The airbrake share of slot `index` (Model::getAirbrakeValue), through the pass's values.
template<bool Planned> inline short brakeSlot(Model& m, FlightMode& fm, const PassShares& pass, short index)
{
    // The aileron and flap slots (0..7) are a few products of the brake values, asked directly:
    // with the brake at rest they share nothing, whatever the adjust.
    if (index >= 0 && index < WING_BRAKE_SLOTS) {
        if (m.airbrakeValue == 0)
            return 0;
        const int64_t adjust = index < WING_BRAKE_SLOTS / 2 ? pass.brakeAdjustAileron : pass.brakeAdjustFlap;
        return wingBrakeShare(m.airbrakeValue, fm.brakeMix[index], adjust);
    }
    // The elevator slots (8..11): the brake curve's value, once a pass, times the slot's share.
    if (Planned && index >= WING_BRAKE_SLOTS && index < 12)
        return elevatorBrakeShare(fm, m.airbrakeValue2, index, m.brakeCurveValue(fm));
    return m.getAirbrakeValue(fm, index);
}

// Servo i's entry in the plan made ready for its bytes and the cycle time dt: its code and output,
// its balance curve, its stage settings (every time for the plan-free oracle, `afresh`).
[[gnu::noinline]] void readyServo(Model& m, unsigned i, short dt, bool afresh)
{
    CyclePlan& plan = m.cyclePlan;
    const ModelServo& servo = m.servos.data[i];
    CyclePlan::Servo& entry = plan.servos[i];
    if (entry.servoCode != servo.servoCode || entry.outputIndex != servo.outputIndex)
        plan.planServo(m, i);
    BalanceCurve& balance = entry.balance;
    if (afresh || !balance.matches(servo.curve)) {
        balance.build(servo.curve);
        entry.rest.forget();
    }
    entry.settings = servoSettingsOf(servo, dt);
    entry.settingsImage.take(servo, dt);
}

// Servo i's stage through the plan (its entry ready): its sequencer, its settings and balance
// curve made ready, and no run while it rests.
template<typename FadeTime>
[[gnu::always_inline]] inline int16_t plannedStage(Model& m, unsigned i, ModelServo& servo, int16_t value,
                                                   short dt, FadeTime fadeTime, bool modeChanged, bool afresh)
{
    CyclePlan& plan = m.cyclePlan;
    CyclePlan::Servo& planned = plan.servos[i];
    if (planned.sequencer >= 0)
        value = m.sequence[planned.sequencer].value;
    // A stage at rest stays where it is: no fade starts, none runs.
    if (!modeChanged && planned.rest.holds(servo, value))
        return servo.lastValue;
    const int16_t before = servo.valueBeforeCurve;
    const int16_t result = runServoStage(servo, planned.settings, value, dt, fadeTime, modeChanged,
                                         planned.sharedFade, &planned.balance);
    if (modeChanged || afresh)
        planned.rest.forget();
    else
        planned.rest.record(servo, value, before);
    return result;
}

// ---- the role operations

// The trim of fn, the function at `index` (Model::cycleTrim), where the caller knows whether the
// plan is valid, which it then need not ask again.
template<bool Planned>
[[gnu::always_inline]] inline int trimOf(Model& m, ModelFunction* fn, int index, bool mirrored,
                                         TrimMode* mode)
{
    if (!Planned)
        return m.cycleTrim(fn, mirrored, mode);
    // Through the plan by the index the caller has, not by fn's position.
    return m.cyclePlan.trimOf(static_cast<unsigned>(index), mirrored, mode);
}

// One servo's role operation: the servo's input, trims and trim mode for its role, then its
// stage, for the function it serves in the pass's flight mode. The operation leaves the stage to
// its caller, one call for every role. `Planned`: the cycle plan is valid (it stays so through the
// output stage).
template<bool Planned> struct Role {
    Model& m;
    ModelFunction& fn;
    ModelServo& servo;
    FlightMode& fm;
    int index;                     // fn's position in the functions
    const CyclePlan::Role& shape;  // the servo's part in fn
    const FunctionSpec* settings;  // fn's settings in fm, null without
    const PassShares& pass;
    // What the operation leaves for the stage: its input, or no stage (the value returned).
    int16_t input = 0;
    bool staged = false;

    // The physical trim of fn's role j.
    int physicalTrim(int j) const { return phTrim(settings, j) * 20 + fn.getTrimValue(); }
    // The free mixes' share in fn's servo of role j.
    short mix(int j, bool firstSide)
    {
        return mixOutput<Planned>(m, fn, index, fm, static_cast<uint8_t>(j), firstSide);
    }

    // The common end: the servo's trims and trim mode, and the stage's input.
    short finish(int64_t physical, int64_t digital, int32_t mode, int64_t value)
    {
        servo.trimOffset = saturate16(physical);
        servo.trimValue = saturate16(digital);
        servo.trimMode = mode;
        input = saturate16(value);
        staged = true;
        return 0;
    }
};

template<bool Planned> [[gnu::always_inline]] inline short aileron(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    FlightMode& fm = r.fm;
    const int k = r.shape.k;
    const short n = r.shape.count;
    const bool first = r.shape.first;

    // A delta wing mixes the elevator into the ailerons, each by its share.
    int64_t e = 100, P = 0, dP = 0, cP = 0;
    if (m.tailType == 4) {
        e = fm.vtailDeltaAilv[k + 4];
        const int64_t o = fm.vtailDeltaAilv[k];
        int pIndex = -1;
        if (ModelFunction* p = functionOf<Planned>(m, FUNC_ELEVATOR, &pIndex)) {
            P = (int64_t(p->output) + mixOutput<Planned>(m, *p, pIndex, fm, static_cast<uint8_t>(k), first)
                 + brakeSlot<Planned>(m, fm, r.pass, static_cast<short>(k + 8)))
                * o;
            dP = (int64_t(p->getTrimValue()) + phTrim(fm, pIndex, k) * 20) * o;
            cP = o * trimOf<Planned>(m, p, pIndex, false, nullptr);
        }
    }
    // Without a delta wing the shares are whole (e 100, P, dP and cP 0): every term below divides
    // out exactly, so it is taken as it is.
    const bool delta = m.tailType == 4;
    TrimMode mode = TRIM_CENTERED;
    const int64_t pt = r.physicalTrim(k);
    const int64_t tp = delta ? (dP + pt * e) / 100 : pt;
    const int snap = r.pass.snapAileron;
    const int16_t role = static_cast<int16_t>(k);
    if (first) {
        const int64_t trim = trimOf<Planned>(m, &fn, r.index, false, &mode);
        const int64_t digital = delta ? (cP + trim * e) / 100 : trim;
        int64_t x = r.mix(k, true);
        if (n > 1)
            x += aileronDiffered<Planned>(m, fm, r.pass.brakeDifferential,
                                          saturate16(int64_t(fn.output) + snap), role, false)
                + brakeSlot<Planned>(m, fm, r.pass, role);
        else
            x += int64_t(fn.output) + snap;
        return r.finish(tp, digital, mode, delta ? (x * e + P) / 100 : x);
    }
    const int64_t trim = trimOf<Planned>(m, &fn, r.index, true, &mode);
    const int64_t digital = delta ? (cP + trim * e) / -100 : -trim;
    const int64_t v = aileronDiffered<Planned>(m, fm, r.pass.brakeDifferential,
                                               saturate16(int64_t(snap) - fn.mirroredOutput), role, true)
        - int64_t(brakeSlot<Planned>(m, fm, r.pass, role));
    const int64_t w = v - r.mix(k, false);
    return r.finish(-tp, digital, mode, delta ? (w * e - P) / 100 : w);
}

template<bool Planned> [[gnu::always_inline]] inline short elevator(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    FlightMode& fm = r.fm;
    const int16_t code = r.shape.code;
    const int k = r.shape.k;
    const bool main = r.shape.first;
    TrimMode mode = TRIM_CENTERED;
    const int64_t t = saturate16(r.physicalTrim(k));
    const int64_t d = trimOf<Planned>(m, &fn, r.index, false, &mode);
    const int snap = r.pass.snapElevator;
    const int64_t f = main ? int64_t(fn.output) + snap + brakeSlot<Planned>(m, fm, r.pass, 8)
                           : int64_t(fn.mirroredOutput) + snap
            + brakeSlot<Planned>(m, fm, r.pass, static_cast<short>(code - 259));
    const int64_t g = r.mix(k, main);

    // V-tail: the rudder against the elevator; ailevator: the aileron with it; each by its share.
    ModelFunction* p = nullptr;
    int pIndex = -1;
    int64_t w = 0, o = 0;
    if (m.tailType == 1) {
        p = functionOf<Planned>(m, FUNC_RUDDER, &pIndex);
        w = fm.vtailDeltaAilv[k];
        o = -fm.vtailDeltaAilv[k + 4];
    } else if (m.tailType == 2) {
        p = functionOf<Planned>(m, FUNC_AILERON, &pIndex);
        w = fm.vtailDeltaAilv[k];
        o = fm.vtailDeltaAilv[k + 4];
    }
    const int64_t s = main ? 1 : -1;
    if (!p)
        return r.finish(s * t, s * d, mode, s * (g + f));

    const int64_t a2 = mixOutput<Planned>(m, *p, pIndex, fm, static_cast<uint8_t>(k), main);
    const int64_t b2 = main ? p->output : p->mirroredOutput;
    const int64_t v = o * phTrim(fm, pIndex, k) * 20;
    const int64_t u = o * trimOf<Planned>(m, p, pIndex, !main, nullptr);
    return r.finish(s * (v + t * w) / 100, s * (u + w * d) / 100, mode,
                    s * (o * (a2 + b2) + (f + g) * w) / 100);
}

template<bool Planned> [[gnu::always_inline]] inline short rudder(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    const int snap = r.pass.snapRudder;
    TrimMode mode = TRIM_CENTERED;
    if (r.shape.first) {
        const int64_t digital = trimOf<Planned>(m, &fn, r.index, false, &mode);
        const int64_t input = int64_t(fn.output) + r.mix(0, true) + snap;
        return r.finish(r.physicalTrim(0), digital, mode, input);
    }
    const int64_t digital = -int64_t(trimOf<Planned>(m, &fn, r.index, true, &mode));
    const int64_t input = int64_t(snap) - fn.mirroredOutput - r.mix(1, false);
    return r.finish(-int64_t(r.physicalTrim(1)), digital, mode, input);
}

template<bool Planned> [[gnu::always_inline]] inline short throttle(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    FlightMode& fm = r.fm;
    // A throttle lock freezes the motors where they are, without trims.
    if (m.modelFlags & MODEL_THROTTLE_LOCK) {
        r.servo.clearTrims();
        return r.servo.getLastValue();
    }
    const int k = r.shape.k;
    const bool first = r.shape.first;
    int64_t physical = r.physicalTrim(k);
    int64_t input = int64_t(first ? fn.output : fn.mirroredOutput) + r.mix(k, first);
    TrimMode mode = TRIM_THRO_LOW;
    int64_t digital = trimOf<Planned>(m, &fn, r.index, false, &mode);
    if (m.modelType == MODEL_AERO || m.modelType == MODEL_HELI || m.modelType == MODEL_COPTER
        || (m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION)) {
        if (m.throttleIdleSwitch.isOn())
            digital += int64_t(m.throttleIdleValue) * 40;
        // The cut value is a channel value as it stands.
        if (m.throttleCutSwitch.isOn()) {
            input = m.throttleCutValue;
            physical = 0;
            digital = 0;
        }
        if (m.modelType == MODEL_HELI) {
            int16_t limited = saturate16(input);
            m.limitThrottle(&fm, &limited);
            input = limited;
        }
    }
    return r.finish(physical, digital, mode, input);
}

template<bool Planned> [[gnu::always_inline]] inline short airbrake(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    TrimMode mode = TRIM_CENTERED;
    const int64_t digital = trimOf<Planned>(m, &fn, r.index, false, &mode);
    if (r.shape.first) {
        const int64_t input = int64_t(fn.output) + r.mix(0, true);
        return r.finish(r.physicalTrim(0), digital, mode, input);
    }
    const int64_t input = -int64_t(fn.mirroredOutput) - r.mix(1, false);
    return r.finish(-int64_t(r.physicalTrim(1)), -digital, mode, input);
}

template<bool Planned> [[gnu::always_inline]] inline short flap(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    FlightMode& fm = r.fm;
    const int k = r.shape.k;
    const bool first = r.shape.first;
    const int64_t pt = r.physicalTrim(k);
    TrimMode mode = TRIM_CENTERED;
    const int64_t d = trimOf<Planned>(m, &fn, r.index, false, &mode);
    const int64_t brake = brakeSlot<Planned>(m, fm, r.pass, static_cast<short>(k + 4));
    const int64_t mix = r.mix(k, first);
    if (first)
        return r.finish(pt, d, mode, fn.output + mix + brake);
    return r.finish(-pt, -d, mode, -int64_t(fn.mirroredOutput) - mix - brake);
}

template<bool Planned> [[gnu::always_inline]] inline short gear(Role<Planned>& r)
{
    ModelFunction& fn = r.fn;
    const int k = r.shape.k;
    const int64_t input = int64_t(fn.output) + r.mix(k, true);
    return r.finish(r.physicalTrim(k), 0, TRIM_CENTERED, input);
}

// The cosine and sine of swash-plate servo k's angle a: kept in the plan for the angle.
template<bool Planned> inline void swashAngle(Model& m, int k, int a, int64_t* cosine, int64_t* sine)
{
    if (!Planned || k < 0 || k > 3) {
        *cosine = icos(a);
        *sine = isin(a);
        return;
    }
    CyclePlan::SwashAngle& kept = m.cyclePlan.swashAngles[k];
    if (!kept.known || kept.angle != a) {
        kept.known = true;
        kept.angle = a;
        kept.cosine = icos(a);
        kept.sine = isin(a);
    }
    *cosine = kept.cosine;
    *sine = kept.sine;
}

// The swash plate's cyclic vector: nick and roll with their mixes, limited to the ring. The same
// for every swash-plate servo of a pass (the functions' values and the mixes' results stay through
// the output stage): with the plan made once a pass.
template<bool Planned>
inline void cyclic(Model& m, FlightMode& fm, ModelFunction* nick, int nickIndex, ModelFunction* roll,
                   int rollIndex, int64_t* N, int64_t* R)
{
    CyclePlan& plan = m.cyclePlan;
    if (Planned && plan.cyclicKnown) {
        *N = plan.cyclicNick;
        *R = plan.cyclicRoll;
        return;
    }
    *N = nick ? int64_t(nick->output) + mixOutput<Planned>(m, *nick, nickIndex, fm, 0, true) : 0;
    *R = roll ? int64_t(roll->output) + mixOutput<Planned>(m, *roll, rollIndex, fm, 0, true) : 0;
    if ((m.gyroFlags & GYRO_SW_RING) && nick && roll)
        plan.swashRing.limit(m.swashRingValue, N, R);
    if (Planned) {
        plan.cyclicNick = *N;
        plan.cyclicRoll = *R;
        plan.cyclicKnown = true;
    }
}

// The trims of the swash plate's nick or roll function fn (at `index`): Ph-Trim, digital and analog,
// times the function's swash mix `mix` / `divisor` (truncated), setting the trim mode as the
// digital trim does. The same for every swash-plate servo of a pass with the plan, unless fn's
// trim control follows a servo, whose value changes servo by servo.
template<bool Planned>
[[gnu::always_inline]] inline int64_t swashTrims(Model& m, FlightMode& fm, ModelFunction& fn, int index,
                                                 int64_t mix, int64_t divisor, CyclePlan::SwashTrims& kept,
                                                 TrimMode* mode)
{
    if (Planned && kept.known) {
        if (m.cyclePlan.trimMasks[index])
            *mode = static_cast<TrimMode>(m.cyclePlan.trimModes[index]);
        return kept.share;
    }
    const int64_t sum = int64_t(phTrim(fm, index, 0)) * 20 + trimOf<Planned>(m, &fn, index, false, mode)
        + fn.getTrimValue();
    const int64_t share = sum * mix / divisor;
    if (Planned && !m.planAfresh && !TeacherActive && fn.trimControl.sourceKind != SOURCE_SERVO) {
        kept.known = true;
        kept.share = share;
    }
    return share;
}

template<bool Planned> [[gnu::always_inline]] inline short collective(Role<Planned>& r)
{
    Model& m = r.m;
    ModelFunction& fn = r.fn;
    FlightMode& fm = r.fm;
    // A copter or a flybarless head drives each swash servo by one function.
    if (m.modelType == MODEL_COPTER || m.heli == 1)
        m.swashType = 2;
    const int16_t code = r.shape.code;
    const int k = r.shape.k;
    const int type = m.swashType == 0 || m.swashType == 1 ? m.swashType : 2;
    const bool mixed = type != 2;

    TrimMode mode = TRIM_CENTERED;
    int64_t input = 0, physical = 0, digital = 0;
    const int64_t sc = m.swashCollective;
    CyclePlan& plan = m.cyclePlan;
    if (mixed && Planned && plan.cyclicKnown && plan.collectiveKept) {
        input = plan.collectiveInput;
        physical = plan.collectivePhysical;
        digital = plan.collectiveDigital;
        mode = static_cast<TrimMode>(plan.collectiveMode);
    } else if (mixed) {
        input = r.mix(0, true) + int64_t(fn.output) * sc / 100;
        physical = int64_t(r.physicalTrim(0)) * sc / 100;
        digital = sc * trimOf<Planned>(m, &fn, r.index, false, &mode) / 100;
        // The pass's first swash-plate servo (the cyclic vector not yet made) keeps them.
        if (Planned && !plan.cyclicKnown) {
            plan.collectiveKept
                = !m.planAfresh && !TeacherActive && fn.trimControl.sourceKind != SOURCE_SERVO;
            plan.collectiveInput = input;
            plan.collectivePhysical = physical;
            plan.collectiveDigital = digital;
            plan.collectiveMode = static_cast<uint8_t>(mode);
        }
    } else if (code == SERVO_PIT_FIRST + 2) {
        input = int64_t(fn.output) + r.mix(0, true);
        physical = r.physicalTrim(0);
        digital = trimOf<Planned>(m, &fn, r.index, false, &mode);
    }

    // The servo's angle around the swash plate, degrees.
    int a = 0;
    if (type == 0) {
        const bool rear = (m.mixModeFlags & MIXMODE_SERVO_REAR) != 0;
        const int w = rear ? 180 - m.servoAngle : m.servoAngle;
        switch (k) {
        case 0:
            a = m.servoRotation + (rear ? 180 : 0);
            break;
        case 1:
            a = m.servoRotation + w;
            break;
        case 2:
            a = m.servoRotation - w;
            break;
        default:
            a = 0;
            break;
        }
    } else if (type == 1) {
        static const int quarter[4] = {0, 90, 180, -90};
        a = m.servoRotation + quarter[k];
    }

    int nickIndex = -1, rollIndex = -1;
    ModelFunction* nick = functionOf<Planned>(m, FUNC_NICK, &nickIndex);
    ModelFunction* roll = functionOf<Planned>(m, FUNC_ROLL, &rollIndex);
    int64_t N = 0, R = 0;
    cyclic<Planned>(m, fm, nick, nickIndex, roll, rollIndex, &N, &R);

    const int64_t lever = m.leverLengths[k];
    // A share lever x / 100 (truncated; x / -100 is its negative): x itself for the full lever,
    // the usual one.
    const auto levered = [lever](int64_t x) { return lever == 100 ? x : lever * x / 100; };
    int64_t cosine = 0, sine = 0;
    if (mixed)
        swashAngle<Planned>(m, k, a, &cosine, &sine);
    if (nick) {
        if (mixed) {
            const int64_t se = m.swashElevator;
            input += (-levered(N * cosine / 4000) * se) / 100;
            const int64_t trims
                = swashTrims<Planned>(m, fm, *nick, nickIndex, se, -100, m.cyclePlan.swashTrims[0], &mode);
            physical += levered(trims * cosine / 4000);
        } else if (code == SERVO_PIT_FIRST + 1) {
            input += N;
            physical += physicalTrim(fm, *nick, nickIndex, 0);
            digital += trimOf<Planned>(m, nick, nickIndex, false, &mode);
        }
    }
    if (roll) {
        if (mixed) {
            const int64_t sa = m.swashAileron;
            input += sa * levered(R * sine / 4000) / 100;
            const int64_t trims
                = swashTrims<Planned>(m, fm, *roll, rollIndex, sa, 100, m.cyclePlan.swashTrims[1], &mode);
            physical += levered(trims * sine / 4000);
        } else if (code == SERVO_PIT_FIRST) {
            input += R;
            physical += physicalTrim(fm, *roll, rollIndex, 0);
            digital += trimOf<Planned>(m, roll, rollIndex, false, &mode);
        }
    }
    return r.finish(physical, digital, mode, input);
}

// A function whose servo takes its value and its mixes as they are: the helicopter functions
// that are not mixed into the swash plate, and the user functions.
template<bool Planned> [[gnu::always_inline]] inline short plain(Role<Planned>& r)
{
    TrimMode mode = TRIM_CENTERED;
    const int64_t digital = trimOf<Planned>(r.m, &r.fn, r.index, false, &mode);
    const int64_t input = int64_t(r.fn.output) + r.mix(0, true);
    return r.finish(r.physicalTrim(0), digital, mode, input);
}

// The role operation of the servo's part.
template<bool Planned> [[gnu::always_inline]] inline short runRole(Role<Planned>& r)
{
    switch (r.shape.kind) {
    case CyclePlan::ROLE_AILERON:
        return aileron<Planned>(r);
    case CyclePlan::ROLE_ELEVATOR:
        return elevator<Planned>(r);
    case CyclePlan::ROLE_RUDDER:
        return rudder<Planned>(r);
    case CyclePlan::ROLE_THROTTLE:
        return throttle<Planned>(r);
    case CyclePlan::ROLE_AIRBRAKE:
        return airbrake<Planned>(r);
    case CyclePlan::ROLE_FLAP:
        return flap<Planned>(r);
    case CyclePlan::ROLE_GEAR:
        return gear<Planned>(r);
    case CyclePlan::ROLE_COLLECTIVE:
        return collective<Planned>(r);
    case CyclePlan::ROLE_PLAIN:
        return plain<Planned>(r);
    default:
        // Only the user functions U1..U16 carry a value; other codes give their servos input 0.
        return r.finish(0, 0, TRIM_CENTERED, 0);
    }
}

}  // namespace

// ---- the servos' parts ------------------------------------------------------------------------

CyclePlan::Role CyclePlan::roleOf(int16_t servoCode, int16_t functionCode, short servoCount)
{
    Role r;
    r.count = servoCount;
    const auto in = [&r, servoCode](RoleKind kind, int16_t first, int16_t last) {
        r.kind = kind;
        r.code = servoCode >= first && servoCode <= last ? servoCode : first;
        r.k = static_cast<int8_t>(r.code - first);
        r.first = r.code == first;
    };
    switch (functionCode) {
    case FUNC_AILERON:
        in(ROLE_AILERON, SERVO_AIL_FIRST, SERVO_AIL_LAST);
        r.first = r.first || (r.code == SERVO_AIL_FIRST + 1 && servoCount > 2);
        break;
    case FUNC_ELEVATOR:
        in(ROLE_ELEVATOR, SERVO_ELE_FIRST, SERVO_ELE_LAST);
        break;
    case FUNC_RUDDER:
        in(ROLE_RUDDER, SERVO_RUD_FIRST, SERVO_RUD_LAST);
        break;
    case FUNC_THROTTLE:
        in(ROLE_THROTTLE, SERVO_THR_FIRST, SERVO_THR_LAST);
        r.first = r.k < (servoCount + 1) / 2;
        break;
    case FUNC_BRAKE:
        in(ROLE_AIRBRAKE, SERVO_BRK_FIRST, SERVO_BRK_LAST);
        break;
    case FUNC_FLAP:
        // The sides split by the flap count: 261 | 262 for two, 261, 262 | 263, 264 for four.
        in(ROLE_FLAP, SERVO_FLP_FIRST, SERVO_FLP_LAST);
        r.first = r.first || (r.code == SERVO_FLP_FIRST + 1 && servoCount > 2);
        break;
    case FUNC_GEAR:
        in(ROLE_GEAR, SERVO_GEA_FIRST, SERVO_GEA_LAST);
        break;
    case FUNC_COLLECTIVE:
        in(ROLE_COLLECTIVE, SERVO_PIT_FIRST, SERVO_PIT_LAST);
        break;
    default:
        // The helicopter functions not mixed into the swash plate and the user functions U1..U16.
        r.kind = isHeliFunction(functionCode)
                || (functionCode >= FUNC_USER_FIRST && functionCode <= FUNC_USER_LAST)
            ? ROLE_PLAIN
            : ROLE_ZERO;
        r.code = servoCode;
        break;
    }
    return r;
}

// ---- the output vector --------------------------------------------------------------------------

void Model::loadOutputs(Vector<short>& out, FlightMode* fm, bool changed, short dt)
{
    refreshCyclePlan();
    fillOutputs(out, fm, changed, dt);
}

namespace {

// The FM-delay fade time of fn's servos in fm: settings missing for the function count as the
// defaults (FM-Delay unless throttle).
short fadeTimeOf(const FlightMode& fm, const ModelFunction& fn, const FunctionSpec* settings)
{
    const bool fmDelay = settings ? (settings->flags & SPEC_FM_DELAY) != 0 : fn.code != FUNC_THROTTLE;
    return fmDelay ? fm.delay : short(0);
}

// What a servo's value is made of: the function it serves and its part in it, through the plan
// or looked up afresh.
// The next channel value. The usual case, room for it: what append does then. A value the vector
// cannot take is dropped; the failure stays marked on it.
inline void appendOutput(Vector<short>& out, short value)
{
    if (out.count < out.capacity) {
        out.data[out.count++] = value;
        out.flags &= ~VECTOR_SORTED;
    } else if (out.append(value)) {
        out.flags |= VECTOR_ALLOC_FAILED;
    }
}

// The stage of a servo without function through the plan (input 0, no fade). One without a
// sequencer either that came to rest is left out from then on while its bytes stay.
[[gnu::noinline]] int16_t functionlessStage(Model& m, unsigned i, ModelServo& servo, short dt)
{
    const int16_t value = plannedStage(
        m, i, servo, 0, dt, [] { return short(0); }, false, m.planAfresh);
    CyclePlan::Servo& entry = m.cyclePlan.servos[i];
    entry.idle = entry.sequencer < 0 && entry.rest.atRest();
    if (entry.idle)
        entry.idleImage.take(servo);
    return value;
}

struct ServoSource {
    ModelFunction* fn = nullptr;
    int index = -1;
    short code = 0;  // the stage's function code
    const CyclePlan::Role* part = nullptr;
};

// Looked up without the plan, as the model's services give it.
[[gnu::noinline]] ServoSource lookUpSource(Model& m, const ModelServo& servo, CyclePlan::Role* part)
{
    ServoSource source;
    source.code = Model::convertServoToFunction(servo.servoCode);
    source.fn
        = source.code > 0 && m.functions.count ? m.getFunctionById(source.code, &source.index) : nullptr;
    if (source.fn) {
        source.code = source.fn->code;
        *part = CyclePlan::roleOf(servo.servoCode, source.fn->code, m.getServoCount(source.fn->code));
        source.part = part;
    }
    return source;
}

// The role operations of a pass read nothing that the servos' stages change before the next
// servo, so a servo's role operation gives what an earlier servo's with the same code gave. Not
// where a switch they read follows a servo's output, nor under a trainer link (the student's
// values come in meanwhile), nor for the plan-free oracle.
bool rolesRepeat(const Model& m, const FlightMode& fm)
{
    if (m.planAfresh || TeacherActive || fm.aDiffSwitch.sourceKind == SOURCE_SERVO
        || m.throttleCutSwitch.sourceKind == SOURCE_SERVO || m.throttleIdleSwitch.sourceKind == SOURCE_SERVO)
        return false;
    for (unsigned j = 0; j < m.functions.count; j++) {
        if (m.functions.data[j].trimControl.sourceKind == SOURCE_SERVO)
            return false;
    }
    return true;
}

// The pass's mix shares (CyclePlan::sharingMixes) of the first `settled` mixes alone, in the
// first `functions` functions.
[[gnu::noinline]] void settleShares(CyclePlan& plan, unsigned settled, unsigned functions)
{
    for (unsigned j = 0; j < functions && j < MAX_FUNCTIONS; j++)
        plan.sharingMixes[j] &= (1u << settled) - 1;
}

// The servos' values of a pass in fm, through the plan (`Planned`, the plan valid: it stays so
// through the pass) or looked up afresh; one loop for each, so neither asks the plan again.
// `Steady`: the flight mode did not change, so no fade starts, and the plan is not made afresh
// (most passes).
template<bool Planned, bool Steady>
void fillServos(Model& m, Vector<short>& out, FlightMode& fm, bool modeChanged, short dt)
{
    const bool changed = !Steady && modeChanged;
    const bool afresh = !Steady && m.planAfresh;
    const bool locked = (m.modelFlags & MODEL_THROTTLE_LOCK) != 0;
    CyclePlan& plan = m.cyclePlan;
    CyclePlan::Role looked;  // a servo's part looked up without the plan
    // The functions' settings in fm (settingsOf), which no role operation changes.
    const FunctionSpec* const specs = fm.functionSpecs.data;
    const unsigned specCount = fm.functionSpecs.count;
    const PassShares pass = passSharesOf(m, fm);
    // The role operations run in this pass: bit i, servo i's, giving roleInputs[i].
    uint32_t rolesRun = 0;
    int16_t roleInputs[CyclePlan::SERVOS];
    int repeat = -1;  // rolesRepeat, once a servo asks
    // With room for every servo's value (every pass but a first one) the values go straight in,
    // the count and the flags set once at the end, as appending each would leave them.
    // Through the plan (no more servos than it holds) they gather first and go in at the end.
    const auto count = m.servos.count;
    const bool room = out.data && out.capacity - out.count >= count;
    short* next = room ? out.data + out.count : nullptr;
    int16_t values[CyclePlan::SERVOS];
    const auto put = [&out, &next, &values, room](unsigned i, short value) {
        if (Planned)
            values[i] = value;
        else if (room)
            *next++ = value;
        else
            appendOutput(out, value);
    };
    // No role operation or stage moves the servos or the functions.
    ModelServo* const servos = m.servos.data;
    ModelFunction* const functions = m.functions.data;
    // The mixes share only where fm has their settings: in a pass of the mix stage, which gives fm
    // settings for every mix, all of them.
    if (Planned && fm.mixValues.count < m.mixesMain.count)
        settleShares(plan, fm.mixValues.count, m.functions.count);
    // Every entry's settings are made for the cycle time of the plan's last pass while it and the
    // servo count stay. Otherwise every entry is made ready first, an idle one too (what an entry
    // is made from does not change in a pass).
    if (Planned && !plan.servoTiming.same(dt, count)) {
        for (unsigned i = 0; i < count; i++) {
            const CyclePlan::Servo& entry = plan.servos[i];
            if (!entry.settingsImage.madeFor(dt) || !entry.settingsImage.same(servos[i]))
                readyServo(m, i, dt, false);
        }
    }
    for (unsigned i = 0; i < count; i++) {
        ModelServo& servo = servos[i];
        ServoSource source;
        int twin = -1;
        if (Planned) {
            CyclePlan::Servo& entry = plan.servos[i];
            // An idle servo left as it came to rest (its code and output among its bytes): its
            // stage would leave it where it is, as a throttle lock does.
            if (entry.idle && entry.idleImage.same(servo)) {
                put(i, servo.lastValue);
                continue;
            }
            // A servo whose code, output or settings changed: its entry made again (for a new
            // cycle time, above).
            if (afresh || !entry.settingsImage.same(servo))
                readyServo(m, i, dt, afresh);
            twin = entry.twin;
            source.index = entry.function;
            source.fn = source.index >= 0 ? &functions[source.index] : nullptr;
            source.part = &entry.role;
        }
        const auto throttle = [&] {
            return Planned ? plan.servos[i].throttle
                           : servo.servoCode >= SERVO_THR_FIRST && servo.servoCode <= SERVO_THR_LAST;
        };
        if (!Planned && !(locked && throttle()))
            source = lookUpSource(m, servo, &looked);
        short value;
        // A throttle lock holds a throttle servo where it is: the throttle's role operation holds
        // those with a function, and only a servo without one is asked.
        if (!source.fn) {
            // Without a function a servo has no trims.
            servo.clearTrims();
            if (locked && throttle())
                value = servo.getLastValue();
            else
                // No function behind the servo: its stage still runs, with input 0.
                value = Planned ? functionlessStage(m, i, servo, dt)
                                : servo.getValue(&m, source.code, 0, dt, 0, false);
        } else {
            const FunctionSpec* settings
                = static_cast<unsigned>(source.index) < specCount ? specs + source.index : nullptr;
            Role<Planned> role{m, *source.fn, servo, fm, source.index, *source.part, settings, pass};
            if (Planned && twin >= 0 && ((rolesRun >> twin) & 1u)
                && plan.servos[twin].servoCode == servo.servoCode
                && (repeat < 0 ? (repeat = rolesRepeat(m, fm)) : repeat)) {
                const ModelServo& first = servos[twin];
                servo.trimOffset = first.trimOffset;
                servo.trimValue = first.trimValue;
                servo.trimMode = first.trimMode;
                role.input = roleInputs[twin];
                role.staged = true;
            } else {
                value = runRole(role);
                if (Planned && role.staged && ((plan.twinned >> i) & 1u)) {
                    rolesRun |= 1u << i;
                    roleInputs[i] = role.input;
                }
            }
            if (role.staged) {
                // The stage asks for the fade time only to start a fade or to run one.
                const ModelFunction& fn = *source.fn;
                const auto fadeTime = [&fm, &fn, settings] { return fadeTimeOf(fm, fn, settings); };
                value = Planned
                    ? plannedStage(m, i, servo, role.input, dt, fadeTime, changed, afresh)
                    : servo.getValue(&m, source.code, role.input, dt,
                                     changed || servo.sweepPosition != 0 ? fadeTime() : short(0), changed);
            }
        }
        put(i, value);
    }
    if (Planned) {
        // A full set of servos, the usual model, goes in as one fixed-size copy.
        if (room && count == CyclePlan::SERVOS)
            std::memcpy(next, values, sizeof values);
        else if (room)
            std::memcpy(next, values, count * sizeof *values);
        else
            for (unsigned i = 0; i < count; i++)
                appendOutput(out, values[i]);
    }
    if (room && count) {
        out.count = static_cast<uint16_t>(out.count + count);
        out.flags &= ~VECTOR_SORTED;
    }
    if (Planned)
        plan.servoTiming.take(dt, count);
}

}  // namespace

void Model::fillOutputs(Vector<short>& out, FlightMode* fm, bool changed, short dt)
{
    if (!fm)
        return;
    // A pass with a flight-mode change (which starts the fades) or a plan made afresh is rare: the
    // others know they are neither.
    if (!cyclePlan.valid)
        fillServos<false, false>(*this, out, *fm, changed, dt);
    else if (changed || planAfresh)
        fillServos<true, false>(*this, out, *fm, changed, dt);
    else
        fillServos<true, true>(*this, out, *fm, false, dt);
}

short Model::getMixOutput(ModelFunction& fn, FlightMode& fm, uint8_t role, bool firstSide)
{
    const uint8_t count = servoCountByte(getServoCount(fn.code));
    // Summed wide and saturated: a 16-bit wrap would flip the servo to its other end.
    int64_t sum = 0;
    for (unsigned j = 0; j < mixesMain.count; j++) {
        if (mixesMain.data[j].slave != fn.code || j >= fm.mixValues.count)
            continue;
        sum += mixShare(*this, j, fn, fm, role, count, firstSide, false);
    }
    return saturate16(sum);
}

void Model::replaceServoOutput(uint8_t output, short* value)
{
    if (!value)
        return;
    for (const Sequencer& s : sequence) {
        if (s.override >= 1 && s.override - 1 == output) {
            *value = s.value;
            return;
        }
    }
}
