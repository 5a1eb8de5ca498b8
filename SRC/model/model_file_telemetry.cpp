// The model-file records of the model's telemetry, both ways: "Telem-Dx"
// (and the older objects that carry only "UnitIDX"), the main-screen items
// "Telemetry", "Tel-Ctrl", "VKMData" and "Lua-Ctrl", with the members that
// hold them. Keys are written in the order below; the reader finds them by
// name.

#include <climits>

#include "model/model_file_records.h"

using namespace ModelFile;

namespace {

constexpr int LOAD_REJECTED = 1;
constexpr int LOAD_MISSING = 2;  // a sensor value without its identity

// Bits of a sensor record's flags that the file keeps: "Saving", "Trig", "Rep".
constexpr uint8_t TELEMETRY_LOGGED = 0x01;
constexpr uint8_t TELEMETRY_TRIG = 0x08;
constexpr uint8_t TELEMETRY_REP = 0x10;
constexpr size_t TELEMETRY_LABEL_BYTES = sizeof(Telemetry::label) - 1;
constexpr size_t TELEMETRY_UNIT_BYTES = sizeof(Telemetry::unit) - 1;

constexpr int VKM_REQUIRED_INTS = 6;  // device id, pin, protocol, index, address, size
constexpr int LUA_CONTROLS = sizeof(Model::luaCtrl) / sizeof(Model::luaCtrl[0]);

// Four integers of a "Prop-Data" or "Bin-Data" array, the last or the first
// two clamped; false unless all four are there.
bool readFourInts(JsonArray* a, const int (&min)[4], const int (&max)[4], int (&out)[4])
{
    for (int i = 0; i < 4; i++) {
        if (!a || !readElement(a, i, min[i], max[i], &out[i]))
            return false;
    }
    return true;
}

// A proportional control's range: -100, 0, 100 and no smoothing, then the file's.
int readPropData(JsonObject* o, TelemetryControl& c)
{
    c.prop.low = -100;
    c.prop.centre = 0;
    c.prop.high = 100;
    c.prop.smoothing = 0;
    int v[4];
    if (!readFourInts(Json::findArray("Prop-Data", o), {INT_MIN, INT_MIN, INT_MIN, 0},
                      {INT_MAX, INT_MAX, INT_MAX, 10}, v))
        return LOAD_REJECTED;
    c.prop.low = v[0];
    c.prop.centre = v[1];
    c.prop.high = v[2];
    c.prop.smoothing = static_cast<uint8_t>(v[3]);
    return 0;
}

// A switch-like control's condition: all zero, then the file's
// [condition, delay, threshold, hysteresis].
int readBinData(JsonObject* o, TelemetryControl& c)
{
    c.bin = {};
    int v[4];
    if (!readFourInts(Json::findArray("Bin-Data", o), {0, 0, INT_MIN, INT_MIN}, {2, 250, INT_MAX, INT_MAX},
                      v))
        return LOAD_REJECTED;
    c.bin.condition = v[0];
    c.bin.delay = static_cast<uint8_t>(v[1]);
    c.bin.threshold = v[2];
    c.bin.hysteresis = v[3];
    return 0;
}

void writeFourInts(Json& json, JsonLiteral key, int a, int b, int c, int d)
{
    const int values[4] = {a, b, c, d};
    writeIntArray(json, key, values);
}

// A VKM slot's array: six integers and two texts required, the decimals not.
bool readVKMSlot(JsonArray* e, VKMParam& slot)
{
    int v[VKM_REQUIRED_INTS];
    for (int i = 0; i < VKM_REQUIRED_INTS; i++) {
        if (!readElement(e, i, INT_MIN, INT_MAX, &v[i]))
            return false;
    }
    const String* label = Json::findString(6, e);
    const String* unit = Json::findString(7, e);
    if (!label || !unit)
        return false;
    slot.reset();
    slot.deviceId = static_cast<uint32_t>(v[0]);
    slot.pin = static_cast<uint8_t>(v[1]);
    slot.protocol = static_cast<uint8_t>(v[2]);
    slot.index = static_cast<uint8_t>(v[3]);
    slot.address = static_cast<uint8_t>(v[4]);
    slot.flags = static_cast<uint8_t>((slot.flags & ~VKM_SIZE_MASK) | (v[5] & VKM_SIZE_MASK));
    copyTextCut(slot.label, label->text);
    copyTextCut(slot.unit, unit->text);
    const int* decimals = Json::findInt(8, e);
    slot.decimals = static_cast<uint8_t>(decimals ? *decimals : 0);
    return true;
}

}  // namespace

