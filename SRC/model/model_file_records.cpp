// The model-file records of outputs, functions and their per-flight-mode
// settings, both ways: "Servo", "Function", "Function-Spec", "Mixes-Main",
// "Mix" and "SnapRoll", with the members that hold them. Keys are written in
// the order below; the reader finds them by name.

#include "model/model_file_records.h"
#include "model/config.h"

using namespace ModelFile;

namespace {

// Converts servos, functions, mixes and snap rolls between the model's lists and JSON, with a load
// method and a save method for each kind of record. A load method returns 0 when the record was
// taken or may be ignored, and LOAD_REJECTED when the file is to be refused. Servos and snap rolls
// are read into records that exist already, while functions, their settings and mixes are built in
// a local record and then appended. flightModeCount must be set before any per-flight-mode record
// is read, and the functions must be loaded before their settings. The save methods walk the same
// lists in index order.
constexpr int LOAD_REJECTED = 1;

// Sizes the local buffer in loadServo and also limits how many values readIntArray may put there.
// ModelServo::curve needs at least this many elements, because the copy loop runs up to the count
// that was read.
constexpr int SERVO_CURVE_POINTS = 13;

// Code 0 and negative codes are not functions. Callers test this before they narrow the code to
// short, so the narrowed value is one that passed the range check.
bool isFunctionCode(int code)
{
    return code >= 1 && code <= FUNC_LAST;
}

// Pairs of positive and negative values stored interleaved per dual-rate
// position: positive at 2p, negative at 2p + 1.
void readInterleaved(JsonObject* o, const char* key, int min, int max, int8_t (&fields)[6], int side)
{
    JsonArray* a = Json::findArray(key, o);
    // A missing array leaves all the fields alone, and a missing element leaves just its own. With
    // side 1, position 1 goes to index 2 * 1 + 1 = 3, the negative value of the second dual-rate
    // position.
    for (int p = 0; a && p < 3; p++) {
        int v;
        if (readElement(a, p, min, max, &v))
            fields[2 * p + side] = static_cast<int8_t>(v);
    }
}

void writeInterleaved(Json& json, JsonLiteral key, const int8_t (&fields)[6], int side)
{
    // Gathers one side back into position order, the reverse of readInterleaved: side 1 picks
    // indexes 1, 3 and 5.
    const int8_t values[3] = {fields[side], fields[2 + side], fields[4 + side]};
    writeIntArray(json, key, values);
}

}  // namespace

int ModelFile::flightModeOf(JsonObject* o, int flightModeCount, int* index)
{
    // With three flight modes, 2 is accepted, 3 gives -1 and a negative number gives
    // LOAD_REJECTED. The index is written only on success, so callers must check the result before
    // they use it.
    const int* v = Json::findInt("Flight-Mode", o);
    if (!v || *v < 0)
        return LOAD_REJECTED;
    if (*v >= flightModeCount)
        return -1;
    *index = *v;
    return 0;
}

// ---- "Servo" ------------------------------------------------------------------------------------

int Model::loadServo(JsonObject* o)
{
    // The record updates an output that is already in the servos list; nothing is appended here. A
    // missing or negative index refuses the file, but an index past the end, or a record without
    // "Servo-Code", is skipped, so a file with more outputs than this model has still loads.
    const int* index = Json::findInt("Index", o);
    if (!index || *index < 0)
        return LOAD_REJECTED;
    if (*index >= servos.count || !Json::findInt("Servo-Code", o))
        return 0;
    ModelServo& s = servos.data[*index];
    readClamped(o, "Servo-Code", SERVO_CODE_FIRST, SERVO_CODE_LAST, s.servoCode);
    readClamped(o, "Middle", -200, 200, s.middle);
    readClamped(o, "Max-Positive", 0, 150, s.maxPositive);
    readClamped(o, "Max-Negative", -150, 0, s.maxNegative);
    readClamped(o, "Max-Positive-Limit", 0, 200, s.maxPositiveLimit);
    readClamped(o, "Max-Negative-Limit", -200, 0, s.maxNegativeLimit);
    readClamped(o, "Fail-Safe-Pos", -150, 150, s.failSafe);
    readClamped(o, "Delay-Positive", 0, 100, s.delayPositive);
    readClamped(o, "Delay-Negative", 0, 100, s.delayNegative);
    readClamped(o, "Offset", -4000, 4000, s.offset);
    // The reversal is one bit of flags. Without the key the bit keeps its value, and any nonzero
    // number sets it.
    readFlagBit(o, "Servo-Reverse", s.flags, SERVO_REVERSED);
    int curve[SERVO_CURVE_POINTS];
    // Only the n values that were read are copied, so a short or missing curve leaves the
    // remaining points of the servo as they were. The limits of -100 to 100 make the cast to
    // int8_t lossless.
    const int n = readIntArray(o, "Curve", -100, 100, SERVO_CURVE_POINTS, curve);
    for (int i = 0; i < n; i++)
        s.curve[i] = static_cast<int8_t>(curve[i]);
    return 0;
}

