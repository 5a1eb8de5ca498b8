#pragma once
// The device layer of the radio link: the devices seen on the link.

#include <cstdint>

#include "runtime/vector.h"

constexpr uint16_t MAX_DEVICES = 16;

// STAND-IN (device layer): DeviceStruct holds only its device list, fixed at
// 16 records: `addDevice` adds and updates entries, `reset` empties it; no
// request ring, no link traffic yet.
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

    bool receiveResult = false;  // what receivePacket answers
    unsigned char vkmPending[30] = {};
    unsigned char vkmPendingLength = 0;  // 0: nothing pending

    // STAND-IN (device layer): DeviceStruct request queue, a FIFO of QUEUE_SIZE packets of 2..30 bytes;
    // addBuffer queues, getBufferNext hands each out once, updateDevices records its call (argument
    // dt) and sends nothing of its own, reset(false) records its call and empties the FIFO; the
    // packets receivePacket took are kept in `received` for tests
    static constexpr unsigned PACKET_MAX = 30;
    static constexpr unsigned QUEUE_SIZE = 10;
    static constexpr unsigned RECEIVED_MAX = 64;
    struct Packet {
        uint8_t length = 0;
        uint8_t bytes[PACKET_MAX] = {};
    };
    // Queues a copy of a 2..30-byte packet; false when the length is outside or the FIFO is full.
    bool addBuffer(const unsigned char* packet, unsigned length, uint8_t retryLimit);
    // The oldest queued packet (valid until the next queue operation) and its length; null, 0 when
    // none.
    const unsigned char* getBufferNext(unsigned char* outLength);
    void updateDevices(short elapsedMs);
    unsigned queued() const { return queueCount; }

    // What receivePacket took, oldest first (the latest RECEIVED_MAX).
    Packet received[RECEIVED_MAX];
    unsigned receivedCount = 0;
    void clearReceived() { receivedCount = 0; }

private:
    Packet queue[QUEUE_SIZE];
    Packet sending;  // the packet last handed out, so the pointer outlives its queue slot
    unsigned queueHead = 0;
    unsigned queueCount = 0;
};

extern DeviceStruct deviceSettings;
