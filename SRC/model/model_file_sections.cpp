// The model-file sections that describe the model as a whole, both ways:
// "Global", "Type-Specific", "Common", "Controls", "User-Menu", "Accel",
// "Audioplay" and "VoiceRec". Keys are written in the order below; the reader
// finds them by name, so its order does not matter.

#include <cstring>

#include "model/config.h"
#include "model/model_file_records.h"
#include "model/model_save_load.h"
#include "runtime/system.h"
#include "runtime/utils.h"

using namespace ModelFile;

namespace {

// Reads and writes the settings that exist once per model, moving them between JSON keys and the
// members of Model. Tables pair keys with member pointers, so the load and save methods of a
// section share one list of flags or switches. Most values missing from the file leave their
// member untouched. loadTypeSpecific passes its section to one of four loaders by the type named
// there, and saveTypeSpecific picks the writer from modelType. Loading controls and common
// settings also uses the transmitter's configuration, which must be ready first, and can change
// the types of two switches in it.
constexpr int USER_MENU_LAST_ROW = 56;

// Bits of the model's flag bytes, paired with the key that stores each.
struct FlagKey {
    // The key is written exactly as it stands here, and the order of a table is the order in the
    // file. The member pointer fits only uint8_t fields of Model, so a flag kept in a wider field
    // needs its own call.
    const char* key;
    uint8_t Model::*bits;
    uint8_t mask;
};

void readFlags(JsonObject* o, Model& m, const FlagKey* keys, size_t n)
{
    // The member pointer is applied to m for each row, so neighbouring keys may land in different
    // bytes of the model.
    for (size_t i = 0; i < n; i++)
        readFlag(o, keys[i].key, m.*keys[i].bits, keys[i].mask);
}

void writeFlags(Json& json, const Model& m, const FlagKey* keys, size_t n)
{
    // The masked bit is compared with 0 so that the writer gets a plain true or false whatever the
    // position of the bit.
    for (size_t i = 0; i < n; i++)
        writeFlag(json, JsonLiteral(keys[i].key), (m.*keys[i].bits & keys[i].mask) != 0);
}

template<size_t N> void readFlags(JsonObject* o, Model& m, const FlagKey (&keys)[N])
{
    // Deduces the row count from the array, so a table can grow without a count to maintain. The
    // call with four arguments goes to the plain function above, not back to this template.
    readFlags(o, m, keys, N);
}

template<size_t N> void writeFlags(Json& json, const Model& m, const FlagKey (&keys)[N])
{
    writeFlags(json, m, keys, N);
}

// The flags are spread over three bytes: snap roll is kept with the alarm flags, and "G-Gyro3"
// with the common flags, apart from the other gyro bits. A mask must always be paired with the
// byte it belongs to.
const FlagKey AERO_FLAGS[] = {
    {"G-Ailvator", &Model::commonFlags, COMMON_G_AILVATOR},
    {"G-Delta", &Model::commonFlags, COMMON_G_DELTA},
    {"G-VTail", &Model::commonFlags, COMMON_G_VTAIL},
    {"G-ADiff", &Model::commonFlags, COMMON_G_ADIFF},
    {"G-ABrake", &Model::commonFlags, COMMON_G_ABRAKE},
    {"G-SnapR", &Model::alarmFlags, ALARM_G_SNAPR},
    {"Gyro1", &Model::gyroFlags, GYRO_GYRO1},
    {"Gyro2", &Model::gyroFlags, GYRO_GYRO2},
    {"Gyro3", &Model::gyroFlags, GYRO_GYRO3},
    {"G-Gyro", &Model::gyroFlags, GYRO_G_GYRO},
    {"G-Gyro2", &Model::gyroFlags, GYRO_G_GYRO2},
    {"G-Gyro3", &Model::commonFlags, COMMON_G_GYRO3},
};

// Helicopter flags are split into two tables because "SwR-Val" is written between them.
const FlagKey HELI_FLAGS_1[] = {
    {"Servo-Rear", &Model::mixModeFlags, MIXMODE_SERVO_REAR},
    {"Sw-Ring", &Model::gyroFlags, GYRO_SW_RING},
};

const FlagKey HELI_FLAGS_2[] = {
    {"Governor", &Model::gyroFlags, GYRO_GOVERNOR},   {"G-Governor", &Model::gyroFlags, GYRO_G_GOVERNOR},
    {"Gyro2", &Model::gyroFlags, GYRO_GYRO2},         {"Gyro3", &Model::gyroFlags, GYRO_GYRO3},
    {"G-Gyro", &Model::gyroFlags, GYRO_G_GYRO},       {"G-Gyro2", &Model::gyroFlags, GYRO_G_GYRO2},
    {"G-Gyro3", &Model::commonFlags, COMMON_G_GYRO3}, {"G-THRLim", &Model::commonFlags, COMMON_G_THRLIM},
};

// The bit GYRO_GYRO1 goes by the key "Gyro" here but by "Gyro1" for aeroplanes, so the two tables
// cannot be merged.
const FlagKey COPTER_FLAGS[] = {
    {"Gyro", &Model::gyroFlags, GYRO_GYRO1},      {"Gyro2", &Model::gyroFlags, GYRO_GYRO2},
    {"Gyro3", &Model::gyroFlags, GYRO_GYRO3},     {"G-Gyro", &Model::gyroFlags, GYRO_G_GYRO},
    {"G-Gyro2", &Model::gyroFlags, GYRO_G_GYRO2}, {"G-Gyro3", &Model::commonFlags, COMMON_G_GYRO3},
};

const FlagKey COMMON_FLAGS[] = {
    {"G-Telem", &Model::commonFlags, COMMON_G_TELEM},
    {"HF-Double", &Model::modelFlags, MODEL_HF_DOUBLE},
    {"Log-RX", &Model::modelFlags, MODEL_LOG_RX},
    {"Log-Alms", &Model::logFlags, LOG_ALMS},
};

// The Common switches in writer order, "Log-Mode" between the two groups.
struct SwitchKey {
    // The tables let loadCommon and saveCommon loop over the same switches, so a switch added to
    // one of them is both read and written.
    const char* key;
    SwitchItem Model::*item;
};

const SwitchKey COMMON_SWITCHES_1[] = {
    {"Throtle-Cut-Switch", &Model::throttleCutSwitch}, {"Throtle-Idle-Switch", &Model::throttleIdleSwitch},
    {"Autotrim-Switch", &Model::autotrimSwitch},       {"Trainer-Switch", &Model::trainerSwitch},
    {"Logging-Switch", &Model::loggingSwitch},
};

const SwitchKey COMMON_SWITCHES_2[] = {
    {"Marker-Switch", &Model::markerSwitch}, {"Telemetry-Voice-Switch", &Model::telemetryVoiceSwitch},
    {"Mnu-lft", &Model::menuLeftSwitch},     {"Mnu-rgt", &Model::menuRightSwitch},
    {"FM-Annonc", &Model::fmAnnounceSwitch},
};

// Element i of an array as an integer clamped into [min, max]; false when
// it is missing or not an integer.
bool elementInt(JsonArray* a, int i, int min, int max, int* out)
{
    const int* v = Json::findInt(i, a);
    if (!v)
        return false;
    *out = *v;
    // The value is stored before it is clamped, so out changes only when the element is an
    // integer. A caller may preset it and keep that value on failure.
    checkLimits(out, min, max);
    return true;
}

// A text of at most 14 bytes into a slot of 15; a longer one is skipped.
void readShortText(JsonArray* a, int i, char (&slot)[15])
{
    const String* s = Json::findString(i, a);
    // The strict comparison leaves one byte of the slot for the terminating zero: 14 bytes fit, 15
    // do not. A text that is skipped leaves the old content of the slot.
    if (s && s->length < sizeof slot)
        copyTextSlot(slot, s->text);
}

// The type the transmitter gives control i now: its own, or the type the
// configuration sets for it (8 there means the control's own).
int32_t configuredControlType(int i)
{
    // Controls 0 to 7 look in proportionalTypes and 8 to 17 in switchTypes, shifted by 8, so
    // control 10 uses switchTypes[2]. From 18 on there is no configured type and the control's own
    // always applies.
    int32_t type = config.control.items[i].type;
    if (i < 8 && config.proportionalTypes[i] != CONTROL_HW_DEFAULT)
        type = config.proportionalTypes[i];
    else if (i >= 8 && i < 18 && config.switchTypes[i - 8] != CONTROL_HW_DEFAULT)
        type = config.switchTypes[i - 8];
    return type;
}

bool isProportional(int32_t type)
{
    // Only these three types take switching thresholds from the file in loadControls. A new
    // proportional type has to be added here or its "Sw-On" and "Sw-Off" will be ignored.
    return type == CONTROL_PROPORTIONAL || type == CONTROL_PROPORTIONAL2 || type == CONTROL_PROPORTIONAL_DEAD;
}

}  // namespace

