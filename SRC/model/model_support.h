#pragma once
// The record classes a model is made of: functions and their per-flight-mode
// settings, flight modes, servos, timers, logical switches, sequencers,
// telemetry controls, alarms, sounds and the smaller settings blocks.
//
// Field order and widths are the firmware's. The records are not packed:
// nothing reads them as raw bytes, and aligned fields are safe to bind by
// reference. Copying a record copies its run-time state too.

#include <cstdint>
#include <cstring>

#include "model/model_switches.h"
#include "model/telemetry.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

class Model;

// A String of fixed capacity N that keeps that capacity when its record is
// copied (String's own copy is an exact-size growable one).
template<int N> class FixedString : public String {
public:
    FixedString() : String(N) {}
    FixedString(const FixedString& o) : String(N) { assign(o); }
    FixedString& operator=(const FixedString& o)
    {
        assign(o);
        return *this;
    }
    using String::operator=;
};

// Copies a NUL-terminated text into a fixed char slot; a text that does not
// fit (or is not terminated within the slot's size) leaves the slot empty.
template<size_t N> void copyTextSlot(char (&dst)[N], const char* src)
{
    size_t n = src ? strnlen(src, N) : 0;
    if (n >= N)
        n = 0;
    if (n)
        std::memcpy(dst, src, n);
    std::memset(dst + n, 0, N - n);
}

// Removes element i of a list; later elements move down, order kept.
template<class T> void removeAt(Vector<T>& list, unsigned i)
{
    if (i >= list.count)
        return;
    for (unsigned j = i + 1; j < list.count; j++)
        list.data[j - 1] = list.data[j];
    list.removeLast();
}

// Function codes with a meaning of their own to the model core.
enum : int16_t {
    FUNC_AILERON = 1,
    FUNC_ELEVATOR = 2,
    FUNC_RUDDER = 3,
    FUNC_THROTTLE = 4,
    FUNC_BRAKE = 5,
    FUNC_FLAP = 6,
    FUNC_GEAR = 7,
    FUNC_GYRO1 = 12,
    FUNC_GOVERNOR = 13,
    FUNC_USER_FIRST = 14,  // U1
    FUNC_USER_LAST = 29,   // U16
    FUNC_GYRO2 = 33,
    FUNC_GYRO3 = 34,
    FUNC_LAST = 42,
};

// Sort key of a function code: the user functions come after all others.
inline int functionSortKey(int16_t code)
{
    return code >= FUNC_USER_FIRST && code <= FUNC_USER_LAST ? code + 114 : code;
}

// The key Vector::find bisects the function lists with: the sort key, and
// the code itself, so that a code above 42 whose number equals a user
// function's sort key (128..143) does not find that user function.
struct FunctionKey {
    int key;
    int16_t code;
};

// ---- functions ---------------------------------------------------------------

enum : uint8_t {
    FUNCTION_TRAINER = 0x01,           // trainer enabled
    FUNCTION_TRAINER_REPLACES = 0x02,  // the student replaces the control
    FUNCTION_G_TRIM = 0x04,
    FUNCTION_G_CURVE = 0x08,
    FUNCTION_G_DR = 0x10,
};

class ModelFunction {
public:
    int16_t code = 0;                    // "ID", FunctionCode 1..42
    FixedString<49> label;               // "Label"
    SwitchItem control{true, true};      // "Control"
    SwitchItem trimControl{true, true};  // "Trim-Control", proportional by default
    int8_t trimMax = 50;                 // "Trim-Max", percent
    uint8_t flags = FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR;
    int8_t trainerValue = 100;  // "Trainer-Value", percent
    int8_t trainerChannel = 0;  // "Trainer-Channel", 1-based, 0 = none
    // Run time, kept by the function stage.
    int16_t outputPercent = 0;
    int16_t delayState = 0;
    int16_t mirroredDelayState = 0;
    int16_t output = 0;
    int16_t mirroredOutput = 0;
    int32_t positiveTotal = 0;
    int32_t negativeTotal = 0;
    int32_t previousPositiveTotal = 0;
    int32_t previousNegativeTotal = 0;

