// The `system` library of the applications: the module table, the global constants, the
// "SwitchItem" userdata and the queries (time, identity, settings, telemetry, inputs, switches,
// attitude, devices and outputs).
//
// The model is read between Model::startEditing and finishEditing(false) into plain copies; Lua
// values are made only after the access is closed, since a Lua error jumps over the close.

#include <cstdio>
#include <cstring>
#include <new>

#include <lauxlib.h>
#include <lua.h>

#include "lua/luaengine.h"
#include "lua/lualibs.h"
#include "lua/luasystem.h"
#include "model/config.h"
#include "model/freesiximu.h"
#include "model/outputlabels.h"
#include "platform/firmware_clock.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/stringcpp.h"
#include "runtime/system.h"
#include "runtime/telemetry_units.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmparam.h"

namespace Lua {

namespace {

constexpr float CONTROL_SCALE = 0.00025f;  // -4000..4000 to -1..1
// getInputs and getInputVal read this many arguments at most and ignore the rest, which bounds
// their local arrays.
constexpr int MAX_INPUT_ARGUMENTS = 8;
constexpr int MAX_OUTPUTS_WITHOUT_24CH = 16;
constexpr uint32_t VKM_DEVICE = 14;
constexpr uint8_t VKM_SLOTS = 16;
// An age of this value marks a record without a current value; setValueKeys then reports valid =
// false but still fills the other keys.
constexpr uint8_t NO_VALUE_AGE = 255;
constexpr uint8_t TELEMETRY_UTF8 = 0x20;
constexpr uint8_t TYPE_DATE_TIME = 5;
constexpr uint8_t TYPE_GPS = 9;
// Room for a sensor's texts in UTF-8: a label of 44 terminal characters, two bytes each at most, or
// a device's name, a blank, the language's "Pin" (up to 127 bytes) and the pin's number.
constexpr int SENSOR_TEXT_BYTES = 160;

// The setters below expect the table on top of the stack. Pushing the value moves the table to -2,
// and lua_setfield pops the value again, so the stack ends as it began.
void setInt(lua_State* L, const char* key, lua_Integer v)
{
    lua_pushinteger(L, v);
    lua_setfield(L, -2, key);
}

void setFloat(lua_State* L, const char* key, float v)
{
    lua_pushnumber(L, lua_Number(v));
    lua_setfield(L, -2, key);
}

void setBool(lua_State* L, const char* key, bool v)
{
    lua_pushboolean(L, v);
    lua_setfield(L, -2, key);
}

void setText(lua_State* L, const char* key, const char* v)
{
    lua_pushstring(L, v);
    lua_setfield(L, -2, key);
}

// Turns a control value into the script's range: 4000 gives 1.0 and -2000 gives -0.5.
void pushScaled(lua_State* L, int value)
{
    lua_pushnumber(L, lua_Number(float(value) * CONTROL_SCALE));
}

// Pushes the text that `fill` puts into a String of the given capacity. The String is released
// before the push: a push that finds no memory raises, and would jump over its destructor.
template<class Fill> void pushFilled(lua_State* L, int capacity, Fill fill)
{
    // Holds up to 255 bytes and the terminator, so the capacity passed in must not let the String
    // grow longer. The callers here ask for 24, 32 and 160.
    char text[256];
    {
        String s(capacity);
        fill(s);
        std::memcpy(text, s.text, s.length);
        text[s.length] = 0;
    }
    lua_pushstring(L, text);
}

// ---- time and identity ----------------------------------------------------------------------

int getCPU(lua_State* L)
{
    lua_pushinteger(L, instructionsPercent);
    return 1;
}

int getTime(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(Config::getTimestamp()));
    return 1;
}

// The origin outlives engine restarts: a counter that starts anew on every reload would let an
// application's timings jump backwards.
int getTimeCounter(lua_State* L)
{
    static bool initialised = false;
    static uint32_t origin = 0;
    const uint32_t now = txGetTime();
    if (!initialised) {
        uint32_t seed = now;
        seed = seed * 1103515245u + 12345u;
        // The subtraction wraps modulo 2^32, so the first result equals seed | 1. With now = 0 the
        // seed becomes 12345, the origin is 2^32 - 12345 and the first call returns 12345. Later
        // calls add the time elapsed since then.
        origin = now - (seed | 1u);  // never 0: the first value is not 0
        initialised = true;
    }
    // The cast to a signed 32-bit value means the counter continues with negative numbers after
    // 2147483647.
    lua_pushinteger(L, lua_Integer(int32_t(now - origin)));
    return 1;
}

int getDateTime(lua_State* L)
{
    RTC_t t;
    config.getDateTime(&t);
    lua_createtable(L, 0, 7);
    setInt(L, "year", t.year);
    setInt(L, "mon", t.month);
    setInt(L, "day", t.day);
    setInt(L, "hour", t.hour);
    setInt(L, "min", t.minute);
    setInt(L, "sec", t.second);
    setBool(L, "dst", t.reserved != 0);
    return 1;
}

int getVersion(lua_State* L)
{
    lua_pushstring(L, FIRMWARE_VERSION);
    return 1;
}

int getDevType(lua_State* L)
{
    // Two results are returned: the transmitter's name and the constant 1.
    pushFilled(L, 32, [](String& name) { appendTxName(name); });
    lua_pushinteger(L, 1);
    return 2;
}

int getLocale(lua_State* L)
{
    lua_pushstring(L, config.language);
    return 1;
}

int getUserName(lua_State* L)
{
    lua_pushstring(L, config.userName.text);
    return 1;
}

// Eight bytes of our own, made from the transmitter's id: the same on every call.
int getSerialCode(lua_State* L)
{
    const uint32_t id = TRANSMITTER_ID;
    // Unsigned multiplication wraps modulo 2^32, which yields four more bytes that depend on the
    // id alone. For id 1 the eight bytes are 00 00 00 01 9E 37 79 B1.
    const uint32_t mixed = id * 2654435761u;
    const uint8_t bytes[8]
        = {uint8_t(id >> 24),    uint8_t(id >> 16),    uint8_t(id >> 8),    uint8_t(id),
           uint8_t(mixed >> 24), uint8_t(mixed >> 16), uint8_t(mixed >> 8), uint8_t(mixed)};
    pushFilled(L, 24, [&](String& text) {
        for (int i = 0; i < 8; i++) {
            // A dash goes in front of bytes 2, 4 and 6, which makes four groups of two bytes. At
            // two digits a byte that is 16 digits and 3 dashes, 19 characters, within the capacity
            // of 24.
            if (i == 2 || i == 4 || i == 6)
                text.append("-");
            text.hex2string(bytes[i], 2, true);
        }
    });
    return 1;
}

int getTxTelemetry(lua_State* L)
{
    Stats stats{};
    config.getStats(&stats, true);
    const bool charging = (config.getPowerStatus() & 0x08) != 0;
    lua_createtable(L, 0, 12);
    setFloat(L, "txVoltage", float(stats.voltage) * 0.01f);
    setInt(L, "txBattPercent", stats.percent);
    // The sign tells the direction: while the charging bit of the power status is set, the current
    // is reported as a negative number.
    setInt(L, "txCurrent", charging ? -int(stats.current) : int(stats.current));
    setFloat(L, "txCapacity", float(stats.capacity) * 0.1f);
    setInt(L, "rx1Percent", txPercent1.load());
    setInt(L, "rx2Percent", txPercent2.load());
    setInt(L, "rxBPercent", 0);  // no 900 MHz link quality is kept here
    setFloat(L, "rx1Voltage", float(rxVoltage1.load()) * 0.01f);
    setFloat(L, "rx2Voltage", float(rxVoltage2.load()) * 0.01f);
    setFloat(L, "rxBVoltage", float(rxVoltage900) * 0.01f);
    // The last two places are fixed at 0, so the RSSI table has six entries whatever the antennas
    // report.
    const int8_t rssi[6] = {txAntenna1, txAntenna2, txAntenna3, txAntenna4, 0, 0};
    lua_createtable(L, 6, 0);
    for (int i = 0; i < 6; i++) {
        lua_pushinteger(L, rssi[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "RSSI");
    return 1;
}

// ---- sensors --------------------------------------------------------------------------------

// One device of the list: what a sensor's name needs.
struct DeviceName {
    uint32_t id;
    char name[13];
    // The first operator orders the list for sort(); the two below compare an entry with a bare
    // id, which is what deviceName passes to find().
    bool operator<(const DeviceName& o) const { return id < o.id; }
    bool operator<(uint32_t key) const { return id < key; }
    bool operator==(uint32_t key) const { return id == key; }
};

// A sensor looked up by device id and parameter in a sorted copy of the list.
struct SensorKey {
    uint32_t id;
    uint8_t param;
};
// Orders by device id first and by parameter within a device: (5, 0) comes before (5, 3), and that
// before (6, 0). This has to agree with the order in which sort() leaves the sensor list, or
// find() would miss records.
bool operator<(const Telemetry& t, const SensorKey& k)
{
    return t.id != k.id ? t.id < k.id : t.param < k.param;
}
bool operator==(const Telemetry& t, const SensorKey& k)
{
    return t.id == k.id && t.param == k.param;
}

// The copies one query works on, made under the model access, and the name of the record the
// table is being built for.
struct SensorCopies {
    Vector<Telemetry> sensors;
    Vector<DeviceName> devices{MAX_DEVICES};
    VKMParam slots[VKM_SLOTS];
    bool slotUsed[VKM_SLOTS] = {};
    String name{SENSOR_TEXT_BYTES};  // built in UTF-8
};

void copyDevices(Vector<DeviceName>& out)
{
    DeviceStruct* ds = config.model.getDeviceStruct();
    // A model without a device structure gives an empty list. The loop also ends when append
    // reports failure, keeping the devices copied so far.
    for (int i = 0; ds && i < ds->devices.count; i++) {
        const Device& d = ds->devices.data[i];
        DeviceName n{d.id, {}};
        std::memcpy(n.name, d.name, sizeof n.name);
        n.name[sizeof n.name - 1] = 0;
        if (out.append(n))
            break;
    }
}

// Takes everything getSensors needs in a single model access, so sensors, devices and slots fit
// together. The slots are copied by value because the pointers are only used while the access is
// open; slotUsed remembers which of them existed. No Lua function is called in here.
void copySensors(SensorCopies& c)
{
    Model::startEditing();
    config.model.getTelemetryAll(c.sensors);
    copyDevices(c.devices);
    for (uint8_t s = 0; s < VKM_SLOTS; s++) {
        if (const VKMParam* p = config.model.getVKMTelemetryParam(s)) {
            c.slots[s] = *p;
            c.slotUsed[s] = true;
        }
    }
    config.model.finishEditing(false);
}

// Returns null for an id that is not in the list. The list must be sorted already, and the result
// points into it, so it is valid only as long as the list is left unchanged.
const char* deviceName(Vector<DeviceName>& devices, uint32_t id)
{
    const int i = devices.find(id);
    return i >= 0 ? devices.data[i].name : nullptr;
}

// A text of the terminal device's character set (or UTF-8 already) as UTF-8.
void pushConverted(lua_State* L, const char* text, bool utf8)
{
    pushFilled(L, SENSOR_TEXT_BYTES, [&](String& s) { appendStringFromVandrel(s, text, utf8); });
}

void setValueKeys(lua_State* L, const Telemetry& t)
{
    setBool(L, "valid", t.age != NO_VALUE_AGE);
    setInt(L, "type", t.dataType);
    uint8_t bytes[4];
    std::memcpy(bytes, &t.value, sizeof bytes);
    // Dates and times share one data type, and a nonzero decimals field marks a date. The bytes
    // 24, 7, 12 then read as year 2024, month 7, day 12; with decimals 0 the same bytes are second
    // 24, minute 7, hour 12. The mask keeps the low five bits of the third byte, so day and hour
    // stay within 0 to 31.
    if (t.dataType == TYPE_DATE_TIME && t.decimals) {
        setInt(L, "valYear", 2000 + bytes[0]);
        setInt(L, "valMonth", bytes[1]);
        setInt(L, "valDay", bytes[2] & 0x1F);
    } else if (t.dataType == TYPE_DATE_TIME) {
        setInt(L, "valSec", bytes[0]);
        setInt(L, "valMin", bytes[1]);
        setInt(L, "valHour", bytes[2] & 0x1F);
    } else if (t.dataType == TYPE_GPS) {
        setInt(L, "valGPS", t.value);
    } else {
        float v = float(t.value);
        // Each decimal place divides by ten: a value of 1234 with 2 decimals becomes about 12.34.
        for (int d = 0; d < t.decimals; d++)
            v *= 0.1f;
        setFloat(L, "value", v);
        setFloat(L, "min", v);
        setFloat(L, "max", v);
    }
}

void pushSensor(lua_State* L, const Telemetry& t, const char* sensorName)
{
    const bool utf8 = (t.flags & TELEMETRY_UTF8) != 0;
    lua_createtable(L, 0, 8);
    // Ids from 0x80000000 up reach the script as negative numbers, 0xFFFFFFFF as -1 for instance.
    // findSensor casts back to unsigned, so an id taken from this table can be passed to
    // getSensorByID as it is.
    setInt(L, "id", lua_Integer(int32_t(t.id)));
    setInt(L, "param", t.param);
    setInt(L, "decimals", t.decimals);
    pushConverted(L, t.label, utf8);
    lua_setfield(L, -2, "label");
    pushConverted(L, t.unit, utf8);
    lua_setfield(L, -2, "unit");
    // Always marked as UTF-8, because sensorName has already converted the device's text;
    // converting it again would garble letters outside ASCII.
    pushConverted(L, sensorName, true);
    lua_setfield(L, -2, "sensorName");
    setValueKeys(L, t);
}

// The name getSensors gives a record.
void sensorName(SensorCopies& c, const Telemetry& t, String& out)
{
    // Parameter 0 is the record of the device itself, whose label serves as the name for its other
    // records. Returning here also keeps the index param - 1 below from becoming negative.
    if (t.param == 0)
        return;
    // Parameters 1 to 16 stand for slots 0 to 15, so parameter 3 looks at slot 2. Parameter 17, or
    // one whose slot is unused, falls through to the ordinary lookup.
    if (t.id == VKM_DEVICE && t.param - 1 < VKM_SLOTS && c.slotUsed[t.param - 1]) {
        const VKMParam& slot = c.slots[t.param - 1];
        if (const char* name = deviceName(c.devices, slot.deviceId)) {
            appendStringFromVandrel(out, name);
            out.append(" ");
            out.append(Locale::get(MSG_PIN)->text);
            out.int2string(slot.pin, 0, 0, 0, false);
        }
        // A used slot settles the matter even if its device is not in the list: the name then
        // stays empty.
        return;
    }
    if (const char* name = deviceName(c.devices, t.id)) {
        appendStringFromVandrel(out, name);
        return;
    }
    // Devices missing from the list may still have a record with parameter 0 among the sensors,
    // and its label is used instead.
    const int owner = c.sensors.find(SensorKey{t.id, 0});
    if (owner >= 0) {
        const Telemetry& device = c.sensors.data[owner];
        appendStringFromVandrel(out, device.label, (device.flags & TELEMETRY_UTF8) != 0);
    }
}

// The table of getSensors from its copies (argument 1, a light userdata).
int sensorTable(lua_State* L)
{
    auto* c = static_cast<SensorCopies*>(lua_touserdata(L, 1));
    const int n = c->sensors.count;
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; i++) {
        // One String serves all the records, and sensorName appends to it, so it has to be emptied
        // on each turn.
        c->name.assign("");
        sensorName(*c, c->sensors.data[i], c->name);
        pushSensor(L, c->sensors.data[i], c->name.text);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int getSensors(lua_State* L)
{
    // On the heap and without exceptions: when there is no memory for the copies, the script gets
    // an empty table, not an error.
    auto* c = new (std::nothrow) SensorCopies;
    if (!c) {
        lua_newtable(L);
        return 1;
    }
    copySensors(*c);
    // Both sorts must come before the table is built, since the lookups by key in sensorName rely
    // on them. They work on the copies, so the model access is already closed. The script sees the
    // sensors in this order too.
    c->sensors.sort();
    c->devices.sort();
    // The table is built in a protected call: the copies go back also when the Lua heap runs
    // out, and the error is raised again once they have.
    lua_pushcfunction(L, sensorTable);
    lua_pushlightuserdata(L, c);
    // One argument and one result. On failure the result is replaced by the error value, which is
    // still on top of the stack when lua_error raises it below.
    const int status = lua_pcall(L, 1, 1, 0);
    delete c;
    return status == LUA_OK ? 1 : lua_error(L);
}

// The record of a sensor, copied under the model access; false when there is none.
bool findSensor(lua_State* L, Telemetry& out)
{
    // Both arguments are checked before the access opens, because a wrong type raises an error and
    // would leave the model access open.
    const uint32_t id = uint32_t(luaL_checkinteger(L, 1));
    const uint8_t param = uint8_t(luaL_checkinteger(L, 2) & 0xFF);
    Model::startEditing();
    out = config.model.getTelemetryById(id, param);
    config.model.finishEditing(false);
    // A record with id and parameter both 0 stands for "not found"; either one alone may be 0.
    return out.id != 0 || out.param != 0;
}

int getSensorByID(lua_State* L)
{
    Telemetry t;
    if (!findSensor(L, t)) {
        lua_pushnil(L);
        return 1;
    }
    pushSensor(L, t, "");
    return 1;
}

int getSensorValueByID(lua_State* L)
{
    Telemetry t;
    if (!findSensor(L, t)) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 6);
    setValueKeys(L, t);
    return 1;
}

// ---- inputs and switches --------------------------------------------------------------------

// The number after a letter: one digit 1..9, or two when a digit follows; 0 when none.
int inputNumber(const char* s)
{
    // "3" gives 3 and "10" gives 10, while "0" or a letter gives 0. From "123" only the first two
    // digits count, so the result is 12. The second character can be read without a length check,
    // since a nonzero first one is followed at least by the terminator.
    if (s[0] < '1' || s[0] > '9')
        return 0;
    if (s[1] >= '0' && s[1] <= '9')
        return (s[0] - '0') * 10 + (s[1] - '0');
    return s[0] - '0';
}

// Checks the index itself, so callers may pass one computed from a name; a control this
// transmitter lacks reads as 0.
int readControl(int index)
{
    if (index < 0 || index >= CONTROL_COUNT)
        return 0;
    return config.control.items[index].getValue(true);
}

// The value of an input name, -4000..4000; 0 for an unknown name. Inside the model access.
int inputValue(const char* name)
{
    if (name[0] == 'C' && name[1] == 'H')
        return name[2] >= '1' && name[2] <= '8' ? Control::getPPMInput(uint8_t(name[2] - '1')) : 0;
    // SA to SL are controls 8 to 19. SM to SP, below, continue at 22 to 25, because 20 and 21
    // belong to P9 and P10 in controlIndexOfP.
    if (name[0] == 'S' && name[1] >= 'A' && name[1] <= 'L')
        return readControl(8 + (name[1] - 'A'));
    if (name[0] == 'S' && name[1] >= 'M' && name[1] <= 'P')
        return readControl(22 + (name[1] - 'M'));
    // An empty name must not be read past its terminator, so it gets number 0 and leaves with
    // value 0.
    const int n = name[0] ? inputNumber(name + 1) : 0;
    if (n == 0)
        return 0;
    switch (name[0]) {
    case 'O': {
        // Names count from 1 and the model from 0: O1 is servo 0. A number beyond the model's
        // servos gives a null pointer and reads as 0.
        const ModelServo* servo = config.model.getServo(n - 1);
        return servo ? servo->getLastValue() : 0;
    }
    case 'P':
        return n <= CONTROL_COUNT ? readControl(controlIndexOfP(n)) : 0;
    case 'T':
        return Control::getStudentInput(uint8_t(n - 1));
    default:
        return 0;
    }
}

int getInputs(lua_State* L)
{
    const int n = lua_gettop(L) < MAX_INPUT_ARGUMENTS ? lua_gettop(L) : MAX_INPUT_ARGUMENTS;
    const char* names[MAX_INPUT_ARGUMENTS];
    // All names are checked before the access opens, as a wrong type raises an error. The pointers
    // remain valid because the strings stay on the Lua stack as arguments.
    for (int i = 0; i < n; i++)
        names[i] = luaL_checkstring(L, i + 1);
    int values[MAX_INPUT_ARGUMENTS];
    Model::startEditing();
    for (int i = 0; i < n; i++)
        values[i] = inputValue(names[i]);
    config.model.finishEditing(false);
    for (int i = 0; i < n; i++)
        pushScaled(L, values[i]);
    return n;
}

int getInputVal(lua_State* L)
{
    const int n = lua_gettop(L) < MAX_INPUT_ARGUMENTS ? lua_gettop(L) : MAX_INPUT_ARGUMENTS;
    SwitchItem* items[MAX_INPUT_ARGUMENTS];
    // A nil argument is allowed and yields nil at the same position, so the results line up with
    // the arguments. Anything else that is not a switch raises an error here, before the model is
    // opened.
    for (int i = 0; i < n; i++)
        items[i] = lua_isnil(L, i + 1)
            ? nullptr
            : static_cast<SwitchItem*>(luaL_checkudata(L, i + 1, SWITCH_METATABLE));
    int values[MAX_INPUT_ARGUMENTS] = {};
    Model::startEditing();
    for (int i = 0; i < n; i++)
        if (items[i])
            values[i] = items[i]->getValue();
    config.model.finishEditing(false);
    for (int i = 0; i < n; i++) {
        if (items[i])
            pushScaled(L, values[i]);
        else
            lua_pushnil(L);
    }
    return n;
}

int getSwitchInfo(lua_State* L)
{
    // An explicit nil, an unset switch for instance, returns nothing. A missing argument has type
    // LUA_TNONE instead, passes this test and raises an error in luaL_checkudata.
    if (lua_type(L, 1) == LUA_TNIL)
        return 0;
    auto* item = static_cast<SwitchItem*>(luaL_checkudata(L, 1, SWITCH_METATABLE));
    char label[48];
    Model::startEditing();
    const int value = item->getValue();
    // The label is copied while the access is open, cut to 47 characters if need be, and used for
    // the table only after the close.
    std::snprintf(label, sizeof label, "%s", item->getLabel());
    config.model.finishEditing(false);
    // Room for the five possible letters and the terminator; another letter needs a larger array.
    // S and C stand for flags that are not set: no flags at all give "SC", and SWITCH_PROP_ALLOWED
    // with SWITCH_PROPORTIONAL gives "PC".
    char mode[6];
    int m = 0;
    if (item->flags & SWITCH_PROP_ALLOWED)
        mode[m++] = 'P';
    if (!(item->flags & SWITCH_PROPORTIONAL))
        mode[m++] = 'S';
    if (!(item->flags & SWITCH_FULL_RANGE))
        mode[m++] = 'C';
    if (item->flags & SWITCH_REVERSED)
        mode[m++] = 'I';
    if (item->flags & SWITCH_THREE_STATE)
        mode[m++] = 'E';
    mode[m] = 0;
    lua_createtable(L, 0, 6);
    setText(L, "label", label);
    lua_pushnumber(L, lua_Number(float(value) * CONTROL_SCALE));
    lua_setfield(L, -2, "value");
    setBool(L, "proportional", (item->flags & SWITCH_PROPORTIONAL) != 0);
    setBool(L, "assigned", item->isAssigned());
    setText(L, "mode", mode);
    setFloat(L, "activeOn", float(item->threshold) / 4000.0f);
    return 1;
}

// ---- attitude sensor ------------------------------------------------------------------------

int getRawIMU(lua_State* L)
{
    // Transmitters for which isTBXX is false get no result at all, so the script sees nil. getIMU
    // does the same.
    if (!isTBXX())
        return 0;
    lua_createtable(L, 0, 6);
    const char* const keys[6] = {"ax", "ay", "az", "gx", "gy", "gz"};
    for (uint8_t i = 0; i < 3; i++) {
        setInt(L, keys[i], Control::getAccelInput(i));
        setInt(L, keys[3 + i], Control::getGyroInput(i));
    }
    return 1;
}

int getIMU(lua_State* L)
{
    if (!isTBXX())
        return 0;
    // A nonzero first argument selects the angles stored in the model; 0 or no argument takes the
    // current ones from the sensor. It is read before the access opens, since a wrong type raises
    // an error.
    const bool stored = luaL_optinteger(L, 1, 0) != 0;
    float angles[3];
    float raw[3];
    float real[3];
    Model::startEditing();
    if (stored) {
        angles[0] = config.model.accel.angleX;
        angles[1] = config.model.accel.angleY;
        angles[2] = config.model.accel.angleZ;
    } else {
        imu.getYawPitchRoll(angles);
    }
    for (uint8_t i = 0; i < 3; i++)
        raw[i] = float(Control::getAccelInput(i));
    imu.getRealAccel(real, raw);
    config.model.finishEditing(false);
    lua_createtable(L, 0, 6);
    setFloat(L, "r", angles[0]);
    setFloat(L, "p", angles[1]);
    setFloat(L, "y", angles[2]);
    // Scales the result so that 2000 becomes 1.0.
    setFloat(L, "ax", real[0] / 2000.0f);
    setFloat(L, "ay", real[1] / 2000.0f);
    setFloat(L, "az", real[2] / 2000.0f);
    return 1;
}

// ---- settings -------------------------------------------------------------------------------

const char* trainerModeName(int mode)
{
    switch (mode) {
    case TRAINER_OFF:
        return "Default";
    case TRAINER_STUDENT:
        return "Student";
    case TRAINER_TEACHER:
    case TRAINER_TEACHER_PPM:
        return "Teacher";
    case TRAINER_DOUBLE_PATH:
        return "DoublePath";
    default:
        return nullptr;
    }
}

int getProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    struct IntProperty {
        const char* name;
        int (*read)();
    };
    // Integer settings share one lookup: a lambda without captures converts to a plain function
    // pointer, so a new setting takes just one more row. Volume reads 0 while sound is off, and
    // TxMode counts from 1, so a stored 1 is reported as 2.
    static const IntProperty INTS[] = {
        {"Power900High", [] { return int(config.power900High); }},
        {"WirelessEnabled", [] { return config.isOnline() ? 1 : 0; }},
        {"Volume", [] { return config.soundEnabled ? int(config.soundVolume) : 0; }},
        {"VolumePlayback", [] { return config.getVolumeValue(VOLUME_PLAYBACK); }},
        {"VolumeBeep", [] { return config.getVolumeValue(VOLUME_BEEP); }},
        {"Backlight", [] { return int(config.backlightIntensity); }},
        {"Color", [] { return int(config.colorProfile); }},
        {"BacklightMode", [] { return int(config.backlightMode); }},
        {"CpuLimit", [] { return int(config.luaLimit); }},
        {"TxMode", [] { return int(config.transmitterMode) + 1; }},
    };
    for (const IntProperty& p : INTS) {
        if (!std::strcmp(name, p.name)) {
            lua_pushinteger(L, p.read());
            return 1;
        }
    }
    if (!std::strcmp(name, "WirelessMode")) {
        const char* mode = trainerModeName(config.trainerMode);
        if (mode)
            lua_pushstring(L, mode);
        else
            lua_pushnil(L);
        return 1;
    }
    if (!std::strcmp(name, "ModelFile")) {
        lua_pushstring(L, config.modelFile);
        return 1;
    }
    if (!std::strcmp(name, "Model")) {
        lua_pushstring(L, config.model.name.text);
        return 1;
    }
    // An unknown name gives no result rather than an error.
    return 0;
}

// ---- devices and outputs --------------------------------------------------------------------

struct DeviceEntry {
    uint32_t id;
    uint16_t hw;
    char name[13];
};

int getDevices(lua_State* L)
{
    DeviceEntry entries[MAX_DEVICES];
    int n = 0;
    Model::startEditing();
    DeviceStruct* ds = config.model.getDeviceStruct();
    // n counts the entries kept and i the devices seen. Devices with id 0 are skipped without
    // advancing n, so the Lua list has no holes.
    for (int i = 0; ds && i < ds->devices.count && n < MAX_DEVICES; i++) {
        const Device& d = ds->devices.data[i];
        if (d.id == 0)
            continue;
        entries[n].id = d.id;
        entries[n].hw = d.hw;
        std::memcpy(entries[n].name, d.name, sizeof entries[n].name);
        entries[n].name[sizeof entries[n].name - 1] = 0;
        n++;
    }
    config.model.finishEditing(false);
    // Only reserves space, for 8 entries at least; the length of the table is still n.
    lua_createtable(L, n > 8 ? n : 8, 0);
    for (int i = 0; i < n; i++) {
        lua_createtable(L, 0, 3);
        setInt(L, "id", lua_Integer(int32_t(entries[i].id)));
        setText(L, "name", entries[i].name);
        setInt(L, "hw", entries[i].hw);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

struct OutputEntry {
    int16_t code;
    int16_t value;
    char label[String::MAX_LENGTH + 1];  // any label a String holds: a function's name and " (n)"
};

constexpr int MAX_OUTPUTS = 24;

int getServos(lua_State* L)
{
    OutputEntry outputs[MAX_OUTPUTS];
    int n = config.channelCount < MAX_OUTPUTS ? config.channelCount : MAX_OUTPUTS;
    Model::startEditing();
    Model& m = config.model;
    // Without the 24-channel flag at most 16 outputs are listed. With a channelCount of 24, a
    // model lacking the flag gives 16 entries and one with it gives 24.
    if (!(m.mixModeFlags & MIXMODE_24CH) && n > MAX_OUTPUTS_WITHOUT_24CH)
        n = MAX_OUTPUTS_WITHOUT_24CH;
    {
        // Gone before the Lua values are made. Room for any label: a fixed String refuses, whole,
        // what it cannot hold.
        String label(String::MAX_LENGTH + 1);
        for (int i = 0; i < n; i++) {
            // Channels past the model's servo list use a default ModelServo, so the script still
            // gets an entry for each of the n outputs.
            const ModelServo servo = i < m.servos.count ? m.servos.data[i] : ModelServo();
            outputs[i].code = servo.servoCode;
            outputs[i].value = servo.getLastValue();
            label.assign("");
            setServoLabel(&m, servo.servoCode, i, &label);
            copyCut(outputs[i].label, sizeof outputs[i].label, label.text);
        }
    }
    m.finishEditing(false);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; i++) {
        lua_createtable(L, 0, 3);
        setInt(L, "id", outputs[i].code);
        setText(L, "label", outputs[i].label);
        lua_pushnumber(L, lua_Number(float(outputs[i].value) * CONTROL_SCALE));
        lua_setfield(L, -2, "value");
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Script names may differ from the C++ ones: getDeviceType is getDevType and getInputsVal is
// getInputVal. The row of null pointers ends the list for luaL_setfuncs and must stay last.
const luaL_Reg systemlib[] = {
    {"getCPU", getCPU},
    {"getTime", getTime},
    {"getTimeCounter", getTimeCounter},
    {"getDateTime", getDateTime},
    {"getVersion", getVersion},
    {"getDeviceType", getDevType},
    {"getLocale", getLocale},
    {"getTxTelemetry", getTxTelemetry},
    {"getUserName", getUserName},
    {"getSerialCode", getSerialCode},
    {"getSensors", getSensors},
    {"getSensorByID", getSensorByID},
    {"getSensorValueByID", getSensorValueByID},
    {"getInputs", getInputs},
    {"getInputsVal", getInputVal},
    {"getServos", getServos},
    {"getSwitchInfo", getSwitchInfo},
    {"getRawIMU", getRawIMU},
    {"getIMU", getIMU},
    {"setProperty", setProperty},
    {"getProperty", getProperty},
    {"messageBox", messageBox},
    {"registerTelemetry", registerTelemetry},
    {"registerForm", registerForm},
    {"unregisterTelemetry", unregisterTelemetry},
    {"unregisterForm", unregisterForm},
    {"registerControl", registerControl},
    {"unregisterControl", unregisterControl},
    {"registerLogVariable", registerLogVariable},
    {"unregisterLogVariable", unregisterLogVariable},
    {"setControl", setControl},
    {"pLoad", pLoad},
    {"pSave", pSave},
    {"vibration", vibration},
    {"playFile", playFile},
    {"playNumber", playNumber},
    {"playBeep", playBeep},
    {"playSystemSound", playSystemSound},
    {"isPlayback", isPlayback},
    {"stopPlayback", stopPlayback},
    {"setVario", setVario},
    {"getDevices", getDevices},
    {"getDeviceInfo", getDeviceInfo},
    {"openExternal", openExternal},
    {"createSwitch", createSwitch},
    {"crc", crc},
    {nullptr, nullptr},
};
// The terminating row is not counted. luaopen_system uses the number to size the module table, and
// the assertion below has to change with any function added or removed.
constexpr int SYSTEM_FUNCTIONS = sizeof systemlib / sizeof systemlib[0] - 1;
static_assert(SYSTEM_FUNCTIONS == 46, "the system table has 46 functions");

struct Constant {
    const char* name;
    int32_t value;
};

// These become globals, not fields of the module table. The font flags are single bits above the
// font numbers, so they can be added: FONT_BOLD with FONT_XOR is 7 + 8192 = 8199. Each key is a
// bit of its own, and KEY_RELEASED is the top bit, which leaves the key's bit readable. The row
// with a null name stops the loop in luaopen_system.
const Constant systemlib_vals[] = {
    {"FONT_NORMAL", 6},
    {"FONT_BOLD", 7},
    {"FONT_MINI", 8},
    {"FONT_BIG", 9},
    {"FONT_MAXI", 10},
    {"FONT_GRAYED", 4096},
    {"FONT_XOR", 8192},
    {"FONT_OR", 16384},
    {"FONT_AND", 32768},
    {"FONT_REVERSED", 2048},
    {"MENU_NONE", 0},
    {"MENU_MAIN", 1},
    {"MENU_FINE", 2},
    {"MENU_ADVANCED", 3},
    {"MENU_TELEMETRY", 4},
    {"MENU_APPS", 5},
    {"MENU_SYSTEM", 6},
    {"MENU_GAMES", 7},
    {"SYSTEM", 1},
    {"MODEL", 2},
    {"AUDIO_BACKGROUND", 1},
    {"AUDIO_IMMEDIATE", 2},
    {"AUDIO_QUEUE", 3},
    {"SOUND_START", 0},
    {"SOUND_BOUND", 1},
    {"SOUND_LOWTXVOLT", 2},
    {"SOUND_LOWSIGNAL", 3},
    {"SOUND_TELEMLOSS", 11},
    {"SOUND_RANGETEST", 5},
    {"SOUND_AUTOTRIM", 6},
    {"SOUND_INACT", 7},
    {"SOUND_BKUP", 9},
    {"SOUND_RXRESET", 10},
    {"KEY_1", 1},
    {"KEY_2", 2},
    {"KEY_3", 4},
    {"KEY_4", 8},
    {"KEY_5", 16},
    {"KEY_MENU", 128},
    {"KEY_ESC", 32},
    {"KEY_ENTER", 64},
    {"KEY_UP", 256},
    {"KEY_DOWN", 512},
    {"KEY_RELEASED", INT32_MIN},
    {"DISABLED", 0},
    {"ENABLED", 1},
    {"HIGHLIGHTED", 2},
    {nullptr, 0},
};
static_assert(sizeof systemlib_vals / sizeof systemlib_vals[0] - 1 == 47, "47 global constants");

}  // namespace

// Maps the number of a P input, counted from 1, to its control index. Most are n - 1, so P1 is 0
// and P8 is 7, but P3 and P4 are swapped to 3 and 2. P9 and P10 go to 20 and 21, since 8 and 9 are
// SA and SB in inputValue.
int controlIndexOfP(int n)
{
    switch (n) {
    case 3:
        return 3;
    case 4:
        return 2;
    case 9:
        return 20;
    case 10:
        return 21;
    default:
        return n - 1;
    }
}

int luaopen_system(lua_State* L)
{
    luaL_checkversion(L);
    // The metatable stays in the registry under its name after the pop. It has to exist before a
    // switch userdata is made or checked, because luaL_checkudata compares against this entry.
    luaL_newmetatable(L, SWITCH_METATABLE);
    lua_pop(L, 1);
    for (const Constant* c = systemlib_vals; c->name; c++) {
        lua_pushinteger(L, c->value);
        lua_setglobal(L, c->name);
    }
    lua_createtable(L, 0, SYSTEM_FUNCTIONS);
    luaL_setfuncs(L, systemlib, 0);
    return 1;
}

}  // namespace Lua
