#pragma once

// The servo stage's arithmetic after the sequencer override (ModelServo::runStage), inline for the
// output loop, which runs it for every servo in every pass.

#include <cstdint>

#include "model/curvetable.h"
#include "model/model.h"
#include "runtime/utils.h"

// The slow-down's step per cycle of dt for a delay in 0.1 s, at least 1; NO_SLOW_DOWN without a
// delay. Below 2^22 for every dt and delay, so it fits its field.
inline int32_t slowDownStep(int16_t dt, int16_t delay)
{
    if (delay <= 0)
        return ServoSettings::NO_SLOW_DOWN;
    const int64_t step = int64_t(dt) * 8000 / (delay * 100);
    return static_cast<int32_t>(step < 1 ? 1 : step);
}

inline ServoSettings servoSettingsOf(const ModelServo& s, int16_t dt)
{
    ServoSettings k;
    k.maxPositive = s.maxPositive;
    k.maxNegative = s.maxNegative;
    k.positiveTravel = s.maxPositive * 40;
    k.negativeTravel = s.maxNegative * 40;
    k.middle = s.middle * 20;
    // Held within a channel value: clamping a channel value to them and saturating gives what
    // clamping to the limits themselves and saturating gives (both are monotone).
    k.upper = saturate16(s.maxPositiveLimit * 40);
    k.lower = saturate16(s.maxNegativeLimit * 40);
    k.rise = slowDownStep(dt, s.delayPositive);
    k.fall = slowDownStep(dt, s.delayNegative);
    return k;
}

// Travel and trim of a value that is not reversed (or already negated for reversing), by trim
// mode; every division truncates toward zero. Modes 5..7 pass the value through.
inline int64_t servoTravel(int mode, int64_t v, int64_t t, int64_t m, const ServoSettings& k)
{
    const int64_t M = k.positiveTravel;
    const int64_t N = k.negativeTravel;
    int64_t out;
    if (mode == TRIM_CENTERED) {
        // The trim moves the centre; the end points stay. Nearly every servo's mode, asked first.
        // The side's span is selected, not branched on: the sign follows the stick.
        if (v > 4000 || v < -4000)
            t = 0;
        const int64_t span = v >= 0 ? M - t : t - N;
        return t + v * (span > 0 ? span : 0) / 4000 + m;
    }
    switch (mode) {
    case TRIM_LINEAR:
        out = v >= 0 ? k.maxPositive * v / 100 + t : -(v * k.maxNegative / 100) + t;
        break;
    case TRIM_THRO_LOW:
        if (v > 4000)
            t = 0;
        out = N + t + (v + 4000) * (M - N - t) / 8000;
        break;
    case TRIM_THR_L50:
        out = v >= 0 ? k.maxPositive * v / 100 : N + t + (v + 4000) * (-N - t) / 4000;
        break;
    case TRIM_THRO_HIGH:
        if (v < -4000)
            t = 0;
        out = N + (v + 4000) * (M - N + t) / 8000;
        break;
    default:
        return v;
    }
    return out + m;
}

// The airbrake's wing slots: four aileron slots, then four flap slots.
constexpr int WING_BRAKE_SLOTS = 8;

// The adjust control's term in the airbrake share of the aileron slots (from slot 0) or of the
// flap slots (from slot 4): the same for every slot of the side.
inline int64_t wingBrakeAdjust(const Model& m, const FlightMode& fm, int firstSlot)
{
    const int64_t adjust = fm.brakeAdjust[firstSlot < WING_BRAKE_SLOTS / 2 ? ADJUST_AILERON : ADJUST_FLAP];
    return int64_t(m.airbrakeValue) * m.airbrakeValue2 * adjust / 4000;
}

// The airbrake share of a wing slot with mix `mix`, for brake value b and the slot's adjust term.
inline int16_t wingBrakeShare(int64_t b, int16_t mix, int64_t adjustTerm)
{
    const int64_t sum = b * mix + adjustTerm;
    return saturate16((sum < -800099 ? -800099 : sum > 800099 ? 800099 : sum) / 100);
}

// The airbrake share of elevator slot `index` (8..11) at the brake curve's value y, with the
// adjust control's value j.
inline int16_t elevatorBrakeShare(const FlightMode& fm, int64_t j, int index, float y)
{
    const float share
        = static_cast<float>(fm.brakeMix[index] * 40 + j * fm.brakeAdjust[ADJUST_ELEVATOR] / 100);
    const float r = y * share;
    if (!(r > -8000.0f))
        return r != r ? 0 : -8000;
    if (!(r < 8000.0f))
        return 8000;
    return static_cast<int16_t>(roundToNearest(r));
}

// The butterfly's term in the aileron differential, the same for every aileron servo: brake value
// b times adjust value k times the differential's adjust amount.
inline int64_t differentialBrakeTerm(int64_t b, int64_t k, const FlightMode& fm)
{
    return b * k * fm.brakeAdjust[ADJUST_DIFF] / 4000;
}

