// The telemetry log writer through the form manager's tick: the aging of values, the log's
// trigger and conditions, the header rows of every kind byte for byte, and logs that are never
// overwritten or corrupted (a second log in one second, a write that fails).

#include <gtest/gtest.h>

#include "audio/voice.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "formharness.h"
#include "gui/formmanager.h"
#include "loggingtest.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/model_timer.h"
#include "modeltest.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "runtime/statusline.h"
#include "runtime/system.h"
#include "telemetrytest.h"
#include "tempuserdir.h"

namespace test_telemetry_log {

using formharness::Harness;
using formharness::ProbeForm;
using namespace telemetrytest;

namespace {

const char* const DAY = "Log/20260307/";

// Takes the row start from appendLogRowHeader itself, with 0 as its second argument, so the
// expected texts below pin down only what follows it. The return copies s.text into a std::string
// before s is destroyed.
std::string txPrefix()
{
    String s(40);
    appendLogRowHeader(s, 0, TRANSMITTER_ID);
    return s.text;
}

std::string prefix(uint32_t id)
{
    String s(40);
    appendLogRowHeader(s, 0, id);
    return s.text;
}

// Each test gets its own TempUserDir, and log() and exists() look below its day folder. The
// default name belongs to the second in which the tests start; once tick(1000) has passed, a new
// log is called 09-05-31.log.
class TelemetryLog : public LoggingModelTest {
protected:
    TempUserDir dir;

