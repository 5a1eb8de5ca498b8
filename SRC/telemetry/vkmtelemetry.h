#pragma once
// The decoder of the servo status stream (VKM).

#include <cstdint>

// STAND-IN (device layer): VKMTelemetry holds only its language and discovery
// state, empty and 0 (status watch); nothing is decoded yet.
class VKMTelemetry {
public:
    char language[3] = {};
    uint8_t discovery = 0;
};

extern VKMTelemetry vkmtelemetrydb;