    ModelFunction() { trimControl.setProportionalWhenAllowed(); }

    // The control's value.
    int16_t updateInputs();
    // The input in teacher mode, given the student's channel value.
    int16_t updateTrainerInputs(int16_t student);
    // The analog trim: trim control × trim max / 100; 0 without a source id.
    int16_t getTrimValue();

    bool operator<(const ModelFunction& o) const { return functionSortKey(code) < functionSortKey(o.code); }
    bool operator==(FunctionKey k) const { return code == k.code && functionSortKey(code) == k.key; }
    bool operator<(FunctionKey k) const { return functionSortKey(code) < k.key; }
};

// The kinds of a function curve; types 2..12 are polylines through their points.
enum CurveType : int32_t {
    CURVE_STANDARD = 0,  // y = x + first y point
    CURVE_CONSTANT = 1,  // y = first y point
    CURVE_X_POSITIVE = 2,
    CURVE_X_NEGATIVE = 3,
    CURVE_X_ABS = 4,
    CURVE_PLUS_POSITIVE = 5,
    CURVE_MINUS_NEGATIVE = 6,
    CURVE_SYMMETRIC = 7,
    CURVE_3_POINT = 8,
    CURVE_5_POINT = 9,
    CURVE_7_POINT = 10,
    CURVE_9_POINT = 11,
    CURVE_GYRO = 12,  // three points, never smoothed
};

// (model_shaping.cpp) The curve's value at fraction x (1.0 = 100 %); points are percent.
// With offsets, point i's y gets offsets[i] (one per point); keepSign then zeroes a y whose
// sign the offset turned. Smoothing runs Catmull-Rom splines through the points.
float GetCurve(float x, const int8_t* xPoints, CurveType type, const int8_t* yPoints, const float* offsets,
               bool keepSign, bool smooth);
// The curve editor lists the types in another order than their numbers.
CurveType indexToCurve(int16_t menuIndex);
int16_t curveToIndex(CurveType type);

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
    // x for e = 0; otherwise the expo curve of strength e (-1..1) within -1..1.
    static float expo(float x, float e);

    bool operator<(const FunctionSpec& o) const
    {
        return functionSortKey(functionId) < functionSortKey(o.functionId);
    }
};

// ---- free mixes ---------------------------------------------------------------

enum : uint8_t {
    MIX_DIRECTION = 0x01,
    MIX_M_LINK = 0x06,
    MIX_S_LINK = 0x18,
    MIX_M_TRIM = 0x20,
    MIX_S_DR = 0x40,
    MIX_S_DIFF = 0x80,
};

class FunctionMixDest;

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
    // The share of slave servo 0..3 of a slave with servoCount servos (master: the result for
    // the master's value, else the one for its mirrored value).
    int16_t getValue(const FunctionMixDest& dest, uint8_t servo, uint8_t servoCount, bool master) const;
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

// ---- flight modes --------------------------------------------------------------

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

// Function codes whose trim is their input.
enum : int16_t {
    FUNC_TRIM = 35,         // "Trm"
    FUNC_TRIM_ZERO = 36,    // "TrZ", cleared at every flight reset
    FUNC_TRIM_SWITCH = 41,  // "TrS", jumps to an end and returns to 0
    FUNC_TRIM_WRAP = 42,    // "TrR", wraps around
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

