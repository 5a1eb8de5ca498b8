#pragma once
// The scrambling of telemetry frames on the radio link. A frame whose device-id byte 4 (the high
// byte of the id's low half) is TELEMETRY_PLAIN_MARKER travels in the clear; every other frame is
// scrambled from byte 2 on with a one-byte rolling key. The first six scrambled bytes (length,
// device id and byte 7) stay readable and only feed the key, so the marker is seen either way.

#include <cstdint>

constexpr uint8_t TELEMETRY_PLAIN_MARKER = 0x00;
constexpr uint8_t TELEMETRY_KEY_ADD = 0x3B;  // key term base when key bit 1 is set (plus the position)
constexpr uint8_t TELEMETRY_KEY_SUB = 0xA7;  // key term base otherwise (minus the position)
constexpr uint8_t TELEMETRY_KEY_CLEAR = 6;   // leading bytes that stay as they are

// The key's next value after the byte at `position` (0 = packet byte 2).
inline uint8_t telemetryKeyStep(uint8_t key, uint8_t position)
{
    const uint8_t term = (key & 0x02) ? static_cast<uint8_t>(TELEMETRY_KEY_ADD + position)
                                      : static_cast<uint8_t>(TELEMETRY_KEY_SUB - position);
    return static_cast<uint8_t>(key ^ term);
}

// Unscrambles packet bytes 2..n-1 in place.
inline void unscrambleTelemetry(uint8_t* packet, uint8_t n)
{
    uint8_t key = 0;
    for (unsigned i = 2; i < n; i++) {
        const uint8_t position = static_cast<uint8_t>(i - 2);
        const uint8_t plain = static_cast<uint8_t>(packet[i] ^ key);
        key = telemetryKeyStep(key, position);
        if (position < TELEMETRY_KEY_CLEAR)
            key ^= plain;
        else
            packet[i] = plain;
    }
}
