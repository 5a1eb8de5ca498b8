// The output stage of every transform pass: for each servo the function it serves, the free
// mixes, the wing, tail and swash-plate mixing, snap roll and airbrake shares and the trims,
// handed to the servo's own stage; one channel value per servo.

#include <cmath>
#include <cstdint>

#include "model/model.h"
#include "runtime/utils.h"

namespace {

// The servo code of a role; a servo carrying the function's plain code counts as the first role.
int16_t roleCode(const ModelServo& servo, int16_t first, int16_t last)
{
    return servo.servoCode >= first && servo.servoCode <= last ? servo.servoCode : first;
}

// Ph-Trim of servo role k of the function at `index` in the flight mode (0 when the flight
// mode has no settings for it).
int phTrim(const FlightMode& fm, int index, int k)
{
    if (index < 0 || index >= fm.functionSpecs.count)
        return 0;
    return fm.functionSpecs.data[index].phTrim[k];
}

// The physical trim of role k: Ph-Trim in steps of 20 plus the analog trim control.
int physicalTrim(const FlightMode& fm, ModelFunction& fn, int index, int k)
{
    return phTrim(fm, index, k) * 20 + fn.getTrimValue();
}

// The snap-roll share of one surface in the direction in force.
int snapShare(const Model& m, const int8_t (&amounts)[4])
{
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

// The common end of every role operation: the servo's trims and trim mode, then its stage.
short finishServo(Model* model, ModelFunction& fn, ModelServo& servo, int64_t physical, int64_t digital,
                  int32_t mode, int64_t input, short dt, short fmDelay, bool changed)
{
    servo.trimOffset = saturate16(physical);
    servo.trimValue = saturate16(digital);
    servo.trimMode = mode;
    return servo.getValue(model, fn.code, saturate16(input), dt, fmDelay, changed);
}

}  // namespace

// ---- the output vector --------------------------------------------------------------------------

void Model::loadOutputs(Vector<short>& out, FlightMode* fm, bool changed, short dt)
{
    if (!fm)
        return;
    const bool locked = (modelFlags & MODEL_THROTTLE_LOCK) != 0;
    for (unsigned i = 0; i < servos.count; i++) {
        ModelServo& servo = servos.data[i];
        short value;
        if (locked && servo.servoCode >= SERVO_THR_FIRST && servo.servoCode <= SERVO_THR_LAST) {
            value = servo.getLastValue();
        } else {
            const short code = convertServoToFunction(servo.servoCode);
            int index = -1;
            ModelFunction* fn = code > 0 && functions.count ? getFunctionById(code, &index) : nullptr;
            if (!fn) {
                // No function behind the servo: its stage still runs, with input 0.
                value = servo.getValue(this, code, 0, dt, 0, false);
            } else {
                // Settings missing for the function count as the defaults (FM-Delay unless throttle).
                const bool fmDelay = index >= 0 && index < fm->functionSpecs.count
                    ? (fm->functionSpecs.data[index].flags & SPEC_FM_DELAY) != 0
                    : fn->code != FUNC_THROTTLE;
                const short delay = fmDelay ? fm->delay : 0;
                const short n = static_cast<short>(index);
                switch (fn->code) {
                case FUNC_AILERON:
                    value = assignAileronServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_ELEVATOR:
                    value = assignElevatorServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_RUDDER:
                    value = assignRudderServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_THROTTLE:
                    value = assignThrotleServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_BRAKE:
                    value = assignAirbrakeServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_FLAP:
                    value = assignFlapServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_GEAR:
                    value = assignGearServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                case FUNC_COLLECTIVE:
                    value = assignCollectiveServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                default:
                    value = isHeliFunction(fn->code)
                        ? assignHeliServo(*fn, servo, *fm, n, dt, delay, changed)
                        : assignUserServo(*fn, servo, *fm, n, dt, delay, changed);
                    break;
                }
            }
        }
        // A value the vector cannot take is dropped; the failure stays marked on it.
        if (out.append(value))
            out.flags |= VECTOR_ALLOC_FAILED;
    }
}

short Model::getMixOutput(ModelFunction& fn, FlightMode& fm, uint8_t role, bool firstSide)
{
    const short n = getServoCount(fn.code);
    const uint8_t count = static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
    // Summed wide and saturated: a 16-bit wrap would flip the servo to its other end.
    int64_t sum = 0;
    for (unsigned j = 0; j < mixesMain.count; j++) {
        const FunctionMixDest& dest = mixesMain.data[j];
        if (dest.slave != fn.code || j >= fm.mixValues.count)
            continue;
        const FunctionMix& mix = fm.mixValues.data[j];
        int v = mix.getValue(dest, role, count, firstSide);
        if (fn.code == FUNC_AILERON && (mix.bits & MIX_S_DIFF)) {
            if (firstSide)
                v = fm.getAileronDiffered(this, static_cast<int16_t>(v), role, false);
            else
                v = -fm.getAileronDiffered(this, saturate16(-int64_t(v)), role, true);
        }
        sum += v;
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

// ---- the role operations --------------------------------------------------------------------------

short Model::assignAileronServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                                short fmDelay, bool changed)
{
    const int16_t code = roleCode(servo, SERVO_AIL_FIRST, SERVO_AIL_LAST);
    const int k = code - SERVO_AIL_FIRST;
    const short n = getServoCount(fn.code);
    const bool first = code == SERVO_AIL_FIRST || (code == SERVO_AIL_FIRST + 1 && n > 2);

    // A delta wing mixes the elevator into the ailerons, each by its share.
    int64_t e = 100, P = 0, dP = 0, cP = 0;
    if (tailType == 4) {
        e = fm.vtailDeltaAilv[k + 4];
        const int64_t o = fm.vtailDeltaAilv[k];
        int pIndex = -1;
        if (ModelFunction* p = getFunctionById(FUNC_ELEVATOR, &pIndex)) {
            P = (int64_t(p->output) + getMixOutput(*p, fm, static_cast<uint8_t>(k), first)
                 + getAirbrakeValue(fm, static_cast<short>(k + 8)))
                * o;
            dP = (int64_t(p->getTrimValue()) + phTrim(fm, pIndex, k) * 20) * o;
            cP = o * getTrimByFunction(p, false, nullptr);
        }
    }
    TrimMode mode = TRIM_CENTERED;
    const int64_t tp = (dP + int64_t(physicalTrim(fm, fn, index, k)) * e) / 100;
    const int snap = snapShare(*this, fm.snapRoll.aileron);
    const int16_t role = static_cast<int16_t>(k);
    if (first) {
        const int64_t digital = (cP + int64_t(getTrimByFunction(&fn, false, &mode)) * e) / 100;
        int64_t x = getMixOutput(fn, fm, static_cast<uint8_t>(k), true);
        if (n > 1)
            x += fm.getAileronDiffered(this, saturate16(int64_t(fn.output) + snap), role, false)
                + getAirbrakeValue(fm, role);
        else
            x += int64_t(fn.output) + snap;
        return finishServo(this, fn, servo, tp, digital, mode, (x * e + P) / 100, dt, fmDelay, changed);
    }
    const int64_t digital = (cP + int64_t(getTrimByFunction(&fn, true, &mode)) * e) / -100;
    const int64_t v = fm.getAileronDiffered(this, saturate16(int64_t(snap) - fn.mirroredOutput), role, true)
        - int64_t(getAirbrakeValue(fm, role));
    const int64_t input = ((v - getMixOutput(fn, fm, static_cast<uint8_t>(k), false)) * e - P) / 100;
    return finishServo(this, fn, servo, -tp, digital, mode, input, dt, fmDelay, changed);
}

short Model::assignElevatorServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                                 short fmDelay, bool changed)
{
    const int16_t code = roleCode(servo, SERVO_ELE_FIRST, SERVO_ELE_LAST);
    const int k = code - SERVO_ELE_FIRST;
    const bool main = code == SERVO_ELE_FIRST;
    TrimMode mode = TRIM_CENTERED;
    const int64_t t = saturate16(physicalTrim(fm, fn, index, k));
    const int64_t d = getTrimByFunction(&fn, false, &mode);
    const int snap = snapShare(*this, fm.snapRoll.elevator);
    const int64_t f = main
        ? int64_t(fn.output) + snap + getAirbrakeValue(fm, 8)
        : int64_t(fn.mirroredOutput) + snap + getAirbrakeValue(fm, static_cast<short>(code - 259));
    const int64_t g = getMixOutput(fn, fm, static_cast<uint8_t>(k), main);

    // V-tail: the rudder against the elevator; ailevator: the aileron with it.
    ModelFunction* p = nullptr;
    int pIndex = -1;
    int64_t m = 0, o = 0;
    if (tailType == 1) {
        p = getFunctionById(FUNC_RUDDER, &pIndex);
        m = fm.vtailDeltaAilv[k];
        o = -fm.vtailDeltaAilv[k + 4];
    } else if (tailType == 2) {
        p = getFunctionById(FUNC_AILERON, &pIndex);
        m = fm.vtailDeltaAilv[k];
        o = fm.vtailDeltaAilv[k + 4];
    }
    const int64_t s = main ? 1 : -1;
    if (!p)
        return finishServo(this, fn, servo, s * t, s * d, mode, s * (g + f), dt, fmDelay, changed);

    const int64_t a2 = getMixOutput(*p, fm, static_cast<uint8_t>(k), main);
    const int64_t b2 = main ? p->output : p->mirroredOutput;
    const int64_t v = o * phTrim(fm, pIndex, k) * 20;
    const int64_t u = o * getTrimByFunction(p, !main, nullptr);
    return finishServo(this, fn, servo, s * (v + t * m) / 100, s * (u + m * d) / 100, mode,
                       s * (o * (a2 + b2) + (f + g) * m) / 100, dt, fmDelay, changed);
}

short Model::assignRudderServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                               short fmDelay, bool changed)
{
    const int16_t code = roleCode(servo, SERVO_RUD_FIRST, SERVO_RUD_LAST);
    const int snap = snapShare(*this, fm.snapRoll.rudder);
    TrimMode mode = TRIM_CENTERED;
    if (code == SERVO_RUD_FIRST) {
        const int64_t digital = getTrimByFunction(&fn, false, &mode);
        const int64_t input = int64_t(fn.output) + getMixOutput(fn, fm, 0, true) + snap;
        return finishServo(this, fn, servo, physicalTrim(fm, fn, index, 0), digital, mode, input, dt, fmDelay,
                           changed);
    }
    const int64_t digital = -int64_t(getTrimByFunction(&fn, true, &mode));
    const int64_t input = int64_t(snap) - fn.mirroredOutput - getMixOutput(fn, fm, 1, false);
    return finishServo(this, fn, servo, -int64_t(physicalTrim(fm, fn, index, 1)), digital, mode, input, dt,
                       fmDelay, changed);
}

