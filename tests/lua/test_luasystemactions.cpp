// The system library's acting functions as applications use them: a case script run by the engine
// prints one line per case (and the sound functions print what they would play), and the standard
// output is compared line by line; the records the calls fill are read afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "audio/soundrecord.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "lua/luaengine.h"
#include "luaengine_fixture.h"
#include "model/config.h"
#include "telemetry/devicestruct.h"

namespace test_luasystemactions {

// row(name, f, ...) prints "name -> " and f's results, "nothing", or "error: " and the message (its
// parenthesised part for an argument error).
const char ROWS[] = R"(
local function text(...)
  local n = select('#', ...)
  if n == 0 then return 'nothing' end
  local t = {}
  for i = 1, n do t[i] = tostring((select(i, ...))) end
  return table.concat(t, ', ')
end
local function row(name, f, ...)
  local r = table.pack(pcall(f, ...))
  if r[1] then
    print(name .. ' -> ' .. text(table.unpack(r, 2, r.n)))
  else
    local m = tostring(r[2])
    print(name .. ' -> error: ' .. (m:match('%((.-)%)$') or m))
  end
end
local function info(sw)
  local i = system.getSwitchInfo(sw)
  return i.mode, i.activeOn, i.assigned
end
local function count(n) local t = {} for i = 1, n do t[i] = i end return t end
local function logvar() return 1, 0 end
)";

// The rows run in order and share state, so a row's place matters. A saved array under 'k' must
// survive the refused saves that follow it, which 'load kept' proves by its length of 3. 'log
// again' frees entry 3 of a full table and gets 3 back. 'immediate again' is refused because
// 'immediate' came first. The 'foreign' rows count on a second application that took control 2 in
// its init.
const char CASES[] = R"(
local s = system
row('form without 4th', s.registerForm, 1, MENU_MAIN, 'x')
row('form nil', s.registerForm, 1, MENU_MAIN, 'Setup', nil)
row('form 3', s.registerForm, 3, MENU_MAIN, 'x', nil)
row('form bad 6th', s.registerForm, 2, MENU_FINE, 'x', nil, nil, 5)
row('form 2', s.registerForm, 2, MENU_FINE, 'Tune', function() end, nil, function() end)
row('immediate', s.registerForm, 7, MENU_NONE, 'Now', function() end)
row('immediate again', s.registerForm, 1, MENU_NONE, 'Again', nil)
row('window', s.registerTelemetry, 2, 'Volts', 258, function() end)
row('window 3', s.registerTelemetry, 3, 'x', 1, nil)
row('window without 4th', s.registerTelemetry, 1, 'x', 1)
row('control 11', s.registerControl, 11, 'a', 'b')
row('control 1', s.registerControl, 1, 'Label', 'ABCD')
row('set own', s.setControl, 1, 0.5, 0)
row('set foreign', s.setControl, 2, 0.5, 0)
row('take foreign', s.registerControl, 2, 'x', 'y')
row('free foreign', s.unregisterControl, 2)
row('log 24', function() local last for i = 1, 24 do last = s.registerLogVariable('v' .. i, 'u', logvar) end return last end)
row('log 25th', s.registerLogVariable, 'v25', 'u', logvar)
row('log again', function() s.unregisterLogVariable(3) return s.registerLogVariable('again', 'km/h', logvar) end)
row('log not a function', s.registerLogVariable, 'x', 'u', 5)
row('save true', s.pSave, 'k', true)
row('save function', s.pSave, 'k', print)
row('save missing', s.pSave, 'k')
row('save array', s.pSave, 'k', {1, 2, 'x'})
row('load array', function() return table.concat(s.pLoad('k'), ' ') end)
row('save 32', s.pSave, 'k32', count(32))
row('save 33', s.pSave, 'k', count(33))
row('save nested', s.pSave, 'k', {1, {2}})
row('save hole', s.pSave, 'k', {1, nil, 3})
row('save name 63', s.pSave, string.rep('n', 63), 1)
row('save name 64', s.pSave, string.rep('n', 64), 1)
row('save control byte', s.pSave, 'k', 'a\tb')
row('load kept', function() return #s.pLoad('k') end)
row('save nil', s.pSave, 'k', nil)
row('load removed', s.pLoad, 'k', 5)
row('load missing', s.pLoad, 'missing')
row('load missing nil', s.pLoad, 'missing', nil)
row('save switch', s.pSave, 'sw', s.createSwitch('Sa', 'S'))
row('vibration right 2', s.vibration, true, 2)
row('vibration left 4', s.vibration, false, 4)
row('vibration stop', s.vibration, false, 0)
row('beep', s.playBeep, 50, 50, 5)
row('file', s.playFile, 'Audio/a.wav')
row('file immediate', s.playFile, 'b.wav', AUDIO_IMMEDIATE)
row('number', s.playNumber, 12.5, 9, 'meters', string.rep('L', 50))
row('number plain', s.playNumber, -3, -1)
row('system sound 12', s.playSystemSound, 12)
row('playing', s.isPlayback)
row('stop', s.stopPlayback)
row('stop 1', s.stopPlayback, 1)
row('stop 2', s.stopPlayback, 2)
row('redir', s.setProperty, 'AudioRedir', 'Both')
row('redir other', s.setProperty, 'AudioRedir', 'both')
row('volume', s.setProperty, 'Volume', 99)
row('model', s.setProperty, 'Model', 'x')
row('device empty', s.getDeviceInfo, 77, {})
row('device 31', s.getDeviceInfo, 77, count(31))
row('device 256', s.getDeviceInfo, 77, {1, 256})
row('device absent', s.getDeviceInfo, 77)
row('crc', s.crc, '123456789')
row('crc init', s.crc, '', 0x12345)
row('crc32', s.crc, '123456789', 0, 'crc32')
row('switch Sb', function() return info(s.createSwitch('Sb', 'S', 0.5)) end)
row('switch SCI', function() return info(s.createSwitch('sb', 'sci', 0.5)) end)
row('switch S', function() return info(s.createSwitch('S', 'S')) end)
row('switch L3', function() return info(s.createSwitch('L3', 'S')) end)
row('switch P2 proportional', function() return info(s.createSwitch('P2', 'P')) end)
row('switch clamped', function() return info(s.createSwitch('Sc', 'SE', -7)) end)
)";

