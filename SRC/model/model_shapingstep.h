#pragma once

// One shaping step of a function setting, inline for the function stage of the cycle, which runs
// it for every function in every pass; FunctionSpec::shape is the same step out of line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/config.h"
#include "model/curvetable.h"
#include "model/model.h"
#include "model/model_curve.h"
#include "model/model_functionshaping.h"

namespace shapingstep {

inline float percent(int8_t p)
{
    return p / 100.0f;
}

// lroundf into 16 bits; the shaping clamps its values well inside that range.
inline int16_t roundTo16(float v)
{
    if (!(v > -32768.0f))
        return v != v ? 0 : INT16_MIN;
    if (!(v < 32767.0f))
        return INT16_MAX;
    return static_cast<int16_t>(roundToNearest(v));
}

// The per-cycle step of a delay of `delay` tenths of a second over a cycle of dt ms, at least 1;
// 0 for no delay (a jump).
inline int delayStep(short dt, uint8_t delay)
{
    if (delay == 0)
        return 0;
    const int step = dt * 8000 / (delay * 100);
    return step < 1 ? 1 : step;
}

// A delay's step as a limit of one cycle's move: no delay (step 0) moves all the way.
constexpr int moveLimit(int step)
{
    return step != 0 ? step : INT32_MAX;
}

// current moved toward target by at most `up` (1 or more) up and `down` down: the move clamped,
// without a branch.
[[gnu::always_inline]] inline short slewedWithin(short target, short current, int up, int down)
{
    int move = target - current;
    move = move < up ? move : up;
    move = move > -down ? move : -down;
    return static_cast<short>(current + move);
}

// current moved toward target by the delays' steps, `rise` up and `fall` down; a step of 0 jumps.
[[gnu::always_inline]] inline short slewedBy(short target, short current, int rise, int fall)
{
    return slewedWithin(target, current, moveLimit(rise), moveLimit(fall));
}

// Model::slew inline: current moved toward target at the speed of the delays; a delay of 0 jumps.
[[gnu::always_inline]] inline short slewed(short target, short current, uint8_t delayUp, uint8_t delayDown,
                                           short dt)
{
    if (target > current && delayUp != 0)
        return slewedBy(target, current, delayStep(dt, delayUp), 0);
    if (target < current && delayDown != 0)
        return slewedBy(target, current, 0, delayStep(dt, delayDown));
    return target;
}

// Model::applyDelay with the slew inline, for the steps the cycle runs for every function and mix.
[[gnu::always_inline]] inline short delayed(const Model& m, short target, short current, uint8_t delayUp,
                                            uint8_t delayDown, short dt)
{
    if (m.actualFlightMode != m.previousFlightMode)
        return target;
    return slewed(target, current, delayUp, delayDown, dt);
}

// Linear blend of two percents by a in -1..1: position 0 at -1, 1 at 0, 2 at 1.
inline float blend(int8_t p0, int8_t p1, int8_t p2, float a)
{
    if (a < 0)
        return (p1 + (p1 - p0) * a) / 100.0f;
    return (p1 + (p2 - p1) * a) / 100.0f;
}

// The dual-rate position 0..2 of a switch reading v and the fraction v / 4000.
inline int positionOf(const SwitchItem& sw, int v)
{
    if (!(sw.flags & SWITCH_PROPORTIONAL))
        return v > 0 ? 1 : 0;
    if (const ControlItem* control = sw.getAssignedControl())
        return v > control->onThreshold ? 2 : v >= control->offThreshold ? 1 : 0;
    return v > 0 ? 2 : v == 0 ? 1 : 0;
}

// One reading of dual-rate switch sw of a setting with `flags`; inline in the shaping step. Rates
// that blend along the switch use no position: `blendedPosition` false leaves it 0 then (the step
// needs none, the screens show it).
inline FunctionSpec::RateSwitch readingOf(SwitchItem& sw, uint8_t flags, bool blendedPosition = true)
{
    FunctionSpec::RateSwitch r;
    r.read = true;
    if (sw.isAssigned()) {
        const int v = sw.getValue();
        r.fraction = v / 4000.0f;
        r.blended = (flags & SPEC_SMOOTH_DR) && (sw.flags & SWITCH_PROPORTIONAL);
        if (blendedPosition || !r.blended)
            r.position = positionOf(sw, v);
    }
    return r;
}

// A physical control read proportionally: read again right after, it gives the same and changes
// nothing (a switch reading may step its latch, a derived source's may change), as a control
// changes only in Control::getValues.
inline bool readsAlikeAgain(const SwitchItem& sw)
{
    return sw.sourceKind < 0 && (sw.flags & SWITCH_PROPORTIONAL);
}

// The seven bytes of a switch's fields as one word, the padding byte after them masked off.
inline uint64_t switchBits(const SwitchItem& sw)
{
    static_assert(sizeof(SwitchItem) == 8 && offsetof(SwitchItem, sourceKind) == 6, "fields in seven bytes");
    uint64_t x;
    std::memcpy(&x, &sw, sizeof x);
    return x & 0x00FFFFFFFFFFFFFFull;
}

// One side of a six-entry table (positive, negative per position) in force for a reading of the
// dual-rate switch: blended along a proportional switch with SmthDR, else that of the position.
inline float sideInForce(const int8_t* table, bool negative, const FunctionSpec::RateSwitch& r)
{
    const int side = negative ? 1 : 0;
    if (r.blended)
        return blend(table[side], table[2 + side], table[4 + side], r.fraction);
    return percent(table[2 * r.position + side]);
}

using RatesInForce = FunctionSpec::RatesInForce;

// Both sides of the expo and the rate of setting f in force by the reading in `in`.
inline void takeRates(RatesInForce& in, const FunctionSpec& f)
{
    in.expo[0] = sideInForce(f.expos, false, in.reading);
    in.expo[1] = sideInForce(f.expos, true, in.reading);
    in.rate[0] = sideInForce(f.dualRate, false, in.reading);
    in.rate[1] = sideInForce(f.dualRate, true, in.reading);
    in.rateInRange = std::fabs(in.rate[0]) <= 3.5f && std::fabs(in.rate[1]) <= 3.5f;
}

// The rates in force of the settings in one pass of the function stage: a setting whose switch
// reads the control of the last one read alike (or is unassigned), with the same expos, rates and
// SmthDR (the same key), has the same rates in force. Two readings of a physical proportional
// control one right after the other give the same value and change nothing: a control changes
// only in Control::getValues. Not afresh, and not in a trainer link (students' values).
class PassRates {
public:
    // With `record`, each reading kept is also left there for the rest of the pass (the mixes' S-DR).
    explicit PassRates(bool shares, CyclePlan::KeptRates* record = nullptr) : shares(shares), record(record)
    {
        if (record)
            record->id = 0;
    }

