#pragma once
// Telemetry packets as a sender builds them (kind byte first), the sender's side of the frame
// scrambling, and a guard that puts back the globals the parser writes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/model.h"
#include "model/telemetry_scramble.h"
#include "runtime/bluetooth.h"
#include "runtime/statusline.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"

namespace telemetrytest {

using Bytes = std::vector<uint8_t>;

// The sender's scrambling of packet bytes 2..n-1: the first six bytes stay and feed the key,
// the rest are XORed with it.
inline Bytes scramble(Bytes p)
{
    uint8_t key = 0;
    for (size_t i = 2; i < p.size(); i++) {
        const uint8_t position = static_cast<uint8_t>(i - 2);
        const uint8_t clear = p[i];
        const uint8_t wire = static_cast<uint8_t>(clear ^ key);
        key = telemetryKeyStep(key, position);
        if (position < TELEMETRY_KEY_CLEAR)
            key ^= wire;  // what the receiver sees there and computes its key from
        else
            p[i] = wire;
    }
    return p;
}

// A ZT frame: kind 2, byte 1 with the 0xF nibble, the type and length byte, the device id, a
// spare byte, the body and a last byte. Sent scrambled unless the id's byte 4 is the plain
// marker (scrambling then is up to `scrambled`).
inline Bytes frame(uint8_t type, uint32_t id, const Bytes& body, bool scrambled = true)
{
    Bytes p = {2, 0x0F, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), 0};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back(0x5A);
    p[2] = static_cast<uint8_t>(type << 6 | ((p.size() - 3) & 0x3F));
    const bool plain = p[4] == TELEMETRY_PLAIN_MARKER;
    return plain || !scrambled ? p : scramble(p);
}

inline Bytes description(uint32_t id, uint8_t param, const std::string& label, const std::string& unit)
{
    Bytes body = {param, uint8_t(label.size() << 3 | (unit.size() & 7))};
    body.insert(body.end(), label.begin(), label.end());
    body.insert(body.end(), unit.begin(), unit.end());
    return frame(0, id, body);
}

inline Bytes data(uint32_t id, const Bytes& items)
{
    return frame(1, id, items);
}

inline Bytes message(uint32_t id, uint8_t type, uint8_t cls, const std::string& text)
{
    Bytes body = {type, uint8_t(cls << 5 | (text.size() & 0x1F))};
    body.insert(body.end(), text.begin(), text.end());
    return frame(2, id, body);
}

inline void feed(Model& m, const Bytes& p)
{
    m.parseTelemetry(p.data(), static_cast<uint8_t>(p.size()));
}

// Puts back what the parser and its tests change outside the model.
class TelemetryGuard {
public:
    TelemetryGuard()
        : logging(config.loggingStatus), fahrenheit(config.temperatureFahrenheit), feet(config.distanceFeet)
    {
        StatusLine::clearStatusMessage();
        ESP32_Reset();
    }
    ~TelemetryGuard()
    {
        config.loggingStatus = logging;
        config.temperatureFahrenheit = fahrenheit;
        config.distanceFeet = feet;
        morseAlarm = 0;
        varioAlarm = 0;
        varioAlarmTimeout = 0;
        vkmSimulationCount = 0;
        deviceSettings.reset(true);
        deviceSettings.vkmBuffer.state = SLOT_FREE;
        vkmtelemetrydb.setDiscoveryState(VKM_STATUS_WATCH);
        StatusLine::clearStatusMessage();
        modelEditing = false;
        ESP32_Reset();
    }
    TelemetryGuard(const TelemetryGuard&) = delete;
    TelemetryGuard& operator=(const TelemetryGuard&) = delete;

private:
    int32_t logging;
    int32_t fahrenheit;
    int32_t feet;
};

// A model that is not pairing, so that the parser takes its packets.
inline void stopPairing(Model& m)
{
    m.alarmFlags &= static_cast<uint8_t>(~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2));
    m.radioFlags &= static_cast<uint8_t>(~RADIO_PAIRING900);
}

inline bool sortedAndBounded(const Model& m)
{
    if (m.telemDetect.count > MAX_SENSORS)
        return false;
    for (unsigned i = 1; i < m.telemDetect.count; i++) {
        if (!(m.telemDetect.data[i - 1] < m.telemDetect.data[i]))
            return false;
    }
    return true;
}

// Fills the model's VKM slot `index` as a picked device value: its pin, decimals and UTF-8 texts.
inline VKMParam& vkmSlot(Model& m, int index, uint8_t pin, uint8_t decimals, const char* label,
                         const char* unit)
{
    VKMParam& slot = m.vkmData[index];
    slot.reset();
    slot.deviceId = 0x11223344;
    slot.pin = pin;
    slot.decimals = decimals;
    std::strncpy(slot.label, label, sizeof slot.label - 1);
    std::strncpy(slot.unit, unit, sizeof slot.unit - 1);
    return slot;
}

}  // namespace telemetrytest
