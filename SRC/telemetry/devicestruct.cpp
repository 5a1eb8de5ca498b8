#include "telemetry/devicestruct.h"

#include "runtime/standinlog.h"

#include <cstring>

namespace {

// Takes an identified device's details into its entry.
void identify(Device& d, uint16_t hw, uint8_t protocol, uint8_t cntExt, const char* name, uint8_t verL,
              uint8_t verH, uint8_t features)
{
    d.hw = hw;
    d.protocol = protocol;
    d.cntExt = cntExt;
    d.verL = verL;
    d.verH = verH;
    d.features = features;
    d.state = 1;
    d.presenceCount = 0;
    if (name) {
        std::memset(d.name, 0, sizeof d.name);
        std::strncpy(d.name, name, 12);
    }
}

}  // namespace

int DeviceStruct::addDevice(uint32_t id, uint32_t handle, uint16_t hw, uint32_t parent, uint8_t port,
                            uint8_t protocol, uint8_t cntExt, const char* name, uint8_t verL, uint8_t verH,
                            uint8_t features)
{
    // By id (entries without one are port placeholders).
    for (unsigned i = 0; i < devices.count; i++) {
        Device& d = devices.data[i];
        if (d.id == 0)
            continue;
        if (id == 0) {
            if (d.parent == parent && d.port == port)
                return 0;
            continue;
        }
        if (d.id == id) {
            d.handle = handle;
            if (parent && port) {
                d.parent = parent;
                d.port = port;
            }
            if (hw)
                identify(d, hw, protocol, cntExt, name, verL, verH, features);
            return 0;
        }
    }
    // By the extension port it sits on.
    if (devices.count && parent && port) {
        for (unsigned i = 0; i < devices.count; i++) {
            Device& d = devices.data[i];
            if (d.parent != parent || d.port != port)
                continue;
            if (d.id == 0) {
                d.handle = handle;
                d.id = id;
                if (hw)
                    identify(d, hw, protocol, cntExt, name, verL, verH, features);
                return 0;
            }
            if (id == 0)
                return 0;
            d.handle = handle;
            if (hw) {
                d.id = id;
                identify(d, hw, protocol, cntExt, name, verL, verH, features);
            }
            return 0;
        }
    }
    if (id == 0 && (parent == 0 || port == 0))
        return 6;
    Device d;
    d.id = id;
    d.handle = handle;
    d.parent = parent;
    d.port = port;
    identify(d, hw, protocol, cntExt, name, verL, verH, features);
    // A new entry's own presence count and state, over those identify() sets.
    d.presenceCount = 4000;
    d.presenceLimit = 4000;
    d.state = id ? 2 : 0;
    return devices.append(d) ? 1 : 0;
}

void DeviceStruct::reset(bool clearDevices)
{
    if (!clearDevices)
        StandInLog::record("DeviceStruct::reset", 0);
    queueHead = 0;
    queueCount = 0;
    if (clearDevices)
        devices.clear();
}

bool DeviceStruct::addBuffer(const unsigned char* packet, unsigned length, uint8_t)
{
    if (!packet || length < 2 || length > PACKET_MAX || queueCount == QUEUE_SIZE)
        return false;
    Packet& slot = queue[(queueHead + queueCount) % QUEUE_SIZE];
    slot.length = static_cast<uint8_t>(length);
    std::memcpy(slot.bytes, packet, length);
    queueCount++;
    return true;
}

const unsigned char* DeviceStruct::getBufferNext(unsigned char* outLength)
{
    if (outLength)
        *outLength = 0;
    if (queueCount == 0)
        return nullptr;
    sending = queue[queueHead];
    queueHead = (queueHead + 1) % QUEUE_SIZE;
    queueCount--;
    if (outLength)
        *outLength = sending.length;
    return sending.bytes;
}

void DeviceStruct::updateDevices(short elapsedMs)
{
    StandInLog::record("DeviceStruct::updateDevices", elapsedMs);
}

Device* DeviceStruct::getDeviceById(uint32_t id)
{
    for (uint16_t i = 0; i < devices.count; ++i)
        if (devices.data[i].id == id)
            return &devices.data[i];
    return nullptr;
}

bool DeviceStruct::receivePacket(const unsigned char* packet, unsigned char length)
{
    StandInLog::record("DeviceStruct::receivePacket", length);
    if (receivedCount == RECEIVED_MAX) {
        std::memmove(received, received + 1, sizeof received - sizeof received[0]);
        receivedCount--;
    }
    Packet& p = received[receivedCount++];
    p.length = length > PACKET_MAX ? PACKET_MAX : length;
    if (packet)
        std::memcpy(p.bytes, packet, p.length);
    return receiveResult;
}

bool DeviceStruct::getVKMTelemetry(unsigned char* out, unsigned char* length, unsigned char* flag)
{
    if (vkmPendingLength == 0 || !out || !length)
        return false;
    const unsigned char n = vkmPendingLength > sizeof vkmPending ? sizeof vkmPending : vkmPendingLength;
    std::memcpy(out, vkmPending, n);
    *length = n;
    if (flag)
        *flag = 0;
    vkmPendingLength = 0;
    return true;
}

bool DeviceStruct::addWriteBufferCommand(const unsigned char* data, unsigned char length, uint32_t deviceId,
                                         unsigned char retryLimit, unsigned char mode, bool)
{
    StandInLog::record("DeviceStruct::addWriteBufferCommand", length);
    if (length > MAX_WRITE_ITEMS || !data || !writeResult || writeAcceptsLeft == 0)
        return false;
    if (writeAcceptsLeft > 0)
        writeAcceptsLeft--;
    WriteRequest& r = writeRequests[writeRequestCount % WRITE_RECORDS];
    std::memcpy(r.data, data, length);
    r.length = length;
    r.deviceId = deviceId;
    r.retryLimit = retryLimit;
    r.mode = mode;
    writeRequestCount++;
    return true;
}

void DeviceStruct::clearWriteRequests()
{
    writeRequestCount = 0;
    writeResult = true;
    writeAcceptsLeft = -1;
}
