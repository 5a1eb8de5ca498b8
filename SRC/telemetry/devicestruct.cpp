// The request ring of the device link: queueing, handing packets out round robin with their
// retries, the devices that stop answering, and handing the kept answers over.

#include "telemetry/devicestruct.h"

#include "platform/hostlog.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry_units.h"
#include "telemetry/devicepacket.h"
#include "telemetry/ztlog.h"

#include <algorithm>
#include <cstring>
#include <mutex>

void appendDeviceName(String& out, const Device& device)
{
    // One byte longer than device.name and zeroed, so a name that fills all 13 bytes still ends in
    // a null before it is converted.
    char name[sizeof device.name + 1] = {};
    std::memcpy(name, device.name, sizeof device.name);
    appendStringFromVandrel(out, name);
}

void DeviceStruct::reset(bool clearDevices)
{
    for (RequestSlot& slot : requestSlots)
        freeSlot(slot, 15);
    // takeSlot starts at head + 1, so the first request after a reset goes into slot 1.
    // getBufferNext finds slot 0 empty, moves head on and still serves the request in the same
    // call.
    head = 0;
    pollIndex = 0;
    pollTime = 0;
    codeAnswers = false;
    autoPoll = true;
    if (clearDevices)
        devices.clear();
}

void DeviceStruct::resetWithCode()
{
    // Coded requests go whatever their state, queued ones included, while those with code 0 keep
    // their place and their count of transmissions.
    for (RequestSlot& slot : requestSlots)
        if (slot.code != 0)
            freeSlot(slot, 15);
    codeAnswers = false;
}

// ---- queueing ---------------------------------------------------------------------------------

bool DeviceStruct::isPending(uint32_t deviceId) const
{
    // Only queued requests count: one whose answer is waiting to be fetched does not hold back the
    // next request to that device. The id fills bytes 3 to 6, hence the minimum length of 7.
    for (const RequestSlot& slot : requestSlots)
        if (slot.state == SLOT_QUEUED && slot.length >= 7 && readU32(slot.packet + 3) == deviceId)
            return true;
    return false;
}

uint8_t DeviceStruct::queuedCount() const
{
    uint8_t n = 0;
    for (const RequestSlot& slot : requestSlots)
        n += slot.state == SLOT_QUEUED;
    return n;
}

// The first free slot after `head`, wrapping; `head` itself is never taken. -1 when none.
int DeviceStruct::takeSlot() const
{
    // With head at 8 the order is 9, 0, 1 and so on up to 7.
    for (uint8_t i = 1; i < SLOTS; i++) {
        const uint8_t at = static_cast<uint8_t>((head + i) % SLOTS);
        if (requestSlots[at].state == SLOT_FREE || requestSlots[at].length == 0)
            return at;
    }
    return -1;
}

// Copies without checking the length, so callers must keep it within PACKET_MAX. addBuffer tests
// for that, and the two builders limit their payloads so that header, id and payload come to 30
// bytes at most.
bool DeviceStruct::queue(const uint8_t* packet, uint8_t length, uint8_t retryLimit, uint64_t code)
{
    const int at = takeSlot();
    if (at < 0)
        return false;
    RequestSlot& slot = requestSlots[at];
    std::memcpy(slot.packet, packet, length);
    slot.length = length;
    slot.sent = 0;
    slot.retryLimit = retryLimit;
    slot.state = SLOT_QUEUED;
    slot.code = code;
    return true;
}

bool DeviceStruct::addBuffer(const uint8_t* packet, uint8_t length, uint8_t retryLimit)
{
    // Two bytes are the minimum because the type in byte 1 is read next.
    if (!packet || length < 2 || length > RequestSlot::PACKET_MAX)
        return false;
    if (packet[1] == DEVICE_IDENTIFY) {
        for (const RequestSlot& slot : requestSlots)
            if (slot.state == SLOT_QUEUED && slot.length >= 2 && slot.packet[1] == DEVICE_IDENTIFY)
                return false;
    }
    return queue(packet, length, retryLimit, 0);
}

