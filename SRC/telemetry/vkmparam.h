#pragma once
// One described value of a servo of the VKM family; the model keeps 16 of
// them as its VKM slots. Its identity is (device id, pin, address).

#include <cstdint>
#include <cstring>

enum : uint8_t {
    VKM_SIZE_MASK = 0x0F,  // value size in bytes: 1, 2 or 4 (3 decodes as 0)
    VKM_FRESH = 0x10,      // the model's own decoding stored a value
    VKM_NAME_ADDRESS = 255,
    VKM_NO_DATA = 0xFF,
};

struct VKMParam {
    uint32_t deviceId = 0;
    uint8_t pin = 0;
    uint8_t protocol = 0;
    uint8_t index = 0;    // 0 = the device-name entry
    uint8_t address = 0;  // payload offset of the value; 255 = device-name entry
    uint8_t flags = 0;    // VKM_SIZE_MASK value size, VKM_FRESH fresh value, bits 5-7 kept
    uint8_t decimals = 0;
    uint8_t dataMarker = 0xFF;  // 0xFF = no value received yet
    char label[45] = {};
    char unit[5] = {};
    uint8_t value[4] = {};  // little-endian, size bytes of it used
    int16_t minimum = 0;
    int16_t maximum = 0;

    void reset()
    {
        deviceId = 0;
        pin = protocol = index = address = 0;
        flags &= 0xE0;
        decimals = 0;
        dataMarker = 0xFF;
        std::memset(label, 0, sizeof label);
        std::memset(unit, 0, sizeof unit);
        std::memset(value, 0, sizeof value);
        minimum = maximum = 0;
    }

    // The value as a signed number: 1 or 2 bytes sign-extended, else 4 bytes.
    int getValue() const
    {
        switch (flags & 0x0F) {
        case 1:
            return static_cast<int8_t>(value[0]);
        case 2:
            return static_cast<int16_t>(value[0] | value[1] << 8);
        default:
            return static_cast<int32_t>(static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8
                                        | static_cast<uint32_t>(value[2]) << 16
                                        | static_cast<uint32_t>(value[3]) << 24);
        }
    }
};
