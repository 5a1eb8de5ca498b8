// The system library's queries as applications see them: each case runs a small application in
// the engine and reads what it printed.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lua/luaengine.h"
#include "luaengine_fixture.h"
#include "model/config.h"
#include "platform/firmware_clock.h"
#include "runtime/localecpp.h"
#include "runtime/sdram_allocator.h"
#include "telemetry/devicestruct.h"

namespace test_luasystem {

// show(...) prints its arguments as text, one blank apart.
const char SHOW[] = "local function show(...) local t = {} for i = 1, select('#', ...) do"
                    " t[i] = tostring((select(i, ...))) end print(table.concat(t, ' ')) end\n";

class LuaSystem : public luaengine_fixture::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        for (int i = 0; i < CONTROL_COUNT; i++)
            savedControls[i] = config.control.items[i].value;
        savedModel = config.model.name.text;
        config.model.telemDetect.clear();
        for (VKMParam& slot : config.model.vkmData)
            slot = VKMParam();
        config.model.getDeviceStruct()->devices.clear();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        for (int i = 0; i < CONTROL_COUNT; i++)
            config.control.items[i].value = savedControls[i];
        config.model.getServo(0)->lastValue = 0;
        config.model.getServo(11)->lastValue = 0;
        config.model.telemDetect.clear();
        for (VKMParam& slot : config.model.vkmData)
            slot = VKMParam();
        config.model.getDeviceStruct()->devices.clear();
        config.model.name.assign(savedModel.c_str());
    }

    // Device 0x300 named `name` in the device list, behind VKM slot 3 on pin 3.
    static void listVkmDevice(const char* name)
    {
        Device device;
        device.id = 0x300;
        std::strcpy(device.name, name);
        config.model.getDeviceStruct()->devices.append(device);
        config.model.vkmData[2].deviceId = 0x300;
        config.model.vkmData[2].pin = 3;
    }

    // Runs `body` (Lua statements using show) in an application's init; the printed lines.
    std::vector<std::string> run(const std::string& body)
    {
        Lua::close();
        list.clear();
        Lua::clearTextLines();
        app("query.lua", std::string("return { init = function() ") + SHOW + body + " end }");
        Lua::loadApps(&list, false);
        for (const auto& g : switches) {
            auto* item = static_cast<SwitchItem*>(lua_newuserdata(Lua::L, sizeof(SwitchItem)));
            *item = g.second;
            luaL_setmetatable(Lua::L, "SwitchItem");
            lua_setglobal(Lua::L, g.first.c_str());
        }
        for (const auto& f : functions)
            lua_register(Lua::L, f.first, f.second);
        Lua::runStep(Lua::APP_INIT, 1);
        return console();
    }
    std::string runOne(const std::string& body)
    {
        const std::vector<std::string> lines = run(body);
        return lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size());
    }

    int16_t savedControls[CONTROL_COUNT] = {};
    // Switch items the application finds as globals of these names.
    std::vector<std::pair<std::string, SwitchItem>> switches;
    // C functions the application finds as globals of these names.
    std::vector<std::pair<const char*, lua_CFunction>> functions;
    std::string savedModel;
};

TEST_F(LuaSystem, ConstantsAreGlobalsAndTheTableHoldsTheFunctions)
{
    EXPECT_EQ(
        runOne("show(KEY_1, system.KEY_1, KEY_RELEASED, MENU_GAMES, FONT_AND, SOUND_TELEMLOSS, HIGHLIGHTED)"),
        "1 nil -2147483648 7 32768 11 2");
    EXPECT_EQ(runOne("local n = 0 for k, v in pairs(system) do n = n + (type(v) == 'function' and 1 or 0) end"
                     " show(n, type(system.getSensors), getmetatable(system))"),
              "46 function nil");
    EXPECT_EQ(runOne("show(system.getVersion(), system.getDeviceType())"), "6.03 ORVA TB-24 II 1");
    EXPECT_EQ(runOne("local a, b = system.getSerialCode(), system.getSerialCode()"
                     " show(#a, a == b, a:match('^%x%x%x%x%-%x%x%x%x%-%x%x%x%x%-%x%x%x%x$') ~= nil)"),
              "19 true true");
    // The queries of the next library stand in the table and return nothing.
    EXPECT_EQ(runOne("show(select('#', system.pLoad('x')))"), "0");
}