// ---- "Global" -------------------------------------------------------------------------------

int Model::loadGlobal(JsonObject* o)
{
    readRaw(o, "Receiver-ID1", receiverId1);
    readRaw(o, "Receiver-ID2", receiverId2);
    readRaw(o, "STxID", sTxId);
    readRaw(o, "TTxID", tTxId);
    readString(o, "Name", name);
    readString(o, "Desc", desc);
    readString(o, "Img", img);
    readFlag(o, "Rx-900", radioFlags, RADIO_RX900);
    readRaw(o, "Rx-ID900", rxId900);
    readSwitch(o, "Rx-900Sw", rx900Switch);
    readFlag(o, "IgnPPM", radioFlags, RADIO_IGN_PPM);
    if (const String* file = Json::findString("Filename", o))
        recordFilename(*this, file->text);
    readClamped(o, "Model-Type", MODEL_AERO, MODEL_COPTER, modelType);

    // A file of another format, or written by another transmitter, must go
    // through the controls assignment before the model flies.
    transmitterDifferent = 0;
    // A different version is recorded as that version number. If the version matches but a nonzero
    // "txID" belongs to another transmitter, MODEL_FILE_VERSION itself is recorded. A file without
    // a version, or one with the same version and no "txID", leaves 0, meaning no difference.
    if (const int* version = Json::findInt("Version", o)) {
        const int16_t v = static_cast<int16_t>(*version);
        const int* tx = Json::findInt("txID", o);
        if (v != MODEL_FILE_VERSION)
            transmitterDifferent = v;
        else if (tx && *tx != 0 && static_cast<uint32_t>(*tx) != TRANSMITTER_ID)
            transmitterDifferent = MODEL_FILE_VERSION;
    }
    return 0;
}

