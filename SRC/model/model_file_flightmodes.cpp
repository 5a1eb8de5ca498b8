// The model file's "Fl-Mode" record, both ways: a flight mode with its six
// digital trims ("DigiTrim") and the keys of the model type (aileron
// differential and airbrake of aeroplanes, throttle limiter and governor of
// helicopters, gyro sources of all three).

#include <cstring>

#include "model/model_file_records.h"

using namespace ModelFile;

namespace {

constexpr int TRIM_COUNT = 6;
// Trims 5 and 6 are moved by a control of their own.
constexpr int FIRST_CONTROL_TRIM = 4;
// A flight mode's sound file: at most 13 bytes are taken.
constexpr size_t AUDIO_MAX_BYTES = 13;

// The file keeps the airbrake-adjust values in the order second, third,
// fourth, first.
constexpr int BRAKE_ADJUST_ORDER[4] = {1, 2, 3, 0};

// Fills one trim from its file object. The control is null for the first four trims, which have
// none of their own.
void readTrim(JsonObject* o, Model& m, int i, TrimParams& t, SwitchItem* control)
{
    if (control)
        readSwitch(o, "Control", *control);
    readClamped(o, "Value", -100, 100, t.value);
    readClamped(o, "Stored", -100, 100, t.stored);
    // These fall back to their defaults when absent, whatever the trim held.
    int v = 2;
    readInt(o, "Step", 1, 100, &v);
    t.step = static_cast<int8_t>(v);
    v = 100;
    readInt(o, "Max-Pos", 0, 150, &v);
    t.maxPos = static_cast<uint8_t>(v);
    v = 100;
    readInt(o, "Max-Neg", 0, 150, &v);
    t.maxNeg = static_cast<uint8_t>(v);
    v = 0;
    readInt(o, "Mode", 0, 5, &v);
    t.setMode(static_cast<uint8_t>(v));
    // The group shares the modeGroup field with other bits, so it is read through its mask.
    readBitField(o, "Group", 0, 7, t.modeGroup, TRIM_GROUP_MASK, 0);

    int code;
    // A function named in the file is final: the trim keeps the mode read above, and the fallback
    // below is not reached.
    if (readInt(o, "FuncID", 0, 43, &code)) {
        t.function = static_cast<int16_t>(code);
        // These functions set the trim's starting value themselves. This has to follow the reading
        // of "Value", which would otherwise overwrite it.
        if (code == FUNC_TRIM_ZERO || code == FUNC_TRIM_SWITCH)
            t.value = 0;
        else if (code == FUNC_TRIM_WRAP)
            t.value = -100;
        return;
    }
    // Without "FuncID" the trim acts on the function its trim keys drive.
    const int f = m.getFunctionIndexByTrimIndex(i);
    // No function is driven by this trim's keys, so the trim keeps the function it had.
    if (f < 0)
        return;
    t.function = m.functions.data[f].code;
    // Only a general model without the single-direction flag counts as having a two-way motor. For
    // all others a throttle trim gets TRIM_THRO_LOW, which replaces the mode just read from the
    // file.
    const bool twoWayMotor = m.modelType == MODEL_GENERAL && !(m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
    if (t.function == FUNC_THROTTLE && !twoWayMotor)
        t.setMode(TRIM_THRO_LOW);
}

// Counterpart of readTrim. "FuncID" is written even when it is 0, so a trim saved here with a code
// from 0 to 43 does not go through the fallback on loading.
void writeTrim(Json& json, const TrimParams& t, const SwitchItem* control)
{
    json.openObject();
    if (control)
        writeSwitch(json, "Control", *control);
    writeInt(json, "Value", t.getRawValue());  // 0 for a trim without a function
    writeInt(json, "Stored", t.stored);
    writeInt(json, "Step", t.step);
    writeInt(json, "Max-Pos", t.maxPos);
    writeInt(json, "Max-Neg", t.maxNeg);
    writeInt(json, "Mode", t.getMode());
    writeInt(json, "Group", t.getGroup());
    writeInt(json, "FuncID", t.function);
    json.closeObject();
}

void readAeroKeys(JsonObject* o, FlightMode& fm)
{
    readEachElement(o, "ADiffPos", 0, 125, fm.aDiffPos);
    readEachElement(o, "ADiffNeg", 0, 125, fm.aDiffNeg);
    readClamped(o, "ADiffVal", -100, 100, fm.aDiffVal);
    readSwitch(o, "ADiffSwitch", fm.aDiffSwitch);
    readEachElement(o, "VTail-Delta-Ailv", -100, 100, fm.vtailDeltaAilv);
    readEachElement(o, "BrakeMix", -200, 200, fm.brakeMix);
    readSwitch(o, "BrakeSw", fm.brakeSwitch);
    readClamped(o, "BkDelayP", 0, 250, fm.brakeDelayP);
    readClamped(o, "BkDelayN", 0, 250, fm.brakeDelayN);
    readClamped(o, "BkOffset", 0, 100, fm.brakeOffset);
    // Only bit 0 of brakeSmooth belongs to this key; writeAeroKeys masks the same bit.
    readFlagBit(o, "BkSmth", fm.brakeSmooth, 0x01);
    readEachElement(o, "BrakeDiff", -100, 100, fm.brakeDiff);
    // Without this object the curve keeps what the flight mode already holds.
    if (JsonObject* curve = Json::findObject("BrakeElevCurve", o))
        loadCurve(&fm.brakeElevCurve.type, fm.brakeElevCurve.pointsIn, fm.brakeElevCurve.pointsOut, curve);
    readSwitch(o, "BkAdjustSwitch", fm.brakeAdjustSwitch);
    // A missing array ends the loop at once, and a single unreadable element leaves just its own
    // value unchanged.
    JsonArray* adjust = Json::findArray("BrakeAdjust", o);
    for (int k = 0; adjust && k < 4; k++) {
        int v;
        // The table gives the target for each file position: 10, 20, 30, 40 in the file puts 10 in
        // entry 1, 20 in entry 2, 30 in entry 3 and 40 in entry 0.
        if (readElement(adjust, k, -100, 100, &v))
            fm.brakeAdjust[BRAKE_ADJUST_ORDER[k]] = static_cast<int8_t>(v);
    }
}

void writeAeroKeys(Json& json, const FlightMode& fm)
{
    writeIntArray(json, "ADiffPos", fm.aDiffPos);
    writeIntArray(json, "ADiffNeg", fm.aDiffNeg);
    writeInt(json, "ADiffVal", fm.aDiffVal);
    writeSwitch(json, "ADiffSwitch", fm.aDiffSwitch);
    writeIntArray(json, "VTail-Delta-Ailv", fm.vtailDeltaAilv);
    writeIntArray(json, "BrakeMix", fm.brakeMix);
    writeSwitch(json, "BrakeSw", fm.brakeSwitch);
    writeInt(json, "BkDelayP", fm.brakeDelayP);
    writeInt(json, "BkDelayN", fm.brakeDelayN);
    writeInt(json, "BkOffset", fm.brakeOffset);
    writeFlag(json, "BkSmth", fm.brakeSmooth & 0x01);
    writeIntArray(json, "BrakeDiff", fm.brakeDiff);
    openMember(json, "BrakeElevCurve");
    // The curve is an object of its own inside the member, so two closing calls follow, the inner
    // one first.
    json.openObject();
    saveCurve(json, fm.brakeElevCurve.type, fm.brakeElevCurve.pointsIn, fm.brakeElevCurve.pointsOut);
    json.closeObject();
    json.closeObjectVar();
    writeSwitch(json, "BkAdjustSwitch", fm.brakeAdjustSwitch);
    int8_t adjust[4];
    // Reading through the same table restores the file order, so the four values come out as
    // readAeroKeys took them in. Changing the table alters both directions together.
    for (int k = 0; k < 4; k++)
        adjust[k] = fm.brakeAdjust[BRAKE_ADJUST_ORDER[k]];
    writeIntArray(json, "BrakeAdjust", adjust);
}

// The helicopter's throttle limiter lives in the storage of the aeroplane's
// airbrake mix and switch.
void readHeliKeys(JsonObject* o, FlightMode& fm)
{
    // This is the same switch field that the aeroplane keys use under "BrakeSw". The model type
    // selects one set of keys, so the two never fill it for the same flight mode.
    readSwitch(o, "ThrLimSw", fm.brakeSwitch);
    readClamped(o, "ThrLimDelayP", 0, 250, fm.thrLim.delayP);
    readClamped(o, "ThrLimDelayN", 0, 250, fm.thrLim.delayN);
    readClamped(o, "ThrLimRangeP", 0, 150, fm.thrLim.rangeP);
    readClamped(o, "ThrLimRangeN", 0, 150, fm.thrLim.rangeN);
    readClamped(o, "ThrLimExpo", -100, 100, fm.thrLim.expo);
}

// Must name the same keys as readHeliKeys, and may run only for a helicopter, as the shared
// storage otherwise holds airbrake values.
void writeHeliKeys(Json& json, const FlightMode& fm)
{
    writeSwitch(json, "ThrLimSw", fm.brakeSwitch);
    writeInt(json, "ThrLimDelayP", fm.thrLim.delayP);
    writeInt(json, "ThrLimDelayN", fm.thrLim.delayN);
    writeInt(json, "ThrLimRangeP", fm.thrLim.rangeP);
    writeInt(json, "ThrLimRangeN", fm.thrLim.rangeN);
    writeInt(json, "ThrLimExpo", fm.thrLim.expo);
}

}  // namespace

// Builds the flight mode in a local record and appends it as the last step. The result is 0 in
// every case, also when the table is full and the record is ignored.
int Model::loadFlightMode(JsonObject* o)
{
    if (flightModeCount >= MAX_FLIGHT_MODES)
        return 0;  // an eleventh flight mode is ignored

    // The id: as read, unless it is 0 or already taken; then one past the
    // highest in use (1 for the first flight mode).
    FlightMode fm;
    const int* idValue = Json::findInt("ID", o);
    int id = idValue ? *idValue : 0;
    // The limits are those of the 16-bit id field, so the cast below loses nothing.
    checkLimits(&id, 0, INT16_MAX);
    // An id of 0 counts as taken, which also covers a missing "ID". With ids 1, 2 and 5 in use, a
    // file id of 3 is kept, while 2 or 0 becomes 6.
    bool taken = id == 0;
    for (int i = 0; i < flightModeCount && !taken; i++)
        taken = flightModes[i].id == id;
    if (!taken)
        fm.id = static_cast<int16_t>(id);
    else if (flightModeCount == 0)
        fm.id = 1;
    else
        fm.id = static_cast<int16_t>(highestFlightModeId(flightModeCount) + 1);

    readString(o, "Label", fm.label);
    if (const String* audio = Json::findString("Audio", o)) {
        // A longer name is left out as a whole, not cut, so the flight mode keeps its default
        // sound entry.
        if (audio->length <= AUDIO_MAX_BYTES)
            copyTextSlot(fm.audio, audio->text);
    }
    readClamped(o, "Delay", 0, 100, fm.delay);
    readSwitch(o, "Switch", fm.sw);
    JsonArray* trims = Json::findArray("DigiTrim", o);
    for (int i = 0; trims && i < TRIM_COUNT; i++) {
        // The place in the array is the trim's number. A missing entry leaves that trim at its
        // defaults, and entries 4 and 5 use trim controls 0 and 1.
        if (JsonObject* trim = Json::findObject(i, trims))
            readTrim(trim, *this, i, fm.trims[i],
                     i >= FIRST_CONTROL_TRIM ? &fm.trimControls[i - FIRST_CONTROL_TRIM] : nullptr);
    }

    switch (modelType) {
    case MODEL_AERO:
        readAeroKeys(o, fm);
        break;
    case MODEL_HELI:
        readHeliKeys(o, fm);
        break;
    default:
        break;
    }
    // The gyro sources are common to three model types and are therefore read outside the switch;
    // saveMode writes them in each of the three cases instead.
    if (modelType == MODEL_AERO || modelType == MODEL_HELI || modelType == MODEL_COPTER)
        readSwitchArray(o, "Gyro", fm.gyroControls, 9, true);
    if (modelType == MODEL_HELI)
        readSwitchArray(o, "Governor", fm.governorControls, 3, true);

    // Its function settings and mix values follow as their own records.
    flightModes[flightModeCount] = fm;
    // The count rises only after the slot is filled; the id search above relied on it covering
    // just the earlier flight modes.
    flightModeCount++;
    return 0;
}

// Writes the keys that loadFlightMode reads for the same model type. A key added to one of the two
// must be added to the other, or its setting is lost when the model is saved and loaded.
void Model::saveMode(Json& json, const FlightMode& fm) const
{
    beginSection(json, "Fl-Mode");
    writeInt(json, "ID", fm.id);
    writeString(json, "Label", fm.label.text);
    writeString(json, "Audio", fm.audio);
    writeInt(json, "Delay", fm.delay);
    writeSwitch(json, "Switch", fm.sw);
    openMember(json, "DigiTrim");
    json.openArray();
    // All six trims are written, also those without a function, because loading finds each one by
    // its position.
    for (int i = 0; i < TRIM_COUNT; i++)
        writeTrim(json, fm.trims[i],
                  i >= FIRST_CONTROL_TRIM ? &fm.trimControls[i - FIRST_CONTROL_TRIM] : nullptr);
    json.closeArray();
    json.closeObjectVar();

    switch (modelType) {
    case MODEL_AERO:
        writeAeroKeys(json, fm);
        writeSwitchArray(json, "Gyro", fm.gyroControls, 9);
        break;
    case MODEL_HELI:
        writeHeliKeys(json, fm);
        writeSwitchArray(json, "Gyro", fm.gyroControls, 9);
        writeSwitchArray(json, "Governor", fm.governorControls, 3);
        break;
    case MODEL_COPTER:
        writeSwitchArray(json, "Gyro", fm.gyroControls, 9);
        break;
    default:
        break;
    }
    json.closeObject();
}

void Model::saveFlightModes(Json& json) const
{
    beginSection(json, "Flight-Modes");
    beginData(json);
    // The second bound keeps the loop inside the array should the count ever exceed its size. The
    // order written is the order in which loading appends them, so each flight mode keeps its
    // index.
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++)
        saveMode(json, flightModes[m]);
    endSection(json);
}