short Model::assignThrotleServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                                short fmDelay, bool changed)
{
    // A throttle lock freezes the motors where they are.
    if (modelFlags & MODEL_THROTTLE_LOCK)
        return servo.getLastValue();
    const int16_t code = roleCode(servo, SERVO_THR_FIRST, SERVO_THR_LAST);
    const int k = code - SERVO_THR_FIRST;
    const int n = getServoCount(FUNC_THROTTLE);
    const bool first = k < (n + 1) / 2;
    int64_t physical = physicalTrim(fm, fn, index, k);
    int64_t input = int64_t(first ? fn.output : fn.mirroredOutput)
        + getMixOutput(fn, fm, static_cast<uint8_t>(k), first);
    TrimMode mode = TRIM_THRO_LOW;
    int64_t digital = getTrimByFunction(&fn, false, &mode);
    if (modelType == MODEL_AERO || modelType == MODEL_HELI || modelType == MODEL_COPTER
        || (modelFlags & MODEL_MOTOR_SINGLE_DIRECTION)) {
        if (throttleIdleSwitch.isOn())
            digital += int64_t(throttleIdleValue) * 40;
        // The cut value is a channel value as it stands.
        if (throttleCutSwitch.isOn()) {
            input = throttleCutValue;
            physical = 0;
            digital = 0;
        }
        if (modelType == MODEL_HELI) {
            int16_t limited = saturate16(input);
            limitThrottle(&fm, &limited);
            input = limited;
        }
    }
    return finishServo(this, fn, servo, physical, digital, mode, input, dt, fmDelay, changed);
}