void Model::saveGlobal(Json& json) const
{
    beginSection(json, "Global");
    writeInt(json, "Version", MODEL_FILE_VERSION);
    writeString(json, "TxVers", "6.03");
    writeInt(json, "Receiver-ID1", static_cast<int>(receiverId1));
    writeInt(json, "Receiver-ID2", static_cast<int>(receiverId2));
    writeInt(json, "STxID", static_cast<int>(sTxId));
    writeInt(json, "TTxID", static_cast<int>(tTxId));
    // The ID is unsigned but is stored as a signed integer, so a large one appears negative in the
    // file. loadGlobal casts it back to uint32_t before comparing, which restores the same bits.
    writeInt(json, "txID", static_cast<int>(TRANSMITTER_ID));
    writeString(json, "Name", name.text);
    writeString(json, "Desc", desc.text);
    writeString(json, "Img", img.text);
    writeFlag(json, "Rx-900", radioFlags & RADIO_RX900);
    writeInt(json, "Rx-ID900", static_cast<int>(rxId900));
    writeSwitch(json, "Rx-900Sw", rx900Switch);
    writeFlag(json, "IgnPPM", radioFlags & RADIO_IGN_PPM);
    writeString(json, "Filename", filename);
    writeInt(json, "Model-Type", modelType);
    json.closeObject();
}

// ---- "Type-Specific" ------------------------------------------------------------------------

int Model::loadTypeSpecific(JsonObject* o)
{
    // The type is a text here, whereas "Global" stores it as a number. This section does not set
    // modelType; its text only selects the loader, and without that text the file is refused.
    const String* type = Json::findString("Model-Type", o);
    if (!type)
        return 1;
    struct Kind {
        const char* name;
        int (Model::*load)(JsonObject*);
    };
    static const Kind kinds[] = {
        {"Aero", &Model::loadInfoAero},
        {"Heli", &Model::loadInfoHeli},
        {"Copter", &Model::loadInfoCopter},
        {"General", &Model::loadInfoGeneral},
    };
    for (const Kind& k : kinds) {
        // The comparison ignores ASCII case, so "heli" finds the helicopter loader. The loader's
        // own result is passed on to the caller.
        if (asciiCaseCompare(k.name, type->text) == 0)
            return (this->*k.load)(o);
    }
    return 0;  // a kind this transmitter does not know: the section is ignored
}

void Model::saveTypeSpecific(Json& json) const
{
    beginSection(json, "Type-Specific");
    // A modelType outside the three listed cases is written as "Aero". The names must match those
    // in the kinds table of loadTypeSpecific, or the section would be ignored when read back.
    switch (modelType) {
    case MODEL_HELI:
        writeString(json, "Model-Type", "Heli");
        saveInfoHeli(json);
        break;
    case MODEL_COPTER:
        writeString(json, "Model-Type", "Copter");
        saveInfoCopter(json);
        break;
    case MODEL_GENERAL:
        writeString(json, "Model-Type", "General");
        saveInfoGeneral(json);
        break;
    default:
        writeString(json, "Model-Type", "Aero");
        saveInfoAero(json);
        break;
    }
    json.closeObject();
}

int Model::loadInfoAero(JsonObject* o)
{
    readClamped(o, "Wing-Type", 0, 6, wingType);
    readClamped(o, "Tail-Type", 0, 5, tailType);
    readClamped(o, "Motor-Count", 0, 4, motorCount);
    modelFlags |= MODEL_MOTOR_SINGLE_DIRECTION;  // every aeroplane's motors turn one way
    readClamped(o, "Gear-Servos", 0, 4, gearServos);
    readClamped(o, "Airbrake-Servos", 0, 2, airbrakeServos);
    // Flags go straight into bytes of the model that other sections also use, so each flag changes
    // only its own bit.
    readFlags(o, *this, AERO_FLAGS);
    return 0;
}