    // (model_trims.cpp) The contribution in value units: (Stored + value) x Max-Pos / 5 rounded,
    // or x Max-Neg / 5 for a negative sum; negated sum when mirrored; 0 when unassigned.
    int16_t getValue(bool mirrored) const;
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

// A curve stored with a record: its type and nine x and y points.
struct CurveData {
    int32_t type = 0;
    int8_t pointsIn[9] = {};
    int8_t pointsOut[9] = {};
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

// The kind of a displayed item (bits 0-2 of its flag byte).
enum DisplayedType : uint8_t {
    DISPLAYED_NONE = 0,
    DISPLAYED_TIMER = 1,
    DISPLAYED_TELEMETRY = 2,
    DISPLAYED_TILE = 3,  // a transmitter tile chosen by id
    DISPLAYED_LUA = 4,   // a Lua application window
};

constexpr uint8_t DISPLAYED_KIND_MASK = 0x07;
constexpr uint8_t DISPLAYED_DBL_SIZE = 0x08;

// One displayed or selectable value: a main-screen item.
struct TimerTelemList {
    uint8_t flags = 0;  // bits 0-3 the kind, bit 3 of main-screen items DblSize
    int32_t id = 0;
    uint8_t param = 0;
};

constexpr uint8_t MAX_FLIGHT_MODES = 10;
constexpr uint16_t MAX_FUNCTIONS = 24;
constexpr uint16_t MAX_MIXES = 30;
constexpr uint16_t MAX_DISPLAYED_ITEMS = 40;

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
    int8_t brakeAdjust[4] = {};    // byte 0 the differential share, then aileron, flap, elevator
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
};

// ---- outputs --------------------------------------------------------------------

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
    int16_t offset = 0;     // "Offset"
    int16_t testCycle = 0;
    uint8_t flags = SERVO_SWEEP_UP;
    // Run time.
    int16_t sweepPosition = 0;  // test sweep position, or the remaining fade
    int16_t fadeStep = 0;
    uint8_t outputIndex = 0;  // channel 0..23; kept by init
    int16_t lastValue = 0;
    int16_t valueBeforeCurve = 0;
    int16_t trimOffset = 0;
    int16_t trimValue = 0;
    int32_t trimMode = 0;

    ModelServo() { init(); }
    void init();

    // (model_servo.cpp) The channel value for the input `value` (a function's value plus its
    // mixes): sequencer override, test sweep, travel and trims by trim mode, reverse, middle,
    // the flight-mode fade (fadeTime in 0.1 s, started when modeChanged), slow-down, balance
    // curve and limits. Kept as the last value. `code` is the function code.
    int16_t getValue(Model* model, int16_t code, int16_t value, int16_t dt, int16_t fadeTime,
                     bool modeChanged);
    // The balance curve: x shifted by the Catmull-Rom spline through the 13 points.
    int16_t applyCurve(int16_t x) const;
    // The back-and-forth test sweep, one way in `cycle` x 0.1 s; stopped, the input counts again.
    void startServoTest(int16_t cycle);
    void stopServoTest();

    int16_t getLastValue() const { return lastValue; }
    int16_t getLastValueNoCurve() const { return valueBeforeCurve; }
};

// ---- timers, switches, sequencers --------------------------------------------------

// 1 while the model's timers run, 0 when stopped.
extern int timerButtonState;

enum TimerType : uint8_t {
    TIMER_STANDARD = 0,
    TIMER_FREE_RUNNING = 1,  // keeps counting after its switch goes off
    TIMER_LAPS = 2,
};

enum ReportType : uint8_t {
    REPORT_NONE = 0,
    REPORT_BEEP1 = 1,
    REPORT_BEEP2 = 2,
    REPORT_VOICE1 = 3,
    REPORT_VOICE2 = 4,
};

enum ResetType : uint8_t {
    RESET_SHORT = 0,  // at the start of every flight
    RESET_LONG = 1,   // only when the long time is cleared
};

enum VibrationReportType : uint8_t {
    VIB_ALL = 0,
    VIB_SOUND_ONLY = 1,
    VIB_VIBRATION_ONLY = 2,
};

enum : uint8_t {
    TIMER_TYPE_MASK = 0x0F,
    TIMER_REPORT_SHIFT = 4,
    TIMER_RESET_MASK = 0x03,
    TIMER_VIB_MASK = 0x0C,
    TIMER_VIB_SHIFT = 2,
    TIMER_RUNNING = 0x10,
    TIMER_SWITCH_WAS_ON = 0x20,
    TIMER_SECOND_PASSED = 0x40,
};

