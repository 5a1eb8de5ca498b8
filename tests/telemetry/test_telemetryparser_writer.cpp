// The log the emulator itself writes, read back by the log reader: the model's writer over a model
// with logging on (a logged control, a sensor described on the link) and a Lua log variable; the
// reader lists the header's sensors and plots the variable's value, also while the log grows.

#include <gtest/gtest.h>

#include "../model/loggingtest.h"
#include "filesizelimit.h"
#include "formharness.h"
#include "gui/formmanager.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/model.h"
#include "model/model_timer.h"
#include "runtime/globals.h"
#include "runtime/system.h"
#include "telemetry/telemetryparser.h"

#include <cstring>
#include <optional>
#include <string>

namespace test_telemetryparser_writer {

using formharness::Harness;
using formharness::ProbeForm;
using namespace telemetrytest;

namespace {

// 2026-03-07 09:05:30 in seconds since 2000-01-01.
const char* const LOG = "Log/20260307/09-05-30.log";
constexpr uint32_t VARIO = 0x00120021;

// A model that logs while its timers run, with the probe application loaded to add log variables.
class WrittenLog : public LoggingModelTest {
protected:
    uint32_t app = 0;

    void SetUp() override
    {
        LoggingModelTest::SetUp();
        app = luaprobe::installProbe(m);
        Lua::loadApps(&m.lua, false);
        Lua::runStep(Lua::APP_INIT, 1);
    }

    void run(int cycles)
    {
        for (int i = 0; i < cycles; i++)
            tick();
    }

    // The points of `sensor` in the log's first minute, into `points` (room for `*count`).
    int readPoints(Telemetry sensor, Coord* points, int* count)
    {
        TelemetryParser parser;
        Buffer128 buffer;
        Vector<AlarmCoord> alarms(20, true);
        return parser.getCoordinates(LOG, points, count, 0, 60000, &sensor, &buffer, alarms);
    }
};

}  // namespace

TEST_F(WrittenLog, ReadsBackTheSensorsAndValuesTheWritersWrote)
{
    std::strcpy(config.control.items[2].name, "P3");
    m.saveCtrl[0].setProportionalFunc(2, config.control.items[2].id);
    feed(m, description(VARIO, 0, "Vario", ""));
    feed(m, description(VARIO, 1, "Climb", "m/s"));
    ASSERT_EQ(luaprobe::addLogVariable(app, "Speed", "km", "return -123, 1"), 1);
    timerButtonState = 1;
    run(42);
    m.stopTelemetry();

    TelemetryParser parser;
    Vector<Telemetry> sensors(32);
    ASSERT_EQ(parser.getSensors(LOG, &sensors), 0);
    EXPECT_STREQ(parser.modelName.text, "Glider");
    struct Expect {
        uint32_t id;
        uint8_t param;
        const char* label;
        const char* unit;
    };
    const Expect expected[] = {
        {VARIO, 0, "Vario", ""},
        {VARIO, 1, "Climb", "m/s"},
        {TRANSMITTER_ID, 0, "Tx", ""},
        {TRANSMITTER_ID, 1, "Control P3", ""},
        {TRANSMITTER_ID, 51, "Speed", "km"},
    };
    ASSERT_EQ(sensors.count, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sensors.data[i].id, expected[i].id);
        EXPECT_EQ(sensors.data[i].param, expected[i].param);
        EXPECT_STREQ(sensors.data[i].label, expected[i].label);
        EXPECT_STREQ(sensors.data[i].unit, expected[i].unit);
    }
    Coord points[128];
    int count = 128;
    EXPECT_EQ(readPoints(sensors.data[4], points, &count), 0);
    ASSERT_GE(count, 1);
    EXPECT_EQ(points[0].time, 0u);
    EXPECT_FLOAT_EQ(points[0].value, -12.3f);  // written as its unsigned 32-bit form
}

// The texts of an application's column are the application's own: a field separator or a line
// end in them stays inside the column's one header row.
TEST_F(WrittenLog, AColumnsNameAndUnitCannotSplitItsHeaderRow)
{
    ASSERT_EQ(luaprobe::addLogVariable(app, "Cell;1", "V;x", "return 1"), 1);
    ASSERT_EQ(luaprobe::addLogVariable(app, "Two\rrows", "A", "return 2"), 2);
    timerButtonState = 1;
    run(2);
    m.stopTelemetry();

    TelemetryParser parser;
    Vector<Telemetry> sensors(8);
    ASSERT_EQ(parser.getSensors(LOG, &sensors), 0);
    ASSERT_EQ(sensors.count, 3u) << h.folder().readFile(LOG);
    EXPECT_EQ(sensors.data[1].param, 51);
    EXPECT_STREQ(sensors.data[1].label, "Cell_1");
    EXPECT_STREQ(sensors.data[1].unit, "V_x");
    EXPECT_EQ(sensors.data[2].param, 52);
    EXPECT_STREQ(sensors.data[2].label, "Two?rows");
    EXPECT_STREQ(sensors.data[2].unit, "A");
}

// Whatever the reader finds on disk is whole rows, so every point has the value written: in a log
// read while the writer is still at it, and in one that a full disk ended.
TEST_F(WrittenLog, TheReaderFindsWholeRowsWhileTheLogGrowsAndAfterTheDiskFilled)
{
    struct Case {
        const char* name;
        rlim_t room;  // bytes left after the header; 0 for a disk that does not fill
    };
    const Case cases[] = {{"growing", 0}, {"disk full", 3000}};
    ASSERT_EQ(luaprobe::addLogVariable(app, "Speed", "km", "return 1234567, 2"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlinkFile(LOG);
        h.setCalendar(LOG_CALENDAR);
        timerButtonState = 1;
        run(2);
        ASSERT_EQ(telemOpened, 1);
        {
            std::optional<FileSizeLimit> limit;
            if (c.room > 0)
                limit.emplace(fTell(&telemFile) + c.room);
            run(2000);
        }
        EXPECT_EQ(telemOpened, c.room > 0 ? 0 : 1);
        const std::string seen = h.folder().readFile(LOG);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), '\n');

        TelemetryParser parser;
        Vector<Telemetry> sensors(8);
        ASSERT_EQ(parser.getSensors(LOG, &sensors), 0);
        ASSERT_EQ(sensors.count, 2u);
        Coord points[128];
        int count = 128;
        EXPECT_EQ(readPoints(sensors.data[1], points, &count), 0);
        EXPECT_GE(count, 2);
        for (int i = 0; i < count; i++)
            EXPECT_FLOAT_EQ(points[i].value, 12345.67f) << "point " << i << " at " << points[i].time << " ms";
        m.stopTelemetry();
        EXPECT_EQ(seen, h.folder().readFile(LOG));  // nothing was held back
        timerButtonState = 0;
        run(1);
    }
}

}  // namespace test_telemetryparser_writer