void Model::saveInfoAero(Json& json) const
{
    writeInt(json, "Wing-Type", wingType);
    writeInt(json, "Tail-Type", tailType);
    writeInt(json, "Motor-Count", motorCount);
    // Written as a constant because loadInfoAero sets the flag itself and does not look at this
    // key.
    writeInt(json, "Motor-Single-Direction", 1);
    writeInt(json, "Gear-Servos", gearServos);
    writeInt(json, "Airbrake-Servos", airbrakeServos);
    writeFlags(json, *this, AERO_FLAGS);
}

int Model::loadInfoHeli(JsonObject* o)
{
    readClamped(o, "Swash-Type", 0, 2, swashType);
    readClamped(o, "Heli", 0, 1, heli);
    readFlags(o, *this, HELI_FLAGS_1);
    readClamped(o, "SwR-Val", 50, 150, swashRingValue);
    readFlags(o, *this, HELI_FLAGS_2);
    int levers[4];
    // Lengths are limited to 125 so that they fit int8_t. Only the n values that were read replace
    // the stored lengths.
    const int n = readIntArray(o, "Lever-Lengths", 0, 125, 4, levers);
    for (int i = 0; i < n; i++)
        leverLengths[i] = static_cast<int8_t>(levers[i]);
    readClamped(o, "Servo-Angle", 30, 150, servoAngle);
    readClamped(o, "Servo-Rotation", -90, 90, servoRotation);
    readClamped(o, "Swash-Aileron", -100, 100, swashAileron);
    readClamped(o, "Swash-Elevator", -100, 100, swashElevator);
    readClamped(o, "Swash-Collective", -100, 100, swashCollective);
    // A helicopter has one motor turning one way whatever the file says. saveInfoHeli writes both
    // values as constants 1 to agree with this.
    motorCount = 1;
    modelFlags |= MODEL_MOTOR_SINGLE_DIRECTION;
    return 0;
}

void Model::saveInfoHeli(Json& json) const
{
    writeInt(json, "Swash-Type", swashType);
    writeInt(json, "Heli", heli);
    writeFlags(json, *this, HELI_FLAGS_1);
    writeInt(json, "SwR-Val", swashRingValue);
    writeFlags(json, *this, HELI_FLAGS_2);
    openMember(json, "Lever-Lengths");
    json.openArray();
    for (int8_t l : leverLengths)
        json.addInt(l);
    json.closeArray();
    json.closeObjectVar();
    writeInt(json, "Servo-Angle", servoAngle);
    writeInt(json, "Servo-Rotation", servoRotation);
    writeInt(json, "Swash-Aileron", swashAileron);
    writeInt(json, "Swash-Elevator", swashElevator);
    writeInt(json, "Swash-Collective", swashCollective);
    writeInt(json, "Motor-Count", 1);
    writeInt(json, "Motor-Single-Direction", 1);
}

int Model::loadInfoCopter(JsonObject* o)
{
    readFlags(o, *this, COPTER_FLAGS);
    readClamped(o, "Gimbal", 0, 2, gimbal);
    readClamped(o, "Gear-Servos", 0, 4, gearServos);
    // As for a helicopter, the motor count and direction are fixed here and not taken from the
    // keys that saveInfoCopter writes.
    motorCount = 1;
    modelFlags |= MODEL_MOTOR_SINGLE_DIRECTION;
    return 0;
}

void Model::saveInfoCopter(Json& json) const
{
    writeFlags(json, *this, COPTER_FLAGS);
    writeInt(json, "Gimbal", gimbal);
    writeInt(json, "Gear-Servos", gearServos);
    writeInt(json, "Motor-Count", 1);
    writeInt(json, "Motor-Single-Direction", 1);
}

int Model::loadInfoGeneral(JsonObject* o)
{
    // This is the only type for which both the motor count and the direction come from the file,
    // so its writer stores the real members.
    readClamped(o, "Motor-Count", 0, 4, motorCount);
    readFlag(o, "Motor-Single-Direction", modelFlags, MODEL_MOTOR_SINGLE_DIRECTION);
    return 0;
}

