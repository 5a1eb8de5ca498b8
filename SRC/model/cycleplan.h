#pragma once

// The cycle plan of a model: what its per-cycle computation would otherwise look up again in
// every pass. Per servo the function it serves, that function's servo count and the sequencer
// that overrides its output; per function the free mixes it is the slave of; per mix its two
// functions; per pass the airbrake shares, and the trims' values, made again when a trim changed;
// and the curves made ready (function and mix curves, balance curves, the airbrake's elevator
// curve).
//
// The plan keeps the structure it was built from (function codes, mix connections, the geometry
// that sets the servo counts, the sequencers' outputs), and Model::refreshCyclePlan builds it
// again whenever the model's structure differs, at the start of a pass and never within one. A
// servo's entry keeps the servo's code and output, a curve table its points; each is made again
// at its first use after they changed. So every kind of edit counts: a screen's, a load's, a
// test's. The plan is part of the model: it is built and read on the firmware thread only, and
// never allocates.

#include <cstddef>
#include <cstdint>

#include "model/curvetable.h"
#include "model/functioncodes.h"
#include "model/model_flightmode.h"
#include "model/model_function.h"
#include "model/model_mix.h"
#include "model/model_servo.h"
#include "runtime/samebytes.h"

class Model;

// A servo count as the mixes take it.
inline uint8_t servoCountByte(short n)
{
    return static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
}

// The swash ring: the cyclic vector limited to the ring, its direction kept. The swash-plate
// servos of a pass ask with the same vector: computed once for it.
class SwashRing {
public:
    void limit(uint8_t ringValue, int64_t* nick, int64_t* roll);

private:
    // x rounded half away from zero into *rounded, unless x lies too near a half to tell.
    static bool roundsClearly(double x, int64_t* rounded);

    bool known = false;
    uint8_t ring = 0;
    int64_t nickIn = 0, rollIn = 0;
    int64_t nickOut = 0, rollOut = 0;
};

class CyclePlan {
public:
    // The servos a plan holds; a model with more computes without a plan.
    static constexpr int SERVOS = 24;
    static constexpr int SEQUENCERS = 10;

    // What a servo's role operation does, by the code of the function it serves.
    enum RoleKind : uint8_t {
        ROLE_AILERON,
        ROLE_ELEVATOR,
        ROLE_RUDDER,
        ROLE_THROTTLE,
        ROLE_AIRBRAKE,
        ROLE_FLAP,
        ROLE_GEAR,
        ROLE_COLLECTIVE,
        ROLE_PLAIN,  // the value and the mixes as they are
        ROLE_ZERO,   // input 0: a code no role serves
    };

    // A servo's part in the function it serves, fixed by the servo's code, the function's code and
    // the function's servo count.
    struct Role {
        uint8_t kind = ROLE_ZERO;
        int8_t k = 0;       // the role's index among the function's servos
        bool first = true;  // the function's first side, not the mirrored one
        int16_t code = 0;   // the servo code of the role
        int16_t count = 0;  // the function's servo count
    };
    static Role roleOf(int16_t servoCode, int16_t functionCode, short servoCount);

    struct Servo {
        // The structure it was built from.
        int16_t servoCode = 0;
        uint8_t outputIndex = 0;
        // What follows from it.
        int16_t code = 0;       // the function code the servo serves, FUNC_NONE for none
        int8_t function = -1;   // that function's index, -1 without one
        int8_t sequencer = -1;  // the first sequencer overriding the servo's output, -1 none
        Role role;              // its part in the function, with one
        ServoRest rest;         // the servo's stage at rest
        // The servo's stage fades with the other servos of its function (two or more).
        bool sharedFade = false;
        // A throttle servo: a throttle lock holds it where it is.
        bool throttle = false;
        // A servo without function or sequencer whose stage came to rest, with its bytes then:
        // while they stay, its stage (input 0, no fade) leaves it where it is.
        bool idle = false;
        ServoImage idleImage;
        // An earlier servo with the same code (-1 none): in a pass its role operation gives this
        // servo's too.
        int8_t twin = -1;
        // The servo's stage settings for the cycle time, with the bytes and the cycle time they
        // were made for: made again (and the entry checked) when any of them changed.
        ServoSettings settings;
        ServoSettingsImage settingsImage;
        // The servo's balance curve, made again when its points changed.
        BalanceCurve balance;
    };

    struct Mix {
        int16_t master = 0;  // the connection it was built from
        int16_t slave = 0;
        int8_t masterIndex = -1;  // function indices, -1 none
        int8_t slaveIndex = -1;
    };

    // Built for the model's structure. Without a plan (more servos than it holds, a function list a
    // lookup would sort) the cycle looks everything up afresh.
    bool valid = false;
    Servo servos[SERVOS];
    Mix mixes[MAX_MIXES];
    // Bit i: a later servo has servo i as its twin.
    uint32_t twinned = 0;
    // Per function index, bit k: mix k's slave has the function's code.
    uint32_t slaveMixes[MAX_FUNCTIONS] = {};
    // Per function code 0..42: the function's index (-1 none).
    int8_t functionOfCode[FUNC_LAST + 1] = {};
    // Per function index: its servo count as the mixes take it (servoCountByte).
    uint8_t mixServoCounts[MAX_FUNCTIONS] = {};

