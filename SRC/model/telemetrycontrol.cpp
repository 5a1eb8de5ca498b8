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
bool readLinkValue(uint8_t param, TelemetryReading* r)
{
    const int16_t voltage = rxVoltage1.load(std::memory_order_relaxed);
    if (voltage == 0 || !config.hasSignal())
        return false;
    *r = {0, 0};
    switch (param) {
    case 4:
        *r = {voltage, 2};  // volts
        break;
    case 2:
        r->value = config.getRecvIntenzityNormalized();
        break;
    case 12:
        r->value = txPercent1.load(std::memory_order_relaxed);
        break;
    default:
        break;
    }
    return true;
}

// A sensor value; false when the model has none (never received, or aged out).
bool readSensorValue(Model* model, uint32_t sensorId, uint8_t param, TelemetryReading* r)
{
    const Telemetry t = model->getTelemetryById(sensorId, param);
    if ((t.id == 0 && t.param == 0) || t.age == 255)
        return false;
    *r = {t.value, t.decimals};
    return true;
}

// Up to this many decimal places apart, a reading and a setting of 32 bits are compared in whole
// units of the finer one within 64 bits (doubled, as the equal condition takes half a step).
constexpr int EXACT_DIGITS = 9;

// Ten to the power n, for n up to EXACT_DIGITS: looked up, as every switch control asks twice in
// every cycle.
int64_t decimalUnit(int n)
{
    static constexpr int64_t UNITS[EXACT_DIGITS + 1]
        = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    return UNITS[n];
}

int16_t clampTruncated(float v)
{
    if (v > FULL)
        return 4000;
    if (v < -FULL)
        return -4000;
    return static_cast<int16_t>(v);
}

}  // namespace

void TelemetryControl::updateEnabled(Model* model, int16_t dt)
{
    const bool active = !sw.isAssigned() || sw.getValue() > 0;
    TelemetryReading r{0, 0};
    const bool present
        = sensorId != 0 ? readSensorValue(model, sensorId, param, &r) : readLinkValue(param, &r);
    const bool valid = active && present;
    if (flags & TELCTRL_PROP) {
        const float x = static_cast<float>(r.value) / powerOfTen(r.decimals);
        updateProportional(valid, active, x, powerOfTen(decimals));
    } else {
        updateSwitch(valid, r, dt);
    }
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

template<typename T> TelemetryControl::Decision TelemetryControl::decide(T x, T v, T h, T halfStep) const
{
    if (bin.condition == 0)
        return x < v - h ? DECIDE_ON : x >= v + h ? DECIDE_OFF : DECIDE_HOLD;
    if (bin.condition == 1)
        return x > v + h ? DECIDE_ON : x <= v - h ? DECIDE_OFF : DECIDE_HOLD;
    return (v > x ? v - x : x - v) <= h + halfStep ? DECIDE_ON : DECIDE_OFF;
}

TelemetryControl::Decision TelemetryControl::decideSwitch(const TelemetryReading& r) const
{
    // In whole units of the finer decimal places, doubled: a reading right on an edge of the band
    // (or half a step from the threshold) decides as that edge says, which floats do not promise.
    const int finer = r.decimals > decimals ? r.decimals : decimals;
    if (finer - r.decimals <= EXACT_DIGITS && finer - decimals <= EXACT_DIGITS) {
        const int64_t unit = decimalUnit(finer - decimals);
        return decide<int64_t>(2 * int64_t{r.value} * decimalUnit(finer - r.decimals),
                               2 * int64_t{bin.threshold} * unit, 2 * int64_t{bin.hysteresis} * unit, unit);
    }
    const float scale = powerOfTen(decimals);
    return decide<float>(static_cast<float>(r.value) / powerOfTen(r.decimals),
                         static_cast<float>(bin.threshold) / scale,
                         static_cast<float>(bin.hysteresis) / scale, 0.5f / scale);
}

void TelemetryControl::updateSwitch(bool valid, const TelemetryReading& r, int16_t dt)
{
    if (!valid) {
        output = static_cast<int16_t>(defaultValue * 40);
        bin.delayTimer = 0;
        return;
    }
    const Decision d = decideSwitch(r);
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