// One entry per printed line, not per row. A sound function prints while pcall runs it, so its
// line stands before the row's own. Values worth tracing: 'number' keeps 44 of 50 label letters
// and 4 letters of 'meters'; 'crc init' hashes no bytes, so 0x12345 comes back cut to 16 bits,
// 0x2345 or 9029; 'switch clamped' raises -7 to -1.0. A new row needs its lines at the same
// position here.
const std::vector<std::string> EXPECTED = {
    "form without 4th -> error: nil or function expected",
    "form nil -> 1",
    "form 3 -> nothing",
    "form bad 6th -> error: nil or function expected",
    "form 2 -> 2",
    "immediate -> 7",
    "immediate again -> nothing",
    "window -> 2",
    "window 3 -> nothing",
    "window without 4th -> error: nil or function expected",
    "control 11 -> error: Index out of range",
    "control 1 -> 1",
    "set own -> true",
    "set foreign -> nothing",
    "take foreign -> nothing",
    "free foreign -> nothing",
    "log 24 -> 24",
    "log 25th -> nothing",
    "log again -> 3",
    "log not a function -> error: function expected",
    "save true -> error: Integer, string, array or SwitchItem expected!",
    "save function -> error: Integer, string, array or SwitchItem expected!",
    "save missing -> error: Integer, string, array or SwitchItem expected!",
    "save array -> true",
    "load array -> 1 2 x",
    "save 32 -> true",
    "save 33 -> nothing",
    "save nested -> nothing",
    "save hole -> nothing",
    "save name 63 -> true",
    "save name 64 -> nothing",
    "save control byte -> nothing",
    "load kept -> 3",
    "save nil -> true",
    "load removed -> 5",
    "load missing -> nothing",
    "load missing nil -> nil",
    "save switch -> true",
    "Lua: Start vibration: Right (1x short)",
    "vibration right 2 -> nothing",
    "Lua: Start vibration: Left (3x short)",
    "vibration left 4 -> nothing",
    "Lua: Stop vibration",
    "vibration stop -> nothing",
    "Lua: Beep",
    "beep -> nothing",
    "Lua: Start playback: Audio/a.wav [mode 3]",
    "file -> nothing",
    "Lua: Start playback: b.wav [mode 2]",
    "file immediate -> nothing",
    "Lua: Play number: \"" + std::string(44, 'L') + " = 12.5mete\"",
    "number -> true",
    "Lua: Play number: \" = -3\"",
    "number plain -> true",
    "system sound 12 -> error: Not a system sound",
    "playing -> false",
    "Lua: Stop playback",
    "stop -> nothing",
    "Lua: Stop playback background",
    "stop 1 -> nothing",
    "Lua: Stop playback foreground",
    "stop 2 -> nothing",
    "Lua: Audio redir: Both",
    "redir -> nothing",
    "redir other -> nothing",
    "volume -> nothing",
    "model -> nothing",
    "device empty -> false",
    "device 31 -> error: Array not in limits 31, value 31",
    "device 256 -> error: Array not in limits 2, value 256",
    "device absent -> nothing",
    "crc -> 8585",
    "crc init -> 9029",
    "crc32 -> nothing",
    "switch Sb -> S, 0.5, true",
    "switch SCI -> SCI, 0.5, true",
    "switch S -> SE, 0.0, false",
    "switch L3 -> SE, 0.0, true",
    "switch P2 proportional -> P, 0.0, true",
    "switch clamped -> SE, -1.0, true",
};

