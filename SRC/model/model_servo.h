#pragma once

// One servo output of the model: travel, limits, delays, fail-safe and balance curve.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/samebytes.h"

class BalanceCurve;
class Model;

enum : uint8_t {
    SERVO_SWEEP_UP = 0x01,
    SERVO_TEST_RUNNING = 0x02,
    SERVO_REVERSED = 0x04,
};

class ModelServo {
public:
    int16_t servoCode = -1;      // "Servo-Code", -1 = none
    int16_t middle = 0;          // "Middle"
    int16_t maxPositive = 100;   // "Max-Positive"
    int16_t maxNegative = -100;  // "Max-Negative"
    int16_t maxPositiveLimit = 125;
    int16_t maxNegativeLimit = -125;
    int16_t failSafe = 0;  // "Fail-Safe-Pos"
    int16_t delayPositive = 0;
    int16_t delayNegative = 0;
    int8_t curve[13] = {};  // "Curve"
    // Channel 0..23, kept by init; in the byte after the curve, among the bytes the cycle plan
    // compares to know the servo's entry still holds.
    uint8_t outputIndex = 0;
    int16_t offset = 0;  // "Offset"
    int16_t testCycle = 0;
    uint8_t flags = SERVO_SWEEP_UP;
    // Run time.
    int16_t sweepPosition = 0;  // test sweep position, or the remaining fade
    int16_t fadeStep = 0;
    // Aligned as trimMode: the last values and the trims are one block without padding.
    alignas(int32_t) int16_t lastValue = 0;
    int16_t valueBeforeCurve = 0;
    int16_t trimOffset = 0;
    int16_t trimValue = 0;
    int32_t trimMode = 0;

    ModelServo() { init(); }
    void init();
    // The trims of a pass without a function's (or under a throttle lock).
    void clearTrims()
    {
        trimOffset = 0;
        trimValue = 0;
    }

    // (model_servo.cpp) The channel value for the input `value` (a function's value plus its
    // mixes): sequencer override, test sweep, travel and trims by trim mode, reverse, middle,
    // the flight-mode fade (fadeTime in 0.1 s, started when modeChanged), slow-down, balance
    // curve and limits. Kept as the last value. `code` is the function code.
    int16_t getValue(Model* model, int16_t code, int16_t value, int16_t dt, int16_t fadeTime,
                     bool modeChanged);
    // The same after the sequencer override: `sharedFade` when `code` drives two servos or more,
    // `balance` this servo's balance curve made ready (null: from the points).
    int16_t runStage(int16_t value, int16_t dt, int16_t fadeTime, bool modeChanged, bool sharedFade,
                     const BalanceCurve* balance);
    // The balance curve: x shifted by the Catmull-Rom spline through the 13 points.
    int16_t applyCurve(int16_t x) const;
    // The back-and-forth test sweep, one way in `cycle` x 0.1 s; stopped, the input counts again.
    void startServoTest(int16_t cycle);
    void stopServoTest();

    int16_t getLastValue() const { return lastValue; }
    int16_t getLastValueNoCurve() const { return valueBeforeCurve; }
};

// What a servo's stage takes from the servo's settings and the cycle time alone, in value units:
// made for every run of the stage without a plan, kept in the plan while the settings stay.
struct ServoSettings {
    int32_t maxPositive = 0;  // the travel, percent
    int32_t maxNegative = 0;
    int32_t positiveTravel = 0;  // the same x 40
    int32_t negativeTravel = 0;
    int32_t middle = 0;  // the centre, x 20
    int32_t upper = 0;   // the limits, x 40, held within a channel value
    int32_t lower = 0;
    // The slow-down's step per cycle each way; NO_SLOW_DOWN for none: from the last value before
    // the curve, a channel value, it reaches past every channel value, so it holds back no value
    // that the saturation would keep.
    static constexpr int32_t NO_SLOW_DOWN = INT32_MAX;
    int32_t rise = NO_SLOW_DOWN;
    int32_t fall = NO_SLOW_DOWN;
};