short Model::assignAirbrakeServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                                 short fmDelay, bool changed)
{
    const int16_t code = roleCode(servo, SERVO_BRK_FIRST, SERVO_BRK_LAST);
    TrimMode mode = TRIM_CENTERED;
    const int64_t digital = getTrimByFunction(&fn, false, &mode);
    if (code == SERVO_BRK_FIRST) {
        const int64_t input = int64_t(fn.output) + getMixOutput(fn, fm, 0, true);
        return finishServo(this, fn, servo, physicalTrim(fm, fn, index, 0), digital, mode, input, dt, fmDelay,
                           changed);
    }
    const int64_t input = -int64_t(fn.mirroredOutput) - getMixOutput(fn, fm, 1, false);
    return finishServo(this, fn, servo, -int64_t(physicalTrim(fm, fn, index, 1)), -digital, mode, input, dt,
                       fmDelay, changed);
}

short Model::assignFlapServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                             short fmDelay, bool changed)
{
    const int16_t code = roleCode(servo, SERVO_FLP_FIRST, SERVO_FLP_LAST);
    const int k = code - SERVO_FLP_FIRST;
    // The sides split by the flap count: 261 | 262 for two, 261, 262 | 263, 264 for four.
    const bool first
        = code == SERVO_FLP_FIRST || (code == SERVO_FLP_FIRST + 1 && getServoCount(FUNC_FLAP) > 2);
    const int64_t pt = physicalTrim(fm, fn, index, k);
    TrimMode mode = TRIM_CENTERED;
    const int64_t d = getTrimByFunction(&fn, false, &mode);
    const int64_t brake = getAirbrakeValue(fm, static_cast<short>(k + 4));
    const int64_t mix = getMixOutput(fn, fm, static_cast<uint8_t>(k), first);
    if (first)
        return finishServo(this, fn, servo, pt, d, mode, fn.output + mix + brake, dt, fmDelay, changed);
    return finishServo(this, fn, servo, -pt, -d, mode, -int64_t(fn.mirroredOutput) - mix - brake, dt, fmDelay,
                       changed);
}