// Splits at line feeds. A final line feed adds no empty line, blank lines in between are kept, and
// empty text gives an empty vector, so the size can be compared directly with a number of expected
// prints.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs small applications against the real configuration record. That record outlives a single
// test, so what the applications write into it is cleared both before and after each one.
class SystemActions : public luaengine_fixture::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        clearModel();
    }
    // Clearing again on the way out keeps the controls, devices and sounds of the last application
    // from reaching tests of other fixtures that use the same configuration.
    void TearDown() override
    {
        EngineTest::TearDown();
        clearModel();
    }
    // Resets the records that applications fill here: the Lua controls, the vario mode, the device
    // list and the recorded sounds. A test that counts sounds or expects a free control relies on
    // this starting point.
    static void clearModel()
    {
        for (LuaControl& c : config.model.luaCtrl)
            c.clear();
        config.model.vario.mode = VARIO_OFF;
        config.model.getDeviceStruct()->reset(true);
        SoundRecord::clear();
    }
    // Starts the listed applications; the lines they printed (the engine's load lines left out).
    std::vector<std::string> startPrinting()
    {
        // Capturing begins before the start because the applications print from their init, or
        // while their file loads, and both happen inside start().
        testing::internal::CaptureStdout();
        start();
        std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
        // rfind with position 0 can match at the beginning of the line only, which makes it a
        // prefix test. A line that merely contains the words further on is kept.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("Loaded app:", 0) == 0; }),
                    lines.end());
        return lines;
    }
    // Runs the cases in the first loop call of "cases.lua" (after every init); its standard output.
    std::string runCases(const std::string& cases)
    {
        // `done` is set before the cases run, so they run once even if one of them raises an error
        // out of the loop function or the loop is called again. ROWS stands at file level, outside
        // the returned table, which makes its local functions visible to the cases.
        app("cases.lua",
            std::string("local done\n") + ROWS
                + "return { loop = function() if done then return end done = true\n" + cases + "\nend }");
        // Starting happens outside the capture, so load messages and whatever the init functions
        // print are not part of the result.
        start();
        testing::internal::CaptureStdout();
        Lua::runStep(Lua::APP_LOOP, 0);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(SystemActions, CaseScriptPrintsWhatEachCallReturnsRaisesOrPlays)
{
    // Another application owns control 2 before the cases run.
    const uint32_t other
        = app("other.lua", "return { init = function() system.registerControl(2, 'Other', 'OT') end }");
    // other.lua registers control 2 in its init, while the cases wait for the first loop call. The
    // 'foreign' rows therefore meet an owned control whichever application is started first.
    const std::vector<std::string> lines = linesOf(runCases(CASES));
    // The loop goes on to the end of the longer list. A line too few shows as "(missing)" and a
    // line too many as "(none)", without reading past either vector. One lost line shifts all that
    // follow, so the first mismatch is the one to look at.
    for (size_t i = 0; i < EXPECTED.size() || i < lines.size(); i++)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(missing)", i < EXPECTED.size() ? EXPECTED[i] : "(none)")
            << "line " << i + 1;

    // The records below are read through this pointer, so the test has to end here if the
    // application is not found.
    const Lua::AppData* cases = Lua::getAppById(uint32_t(Lua::getIdFromString("cases.lua")));
    ASSERT_NE(cases, nullptr);
    // Form n is stored at forms[n - 1]. The label is "Setup" from 'form nil'; the call before it,
    // which raised for its missing fourth argument, left no 'x' behind.
    EXPECT_EQ(cases->forms[0].index, 1);
    EXPECT_EQ(cases->forms[0].menu, Lua::MENU_MAIN);
    EXPECT_STREQ(cases->forms[0].label.text, "Setup");
    EXPECT_EQ(cases->forms[0].initRef, Lua::NO_REF);
    // 'form 2' passes a function, nil and a function as arguments 4 to 6, which land in init, key
    // and print. The seventh argument is left out, and that counts as no close function.
    EXPECT_NE(cases->forms[1].initRef, Lua::NO_REF);
    EXPECT_EQ(cases->forms[1].keyRef, Lua::NO_REF);
    EXPECT_NE(cases->forms[1].printRef, Lua::NO_REF);
    EXPECT_EQ(cases->forms[1].closeRef, Lua::NO_REF);
    EXPECT_EQ(cases->telemetry[1].size, 2);  // 258 as a byte
    EXPECT_STREQ(cases->telemetry[1].label.text, "Volts");
    // A MENU_NONE form does not go into the application's own forms but into one record outside
    // them. That explains why index 7 is accepted there while 3 is refused for MENU_MAIN, and why
    // the label must still be "Now" after the refused 'Again'.
    EXPECT_EQ(Lua::immediateAppID, cases->appID);
    EXPECT_STREQ(Lua::immediateForm.label.text, "Now");
    EXPECT_NE(Lua::immediateForm.initRef, Lua::NO_REF);

    // Control n is luaCtrl[n - 1]. The short name holds three bytes, so 'ABCD' is stored as "ABC".
    const LuaControl& mine = config.model.luaCtrl[0];
    EXPECT_EQ(mine.appId, cases->appID);
    EXPECT_STREQ(mine.shortName, "ABC");
    EXPECT_STREQ(mine.label.text, "Label");
    EXPECT_FLOAT_EQ(mine.target, 0.5f);
    // The target is still 0 although 'set foreign' asked for 0.5, and the names are those
    // other.lua gave: a refused call changes nothing in another application's control.
    const LuaControl& foreign = config.model.luaCtrl[1];
    EXPECT_EQ(foreign.appId, other);
    EXPECT_STREQ(foreign.shortName, "OT");
    EXPECT_FLOAT_EQ(foreign.target, 0.0f);

    // The table stays at 24 because the 25th variable was refused and 'again' took the place that
    // variable 3 had left. v4 is still at index 3, so removing an entry does not move the later
    // ones; an index handed to an application stays valid.
    ASSERT_EQ(Lua::luaLoggedData.count, 24);
    EXPECT_STREQ(Lua::luaLoggedData.data[2].name, "again");
    EXPECT_STREQ(Lua::luaLoggedData.data[2].unit, "km/h");
    EXPECT_STREQ(Lua::luaLoggedData.data[3].name, "v4");

    EXPECT_EQ(config.soundVolume, 16);                                     // clamped
    // Device 77 is not in the list. Its four rows return false, raise an error or return nothing,
    // and none of them may leave a request behind.
    EXPECT_EQ(config.model.getDeviceStruct()->requestSlots[0].length, 0);  // nothing queued

    // What would have sounded: the vibrations, the beep clamped to 10 x 200 Hz x 20 ms, the files
    // and the numbers.
    std::vector<std::string> sounds;
    for (uint32_t i = 0; i < SoundRecord::size(); i++) {
        char line[200];
        SoundRecord::format(SoundRecord::at(i), line, sizeof line);
        sounds.push_back(line);
    }
    // Two vibration records, the beep, two files and two numbers make seven. The script calls
    // vibration three times, yet the beep already stands at index 2. The check must stop the test
    // on failure because fixed indexes are read next.
    ASSERT_EQ(sounds.size(), 7u);
    EXPECT_EQ(sounds[0].substr(0, 4), "none");
    EXPECT_NE(sounds[0].find("vib 6"), std::string::npos) << sounds[0];
    // playBeep(50, 50, 5) is out of range in each argument: 50 repeats fall to 10, 50 Hz rises to
    // 200 and 5 ms rise to 20. The blank at the end of the prefix keeps a count such as 100 from
    // matching.
    EXPECT_EQ(sounds[2].substr(0, 15), "tone 200 20 10 ") << sounds[2];
    EXPECT_EQ(sounds[3].substr(0, 17), "file Audio/a.wav ") << sounds[3];
}

// A key of a saved array that is no integer: the error names the argument the array came in.
TEST_F(SystemActions, ASavedArrayWithAKeyThatIsNoIntegerNamesTheArraysArgument)
{
    // The third table begins with a valid key 1, so a check of the first key alone would not be
    // enough. select(2, ...) drops pcall's false and leaves the message.
    const std::string out = runCases("for _, t in ipairs({ {a = 1}, {[1.5] = 1}, {1, [2.5] = 2} }) do\n"
                                     "  print(select(2, pcall(system.pSave, 'k', t)))\n"
                                     "end");
    // 1.5 and 2.5 are numbers but not integers, so the message calls them "number key". The array
    // is the second argument of pSave, after the name.
    const std::string start = "bad argument #2 to 'system.pSave' (keys 1, 2, 3 ... expected, got a ";
    EXPECT_EQ(
        linesOf(out),
        (std::vector<std::string>{start + "string key)", start + "number key)", start + "number key)"}));
}

// Each value is set and read back at once within a single init, so every row prints one line and
// the rows see the settings left by those above them.
TEST_F(SystemActions, PropertiesAreClampedAndReadBack)
{
    struct Case {
        const char* name;
        // Inserted into the script as Lua source, which is why text values carry their own quotes.
        const char* value;
        const char* reads;
    };
    // The order of the WirelessMode rows matters: 'Nonsense' is ignored and so reads back the
    // 'Student' of the row before. 'Model' cannot be set from Lua and keeps the name assigned
    // below.
    const Case cases[] = {
        {"Volume", "99", "16"},
        {"VolumePlayback", "150", "100"},
        {"VolumeBeep", "-1", "0"},
        {"Backlight", "5000", "1000"},
        {"Color", "30", "22"},
        {"BacklightMode", "9", "3"},
        {"CpuLimit", "5", "1"},
        {"WirelessEnabled", "0", "0"},
        {"WirelessMode", "'Student'", "Student"},
        {"WirelessMode", "'Nonsense'", "Student"},
        {"WirelessMode", "'Default'", "Default"},
        {"Model", "'Other'", "Test"},
    };
    config.model.name.assign("Test");
    std::string body = "return { init = function()\n";
    for (const Case& c : cases)
        body += std::string("system.setProperty('") + c.name + "', " + c.value
            + ") print(system.getProperty('" + c.name + "'))\n";
    app("props.lua", body + "end }");
    const std::vector<std::string> lines = startPrinting();
    ASSERT_EQ(lines.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i], cases[i].reads) << cases[i].name << " " << cases[i].value;

    // A double-path trainer keeps its mode.
    Lua::close();
    // The list still names the first props.lua. Emptying it after the engine is closed lets the
    // next start run only the application written below.
    list.clear();
    config.trainerMode = TRAINER_DOUBLE_PATH;
    app("props.lua", "return { init = function() system.setProperty('WirelessMode', 'Teacher') end }");
    start();
    EXPECT_EQ(config.trainerMode, TRAINER_DOUBLE_PATH);
}

