// The per-cycle step of a telemetry control: a telemetry value turned into a proportional input
// or into a switch with hysteresis and a minimum on-time.

#include <cmath>

#include "model/config.h"
#include "model/model.h"
#include "runtime/radiolink.h"

namespace {

constexpr float FULL = 4000.0f;

float powerOfTen(uint8_t decimals)
{
    float s = 1.0f;
    for (uint8_t i = 0; i < decimals; i++)
        s *= 10.0f;
    return s;
}

// The transmitter's own link values (sensor id 0); false while the link is down.
bool readLinkValue(uint8_t param, float* x)
{
    const int16_t voltage = rxVoltage1.load(std::memory_order_relaxed);
    if (voltage == 0 || !config.hasSignal())
        return false;
    switch (param) {
    case 4:
        *x = static_cast<float>(voltage) / 100.0f;
        break;
    case 2:
        *x = static_cast<float>(config.getRecvIntenzityNormalized());
        break;
    case 12:
        *x = static_cast<float>(txPercent1.load(std::memory_order_relaxed));
        break;
    default:
        *x = 0.0f;
    }
    return true;
}

// A sensor value; false when the model has none (never received, or aged out).
bool readSensorValue(Model* model, uint32_t sensorId, uint8_t param, float* x)
{
    const Telemetry t = model->getTelemetryById(sensorId, param);
    if ((t.id == 0 && t.param == 0) || t.age == 255)
        return false;
    *x = static_cast<float>(t.value) / powerOfTen(t.decimals);
    return true;
}

int16_t clampTruncated(float v)
{
    if (v > FULL)
        return 4000;
    if (v < -FULL)
        return -4000;
    return static_cast<int16_t>(v);
}

enum Decision { DECIDE_ON, DECIDE_OFF, DECIDE_HOLD };

}  // namespace

void TelemetryControl::updateEnabled(Model* model, int16_t dt)
{
    const bool active = !sw.isAssigned() || sw.getValue() > 0;
    float x = 0.0f;
    const bool present
        = sensorId != 0 ? readSensorValue(model, sensorId, param, &x) : readLinkValue(param, &x);
    const bool valid = active && present;
    const float scale = powerOfTen(decimals);
    if (flags & TELCTRL_PROP)
        updateProportional(valid, active, x, scale);
    else
        updateSwitch(valid, x, scale, dt);
}

float TelemetryControl::mapProportional(float x, float scale) const
{
    // The spans are taken in 64 bits: a model file may set the points up to 2^31 apart.
    const float c = static_cast<float>(prop.centre) / scale;
    if (x >= c) {
        if (prop.high == prop.centre)
            return FULL;
        return FULL * (x - c) / (static_cast<float>(int64_t(prop.high) - prop.centre) / scale);
    }
    if (prop.low == prop.centre)
        return -FULL;
    return FULL * (x - c) / (static_cast<float>(int64_t(prop.centre) - prop.low) / scale);
}

void TelemetryControl::updateProportional(bool valid, bool active, float x, float scale)
{
    const float f = valid ? mapProportional(x, scale) : static_cast<float>(defaultValue) * 40.0f;
    const float k = 2.0f * static_cast<float>(prop.smoothing) / 21.0f;
    output = clampTruncated((1.0f - k) * f + k * static_cast<float>(output));
    // A disabled control settles exactly on its default instead of creeping toward it.
    if (!active && std::fabs(static_cast<float>(output) - f) < 3.0f)
        output = static_cast<int16_t>(f);
}

void TelemetryControl::updateSwitch(bool valid, float x, float scale, int16_t dt)
{
    if (!valid) {
        output = static_cast<int16_t>(defaultValue * 40);
        bin.delayTimer = 0;
        return;
    }
    const float v = static_cast<float>(bin.threshold) / scale;
    const float h = static_cast<float>(bin.hysteresis) / scale;
    Decision d = DECIDE_HOLD;
    if (bin.condition == 0)
        d = x < v - h ? DECIDE_ON : x >= v + h ? DECIDE_OFF : DECIDE_HOLD;
    else if (bin.condition == 1)
        d = x > v + h ? DECIDE_ON : x <= v - h ? DECIDE_OFF : DECIDE_HOLD;
    else
        d = std::fabs(v - x) <= h + 0.5f / scale ? DECIDE_ON : DECIDE_OFF;
    // On is immediate; off waits until the output has been on for the delay.
    if (d == DECIDE_ON && output != 4000) {
        output = 4000;
        bin.delayTimer = 0;
        return;
    }
    if (bin.delayTimer >= bin.delay * 100) {
        if (d == DECIDE_OFF)
            output = -4000;
        return;
    }
    bin.delayTimer = static_cast<int16_t>(bin.delayTimer + dt);
}