    // The curves, each made again when its points changed (the functions' with their settings,
    // functionShapes; the mixes' with theirs, mixShapes).
    CurveTable brakeElevatorCurve;

    // Per pass, for the active flight mode: per function index, bit t: trim t acts on the function;
    // the trims' sum on each side (Model::getTrimByFunction) and the mode of the first of them.
    uint8_t trimMasks[MAX_FUNCTIONS] = {};
    int16_t trimSums[MAX_FUNCTIONS][2] = {};
    uint8_t trimModes[MAX_FUNCTIONS] = {};
    // The trim of the function at index j in the pass (Model::getTrimByFunction), setting *mode
    // (when given) to the first trim's mode when any acts on it.
    int trimOf(unsigned j, bool mirrored, TrimMode* mode) const
    {
        if (!trimMasks[j])
            return 0;
        if (mode)
            *mode = static_cast<TrimMode>(trimModes[j]);
        return trimSums[j][mirrored ? 1 : 0];
    }
    // Per pass: the aileron differential's adjust control was read, giving aileronDiffAdjust.
    bool aileronDiffRead = false;
    int aileronDiffAdjust = 0;
    SwashRing swashRing;
    // The swash-plate servos' cosine and sine, each kept with the angle it is for (by the
    // servo's role 0..3); the angle changes only with the swash plate's set-up.
    struct SwashAngle {
        bool known = false;
        int angle = 0;
        int cosine = 0;
        int sine = 0;
    };
    SwashAngle swashAngles[4];
    // The throttle limiter's cap (Model::limitThrottle), kept with the limiter value and the
    // settings' word it was made from: both of a pass's limits and the passes while the limiter
    // rests take it without the expo.
    mutable bool throttleCapKnown = false;
    mutable int16_t throttleCapValue = 0;
    mutable uint64_t throttleCapSettings = 0;
    mutable int64_t throttleCap = 0;
    // Per pass: the swash plate's cyclic vector (nick and roll with their mixes, within the
    // ring), once the pass's first swash-plate servo made it.
    bool cyclicKnown = false;
    int64_t cyclicNick = 0;
    int64_t cyclicRoll = 0;
    // Per pass: the nick's and the roll's trims in the swash plate, with their swash mix, once the
    // pass's first swash-plate servo made them.
    struct SwashTrims {
        bool known = false;
        int64_t share = 0;
    };
    SwashTrims swashTrims[2];
    // Per pass: the collective's input, trims and trim mode in a mixed swash plate, the same for
    // each of its servos; made by the pass's first swash-plate servo, and kept (collectiveKept)
    // unless the collective's trim control follows a servo.
    bool collectiveKept = false;
    uint8_t collectiveMode = 0;
    int64_t collectiveInput = 0;
    int64_t collectivePhysical = 0;
    int64_t collectiveDigital = 0;
    // Per pass: the elevator curve's value at the brake value, the same for every elevator slot.
    bool brakeCurveKnown = false;
    float brakeCurveValue = 0.0f;

    // ---- the servo loop (model_outputs.cpp)
    // The cycle time and the servo count of the last pass through the plan. While both stay, every
    // servo entry's settings are made for that cycle time (a pass asks each entry otherwise).
    struct ServoTiming {
        int32_t dt = INT32_MIN;  // no cycle time before the first pass
        uint32_t count = 0;
        bool same(int16_t cycle, uint32_t servos) const { return cycle == dt && servos == count; }
        void take(int16_t cycle, uint32_t servos)
        {
            dt = cycle;
            count = servos;
        }
    };
    ServoTiming servoTiming;

    // ---- the free mixes' shares in their slaves' servos (model_mixes.cpp)
    // Per pass, per function index: slaveMixes without the mixes whose results in the pass are both
    // 0 (their share in every servo is 0), an aileron's excepted (its differential reads controls).
    uint32_t sharingMixes[MAX_FUNCTIONS] = {};

    // ---- the free mixes' settings (model_mixes.cpp)
    // Per mix: the bytes of its setting in the pass's flight mode before the switch (the intensity,
    // delays, bits and curve the step reads, and the servo shares) and the cycle time, with the
    // delays' limits for that time and the curve made ready; the stage makes it again when any of
    // them differs.
    struct MixShape {
        // Up to the switch, with the padding after the shares and the last curve point: a copy of
        // the setting that changes those only makes the shape again.
        static constexpr int BYTES = 40;
        alignas(16) unsigned char image[BYTES] = {};
        int32_t dt = INT32_MIN;  // no cycle time: never made
        MixDelayLimits limits;
        CurveTable curve;

