#pragma once
// The decoder of the servo status stream (VKM).

#include <cstdint>

// STAND-IN (device layer): VKMTelemetry holds only its language and discovery state, empty and 0 (status
// watch); updateBuffer records its call (argument the length) and answers updateResult (0); nothing is
// decoded yet.
class VKMTelemetry {
public:
    char language[3] = {};
    uint8_t discovery = 0;
    int updateResult = 0;  // what updateBuffer answers

    // Feeds one VKM packet (length 0: none this tick) and the time since the last call; 0 or a
    // result code.
    int updateBuffer(const unsigned char* packet, unsigned char length, unsigned short elapsedMs);
};

extern VKMTelemetry vkmtelemetrydb;
