// Answers from the devices: matched to their request by the sequence byte and kept for the
// requester, consumed here (telemetry frames, identifications) or stored as the VKM stream.
// Nothing is read past the bytes received.

#include "telemetry/devicestruct.h"

#include "model/config.h"
#include "model/model.h"
#include "telemetry/devicepacket.h"

#include <cstring>

namespace {

constexpr uint8_t IDENTIFICATION_MIN = 12;
constexpr uint8_t NAME_AT = 11;
constexpr uint8_t NAME_LENGTH = 12;

// The answer takes the slot's place, kept for its requester.
void keepAnswer(RequestSlot& slot, const uint8_t* p, uint8_t length)
{
    std::memcpy(slot.packet, p, length);
    slot.length = length;
    slot.state = SLOT_ANSWERED;
    slot.sent = 0;
    slot.retryLimit = 255;
}

}  // namespace

bool DeviceStruct::receivePacket(const uint8_t* p, uint8_t length)
{
    if (!p || length < 2 || length > RequestSlot::PACKET_MAX)
        return false;
    if (length != 2 && p[0] == 0 && p[1] == DEVICE_VKM_STREAM) {
        const uint8_t n = p[2];
        if (n > length - 3)
            return false;  // a count past the bytes received
        std::memcpy(vkmBuffer.packet, p + 3, n);
        vkmBuffer.length = n;
        vkmBuffer.state = SLOT_ANSWERED;
        return true;
    }
    RequestSlot* slot = nullptr;
    for (RequestSlot& s : requestSlots) {
        if (s.state != SLOT_FREE && s.length != 0 && s.packet[0] == p[0]) {
            slot = &s;
            break;
        }
    }
    if (!slot)
        return false;
    if (slot->code != 0) {
        keepAnswer(*slot, p, length);
        codeAnswers = true;
        return false;
    }
    if (slot->state != SLOT_QUEUED || length < 3)
        return false;
    switch (p[1]) {
    case DEVICE_TELEMETRY:
        freeSlot(*slot, 255);
        answerTelemetry(p, length);
        break;
    case DEVICE_IDENTIFY: {
        // The request tells whether this answers the probe of an extension port.
        uint8_t request[RequestSlot::PACKET_MAX];
        const uint8_t requestLength = slot->length;
        std::memcpy(request, slot->packet, requestLength);
        freeSlot(*slot, 0);
        processIdentification(p, length, request, requestLength);
        break;
    }
    case DEVICE_WRITE:
    case DEVICE_READ:
        answerReadWrite(*slot, p, length);
        break;
    case DEVICE_FILE_DATA:
    case DEVICE_FILE_ACK:
    case DEVICE_FILE_ERROR:
    case DEVICE_FILE_DELETE:
    case DEVICE_FILE_PROGRESS:
        keepAnswer(*slot, p, length);
        break;
    default:
        freeSlot(*slot, 0);
        break;
    }
    return false;
}

// A telemetry answer: its frame (cut to the bytes received) goes to the model; an active device
// that sent it has answered.
void DeviceStruct::answerTelemetry(const uint8_t* p, uint8_t length)
{
    if (length <= 5)
        return;
    if (length >= 9) {
        const uint32_t sender = readU32(p + 5);
        for (uint16_t i = 0; i < devices.count; i++)
            if (devices.data[i].state == DEVICE_ACTIVE && devices.data[i].id == sender)
                devices.data[i].presenceCount = 0;
    }
    const uint8_t present = static_cast<uint8_t>(length - 3);
    const uint8_t n = p[2] < present ? p[2] : present;
    uint8_t frame[RequestSlot::PACKET_MAX] = {2};
    std::memcpy(frame + 1, p + 3, n);
    config.model.parseTelemetry(frame, static_cast<uint8_t>(n + 1));
}

// A 'T' or 'W' answer must repeat the request's header and id; a write that asked for an
// acknowledgement only is done with it, anything else is kept.
void DeviceStruct::answerReadWrite(RequestSlot& slot, const uint8_t* p, uint8_t length)
{
    slot.packet[2] = p[2];
    if (length < 7 || slot.length < 7 || std::memcmp(slot.packet, p, 7) != 0) {
        slot.state = SLOT_FREE;
        return;
    }
    const uint32_t id = readU32(p + 3);
    for (uint16_t i = 0; i < devices.count; i++)
        if (devices.data[i].id == id)
            devices.data[i].presenceCount = 0;
    const bool ackOnly = slot.packet[1] == DEVICE_WRITE && (byteAt(slot.packet, slot.length, 7) & 0x03) == 1;
    if (ackOnly)
        slot.state = SLOT_FREE;
    else
        keepAnswer(slot, p, length);
}

// An identification record lists or updates its device, and the device's extension ports get
// their entries. Fields the count announces past the bytes received read as 0.
void DeviceStruct::processIdentification(const uint8_t* p, uint8_t length, const uint8_t* request,
                                         uint8_t requestLength)
{
    if (length < IDENTIFICATION_MIN || p[2] >= length)
        return;
    const uint8_t n = p[2];
    const uint32_t id = readU32(p + 3);
    const uint16_t hw = static_cast<uint16_t>(p[7] | p[8] << 8);
    const uint8_t protocol = p[9];
    const uint8_t cntExt = p[10];
    char name[NAME_LENGTH + 1] = {};
    for (uint8_t i = 0; i < NAME_LENGTH && NAME_AT + i < length; i++)
        name[i] = static_cast<char>(p[NAME_AT + i]);
    const uint8_t verL = n >= 22 ? byteAt(p, length, 23) : 0;
    const uint8_t verH = n >= 22 ? byteAt(p, length, 24) : 0;
    const uint8_t features = n >= 23 ? byteAt(p, length, 25) : 0;
    uint32_t parent = 0;
    uint8_t port = 0;
    // Only a presence poll carries a port in byte 7; in a read or write it is payload.
    if (requestLength >= 8 && request[1] == DEVICE_PRESENCE && request[7] != 0
        && readU32(request + 3) != id) {
        parent = readU32(request + 3);
        port = request[7];
    }
    if (addDevice(id, 0, hw, parent, port, protocol, cntExt, name, verL, verH, features) != 0)
        return;
    for (uint8_t extension = 1; extension <= cntExt && extension != 0; extension++)
        if (addDevice(0, 0, 0, id, extension, 0, 0, nullptr, 0, 0, 0) != 0)
            break;
}