void Model::saveServo(Json& json, const ModelServo& s, int index)
{
    beginSection(json, "Servo");
    writeInt(json, "Index", index);
    // An output without a function (code -1 in a fresh record) is written as
    // the code the reader takes for it, so that the file reads back the same.
    writeInt(json, "Servo-Code", s.servoCode < SERVO_CODE_FIRST ? int(SERVO_CODE_FIRST) : int(s.servoCode));
    writeInt(json, "Middle", s.middle);
    writeInt(json, "Max-Positive", s.maxPositive);
    writeInt(json, "Max-Negative", s.maxNegative);
    writeInt(json, "Max-Positive-Limit", s.maxPositiveLimit);
    writeInt(json, "Max-Negative-Limit", s.maxNegativeLimit);
    writeInt(json, "Fail-Safe-Pos", s.failSafe);
    writeInt(json, "Delay-Positive", s.delayPositive);
    writeInt(json, "Delay-Negative", s.delayNegative);
    writeInt(json, "Offset", s.offset);
    writeFlag(json, "Servo-Reverse", s.flags & SERVO_REVERSED);
    writeIntArray(json, "Curve", s.curve);
    json.closeObject();
}

void Model::saveServos(Json& json) const
{
    // beginSection and beginData leave an object and its "Data" array open, and endSection closes
    // both. The three calls have to stay together or the JSON nesting breaks.
    beginSection(json, "Servos");
    beginData(json);
    for (unsigned i = 0; i < servos.count; i++)
        saveServo(json, servos.data[i], static_cast<int>(i));
    endSection(json);
}

// ---- "Function" ---------------------------------------------------------------------------------

int Model::loadFunction(JsonObject* o)
{
    // A function code may occur once per model, so a repeated ID refuses the file just as a
    // missing or unknown one does. The check runs before anything is appended, which leaves the
    // list unchanged on refusal.
    const int* code = Json::findInt("ID", o);
    if (!code || !isFunctionCode(*code) || hasFunction(static_cast<short>(*code)))
        return LOAD_REJECTED;
    ModelFunction f;
    f.code = static_cast<int16_t>(*code);
    readString(o, "Label", f.label);
    // The default set makes some controls switch-only (the gear); the file keeps that. A fresh
    // function's control allows proportional use, so the text can narrow the slot, never widen it.
    if (String* control = Json::findString("Control", o))
        loadSwitch(control, f.control, true);
    readSwitch(o, "Trim-Control", f.trimControl);
    readClamped(o, "Trim-Max", -100, 100, f.trimMax);
    // One number holds two flags: 0 clears both, 2 sets both, and any other nonzero value sets
    // FUNCTION_TRAINER alone. Both bits are cleared first so that no default survives next to the
    // value from the file. Without the key the defaults stay.
    if (const int* trainer = Json::findInt("Trainer-Enabled", o)) {
        f.flags &= ~(FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES);
        if (*trainer != 0)
            f.flags |= FUNCTION_TRAINER;
        if (*trainer == 2)
            f.flags |= FUNCTION_TRAINER_REPLACES;
    }
    readClamped(o, "Trainer-Value", -100, 100, f.trainerValue);
    // The upper limit comes from the transmitter's configuration, not from the model, so a channel
    // above config.channelCount is lowered to that count while loading.
    readClamped(o, "Trainer-Channel", 0, config.channelCount, f.trainerChannel);
    readFlagBit(o, "G-Trim", f.flags, FUNCTION_G_TRIM);
    readFlagBit(o, "G-Curve", f.flags, FUNCTION_G_CURVE);
    readFlagBit(o, "G-DR", f.flags, FUNCTION_G_DR);
    functions.append(f);  // a 25th function does not fit and is ignored
    return 0;
}