TEST_F(SystemActions, DeviceRecordOfAListedDevice)
{
    // The values differ so that two swapped fields would show. In decimal, 0x00A10002 is 10551298,
    // the parent 0x00A10001 is 10551297 and 0x0123 is 291. The 7 and 1 after the name come back as
    // verL and verH, and the 3 and 4 before it as protocol and cntExt.
    deviceSettings.addDevice(0x00A10002, 0, 0x0123, 0x00A10001, 2, 3, 4, "Servo box", 7, 1, 5);
    deviceSettings.devices.data[0].state = DEVICE_ACTIVE;
    app("device.lua",
        "return { init = function() local d = system.getDeviceInfo(0x00A10002)"
        " print(d.id, d.name, d.verH, d.verL, d.parent, d.cntExt, d.hw, d.protocol, d.features,"
        " d.active) end }");
    testing::internal::CaptureStdout();
    start();
    const std::string out = testing::internal::GetCapturedStdout();
    // A search is used because the engine's load lines are in the same output. The line feed at
    // the end of the pattern makes "true" the last column.
    EXPECT_NE(out.find("10551298\tServo box\t1\t7\t10551297\t4\t291\t3\t5\ttrue\n"), std::string::npos)
        << out;
}

// The same four arguments serve all eleven functions. For registerLogVariable the third one, 'x',
// is not a function, which would raise "function expected" inside an application, so the check for
// a running application has to come before that one.
TEST_F(SystemActions, CallsOutsideAnApplicationCallRaiseAppNotRunning)
{
    // The file's chunk runs while it loads: no application is current yet.
    app("early.lua",
        "local names = {'pSave', 'pLoad', 'registerForm', 'unregisterForm', 'registerTelemetry',"
        " 'unregisterTelemetry', 'registerControl', 'unregisterControl', 'setControl',"
        " 'registerLogVariable', 'unregisterLogVariable'}\n"
        "for _, n in ipairs(names) do local ok, e = pcall(system[n], 1, 1, 'x', nil)"
        " print(n .. ': ' .. tostring(e)) end\n"
        "return {}");
    const std::vector<std::string> lines = startPrinting();
    // Eleven names, eleven lines. Without this check an application that failed to load would
    // print nothing and the loop below would pass without testing a thing.
    ASSERT_EQ(lines.size(), 11u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find(": App not running!"), std::string::npos) << line;
}

