#pragma once

// A flight mode with its digital trims, snap roll and the per-mode lists of function shaping,
// mix settings and main-screen items.

#include <cstdint>

#include "model/functioncodes.h"
#include "model/model_curve.h"
#include "model/model_function.h"
#include "model/model_functionshaping.h"
#include "model/model_mix.h"
#include "model/model_record.h"
#include "model/model_switches.h"
#include "runtime/displayeditem.h"
#include "runtime/vector.h"

class Model;

enum : uint8_t {
    TRIM_GROUP_MASK = 0x07,
    TRIM_MODE_MASK = 0x38,
    TRIM_MODE_SHIFT = 3,
};

// How a trim's value enters its servos (bits 3-5 of its mode byte).
enum TrimMode : uint8_t {
    TRIM_CENTERED = 0,
    TRIM_LINEAR = 1,
    TRIM_THRO_LOW = 2,
    TRIM_THR_L50 = 3,
    TRIM_THRO_HIGH = 4,
};

// One digital trim of a flight mode.
class TrimParams {
public:
    // Stepping of trimUp / trimDown.
    enum Mode : uint8_t {
        STEP = 0,  // by Step, stopping at the centre when crossing it
        WRAP = 1,  // by Step, wrapping around at the ends
        JUMP = 2,  // to the end
    };

    int16_t function = 0;   // "FuncID", 0 = unassigned
    int8_t value = 0;       // "Value", -100..100
    int8_t stored = 0;      // "Stored"
    int8_t step = 2;        // "Step"
    uint8_t maxPos = 100;   // "Max-Pos", percent
    uint8_t maxNeg = 100;   // "Max-Neg"
    uint8_t modeGroup = 0;  // bits 0-2 "Group", bits 3-5 "Mode"

    uint8_t getMode() const { return (modeGroup & TRIM_MODE_MASK) >> TRIM_MODE_SHIFT; }
    void setMode(uint8_t m)
    {
        modeGroup
            = static_cast<uint8_t>((modeGroup & ~TRIM_MODE_MASK) | ((m << TRIM_MODE_SHIFT) & TRIM_MODE_MASK));
    }
    uint8_t getGroup() const { return modeGroup & TRIM_GROUP_MASK; }
    void setGroup(uint8_t g)
    {
        modeGroup = static_cast<uint8_t>((modeGroup & ~TRIM_GROUP_MASK) | (g & TRIM_GROUP_MASK));
    }

    // The contribution in value units: (Stored + value) x Max-Pos / 5 rounded, or x Max-Neg / 5
    // for a negative sum; negated sum when mirrored; 0 when unassigned.
    int16_t getValue(bool mirrored) const
    {
        if (function <= 0)
            return 0;
        int b = stored + value;
        if (mirrored)
            b = -b;
        if (b < 0)
            return static_cast<int16_t>(b * maxNeg / 5);
        // Rounded to the nearest: remainders of three and four fifths round up.
        return static_cast<int16_t>((b * maxPos + 2) / 5);
    }
    int8_t getRawValue() const { return function > 0 ? value : 0; }
    // One step by the mode; the new value.
    int8_t trimUp(Mode mode);
    int8_t trimDown(Mode mode);
    // One unit within -100..100; the new value.
    int8_t rawTrimUp();
    int8_t rawTrimDown();
    // Moves the value into the trim memory, as far as it takes.
    void storeTrims();
};

class SnapRoll {
public:
    uint8_t mode = 0;         // bit 0: 0 "Master", 1 "Single"
    SwitchItem masterSwitch;  // "Master-Sw"
    int8_t aileron[4] = {100, 100, -100, -100};
    int8_t elevator[4] = {-100, 100, -100, 100};
    int8_t rudder[4] = {100, -100, -100, 100};
    uint8_t delayPos[4] = {};         // "DelP"
    uint8_t delayNeg[4] = {};         // "DelN"
    SwitchItem directionSwitches[4];  // "Switch"
};

constexpr uint8_t MAX_FLIGHT_MODES = 10;

// The airbrake's adjust amounts in a flight mode (FlightMode::brakeAdjust; the model file lists
// them in another order).
enum BrakeAdjustAmount : uint8_t {
    ADJUST_DIFF = 0,
    ADJUST_AILERON = 1,
    ADJUST_FLAP = 2,
    ADJUST_ELEVATOR = 3
};

class FlightMode {
public:
    int16_t id = 0;                                           // "ID"
    FixedString<46> label;                                    // "Label"
    int16_t delay = 0;                                        // "Delay", 0.1 s
    SwitchItem sw;                                            // "Switch"
    char audio[15] = {};                                      // "Audio"
    Vector<FunctionSpec> functionSpecs{MAX_FUNCTIONS, true};  // index-parallel to the functions
    Vector<FunctionMix> mixValues{MAX_MIXES, true};           // index-parallel to the mix connections
    Vector<TimerTelemList> displayedItems{MAX_DISPLAYED_ITEMS, true};
    TrimParams trims[6];                        // "DigiTrim"
    SwitchItem trimControls[2];                 // controls of trims 5 and 6
    int8_t aDiffPos[4] = {100, 100, 100, 100};  // "ADiffPos"
    int8_t aDiffNeg[4] = {100, 100, 100, 100};  // "ADiffNeg"
    int8_t aDiffVal = 0;                        // "ADiffVal"
    SwitchItem aDiffSwitch;                     // "ADiffSwitch"
    // Aeroplanes keep the airbrake mix here, helicopters the throttle limiter.
    union {
        int16_t brakeMix[12] = {};  // "BrakeMix"
        struct {
            uint8_t rangeP, rangeN, delayP, delayN;  // "ThrLimRangeP" .. "ThrLimDelayN"
            int8_t expo;                             // "ThrLimExpo"
        } thrLim;
    };
    SwitchItem brakeSwitch;        // "BrakeSw" / "ThrLimSw"
    uint8_t brakeDelayP = 0;       // "BkDelayP"
    uint8_t brakeDelayN = 0;       // "BkDelayN"
    int8_t brakeOffset = 0;        // "BkOffset"
    int8_t brakeDiff[4] = {};      // "BrakeDiff"
    uint8_t brakeSmooth = 0;       // "BkSmth"
    CurveData brakeElevCurve;      // "BrakeElevCurve"
    SwitchItem brakeAdjustSwitch;  // "BkAdjustSwitch"
    int8_t brakeAdjust[4] = {};    // by BrakeAdjustAmount
    SnapRoll snapRoll;
    SwitchItem gyroControls[9];  // three per gyro function Gy1, Gy2, Gy3
    SwitchItem governorControls[3];
    int8_t vtailDeltaAilv[8] = {50, 50, 50, 50, 50, 50, 50, 50};  // "VTail-Delta-Ailv"

    FlightMode();
    FlightMode(const FlightMode&) = default;
    // Copies the mode with its three lists (assigned, so a target that is
    // too small for a list keeps that list empty).
    FlightMode& operator=(const FlightMode& o);

    // The deflection of aileron servo 0..3 after the differential; 0 for
    // other servo numbers.
    int16_t getAileronDiffered(const Model* model, int16_t value, int16_t servo, bool side);
    // Its pieces: the adjust control's share (a reading of the control), and the deflection of
    // servo 0..3 with that share.
    int aileronDiffAdjust();
    int16_t aileronDiffered(const Model* model, int16_t value, int16_t servo, bool side, int adjust) const;
};