void Model::saveFunction(Json& json, const ModelFunction& f)
{
    // Packs the two trainer flags into the number loadFunction unpacks. FUNCTION_TRAINER_REPLACES
    // counts only together with FUNCTION_TRAINER; on its own it is written as 0.
    int trainer = 0;
    if (f.flags & FUNCTION_TRAINER)
        trainer = (f.flags & FUNCTION_TRAINER_REPLACES) ? 2 : 1;
    beginSection(json, "Function");
    writeInt(json, "ID", f.code);
    writeString(json, "Label", f.label.text);
    writeSwitch(json, "Control", f.control);
    writeSwitch(json, "Trim-Control", f.trimControl);
    writeInt(json, "Trim-Max", f.trimMax);
    writeInt(json, "Trainer-Enabled", trainer);
    writeInt(json, "Trainer-Value", f.trainerValue);
    writeInt(json, "Trainer-Channel", f.trainerChannel);
    writeFlag(json, "G-Trim", f.flags & FUNCTION_G_TRIM);
    writeFlag(json, "G-Curve", f.flags & FUNCTION_G_CURVE);
    writeFlag(json, "G-DR", f.flags & FUNCTION_G_DR);
    json.closeObject();
}

void Model::saveFunctions(Json& json) const
{
    beginSection(json, "Functions");
    beginData(json);
    for (unsigned i = 0; i < functions.count; i++)
        saveFunction(json, functions.data[i]);
    endSection(json);
}

// ---- "Function-Spec" ----------------------------------------------------------------------------

int Model::loadFunctionSpec(JsonObject* o)
{
    const int* code = Json::findInt("Function-Id", o);
    if (!code)
        return LOAD_REJECTED;
    int mode = 0;
    // flightModeOf gives 1 for a bad reference and -1 for a flight mode the model does not have.
    // The first is passed on to refuse the file, the second becomes 0 so that the record is
    // skipped.
    const int r = flightModeOf(o, flightModeCount, &mode);
    if (r != 0)
        return r > 0 ? r : 0;
    // A setting of a function the model lacks would be paired with another
    // function once the settings are sorted: as bad as a repeated one.
    if (!isFunctionCode(*code) || !hasFunction(static_cast<short>(*code)))
        return LOAD_REJECTED;
    // Duplicates are looked for within this flight mode only, since the same function normally has
    // one setting in each mode.
    Vector<FunctionSpec>& specs = flightModes[mode].functionSpecs;
    for (unsigned i = 0; i < specs.count; i++) {
        if (specs.data[i].functionId == *code)
            return LOAD_REJECTED;
    }

    FunctionSpec s(static_cast<int16_t>(*code));
    readFlagBit(o, "FM-Delay", s.flags, SPEC_FM_DELAY);
    readEachElement(o, "Ph-Trim", -125, 125, s.phTrim);
    // Positive and negative values come from separate keys but share one array: side 0 fills the
    // even indexes and side 1 the odd ones. Swapping the sides here without doing the same in
    // saveFunctionSpec would exchange them in the file.
    readInterleaved(o, "Expo-Pos", -100, 100, s.expos, 0);
    readInterleaved(o, "Expo-Neg", -100, 100, s.expos, 1);
    readInterleaved(o, "DR-Pos", 0, 125, s.dualRate, 0);
    readInterleaved(o, "DR-Neg", 0, 125, s.dualRate, 1);
    readClamped(o, "Delay-Pos", 0, 250, s.delayPos);
    readClamped(o, "Delay-Neg", 0, 250, s.delayNeg);
    readFlagBit(o, "Sym", s.flags, SPEC_SYM);
    readFlagBit(o, "SmthDR", s.flags, SPEC_SMOOTH_DR);
    readFlagBit(o, "SmthCrv", s.flags, SPEC_SMOOTH_CURVE);
    readSwitch(o, "DR-Switch", s.drSwitch);
    loadCurve(&s.curveType, s.pointsIn, s.pointsOut, o);
    specs.append(s);  // a 25th setting does not fit and is ignored
    return 0;
}