// With an id the payload starts at byte 7, without one at byte 3. The largest packet is 3 header
// bytes, 4 of id and 23 of payload, which is exactly PACKET_MAX.
bool DeviceStruct::addGeneralBufferCommand(uint8_t type, const uint8_t* payload, uint8_t payloadLength,
                                           uint32_t deviceId, uint8_t retryLimit, uint64_t code)
{
    // Everything that can refuse the request is tested before the packet is built, the free slot
    // included, so a refused request uses up no sequence number.
    if (payloadLength > MAX_PAYLOAD || (payloadLength && !payload) || (deviceId && isPending(deviceId))
        || takeSlot() < 0)
        return false;
    PacketBuilder p(sequence++, type);
    if (deviceId)
        p.putU32(deviceId);
    p.put(payload, payloadLength);
    const uint8_t length = p.finish();
    printbuffer("Read packet:  ", p.bytes, length);
    return queue(p.bytes, length, retryLimit, code);
}

bool DeviceStruct::addReadBufferCommand(const uint8_t* payload, uint8_t payloadLength, uint32_t deviceId,
                                        uint8_t retryLimit)
{
    return addGeneralBufferCommand(DEVICE_READ, payload, payloadLength, deviceId, retryLimit, 0);
}

bool DeviceStruct::addWriteBufferCommand(const uint8_t* items, uint8_t itemsLength, uint32_t deviceId,
                                         uint8_t retryLimit, uint8_t mode, bool force)
{
    // The id is written even when it is 0, so the mode sits at byte 7, where expectsAnswer and
    // takeResponse look for it. `force` lifts only the pending test; a free slot is still needed.
    if (itemsLength > MAX_WRITE_ITEMS || (itemsLength && !items) || (!force && isPending(deviceId))
        || takeSlot() < 0)
        return false;
    PacketBuilder p(sequence++, DEVICE_WRITE);
    p.putU32(deviceId);
    p.put(&mode, 1);
    p.put(items, itemsLength);
    const uint8_t length = p.finish();
    printbuffer("Write p: ", p.bytes, length);
    return queue(p.bytes, length, retryLimit, 0);
}

// ---- handing out ------------------------------------------------------------------------------

namespace {

// Whether the device a request went to should have answered it: presence polls of the device
// itself, writes that ask for an answer, and every letter but scans, telemetry polls and writes.
bool expectsAnswer(const RequestSlot& slot)
{
    switch (slot.packet[1]) {
    case DEVICE_IDENTIFY:
    case DEVICE_TELEMETRY:
        return false;
    case DEVICE_PRESENCE:
        return byteAt(slot.packet, slot.length, 7) == 0;
    case DEVICE_WRITE:
        // The low two bits of the mode ask for an answer: modes 1, 2 and 3 do, mode 4 does not.
        return (byteAt(slot.packet, slot.length, 7) & 0x03) != 0;
    default:
        return true;
    }
}

}  // namespace

// A queued request out of transmissions: a coded one waits as timed out for its requester,
// any other is dropped. True when it is still to go out once (limit 0).
bool DeviceStruct::expire(RequestSlot& slot)
{
    // Read first, because the coded branch overwrites retryLimit with 255.
    const bool once = slot.retryLimit == 0;
    if (slot.code != 0) {
        slot.state = SLOT_TIMED_OUT;
        // From here on `sent` is the age that ageAnswers counts, so it starts again from 0.
        slot.sent = 0;
        slot.retryLimit = 255;
        codeAnswers = true;
        return once;
    }
    // Only the state changes. For a request with limit 0, getBufferNext still reads the packet and
    // its length after this returns true.
    slot.state = SLOT_FREE;
    // A request with limit 0 awaits no answer, so its silence says nothing about the device.
    if (!once && slot.length >= 7 && expectsAnswer(slot))
        markLost(readU32(slot.packet + 3));
    return once;
}

