// The model-file records of the model's sounds, both ways: "Alarm",
// "Event-Sounds", "CtrlSound", "Telem-Voice", "Voice" and "Vario", with the
// members that hold them. Keys are written in the order below; the reader
// finds them by name.

#include <climits>

#include "model/model_file_records.h"

using namespace ModelFile;

namespace {

constexpr int LOAD_REJECTED = 1;
constexpr int LOAD_MISSING = 2;  // a voice item without its value's identity

constexpr int ALARM_TYPES = 5;

constexpr int CTRL_SOUNDS = sizeof(Model::ctrlSound) / sizeof(Model::ctrlSound[0]);
constexpr size_t FILE_NAME_BYTES = sizeof(SoundOfControl::file) - 1;

constexpr int VARIO_SETS = 3;

// One announcement group of "Voice" ("U-Rx", "A1", "A2"): where its
// [Rep, Trig, priority] elements live in the two option bytes.
struct VoiceGroup {
    const char* key;
    uint8_t VoiceConfig::*repTrig;  // byte of the two flags
    uint8_t repMask;
    uint8_t trigMask;
    uint8_t VoiceConfig::*priority;  // byte of the 2-bit priority
    uint8_t priorityShift;
};

const VoiceGroup VOICE_GROUPS[] = {
    {"U-Rx", &VoiceConfig::builtinMarks, 0x02, 0x01, &VoiceConfig::builtinMarks, 2},
    {"A1", &VoiceConfig::builtinMarks, 0x20, 0x10, &VoiceConfig::builtinPriorities, 0},
    {"A2", &VoiceConfig::builtinMarks, 0x80, 0x40, &VoiceConfig::builtinPriorities, 2},
};

// Each element on its own: a missing one leaves its bits.
void readVoiceGroup(JsonObject* o, const VoiceGroup& g, VoiceConfig& v)
{
    JsonArray* a = Json::findArray(g.key, o);
    if (!a)
        return;
    int x;
    if (readElement(a, 0, INT_MIN, INT_MAX, &x))
        v.*g.repTrig = static_cast<uint8_t>(x != 0 ? v.*g.repTrig | g.repMask : v.*g.repTrig & ~g.repMask);
    if (readElement(a, 1, INT_MIN, INT_MAX, &x))
        v.*g.repTrig = static_cast<uint8_t>(x != 0 ? v.*g.repTrig | g.trigMask : v.*g.repTrig & ~g.trigMask);
    if (readElement(a, 2, 0, 3, &x)) {
        const unsigned mask = 3u << g.priorityShift;
        v.*g.priority
            = static_cast<uint8_t>((v.*g.priority & ~mask) | (static_cast<unsigned>(x) << g.priorityShift));
    }
}

void writeVoiceGroup(Json& json, const VoiceGroup& g, const VoiceConfig& v)
{
    const int values[3] = {(v.*g.repTrig & g.repMask) ? 1 : 0, (v.*g.repTrig & g.trigMask) ? 1 : 0,
                           (v.*g.priority >> g.priorityShift) & 3};
    writeIntArray(json, JsonLiteral(g.key), values);
}

void writeVarioSettings(Json& json, const VarioSettings& s)
{
    json.openObject();
    writeInt(json, "Sensor-ID", static_cast<int>(s.sensorId));
    writeInt(json, "Sensor-Par", s.sensorParam);
    writeInt(json, "DeadZPos", s.deadZonePos);
    writeInt(json, "DeadZNeg", s.deadZoneNeg);
    writeInt(json, "Min", s.minimum);
    writeInt(json, "Center", s.centre);
    writeInt(json, "Max", s.maximum);
    writeInt(json, "Decimals", s.decimals);
    writeFlag(json, "En", s.enabled != 0);
    json.closeObject();
}

}  // namespace

// ---- "Alarm" ------------------------------------------------------------------------------------

int Model::loadAlarm(JsonObject* o)
{
    AlarmSound a;  // type 2, repeat 1, raised-since-allowed set, the run-time state clear
    readFlagBit(o, "Active", a.state, ALARM_ACTIVE);
    readSwitch(o, "Switch", a.sw);
    readFlagBit(o, "Var-Greater", a.settings, ALARM_VAR_GREATER);
    readClamped(o, "Decimals", 0, 10, a.decimals);
    readFileName(o, "File", a.file);
    readRaw(o, "Sensor-ID", a.sensorId);
    readRaw(o, "Sensor-Param", a.sensorParam);
    // A type the alarms do not know keeps the default.
    const int* type = Json::findInt("SType", o);
    if (type && *type >= 0 && *type < ALARM_TYPES)
        a.settings = static_cast<uint8_t>((a.settings & ~ALARM_TYPE_MASK) | *type);
    readBitField(o, "Repeat", 0, 2, a.settings, ALARM_REPEAT_MASK, 3);
    readFlagBit(o, "Voice", a.state, ALARM_VOICE);
    readFlagBit(o, "Thro-Idle", a.settings, ALARM_THRO_IDLE);
    readRaw(o, "Value", a.threshold);
    readRaw(o, "Vibr", a.vibration);
    readFlagBit(o, "Prefl", a.state, ALARM_PREFLIGHT);
    return appendRecord(alarms, a);  // a 41st alarm does not fit and is ignored
}