// ---- "Telem-Dx" ---------------------------------------------------------------------------------

int Model::loadTelemetry(JsonObject* o)
{
    const int* id = Json::findInt("ID", o);
    const int* param = Json::findInt("Param", o);
    if (!id || !param)
        return LOAD_MISSING;
    Telemetry t(static_cast<uint32_t>(*id), static_cast<uint8_t>(*param));
    readFlagBit(o, "Saving", t.flags, TELEMETRY_LOGGED);
    readFlagBit(o, "Rep", t.flags, TELEMETRY_REP);
    readFlagBit(o, "Trig", t.flags, TELEMETRY_TRIG);
    readClamped(o, "Prio", 0, 2, t.priority);
    readClamped(o, "Decimal", 0, 10, t.decimals);
    // Label and unit are terminal-device text (one byte a character): cut, not refused.
    if (const String* label = Json::findString("Label", o))
        copyString(t.label, label->text, TELEMETRY_LABEL_BYTES);
    if (const String* unit = Json::findString("Unit", o))
        copyString(t.unit, unit->text, TELEMETRY_UNIT_BYTES);
    readRaw(o, "UnitIDX", t.unitIndex);
    readRaw(o, "DataType", t.dataType);
    telemDetect.append(t);  // an 81st value does not fit and is ignored; the load sorts the list
    return 0;
}

void Model::saveTelemetry(Json& json, const Telemetry& t)
{
    beginSection(json, "Telem-Dx");
    writeInt(json, "ID", static_cast<int>(t.id));
    writeInt(json, "Param", t.param);
    writeFlag(json, "Saving", t.flags & TELEMETRY_LOGGED);
    writeFlag(json, "Rep", t.flags & TELEMETRY_REP);
    writeFlag(json, "Trig", t.flags & TELEMETRY_TRIG);
    writeInt(json, "Prio", t.priority);
    writeInt(json, "Decimal", t.decimals);
    writeString(json, "Label", t.label);
    writeString(json, "Unit", t.unit);
    writeInt(json, "UnitIDX", t.unitIndex);
    writeInt(json, "DataType", t.dataType);
    json.closeObject();
}

void Model::saveTelemDetect(Json& json) const
{
    beginSection(json, "Telem-Detect");
    beginData(json);
    for (unsigned i = 0; i < telemDetect.count; i++)
        saveTelemetry(json, telemDetect.data[i]);
    endSection(json);
}

// ---- "Telemetry": the main-screen items ---------------------------------------------------------

int Model::loadDisplayedTelemetry(JsonObject* o)
{
    int mode = 0;
    const int r = flightModeOf(o, flightModeCount, &mode);
    if (r != 0)
        return r > 0 ? r : 0;
    TimerTelemList item;
    item.id = -1;
    readClamped(o, "Item-Type", 0, 4, item.flags);
    readFlagBit(o, "DblSize", item.flags, DISPLAYED_DBL_SIZE);
    readRaw(o, "ID", item.id);
    readRaw(o, "Param", item.param);
    // A 41st item of the flight mode does not fit and is ignored.
    return appendRecord(flightModes[mode].displayedItems, item);
}

void Model::saveDisplayedItem(Json& json, const TimerTelemList& item, int flightMode)
{
    beginSection(json, "Telemetry");
    writeInt(json, "Flight-Mode", flightMode);
    writeInt(json, "Item-Type", item.flags & DISPLAYED_KIND_MASK);
    writeInt(json, "ID", item.id);
    writeInt(json, "Param", item.param);
    writeFlag(json, "DblSize", item.flags & DISPLAYED_DBL_SIZE);
    json.closeObject();
}

void Model::saveDisplayedTelemetry(Json& json) const
{
    json.openArray();
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
        const Vector<TimerTelemList>& items = flightModes[m].displayedItems;
        for (unsigned i = 0; i < items.count; i++)
            saveDisplayedItem(json, items.data[i], m);
    }
    json.closeArray();
}

// ---- "Tel-Ctrl" ---------------------------------------------------------------------------------

int Model::loadTelemetryControl(JsonObject* o)
{
    const int* index = Json::findInt("Index", o);
    if (!index || *index < 0)
        return LOAD_REJECTED;
    if (*index >= telemControls.count)
        return 0;
    TelemetryControl& c = telemControls.data[*index];
    readFlagBit(o, "Enabled", c.flags, TELCTRL_ENABLED);
    readString(o, "Label", c.label);
    readRaw(o, "Sensor-ID", c.sensorId);
    readRaw(o, "Param", c.param);
    readRaw(o, "Decimals", c.decimals);
    readRaw(o, "Default", c.defaultValue);
    readSwitch(o, "Switch", c.sw);
    readFlagBit(o, "Prop", c.flags, TELCTRL_PROP);  // absent: the control keeps its kind
    return (c.flags & TELCTRL_PROP) ? readPropData(o, c) : readBinData(o, c);
}

