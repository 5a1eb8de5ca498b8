#pragma once

// A telemetry control: a switch source computed from a sensor value.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"

class Model;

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
    uint8_t flags = 0;        // bit 0 "Enabled", bit 1 "Prop"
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

    // The per-cycle update of the control's output (a stand-in until the telemetry controls).
    void updateValue(Model* model, int16_t dt);
};