void DeviceStruct::markLost(uint32_t deviceId)
{
    Device* d = getDeviceById(deviceId);
    if (!d)
        return;
    // A device on an extension port falls in two steps: an active one becomes not answering, and a
    // further loss turns it into a port entry. One without a parent stays at not answering.
    if (d->state == DEVICE_ACTIVE)
        d->state = DEVICE_NOT_ANSWERING;
    else
        d->state = d->parent ? DEVICE_PORT_ENTRY : DEVICE_NOT_ANSWERING;
    d->presenceLimit = PRESENCE_LIMIT;
    txDebug("Device disconnected: %08X", unsigned(deviceId));
}

// Serves the slot at head, then moves head to the next queued slot, so two waiting requests take
// turns and a lone one is repeated on each call. With a limit of 2 a request goes out on its first
// two visits; the third expires it and the same call goes on to the next queued slot. The result
// points into the ring itself, not to a copy.
const uint8_t* DeviceStruct::getBufferNext(uint8_t* outLength)
{
    uint8_t length = 0;
    const uint8_t* result = nullptr;
    // Each empty visit frees or times out a queued slot, or moves to one: the loop ends.
    for (int visits = 0; visits <= 2 * SLOTS; visits++) {
        RequestSlot& slot = requestSlots[head];
        if (slot.state == SLOT_QUEUED && slot.length != 0) {
            if (slot.sent < slot.retryLimit) {
                slot.sent++;
                result = slot.packet;
            } else if (expire(slot)) {
                result = slot.packet;
            }
            length = result ? slot.length : 0;
        }
        bool moved = false;
        for (uint8_t i = 1; i < SLOTS && !moved; i++) {
            const uint8_t at = static_cast<uint8_t>((head + i) % SLOTS);
            if (requestSlots[at].state == SLOT_QUEUED && requestSlots[at].length != 0) {
                head = at;
                moved = true;
            }
        }
        // Another visit is made only when this one gave nothing to send and head has reached
        // another queued slot.
        if (result || !moved)
            break;
    }
    zt_log_append(result, length);
    if (outLength)
        *outLength = length;
    return result;
}

// ---- answers ----------------------------------------------------------------------------------

bool DeviceStruct::takeResponse(RequestSlot& slot, uint8_t type, uint32_t deviceId, uint8_t* out,
                                uint8_t* outLength, uint8_t* outMode)
{
    if (slot.state != SLOT_ANSWERED || slot.length < 2 || slot.packet[1] != type)
        return false;
    // Read and write packets carry an id even when it is 0, so for them a deviceId of 0 matches
    // only packets holding that id. For other types 0 means that no id is compared.
    const bool addressed = deviceId != 0 || type == DEVICE_WRITE || type == DEVICE_READ;
    if (addressed && (slot.length < 7 || readU32(slot.packet + 3) != deviceId))
        return false;
    uint8_t start = addressed ? 7 : 3;
    uint8_t mode = 0;
    if (type == DEVICE_WRITE || type == DEVICE_READ) {
        if (slot.length <= 7) {
            freeSlot(slot, 0);  // an echo without a mode byte carries nothing
            return false;
        }
        mode = slot.packet[7];
        // The mode byte pushes the payload back by one: a 'T' answer of 12 bytes gives its mode
        // from byte 7 and 4 payload bytes from 8 to 11.
        start = 8;
    }
    // An answer shorter than its header counts as an empty payload instead of wrapping to a large
    // length.
    const uint8_t n = slot.length > start ? static_cast<uint8_t>(slot.length - start) : 0;
    std::memcpy(out, slot.packet + start, n);
    *outLength = n;
    if (outMode)
        *outMode = mode;
    zt_log_append(slot.packet, slot.length);
    freeSlot(slot, 0);
    return true;
}

bool DeviceStruct::getResponse(uint8_t type, uint32_t deviceId, uint8_t* out, uint8_t* outLength,
                               uint8_t* outMode)
{
    if (!out || !outLength)
        return false;
    // Slots are searched from index 0, not from head, so of several matching answers the lowest
    // slot wins, not necessarily the oldest.
    for (RequestSlot& slot : requestSlots)
        if (takeResponse(slot, type, deviceId, out, outLength, outMode))
            return true;
    return false;
}

