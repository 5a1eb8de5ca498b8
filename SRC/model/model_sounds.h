#pragma once

// The model's sounds: alarms, event sounds, control sounds and the audio player's settings.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"

// AlarmSound::settings
constexpr uint8_t ALARM_TYPE_MASK = 0x07;  // "SType"; 2: label and unit in the terminal set
constexpr uint8_t ALARM_TYPE_TERMINAL = 2;
constexpr uint8_t ALARM_REPEAT_MASK = 0x18;
constexpr uint8_t ALARM_VAR_GREATER = 0x20;
constexpr uint8_t ALARM_WAS_ABOVE = 0x40;  // run time: above the threshold when last evaluated
constexpr uint8_t ALARM_THRO_IDLE = 0x80;
// AlarmSound::state
constexpr uint8_t ALARM_ACTIVE = 0x01;
constexpr uint8_t ALARM_VOICE = 0x02;
constexpr uint8_t ALARM_RAISED = 0x04;  // run time: raised since it was last allowed
constexpr uint8_t ALARM_PREFLIGHT = 0x08;
constexpr uint8_t ALARM_PREFLIGHT_MET = 0x10;  // run time: the value was found in range

class AlarmSound {
public:
    uint32_t sensorId = 0;    // "Sensor-ID"
    uint8_t sensorParam = 0;  // "Sensor-Param"
    SwitchItem sw;            // "Switch"
    char file[15] = {};       // "File"
    // bits 0-2 "SType", 3-4 "Repeat", 5 "Var-Greater", 6 run time, 7 "Thro-Idle"
    uint8_t settings = 2 | 1 << 3;
    // bit 0 "Active", 1 "Voice", 2 run time (raised since allowed), 3 "Prefl", 4 run time
    uint8_t state = 0x04;
    uint8_t vibration = 0;  // "Vibr"
    int32_t threshold = 0;  // "Value"
    uint8_t decimals = 0;   // "Decimals"
    uint8_t raised = 0;     // run time
};

// Alarm 1 watches the receiver voltage: no device, parameter 1.
inline bool isRxVoltageAlarm(const AlarmSound& a)
{
    return a.sensorId == 0 && a.sensorParam == 1;
}

class EventSound {
public:
    SwitchItem sw;             // "Switch"
    char file[15] = {};        // "File"
    uint8_t delay = 0;         // "Delay", 0.1 s
    uint8_t repeat = 0;        // "Repeat"
    uint8_t armed = 0;         // run time
    uint8_t switchBefore = 1;  // run time
    int16_t countdown = 0;     // run time, ms
};

class SoundOfControl {
public:
    SwitchItem control{true, false};
    char file[15] = {};
    int8_t lastPosition = 127;  // run time; 127 = none yet
    uint8_t restCounter = 127;  // run time; 127 = none
    int32_t kind = 0;           // 0 none, 1 centre beep, 2 voice, 3 vibration

    SoundOfControl() { control.setProportionalWhenAllowed(); }
    void setDefaults();
};

enum : uint8_t {
    AUDIO_CONT = 0x01,
    AUDIO_NEXT_REQUEST = 0x02,
    AUDIO_PREV_REQUEST = 0x04,
};

class AudioPlayerSetting {
public:
    FixedString<64> path;      // "Path"
    SwitchItem next;           // "Next"
    SwitchItem prev;           // "Prev"
    uint8_t flags = 6;         // bit 0 "Cont", 1 next request, 2 previous request
    FixedString<64> lastFile;  // the file played last
    uint8_t last = 0;

    void setDefaults();
};