    // What the reading and the values in force depend on, as three words of the setting's bytes:
    // the expos and rates (bytes 6..17), the switch's seven (18..24) and SmthDR (in byte 28).
    struct Key {
        uint64_t tables = 0;          // bytes 6..13
        uint64_t ratesAndSwitch = 0;  // bytes 14..21
        uint64_t switchAndFlags = 0;  // bytes 21..28 masked
        bool operator==(const Key& o) const
        {
            return ((tables ^ o.tables) | (ratesAndSwitch ^ o.ratesAndSwitch)
                    | (switchAndFlags ^ o.switchAndFlags))
                == 0;
        }
    };
    // The key of the setting whose bytes from its expos on (byte 6) are at `bytes`.
    static Key keyAt(const unsigned char* bytes)
    {
        static_assert(offsetof(FunctionSpec, expos) == 6 && offsetof(FunctionSpec, dualRate) == 12
                          && offsetof(FunctionSpec, drSwitch) == 18 && offsetof(FunctionSpec, flags) == 28,
                      "the tables, the switch and the flags where the key reads them");
        static_assert(sizeof(SwitchItem) == 8 && offsetof(SwitchItem, sourceKind) == 6,
                      "fields in seven bytes");
        // Bytes 21..24 of the switch, not its padding byte nor the delays, and SmthDR.
        constexpr uint64_t SWITCH_AND_SMOOTH = 0x00000000FFFFFFFFull | uint64_t(SPEC_SMOOTH_DR) << 56;
        Key k;
        std::memcpy(&k.tables, bytes, 8);
        std::memcpy(&k.ratesAndSwitch, bytes + 8, 8);
        std::memcpy(&k.switchAndFlags, bytes + 15, 8);
        k.switchAndFlags &= SWITCH_AND_SMOOTH;
        return k;
    }