// FlightMode::aileronDiffered of aileron servo 0..3 for brake value b and the butterfly's term.
inline int16_t aileronDifferential(const FlightMode& fm, int64_t b, int64_t brakeTerm, int16_t value,
                                   int servo, bool side, int adjust)
{
    // The butterfly adds its brake differential on the side given by its sign.
    const int64_t d = (b * fm.brakeDiff[servo] + brakeTerm) / 100;
    int64_t e;
    if (side == (value >= 0))
        e = (fm.aDiffPos[servo] + adjust) * 40 + (d > 0 ? d : 0);
    else
        e = (fm.aDiffNeg[servo] - adjust) * 40 - (d < 0 ? d : 0);
    if (e < 0)
        e = 0;
    if (e > 5000)
        e = 5000;
    // Past 100 % a value near the ends (a mix share) gives more than 16 bits: held at the ends, as
    // a wrap would flip the aileron to its other end.
    return saturate16(value * e / 4000);
}

// ModelServo::runStage of servo s with its settings k (servoSettingsOf for dt); fadeTime() gives
// the fade time, asked only to start a fade or to run one.
template<typename FadeTime>
[[gnu::always_inline]] inline int16_t runServoStage(ModelServo& s, const ServoSettings& k, int16_t value,
                                                    int16_t dt, FadeTime fadeTime, bool modeChanged,
                                                    bool sharedFade, const BalanceCurve* balance)
{
    int64_t v = value;

    // The test sweep replaces the input; travel, trims, middle, curve and limits still apply.
    const bool testing = (s.flags & SERVO_TEST_RUNNING) && s.testCycle > 0;
    if (testing) {
        int step = dt * 8000 / (s.testCycle * 100);
        if (step < 1)
            step = 1;
        if (s.flags & SERVO_SWEEP_UP) {
            int p = s.sweepPosition + step;
            if (p > 4000) {
                p = 4000;
                s.flags &= ~SERVO_SWEEP_UP;
            }
            s.sweepPosition = static_cast<int16_t>(p);
        } else {
            int p = s.sweepPosition - step;
            if (p < -4000) {
                p = -4000;
                s.flags |= SERVO_SWEEP_UP;
            }
            s.sweepPosition = static_cast<int16_t>(p);
        }
        v = s.sweepPosition;
    }

    const int mode = s.trimMode >= 0 && s.trimMode <= 7 ? static_cast<int>(s.trimMode) : 7;
    const int64_t t = s.trimValue;
    const int64_t m = s.trimOffset;
    const bool reversed = (s.flags & SERVO_REVERSED) != 0;
    int64_t out;
    if (reversed && mode == TRIM_THR_L50) {
        // The trim stays at the low end of the stick, the high end of the reversed servo.
        const int64_t M = k.positiveTravel;
        out = v >= 0 ? k.maxNegative * v / 100 - m : (4000 - v) * (M - t) / 4000 - M + t - m;
    } else {
        // Reversed, the trim keeps its end of the stick travel, now the other end of the servo
        // travel.
        const int swapped = !reversed ? mode
            : mode == TRIM_THRO_LOW   ? TRIM_THRO_HIGH
            : mode == TRIM_THRO_HIGH  ? TRIM_THRO_LOW
                                      : mode;
        const int64_t sign = reversed ? -1 : 1;
        out = servoTravel(swapped, sign * v, sign * t, sign * m, k);
    }
    out += k.middle;

    if (!testing) {
        const int64_t p = s.valueBeforeCurve;
        // The flight-mode fade: the output slides from where it was to the new value.
        int64_t fade = 0;
        if (modeChanged && (fade = fadeTime()) > 0) {
            const int64_t r = out - p;
            int64_t step = (r < 0 ? -r : r) * dt / (fade * 100);
            s.fadeStep = saturate16(step < 1 ? 1 : step);
            s.sweepPosition = saturate16(r);
        }
        int64_t r = s.sweepPosition;
        if (r != 0 && (modeChanged ? fade : fadeTime()) > 0) {
            const int64_t step = s.fadeStep;
            if (sharedFade) {
                // Servos of one function fade alike, whatever their targets do.
                if (r > 0)
                    r = r > step ? r - step : 0;
                else
                    r = -r > step ? r + step : 0;
            } else if (r > 0) {
                // Never away from the new target, and absorbing the target's own movement.
                const int64_t d = out - r - p;
                r = r + (d < -step ? d : -step);
                if (r < 0)
                    r = 0;
            } else {
                const int64_t d = out - r - p;
                r = r + (d > step ? d : step);
                if (r > 0)
                    r = 0;
            }
            s.sweepPosition = saturate16(r);
            out -= r;
        }

        // The slow-down, from the value before the curve: a clamp around it (the steps of a
        // side without a delay reach past every value).
        out = out < p + k.rise ? out : p + k.rise;
        out = out > p - k.fall ? out : p - k.fall;
    }
    s.valueBeforeCurve = saturate16(out);

    // A channel value clamped to limits within channel values: one itself.
    int32_t w = balance ? balance->apply(s.valueBeforeCurve) : s.applyCurve(s.valueBeforeCurve);
    if (w > k.upper)
        w = k.upper;
    if (w < k.lower)
        w = k.lower;
    s.lastValue = static_cast<int16_t>(w);
    return s.lastValue;
}
