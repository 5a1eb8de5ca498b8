#pragma once

// A telemetry control: a switch source computed from a sensor value.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"

class Model;

// A telemetry value as received: value x 10^-decimals.
struct TelemetryReading {
    int32_t value;
    uint8_t decimals;
};

enum : uint8_t {
    TELCTRL_ENABLED = 0x01,
    TELCTRL_PROP = 0x02,
};

class TelemetryControl {
public:
    uint32_t sensorId = 0;    // "Sensor-ID"
    uint8_t param = 0;        // "Param"
    uint8_t decimals = 0;     // "Decimals"
    char shortName[4] = {};   // "Mx1".."M16"
    FixedString<31> label;    // "Label"
    SwitchItem sw;            // "Switch"
    int8_t defaultValue = 0;  // "Default", percent
    int16_t output = 0;       // run time
    uint8_t flags = 0;        // TELCTRL_*: "Enabled", "Prop"
    struct {
        int32_t low = 0, centre = 0, high = 0;
        uint8_t smoothing = 0;
    } prop;  // "Prop-Data"
    struct {
        uint8_t delay = 0;       // 0.1 s
        int16_t delayTimer = 0;  // run time
        int32_t condition = 0;   // 0 below, 1 above, 2 equal
        int32_t threshold = 0;
        int32_t hysteresis = 0;
    } bin;  // "Bin-Data"

    // Back to the defaults, keeping the short name.
    void reset();

    // The per-cycle update of the output (telemetrycontrol.cpp): a proportional value mapped from
    // the three reference points and smoothed, or a switch that turns on at once and off only
    // after it has been on for the delay. Disabled by its switch or without a value, the output
    // goes to the default.
    void updateValue(Model* model, int16_t dt)
    {
        if (flags & TELCTRL_ENABLED)
            updateEnabled(model, dt);
        else
            rest();
    }
    // The update of a disabled control: its output at 0.
    void rest() { output = 0; }

private:
    void updateEnabled(Model* model, int16_t dt);
    float mapProportional(float x, float scale) const;
    void updateProportional(bool valid, bool active, float x, float scale);
    enum Decision { DECIDE_ON, DECIDE_OFF, DECIDE_HOLD };
    // The switch condition for reading x against threshold v with hysteresis h.
    template<typename T> Decision decide(T x, T v, T h, T halfStep) const;
    Decision decideSwitch(const TelemetryReading& r) const;
    void updateSwitch(bool valid, const TelemetryReading& r, int16_t dt);
};
