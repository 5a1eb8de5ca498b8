// The log the emulator itself writes, read back by the log reader: the model's writer over a model
// with logging on (a logged control, a sensor described on the link) and a Lua log variable; the
// reader lists the header's sensors and plots the variable's value.

#include <gtest/gtest.h>

#include "../model/telemetrytest.h"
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
#include <string>

namespace test_telemetryparser_writer {

using formharness::Harness;
using formharness::ProbeForm;
using namespace telemetrytest;

namespace {

// 2026-03-07 09:05:30 in seconds since 2000-01-01.
constexpr uint64_t CALENDAR = 826189530;
const char* const LOG = "Log/20260307/09-05-30.log";
constexpr uint32_t VARIO = 0x00120021;

}  // namespace

TEST(TelemetryParserWriter, ReadsBackTheSensorsAndValuesTheWritersWrote)
{
    TelemetryGuard telemetryGuard;
    Harness h;
    Model& m = config.model;
    const uint8_t lock = config.lockCode;
    const bool suppressed = config.loggingSuppressed;
    h.run(new ProbeForm(), 1);
    h.setCalendar(CALENDAR);
    m.init(true);
    m.name = "Glider";
    m.modelFlags &= uint8_t(~MODEL_LOG_RX);
    stopPairing(m);
    config.loggingStatus = LOGGING_ON;
    config.loggingSuppressed = false;
    config.lockCode = 255;
    config.setOnline(true);
    Lua::init();
    std::strcpy(config.control.items[2].name, "P3");
    m.saveCtrl[0].setProportionalFunc(2, config.control.items[2].id);
    feed(m, description(VARIO, 0, "Vario", ""));
    feed(m, description(VARIO, 1, "Climb", "m/s"));
    const uint32_t app = luaprobe::installProbe(m);
    Lua::loadApps(&m.lua, false);
    Lua::runStep(Lua::APP_INIT, 1);
    ASSERT_EQ(luaprobe::addLogVariable(app, "Speed", "km", "return -123, 1"), 1);
    timerButtonState = 1;
    for (int i = 0; i < 42; i++) {
        h.advance(20);
        h.manager().tick(true);
    }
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
    Buffer128 buffer;
    Vector<AlarmCoord> alarms(20, true);
    Telemetry speed = sensors.data[4];
    EXPECT_EQ(parser.getCoordinates(LOG, points, &count, 0, 60000, &speed, &buffer, alarms), 0);
    ASSERT_GE(count, 1);
    EXPECT_EQ(points[0].time, 0u);
    EXPECT_FLOAT_EQ(points[0].value, -12.3f);  // written as its unsigned 32-bit form

    h.closeAll();
    closeFile(&telemFile);
    telemOpened = 0;
    telemWriteFailed = 0;
    timerButtonState = 0;
    config.lockCode = lock;
    config.loggingSuppressed = suppressed;
    Lua::close();
    m.init(true);
}

}  // namespace test_telemetryparser_writer