void Model::saveAlarm(Json& json, const AlarmSound& a)
{
    beginSection(json, "Alarm");
    writeFlag(json, "Active", a.state & ALARM_ACTIVE);
    writeSwitch(json, "Switch", a.sw);
    writeFlag(json, "Var-Greater", a.settings & ALARM_VAR_GREATER);
    writeInt(json, "Decimals", a.decimals);
    writeString(json, "File", a.file);
    writeInt(json, "Sensor-ID", static_cast<int>(a.sensorId));
    writeInt(json, "Sensor-Param", a.sensorParam);
    writeInt(json, "SType", a.settings & ALARM_TYPE_MASK);
    writeInt(json, "Repeat", (a.settings & ALARM_REPEAT_MASK) >> 3);
    writeFlag(json, "Voice", a.state & ALARM_VOICE);
    writeFlag(json, "Thro-Idle", a.settings & ALARM_THRO_IDLE);
    writeInt(json, "Value", a.threshold);
    writeInt(json, "Vibr", a.vibration);
    writeFlag(json, "Prefl", a.state & ALARM_PREFLIGHT);
    json.closeObject();
}

void Model::saveAlarms(Json& json) const
{
    beginSection(json, "Alarms");
    beginData(json);
    for (unsigned i = 0; i < alarms.count; i++)
        saveAlarm(json, alarms.data[i]);
    endSection(json);
}

// ---- "Event-Sounds" -----------------------------------------------------------------------------

int Model::loadEventSounds(JsonObject* o)
{
    // The elements that are objects, in order; past 40 the rest is ignored.
    JsonArray* data = Json::findArray("Data", o);
    for (int i = 0; data && i < data->count; i++) {
        JsonObject* entry = Json::findObject(i, data);
        if (!entry)
            continue;
        EventSound e;
        readSwitch(entry, "Switch", e.sw);
        readClamped(entry, "Delay", 0, 250, e.delay);
        readFlagBit(entry, "Repeat", e.repeat, 0x01);
        readFileName(entry, "File", e.file);
        eventSounds.append(e);
    }
    return 0;
}

void Model::saveEventSound(Json& json, const EventSound& e)
{
    json.openObject();
    writeSwitch(json, "Switch", e.sw);
    writeInt(json, "Delay", e.delay);
    writeFlag(json, "Repeat", e.repeat != 0);
    writeString(json, "File", e.file);
    json.closeObject();
}

void Model::saveEventSounds(Json& json) const
{
    beginSection(json, "Event-Sounds");
    beginData(json);
    for (unsigned i = 0; i < eventSounds.count; i++)
        saveEventSound(json, eventSounds.data[i]);
    endSection(json);
}

// ---- "CtrlSound" --------------------------------------------------------------------------------

int Model::loadSoundOfControl(JsonObject* o)
{
    // Sound slot i from element i while the elements are arrays; items past
    // the third are not read.
    JsonArray* data = Json::findArray("Data", o);
    for (int i = 0; data && i < CTRL_SOUNDS; i++) {
        JsonArray* element = Json::findArray(i, data);
        if (!element)
            break;
        String* control = Json::findString(0, element);
        const int* kind = Json::findInt(1, element);
        const String* file = Json::findString(2, element);
        if (!control || !kind || !file || file->length > FILE_NAME_BYTES)
            return LOAD_REJECTED;
        SoundOfControl& s = ctrlSound[i];
        Model::loadSwitch(control, s.control);
        // Any other kind would show as none on the form and still beep at the centre.
        s.kind = *kind < 0 ? 0 : *kind > 3 ? 3 : *kind;
        copyTextSlot(s.file, file->text);
    }
    return 0;
}

void Model::saveSoundOfControl(Json& json, const SoundOfControl& s)
{
    json.openArray();
    saveSwitch(json, s.control);
    json.addInt(s.kind);
    json.addString(s.file);
    json.closeArray();
}

void Model::saveCtrlSounds(Json& json) const
{
    beginSection(json, "CtrlSound");
    beginData(json);
    for (const SoundOfControl& s : ctrlSound)
        saveSoundOfControl(json, s);
    endSection(json);
}

// ---- "Telem-Voice" ------------------------------------------------------------------------------