bool DeviceStruct::getResponseWithCode(uint64_t* outCode, uint8_t* out, uint8_t* outLength)
{
    // codeAnswers saves the search while nothing coded is waiting. It stays set after a hit, since
    // more may follow, and is cleared once a search finds none, so callers can repeat the call
    // until it returns false.
    if (!codeAnswers || !outCode || !out || !outLength)
        return false;
    for (RequestSlot& slot : requestSlots) {
        if (slot.code == 0 || (slot.state != SLOT_ANSWERED && slot.state != SLOT_TIMED_OUT))
            continue;
        // A timed-out slot still holds the request, so nothing is copied from it and length 0
        // tells the requester about the time-out.
        const uint8_t n = slot.state == SLOT_ANSWERED ? slot.length : 0;
        std::memcpy(out, slot.packet, n);
        *outLength = n;
        *outCode = slot.code;
        freeSlot(slot, slot.retryLimit);
        return true;
    }
    codeAnswers = false;
    return false;
}

bool DeviceStruct::getVKMTelemetry(uint8_t* out, uint8_t* outLength, uint8_t* outSpare)
{
    if (vkmBuffer.state != SLOT_ANSWERED || !out || !outLength)
        return false;
    std::memcpy(out, vkmBuffer.packet, vkmBuffer.length);
    *outLength = vkmBuffer.length;
    if (outSpare)
        *outSpare = 0;
    // Only the state changes: each payload is handed over once, and the next call returns false
    // until the buffer is marked answered again.
    vkmBuffer.state = SLOT_FREE;
    return true;
}

void DeviceStruct::ageAnswers()
{
    for (RequestSlot& slot : requestSlots) {
        if (slot.state != SLOT_ANSWERED && slot.state != SLOT_TIMED_OUT)
            continue;
        // A request that timed out with age 0 survives 250 calls and is freed on the 251st. Queued
        // slots are skipped above because their `sent` counts transmissions.
        if (++slot.sent > ANSWER_LIFETIME)
            freeSlot(slot, 0);
    }
}

// ---- the list -------------------------------------------------------------------------------

Device* DeviceStruct::getDeviceById(uint32_t id)
{
    // Port entries of unidentified devices have id 0, so a search for 0 would return one of them.
    if (id == 0)
        return nullptr;
    for (uint16_t i = 0; i < devices.count; ++i)
        if (devices.data[i].id == id)
            return &devices.data[i];
    return nullptr;
}

// The result 0 stands both for an unknown id and for a port entry; callers who need to tell them
// apart must use getDeviceById.
uint32_t DeviceStruct::getDeviceState(uint32_t id)
{
    const Device* d = getDeviceById(id);
    return d ? d->state : 0;
}

namespace {

// list and count belong together and are touched only while lock is held.
struct PublishedDevices {
    std::mutex lock;
    Device list[MAX_DEVICES];
    int count = 0;
};
PublishedDevices publishedDevices;

}  // namespace

void publishDevices(const DeviceStruct& link)
{
    const int count = std::min<int>(link.devices.count, MAX_DEVICES);
    // The copy and the count change under one lock, so a reader never sees entries of two
    // different steps.
    std::lock_guard<std::mutex> hold(publishedDevices.lock);
    std::copy(link.devices.data, link.devices.data + count, publishedDevices.list);
    publishedDevices.count = count;
}

int readPublishedDevices(Device* out, int capacity)
{
    std::lock_guard<std::mutex> hold(publishedDevices.lock);
    // A negative capacity counts as 0. With 10 devices published and room for 4, the first 4 are
    // copied and 4 is returned.
    const int count = std::min(std::max(capacity, 0), publishedDevices.count);
    std::copy(publishedDevices.list, publishedDevices.list + count, out);
    return count;
}