// The time range of a timer: +-99 h.
constexpr int32_t TIMER_LIMIT = 356400000;
constexpr int TIMER_MAX_LAPS = 40;

struct RTC_t;

class Timer {
public:
    FixedString<46> label;   // "Label"
    int16_t id = 0;          // "ID"
    int32_t initTime = 0;    // "Init-Time", ms
    int32_t destTime = 0;    // "Dest-Time", ms
    uint8_t type = 0;        // bits 0-3 "Tim-Type", bits 4-7 "Report-Type"
    SwitchItem startSwitch;  // "Switch"
    SwitchItem resetSwitch;  // "Sw-Rst"
    // bits 0-1 "Reset-Type", 2-3 "Vib", 4 running, 5 start switch was on,
    // 6 a whole second passed, 7 kept. Bit 5 starts set: a start switch that
    // is already on does not start the timer.
    uint8_t flags = 0x20;
    int32_t time = 0;        // "Time", ms
    uint16_t laps[40] = {};  // "Round-Val", 0.1 s, 0..36000 (beyond a signed 16-bit)
    int8_t lapCount = -1;    // "Round-Len", -1 = no list yet
    int8_t modeBinding = 0;  // "All-Modes": 0 all, -1 the modes showing it, else a mode id

    // (model_sequencer_timer.cpp) Stores the settings and restarts the timer
    // at its initial value with no laps.
    void setValues(const String& label, int initial, int destination, TimerType type, ReportType report,
                   const SwitchItem& start, ResetType reset, VibrationReportType vib, signed char binding,
                   const SwitchItem& resetSw);
    // Back to the initial value without laps, when the reset type is short /
    // long respectively.
    void resetShort();
    void resetLong();
    // One step of dt ms; while frozen only the switch edge is followed.
    void updateTime(int dt, bool frozen);
    // Serves the reset switch: while it is on the timer restarts every cycle.
    void checkReset();
    bool isReset();
    // Hours (at most 99), minutes, seconds and milliseconds (in reservedWord)
    // of lap `lap`, or of the current time; true when a lap was read.
    bool getTime(RTC_t* out, signed char lap) const;
    // (model_cycle_support.cpp) The timer as a source: +4000 at the initial
    // value, 0 at the destination, -4000 as far beyond it again.
    int16_t getPropControlTime() const;

    TimerType getType() const { return static_cast<TimerType>(type & TIMER_TYPE_MASK); }
    ResetType getResetType() const { return static_cast<ResetType>(flags & TIMER_RESET_MASK); }

private:
    void restart();
    void count(int dt);
};

class LogicSwitch {
public:
    char shortName[4] = {};          // "L1".."L24"
    FixedString<31> label;           // "Label"
    SwitchItem input1{true, false};  // "Switch1"
    SwitchItem input2{true, false};  // "Switch2"
    uint8_t conditions = 1;          // low nibble "Cond1", high nibble "Cond2"
    int16_t value1 = 0;
    int16_t value2 = 0;
    int16_t state1 = 0;
    int16_t state2 = 0;
    int32_t logicType = 0;   // "Log-Type"
    int8_t upTime = 0;       // "Up-Time"
    int8_t downTime = 0;     // "Dn-Time"
    uint8_t delayTypes = 0;  // low nibble "Up-Type", high nibble "Dn-Type"
    int16_t delayTimer = 0;
    int16_t nextOutput = 0;
    int16_t output = 0;
    uint8_t flags = 0;  // bit 0 "Enabled", bit 1 latch of type 5

    // Back to the defaults, keeping the short name.
    void reset();

    // One evaluation step of dt ms: writes nextOutput (the caller publishes
    // it into output).
    void updateValue(int16_t dt);
    // The switch gives intermediate values (a bar rather than on/off).
    bool isProportionalView() const;
};