TEST_F(SystemActions, VarioTakesTheValueOnlyInLuaMode)
{
    struct Case {
        int mode;
        const char* call;
        int tone;
        int flag;
    };
    // The first argument is multiplied by 100, rounded and limited: 2.0 gives 200 and ends at 100,
    // while 0.125 gives 12.5 and becomes 13. The second argument sets the flag, and a plain 1
    // counts as true as it does everywhere in Lua. A true third argument replaces the tone by
    // VARIO_SILENT. In sensor mode the call has no effect.
    const Case cases[] = {
        {VARIO_LUA, "2.0, true, false", 100, 1},
        {VARIO_LUA, "-0.125, false", -13, 0},  // halves away from zero
        {VARIO_LUA, "0.125, 1", 13, 1},
        {VARIO_LUA, "0.5, true, true", VARIO_SILENT, 1},
        {VARIO_SENSOR, "2.0, true, false", -50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Lua::close();
        list.clear();
        config.model.vario.mode = c.mode;
        // Known starting values: a tone still at -50 and a flag still at 0 show that the call
        // wrote nothing. They have to be in place before start(), which runs the init that calls
        // setVario.
        config.model.vario.toneValue = -50;
        config.model.vario.luaFlag = 0;
        app("vario.lua", std::string("return { init = function() system.setVario(") + c.call + ") end }");
        start();
        EXPECT_EQ(config.model.vario.toneValue, c.tone);
        EXPECT_EQ(config.model.vario.luaFlag, c.flag);
        EXPECT_EQ(config.model.vario.mode, c.mode);
    }
}

TEST_F(SystemActions, SwitchNamesPickTheirSources)
{
    struct Case {
        const char* name;
        const char* mode;
        int controlIndex;  // -1: a derived source
        // The expected sourceKind: SOURCE_CONTROL for a physical control, a number for a derived
        // source, -1 when the name finds no source.
        int kind;
        int threshold;
        int flags;
    };
    const Case cases[] = {
        {"Sb", "S", 9, SOURCE_CONTROL, 2000, SWITCH_FULL_RANGE},
        {"P3", "P", 3, SOURCE_CONTROL, 4000, SWITCH_FULL_RANGE | SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL},
        {"P4", "S", 2, SOURCE_CONTROL, 2000, SWITCH_FULL_RANGE},
        {"P9", "S", -1, -1, 2000, SWITCH_FULL_RANGE | SWITCH_THREE_STATE},  // not in this control set
        {"Sm", "SEI", 22, SOURCE_CONTROL, 2000, SWITCH_FULL_RANGE | SWITCH_THREE_STATE | SWITCH_REVERSED},
        {"L24", "S", -1, 23, 2000, SWITCH_FULL_RANGE | SWITCH_THREE_STATE},
        {"ch8", "PC", -1, 97, 2000, SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL | SWITCH_THREE_STATE},
        {"CH9", "S", -1, -1, 2000, SWITCH_FULL_RANGE | SWITCH_THREE_STATE},
        {"L0", "S", -1, -1, 2000, SWITCH_FULL_RANGE | SWITCH_THREE_STATE},
        {"Sz", "S", -1, -1, 2000, SWITCH_FULL_RANGE | SWITCH_THREE_STATE},
    };
    // Index 20 is the control that P9 reads, so marking it absent makes 'P9' a valid name without
    // a source. It must happen before start(), since createSwitch looks the control up during
    // init.
    config.control.items[20].type = CONTROL_ABSENT;
    std::string body = "return { init = function()\n";
    // The switches are kept in globals sw0, sw1 and so on, because a local of the init function
    // would be out of reach once it has returned.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        body += "sw" + std::to_string(i) + " = system.createSwitch('" + cases[i].name + "', '" + cases[i].mode
            + "', 0.5)\n";
    app("switches.lua", body + "end }");
    start();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        lua_getglobal(Lua::L, ("sw" + std::to_string(i)).c_str());
        // luaL_testudata returns null for a value of another type. luaL_checkudata would raise a
        // Lua error instead, and here no protected call is around it to catch one.
        const auto* item = static_cast<const SwitchItem*>(luaL_testudata(Lua::L, -1, "SwitchItem"));
        ASSERT_NE(item, nullptr);
        // Copied so that the checks below do not depend on memory owned by Lua once the value is
        // off the stack.
        const SwitchItem copy = *item;
        lua_pop(Lua::L, 1);
        if (c.controlIndex >= 0) {
            EXPECT_EQ(copy.controlIndex, c.controlIndex);
            EXPECT_EQ(copy.id, config.control.items[c.controlIndex].id);
        }
        EXPECT_EQ(copy.sourceKind, c.kind);
        // The threshold of a proportional switch on a physical control is left unchecked, so the
        // 4000 in the P3 row is not compared. 'ch8' is proportional too, but as a derived source
        // it is checked.
        if (!(c.flags & SWITCH_PROPORTIONAL) || c.controlIndex < 0) {
            EXPECT_EQ(copy.threshold, c.threshold);
        }
        // Only the low five bits are compared; anything an item carries above them does not matter
        // here.
        EXPECT_EQ(copy.flags & 0x1F, c.flags);
    }
}

