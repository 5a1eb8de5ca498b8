/*
 * Puts the current model through random but repeatable runs and condenses what each cycle leaves
 * behind into one number. The shared state is config.model with the trainer, host input and timer
 * globals, which these functions change in place. resetCycleInputs() has to come before
 * buildRandomModel(), since the builder sets trainer inputs, packet timeout and timer button that
 * the reset would wipe again. A run then repeats sweepStep(), the cycle with the returned time,
 * and addCycle(), with applyEdit() between cycles. buildRandomModel() makes its own Rng from the
 * seed, while sweepStep() and applyEdit() draw from one the caller keeps.
 */
#pragma once
// Random models for the per-cycle tests: a seeded generator that fills the current model with
// every kind of setting the cycle reads (functions on every curve type, flight modes on switches,
// free mixes, trims, servos with balance curves, logical switches, sequencers, timers, airbrake,
// snap roll, throttle limiter, swash plate, trainer modes), a sweep of the host controls and cycle
// times, random edits between cycles, and a digest of everything a cycle computed.
//
// The generator draws from its own generator (splitmix64) in a fixed order, so a seed gives the
// same model on every platform and build; changing the order of the draws changes every model.
// So every draw is a statement of its own: the order in which a compiler evaluates the operands
// of one expression or the arguments of one call is its own.

#include <cstdint>
#include <cstring>

#include "model/config.h"
#include "model/freesiximu.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"