namespace {

// The gyros and the governor keep their position values and tuning ranges in bytes 0..5 of
// the output points.
bool keepsAllOutputPoints(int16_t code)
{
    // Any function that stores something other than curve points in pointsOut has to be listed
    // here. Otherwise saveFunctionSpec hands its output points to saveCurve like those of an
    // ordinary curve.
    return code == FUNC_GYRO1 || code == FUNC_GOVERNOR || code == FUNC_GYRO2 || code == FUNC_GYRO3;
}

}  // namespace

void Model::saveFunctionSpec(Json& json, const FunctionSpec& s, int flightMode)
{
    beginSection(json, "Function-Spec");
    writeInt(json, "Flight-Mode", flightMode);
    writeInt(json, "Function-Id", s.functionId);
    writeFlag(json, "FM-Delay", s.flags & SPEC_FM_DELAY);
    writeIntArray(json, "Ph-Trim", s.phTrim);
    writeInterleaved(json, "Expo-Pos", s.expos, 0);
    writeInterleaved(json, "Expo-Neg", s.expos, 1);
    writeInterleaved(json, "DR-Pos", s.dualRate, 0);
    writeInterleaved(json, "DR-Neg", s.dualRate, 1);
    writeInt(json, "Delay-Pos", s.delayPos);
    writeInt(json, "Delay-Neg", s.delayNeg);
    writeFlag(json, "Sym", s.flags & SPEC_SYM);
    writeFlag(json, "SmthDR", s.flags & SPEC_SMOOTH_DR);
    writeFlag(json, "SmthCrv", s.flags & SPEC_SMOOTH_CURVE);
    writeSwitch(json, "DR-Switch", s.drSwitch);
    if (keepsAllOutputPoints(s.functionId)) {
        // Gyro and governor settings live in the output points whatever the curve type uses.
        writeInt(json, "Curve-Type", s.curveType);
        // The input points are cut to the number the curve type uses, while the next call takes
        // the whole pointsOut array through the overload that deduces its size.
        writeIntArray(json, "Points-In", s.pointsIn, size_t(curvePointCount(s.curveType)));
        writeIntArray(json, "Points-Out", s.pointsOut);
    } else {
        saveCurve(json, s.curveType, s.pointsIn, s.pointsOut);
    }
    json.closeObject();
}

void Model::saveFunctionSpecs(Json& json) const
{
    // Opens a bare array with no key of its own, so the caller must already be at a place where a
    // JSON value is expected. Each record carries its flight mode, which lets one flat array hold
    // the settings of all modes.
    json.openArray();
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
        const Vector<FunctionSpec>& specs = flightModes[m].functionSpecs;
        for (unsigned i = 0; i < specs.count; i++)
            saveFunctionSpec(json, specs.data[i], m);
    }
    json.closeArray();
}

// ---- "Mixes-Main" -------------------------------------------------------------------------------