enum : uint8_t {
    LOGIC_ENABLED = 0x01,
    LOGIC_LATCH = 0x02,  // set/reset latch of logic type 5
};

// Conditions of a logical switch input (LogSwCondition).
enum LogSwCondition : uint8_t {
    LOGSW_LESS = 0,         // "X<"
    LOGSW_GREATER = 1,      // "X>"
    LOGSW_LINEAR = 2,       // "Lin"
    LOGSW_ABS_LESS = 3,     // "|X|<"
    LOGSW_ABS_GREATER = 4,  // "|X|>"
    LOGSW_EQUAL = 5,        // "X="
    LOGSW_NEAR = 6,         // "X~"
};

// Combinations of the two inputs (LogSwType).
enum LogSwType : int32_t {
    LOGSW_PASS = 0,  // "..."
    LOGSW_AND = 1,
    LOGSW_OR = 2,
    LOGSW_MULTI = 3,
    LOGSW_XOR = 4,
    LOGSW_SET_RESET = 5,  // a rising edge of A sets, of B resets
    LOGSW_A_GREATER = 6,
    LOGSW_A_LESS = 7,
    LOGSW_A_EQUAL = 8,
};

// The condition rule of a logical switch input: the value compared with
// `compare` through a dead band of 100 that keeps the previous state.
int16_t evaluateControl(int16_t value, int16_t previous, LogSwCondition condition, int16_t compare);

struct SequencerCurve {
    uint8_t count = 0;        // points in use, 0..16
    uint16_t times[16] = {};  // 0.1 s, ascending, at most 9999
    int8_t values[16] = {};   // percent
};

enum : uint8_t {
    SEQ_ASYMM = 0x01,          // the way back uses the return list
    SEQ_CYCLE = 0x02,          // repeats while the switch is on
    SEQ_FINISH = 0x04,         // a started run always completes
    SEQ_FORWARD = 0x08,        // run time: running direction
    SEQ_RUNNING = 0x10,        // run time: a run is in progress
    SEQ_SWITCH_MEMORY = 0x20,  // run time: the switch reading kept during a run
    SEQ_ARMED = 0x40,          // run time: the switch was seen on while at rest
    SEQ_STORED_FLAGS = SEQ_ASYMM | SEQ_CYCLE | SEQ_FINISH,
};

constexpr uint8_t SEQ_MAX_POINTS = 16;
constexpr uint16_t SEQ_MAX_TIME = 9999;  // 0.1 s

class Sequencer {
public:
    SwitchItem sw{false, true};  // "Switch"
    FixedString<31> label;       // "Label"
    uint8_t override = 0;        // "Override": 1-based output, 0 none
    uint8_t flags = 0;           // bit 0 "Asymm", 1 "Cycle", 2 "Finish", 3-6 run time
    SequencerCurve forward;      // "Points"
    SequencerCurve back;         // "PointsB"
    int32_t time = 0;            // run time, ms
    int16_t value = 0;           // run time, -5000..5000

    // Label emptied, switch reset, settings and run-time state cleared.
    void clear();

    // (model_sequencer_timer.cpp) One step of dt ms.
    void update(int dt);
    // Points of the forward / return list, kept ascending by time; a full
    // list, a time above 9999 or one already present is ignored.
    void insertPoint(unsigned short time, signed char value);
    void insertPointBack(unsigned short time, signed char value);
    void deletePoint(int index);
    void deletePointBack(int index);
    // The point nearest to time (0.1 s), the lower one on a tie; -1 when empty.
    int getNearestTimeIndex(int time) const;
    int getNearestTimeIndexBack(int time) const;
    // The value of the active list at the current time.
    int16_t interpolatePoints() const;

    // (model_cycle_support.cpp) Proportional: the current value. As a
    // switch: in cycle mode on while a run is in progress; otherwise the end
    // the last run reached.
    int16_t getValue(bool proportional);
};