namespace cyclerandom {

// A 64-bit counter whose value is scrambled on the way out. The functions below take it by
// reference, so their draws advance one shared sequence; a copy would repeat numbers already due
// elsewhere.
class Rng {
public:
    // The multiplier is odd, so modulo 2^64 two different seeds cannot end up at the same start
    // state. The added constant keeps seed 0 from starting at state 0.
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    // Each call moves the state on by one step, whatever the caller does with the result. One call
    // more or less therefore shifts everything drawn later.
    uint64_t next()
    {
        // The arithmetic is unsigned and wraps by definition, which keeps the sequence equal on
        // every compiler. Because the increment is odd, the state runs through all 2^64 values
        // before it repeats.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Takes one draw even for 0, which is never true, and 100, which is always true. chance(25)
    // holds for the rolls 0 to 24.
    bool chance(int percent) { return range(0, 99) < percent; }
    // Entries are equally likely, so a value listed twice comes up twice as often. The tables
    // below set their weights that way.
    template<class T, size_t N> T pick(const T (&items)[N]) { return items[range(0, int(N) - 1)]; }

private:
    uint64_t state;
};

// The digest of the values of a run: FNV-1a over each value's 64-bit two's complement bytes.
class Digest {
public:
    // The argument widens with its sign before hashing: -1 from an int8_t or an int32_t gives the
    // same eight 0xFF bytes. Changing the width of a signed field thus leaves the digest alone as
    // long as its values stay the same.
    void add(int64_t v)
    {
        uint64_t u = static_cast<uint64_t>(v);
        // Bytes are taken by shifting, lowest first, so the byte order of the host does not
        // matter. The multiplication after each byte makes the result depend on the order of the
        // values too.
        for (int i = 0; i < 8; i++) {
            hash ^= (u >> (8 * i)) & 0xFF;
            hash *= 0x100000001B3ull;
        }
    }
    // Hashes the bit pattern, not the number: 0.0 and -0.0 compare equal but give different
    // digests, and so does a difference in the last bit of the mantissa.
    void addFloat(float f)
    {
        uint32_t bits;
        // memcpy reads the bits without breaking the aliasing rules, as a pointer cast would.
        std::memcpy(&bits, &f, sizeof bits);
        add(bits);
    }
    // Reading does not finish the digest; more values can be added afterwards, so intermediate
    // values can be compared to find the first cycle that differs.
    uint64_t value() const { return hash; }

private:
    // The FNV-1a start value for 64 bits; a digest with nothing added returns it unchanged.
    uint64_t hash = 0xCBF29CE484222325ull;
};

// Host inputs 0..11 are read by the functions, switches and sources of a random model.
constexpr int INPUTS = 12;

// ---- sources ---------------------------------------------------------------------------------

inline SwitchItem randomSource(Rng& r, bool proportionalAllowed)
{
    SwitchItem s(proportionalAllowed, false);
    // One roll splits the sources: 20 % unassigned, 35 % a host input used proportionally or with
    // threshold 4000, 20 % a host input with a drawn threshold, 25 % a source of another kind.
    const int kind = r.range(0, 99);
    if (kind < 20)
        return s;  // unassigned
    if (kind < 55) {
        // The input goes in twice, as its index and as the index plus one: input 0 is passed as 0
        // and 1, input 11 as 11 and 12.
        const int c = r.range(0, INPUTS - 1);
        if (proportionalAllowed) {
            s.setProportionalFunc(static_cast<int8_t>(c), static_cast<int16_t>(c + 1));
            if (r.chance(25))
                s.flags &= ~SWITCH_FULL_RANGE;
        } else {
            s.setSwitchFunc(static_cast<int8_t>(c), static_cast<int16_t>(c + 1), 4000);
        }
        if (r.chance(15))
            s.flags |= SWITCH_REVERSED;
        return s;
    }
    if (kind < 75) {
        const int c = r.range(0, INPUTS - 1);
        // Both ends are listed twice, so four of seven picks put the threshold at an end of the
        // -4000 to 4000 travel.
        static const int16_t positions[] = {-4000, 0, 4000, 4000, -4000, 1500, -2500};
        s.setSwitchFunc(static_cast<int8_t>(c), static_cast<int16_t>(c + 1), r.pick(positions));
        if (r.chance(40))
            s.flags |= SWITCH_THREE_STATE;
        if (r.chance(20))
            s.flags |= SWITCH_REVERSED;
        return s;
    }
    // 24 entries: the bounds of several source ranges, some numbers inside them, and
    // SOURCE_FUNCTION twice, which gives it a chance of 1 in 12. A changed table length changes
    // what every later pick here returns for a seed.
    static const int8_t kinds[] = {SOURCE_LOGIC_FIRST,
                                   1,
                                   2,
                                   5,
                                   SOURCE_TELEMETRY_FIRST,
                                   SOURCE_ACCEL_FIRST,
                                   66,
                                   67,
                                   70,
                                   SOURCE_TIMER,
                                   SOURCE_FUNCTION,
                                   SOURCE_FUNCTION,
                                   SOURCE_SERVO,
                                   SOURCE_FLIGHT_MODE,
                                   SOURCE_SEQUENCER_FIRST,
                                   81,
                                   SOURCE_PPM_FIRST,
                                   SOURCE_TRIM_FIRST,
                                   107,
                                   111,
                                   SOURCE_APP_FIRST,
                                   SOURCE_MAX,
                                   SOURCE_VOICE_FIRST,
                                   120};
    const int8_t k = r.pick(kinds);
    // Kinds without a branch below keep id 0 and take no draw for it, so the number of draws
    // depends on the kind. That is still repeatable, because the kind itself comes from the
    // generator.
    int16_t id = 0;
    if (k == SOURCE_TIMER)
        id = static_cast<int16_t>(r.range(0, 3));
    else if (k == SOURCE_FUNCTION)
        id = static_cast<int16_t>(r.range(0, 14));
    else if (k == SOURCE_SERVO)
        id = static_cast<int16_t>(r.range(-1, 24));
    else if (k == SOURCE_FLIGHT_MODE)
        id = static_cast<int16_t>(r.range(1, 4));
    // 0 is listed twice, so two of seven thresholds sit exactly at the centre.
    static const int16_t thresholds[] = {0, 0, 2000, -2000, 4000, -4000, 100};
    s.setSpecialFunc(k, r.pick(thresholds), id);
    // With proportionalAllowed false the && stops before the draw. Changing that argument at a
    // call therefore also shifts the draws that follow it.
    if (proportionalAllowed && r.chance(50))
        s.flags |= SWITCH_PROPORTIONAL;
    if (r.chance(20))
        s.flags &= ~SWITCH_FULL_RANGE;
    if (r.chance(15))
        s.flags |= SWITCH_REVERSED;
    return s;
}

// ---- curves ----------------------------------------------------------------------------------

// Points of a curve as the editors and the file leave them: mostly ascending x, now and then out
// of order or with repeated x; y anywhere in the file's range.
inline void randomPoints(Rng& r, int8_t* xs, int8_t* ys)
{
    // Shapes 0 to 2 use the even grid -100, -75 and so on to 100; 3 to 5 shift each x by up to 12;
    // 6 and 7 scatter x freely; 8 and 9 repeat x. With steps of 25 and shifts of at most 12,
    // neighbours stay at least 1 apart, so shapes below 6 are strictly ascending.
    const int shape = r.range(0, 9);
    for (int i = 0; i < 9; i++) {
        if (shape < 6)
            xs[i] = static_cast<int8_t>(-100 + 25 * i + (shape < 3 ? 0 : r.range(-12, 12)));
        else if (shape < 8)
            xs[i] = static_cast<int8_t>(r.range(-125, 125));
        else
            xs[i] = static_cast<int8_t>(-100 + 50 * (i / 2));  // repeated x
        // The chance is drawn first and the value only when it fails, so a zero point costs one
        // draw and another point two.
        ys[i] = static_cast<int8_t>(r.chance(10) ? 0 : r.range(-125, 125));
    }
    // A straight line through repeated x: i / 2 makes the x values -100, -100, -50, -50, 0, 0, 50,
    // 50, 100, and y becomes -50, -50, -25, -25 and so on to 50. The y values drawn above are
    // discarded, but their draws have been spent.
    if (shape == 9) {
        for (int i = 0; i < 9; i++)
            ys[i] = static_cast<int8_t>(xs[i] / 2);
    }
}

// Gives 0 to 12 in 97 of 100 cases and otherwise the number just below or just above that range,
// so code that uses the type as an index meets both edges.
inline int32_t randomCurveType(Rng& r)
{
    if (r.chance(3))
        return r.chance(50) ? -1 : 13;  // a damaged file
    return r.range(0, 12);
}

// ---- records ---------------------------------------------------------------------------------

inline void randomSpec(Rng& r, FunctionSpec& s)
{
    // functionId is not touched anywhere in here, so a spec keeps the function it belongs to while
    // its settings change.
    for (int8_t& t : s.phTrim)
        t = static_cast<int8_t>(r.chance(60) ? 0 : r.range(-125, 125));
    for (int8_t& e : s.expos)
        e = static_cast<int8_t>(r.chance(40) ? 0 : r.range(-100, 100));
    for (int8_t& d : s.dualRate)
        d = static_cast<int8_t>(r.chance(40) ? 100 : r.range(0, 125));
    s.drSwitch = randomSource(r, true);
    s.delayPos = static_cast<uint8_t>(r.chance(60) ? 0 : r.range(1, 30));
    s.delayNeg = static_cast<uint8_t>(r.chance(60) ? 0 : r.range(1, 30));
    // Any combination of the low four flag bits; the assignment clears the upper four.
    s.flags = static_cast<uint8_t>(r.range(0, 15));
    s.curveType = randomCurveType(r);
    randomPoints(r, s.pointsIn, s.pointsOut);
}

// Builds a complete mix without saying what it connects: master and slave are given separately to
// addMix(), or stay as they are when only the settings are replaced.
inline FunctionMix randomMix(Rng& r)
{
    FunctionMix m;
    m.intensity = static_cast<int8_t>(r.range(-100, 100));
    m.delayP = static_cast<uint8_t>(r.chance(50) ? 0 : r.range(1, 20));
    m.delayN = static_cast<uint8_t>(r.chance(50) ? 0 : r.range(1, 20));
    m.delaySwP = static_cast<uint8_t>(r.chance(50) ? 0 : r.range(1, 20));
    m.delaySwN = static_cast<uint8_t>(r.chance(50) ? 0 : r.range(1, 20));
    // All eight bits are random, so combinations an editor might not offer occur as well.
    m.bits = static_cast<uint8_t>(r.range(0, 255));
    // The two outputs of an index are drawn one after the other. Splitting this into two loops
    // would give other values for the same seed.
    for (int i = 0; i < 4; i++) {
        m.sOutput[i] = static_cast<int8_t>(r.chance(50) ? 100 : r.range(0, 125));
        m.sOutputN[i] = static_cast<int8_t>(r.chance(50) ? 100 : r.range(0, 125));
    }
    m.curveType = randomCurveType(r);
    m.smoothCurve = static_cast<uint8_t>(r.range(0, 1));
    randomPoints(r, m.pointsIn, m.pointsOut);
    m.sw = randomSource(r, true);
    return m;
}

// Reads m.functions, so the functions have to be in the model before the trims are drawn.
inline void randomTrim(Rng& r, TrimParams& t, const Model& m)
{
    // 30 % of the trims get function 0, 50 % a function the model has, 20 % any code from 1 to 42,
    // present or not. Without functions the middle case falls through to the last, which then
    // takes 70 %.
    const int choice = r.range(0, 9);
    if (choice < 3)
        t.function = 0;
    else if (choice < 8 && m.functions.count)
        t.function = m.functions.data[r.range(0, m.functions.count - 1)].code;
    else
        t.function = static_cast<int16_t>(r.range(1, 42));
    t.value = static_cast<int8_t>(r.range(-100, 100));
    t.stored = static_cast<int8_t>(r.chance(70) ? 0 : r.range(-100, 100));
    t.step = static_cast<int8_t>(r.range(1, 10));
    t.maxPos = static_cast<uint8_t>(r.range(0, 100));
    t.maxNeg = static_cast<uint8_t>(r.range(0, 100));
    t.modeGroup = static_cast<uint8_t>(r.range(0, 63));
}

inline void randomCurveData(Rng& r, CurveData& c)
{
    c.type = randomCurveType(r);
    randomPoints(r, c.pointsIn, c.pointsOut);
}

// Fills the lists only as far as they already reach and adds no entries, so functions and mixes
// come first. The flight mode's own switch is left to the caller.
inline void randomFlightModeSettings(Rng& r, FlightMode& fm, const Model& m)
{
    fm.delay = static_cast<int16_t>(r.chance(50) ? 0 : r.range(1, 20));
    for (unsigned i = 0; i < fm.functionSpecs.count; i++) {
        // A spec that is passed over keeps what it had: for a copied flight mode those are the
        // settings taken from the first one.
        if (r.chance(70))
            randomSpec(r, fm.functionSpecs.data[i]);
    }
    for (unsigned i = 0; i < fm.mixValues.count; i++) {
        if (r.chance(60))
            fm.mixValues.data[i] = randomMix(r);
    }
    for (TrimParams& t : fm.trims)
        randomTrim(r, t, m);
    for (SwitchItem& s : fm.trimControls)
        s = randomSource(r, true);
    for (int i = 0; i < 4; i++) {
        fm.aDiffPos[i] = static_cast<int8_t>(r.range(0, 125));
        fm.aDiffNeg[i] = static_cast<int8_t>(r.range(0, 125));
    }
    fm.aDiffVal = static_cast<int8_t>(r.range(-100, 100));
    fm.aDiffSwitch = randomSource(r, true);
    // Depends on modelType, which has to be set before this runs. A helicopter gets the throttle
    // limiter values, the other types the brake mix; the field not chosen keeps its earlier
    // values.
    if (m.modelType == MODEL_HELI) {
        fm.thrLim.rangeP = static_cast<uint8_t>(r.range(0, 125));
        fm.thrLim.rangeN = static_cast<uint8_t>(r.range(0, 125));
        fm.thrLim.delayP = static_cast<uint8_t>(r.range(0, 20));
        fm.thrLim.delayN = static_cast<uint8_t>(r.range(0, 20));
        fm.thrLim.expo = static_cast<int8_t>(r.range(-100, 100));
    } else {
        for (int16_t& b : fm.brakeMix)
            b = static_cast<int16_t>(r.chance(40) ? 0 : r.range(-200, 200));
    }
    fm.brakeSwitch = randomSource(r, true);
    fm.brakeDelayP = static_cast<uint8_t>(r.range(0, 20));
    fm.brakeDelayN = static_cast<uint8_t>(r.range(0, 20));
    fm.brakeOffset = static_cast<int8_t>(r.chance(60) ? 0 : r.range(-100, 100));
    for (int8_t& d : fm.brakeDiff)
        d = static_cast<int8_t>(r.range(-100, 100));
    fm.brakeSmooth = static_cast<uint8_t>(r.range(0, 1));
    randomCurveData(r, fm.brakeElevCurve);
    fm.brakeAdjustSwitch = randomSource(r, true);
    for (int8_t& a : fm.brakeAdjust)
        a = static_cast<int8_t>(r.chance(50) ? 0 : r.range(-100, 100));
    SnapRoll& sr = fm.snapRoll;
    sr.mode = static_cast<uint8_t>(r.range(0, 1));
    // The snap roll switches are drawn with false and so cannot become proportional, unlike the
    // controls around them.
    sr.masterSwitch = randomSource(r, false);
    for (int d = 0; d < 4; d++) {
        sr.aileron[d] = static_cast<int8_t>(r.range(-125, 125));
        sr.elevator[d] = static_cast<int8_t>(r.range(-125, 125));
        sr.rudder[d] = static_cast<int8_t>(r.range(-125, 125));
        sr.delayPos[d] = static_cast<uint8_t>(r.range(0, 20));
        sr.delayNeg[d] = static_cast<uint8_t>(r.range(0, 20));
        sr.directionSwitches[d] = randomSource(r, false);
    }
    for (SwitchItem& g : fm.gyroControls)
        g = randomSource(r, true);
    for (SwitchItem& g : fm.governorControls)
        g = randomSource(r, true);
    for (int8_t& v : fm.vtailDeltaAilv)
        v = static_cast<int8_t>(r.range(-100, 100));
}

inline void randomServo(Rng& r, ModelServo& s)
{
    // 30 % of the servos get -1 or 256, 50 % a code from 257 to 311, 20 % a code from 1 to 42. The
    // last group is drawn without looking at which functions the model has.
    const int choice = r.range(0, 9);
    if (choice < 3)
        s.servoCode = static_cast<int16_t>(r.chance(50) ? -1 : 256);
    else if (choice < 8)
        s.servoCode = static_cast<int16_t>(r.range(257, 311));
    else
        s.servoCode = static_cast<int16_t>(r.range(1, 42));
    s.middle = static_cast<int16_t>(r.chance(60) ? 0 : r.range(-200, 200));
    s.maxPositive = static_cast<int16_t>(r.chance(50) ? 100 : r.range(0, 150));
    // The negative side is stored with its sign, so the range runs from -150 to 0. Travel and
    // limit are drawn independently: a travel of 150 may meet a limit of 60.
    s.maxNegative = static_cast<int16_t>(r.chance(50) ? -100 : r.range(-150, 0));
    s.maxPositiveLimit = static_cast<int16_t>(r.chance(50) ? 125 : r.range(0, 200));
    s.maxNegativeLimit = static_cast<int16_t>(r.chance(50) ? -125 : r.range(-200, 0));
    s.delayPositive = static_cast<int16_t>(r.chance(70) ? 0 : r.range(1, 30));
    s.delayNegative = static_cast<int16_t>(r.chance(70) ? 0 : r.range(1, 30));
    // In the other 60 % the curve keeps its present values and its draws are skipped.
    if (r.chance(40)) {
        for (int8_t& p : s.curve)
            p = static_cast<int8_t>(r.chance(50) ? 0 : r.range(-100, 100));
    }
    if (r.chance(20))
        s.flags |= SERVO_REVERSED;
    if (r.chance(5))
        s.startServoTest(static_cast<int16_t>(r.range(1, 30)));
}

inline void randomLogicSwitch(Rng& r, LogicSwitch& ls)
{
    ls.input1 = randomSource(r, true);
    ls.input2 = randomSource(r, true);
    const int condition1 = r.range(0, 6);
    const int condition2 = r.range(0, 6);
    // Two conditions share one byte, the first in the low four bits: 3 and 5 give 3 | 5 << 4 =
    // 0x53. The shift binds tighter than the |, and 6 as the largest value fits its half.
    ls.conditions = static_cast<uint8_t>(condition1 | condition2 << 4);
    ls.value1 = static_cast<int16_t>(r.range(-4000, 4000));
    ls.value2 = static_cast<int16_t>(r.range(-4000, 4000));
    ls.logicType = r.range(0, 8);
    ls.upTime = static_cast<int8_t>(r.chance(50) ? 0 : r.range(1, 20));
    ls.downTime = static_cast<int8_t>(r.chance(50) ? 0 : r.range(1, 20));
    const int upType = r.range(0, 2);
    const int downType = r.range(0, 2);
    // Packed like the conditions: type 2 for up and 1 for down give 0x12.
    ls.delayTypes = static_cast<uint8_t>(upType | downType << 4);
    // Sets just this bit and leaves the others, while conditions and delayTypes are overwritten
    // whole.
    ls.flags |= LOGIC_ENABLED;
}

inline void randomSequencer(Rng& r, Sequencer& s)
{
    s.sw = randomSource(r, false);
    s.flags = static_cast<uint8_t>(r.range(0, 7));
    // Points are added to those already there, and none may be drawn at all. Times are neither
    // sorted nor unique here, so insertPoint() meets late, early and equal times.
    for (int n = r.range(0, 5); n > 0; n--) {
        // time is fixed before the call because the value, drawn in the argument list, is a second
        // draw.
        const int time = r.range(1, 60);
        s.insertPoint(static_cast<unsigned short>(time), static_cast<signed char>(r.range(-100, 100)));
    }
    for (int n = r.range(0, 4); n > 0; n--) {
        const int time = r.range(1, 60);
        s.insertPointBack(static_cast<unsigned short>(time), static_cast<signed char>(r.range(-100, 100)));
    }
    s.override = static_cast<uint8_t>(r.chance(50) ? 0 : r.range(1, 24));
}

// Function codes a random model draws from: the ones the output stage treats apart more often.
inline int16_t randomFunctionCode(Rng& r)
{
    // 30 entries; 1, 2, 3, 4, 6 and 10 stand twice and so have a chance of 1 in 15 each, the
    // others 1 in 30.
    static const int16_t codes[] = {1,  1,  2,  2,  3,  3,  4,  4,  5,  6,  6,  7,  8,  9,  10,
                                    10, 11, 12, 13, 14, 15, 16, 29, 31, 32, 33, 34, 35, 37, 41};
    return r.pick(codes);
}

// ---- the model -------------------------------------------------------------------------------

// The firmware-wide state a cycle reads besides the model, at the values every run starts from.
inline void resetCycleInputs(const Control& controls)
{
    // This assignment replaces the whole control set, so the types of inputs 8 to 11 are set after
    // it; the other way round they would be overwritten.
    config.control = controls;
    for (int i = 8; i < INPUTS; i++)
        config.control.items[i].type = CONTROL_SWITCH3;
    resetHostPositions();
    // A newly constructed object drops what an earlier run left in the sensor; otherwise the
    // result would depend on the runs before it.
    imu = FreeSixIMU();
    TeacherActive = false;
    timerButtonState = 0;
    packetTimeout2 = 5000;
    PPMInputsTimeout = 0;
    std::memset(studentInputs, 0, sizeof studentInputs);
    std::memset(PPMInputs, 0, sizeof PPMInputs);
    // addCycle() hashes the size of this log, so entries left from an earlier run would change the
    // digest.
    StandInLog::clear();
}

// Fills the current model with random settings from `seed`; also the trainer inputs and mode.
inline void buildRandomModel(uint64_t seed)
{
    Rng r(seed);
    // A reference to the current model: what follows changes it in place, and nothing is handed
    // back.
    Model& m = config.model;
    {
        // Whatever the draws below leave alone keeps the value of a new model and not that of the
        // previous seed. The block ends the temporary's life as soon as it has been copied.
        Model fresh(24);
        m = fresh;
    }
    // Three of seven models are MODEL_AERO and two MODEL_HELI. The type is drawn this early
    // because the flight mode settings depend on it.
    static const int32_t types[]
        = {MODEL_AERO, MODEL_AERO, MODEL_AERO, MODEL_HELI, MODEL_HELI, MODEL_GENERAL, MODEL_COPTER};
    m.modelType = r.pick(types);
    m.wingType = r.range(0, 7);
    m.tailType = r.range(0, 5);
    m.motorCount = static_cast<int8_t>(r.range(0, 4));
    m.airbrakeServos = static_cast<int8_t>(r.range(0, 2));
    m.gearServos = static_cast<int8_t>(r.range(0, 2));
    m.gyroFlags = static_cast<uint8_t>(r.range(0, 255));
    m.heli = static_cast<uint8_t>(r.range(0, 1));
    m.swashType = r.range(0, 3);
    for (int8_t& l : m.leverLengths)
        l = static_cast<int8_t>(r.range(0, 100));
    m.swashAileron = static_cast<int8_t>(r.range(-100, 100));
    m.swashElevator = static_cast<int8_t>(r.range(-100, 100));
    m.swashCollective = static_cast<int8_t>(r.range(-100, 100));
    m.servoAngle = static_cast<uint8_t>(r.range(0, 180));
    m.servoRotation = static_cast<int8_t>(r.range(-90, 90));
    m.swashRingValue = static_cast<uint8_t>(r.range(20, 150));
    m.mixModeFlags = static_cast<uint8_t>(r.range(0, 15));
    if (r.chance(50))
        m.modelFlags &= ~MODEL_MOTOR_SINGLE_DIRECTION;
    if (r.chance(30))
        m.modelFlags |= MODEL_TRIM_FORM_OPEN;
    if (r.chance(5))
        m.modelFlags |= MODEL_THROTTLE_LOCK;

    // Functions, then the settings of flight mode 1 copied into the others.
    for (int n = r.range(0, 11); n > 0; n--) {
        ModelFunction f;
        f.code = randomFunctionCode(r);
        // The chance is drawn only for a code the model already has. Nine of ten such repeats are
        // dropped; the tenth goes on to addFunction(), so its answer to a duplicate is exercised
        // too.
        if (m.hasFunction(f.code) && r.chance(90))
            continue;
        f.control = randomSource(r, true);
        if (r.chance(25))
            f.trimControl = randomSource(r, true);
        f.trimMax = static_cast<int8_t>(r.range(-100, 100));
        f.flags = static_cast<uint8_t>(r.range(0, 31));
        f.trainerValue = static_cast<int8_t>(r.range(-100, 100));
        // Drawn before the function is added, so the sequence stays the same whether or not
        // addFunction() succeeds.
        const int8_t channel = static_cast<int8_t>(r.range(0, 8));
        // The channel goes into the list's own entry, found by its code, because the new function
        // need not be the last one.
        if (m.addFunction(f) == 0)
            m.functions.data[m.getFunctionIndexById(f.code)].trainerChannel = channel;
    }
    for (int n = r.range(0, 8); n > 0; n--) {
        // Master, slave and settings are separate draws ahead of addMix(), leaving a single draw
        // in its arguments.
        const int16_t master = r.chance(15) ? FUNCTION_BUTTERFLY : randomFunctionCode(r);
        const int16_t slave = randomFunctionCode(r);
        const FunctionMix settings = randomMix(r);
        m.addMix(settings, master, slave, r.chance(50));
    }
    // Comes after the functions and mixes, since the trims pick from the functions and the loops
    // run over the lists' current lengths.
    randomFlightModeSettings(r, m.flightModes[0], m);
    for (int n = r.range(0, 3); n > 0; n--)
        m.copyFlightMode(0);
    // Starts at 1: the first flight mode is given no switch here. The others each draw one, and
    // about 40 % of them otherwise remain copies of the first.
    for (int i = 1; i < m.flightModeCount; i++) {
        FlightMode& fm = m.flightModes[i];
        fm.sw = randomSource(r, false);
        if (r.chance(60))
            randomFlightModeSettings(r, fm, m);
    }
    // Now and then a flight mode out of step with the lists, as a damaged file leaves one.
    if (r.chance(5) && m.flightModes[0].mixValues.count)
        m.flightModes[0].mixValues.removeLast();
    // chance() stands to the left of the &&, so the draw is made for an empty list as well. Only
    // the first flight mode is shortened; code that pairs functions and specs by index has to
    // check the length of the specs.
    if (r.chance(5) && m.flightModes[0].functionSpecs.count)
        m.flightModes[0].functionSpecs.removeLast();

    for (unsigned i = 0; i < m.servos.count; i++)
        randomServo(r, m.servos.data[i]);
    // Up to eight fills over the entries 0 to 7, which have to exist. An entry may be hit twice,
    // and the later fill then wins.
    for (int n = r.range(0, 8); n > 0; n--)
        randomLogicSwitch(r, m.logSwitches.data[r.range(0, 7)]);
    // The same sequencer can be drawn more than once and then collects the points of each round,
    // while its switch, flags and override come from the last one.
    for (int n = r.range(0, 3); n > 0; n--)
        randomSequencer(r, m.sequence[r.range(0, 3)]);
    for (int n = r.range(0, 3); n > 0; n--) {
        Timer t;
        // Gives 0, 60000 or 120000, so start and destination are equal in a third of the cases.
        t.initTime = r.range(0, 2) * 60000;
        t.destTime = r.range(0, 2) * 60000;
        t.type = static_cast<uint8_t>(r.range(0, 2));
        t.startSwitch = randomSource(r, false);
        t.resetSwitch = r.chance(20) ? randomSource(r, false) : SwitchItem();
        t.modeBinding = static_cast<int8_t>(r.range(-1, 2));
        m.addTimer(t);
    }
    m.throttleCutSwitch = r.chance(30) ? randomSource(r, false) : SwitchItem(false, true);
    m.throttleCutValue = static_cast<int16_t>(r.range(-4000, 0));
    m.throttleIdleSwitch = r.chance(30) ? randomSource(r, false) : SwitchItem(false, true);
    m.throttleIdleValue = static_cast<int16_t>(r.range(-100, 100));
    if (r.chance(30))
        m.autotrimSwitch = randomSource(r, false);
    m.trainerSwitch = randomSource(r, false);
    for (TrainerSwitch& t : m.trSwitches) {
        t.sw = r.chance(50) ? randomSource(r, true) : SwitchItem(true, true);
        t.enable = static_cast<uint8_t>(r.range(0, 1));
        t.channel = static_cast<int8_t>(r.range(0, 8));
    }

    // Four of the seven entries are TRAINER_OFF; each other mode listed has a chance of 1 in 7.
    static const int32_t trainers[] = {TRAINER_OFF,     TRAINER_OFF,         TRAINER_OFF,    TRAINER_OFF,
                                       TRAINER_TEACHER, TRAINER_TEACHER_PPM, TRAINER_STUDENT};
    config.trainerMode = r.pick(trainers);
    // Replaces the 5000 that resetCycleInputs() has set: 70 % of the models start with 100, the
    // rest stay at 5000.
    packetTimeout2 = static_cast<uint16_t>(r.chance(70) ? 100 : 5000);
    for (int16_t& s : studentInputs)
        s = static_cast<int16_t>(r.range(-4000, 4000));
    for (int16_t& p : PPMInputs)
        p = static_cast<int16_t>(r.range(-4000, 4000));

    // Six of ten models start in state 4, the state a model copy is also put into by applyEdit();
    // 0 to 3 get one in ten each.
    static const int32_t runStates[] = {4, 4, 4, 4, 4, 4, 0, 1, 2, 3};
    m.runState = r.pick(runStates);
    if (r.chance(10) && m.functions.count)
        m.heldFunction = m.functions.data[r.range(0, m.functions.count - 1)].code;
    if (r.chance(10))
        m.throttleStartCount = 10;
    if (r.chance(40))
        timerButtonState = 1;
}

// The host positions and cycle time of the next cycle: each input moves now and then, to an end,
// the centre or anywhere.
inline short sweepStep(Rng& r)
{
    // An input that is not moved keeps its position from the cycle before. With 12 inputs at 35 %
    // about four move per call.
    for (int i = 0; i < INPUTS; i++) {
        if (!r.chance(35))
            continue;
        static const int16_t stops[] = {-4000, -4000, 0, 4000, 4000};
        // Half of the moves go to a stop, the others anywhere. Only the chosen side of the ?: is
        // evaluated, so a move costs two draws after its 35 % roll.
        setHostPosition(i, static_cast<int16_t>(r.chance(50) ? r.pick(stops) : r.range(-4000, 4000)));
    }
    // 20 has five of nine entries; 1, 7, 33 and 200 bring in much shorter and longer cycles, which
    // delays and timers have to cope with.
    static const short times[] = {20, 20, 20, 20, 20, 1, 7, 33, 200};
    return r.pick(times);
}

// ---- edits -----------------------------------------------------------------------------------

// The kinds of edit the set-up and fine-tuning screens make, each on the current model.
enum EditKind {
    EDIT_SERVO_CODE,
    EDIT_ADD_FUNCTION,
    EDIT_DELETE_FUNCTION,
    EDIT_SWAP_FUNCTIONS,
    EDIT_ADD_MIX,
    EDIT_COPY_MIX,
    EDIT_DELETE_MIX,
    EDIT_MIX_CONNECTION,
    EDIT_COPY_FLIGHT_MODE,
    EDIT_DELETE_FLIGHT_MODE,
    EDIT_SWAP_FLIGHT_MODES,
    EDIT_RESET_FLIGHT_MODES,
    EDIT_FLIGHT_MODE_SWITCH,
    EDIT_FUNCTION_CURVE,
    EDIT_FUNCTION_RATES,
    EDIT_MIX_SETTINGS,
    EDIT_TRIM_FUNCTION,
    EDIT_TRIM_STEP,
    EDIT_SEQUENCER_OUTPUT,
    EDIT_GEOMETRY,
    EDIT_SERVO_SETTINGS,
    EDIT_MODEL_COPY,
    EDIT_CLEAR_FUNCTIONS,
    EDIT_APPEND_FUNCTION,
    // Not an edit but the number of kinds, 24 now: a draw from 0 to EDIT_KINDS - 1 reaches each of
    // them. New kinds go before it.
    EDIT_KINDS,
};

// One edit of `kind` with random details.
inline void applyEdit(Rng& r, EditKind kind)
{
    Model& m = config.model;
    // Drawn for every kind, also for those that do not use it. There has to be at least one flight
    // mode: range(0, -1) would take a remainder by zero.
    FlightMode& fm = m.flightModes[r.range(0, m.flightModeCount - 1)];
    // -1 marks an empty function list; the cases that use the index test for it first.
    const int functionIndex = m.functions.count ? r.range(0, m.functions.count - 1) : -1;
    switch (kind) {
    case EDIT_SERVO_CODE: {
        // Needs at least one servo, as there is no check for an empty list.
        ModelServo& s = m.servos.data[r.range(0, m.servos.count - 1)];
        s.servoCode = static_cast<int16_t>(r.range(257, 311));
        break;
    }
    case EDIT_ADD_FUNCTION: {
        ModelFunction f;
        f.code = randomFunctionCode(r);
        f.control = randomSource(r, true);
        // Duplicates are not filtered here, and the result is ignored: a refused function is a
        // valid outcome of this edit.
        m.addFunction(f);
        break;
    }
    case EDIT_DELETE_FUNCTION:
        if (functionIndex >= 0)
            m.deleteFunction(m.functions.data[functionIndex].code);
        break;
    case EDIT_SWAP_FUNCTIONS:
        // The function assignment gives a function another code and sorts the list again.
        if (functionIndex >= 0) {
            int16_t code = randomFunctionCode(r);
            // A code already in use is skipped, so this edit does not create a second function
            // with the same code.
            if (!m.hasFunction(code)) {
                m.functions.data[functionIndex].code = code;
                // The spec at the same index in each flight mode gets the new code as well, or
                // function and settings would no longer match. This has to happen before the sort,
                // after which the index may point to another function.
                for (int f = 0; f < m.flightModeCount; f++) {
                    // A flight mode may hold fewer specs than there are functions, because
                    // buildRandomModel() sometimes removes the last one.
                    if (static_cast<unsigned>(functionIndex) < m.flightModes[f].functionSpecs.count)
                        m.flightModes[f].functionSpecs.data[functionIndex].functionId = code;
                }
                m.sortFunctions();
            }
        }
        break;
    case EDIT_ADD_MIX: {
        const FunctionMix settings = randomMix(r);
        const int16_t master = randomFunctionCode(r);
        const int16_t slave = randomFunctionCode(r);
        m.addMix(settings, master, slave, r.chance(50));
        break;
    }
    case EDIT_COPY_MIX:
        if (m.mixesMain.count)
            m.copyMix(r.range(0, m.mixesMain.count - 1));
        break;
    case EDIT_DELETE_MIX:
        if (m.mixesMain.count)
            m.deleteMix(r.range(0, m.mixesMain.count - 1));
        break;
    case EDIT_MIX_CONNECTION:
        if (m.mixesMain.count) {
            FunctionMixDest& d = m.mixesMain.data[r.range(0, m.mixesMain.count - 1)];
            // The reference selects which end to change. The new code may be the same as the other
            // end, or a function the model does not have.
            int16_t& end = r.chance(50) ? d.master : d.slave;
            end = randomFunctionCode(r);
        }
        break;
    case EDIT_COPY_FLIGHT_MODE:
        // The new switch goes to the last flight mode, where the copy is expected, and only after
        // a return value of 0. On failure the switch is not drawn, and the existing last mode
        // keeps its own.
        if (m.copyFlightMode(r.range(0, m.flightModeCount - 1)) == 0)
            m.flightModes[m.flightModeCount - 1].sw = randomSource(r, false);
        break;
    case EDIT_DELETE_FLIGHT_MODE:
        // The range starts at 1, so the first flight mode is not deleted and the count stays at
        // least 1, which the draw at the top of this function needs.
        if (m.flightModeCount > 1)
            m.deleteFlightMode(r.range(1, m.flightModeCount - 1));
        break;
    case EDIT_SWAP_FLIGHT_MODES: {
        // The first index is fixed before the call, as the second is drawn in its arguments. Both
        // may be the same, which asks for a swap of a mode with itself.
        const int a = r.range(0, m.flightModeCount - 1);
        m.swapFlightModes(a, r.range(0, m.flightModeCount - 1));
        break;
    }
    case EDIT_RESET_FLIGHT_MODES:
        m.resetFlightModes();
        break;
    case EDIT_FLIGHT_MODE_SWITCH:
        fm.sw = randomSource(r, false);
        break;
    case EDIT_FUNCTION_CURVE:
        // The parts are drawn separately, so about one edit in eight changes nothing: 0.5 * 0.5 *
        // 0.7 * 0.7 is 0.1225.
        if (fm.functionSpecs.count) {
            FunctionSpec& s = fm.functionSpecs.data[r.range(0, fm.functionSpecs.count - 1)];
            if (r.chance(50))
                s.curveType = randomCurveType(r);
            if (r.chance(50)) {
                int8_t& point = s.pointsOut[r.range(0, 8)];
                point = static_cast<int8_t>(r.range(-125, 125));
            }
            // The new x ignores its neighbours, so a curve that was ascending can end up out of
            // order.
            if (r.chance(30)) {
                int8_t& point = s.pointsIn[r.range(0, 8)];
                point = static_cast<int8_t>(r.range(-125, 125));
            }
            if (r.chance(30))
                s.flags ^= SPEC_SMOOTH_CURVE;
        }
        break;
    case EDIT_FUNCTION_RATES:
        if (fm.functionSpecs.count) {
            FunctionSpec& s = fm.functionSpecs.data[r.range(0, fm.functionSpecs.count - 1)];
            // Four named values keep the order of the draws fixed; only the last argument is drawn
            // within the call.
            const int8_t drNeg = static_cast<int8_t>(r.range(0, 125));
            const int8_t drPos = static_cast<int8_t>(r.range(0, 125));
            const int8_t expoNeg = static_cast<int8_t>(r.range(-100, 100));
            const int8_t expoPos = static_cast<int8_t>(r.range(-100, 100));
            s.setRawDrExpo(drNeg, drPos, expoNeg, expoPos, r.range(0, 2));
            if (r.chance(50))
                s.drSwitch = randomSource(r, true);
            // The mask is never 0, so at least one of the low four flags flips.
            if (r.chance(30))
                s.flags ^= static_cast<uint8_t>(r.range(1, 15));
        }
        break;
    case EDIT_MIX_SETTINGS:
        if (fm.mixValues.count)
            fm.mixValues.data[r.range(0, fm.mixValues.count - 1)] = randomMix(r);
        break;
    case EDIT_TRIM_FUNCTION:
        randomTrim(r, fm.trims[r.range(0, 5)], m);
        break;
    case EDIT_TRIM_STEP:
        // The trim keys, with the copy into the flight modes of the trim's group.
        if (r.chance(50))
            m.trimUp(static_cast<short>(r.range(0, 5)));
        else
            m.trimDown(static_cast<short>(r.range(0, 5)));
        break;
    case EDIT_SEQUENCER_OUTPUT: {
        // Reaches all of 0 to 9, while buildRandomModel() fills only 0 to 3, so an override can
        // land on a sequencer without points.
        Sequencer& s = m.sequence[r.range(0, 9)];
        s.override = static_cast<uint8_t>(r.range(0, 24));
        break;
    }
    case EDIT_GEOMETRY:
        m.wingType = r.range(0, 7);
        m.tailType = r.range(0, 5);
        m.motorCount = static_cast<int8_t>(r.range(0, 4));
        // The type changes while functions, mixes and flight mode settings stay, so the cycle
        // meets settings drawn for another type of model.
        if (r.chance(30))
            m.modelType = r.range(1, 4);
        break;
    case EDIT_SERVO_SETTINGS: {
        ModelServo& s = m.servos.data[r.range(0, m.servos.count - 1)];
        // Index 12 is the last one used, so the balance curve needs at least 13 points.
        int8_t& point = s.curve[r.range(0, 12)];
        point = static_cast<int8_t>(r.range(-100, 100));
        if (r.chance(30))
            s.flags ^= SERVO_REVERSED;
        break;
    }
    case EDIT_MODEL_COPY: {
        // A model made current again, as a load or the model selection does.
        Model copy(m);
        m = copy;
        // Set after the assignment, so the next cycle starts from 4 whatever state the copy
        // carried.
        m.runState = 4;
        break;
    }
    case EDIT_CLEAR_FUNCTIONS:
        // The model may now be without functions; later calls then find functionIndex at -1 until
        // one is added.
        m.clearFunctions();
        break;
    case EDIT_APPEND_FUNCTION: {
        // A function appended as it stands, with its settings: the list is no longer sorted, and
        // the first lookup in it sorts it.
        ModelFunction f;
        f.code = randomFunctionCode(r);
        f.control = randomSource(r, true);
        // Specs are appended only when the function itself was, or the lists in the flight modes
        // would grow past the function list.
        if (m.functions.append(f) == 0) {
            for (int i = 0; i < m.flightModeCount; i++) {
                // Made anew for each flight mode with the function's code, so the settings differ
                // between modes while the code agrees.
                FunctionSpec s(f.code);
                randomSpec(r, s);
                m.flightModes[i].functionSpecs.append(s);
            }
        }
        break;
    }
    // EDIT_KINDS ends here and changes nothing, though the draws at the top have been made.
    default:
        break;
    }
}

// ---- the digest ------------------------------------------------------------------------------

// Everything one cycle left behind that the next cycles or the screens read.
inline void addCycle(Digest& d, const Model& m, const Vector<short>& out)
{
    // The length goes in before the values, so a shorter output is not mistaken for one whose next
    // value happens to match.
    d.add(out.count);
    // Only the allocation failure bit counts; the vector's other flags may differ without changing
    // the digest.
    d.add(out.flags & VECTOR_ALLOC_FAILED);
    for (unsigned i = 0; i < out.count; i++)
        d.add(out.data[i]);
    d.add(m.runState);
    d.add(m.actualFlightMode);
    d.add(m.previousFlightMode);
    d.add(m.modelFlags);
    d.add(m.airbrakeValue);
    d.add(m.airbrakeValue2);
    d.add(m.throttleLimitValue);
    d.add(m.snapRollState);
    d.add(m.snapRollValue);
    d.add(m.throttleStartCount);
    d.add(m.swashType);
    d.add(static_cast<int64_t>(m.modelTime));
    d.add(TeacherActive);
    d.add(timerButtonState);
    for (int16_t a : m.trimAccumulators)
        d.add(a);
    // Only what the entries hold is hashed, in list order, so the same functions in another order
    // give another digest.
    for (unsigned i = 0; i < m.functions.count; i++) {
        const ModelFunction& f = m.functions.data[i];
        // The casts give the braced list a single element type, which the loop needs, and keep the
        // sign of narrower fields.
        for (int64_t v :
             {int64_t(f.output), int64_t(f.mirroredOutput), int64_t(f.delayState),
              int64_t(f.mirroredDelayState), int64_t(f.outputPercent), int64_t(f.positiveTotal),
              int64_t(f.negativeTotal), int64_t(f.previousPositiveTotal), int64_t(f.previousNegativeTotal)})
            d.add(v);
    }
    for (unsigned i = 0; i < m.mixesMain.count; i++) {
        const FunctionMixDest& x = m.mixesMain.data[i];
        for (int64_t v : {int64_t(x.switchState), int64_t(x.masterState), int64_t(x.mirrorState),
                          int64_t(x.result), int64_t(x.mirrorResult)})
            d.add(v);
    }
    for (int f = 0; f < m.flightModeCount; f++) {
        const FlightMode& fm = m.flightModes[f];
        // The number of mix values shows a flight mode that has come out of step with the mix
        // list, even when no output changes.
        d.add(fm.mixValues.count);
        for (const TrimParams& t : fm.trims)
            d.add(t.value);
    }
    for (unsigned i = 0; i < m.servos.count; i++) {
        const ModelServo& s = m.servos.data[i];
        for (int64_t v : {int64_t(s.lastValue), int64_t(s.valueBeforeCurve), int64_t(s.sweepPosition),
                          int64_t(s.fadeStep), int64_t(s.trimOffset), int64_t(s.trimValue),
                          int64_t(s.trimMode), int64_t(s.flags)})
            d.add(v);
    }
    // The flags of both inputs are included, so a cycle that changes something in the sources
    // themselves shows up as well.
    for (unsigned i = 0; i < m.logSwitches.count; i++) {
        const LogicSwitch& l = m.logSwitches.data[i];
        for (int64_t v : {int64_t(l.output), int64_t(l.state1), int64_t(l.state2), int64_t(l.delayTimer),
                          int64_t(l.flags), int64_t(l.input1.flags), int64_t(l.input2.flags)})
            d.add(v);
    }
    for (const Sequencer& s : m.sequence) {
        d.add(s.value);
        d.add(s.time);
        d.add(s.flags);
    }
    for (unsigned i = 0; i < m.timers.count; i++) {
        d.add(m.timers.data[i].time);
        d.add(m.timers.data[i].flags);
    }
    // Hashed bit for bit with no tolerance, so two runs agree only if the floating-point results
    // are identical.
    d.addFloat(m.accel.angleX);
    d.addFloat(m.accel.angleY);
    d.addFloat(m.accel.angleZ);
    d.addFloat(m.accel.motionLevel);
    for (int i = 0; i < INPUTS; i++)
        d.add(config.control.items[i].switchValue);
    // Only the number of log entries counts, not their content: two runs that log different things
    // equally often look the same here.
    d.add(StandInLog::size());
}

}  // namespace cyclerandom
