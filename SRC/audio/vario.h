#pragma once
// The model's vario: turns a climb-rate source into one tone value from -100
// (strongest sink) to 100 (strongest climb). The source is chosen by the mode:
// letters received with the telemetry, a telemetry sensor scaled through a
// dead zone and a range, or a value written by a Lua application. A switch
// picks one of three settings sets.

#include <cstdint>

#include "model/model_switches.h"

// One of the three settings sets; the five numbers are written with the set's
// own decimals.
struct VarioSettings {
    uint8_t enabled = 0;      // "En"
    uint32_t sensorId = 0;    // "Sensor-ID"; 0 = none
    uint8_t sensorParam = 0;  // "Sensor-Par"
    int32_t deadZonePos = 0;  // "DeadZPos"
    int32_t deadZoneNeg = 0;  // "DeadZNeg", 0 or negative
    int32_t minimum = -10;    // "Min"
    int32_t centre = 0;       // "Center"
    int32_t maximum = 10;     // "Max"
    uint8_t decimals = 0;     // "Decimals"
};

enum VarioMode : int32_t {
    VARIO_OFF = 0,
    VARIO_LETTERS = 1,
    VARIO_SENSOR = 2,
    VARIO_LUA = 3,
};

constexpr int16_t VARIO_SILENT = 16383;  // the tone value Lua writes for silence

class Vario {
public:
    int32_t mode = VARIO_OFF;
    SwitchItem settingsSwitch{true, false};
    VarioSettings settings[3];
    int16_t toneValue = 0;  // the smoothed value; in mode 3 Lua's, VARIO_SILENT for silence
    uint8_t luaFlag = 0;

    Vario() { reset(); }

    void reset();

    // Settings set 0..2; a bad index gives the first.
    VarioSettings* getSettings(uint8_t index) { return &settings[index < 3 ? index : 0]; }
    // The active set by the settings switch.
    int getCurrentSettingsIndex();
    // The tone value. `peek` (the settings form's live view) neither ages the
    // letter nor advances the smoothing; otherwise one call is one cycle of
    // `elapsedMs`. `noValue` must not be null, the other flags may be.
    int16_t getAlarmValue(bool* flag, bool peek, bool* noValue, short elapsedMs, bool* noDeadZone);

    // The target -100..100 of sensor value x (in the set's decimals) by the
    // set's centre, range and dead zones.
    static int32_t sensorTarget(const VarioSettings& s, int64_t x);
    // The target of a received letter; 0 for any other code.
    static int32_t letterTarget(uint8_t letter);

private:
    int16_t letterValue(bool peek, short elapsedMs);
    int16_t sensorValue(const VarioSettings& s, bool* flag, bool peek, bool* noValue);
    void smooth(int32_t target, int32_t weight);
};
