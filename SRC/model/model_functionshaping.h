#pragma once

// The shaping of one function in one flight mode: trims, dual rate and expo, delays, curve.

#include <cstdint>

#include "model/model_function.h"
#include "model/model_switches.h"

class CurveTable;

enum : uint8_t {
    SPEC_FM_DELAY = 0x01,
    SPEC_SYM = 0x02,
    SPEC_SMOOTH_DR = 0x04,
    SPEC_SMOOTH_CURVE = 0x08,
};

// The shaping of one function in one flight mode.
class FunctionSpec {
public:
    int16_t functionId = 0;  // "Function-Id"
    int8_t phTrim[4] = {};   // "Ph-Trim", per servo, steps of 20 value units
    int8_t expos[6] = {};    // percent: positive, negative for dual-rate positions 0, 1, 2
    int8_t dualRate[6] = {100, 100, 100, 100, 100, 100};
    SwitchItem drSwitch{true, false};  // "DR-Switch"
    uint8_t delayPos = 0;              // "Delay-Pos", 0.1 s
    uint8_t delayNeg = 0;              // "Delay-Neg"
    uint8_t flags = SPEC_FM_DELAY | SPEC_SYM;
    int32_t curveType = 0;  // "Curve-Type", 0..12
    int8_t pointsIn[9] = {};
    int8_t pointsOut[9] = {};

    explicit FunctionSpec(int16_t code = 0);

    // (model_shaping.cpp) One shaping step: input delay (through the current model's
    // applyDelay, state in *delayState), expo, curve, a clamp to +-125 %, dual rate. Input and
    // *out on the +-4000 scale; *outPercent (when given) the curve result in percent. Without
    // `symmetric` (a one-sided throttle) rate and expo act over the travel from its low end.
    void getValue(int16_t input, int16_t dt, bool symmetric, int16_t* out, int16_t* delayState,
                  int16_t* outPercent, const float* offsets, bool keepSign);
    // One reading of the dual-rate switch: the position in force, the fraction along the switch
    // (1.0 when unassigned), and whether the rates blend along it (a proportional switch with SmthDR).
    struct RateSwitch {
        bool read = false;
        int position = 0;
        float fraction = 1.0f;
        bool blended = false;
    };
    RateSwitch readRateSwitch();
    // A reading of the dual-rate switch and both sides of the expo and the rate in force by it.
    struct RatesInForce {
        RateSwitch reading;
        float expo[2] = {};  // the positive side, the negative side
        float rate[2] = {};
        // Both rates within +-350 %: an output within +-125 % rated by them is inside 16 bits.
        bool rateInRange = false;
    };
    // The same with this setting's curve made ready in `curve` (null: from the points); the
    // dual-rate switch as `rates` read it, read now (after the delay, as getValue) when unread.
    void shape(int16_t input, int16_t dt, bool symmetric, int16_t* out, int16_t* delayState,
               int16_t* outPercent, const float* offsets, bool keepSign, const CurveTable* curve,
               RateSwitch& rates);
    // The dual-rate position 0..2 in force and the switch value / 4000 (1.0 when unassigned).
    int getExpoIndex(float* switchFraction);
    // The stored percents of the position in force, or of position 0..2 (others mean 0).
    int getRawDrExpo(int8_t* drNeg, int8_t* drPos, int8_t* expoNeg, int8_t* expoPos);
    void getRawDrExpo(int8_t* drNeg, int8_t* drPos, int8_t* expoNeg, int8_t* expoPos, int position) const;
    void setRawDrExpo(int8_t drNeg, int8_t drPos, int8_t expoNeg, int8_t expoPos, int position);
    // The rates and expos in force as fractions, blended along a proportional switch with
    // SmthDR; both give the position.
    int getRawDr(float* neg, float* pos);
    int getRawExpo(float* neg, float* pos);
    float getDualRate(float x, bool symmetric);
    float getExpo(float x, bool symmetric);
    // Rate and expo with the values in force given; the rate inline for the mixes' S-DR.
    static float applyDualRate(float x, bool symmetric, float neg, float pos)
    {
        if (symmetric)
            return x > 0 ? x * pos : x * neg;
        return (pos - neg) / 2 + x * (pos + neg) / 2;
    }
    static float applyExpo(float x, bool symmetric, float neg, float pos);
    // x for e = 0; otherwise the expo curve of strength e (-1..1) within -1..1.
    static float expo(float x, float e);

    bool operator<(const FunctionSpec& o) const
    {
        return functionSortKey(functionId) < functionSortKey(o.functionId);
    }
};