class TelemetryControl {
public:
    uint32_t sensorId = 0;    // "Sensor-ID"
    uint8_t param = 0;        // "Param"
    uint8_t decimals = 0;     // "Decimals"
    char shortName[4] = {};   // "Mx1".."M16"
    FixedString<31> label;    // "Label"
    SwitchItem sw;            // "Switch"
    int8_t defaultValue = 0;  // "Default", percent
    int16_t output = 0;       // run time
    uint8_t flags = 0;        // bit 0 "Enabled", bit 1 "Prop"
    struct {
        int32_t low = 0, centre = 0, high = 0;
        uint8_t smoothing = 0;
    } prop;  // "Prop-Data"
    struct {
        uint8_t delay = 0;       // 0.1 s
        int16_t delayTimer = 0;  // run time
        int32_t condition = 0;   // 0 below, 1 above, 2 equal
        int32_t threshold = 0;
        int32_t hysteresis = 0;
    } bin;  // "Bin-Data"

    // Back to the defaults, keeping the short name.
    void reset();

    // The per-cycle update of the control's output (a stand-in until the telemetry controls).
    void updateValue(Model* model, int16_t dt);
};

// ---- sounds and settings blocks --------------------------------------------------

class AlarmSound {
public:
    uint32_t sensorId = 0;    // "Sensor-ID"
    uint8_t sensorParam = 0;  // "Sensor-Param"
    SwitchItem sw;            // "Switch"
    char file[15] = {};       // "File"
    // bits 0-2 "SType", 3-4 "Repeat", 5 "Var-Greater", 6 run time, 7 "Thro-Idle"
    uint8_t settings = 2 | 1 << 3;
    // bit 0 "Active", 1 "Voice", 2 run time (raised since allowed), 3 "Prefl", 4 run time
    uint8_t state = 0x04;
    uint8_t vibration = 0;  // "Vibr"
    int32_t threshold = 0;  // "Value"
    uint8_t decimals = 0;   // "Decimals"
    uint8_t raised = 0;     // run time
};

class EventSound {
public:
    SwitchItem sw;             // "Switch"
    char file[15] = {};        // "File"
    uint8_t delay = 0;         // "Delay", 0.1 s
    uint8_t repeat = 0;        // "Repeat"
    uint8_t armed = 0;         // run time
    uint8_t switchBefore = 1;  // run time
    int16_t countdown = 0;     // run time, ms
};

class SoundOfControl {
public:
    SwitchItem control{true, false};
    char file[15] = {};
    int8_t lastPosition = 127;  // run time; 127 = none yet
    uint8_t restCounter = 127;  // run time; 127 = none
    int32_t kind = 0;           // 0 none, 1 centre beep, 2 voice, 3 vibration

    SoundOfControl() { control.setProportionalWhenAllowed(); }
    void setDefaults();
};

class VoiceTelemetry {
public:
    uint32_t deviceId = 0;  // "ID"
    uint8_t param = 0;      // "Param"
    SwitchItem sw;          // "Sw"
    uint8_t flags = 0x01;   // bit 0 announced in this on-phase, bits 1-3 "T"
};

class VoiceConfig {
public:
    int16_t timerId = 0;       // "Timer-ID"
    SwitchItem timerSwitch;    // "TimerSw"
    uint8_t timerPrev = 0;     // "Timer-Prev"
    uint8_t timeout = 30;      // "Timeout", s
    SwitchItem repeatSwitch;   // "RepeatSw"
    SwitchItem trigSwitch;     // "TrigSw"
    uint8_t builtinMarks = 0;  // "U-Rx", "A1", "A2" marks
    uint8_t builtinPriorities = 0;
    // Run time.
    uint8_t timerSwitchBefore = 1;
    uint8_t trigSwitchBefore = 1;
    uint8_t repeatSwitchBefore = 1;
    uint8_t startPending = 0;
    uint8_t periodicMode = 0;
    uint32_t currentId = 0;
    uint8_t currentParam = 0;
    int32_t repeatCounter = 0;

    void setDefaults();
};