// A control driven with a value that is no number or lies beyond the full range, or with a
// transition time below 0, still goes where the application sends it next.
TEST_F(SystemActions, AControlSetOutOfRangeStillFollowsTheNextSetting)
{
    struct Case {
        const char* first;   // arguments after the control's index
        const char* second;  // ... of the setting that follows
        const char* returns;
        float value;  // after 200 ms of cycles
    };
    // 0/0 is not a number and is refused with nil, whereas infinity and 1e30 are accepted and
    // limited to the full range, so 1e30 ends at 1.0. Each second setting must win regardless of
    // the first. Its transition takes 100 ms at most, well within the 200 ms of cycles.
    const Case cases[] = {
        {"0/0, 0", "0.5, 100", "nil\ttrue", 0.5f},
        {"math.huge, 0", "0, 100", "true\ttrue", 0.0f},
        {"-1e30, 0", "0.25, 100", "true\ttrue", 0.25f},
        {"1e30, 100", "1e30, 100", "true\ttrue", 1.0f},
        {"0.5, -100", "-0.5, -100", "true\ttrue", -0.5f},
        {"0.5, -15, 1", "0.75, -15, 1", "true\ttrue", 0.75f},
    };
    const int n = int(sizeof cases / sizeof cases[0]);
    // setControl returns no value at all when it refuses. The inner parentheses turn that into
    // exactly one nil, because tostring without an argument raises an error.
    std::string body = "local function set(i, ...) return tostring((system.setControl(i, ...))) end\n"
                       "return { init = function()\n";
    for (int i = 0; i < n; i++) {
        const std::string index = std::to_string(i + 1);
        // Each case has a control of its own, so one application covers them all. Both settings
        // are made in the same init, before any cycle has run, and the two results are printed on
        // one line with a tab between them.
        body += "system.registerControl(" + index + ", 'C', 'C') print(set(" + index + ", " + cases[i].first
            + "), set(" + index + ", " + cases[i].second + "))\n";
    }
    app("drive.lua", body + "end }");
    const std::vector<std::string> lines = startPrinting();
    ASSERT_EQ(lines.size(), size_t(n));
    // The cycles are driven by hand, ten of 20 ms each, so the result does not depend on real
    // time. Controls that no application registered are not active and are skipped.
    for (int cycle = 0; cycle < 10; cycle++)
        for (LuaControl& c : config.model.luaCtrl)
            if (c.flags & LUACTRL_ACTIVE)
                c.update(20);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(std::string(cases[i].first) + " then " + cases[i].second);
        EXPECT_EQ(lines[i], cases[i].returns);
        EXPECT_FLOAT_EQ(config.model.luaCtrl[i].value, cases[i].value);
    }
}

