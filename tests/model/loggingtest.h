#pragma once
// A model that logs its telemetry, in the form harness: logging on and not suppressed, the
// transmitter unlocked and online, the calendar at a known second, the Lua engine up. Puts back
// what it changed.

#include <gtest/gtest.h>

#include "formharness.h"
#include "gui/formmanager.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_timer.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "telemetrytest.h"

namespace telemetrytest {

// 2026-03-07 09:05:30 in seconds since 2000-01-01: the first log is "Log/20260307/09-05-30.log".
constexpr uint64_t LOG_CALENDAR = 826189530;

class LoggingModelTest : public ::testing::Test {
protected:
    TelemetryGuard telemetryGuard;
    formharness::Harness h;
    Model& m = config.model;
    uint8_t lock = config.lockCode;
    bool suppressed = config.loggingSuppressed;

    void SetUp() override
    {
        h.run(new formharness::ProbeForm(), 1);
        h.setCalendar(LOG_CALENDAR);
        m.init(true);
        m.name = "Glider";
        m.modelFlags &= uint8_t(~MODEL_LOG_RX);
        stopPairing(m);
        config.loggingStatus = LOGGING_ON;
        config.loggingSuppressed = false;
        config.lockCode = 255;
        config.setOnline(true);
        Lua::init();
        timerButtonState = 0;
    }
    void TearDown() override
    {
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

    // One form-manager tick `ms` later.
    void tick(int ms = 20)
    {
        h.advance(ms);
        h.manager().tick(true);
    }
};

}  // namespace telemetrytest