    std::string log(const char* name = "09-05-30.log") { return dir.readFile(std::string(DAY) + name); }
    bool exists(const char* name = "09-05-30.log")
    {
        FileFolder f;
        return fileInfo((std::string(DAY) + name).c_str(), &f) == 1;
    }
};

}  // namespace

// A tick of 21 ms counts as two ageing steps, because a started step counts in full: age 0 becomes
// 2. The slot's marker would go from 254 to 256, which an eight-bit field would wrap to 0, so it
// has to stop at 255.
TEST_F(TelemetryLog, AgesValuesAndVKMSlotsByRoundedUpStepsUpTo255)
{
    feed(m, description(0x00120021, 0, "Vario", ""));
    feed(m, description(0x00120021, 1, "Climb", "m/s"));
    ASSERT_EQ(m.telemDetect.count, 2u);
    m.telemDetect.data[0].age = 7;  // the name entry is never aged
    m.telemDetect.data[1].age = 0;
    m.vkmData[3].dataMarker = 254;
    tick(21);
    EXPECT_EQ(m.telemDetect.data[0].age, 7);
    EXPECT_EQ(m.telemDetect.data[1].age, 2);
    EXPECT_EQ(m.vkmData[3].dataMarker, 255);
    EXPECT_EQ(m.modelChanged, 0);  // ageing is no edit of the model
}

// Follows two records through three ticks: before the voice data is loaded, after it, and after
// the label has been put back by hand. Bit 0x40 marks a record as translated, while bit 0x80 keeps
// the user's own label from being replaced.
TEST_F(TelemetryLog, TranslatesLabelsOnlyWithVoiceDataAndOnlyOnce)
{
    feed(m, description(0x00120021, 1, "Climb", "m/s"));
    feed(m, description(0x00120021, 2, "Alt", "m"));
    m.telemDetect.data[1].flags |= 0x80;  // edited by the user
    // Both labels have a translation, so "Alt" can stay as it is only because of its 0x80 bit. The
    // entries are also in place before loaded is set, so the first tick shows that the loaded flag
    // decides, not an empty table.
    for (const auto& [label, trans] : {std::pair{"Climb", "Steigen"}, std::pair{"Alt", "Hoehe"}}) {
        VoiceLabel entry;
        entry.translation = 1;
        std::strcpy(entry.label, label);
        std::strcpy(entry.file, trans);
        globalVoice.labels.append(entry);
    }
    tick();
    EXPECT_STREQ(m.telemDetect.data[0].label, "Climb");
    globalVoice.loaded = 1;
    tick();
    EXPECT_STREQ(m.telemDetect.data[0].label, "Steigen");
    std::strcpy(m.telemDetect.data[0].label, "Climb");
    tick();
    EXPECT_STREQ(m.telemDetect.data[0].label, "Climb");  // translated once only
    EXPECT_TRUE(m.telemDetect.data[0].flags & 0x40);
    EXPECT_STREQ(m.telemDetect.data[1].label, "Alt");
    EXPECT_FALSE(m.telemDetect.data[1].flags & 0x40);
}

TEST_F(TelemetryLog, OpensOnlyWhileEveryConditionHolds)
{
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer. It can therefore
        // reach only global state, which is enough for every condition in the table.
        void (*spoil)();
    };
    const Case cases[] = {
        {"logging receive only", [] { config.loggingStatus = LOGGING_RECEIVE; }},
        {"logging suppressed", [] { config.loggingSuppressed = true; }},
        {"user lock", [] { config.lockCode = 3; }},
        {"timers stopped", [] { timerButtonState = 0; }},
        {"Lua not running", [] { Lua::close(); }},
        {"radio off-line", [] { config.setOnline(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger is set before spoil() runs because one case spoils the trigger itself; the
        // other way round would undo that case.
        timerButtonState = 1;
        c.spoil();
        tick();
        EXPECT_EQ(telemOpened, 0);
        EXPECT_FALSE(exists());
        // Calling the fixture's SetUp() again restores the starting state, so that the next case
        // breaks a single condition. A later case would otherwise pass because of an earlier one.
        SetUp();
    }
    // The counter-check: with nothing spoilt the same tick opens a log, so each refusal above came
    // from its own condition. Dropping the trigger then closes the log on the next tick.
    timerButtonState = 1;
    tick();
    EXPECT_EQ(telemOpened, 1);
    EXPECT_TRUE(m.isTelemetrySaving());
    timerButtonState = 0;
    tick();
    EXPECT_EQ(telemOpened, 0);
    EXPECT_FALSE(m.isTelemetrySaving());
}

// With ALARM_LOG_MODE set, the logging switch alone opens and closes the log. The timers run
// throughout, so the first tick, with the output at -4000, would open a log if they still counted.
TEST_F(TelemetryLog, LogModeFollowsTheLoggingSwitchNotTheTimers)
{
    m.alarmFlags |= ALARM_LOG_MODE;
    m.loggingSwitch.setSpecialFunc(SOURCE_LOGIC_FIRST, 0, 0);
    // The lambda below dereferences this switch on every call, so the test must stop here if it
    // does not exist.
    ASSERT_NE(m.getLogicSwitch(0), nullptr);
    // The model cycle after the writer recomputes the output: it is set before every tick.
    auto tickWithSwitch = [&](int16_t output) {
        m.getLogicSwitch(0)->output = output;
        tick();
    };
    timerButtonState = 1;
    tickWithSwitch(-4000);
    EXPECT_EQ(telemOpened, 0);
    tickWithSwitch(4000);
    EXPECT_EQ(telemOpened, 1);
    tickWithSwitch(-4000);
    EXPECT_EQ(telemOpened, 0);
    EXPECT_TRUE(exists());
}

// The number after the prefix tells the kinds of row apart. A control row uses its index in
// saveCtrl plus one, so entries 1 and 3 give rows 2 and 4, and unassigned entries give none. VKM
// slot 5 gives row 205, and a sensor row uses its parameter number.
TEST_F(TelemetryLog, WritesTheHeaderRowsOfEveryKind)
{
    std::strcpy(config.control.items[2].name, "P3");
    m.saveCtrl[1].setProportionalFunc(2, config.control.items[2].id);
    m.saveCtrl[3].setProportionalFunc(2, config.control.items[2].id);
    m.saveCtrl[3].controlIndex = 40;  // outside the control table
    m.modelFlags |= MODEL_LOG_RX;
    m.receiverId1 = 0x00030002;
    VKMParam slot;
    slot.deviceId = 0x00440055;
    slot.pin = 7;
    // The semicolon separates the fields of a row, so the one in this label has to come out as an
    // underscore: "7) Temp_1", with the pin number in front.
    std::strcpy(slot.label, "Temp;1");
    std::strcpy(slot.unit, "C");
    m.vkmData[5] = slot;
    feed(m, description(0x00120021, 0, "Vario", ""));
    feed(m, description(0x00120021, 1, "Climb", "m/s"));
    feed(m, description(0x00120021, 2, "Alt", "m"));
    m.telemDetect.data[2].flags &= uint8_t(~0x01);  // not logged
    timerButtonState = 1;
    tick();
    timerButtonState = 0;
    tick();  // closing writes out the last bytes
    const std::string tx = txPrefix(), rx = prefix(0x00030002), vario = prefix(0x00120021);
    EXPECT_EQ(log(),
              "# Glider\n" + tx + "0;Tx; \n" + tx + "2;Control P3; \n" + tx + "4;Control ??; \n" + rx
                  + "0;Rx ; \n" + rx + "1;U Rx;V\n" + rx + "2;A1; \n" + rx + "3;A2; \n" + rx + "4;Q;%\n"
                  + prefix(0x00440055) + "205;7) Temp_1;C\n" + vario + "0;Vario;\n" + vario
                  + "1;Climb;m/s\n");
}

// The flags choose the receiver rows: two full sets with MODEL_HF_DOUBLE, one full set plus an RxB
// set without the Q row with RADIO_RX900, and none at all without MODEL_LOG_RX.
TEST_F(TelemetryLog, WritesTheReceiverSetsOfTheRadio)
{
    struct Case {
        uint8_t modelFlags;
        uint8_t radioFlags;
        std::string rows;
    };
    const std::string r1 = prefix(11), r2 = prefix(22), rb = prefix(33);
    const Case cases[] = {
        {MODEL_LOG_RX | MODEL_HF_DOUBLE, 0,
         r1 + "0;Rx1 ; \n" + r1 + "1;U Rx1;V\n" + r1 + "2;A1; \n" + r1 + "3;A2; \n" + r1 + "4;Q;%\n" + r2
             + "0;Rx2 ; \n" + r2 + "1;U Rx2;V\n" + r2 + "2;A1; \n" + r2 + "3;A2; \n" + r2 + "4;Q;%\n"},
        {MODEL_LOG_RX, RADIO_RX900,
         r1 + "0;Rx ; \n" + r1 + "1;U Rx;V\n" + r1 + "2;A1; \n" + r1 + "3;A2; \n" + r1 + "4;Q;%\n" + rb
             + "0;RxB ; \n" + rb + "1;U Rx;V\n" + rb + "2;A1; \n" + rb + "3;A2; \n"},
        {0, RADIO_RX900, ""},
    };
    int second = 0;
    for (const Case& c : cases) {
        m.modelFlags = c.modelFlags;
        m.radioFlags = c.radioFlags;
        // All three ids are set in every case, so a missing set of rows can only come from the
        // flags.
        m.receiverId1 = 11;
        m.receiverId2 = 22;
        m.rxId900 = 33;
        timerButtonState = 1;
        tick();
        timerButtonState = 0;
        // Closes the log and also moves the clock into the next second, which gives each case its
        // own file: 09-05-30, then 31, then 32.
        tick(1000);
        char name[16];
        std::snprintf(name, sizeof name, "09-05-%02d.log", 30 + second);
        second++;
        EXPECT_EQ(log(name), "# Glider\n" + txPrefix() + "0;Tx; \n" + c.rows) << name;
    }
}

// The device's name follows "Rx " in row 0 only; the voltage row remains "U Rx". Without a known
// name, as in the tests above, row 0 ends in the bare space.
TEST_F(TelemetryLog, TheReceiverRowCarriesItsNameFromTheDeviceList)
{
    const uint32_t id = 0x00030002;
    // The name as the device reported it; a ';' in it would split the row.
    ASSERT_EQ(deviceSettings.addDevice(id, 0, 7, 0, 0, 0, 0, "Main;Rx", 0, 0, 0), 0);
    m.modelFlags |= MODEL_LOG_RX;
    m.receiverId1 = id;
    timerButtonState = 1;
    tick();
    timerButtonState = 0;
    tick();
    const std::string rx = prefix(id);
    EXPECT_EQ(log(),
              "# Glider\n" + txPrefix() + "0;Tx; \n" + rx + "0;Rx Main_Rx; \n" + rx + "1;U Rx;V\n" + rx
                  + "2;A1; \n" + rx + "3;A2; \n" + rx + "4;Q;%\n");
}

TEST_F(TelemetryLog, ASecondLogInTheSameSecondWaitsInsteadOfOverwriting)
{
    timerButtonState = 1;
    tick();
    timerButtonState = 0;
    tick();
    const std::string first = log();
    ASSERT_FALSE(first.empty());
    // A rewritten log would hold the same header bytes as the first one. The extra line makes the
    // difference visible if the file is ever replaced.
    dir.writeFile(std::string(DAY) + "09-05-30.log", first + "kept\n");
    timerButtonState = 1;
    tick();
    EXPECT_EQ(telemOpened, 0);  // the name is taken
    EXPECT_EQ(log(), first + "kept\n");
    // A taken name is not an error, so no message appears. The trigger stays on, and the log opens
    // by itself once the clock reaches a free name.
    EXPECT_EQ(Form::statusMessage.length, 0);
    tick(1000);
    EXPECT_EQ(telemOpened, 1);
    timerButtonState = 0;
    tick();
    EXPECT_EQ(log("09-05-31.log"), first);
    EXPECT_EQ(log(), first + "kept\n");
}

// A file size limit makes the write fail in the middle of the header. Filling every saveCtrl entry
// makes the header long enough to pass the limit of 50 bytes.
TEST_F(TelemetryLog, AFailedWriteKeepsTheBytesAndWaitsForTheTriggerToRiseAgain)
{
    std::strcpy(config.control.items[2].name, "P3");
    for (SwitchItem& s : m.saveCtrl)
        s.setProportionalFunc(2, config.control.items[2].id);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write call returns an error that the log writer can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    timerButtonState = 1;
    tick();
    tick();
    // Restored before the checks, so that neither a failing check nor the later log runs under the
    // small limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(telemOpened, 0);
    EXPECT_STREQ(Form::statusMessage.text, "File corrupted");
    EXPECT_EQ(log(), "# Glider\n" + txPrefix() + "0;Tx; \n");  // the torn row is cut off
    tick(1000);
    EXPECT_EQ(telemOpened, 0);  // the trigger still holds: no new log
    EXPECT_FALSE(exists("09-05-31.log"));
    // Unlike a taken name, a failed write needs the trigger to fall and rise again, even though
    // the name for the new second has been free since the last tick.
    timerButtonState = 0;
    tick();
    timerButtonState = 1;
    tick();
    EXPECT_EQ(telemOpened, 1);
    EXPECT_TRUE(exists("09-05-31.log"));
}

TEST_F(TelemetryLog, AFailedOpenShowsTheErrorAndTurnsLoggingToReceiveOnly)
{
    // A plain file now holds the folder's name, so the day folder below it cannot be created and
    // the open fails.
    dir.writeFile("Log", "a file where the folder belongs");

    timerButtonState = 1;
    tick();
    EXPECT_EQ(telemOpened, 0);
    EXPECT_STREQ(Form::statusMessage.text, "Error opening file");
    EXPECT_EQ(config.loggingStatus, LOGGING_RECEIVE);
}

// The probe app must be installed, loaded and initialised before a log variable can be added to
// it. stopTelemetry() then closes the log at once and clears the timer button, with no further
// tick.
TEST_F(TelemetryLog, LuaRowsEvery200MsAndStopClosesTheLog)
{
    const uint32_t id = luaprobe::installProbe(m);
    Lua::loadApps(&m.lua, false);
    Lua::runStep(Lua::APP_INIT, 1);
    ASSERT_EQ(luaprobe::addLogVariable(id, "Speed", "km", "return 123, 1"), 1);
    timerButtonState = 1;
    for (int i = 0; i < 21; i++)
        tick();  // the counter reaches 200 on the 11th write cycle
    m.stopTelemetry();
    EXPECT_EQ(telemOpened, 0);
    EXPECT_EQ(timerButtonState, 0);
    const std::string text = log();
    EXPECT_NE(text.find(";1234557890;51;Speed;km\n"), std::string::npos) << text;
    // Counts the rows carrying 123, the value returned by the script. Each search starts one
    // character after the last match, so it moves on. More than one row would mean that the 200 ms
    // spacing is not kept.
    size_t rows = 0;
    for (size_t at = text.find(";51;1;1;123\n"); at != std::string::npos;
         at = text.find(";51;1;1;123\n", at + 1))
        rows++;
    EXPECT_EQ(rows, 1u) << text;
}

}  // namespace test_telemetry_log