// Labels, short names and log columns longer than their fields end before the first character
// that does not fit whole, as the model file's reader cuts them.
TEST_F(SystemActions, RegisteredTextsAreCutBetweenCharacters)
{
    // The script writes its bytes as decimal escapes: \195\169 is one character of two bytes, so
    // `long` is 40 bytes. The log variable needs some function as its third argument, and print
    // serves because it is never called for its value here.
    app("texts.lua",
        "return { init = function() local long = string.rep('\\195\\169', 20)\n"
        " system.registerControl(1, long, '\\195\\132\\195\\150')\n"
        " system.registerForm(1, MENU_MAIN, long, nil)\n"
        " system.registerTelemetry(1, long, 1, nil)\n"
        " system.registerLogVariable('a' .. long .. long, 'a\\195\\132\\195\\150', print) end }");
    start();
    std::string fitting;
    // Fifteen characters of two bytes, 30 bytes in all, are what a label keeps of the 40.
    for (int i = 0; i < 15; i++)
        fitting += "\xC3\xA9";
    EXPECT_EQ(config.model.luaCtrl[0].label.text, fitting);
    // The short name has room for three bytes. The first character takes two, and the third byte
    // would be half of the second character, so only one character remains.
    EXPECT_STREQ(config.model.luaCtrl[0].shortName, "\xC3\x84");
    const Lua::AppData* a = Lua::getApp(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->forms[0].label.text, fitting);
    EXPECT_EQ(a->telemetry[0].label.text, fitting);
    ASSERT_EQ(Lua::luaLoggedData.count, 1);
    // The name keeps 1 + 30 + 12 = 43 bytes. The single-byte 'a' shifts the two-byte characters by
    // one, so a 44th byte would be the first half of a character and is dropped.
    EXPECT_EQ(Lua::luaLoggedData.data[0].name, "a" + fitting + fitting.substr(0, 12));
    // Four bytes fit, as "km/h" shows. Here 'a' and the first character use three, and the next
    // character would need two more.
    EXPECT_STREQ(Lua::luaLoggedData.data[0].unit, "a\xC3\x84");
}

}  // namespace test_luasystemactions
