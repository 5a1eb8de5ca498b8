#pragma once

// A free mix: its connection (master and slave function) and its settings per flight mode.

#include <cstdint>

#include "model/model_switches.h"
#include "runtime/utils.h"

class CurveTable;
class Model;
class ModelFunction;

enum : uint8_t {
    MIX_DIRECTION = 0x01,
    MIX_M_LINK = 0x06,
    MIX_S_LINK = 0x18,
    MIX_M_TRIM = 0x20,
    MIX_S_DR = 0x40,
    MIX_S_DIFF = 0x80,
};

class FunctionMixDest;

// How far a mix's delays let its states move in one cycle of some cycle time: its switch share's
// and its master's, each side's (shapingstep::moveLimit of the delay's step); INT32_MAX for no
// delay (a jump). Made with the mix's shape, so that a step only clamps.
struct MixDelayLimits {
    int32_t switchRise = INT32_MAX;
    int32_t switchFall = INT32_MAX;
    int32_t rise = INT32_MAX;
    int32_t fall = INT32_MAX;
};

// The settings of one free mix in one flight mode.
class FunctionMix {
public:
    int8_t intensity = 0;  // "Intensity", percent
    uint8_t delayP = 0;    // "DelayP"
    uint8_t delayN = 0;    // "DelayN"
    uint8_t delaySwP = 0;  // "DelaySwP"
    uint8_t delaySwN = 0;  // "DelaySwN"
    uint8_t bits = MIX_DIRECTION | MIX_S_DIFF;
    int8_t sOutput[4] = {100, 100, 100, 100};   // "S-Output"
    int8_t sOutputN[4] = {100, 100, 100, 100};  // "S-OutputN"
    int32_t curveType = 0;
    uint8_t smoothCurve = 0;  // "SmthCrv"
    int8_t pointsIn[9] = {};
    int8_t pointsOut[9] = {};
    SwitchItem sw{true, true};  // "Switch"

    // (model_shaping.cpp) Evaluates the mix for this cycle into the connection's results and
    // adds S-Link shares to the slave's totals; nothing without the slave function.
    void updateInputs(int16_t dt, FunctionMixDest& dest, Model* model, bool secondPass);
    // The same with the slave function (at `slaveIndex`, never null) and the master function (null
    // for none and for the butterfly) found, and the mix's curve made ready in `curve` (null: from
    // the points); `planned` inside the cycle's pass, with the model's plan refreshed for it.
    void evaluate(int16_t dt, FunctionMixDest& dest, Model* model, ModelFunction* slave, int slaveIndex,
                  ModelFunction* master, const CurveTable* curve, bool planned);
    // The share of slave servo 0..3 of a slave with servoCount servos (master: the result for
    // the master's value, else the one for its mirrored value).
    int16_t getValue(const FunctionMixDest& dest, uint8_t servo, uint8_t servoCount, bool master) const;
    // The share of slave servo 0..3 of two or more in the mix's result c.
    int16_t share(int c, uint8_t servo) const
    {
        const int percent = c > 0 ? sOutput[servo] : sOutputN[servo];
        // Past 100 % a result near its ends gives more than a share holds: held at its ends, as
        // a wrap would flip the servo to its other end.
        return saturate16(int64_t(percent) * c / 100);
    }
};

enum : uint8_t {
    MIXDEST_COMMON = 0x01,          // stored connection flag
    MIXDEST_THR_ASYMMETRIC = 0x02,  // throttle asymmetric mix
};

// The connection of one free mix.
class FunctionMixDest {
public:
    int16_t master = 0;  // function code; 31 = the butterfly value
    int16_t slave = 0;
    uint8_t flags = MIXDEST_THR_ASYMMETRIC;
    // Run time.
    int16_t switchState = 0;
    int16_t masterState = 0;
    int16_t mirrorState = 0;
    int16_t result = 0;
    int16_t mirrorResult = 0;
};

constexpr uint16_t MAX_MIXES = 30;

inline int16_t FunctionMix::getValue(const FunctionMixDest& dest, uint8_t servo, uint8_t servoCount,
                                     bool master) const
{
    if (servo > 3)
        return 0;
    const int c = master ? dest.result : dest.mirrorResult;
    if (servoCount <= 1)
        return static_cast<int16_t>(c);
    return share(c, servo);
}
