#pragma once

// Voice output of telemetry and timers, and the voice-command settings.

#include <cstdint>

#include "model/model_switches.h"

// VoiceTelemetry::flags: bit 0 announced in this on-phase, bits 1-3 the kind.
constexpr uint8_t VOICE_ITEM_ANNOUNCED = 0x01;
constexpr int VOICE_ITEM_KIND_SHIFT = 1;

class VoiceTelemetry {
public:
    uint32_t deviceId = 0;  // "ID"
    uint8_t param = 0;      // "Param"
    SwitchItem sw;          // "Sw"
    uint8_t flags = 0x01;   // bit 0 announced in this on-phase, bits 1-3 "T"
};

class VoiceConfig {
public:
    int16_t timerId = 0;       // "Timer-ID"
    SwitchItem timerSwitch;    // "TimerSw"
    uint8_t timerPrev = 0;     // "Timer-Prev"
    uint8_t timeout = 30;      // "Timeout", s
    SwitchItem repeatSwitch;   // "RepeatSw"
    SwitchItem trigSwitch;     // "TrigSw"
    uint8_t builtinMarks = 0;  // "U-Rx", "A1", "A2" marks
    uint8_t builtinPriorities = 0;
    // Run time.
    uint8_t timerSwitchBefore = 1;
    uint8_t trigSwitchBefore = 1;
    uint8_t repeatSwitchBefore = 1;
    uint8_t startPending = 0;
    uint8_t periodicMode = 0;
    uint32_t currentId = 0;
    uint8_t currentParam = 0;
    int32_t repeatCounter = 0;

    void setDefaults();
};

class VoiceRecognitionSettings {
public:
    SwitchItem ptt{false, true};  // "PTT"
    uint8_t mode = 0;             // "Mode": 0 off, 1 push-to-talk, 2 keyword
    uint32_t active = 0;          // "Active": bit n for voice command n
};