int Model::loadMixesMain(JsonObject* o)
{
    JsonArray* data = Json::findArray("Data", o);
    for (unsigned e = 0; data && e < data->count; e++) {
        JsonArray* entry = Json::findArray(static_cast<int>(e), data);
        int master;
        int slave;
        // The first two elements are required, and an entry without them is skipped while the
        // following ones are still read. Numbers outside 0 to 43 are clamped, not refused.
        if (!entry || !readElement(entry, 0, 0, 43, &master) || !readElement(entry, 1, 0, 43, &slave))
            continue;
        const int* stored = Json::findInt(2, entry);
        const int* asymmetric = Json::findInt(3, entry);
        FunctionMixDest dest;
        dest.master = static_cast<int16_t>(master);
        dest.slave = static_cast<int16_t>(slave);
        dest.flags = 0;
        if (stored && *stored != 0)
            dest.flags |= MIXDEST_COMMON;
        // The two flags have opposite defaults: a missing third element means not common, a
        // missing fourth means asymmetric. The entry [1, 3] therefore gets only
        // MIXDEST_THR_ASYMMETRIC, and [50, 2, 1, 0] becomes master 43, slave 2 with only
        // MIXDEST_COMMON.
        if (!asymmetric || *asymmetric != 0)
            dest.flags |= MIXDEST_THR_ASYMMETRIC;
        mixesMain.append(dest);  // a 31st connection does not fit and is skipped
    }
    return 0;
}

void Model::saveMixesMain(Json& json) const
{
    beginSection(json, "Mixes-Main");
    beginData(json);
    for (unsigned i = 0; i < mixesMain.count; i++) {
        const FunctionMixDest& d = mixesMain.data[i];
        json.openArray();
        json.addInt(d.master);
        json.addInt(d.slave);
        json.addInt((d.flags & MIXDEST_COMMON) ? 1 : 0);
        json.addInt((d.flags & MIXDEST_THR_ASYMMETRIC) ? 1 : 0);
        json.closeArray();
    }
    endSection(json);
}

// ---- "Mix" --------------------------------------------------------------------------------------

int Model::loadMix(JsonObject* o)
{
    // The record names a flight mode but neither master nor slave, so its place in mixValues is
    // the only order it has. Records are appended as they come, and repeated ones are not
    // detected.
    int mode = 0;
    const int r = flightModeOf(o, flightModeCount, &mode);
    if (r != 0)
        return r > 0 ? r : 0;

    FunctionMix mix;  // intensity and delays 0, Direction and S-Diff set, outputs 100
    readClamped(o, "Intensity", -100, 100, mix.intensity);
    readClamped(o, "DelayP", 0, 100, mix.delayP);
    readClamped(o, "DelayN", 0, 100, mix.delayN);
    readClamped(o, "DelaySwP", 0, 100, mix.delaySwP);
    readClamped(o, "DelaySwN", 0, 100, mix.delaySwN);
    readFlagBit(o, "SmthCrv", mix.smoothCurve, 0x01);
    readSwitch(o, "Switch", mix.sw);
    readEachElement(o, "S-Output", 0, 125, mix.sOutput);
    // The negative side takes each missing element from the positive side.
    for (int i = 0; i < 4; i++)
        mix.sOutputN[i] = mix.sOutput[i];
    // This must follow the copy above, because it overwrites only the elements that are present.
    // With "S-Output" [80, 90] and "S-OutputN" [60], the positive side becomes 80, 90, 100, 100
    // and the negative side 60, 90, 100, 100.
    readEachElement(o, "S-OutputN", 0, 125, mix.sOutputN);
    readFlagBit(o, "Direction", mix.bits, MIX_DIRECTION);
    // Both links share one byte with the flags: a value of 2 is placed as 2 << 1 = 4 for "M-Link"
    // and as 2 << 3 = 16 for "S-Link". saveMix shifts by the same 1 and 3, so the shifts must
    // change in both methods together.
    readBitField(o, "M-Link", 0, 2, mix.bits, MIX_M_LINK, 1);
    readBitField(o, "S-Link", 0, 2, mix.bits, MIX_S_LINK, 3);
    readFlagBit(o, "M-Trim", mix.bits, MIX_M_TRIM);
    readFlagBit(o, "S-DR", mix.bits, MIX_S_DR);
    readFlagBit(o, "S-Diff", mix.bits, MIX_S_DIFF);
    loadCurve(&mix.curveType, mix.pointsIn, mix.pointsOut, o);
    flightModes[mode].mixValues.append(mix);  // a 31st setting does not fit and is ignored
    return 0;
}