void Model::saveInfoGeneral(Json& json) const
{
    writeInt(json, "Motor-Count", motorCount);
    writeFlag(json, "Motor-Single-Direction", modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
}

// ---- "Common" -------------------------------------------------------------------------------

int Model::loadCommon(JsonObject* o)
{
    // The file keeps whole seconds, the model milliseconds.
    if (const int* seconds = Json::findInt("Model-Time2", o))
        modelTime = static_cast<uint64_t>(static_cast<uint32_t>(*seconds)) * 1000u;
    // This key holds milliseconds and is read after "Model-Time2", so it wins when a file has
    // both. saveCommon writes only the key in seconds.
    if (const int* ms = Json::findInt("Model-Time", o))
        modelTime = static_cast<uint32_t>(*ms);
    readClamped(o, "Time-Reset", 0, 3, timeReset);
    // Reading stops at the first element that is not an integer, and the trims from there on keep
    // their values. Any nonzero number is stored as 1.
    if (JsonArray* trims = Json::findArray("G-Trims", o)) {
        for (int i = 0; i < 6; i++) {
            const int* v = Json::findInt(i, trims);
            if (!v)
                break;
            gTrims[i] = *v != 0;
        }
    }
    readFlag(o, "Alrm-Enable-Morse", alarmFlags, ALARM_MORSE);
    // Each letter is a pair of file name and on/off number, matched by position. An element that
    // is not an array ends the list, but inside a pair either part may be missing without
    // affecting the other.
    if (JsonArray* morse = Json::findArray("Alrm-Morse-Files", o)) {
        for (int i = 0; i < MORSE_LETTERS; i++) {
            JsonArray* entry = Json::findArray(i, morse);
            if (!entry)
                break;
            if (const String* file = Json::findString(0, entry))
                setMorseAlarm(i, file->text);
            if (const int* on = Json::findInt(1, entry))
                setSingleMorseAlarmStatus(i, *on != 0);
        }
    }
    // Each entry holds the switch, the enable number and the channel, in that order. The lower
    // limit INT8_MIN lets a negative channel through unchanged while still fitting the int8_t
    // field.
    if (JsonArray* trainer = Json::findArray("Tr-Switches", o)) {
        for (int i = 0; i < 4; i++) {
            JsonArray* entry = Json::findArray(i, trainer);
            if (!entry)
                break;
            TrainerSwitch& t = trSwitches[i];
            if (String* s = Json::findString(0, entry))
                loadSwitch(s, t.sw);
            if (const int* on = Json::findInt(1, entry))
                t.enable = *on != 0;
            int channel;
            if (elementInt(entry, 2, INT8_MIN, config.channelCount, &channel))
                t.channel = static_cast<int8_t>(channel);
        }
    }
    // The position in the array decides which slot is filled, so the first element that is not a
    // string ends the reading and the later slots stay as they are.
    if (JsonArray* save = Json::findArray("Save-Ctrl", o)) {
        for (int i = 0; i < 4; i++) {
            String* s = Json::findString(i, save);
            if (!s)
                break;
            loadSwitch(s, saveCtrl[i]);
        }
    }
    readFlags(o, *this, COMMON_FLAGS);
    int doubleMode;
    // The clamp to 0..3 keeps the value within the two lowest bits, where it is inserted without a
    // shift. saveCommon likewise only masks it. The other bits of mixModeFlags, such as the one
    // for "24ch", are preserved.
    if (readInt(o, "Dbl-Mode", 0, 3, &doubleMode))
        mixModeFlags = static_cast<uint8_t>((mixModeFlags & ~MIXMODE_DBL_MODE) | doubleMode);
    readFlag(o, "24ch", mixModeFlags, MIXMODE_24CH);
    readClamped(o, "Throtle-Cut-Value", -8000, 8000, throttleCutValue);
    readClamped(o, "Throtle-Idle-Value", -4000, 4000, throttleIdleValue);
    for (const SwitchKey& k : COMMON_SWITCHES_1)
        readSwitch(o, k.key, this->*k.item);
    readFlag(o, "Log-Mode", alarmFlags, ALARM_LOG_MODE);
    for (const SwitchKey& k : COMMON_SWITCHES_2)
        readSwitch(o, k.key, this->*k.item);
    // The model's types of switches Sk and Sl also become the transmitter's,
    // unless it lacks that switch (setControlType leaves an absent one).
    if (readClamped(o, "Control-K", 0, 9, controlK))
        config.control.setControlType(CONTROL_SK, static_cast<ControlType>(controlK));
    if (readClamped(o, "Control-L", 0, 9, controlL))
        config.control.setControlType(CONTROL_SL, static_cast<ControlType>(controlL));
    readRaw(o, "ClockID", clockId);
    readRaw(o, "ClockPar", clockPar);
    readRaw(o, "ClockType", clockType);
    readRaw(o, "ColorP2", colorP2);
    if (const int* v = Json::findInt("ImgBg", o))
        imgBg = *v != 0;
    readString(o, "ImgBgPth", imgBgPath);
    readClamped(o, "ImgBgT", 0, 100, imgBgT);
    readRaw(o, "MPUiOpacity", mpUiOpacity);
    // The array is positional: switch, enabled, ID, option, two texts and channel. Its flags are
    // scattered over alarmFlags and powerSwitchFlags, so each is merged into its byte. If the
    // whole array is missing, nothing here changes.
    if (JsonArray* rellix = Json::findArray("Rellix", o)) {
        if (String* s = Json::findString(0, rellix))
            loadSwitch(s, rcSwitch);
        if (const int* on = Json::findInt(1, rellix))
            alarmFlags = static_cast<uint8_t>(*on != 0 ? alarmFlags | ALARM_RCSWITCH_ENABLED
                                                       : alarmFlags & ~ALARM_RCSWITCH_ENABLED);
        if (const int* id = Json::findInt(2, rellix))
            rcSwitchId = static_cast<uint32_t>(*id);
        if (const int* option = Json::findInt(3, rellix))
            powerSwitchFlags = static_cast<uint8_t>(*option != 0 ? powerSwitchFlags | POWER_RCSWITCH_OPTION
                                                                 : powerSwitchFlags & ~POWER_RCSWITCH_OPTION);
        readShortText(rellix, 4, rcSwitchText1);
        readShortText(rellix, 5, rcSwitchText2);
        // The channel is the one element with a default: when the array exists but ends before it,
        // the channel becomes 0 instead of keeping its old value.
        const int* channel = Json::findInt(6, rellix);
        rcSwitchChannel = channel ? static_cast<uint8_t>(*channel) : 0;
    }
    return 0;
}

void Model::saveCommon(Json& json) const
{
    beginSection(json, "Common");
    // The division drops the fraction of a second, so 90999 ms is written as 90 and read back as
    // 90000 ms.
    writeInt(json, "Model-Time2", static_cast<int>(static_cast<uint32_t>(modelTime / 1000u)));
    writeInt(json, "Time-Reset", timeReset);

    // Arrays written by hand need the same sequence each time: open the member, open the array,
    // add the values, close the array, close the member. Leaving out a close would put the next
    // key inside this member.
    openMember(json, "G-Trims");
    json.openArray();
    for (uint8_t g : gTrims)
        json.addInt(g != 0);
    json.closeArray();
    json.closeObjectVar();

    writeFlag(json, "Alrm-Enable-Morse", alarmFlags & ALARM_MORSE);
    openMember(json, "Alrm-Morse-Files");
    json.openArray();
    for (int i = 0; i < MORSE_LETTERS; i++) {
        json.openArray();
        json.addString(morseFiles[i]);
        // The enabled states are one bit per letter. With morseEnabled at 5, letters 0 and 2 are
        // written as 1 and the others as 0.
        json.addInt((morseEnabled >> i) & 1u);
        json.closeArray();
    }
    json.closeArray();
    json.closeObjectVar();

    openMember(json, "Tr-Switches");
    json.openArray();
    for (const TrainerSwitch& t : trSwitches) {
        json.openArray();
        saveSwitch(json, t.sw);
        json.addInt(t.enable != 0);
        json.addInt(t.channel);
        json.closeArray();
    }
    json.closeArray();
    json.closeObjectVar();

    openMember(json, "Save-Ctrl");
    json.openArray();
    for (const SwitchItem& s : saveCtrl)
        saveSwitch(json, s);
    json.closeArray();
    json.closeObjectVar();

    writeFlags(json, *this, COMMON_FLAGS);
    writeInt(json, "Dbl-Mode", mixModeFlags & MIXMODE_DBL_MODE);
    writeFlag(json, "24ch", mixModeFlags & MIXMODE_24CH);
    writeInt(json, "Throtle-Cut-Value", throttleCutValue);
    writeInt(json, "Throtle-Idle-Value", throttleIdleValue);
    for (const SwitchKey& k : COMMON_SWITCHES_1)
        writeSwitch(json, JsonLiteral(k.key), this->*k.item);
    writeFlag(json, "Log-Mode", alarmFlags & ALARM_LOG_MODE);
    for (const SwitchKey& k : COMMON_SWITCHES_2)
        writeSwitch(json, JsonLiteral(k.key), this->*k.item);
    writeInt(json, "Control-K", controlK);
    writeInt(json, "Control-L", controlL);
    writeInt(json, "ClockID", static_cast<int>(clockId));
    writeInt(json, "ClockPar", clockPar);
    writeInt(json, "ClockType", clockType);
    writeInt(json, "ColorP2", colorP2);
    writeFlag(json, "ImgBg", imgBg != 0);
    writeString(json, "ImgBgPth", imgBgPath.text);
    writeInt(json, "ImgBgT", imgBgT);
    writeInt(json, "MPUiOpacity", mpUiOpacity);

    openMember(json, "Rellix");
    json.openArray();
    // Elements must be added in exactly the order in which loadCommon numbers them, since nothing
    // but the position identifies them.
    saveSwitch(json, rcSwitch);
    json.addInt((alarmFlags & ALARM_RCSWITCH_ENABLED) != 0);
    json.addInt(static_cast<int>(rcSwitchId));
    json.addInt((powerSwitchFlags & POWER_RCSWITCH_OPTION) != 0);
    json.addString(rcSwitchText1);
    json.addString(rcSwitchText2);
    json.addInt(rcSwitchChannel);
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
}

// ---- "Controls" -----------------------------------------------------------------------------

int Model::loadControls(JsonObject* o)
{
    JsonArray* data = Json::findArray("Data", o);
    if (!data)
        return 0;
    // The old records are dropped only once "Data" is known to exist, so a section without it
    // changes nothing. An empty array does clear the list, and saveControls then falls back on the
    // transmitter's settings.
    controls.clear();
    for (unsigned e = 0; e < data->count; e++) {
        JsonObject* entry = Json::findObject(static_cast<int>(e), data);
        const int* id = entry ? Json::findInt("ID", entry) : nullptr;
        // The ID must be positive and fit int16_t, because it is narrowed for the lookup and for
        // the record. Bad entries and controls this transmitter lacks are skipped one by one.
        if (!id || *id <= 0 || *id > INT16_MAX)
            continue;
        int index = -1;
        ControlItem* item = config.control.getItemById(static_cast<int16_t>(*id), &index);
        if (!item || item->isAbsent())
            continue;
        const int32_t type = configuredControlType(index);

        // The mask marks controls whose type differs from the one the model
        // was made with; the auxiliary controls keep their mark.
        const int* conType = Json::findInt("Con-Type", entry);
        // Each control has a bit chosen by its ID, not by its index; the remainder keeps the shift
        // inside the 32 bits of the mask, so ID 35 uses bit 3.
        const uint32_t bit = 1u << (*id % 32);
        // A different type marks controls 0 to 17. Controls 18 and 19 and those above 25 are
        // always unmarked here, and 20 to 25 are left alone when not marked. A missing "Con-Type"
        // counts as no difference.
        if (conType && *conType != type && index < 18)
            controlDifferent |= bit;
        else if (index < 20 || index > 25)
            controlDifferent &= ~bit;

        ControlSuplement c;
        c.controlId = static_cast<int16_t>(*id);
        // The type from the file is kept even when it differs from the present one, so saving the
        // model does not lose what it was made with. Without it the present type is recorded.
        c.conType = conType ? *conType : type;
        int required = 0;
        readInt(entry, "Req-Pos", 0, 3, &required);
        // The required position occupies the low bits of flags without a shift, which is why it is
        // clamped to 0..3 and assigned before the button bit is added.
        c.flags = static_cast<uint8_t>(required);
        // This depends on the control's present type, not on the one in the file: "Butt-Mem" is
        // ignored unless the control is a button now.
        if (type == CONTROL_BUTTON) {
            const int* memory = Json::findInt("Butt-Mem", entry);
            if (memory && *memory != 0)
                c.flags |= CONTROLSUP_BUTT_MEM;
        }
        int on;
        int off;
        // The two thresholds are taken only as a pair. If either is missing, or the control is not
        // proportional now, the record keeps its default thresholds.
        if (isProportional(type) && readInt(entry, "Sw-On", -4000, 4000, &on)
            && readInt(entry, "Sw-Off", -4000, 4000, &off)) {
            c.swOn = static_cast<int16_t>(on);
            c.swOff = static_cast<int16_t>(off);
        }
        controls.append(c);  // a 27th record does not fit and is skipped
    }
    return 0;
}

void Model::saveControl(Json& json, const ControlSuplement& c)
{
    json.openObject();
    writeInt(json, "ID", c.controlId);
    writeInt(json, "Con-Type", c.conType);
    writeFlag(json, "Butt-Mem", c.flags & CONTROLSUP_BUTT_MEM);
    writeInt(json, "Req-Pos", c.flags & CONTROLSUP_REQ_POS);
    writeInt(json, "Sw-On", c.swOn);
    writeInt(json, "Sw-Off", c.swOff);
    json.closeObject();
}

void Model::saveControls(Json& json) const
{
    beginSection(json, "Controls");
    beginData(json);
    // Stored records take precedence as a whole. The transmitter's settings are not mixed in for
    // controls that have no record.
    if (controls.count > 0) {
        for (unsigned i = 0; i < controls.count; i++)
            saveControl(json, controls.data[i]);
    } else {
        // A model that never held records stores the transmitter's settings.
        for (int i = 0; i < CONTROL_COUNT; i++) {
            if (!config.control.items[i].isAbsent())
                saveControl(json, transmitterControlRecord(i));
        }
    }
    endSection(json);
}

ControlSuplement Model::transmitterControlRecord(int index)
{
    const ControlItem& item = config.control.items[index];
    ControlSuplement c;
    c.controlId = item.id;
    // Takes the type after the configuration is applied, the same one loadControls compares with,
    // so a record written here matches when it is read on an unchanged transmitter.
    c.conType = configuredControlType(index);
    // Translates the transmitter's flag bits into those of a model record: the required position
    // is copied through its mask, and the toggle bit becomes CONTROLSUP_BUTT_MEM.
    c.flags = static_cast<uint8_t>((item.flags & CONTROL_REQUIRED_MASK)
                                   | ((item.flags & CONTROL_TOGGLE) ? CONTROLSUP_BUTT_MEM : 0));
    c.swOn = item.onThreshold;
    c.swOff = item.offThreshold;
    return c;
}

// ---- "User-Menu" ----------------------------------------------------------------------------

int Model::loadUserMenu(JsonObject* o)
{
    JsonArray* data = Json::findArray("Data", o);
    for (int i = 0; data && i < data->count; i++) {
        int row;
        // A number past the last row is clamped, so 70 becomes 56, but an element that is not an
        // integer ends the list. Entries are added to whatever userMenu already holds, and repeats
        // are kept.
        if (!elementInt(data, i, 0, USER_MENU_LAST_ROW, &row))
            break;
        userMenu.append(static_cast<uint8_t>(row));  // past 57 entries the rest is dropped
    }
    return 0;
}

void Model::saveUserMenu(Json& json) const
{
    beginSection(json, "User-Menu");
    beginData(json);
    for (unsigned i = 0; i < userMenu.count; i++)
        json.addInt(userMenu.data[i]);
    endSection(json);
}

// ---- "Accel", "Audioplay", "VoiceRec" -------------------------------------------------------

namespace {

struct AxisKey {
    // One row describes one property of an axis: its key and the limits applied on reading. The
    // limits must fit the field that setAxisValue casts to; a rate of up to 400, for example,
    // needs more than 8 bits.
    const char* key;
    int min;
    int max;
};

// The position of a row is the number k that axisValue and setAxisValue switch on. Moving or
// inserting a row without changing both would store values in the wrong field.
const AxisKey AXIS_KEYS[] = {{"Filter", 0, 10}, {"Rate", 0, 400}, {"DeadZ", 0, 100}, {"NeutrZ", -90, 90}};

int axisValue(const AccelAxis& a, int k)
{
    switch (k) {
    case 0:
        return a.filter;
    case 1:
        return a.rate;
    case 2:
        return a.deadZone;
    // The neutral value is reached through default, so any k other than 0 to 2 ends up here. A
    // fifth property needs its own case before it.
    default:
        return a.neutral;
    }
}

void setAxisValue(AccelAxis& a, int k, int v)
{
    switch (k) {
    case 0:
        a.filter = static_cast<uint8_t>(v);
        break;
    case 1:
        a.rate = static_cast<uint16_t>(v);
        break;
    case 2:
        a.deadZone = static_cast<uint8_t>(v);
        break;
    default:
        // The limits of -90 to 90 in AXIS_KEYS make this cast to a signed byte lossless.
        a.neutral = static_cast<int8_t>(v);
        break;
    }
}

}  // namespace

int Model::loadAccelerometer(JsonObject* o)
{
    // The file is arranged by property and the model by axis, so the loops turn the table round:
    // the second element of "Rate" goes to axes[1].rate. A missing element is passed over and the
    // next axis is still read.
    for (int k = 0; k < 4; k++) {
        JsonArray* values = Json::findArray(AXIS_KEYS[k].key, o);
        for (int axis = 0; values && axis < 3; axis++) {
            int v;
            if (elementInt(values, axis, AXIS_KEYS[k].min, AXIS_KEYS[k].max, &v))
                setAxisValue(accel.axes[axis], k, v);
        }
    }
    return 0;
}

void Model::saveAccelerometer(Json& json) const
{
    beginSection(json, "Accel");
    for (int k = 0; k < 4; k++) {
        openMember(json, JsonLiteral(AXIS_KEYS[k].key));
        json.openArray();
        // Writes one value per axis in array order, which loadAccelerometer relies on to assign
        // them again.
        for (const AccelAxis& a : accel.axes)
            json.addInt(axisValue(a, k));
        json.closeArray();
        json.closeObjectVar();
    }
    json.closeObject();
}

int Model::loadAudioSettings(JsonObject* o)
{
    readString(o, "Path", audio.path);
    readSwitch(o, "Next", audio.next);
    readSwitch(o, "Prev", audio.prev);
    // Continuous play is one bit in audio.flags, so it is read through its mask and not into a
    // field of its own.
    readFlag(o, "Cont", audio.flags, AUDIO_CONT);
    return 0;
}

void Model::saveAudioSettings(Json& json) const
{
    beginSection(json, "Audioplay");
    writeString(json, "Path", audio.path.text);
    writeSwitch(json, "Next", audio.next);
    writeSwitch(json, "Prev", audio.prev);
    writeFlag(json, "Cont", audio.flags & AUDIO_CONT);
    json.closeObject();
}

int Model::loadVoiceRecSettings(JsonObject* o)
{
    readSwitch(o, "PTT", voiceRec.ptt);
    readClamped(o, "Mode", 0, 2, voiceRec.mode);
    // Only the mode is limited, to 0..2; this value is read without limits and is written back as
    // a signed integer.
    readRaw(o, "Active", voiceRec.active);
    return 0;
}

void Model::saveVoiceRecSettings(Json& json) const
{
    beginSection(json, "VoiceRec");
    writeSwitch(json, "PTT", voiceRec.ptt);
    writeInt(json, "Mode", voiceRec.mode);
    writeInt(json, "Active", static_cast<int>(voiceRec.active));
    json.closeObject();
}