        bool matches(const FunctionMix& mix, int16_t cycleTime) const
        {
            static_assert(offsetof(FunctionMix, sw) == BYTES, "the setting's bytes before its switch");
            return sameBytes<BYTES>(&mix, image) && dt == cycleTime;
        }
        void build(const FunctionMix& mix, int16_t cycleTime);
    };
    MixShape mixShapes[MAX_MIXES];

    // ---- the function stage's settings (model_cycle.cpp)
    // Per function index: the bytes of its shaping setting that the step reads (the expos, the
    // rates, the dual-rate switch, the delays, the flags and the curve) and the function's code,
    // with what follows from them and the curve made ready; the step makes it again when any of
    // them differs. Unlike the structure above it serves before the plan's check in a pass.
    struct FunctionShape {
        // What the step does besides shaping, by the function's code.
        enum Kind : uint8_t {
            PLAIN,
            GAIN,      // a gyro or governor: the gain controls move the curve
            MIRRORED,  // aileron and rudder: the mirrored side too
            THROTTLE,  // one-sided on a single-direction motor; the helicopter's limiter
        };
        static constexpr int FROM = 6;    // the first byte of the setting it keeps: the expos
        static constexpr int BYTES = 48;  // up to the last curve point
        // The step's own fields first, next to each other.
        uint32_t codeKey = 0;  // the code's 16 bits with bit 16 set; 0 (never made) matches none
        uint8_t kind = PLAIN;
        // An unassigned dual-rate switch reads alike in every pass: the rates in force by it.
        bool fixedRates = false;
        // Otherwise the id of the setting's rates key (shapingstep::PassRates): the id of another
        // shape made from the same key bytes, else one that no shape had before.
        uint64_t ratesId = 0;
        // The delays' per-cycle moves at most (shapingstep::delayStep, shapingstep::moveLimit for
        // none) for cycles of the plan's stepsDt ms.
        int32_t rise = 0;
        int32_t fall = 0;
        bool slews = false;  // a delay on either side: the steps slew the input
        alignas(16) unsigned char image[BYTES] = {};
        FunctionSpec::RatesInForce rates;
        CurveTable curve;

        static uint32_t keyOf(int16_t code) { return static_cast<uint16_t>(code) | 0x10000u; }
        bool matches(const FunctionSpec& f, int16_t code) const
        {
            static_assert(offsetof(FunctionSpec, expos) == FROM
                              && offsetof(FunctionSpec, pointsOut) + sizeof f.pointsOut == FROM + BYTES,
                          "the setting's bytes that the step reads");
            return sameBytes<BYTES>(reinterpret_cast<const unsigned char*>(&f) + FROM, image)
                && codeKey == keyOf(code);
        }
        // Made for setting f of a function with `code`; the curve too with `withCurve`.
        void build(FunctionSpec& f, int16_t code, bool withCurve);
        // The delays' steps of the setting it was made from, for cycles of dt ms.
        void makeSteps(int16_t dt);
    };
    FunctionShape functionShapes[MAX_FUNCTIONS];
    // The dt (ms) of every shape's delay steps; a value no dt has until they are made.
    int32_t stepsDt = INT32_MIN;
    // The last rates id given out.
    uint64_t lastRatesId = 0;

    // ---- the function stage's rates for the mixes' S-DR (model_shapingstep.h, model_mixstep.h)
    // The last rates in force that the function stage of the pass kept (shapingstep::PassRates: a
    // reading that stays until the controls are read again) and their id; id 0 from the pass's
    // start until one is kept.
    struct KeptRates {
        uint64_t id = 0;
        FunctionSpec::RatesInForce in;
    };
    KeptRates stageRates;

    // True when the model has the structure the plan was built from. Inline in cycleplan.cpp, like
    // startPass: Model::refreshCyclePlan is their one caller.
    bool matches(const Model& m) const;
    // Builds the plan for the model's structure (invalid for more servos than it holds).
    void build(Model& m);
    // The entry of servo i, for its code and output (a valid plan checks them at each use).
    void planServo(Model& m, unsigned i);
    // Readies the per-pass values of a valid plan.
    void startPass(const Model& m);

private:
    void sumTrims(unsigned j, const TrimParams* trims);

    // The trims the per-pass trim values were made from (trimsKnown): while they stay, so do those.
    bool trimsKnown = false;
    alignas(16) TrimParams summedTrims[6];

    // The functions have distinct codes in sort order: the lookup by code finds every one.
    bool codesInOrder = false;
    // The structure besides the servos and mixes.
    uint8_t servoTotal = 0;
    uint8_t functionTotal = 0;
    uint8_t mixTotal = 0;
    int16_t functionCodes[MAX_FUNCTIONS] = {};
    int32_t modelType = 0;
    int32_t wingType = 0;
    int32_t tailType = 0;
    int8_t motorCount = 0;
    int8_t airbrakeServos = 0;
    int8_t gearServos = 0;
    uint8_t gyroFlags = 0;
    uint8_t overrides[SEQUENCERS] = {};
};