    // The id of a setting without one: read afresh every time.
    static constexpr uint64_t NO_ID = ~0ull;

    // readingOf(f.drSwitch, f.flags, false) and the values in force by it, for a setting whose key
    // the plan named `id` (1 or more; equal ids, equal keys: CyclePlan::FunctionShape) or NO_ID.
    [[gnu::always_inline]] const RatesInForce& of(FunctionSpec& f, uint64_t id)
    {
        if (id != lastId)
            fresh(f, id);
        return last;
    }

private:
    [[gnu::noinline]] void fresh(FunctionSpec& f, uint64_t id)
    {
        SwitchItem& sw = f.drSwitch;
        last.reading = readingOf(sw, f.flags, false);
        takeRates(last, f);
        // Kept where the next reading would give the same.
        const bool kept = shares && (!sw.isAssigned() || readsAlikeAgain(sw));
        lastId = kept && id != NO_ID ? id : 0;
        if (record && lastId != 0)
            *record = {lastId, last};
    }

    bool shares;
    CyclePlan::KeptRates* record;
    uint64_t lastId = 0;  // the id of the setting `last` was read for while kept, else 0
    RatesInForce last;
};

// Both sides of a six-entry table in force, from one reading of the setting's dual-rate switch;
// gives the position, which is 0 for rates that blend when `blendedPosition` is false.
inline int valuesInForce(FunctionSpec& shaping, const int8_t* table, float* neg, float* pos,
                         bool blendedPosition = true)
{
    const FunctionSpec::RateSwitch r = readingOf(shaping.drSwitch, shaping.flags, blendedPosition);
    if (pos)
        *pos = sideInForce(table, false, r);
    if (neg)
        *neg = sideInForce(table, true, r);
    return r.position;
}

// x / d (d > 0) to the nearest whole number, halves away from zero. False at an exact half:
// there the float form's rounding errors decide which way it goes.
inline bool roundedQuotient(int x, int d, int* q)
{
    const int whole = x / d;
    const int twice = 2 * (x % d);
    if (twice == d || twice == -d)
        return false;
    *q = twice > d ? whole + 1 : twice < -d ? whole - 1 : whole;
    return true;
}

// A step that neither the expo nor the curve bends, in integers: y = c / 4000 clamped to
// +-125 %, the percent y x 100 and the output y x rate x 4000, each rounded from its exact value.
// The float form is within 0.003 of those, so it rounds them alike except at an exact half; false
// there, for blended rates, and for a one-sided step whose two rates differ.
inline bool straightStep(const FunctionSpec& f, int c, bool symmetric, const FunctionSpec::RateSwitch& r,
                         int16_t* out, int16_t* outPercent)
{
    if (r.blended)
        return false;
    const int8_t* expos = f.expos + 2 * r.position;
    const int8_t* rates = f.dualRate + 2 * r.position;
    // Symmetric, each takes the side of c's sign (0 for negative); one-sided, the positive side
    // and, with equal rates, (pos - neg) / 2 + y (pos + neg) / 2 is y x pos to the bit.
    const int side = symmetric && !(c > 0) ? 1 : 0;
    if (expos[side] != 0 || (!symmetric && rates[0] != rates[1]))
        return false;
    const int y = c < -5000 ? -5000 : c > 5000 ? 5000 : c;
    int percentValue = 0;
    int value;
    if ((outPercent && !roundedQuotient(y, 40, &percentValue))
        || !roundedQuotient(y * rates[side], 100, &value))
        return false;
    if (outPercent)
        *outPercent = static_cast<int8_t>(percentValue);
    *out = static_cast<int16_t>(value);
    return true;
}

// The expo curve, inline in the shaping step.
inline float expoCurve(float x, float e)
{
    if (e == 0.0f)
        return x;
    // From -1 and 1 on, -1 and 1: one test of the size.
    const float a = std::fabs(x);
    float r;
    if (a >= 1.0f) {
        r = 1.0f;
    } else if (e > 0) {
        r = e * a * a * a + (1 - e) * a;
    } else {
        const float u = 1 - a;
        r = 1 - ((1 + e) * u - e * u * u * u);
    }
    return x < 0 ? -r : r;
}

// The step after the delay: c the delayed input, `in` the dual-rate reading and the values in force.
[[gnu::always_inline]] inline void stepAt(FunctionSpec& f, int16_t c, bool symmetric, int16_t* out,
                                          int16_t* outPercent, const float* offsets, bool keepSign,
                                          const CurveTable* curve, const RatesInForce& in)
{
    if (!in.reading.blended && curve && curve->passesInput() && !offsets
        && straightStep(f, c, symmetric, in.reading, out, outPercent))
        return;
    // Symmetric, the expo and the rate each take one side, by the sign of their input; one-sided,
    // the expo takes the positive side and the rate both.
    const float x = c * 0.00025f;
    const float e = symmetric ? expoCurve(x, in.expo[x > 0 ? 0 : 1])
                              : FunctionSpec::applyExpo(x, false, 0.0f, in.expo[0]);
    // e is finite (from a whole number, by finite expos): the curve need not test it for a NaN.
    float y = curve ? curve->value<true>(e, offsets, keepSign)
                    : GetCurve(e, f.pointsIn, static_cast<CurveType>(f.curveType), f.pointsOut, offsets,
                               keepSign, (f.flags & SPEC_SMOOTH_CURVE) != 0);
    if (y < -1.25f)
        y = -1.25f;
    if (y > 1.25f)
        y = 1.25f;
    // y is finite (every point, rate and expo is) and within +-1.25 here: no bounds to test.
    if (outPercent)
        *outPercent = static_cast<int8_t>(roundToNearest(y * 100));
    const float rated = symmetric ? y * in.rate[y > 0 ? 0 : 1]
                                  : FunctionSpec::applyDualRate(y, false, in.rate[1], in.rate[0]);
    // y within +-1.25 by rates within +-3.5 is within +-7.875, one-sided too ((pos - neg) / 2 +
    // y (pos + neg) / 2): x 4000 inside 16 bits, and finite, so the rounding has no bounds to test.
    *out = in.rateInRange ? static_cast<int16_t>(roundToNearest(rated * 4000)) : roundTo16(rated * 4000);
}

// The step itself; see FunctionSpec::shape.
[[gnu::always_inline]] inline void step(FunctionSpec& f, int16_t input, int16_t dt, bool symmetric,
                                        int16_t* out, int16_t* delayState, int16_t* outPercent,
                                        const float* offsets, bool keepSign, const CurveTable* curve,
                                        FunctionSpec::RateSwitch& rates)
{
    const int16_t c = delayed(config.model, input, *delayState, f.delayPos, f.delayNeg, dt);
    *delayState = c;
    // Read after the delay's state is stored: a switch on a function can sort the function list,
    // and the state belongs to the function that held this place before.
    if (!rates.read)
        rates = readingOf(f.drSwitch, f.flags, false);
    RatesInForce in;
    in.reading = rates;
    takeRates(in, f);
    stepAt(f, c, symmetric, out, outPercent, offsets, keepSign, curve, in);
}

}  // namespace shapingstep
