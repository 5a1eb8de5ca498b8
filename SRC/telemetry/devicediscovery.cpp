// Keeping the device list current without anyone asking: devices that identify themselves (and
// a placeholder per extension port), presence polls every 4 s, the scan while no device is
// active, and the telemetry polls.

#include "telemetry/devicestruct.h"

#include "platform/hostlog.h"
#include "telemetry/devicepacket.h"

#include <cstring>

namespace {

// The receivers the host's device simulation plays; with the hand-added ids below 0x10000 they
// do not count as a device on the line.
bool simulatedId(uint32_t id)
{
    return id < 0x10000 || id == 0xFF00FF00 || id == 0x11111111 || id == 0x99009900;
}

// What an identification tells of a device: it is active now.
void identify(Device& d, uint16_t hw, uint8_t protocol, uint8_t cntExt, const char* name, uint8_t verL,
              uint8_t verH, uint8_t features)
{
    d.hw = hw;
    d.protocol = protocol;
    d.cntExt = cntExt;
    d.verL = verL;
    d.verH = verH;
    d.features = features;
    d.state = DEVICE_ACTIVE;
    d.presenceCount = 0;
    if (name) {
        std::memset(d.name, 0, sizeof d.name);
        std::strncpy(d.name, name, sizeof d.name - 1);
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
            if (d.id != 0 && id == 0)
                return 0;
            d.handle = handle;
            d.id = d.id == 0 || hw ? id : d.id;
            if (hw)
                identify(d, hw, protocol, cntExt, name, verL, verH, features);
            return 0;
        }
    }
    if (id == 0 && (parent == 0 || port == 0))
        return 6;
    if (devices.count >= MAX_DEVICES)
        return 1;
    Device d;
    d.id = id;
    d.handle = handle;
    d.parent = parent;
    d.port = port;
    identify(d, hw, protocol, cntExt, name, verL, verH, features);
    // A new entry's first presence poll is due in the next round.
    d.presenceCount = PRESENCE_LIMIT;
    d.presenceLimit = PRESENCE_LIMIT;
    d.state = id ? DEVICE_NOT_ANSWERING : DEVICE_PORT_ENTRY;
    if (devices.append(d) != 0)
        return 1;
    txDebug("Device added: %08X, Num Ext: %u, HW: %u,FW:%u.%u, Features:%u, Parent:[%08X,%u]", unsigned(id),
            unsigned(cntExt), unsigned(hw), unsigned(verH), unsigned(verL), unsigned(features),
            unsigned(parent), unsigned(port));
    return 0;
}

// ---- automatic traffic ------------------------------------------------------------------------

void DeviceStruct::updateDevices(int16_t elapsedMs)
{
    ageAnswers();
    if (!autoPoll)
        return;
    const bool scan = scanNeeded();
    pollTime = static_cast<int16_t>(pollTime + elapsedMs);
    if (pollTime >= POLL_ROUND) {
        pollTime = static_cast<int16_t>(pollTime - POLL_ROUND);
        if (devices.count)
            presenceRound();
    }
    if (scan)
        queueAutomatic(DEVICE_IDENTIFY, 2);
    if (queuedCount() > 4)
        return;
    if (packetCounter == 0)
        queueAutomatic(DEVICE_TELEMETRY, 1);
    packetCounter ^= 1;
}

// No device on the line (beyond the simulated ones) is active.
bool DeviceStruct::scanNeeded() const
{
    for (uint16_t i = 0; i < devices.count; i++)
        if (devices.data[i].state == DEVICE_ACTIVE && !simulatedId(devices.data[i].id))
            return false;
    return true;
}

// [sequence][type][0]; the sequence byte is used also when the ring refuses it.
void DeviceStruct::queueAutomatic(uint8_t type, uint8_t retryLimit)
{
    PacketBuilder p(sequence++, type);
    addBuffer(p.bytes, p.finish(), retryLimit);
}

bool DeviceStruct::queuePresencePoll(uint32_t target, uint8_t port, uint8_t retryLimit)
{
    if (isPending(target))
        return false;
    PacketBuilder p(sequence++, DEVICE_PRESENCE);
    p.putU32(target);
    p.put(&port, 1);
    return addBuffer(p.bytes, p.finish(), retryLimit);
}

// A port entry is probed through its parent's port; a device is asked itself.
bool DeviceStruct::pollPresence(Device& d)
{
    switch (d.state) {
    case DEVICE_PORT_ENTRY:
        return queuePresencePoll(d.parent, d.port, d.parent ? 3 : 15);
    case DEVICE_ACTIVE:
        return queuePresencePoll(d.id, 0, 15);
    case DEVICE_NOT_ANSWERING:
        return queuePresencePoll(d.id, 0, d.parent ? 3 : 15);
    default:
        return false;
    }
}

// Every entry counts 500 ms on; the first one due from `pollIndex` on is polled (one a round).
void DeviceStruct::presenceRound()
{
    bool polled = false;
    const uint16_t count = devices.count;
    for (uint16_t j = 0; j < count; j++) {
        const uint8_t at = static_cast<uint8_t>((pollIndex + j) % count);
        Device& d = devices.data[at];
        const int next = d.presenceCount + POLL_ROUND;
        d.presenceCount = static_cast<int16_t>(next < d.presenceLimit ? next : d.presenceLimit);
        if (d.presenceCount < d.presenceLimit || polled || !pollPresence(d))
            continue;
        d.presenceCount = 0;
        d.presenceLimit = PRESENCE_LIMIT;
        pollIndex = at;
        polled = true;
    }
}

// ---- names ------------------------------------------------------------------------------------

bool deviceNameUsableInPath(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    size_t n = 0;
    for (; name[n]; n++) {
        const unsigned char c = static_cast<unsigned char>(name[n]);
        if (n >= 12 || c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}