int Model::loadVoiceTelemetry(JsonObject* o)
{
    // The elements that are objects, in order; past 10 the rest is ignored.
    JsonArray* data = Json::findArray("Data", o);
    for (int i = 0; data && i < data->count; i++) {
        JsonObject* entry = Json::findObject(i, data);
        if (!entry)
            continue;
        const int* id = Json::findInt("ID", entry);
        const int* param = Json::findInt("Param", entry);
        if (!id || !param)
            return LOAD_MISSING;
        VoiceTelemetry v;  // its switch allows no proportional use
        v.deviceId = static_cast<uint32_t>(*id);
        v.param = static_cast<uint8_t>(*param);
        int kind = 0;
        readInt(entry, "T", 0, 4, &kind);
        // Announced already: a switch that is on at the load speaks only after it was off.
        v.flags = static_cast<uint8_t>((kind << VOICE_ITEM_KIND_SHIFT) | VOICE_ITEM_ANNOUNCED);
        readSwitch(entry, "Sw", v.sw);
        telemVoice.append(v);
    }
    return 0;
}

void Model::saveVoiceTelemetry(Json& json, const VoiceTelemetry& v)
{
    json.openObject();
    writeInt(json, "ID", static_cast<int>(v.deviceId));
    writeInt(json, "Param", v.param);
    writeInt(json, "T", (v.flags >> VOICE_ITEM_KIND_SHIFT) & 0x07);
    writeSwitch(json, "Sw", v.sw);
    json.closeObject();
}

void Model::saveTelemVoice(Json& json) const
{
    beginSection(json, "Telem-Voice");
    beginData(json);
    for (unsigned i = 0; i < telemVoice.count; i++)
        saveVoiceTelemetry(json, telemVoice.data[i]);
    endSection(json);
}

// ---- "Voice" ------------------------------------------------------------------------------------

int Model::loadVoice(JsonObject* o)
{
    readRaw(o, "Timer-ID", voice.timerId);
    readSwitch(o, "TimerSw", voice.timerSwitch);
    readFlagBit(o, "Timer-Prev", voice.timerPrev, 0x01);
    readClamped(o, "Timeout", 0, 250, voice.timeout);
    readSwitch(o, "RepeatSw", voice.repeatSwitch);
    readSwitch(o, "TrigSw", voice.trigSwitch);
    for (const VoiceGroup& g : VOICE_GROUPS)
        readVoiceGroup(o, g, voice);
    return 0;
}

void Model::saveVoice(Json& json) const
{
    beginSection(json, "Voice");
    writeInt(json, "Timer-ID", voice.timerId);
    writeSwitch(json, "TimerSw", voice.timerSwitch);
    writeFlag(json, "Timer-Prev", voice.timerPrev != 0);
    writeInt(json, "Timeout", voice.timeout);
    writeSwitch(json, "RepeatSw", voice.repeatSwitch);
    writeSwitch(json, "TrigSw", voice.trigSwitch);
    for (const VoiceGroup& g : VOICE_GROUPS)
        writeVoiceGroup(json, g, voice);
    json.closeObject();
}

// ---- "Vario" ------------------------------------------------------------------------------------

void Model::loadVarioSettings(JsonObject* o, VarioSettings& s)
{
    readRaw(o, "Sensor-ID", s.sensorId);
    readRaw(o, "Sensor-Par", s.sensorParam);
    readRaw(o, "DeadZPos", s.deadZonePos);
    readRaw(o, "DeadZNeg", s.deadZoneNeg);
    readRaw(o, "Min", s.minimum);
    readRaw(o, "Center", s.centre);
    readRaw(o, "Max", s.maximum);
    readClamped(o, "Decimals", 0, 5, s.decimals);
    readFlagBit(o, "En", s.enabled, 0x01);
}

int Model::loadVario(JsonObject* o)
{
    readClamped(o, "Mode", VARIO_OFF, VARIO_LUA, vario.mode);  // the settings form offers Lua too
    readSwitch(o, "Switch", vario.settingsSwitch);
    if (JsonArray* sets = Json::findArray("Setting", o)) {
        for (int i = 0; i < VARIO_SETS; i++) {
            if (JsonObject* set = Json::findObject(i, sets))
                loadVarioSettings(set, vario.settings[i]);
        }
        return 0;
    }
    // The older single set: read into the third, copied to the other two,
    // and the third enabled.
    VarioSettings& last = vario.settings[VARIO_SETS - 1];
    last.enabled = 0;
    loadVarioSettings(o, last);
    for (int i = 0; i < VARIO_SETS - 1; i++)
        vario.settings[i] = last;
    last.enabled = 1;
    return 0;
}

void Model::saveVario(Json& json) const
{
    beginSection(json, "Vario");
    writeInt(json, "Mode", vario.mode);
    writeSwitch(json, "Switch", vario.settingsSwitch);
    openMember(json, "Setting");
    json.openArray();
    for (const VarioSettings& s : vario.settings)
        writeVarioSettings(json, s);
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
}