void Model::saveTelemetryControl(Json& json, const TelemetryControl& c, int index)
{
    const bool proportional = (c.flags & TELCTRL_PROP) != 0;
    beginSection(json, "Tel-Ctrl");
    writeInt(json, "Index", index);
    writeFlag(json, "Enabled", c.flags & TELCTRL_ENABLED);
    writeString(json, "Label", c.label.text);
    writeInt(json, "Sensor-ID", static_cast<int>(c.sensorId));
    writeInt(json, "Param", c.param);
    writeInt(json, "Decimals", c.decimals);
    writeInt(json, "Default", c.defaultValue);
    writeSwitch(json, "Switch", c.sw);
    writeFlag(json, "Prop", proportional);
    if (proportional)
        writeFourInts(json, "Prop-Data", c.prop.low, c.prop.centre, c.prop.high, c.prop.smoothing);
    else
        writeFourInts(json, "Bin-Data", c.bin.condition, c.bin.delay, c.bin.threshold, c.bin.hysteresis);
    json.closeObject();
}

void Model::saveTelemetryControls(Json& json) const
{
    beginSection(json, "TelemControl");
    beginData(json);
    for (unsigned i = 0; i < telemControls.count; i++)
        saveTelemetryControl(json, telemControls.data[i], static_cast<int>(i));
    endSection(json);
}

// ---- "VKMData" ----------------------------------------------------------------------------------

int Model::loadVKMTelemetry(JsonObject* o)
{
    // Read while the elements are arrays; only the first 16 are slots.
    JsonArray* data = Json::findArray("Data", o);
    for (int i = 0; data && i < VKM_SLOTS; i++) {
        JsonArray* element = Json::findArray(i, data);
        if (!element)
            break;
        VKMParam slot = vkmData[i];
        if (!readVKMSlot(element, slot))
            return LOAD_REJECTED;
        vkmData[i] = slot;
    }
    return 0;
}

void Model::saveVKMTelemetry(Json& json, const VKMParam& slot)
{
    json.openArray();
    json.addInt(static_cast<int>(slot.deviceId));
    json.addInt(slot.pin);
    json.addInt(slot.protocol);
    json.addInt(slot.index);
    json.addInt(slot.address);
    json.addInt(slot.flags & VKM_SIZE_MASK);
    json.addString(slot.label);
    json.addString(slot.unit);
    json.addInt(static_cast<int8_t>(slot.decimals));
    json.closeArray();
}

void Model::saveVKMData(Json& json) const
{
    beginSection(json, "VKMData");
    beginData(json);
    for (const VKMParam& slot : vkmData)
        saveVKMTelemetry(json, slot);
    endSection(json);
}

// ---- "Lua-Ctrl" ---------------------------------------------------------------------------------

int Model::loadLuaCtrl(JsonObject* o)
{
    JsonArray* data = Json::findArray("Data", o);
    if (!data)
        return LOAD_REJECTED;
    for (int i = 0; i < LUA_CONTROLS; i++) {
        JsonArray* element = Json::findArray(i, data);
        if (!element)
            break;  // the reading ends at an element that is no array
        const int* appId = Json::findInt(0, element);
        const int* slot = Json::findInt(1, element);
        const String* label = Json::findString(2, element);
        const String* shortName = Json::findString(3, element);
        if (!appId || !slot || !label || !shortName)
            return LOAD_REJECTED;
        LuaControl c;  // the run-time value and state start cleared
        c.appId = static_cast<uint32_t>(*appId);
        c.slot = static_cast<uint8_t>(*slot);
        c.label = *label;  // a label longer than the field is refused and stays empty
        copyTextCut(c.shortName, shortName->text);
        luaCtrl[i] = c;
    }
    return 0;
}

void Model::saveLuaCtrl(Json& json, const LuaControl& c)
{
    json.openArray();
    json.addInt(static_cast<int>(c.appId));
    json.addInt(c.slot);
    json.addString(c.label.text);
    json.addString(c.shortName);
    json.closeArray();
}

void Model::saveLuaCtrls(Json& json) const
{
    beginSection(json, "Lua-Ctrl");
    beginData(json);
    for (const LuaControl& c : luaCtrl)
        saveLuaCtrl(json, c);
    endSection(json);
}