TEST_F(LuaSystem, InputsReadTheNamedControlsChannelsAndOutputs)
{
    for (int i = 0; i < CONTROL_COUNT; i++)
        config.control.items[i].value = int16_t(100 * (i + 1));  // index i reads 100 (i + 1)
    config.model.getServo(11)->lastValue = -2000;
    config.model.getServo(0)->lastValue = 4000;
    const struct {
        const char* call;
        const char* printed;
    } cases[] = {
        // P3 and P4 swapped, P9 and P10 after the switches.
        {"system.getInputs('P1', 'P3', 'P4', 'P9', 'P10', 'P11')", "0.025 0.1 0.075 0.525 0.55 0.275"},
        {"system.getInputs('SA', 'SL', 'SM', 'SP')", "0.225 0.5 0.575 0.65"},
        {"system.getInputs('O12', 'O1x', 'O99', 'S1', 'X', 'CH9', 'P0')", "-0.5 1.0 0.0 0.0 0.0 0.0 0.0"},
        {"system.getInputs('P1', 'P1', 'P1', 'P1', 'P1', 'P1', 'P1', 'P1', 'P1')",
         "0.025 0.025 0.025 0.025 0.025 0.025 0.025 0.025"},
        {"select('#', system.getInputs())", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(runOne(std::string("show(") + c.call + ")"), c.printed);
    }
    EXPECT_EQ(runOne("show((pcall(system.getInputs, 'P1', {})))"), "false");  // a table is no name
}

TEST_F(LuaSystem, SensorTablesOfPlainDecimalDateTimeAndGpsRecords)
{
    auto sensor
        = [](uint32_t id, uint8_t param, const char* label, uint8_t type, uint8_t decimals, int32_t value) {
              Telemetry t(id, param);
              std::snprintf(t.label, sizeof t.label, "%s", label);
              t.dataType = type;
              t.decimals = decimals;
              t.value = value;
              t.age = 0;
              config.model.telemDetect.append(t);
          };
    sensor(0x200, 0, "Vario", 0, 0, 0);
    sensor(0x200, 1, "Alt", 1, 2, 1234);
    sensor(0x100, 2, "Date", 5, 1, 24 | 5 << 8 | 0x23 << 16);
    sensor(0x100, 1, "Time", 5, 0, 10 | 20 << 8 | 0x2C << 16);
    sensor(0x300, 1, "Pos", 9, 0, -12345);
    config.model.telemDetect.data[3].age = 255;  // no value yet
    // The named device comes sixth in the device list.
    for (uint32_t i = 1; i <= 5; i++) {
        Device other;
        other.id = 0x400 + i;
        std::snprintf(other.name, sizeof other.name, "D%u", unsigned(i));
        config.model.getDeviceStruct()->devices.append(other);
    }
    listVkmDevice("GPS");
    std::strcpy(config.model.vkmData[2].label, "Rpm");

    const std::vector<std::string> lines
        = run("for i, s in ipairs(system.getSensors()) do"
              " show(s.id, s.param, s.label, s.sensorName, s.valid, s.value, s.valYear, s.valMonth, s.valDay,"
              " s.valSec, s.valMin, s.valHour, s.valGPS) end");
    // In id and parameter order; a VKM slot's record is device 14's.
    const std::vector<std::string> expected = {
        "14 3 Rpm GPS Pin3 false 0.0 nil nil nil nil nil nil nil",
        "256 1 Time  false nil nil nil nil 10 20 12 nil",
        "256 2 Date  true nil 2024 5 3 nil nil nil nil",
        "512 0 Vario  true 0.0 nil nil nil nil nil nil nil",
        "512 1 Alt Vario true 12.34 nil nil nil nil nil nil nil",
        "768 1 Pos GPS true nil nil nil nil nil nil nil -12345",
    };
    EXPECT_EQ(lines, expected);

    EXPECT_EQ(runOne("local s = system.getSensorByID(512, 257) show(s.label, s.sensorName, s.min, s.max)"),
              "Alt  12.34 12.34");
    EXPECT_EQ(runOne("show(system.getSensorByID(999, 1), system.getSensorValueByID(512, 1).label,"
                     " system.getSensorValueByID(512, 1).valid)"),
              "nil nil true");
}

TEST_F(LuaSystem, SensorNamesComeOutAsUtf8)
{
    // A VKM slot's sensor is named by its device (terminal characters: "~" is "\u00BB") and the
    // language's word for "Pin" (UTF-8 already): each piece converted once.
    dir.writeFile("Lang/zh/lang.jsn", "[{\"id\":695,\"text\":\"\u5F15\u811A\"}]");
    ASSERT_EQ(locale.setLocaleFromFile("zh"), 0);
    listVkmDevice("GPS~");
    const std::string name = runOne("show(system.getSensors()[1].sensorName)");
    locale.setLocaleFromFile("en");
    EXPECT_EQ(name, "GPS\u00BB \u5F15\u811A3");
}

TEST_F(LuaSystem, PropertiesByTheirExactNames)
{
    config.transmitterMode = 0;
    config.soundEnabled = false;
    config.soundVolume = 10;
    config.model.name.assign("Glider");
    EXPECT_EQ(runOne("show(system.getProperty('TxMode'), system.getProperty('Volume'),"
                     " select('#', system.getProperty('volume')), system.getProperty('Model'),"
                     " system.getProperty('CpuLimit'))"),
              "1 0 0 Glider 1");
    config.soundEnabled = true;
    EXPECT_EQ(runOne("show(system.getProperty('Volume'), system.getProperty('WirelessMode'))"), "10 Default");
}

TEST_F(LuaSystem, SwitchInfoModeLettersAndSwitchValues)
{
    const struct {
        uint8_t flags;
        const char* printed;
    } cases[] = {
        {SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE, "P true"},
        {0, "SC false"},
        {SWITCH_REVERSED | SWITCH_THREE_STATE | SWITCH_FULL_RANGE, "SIE false"},
        {SWITCH_PROP_ALLOWED | SWITCH_REVERSED, "PSCI false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        SwitchItem item;
        item.flags = c.flags;
        switches = {{"sw", item}};
        EXPECT_EQ(runOne("local i = system.getSwitchInfo(sw) show(i.mode, i.proportional)"), c.printed);
    }
    SwitchItem assigned;
    assigned.id = 1;
    assigned.threshold = 2000;
    SwitchItem unassigned;
    unassigned.id = 0;
    unassigned.sourceKind = -1;
    switches = {{"on", assigned}, {"off", unassigned}};
    EXPECT_EQ(runOne("local a, b = system.getSwitchInfo(on), system.getSwitchInfo(off)"
                     " show(a.assigned, a.activeOn, b.assigned, type(a.label), type(a.value))"),
              "true 0.5 false string number");
    EXPECT_EQ(runOne("local a, b = system.getInputsVal(nil, on) show(a, type(b), select('#', "
                     "system.getSwitchInfo(nil)),"
                     " (pcall(system.getSwitchInfo)), (pcall(system.getInputsVal, 5)))"),
              "nil number 0 false false");
}

TEST_F(LuaSystem, ServoLabelsKeepLongFunctionNames)
{
    // A name of 15 characters, as the name editor takes them: 45 bytes of three-byte characters.
    std::string name;
    for (int i = 0; i < 15; i++)
        name += "\u4E2D";
    ModelServo* servo = config.model.getServo(0);
    const int16_t savedCode = servo->servoCode;
    const Vector<ModelFunction> savedFunctions = config.model.functions;
    ModelFunction yaw;
    yaw.code = 11;  // the tail's yaw, which output code 285 names
    yaw.label.assign(name.c_str());
    EXPECT_EQ(config.model.functions.append(yaw), 0);
    config.model.functions.sort();
    servo->servoCode = 285;
    EXPECT_EQ(runOne("show('[' .. system.getServos()[1].label .. ']')"), "[" + name + " (1)]");
    servo->servoCode = savedCode;
    config.model.functions = savedFunctions;
}

TEST_F(LuaSystem, ServosAttitudeAndTimeCounter)
{
    config.model.getServo(11)->lastValue = -2000;
    config.model.mixModeFlags &= uint8_t(~MIXMODE_24CH);
    EXPECT_EQ(runOne("local s = system.getServos() show(#s, s[12].value, type(s[1].label), type(s[1].id))"),
              "16 -0.5 string number");
    config.model.mixModeFlags |= MIXMODE_24CH;
    EXPECT_EQ(runOne("show(#system.getServos())"), "24");

    config.model.accel.angleX = 10.0f;
    config.model.accel.angleY = -20.0f;
    config.model.accel.angleZ = 30.5f;
    EXPECT_EQ(runOne("local a = system.getIMU(1) show(a.r, a.p, a.y, type(system.getIMU().r), "
                     "type(system.getIMU(0).ax))"),
              "10.0 -20.0 30.5 number number");
    EXPECT_EQ(runOne("local r = system.getRawIMU() show(type(r.ax), type(r.gz))"), "number number");

    // On a clock of our own: differences follow it, across an engine restart too.
    static uint32_t now = 5000;
    const FirmwareClock clock{[] { return now; }, [](uint32_t ms) { now += ms; }};
    setFirmwareClock(&clock);
    now += 100;
    const std::vector<std::string> first = run("a = system.getTimeCounter() show(a ~= 0)");
    EXPECT_EQ(first, std::vector<std::string>{"true"});
    const std::string a = global("a");
    now += 100;
    EXPECT_EQ(runOne("show(system.getTimeCounter() - " + a + ")"), "100");
    now += 2500;
    EXPECT_EQ(
        runOne(
            "local t = system.getTimeCounter() show(system.getTimeCounter() - t, system.getTimeCounter() - "
            + a + ")"),
        "0 2600");
    setFirmwareClock(nullptr);
}

// The heap blocks hog took, handed back by unhog.
std::vector<void*> hogged;

// hog(): takes every block of the large-buffer heap, down to the smallest, so that the next Lua
// allocation fails.
int hog(lua_State*)
{
    for (size_t size = size_t(1) << 20; size >= 32; size /= 2)
        while (void* p = sdram_malloc(size))
            hogged.push_back(p);
    return 0;
}

int unhog(lua_State*)
{
    for (void* p : hogged)
        sdram_free(p);
    hogged.clear();
    return 0;
}

// The bytes the process heap hands out now.
int processHeapUse(lua_State* L)
{
    const struct mallinfo2 m = mallinfo2();
    lua_pushinteger(L, lua_Integer(m.uordblks + m.hblkhd));
    return 1;
}

// A query that finds the Lua heap exhausted raises "not enough memory" and keeps nothing of its
// own: an application that retries under pcall does not make the program grow. Nothing in the
// loop allocates but the queries.
TEST_F(LuaSystem, QueriesOutOfLuaMemoryRaiseAndKeepNothing)
{
    for (uint8_t param = 1; param <= 10; param++) {
        Telemetry t(0x200, param);
        std::snprintf(t.label, sizeof t.label, "Cell %u", unsigned(param));
        config.model.telemDetect.append(t);
    }
    functions = {{"hog", hog}, {"unhog", unhog}, {"processHeapUse", processHeapUse}};
    // Each query alone on a heap without garbage, after a call as deep as its own has made room
    // on the stack.
    const std::vector<std::string> lines
        = run("local calls = {system.getSensors, system.getServos}"
              " local failed, grown, message = {0, 0}, 0, ''"
              " for i = 1, #calls do"
              " collectgarbage() pcall(pcall, pcall, pcall, collectgarbage, 'count')"
              " hog() local before = processHeapUse()"
              " for round = 1, 200 do local ok, e = pcall(calls[i])"
              " if not ok then failed[i], message = failed[i] + 1, e end end"
              " grown = grown + processHeapUse() - before unhog() end"
              " show(failed[1], failed[2], message, grown < 8 * 1024 or grown)");
    unhog(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"200 200 not enough memory true"});
    EXPECT_EQ(runOne("show(#system.getSensors(), #system.getServos() > 0)"), "10 true");
}

}  // namespace test_luasystem