void Model::saveMix(Json& json, const FunctionMix& mix, int flightMode)
{
    beginSection(json, "Mix");
    writeInt(json, "Flight-Mode", flightMode);
    writeInt(json, "Intensity", mix.intensity);
    writeInt(json, "DelayP", mix.delayP);
    writeInt(json, "DelayN", mix.delayN);
    writeInt(json, "DelaySwP", mix.delaySwP);
    writeInt(json, "DelaySwN", mix.delaySwN);
    writeFlag(json, "SmthCrv", mix.smoothCurve != 0);
    writeSwitch(json, "Switch", mix.sw);
    writeIntArray(json, "S-Output", mix.sOutput);
    writeIntArray(json, "S-OutputN", mix.sOutputN);
    writeFlag(json, "Direction", mix.bits & MIX_DIRECTION);
    writeInt(json, "M-Link", (mix.bits & MIX_M_LINK) >> 1);
    writeInt(json, "S-Link", (mix.bits & MIX_S_LINK) >> 3);
    writeFlag(json, "M-Trim", mix.bits & MIX_M_TRIM);
    writeFlag(json, "S-DR", mix.bits & MIX_S_DR);
    writeFlag(json, "S-Diff", mix.bits & MIX_S_DIFF);
    saveCurve(json, mix.curveType, mix.pointsIn, mix.pointsOut);
    json.closeObject();
}

void Model::saveMixesValues(Json& json) const
{
    json.openArray();
    // Each flight mode's list is written in its stored order, so reading the file appends the
    // mixes of a mode in the same sequence.
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
        const Vector<FunctionMix>& values = flightModes[m].mixValues;
        for (unsigned i = 0; i < values.count; i++)
            saveMix(json, values.data[i], m);
    }
    json.closeArray();
}

// ---- "SnapRoll" ---------------------------------------------------------------------------------

int Model::loadSnapRoll(JsonObject* o)
{
    // Unlike the other per-flight-mode records, one for a flight mode that
    // does not exist rejects the file.
    int mode = 0;
    if (flightModeOf(o, flightModeCount, &mode) != 0)
        return LOAD_REJECTED;
    // The snap roll is part of the flight mode and is changed in place. Values the file leaves out
    // stay as they were, and a second record for the same mode overwrites the first.
    SnapRoll& s = flightModes[mode].snapRoll;
    readFlagBit(o, "Mode", s.mode, 0x01);
    readSwitch(o, "Master-Sw", s.masterSwitch);
    readEachElement(o, "Ail", -125, 125, s.aileron);
    readEachElement(o, "Elev", -125, 125, s.elevator);
    readEachElement(o, "Rud", -125, 125, s.rudder);
    readEachElement(o, "DelP", 0, 100, s.delayPos);
    readEachElement(o, "DelN", 0, 100, s.delayNeg);
    // With false as the last argument, an element that is not a string is passed over and the
    // later switches keep their own positions.
    readSwitchArray(o, "Switch", s.directionSwitches, 4, false);
    return 0;
}

void Model::saveSnapRoll(Json& json, const SnapRoll& s, int flightMode)
{
    beginSection(json, "SnapRoll");
    writeInt(json, "Flight-Mode", flightMode);
    writeFlag(json, "Mode", s.mode & 0x01);
    writeSwitch(json, "Master-Sw", s.masterSwitch);
    writeIntArray(json, "Ail", s.aileron);
    writeIntArray(json, "Elev", s.elevator);
    writeIntArray(json, "Rud", s.rudder);
    writeIntArray(json, "DelP", s.delayPos);
    writeIntArray(json, "DelN", s.delayNeg);
    writeSwitchArray(json, "Switch", s.directionSwitches, 4);
    json.closeObject();
}

void Model::saveSnapRolls(Json& json) const
{
    json.openArray();
    // There is one snap roll per flight mode and each is written, even when its mode bit is off,
    // so its settings are not lost.
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++)
        saveSnapRoll(json, flightModes[m].snapRoll, m);
    json.closeArray();
}
