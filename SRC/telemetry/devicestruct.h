#pragma once
// The device layer of the radio link: the devices seen on the link.

#include <cstdint>

#include "vector.h"

constexpr uint16_t MAX_DEVICES = 16;

// STAND-IN (device layer): DeviceStruct holds only its device list, fixed at
// 16 records, empty; no request ring, no link traffic yet.
struct Device {
    uint32_t id = 0;
    char name[13] = {};
    uint8_t cntExt = 0;
    uint16_t hw = 0;
    uint8_t protocol = 0;
    uint32_t handle = 0;
    uint32_t parent = 0;
    uint8_t port = 0;
    int16_t presenceCount = 0;
    int16_t presenceLimit = 4000;
    uint8_t verL = 0;
    uint8_t verH = 0;
    uint8_t features = 0;
    uint32_t state = 0;
};

class DeviceStruct {
public:
    Vector<Device> devices{MAX_DEVICES, true};
};

extern DeviceStruct deviceSettings;