enum : uint8_t {
    AUDIO_CONT = 0x01,
    AUDIO_NEXT_REQUEST = 0x02,
    AUDIO_PREV_REQUEST = 0x04,
};

class AudioPlayerSetting {
public:
    FixedString<64> path;      // "Path"
    SwitchItem next;           // "Next"
    SwitchItem prev;           // "Prev"
    uint8_t flags = 6;         // bit 0 "Cont", 1 next request, 2 previous request
    FixedString<64> lastFile;  // the file played last
    uint8_t last = 0;

    void setDefaults();
};

class VoiceRecognitionSettings {
public:
    SwitchItem ptt{false, true};  // "PTT"
    uint8_t mode = 0;             // "Mode": 0 off, 1 push-to-talk, 2 keyword
    uint32_t active = 0;          // "Active": bit n for voice command n
};

struct AccelAxis {
    uint8_t filter = 1;    // "Filter", 0..10
    uint16_t rate = 100;   // "Rate", percent 0..400
    uint8_t deadZone = 0;  // "DeadZ", 0..100
    int8_t neutral = 0;    // "NeutrZ", -90..90
};

class AccelerometerSetting {
public:
    AccelAxis axes[3];  // X, Y, Z
    // Run time.
    float angleX = 0.0f;
    float angleY = 0.0f;
    float angleZ = 0.0f;
    float lastZInput = 0.0f;
    float zAccumulator = 0.0f;
    uint8_t gestureCounter = 0;
    int8_t gestureState = 0;
    float motionLevel = 0.0f;

    void setDefaults() { *this = AccelerometerSetting(); }

    // The value of axis 0..7 on the +-4000 scale (others 0).
    int16_t getAxis(uint8_t axis, bool proportional);
};

class LuaControl {
public:
    uint32_t appId = 0;
    uint8_t slot = 0;
    FixedString<32> label;
    char shortName[4] = {};
    float value = 0.0f;          // run time, -1..1
    uint8_t mode = 0;            // run time: 0 linear, else exponential
    uint8_t flags = 0;           // bit 0 active
    int32_t transitionTime = 0;  // run time, ms
    float target = 0.0f;         // run time

    // Label emptied and every value zeroed.
    void clear();
};

enum : uint8_t {
    CONTROLSUP_REQ_POS = 0x07,   // "Req-Pos"
    CONTROLSUP_BUTT_MEM = 0x08,  // "Butt-Mem"
};

class ControlSuplement {
public:
    int16_t controlId = 0;  // control id
    int32_t conType = 0;    // "Con-Type"
    uint8_t flags = 0;      // CONTROLSUP_*
    int16_t swOn = 3000;    // "Sw-On"
    int16_t swOff = -3000;  // "Sw-Off"
};

enum : uint8_t {
    COMMAND_ENABLE_SWITCH = 0x01,
    COMMAND_PROPORTIONAL = 0x02,
    COMMAND_CONFIRM = 0x04,
};

// One device command of the model.
class DeviceControlCommand {
public:
    uint32_t deviceId = 0;
    uint16_t addr = 0;
    uint8_t id = 0;
    uint8_t size = 0;
    uint8_t flags = 0;     // COMMAND_*
    uint8_t interval = 0;  // firmware cycles
    int32_t value = 0;
    FixedString<41> text;   // 40 bytes and the terminator
    uint8_t inputType = 0;  // "InputType": 0 control, 1 channel, 2 constant
    SwitchItem control;     // "Control"
    int8_t constant = 0;    // "Const", percent
    uint8_t channel = 0;    // "Ch", 1-based
    // Run time.
    int16_t current = 0;
    uint8_t intervalCount = 0;
    bool confirmRequest = false;
    bool armed = false;
    bool sendPending = false;
    bool switchWasOn = true;  // a switch that is already on does not fire at once

    // Ordered by device id, then address.
    bool operator<(const DeviceControlCommand& o) const
    {
        return deviceId != o.deviceId ? deviceId < o.deviceId : addr < o.addr;
    }
};
