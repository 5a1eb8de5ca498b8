// End to end through the command-line driver (orva-hostdriver): an application listed in the
// model drives an application control that a function follows, writes a column of the telemetry
// log, keeps values in the model file across a power-off and a new start, shows a message, plays a
// beep and opens a system screen.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <string>
#include <vector>

#include "lua/luaengine.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"

namespace test_luasystem_endtoend {

namespace {

constexpr int SA = 8;  // control index of the switch Sa: the logging switch

// Sb up: the control goes to 1 and the message, the beep and the values follow once; Sc up opens
// the alarms screen once.
const char APP[] = R"(
local shown, opened
return {
  init = function()
    local runs = system.pLoad('runs', 0)
    print('runs before ' .. runs)
    system.pSave('runs', runs + 1)
    system.pSave('name', 'Glider')
    system.pSave('list', {1, 'two', 3})
    system.registerControl(1, 'Flap', 'FLP')
    system.setControl(1, -1, 0)
    system.registerLogVariable('Speed', 'km/h', function() return 42 end)
  end,
  loop = function()
    local sb, sc = system.getInputs('SB', 'SC')
    if sb > 0 and not shown then
      shown = true
      system.setControl(1, 1, 0)
      system.messageBox('Hello from Lua', 2)
      system.playBeep(2, 1000, 100)
    end
    if sc > 0 and not opened then
      opened = true
      system.openExternal(':alarms')
    end
  end,
}
)";

// The logging switch on Sa, the gear on channel 1 following application control 1, and the
// application listed.
void editModel(Model& m)
{
    m.alarmFlags |= ALARM_LOG_MODE;
    m.loggingSwitch.setSwitchFunc(SA, config.control.items[SA].id, 4000);
    m.runState = 4;
    ModelFunction gear = driverrun::namedFunction(FUNC_GEAR, "Gear");
    gear.flags &= uint8_t(~FUNCTION_G_CURVE);
    gear.control = SwitchItem(true, false);
    gear.control.setSpecialFunc(SOURCE_APP_FIRST, 0, 0);
    gear.control.flags |= SWITCH_PROPORTIONAL;
    m.addFunction(gear);
    m.servos.data[0].servoCode = SERVO_GEA_FIRST;
    LuaAppCfg entry;
    entry.appID = int32_t(Lua::getIdFromString("system.lua"));
    m.lua.append(entry);
}

bool seed(const QString& seed)
{
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    return driverrun::addConfigMembers(seed, R"("logging-Status-Type":2)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, editModel)
        && QDir().mkpath(seed + "/Apps") && writeFileBytes(seed + "/Apps/system.lua", APP);
}

// The "Lua" member of a model file.
std::string luaMemberOf(const QByteArray& file)
{
    const std::string text = file.toStdString();
    const size_t from = text.find("\"Lua\":");
    const size_t to = text.find(",\"Lua-Ctrl\":");
    return from == std::string::npos || to == std::string::npos ? "" : text.substr(from, to - from);
}

QByteArray logFileOf(const QString& kept)
{
    QDirIterator it(kept + "/Log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? readFileBytes(it.next()) : QByteArray();
}

}  // namespace

TEST(LuaSystemEndToEnd, AnAppDrivesAChannelLogsKeepsValuesShowsPlaysAndOpens)
{
    const QString script = driverrun::pastStartUp()
        + "wait 500; outputs %DIR%/low.txt; switch Sb 1; wait 600; "
        + "outputs %DIR%/high.txt; png %DIR%/message.png; sounds %DIR%/sounds.txt; "
        + "switch Sa 1; wait 2500; switch Sa -1; wait 800; switch Sc 1; wait 1000; png %DIR%/alarms.png; "
        + "key Esc 100; wait 800; console %DIR%/console.txt; " + driverrun::powerOffTwice();
    const driverrun::DriverRun run("en", nullptr, script, seed);
    run.keepForReview("luasystem", {"message.png", "alarms.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    // The control moved the outputs from one end to the other.
    const std::vector<int> low = driverrun::readOutputs(run, "low"),
                           high = driverrun::readOutputs(run, "high");
    ASSERT_EQ(low.size(), high.size());
    int moved = 0;
    for (size_t i = 0; i < low.size(); i++)
        if (low[i] < -1000 && high[i] > 1000)
            moved++;  // the gear channel only
    EXPECT_EQ(moved, 1) << "not the gear channel alone: " << testing::PrintToString(low) << " to "
                        << testing::PrintToString(high);

    EXPECT_TRUE(screentext::showsStatus(run.frame("message.png"), "Hello from Lua"));
    EXPECT_TRUE(screentext::showsTitle(run.frame("alarms.png"), MSG_ALARMS));
    const QByteArray sounds = readFileBytes(run.path("sounds.txt"));
    EXPECT_TRUE(sounds.contains("tone 1000 100 2 ")) << sounds.toStdString();
    EXPECT_TRUE(readFileBytes(run.path("console.txt")).contains("runs before 0"));

    // The log: the application's column in the header and its value in the data lines.
    const QByteArray log = logFileOf(run.path("kept"));
    EXPECT_TRUE(log.contains(";51;Speed;km/h\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(";51;1;0;42")) << log.toStdString();

    // The values are in the kept model, and the next start reads them back.
    const std::string member = luaMemberOf(driverrun::keptModel(run));
    for (const char* triplet : {R"("runs",0,1)", R"("name",1,"Glider")", R"("list",3,[1,"two",3])"})
        EXPECT_NE(member.find(triplet), std::string::npos) << member << " lacks " << triplet;
    const driverrun::DriverRun again(
        0, driverrun::pastStartUp() + "console %DIR%/console.txt; " + driverrun::powerOffTwice(),
        run.path("kept"));
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_TRUE(readFileBytes(again.path("console.txt")).contains("runs before 1"));
    EXPECT_NE(luaMemberOf(driverrun::keptModel(again)).find(R"("runs",0,2)"), std::string::npos);
}

}  // namespace test_luasystem_endtoend
