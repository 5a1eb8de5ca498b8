#pragma once

// A model timer: its settings, run state and laps.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"
#include "runtime/stringcpp.h"

// 1 while the model's timers run, 0 when stopped.
extern int timerButtonState;

enum TimerType : uint8_t {
    TIMER_STANDARD = 0,
    TIMER_FREE_RUNNING = 1,  // keeps counting after its switch goes off
    TIMER_LAPS = 2,
};

enum ReportType : uint8_t {
    REPORT_NONE = 0,
    REPORT_BEEP1 = 1,
    REPORT_BEEP2 = 2,
    REPORT_VOICE1 = 3,
    REPORT_VOICE2 = 4,
};

enum ResetType : uint8_t {
    RESET_SHORT = 0,  // at the start of every flight
    RESET_LONG = 1,   // only when the long time is cleared
};

enum VibrationReportType : uint8_t {
    VIB_ALL = 0,
    VIB_SOUND_ONLY = 1,
    VIB_VIBRATION_ONLY = 2,
};

enum : uint8_t {
    TIMER_TYPE_MASK = 0x0F,
    TIMER_REPORT_SHIFT = 4,
    TIMER_RESET_MASK = 0x03,
    TIMER_VIB_MASK = 0x0C,
    TIMER_VIB_SHIFT = 2,
    TIMER_RUNNING = 0x10,
    TIMER_SWITCH_WAS_ON = 0x20,
    TIMER_SECOND_PASSED = 0x40,
};

// The time range of a timer: +-99 h.
constexpr int32_t TIMER_LIMIT = 356400000;
constexpr int TIMER_MAX_LAPS = 40;

struct RTC_t;

class Timer {
public:
    FixedString<46> label;   // "Label"
    int16_t id = 0;          // "ID"
    int32_t initTime = 0;    // "Init-Time", ms
    int32_t destTime = 0;    // "Dest-Time", ms
    uint8_t type = 0;        // bits 0-3 "Tim-Type", bits 4-7 "Report-Type"
    SwitchItem startSwitch;  // "Switch"
    SwitchItem resetSwitch;  // "Sw-Rst"
    // bits 0-1 "Reset-Type", 2-3 "Vib", 4 running, 5 start switch was on,
    // 6 a whole second passed, 7 kept. Bit 5 starts set: a start switch that
    // is already on does not start the timer.
    uint8_t flags = 0x20;
    int32_t time = 0;        // "Time", ms
    uint16_t laps[40] = {};  // "Round-Val", 0.1 s, 0..36000 (beyond a signed 16-bit)
    int8_t lapCount = -1;    // "Round-Len", -1 = no list yet
    int8_t modeBinding = 0;  // "All-Modes": 0 all, -1 the modes showing it, else a mode id

    // (model_sequencer_timer.cpp) Stores the settings and restarts the timer
    // at its initial value with no laps.
    void setValues(const String& label, int initial, int destination, TimerType type, ReportType report,
                   const SwitchItem& start, ResetType reset, VibrationReportType vib, signed char binding,
                   const SwitchItem& resetSw);
    // Back to the initial value without laps, when the reset type is short /
    // long respectively.
    void resetShort();
    void resetLong();
    // One step of dt ms; while frozen only the switch edge is followed.
    void updateTime(int dt, bool frozen);
    // Serves the reset switch: while it is on the timer restarts every cycle.
    void checkReset();
    bool isReset();
    // Hours (at most 99), minutes, seconds and milliseconds (in reservedWord)
    // of lap `lap`, or of the current time; true when a lap was read.
    bool getTime(RTC_t* out, signed char lap) const;
    // (model_cycle_support.cpp) The timer as a source: +4000 at the initial
    // value, 0 at the destination, -4000 as far beyond it again.
    int16_t getPropControlTime() const;

    TimerType getType() const { return static_cast<TimerType>(type & TIMER_TYPE_MASK); }
    ResetType getResetType() const { return static_cast<ResetType>(flags & TIMER_RESET_MASK); }

private:
    void restart();
    void count(int dt);
};