// The settings of a servo a ServoSettings was made from: its first 32 bytes (its code, travel,
// limits, fail-safe, slow-down, balance points and output), compared sixteen bytes at a time,
// and the cycle time, which the servo loop asks only in a pass whose cycle time is new. While
// they stay, so does what was made from them (a changed byte the stage does not read only costs
// making it again).
class ServoSettingsImage {
public:
    bool same(const ModelServo& s) const { return sameBytes<BYTES>(&s, image); }
    bool madeFor(int16_t dt) const { return dt == cycleTime; }
    void take(const ModelServo& s, int16_t dt)
    {
        std::memcpy(image, &s, BYTES);
        cycleTime = dt;
    }
    // Matches no servo until taken again.
    void forget() { cycleTime = NONE; }

private:
    static constexpr size_t BYTES = 32;
    static_assert(BYTES >= offsetof(ModelServo, outputIndex) + sizeof ModelServo::outputIndex,
                  "the code, travel, limits, slow-down, balance points and output");

    // Outside every cycle time: matches none.
    static constexpr int32_t NONE = INT32_MIN;

    alignas(16) unsigned char image[BYTES] = {};
    int32_t cycleTime = NONE;
};

// A servo's stage at rest: the inputs of a run of its stage (not in a fade, not testing) that left
// the value before the curve where it was. The same inputs give the same values again whatever
// the cycle time, so a run with them changes nothing and can be left out.
class ServoRest {
public:
    // The stage would leave the servo as it is for this input.
    bool holds(const ModelServo& s, int16_t value) const
    {
        return known && value == input && s.flags == flags && s.sweepPosition == 0
            && std::memcmp(&s.middle, settings, sizeof settings) == 0
            && std::memcmp(&s.lastValue, results, sizeof results) == 0;
    }
    // After a run for `value` that left valueBeforeCurve at `before`: kept when the run was at rest.
    void record(const ModelServo& s, int16_t value, int16_t valueBefore)
    {
        known = s.valueBeforeCurve == valueBefore && s.sweepPosition == 0 && !(s.flags & SERVO_TEST_RUNNING);
        if (!known)
            return;
        input = value;
        flags = s.flags;
        std::memcpy(settings, &s.middle, sizeof settings);
        std::memcpy(results, &s.lastValue, sizeof results);
    }
    void forget() { known = false; }
    // The last run was at rest (and no edit made the stage's settings unknown since).
    bool atRest() const { return known; }

private:
    // Two runs of adjacent members without padding, compared as bytes: the travel and limits
    // (middle .. maxNegativeLimit), and the last values with the trims (lastValue .. trimMode).
    static constexpr size_t SETTINGS = offsetof(ModelServo, failSafe) - offsetof(ModelServo, middle);
    static constexpr size_t RESULTS
        = offsetof(ModelServo, trimMode) + sizeof(int32_t) - offsetof(ModelServo, lastValue);
    static_assert(SETTINGS == 5 * sizeof(int16_t), "middle, maxPositive, maxNegative and both limits");
    static_assert(RESULTS == 4 * sizeof(int16_t) + sizeof(int32_t),
                  "lastValue, valueBeforeCurve, trimOffset, trimValue and trimMode");

    bool known = false;
    uint8_t flags = 0;
    int16_t input = 0;
    // Aligned as trimMode, which keeps the plan's servo entries at their former size.
    alignas(int32_t) unsigned char results[RESULTS] = {};
    unsigned char settings[SETTINGS] = {};
};
static_assert(sizeof(ServoRest) == 28, "a rest fills seven words");

// A servo's bytes as they were, compared sixteen bytes at a time: while none of them changed,
// neither did anything the servo's stage reads of it (a changed byte that the stage does not read
// only costs a run).
class ServoImage {
public:
    bool same(const ModelServo& s) const { return sameBytes<sizeof words>(&s, words); }
    void take(const ModelServo& s) { std::memcpy(words, &s, sizeof words); }

private:
    static constexpr size_t WORDS = sizeof(ModelServo) / sizeof(uint64_t);
    static_assert(sizeof(ModelServo) % sizeof(uint64_t) == 0, "a servo is whole words");
    alignas(16) uint64_t words[WORDS] = {};
};
