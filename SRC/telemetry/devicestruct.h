#pragma once
// The device layer of the radio link: the devices seen on the link.

#include <cstdint>

#include "runtime/vector.h"

constexpr uint16_t MAX_DEVICES = 16;

// STAND-IN (device layer): DeviceStruct holds only its device list, fixed at
// 16 records: `addDevice` adds and updates entries, `reset` empties it; no
// request ring, no link traffic yet: `addWriteBufferCommand` only records.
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
    uint32_t state = 0;  // 0 port entry, 1 active, 2 known but not answering
};

class DeviceStruct {
public:
    Vector<Device> devices{MAX_DEVICES, true};

    // Adds or updates a device entry: 0 added, updated or present, 1 the list
    // is full, 6 an entry without id lacks its parent or port. name may be null.
    int addDevice(uint32_t id, uint32_t handle, uint16_t hw, uint32_t parent, uint8_t port, uint8_t protocol,
                  uint8_t cntExt, const char* name, uint8_t verL, uint8_t verH, uint8_t features);
    // Empties the request ring and, with clearDevices, the device list.
    void reset(bool clearDevices);
    // The entry with that id, or null.
    Device* getDeviceById(uint32_t id);

    // STAND-IN (device layer): DeviceStruct::receivePacket records its call (argument the length) and
    // answers receiveResult (false: no request is pending); getVKMTelemetry hands out the buffer a test
    // left in vkmPending Takes an answer packet of 2..30 bytes for the pending request with its sequence
    // byte.
    bool receivePacket(const unsigned char* packet, unsigned char length);
    // The pending VKM buffer (at most 30 bytes) into out, its length and flag 0; false when none.
    bool getVKMTelemetry(unsigned char* out, unsigned char* length, unsigned char* flag);

    // addWriteBufferCommand (part of the stand-in above) keeps each accepted request in
    // writeRequests (payload, length, device id, retry limit, mode), refuses more than 22 bytes,
    // otherwise answers writeResult while writeAcceptsLeft (-1 unlimited) lasts; nothing is sent.
    bool addWriteBufferCommand(const unsigned char* data, unsigned char length, uint32_t deviceId,
                               unsigned char retryLimit, unsigned char mode, bool allowDuplicate);

    bool receiveResult = false;  // what receivePacket answers
    unsigned char vkmPending[30] = {};
    unsigned char vkmPendingLength = 0;  // 0: nothing pending

    static constexpr unsigned char MAX_WRITE_ITEMS = 22;
    static constexpr unsigned WRITE_RECORDS = 32;
    struct WriteRequest {
        unsigned char data[MAX_WRITE_ITEMS];
        unsigned char length;
        uint32_t deviceId;
        unsigned char retryLimit;
        unsigned char mode;
    };
    WriteRequest writeRequests[WRITE_RECORDS] = {};
    unsigned writeRequestCount = 0;  // accepted so far; request i is kept at i % WRITE_RECORDS
    bool writeResult = true;
    int writeAcceptsLeft = -1;
    void clearWriteRequests();
};

extern DeviceStruct deviceSettings;