short Model::assignGearServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                             short fmDelay, bool changed)
{
    const int k = roleCode(servo, SERVO_GEA_FIRST, SERVO_GEA_LAST) - SERVO_GEA_FIRST;
    const int64_t input = int64_t(fn.output) + getMixOutput(fn, fm, static_cast<uint8_t>(k), true);
    return finishServo(this, fn, servo, physicalTrim(fm, fn, index, k), 0, TRIM_CENTERED, input, dt, fmDelay,
                       changed);
}

short Model::assignCollectiveServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index,
                                   short dt, short fmDelay, bool changed)
{
    // A copter or a flybarless head drives each swash servo by one function.
    if (modelType == MODEL_COPTER || heli == 1)
        swashType = 2;
    const int16_t code = roleCode(servo, SERVO_PIT_FIRST, SERVO_PIT_LAST);
    const int k = code - SERVO_PIT_FIRST;
    const int type = swashType == 0 || swashType == 1 ? swashType : 2;
    const bool mixed = type != 2;

    TrimMode mode = TRIM_CENTERED;
    int64_t input = 0, physical = 0, digital = 0;
    const int64_t sc = swashCollective;
    if (mixed) {
        input = getMixOutput(fn, fm, 0, true) + int64_t(fn.output) * sc / 100;
        physical = int64_t(physicalTrim(fm, fn, index, 0)) * sc / 100;
        digital = sc * getTrimByFunction(&fn, false, &mode) / 100;
    } else if (code == SERVO_PIT_FIRST + 2) {
        input = int64_t(fn.output) + getMixOutput(fn, fm, 0, true);
        physical = physicalTrim(fm, fn, index, 0);
        digital = getTrimByFunction(&fn, false, &mode);
    }

    // The servo's angle around the swash plate, degrees.
    int a = 0;
    if (type == 0) {
        const bool rear = (mixModeFlags & MIXMODE_SERVO_REAR) != 0;
        const int w = rear ? 180 - servoAngle : servoAngle;
        switch (k) {
        case 0:
            a = servoRotation + (rear ? 180 : 0);
            break;
        case 1:
            a = servoRotation + w;
            break;
        case 2:
            a = servoRotation - w;
            break;
        default:
            a = 0;
            break;
        }
    } else if (type == 1) {
        static const int quarter[4] = {0, 90, 180, -90};
        a = servoRotation + quarter[k];
    }

    int nickIndex = -1, rollIndex = -1;
    ModelFunction* nick = getFunctionById(FUNC_NICK, &nickIndex);
    ModelFunction* roll = getFunctionById(FUNC_ROLL, &rollIndex);
    int64_t N = nick ? int64_t(nick->output) + getMixOutput(*nick, fm, 0, true) : 0;
    int64_t R = roll ? int64_t(roll->output) + getMixOutput(*roll, fm, 0, true) : 0;
    if ((gyroFlags & GYRO_SW_RING) && nick && roll) {
        // The swash ring: the cyclic vector limited to the ring, its direction kept.
        const float radius = 4000.0f * swashRingValue / 100;
        const float length = std::hypot(static_cast<float>(N), static_cast<float>(R));
        const float r = length < radius ? length : radius;
        const float phi = std::atan2(static_cast<float>(R), static_cast<float>(N));
        N = std::lround(r * std::cos(phi));
        R = std::lround(r * std::sin(phi));
    }

    const int64_t lever = leverLengths[k];
    if (nick) {
        if (mixed) {
            const int64_t se = swashElevator;
            input += (lever * (N * icos(a) / 4000) / -100 * se) / 100;
            const int64_t trims = int64_t(phTrim(fm, nickIndex, 0)) * 20
                + getTrimByFunction(nick, false, &mode) + nick->getTrimValue();
            physical += lever * (trims * se / -100 * icos(a) / 4000) / 100;
        } else if (code == SERVO_PIT_FIRST + 1) {
            input += N;
            physical += physicalTrim(fm, *nick, nickIndex, 0);
            digital += getTrimByFunction(nick, false, &mode);
        }
    }
    if (roll) {
        if (mixed) {
            const int64_t sa = swashAileron;
            input += sa * (lever * (R * isin(a) / 4000) / 100) / 100;
            const int64_t trims = int64_t(phTrim(fm, rollIndex, 0)) * 20
                + getTrimByFunction(roll, false, &mode) + roll->getTrimValue();
            physical += lever * (trims * sa / 100 * isin(a) / 4000) / 100;
        } else if (code == SERVO_PIT_FIRST) {
            input += R;
            physical += physicalTrim(fm, *roll, rollIndex, 0);
            digital += getTrimByFunction(roll, false, &mode);
        }
    }
    return finishServo(this, fn, servo, physical, digital, mode, input, dt, fmDelay, changed);
}

short Model::assignHeliServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                             short fmDelay, bool changed)
{
    TrimMode mode = TRIM_CENTERED;
    const int64_t digital = getTrimByFunction(&fn, false, &mode);
    const int64_t input = int64_t(fn.output) + getMixOutput(fn, fm, 0, true);
    return finishServo(this, fn, servo, physicalTrim(fm, fn, index, 0), digital, mode, input, dt, fmDelay,
                       changed);
}

short Model::assignUserServo(ModelFunction& fn, ModelServo& servo, FlightMode& fm, short index, short dt,
                             short fmDelay, bool changed)
{
    // Only the user functions U1..U16 carry a value; other codes give their servos input 0.
    if (fn.code < FUNC_USER_FIRST || fn.code > FUNC_USER_LAST)
        return finishServo(this, fn, servo, 0, 0, TRIM_CENTERED, 0, dt, fmDelay, changed);
    TrimMode mode = TRIM_CENTERED;
    const int64_t digital = getTrimByFunction(&fn, false, &mode);
    const int64_t input = int64_t(fn.output) + getMixOutput(fn, fm, 0, true);
    return finishServo(this, fn, servo, physicalTrim(fm, fn, index, 0), digital, mode, input, dt, fmDelay,
                       changed);
}
