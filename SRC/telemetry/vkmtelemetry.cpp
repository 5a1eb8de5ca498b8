// The VKM decoder: the status watch, the discovery tables and the packet decoding. The reading
// of ./Devices/TELEM.jsn is in vkmtelemetry_load.cpp.

#include "telemetry/vkmtelemetry.h"

#include <cstring>
#include <new>

#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "runtime/telemetry_units.h"
#include "telemetry/devicestruct.h"

namespace {

constexpr int DISCONNECT_SECONDS = 2;
constexpr int STATUS_SECONDS = 3;
constexpr int SHORT_PACKET_WEIGHT = 3;  // the score grows by this many times the time between them

uint32_t readId(const unsigned char* packet)
{
    return uint32_t(packet[0]) | uint32_t(packet[1]) << 8 | uint32_t(packet[2]) << 16
        | uint32_t(packet[3]) << 24;
}

int32_t drained(int32_t score, unsigned short elapsedMs)
{
    return score > int32_t(elapsedMs) ? score - int32_t(elapsedMs) : 0;
}

// The first value byte's address, as a table key.
VKMParam key(uint32_t id, uint8_t pin, uint8_t address)
{
    VKMParam k;
    k.deviceId = id;
    k.pin = pin;
    k.address = address;
    return k;
}

}  // namespace

bool operator<(const VKMParam& key, const VKMParam& entry)
{
    if (key.deviceId != entry.deviceId)
        return key.deviceId < entry.deviceId;
    if (key.pin != entry.pin)
        return key.pin < entry.pin;
    return entry.address != VKM_NAME_ADDRESS && key.address < entry.address;
}

void vkmDeviceName(uint32_t id, char (&name)[VKM_DEVICE_NAME])
{
    static_assert(sizeof(Device::name) < VKM_DEVICE_NAME, "room for the name and its end");
    std::memset(name, 0, VKM_DEVICE_NAME);
    if (const Device* d = deviceSettings.getDeviceById(id))
        std::memcpy(name, d->name, sizeof d->name);
}

VKMTelemetry::~VKMTelemetry()
{
    resetServoStatusFields();
}

// ---- the tables ---------------------------------------------------------------------------------

// Bisects the lazily sorted table. A device-name key goes left of its device's values, where its
// entry stands (the table's own order puts it neither before nor after them, so a plain
// comparison would pass it by and the name entry be appended again with every load).
int VKMTelemetry::findParam(uint32_t id, uint8_t pinNumber, uint8_t address)
{
    if (!params || params->count == 0)
        return -1;
    if (!(params->flags & VECTOR_SORTED))
        params->sort();
    const VKMParam k = key(id, pinNumber, address);
    int low = 0, high = params->count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const VKMParam& e = params->data[mid];
        if (e.deviceId == id && e.pin == pinNumber && e.address == address)
            return mid;
        const bool sameServo = e.deviceId == id && e.pin == pinNumber;
        if (sameServo ? address == VKM_NAME_ADDRESS || k < e : k < e)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

const VKMStatus* VKMTelemetry::findStatus(uint8_t bit)
{
    if (!statuses || statuses->count == 0)
        return nullptr;
    if (!(statuses->flags & VECTOR_SORTED))
        statuses->sort();
    int low = 0, high = statuses->count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const VKMStatus& s = statuses->data[mid];
        if (s.bit == bit)
            return &s;
        if (bit < s.bit)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

void VKMTelemetry::findServoParamAndAppend(const VKMParam& record)
{
    if (!params) {
        params = new (std::nothrow) Vector<VKMParam>();
        if (!params)
            return;
    } else if (findParam(record.deviceId, record.pin, record.address) >= 0) {
        return;
    }
    if (params->append(record) == 0)
        params->flags &= uint8_t(~VECTOR_SORTED);
}

// Repeated loads meet the same statuses again: one already held is not added twice.
void VKMTelemetry::appendStatus(const VKMStatus& status)
{
    if (!statuses) {
        statuses = new (std::nothrow) Vector<VKMStatus>();
        if (!statuses)
            return;
    }
    for (unsigned i = 0; i < statuses->count; i++) {
        const VKMStatus& s = statuses->data[i];
        if (s.bit == status.bit && s.valueAddress == status.valueAddress
            && std::strcmp(s.label.text, status.label.text) == 0)
            return;
    }
    if (statuses->append(status) == 0)
        statuses->flags &= uint8_t(~VECTOR_SORTED);
}

void VKMTelemetry::resetServoStatusFields()
{
    delete params;
    params = nullptr;
    delete statuses;
    statuses = nullptr;
}

void VKMTelemetry::reset()
{
    language[0] = 0;
    deviceName.clear();
    deviceId = 0;
    pin = protocol = statusMask = 0;
    statusCursor = -1;
    statusHoldOff = 0;
    silenceScore = 0;
    sinceShortPacket = 0;
    resetServoStatusFields();
}

void VKMTelemetry::setDiscoveryState(VKMDiscovery state)
{
    reset();
    discovery = state;
    selectedId = 0;
    selectedPin = 0;
}

void VKMTelemetry::discoverDevice(unsigned int id, unsigned char pinNumber)
{
    reset();
    selectedId = id;
    selectedPin = pinNumber;
    discovery = VKM_DISCOVER_ONE;
}

// ---- decoding -----------------------------------------------------------------------------------

// Values are read in address order: each value's size leads to the next address, and the first
// offset without a description, or whose value would run past the payload, ends the decoding.
bool VKMTelemetry::updateValues(const unsigned char* payload, unsigned char length)
{
    if (length == 0 || paramCount() == 0)
        return false;
    unsigned offset = 0;
    while (offset < length) {
        const int i = findParam(deviceId, pin, uint8_t(offset));
        if (i < 0)
            break;
        VKMParam& e = params->data[i];
        const unsigned size = e.flags & VKM_SIZE_MASK;
        if (size == 0 || offset + size > length)
            break;
        std::memset(e.value, 0, sizeof e.value);
        if (size != 3)
            std::memcpy(e.value, payload + offset, size);
        offset += size;
    }
    return offset > 0;
}

int VKMTelemetry::updateBuffer(const unsigned char* packet, unsigned char length, unsigned short elapsedMs)
{
    if (length > PACKET_MAX)
        length = PACKET_MAX;  // never past the link's buffer
    if (discovery == VKM_STATUS_WATCH)
        return checkStatusCode(packet, length, elapsedMs);
    if (length < HEADER)
        return 0;
    deviceId = readId(packet);
    pin = packet[4];
    protocol = packet[5];
    statusMask = packet[6];
    const unsigned char* payload = packet + HEADER;
    const unsigned char size = uint8_t(length - HEADER);

    bool described = true;
    switch (discovery) {
    case VKM_DISCOVER_DEVICES:
        described = findParam(deviceId, pin, VKM_NAME_ADDRESS) >= 0;
        break;
    case VKM_DISCOVER_ONE:
        if (deviceId == selectedId && pin == selectedPin)
            described = findParam(deviceId, pin, 0) >= 0;
        break;
    case VKM_DISCOVER_ALL:
        described = updateValues(payload, size);
        if (described)
            return 0;
        break;
    default:
        break;
    }
    int result = 0;
    if (!described)
        result = loadVKTelemetryProperties();
    updateValues(payload, size);
    return result;
}

// ---- the status watch ---------------------------------------------------------------------------

int VKMTelemetry::checkStatusCode(const unsigned char* packet, unsigned char length, unsigned short elapsedMs)
{
    const bool ignored = config.rxAlarmIgnored();
    sinceShortPacket += elapsedMs;
    if (sinceShortPacket > SHORT_PACKET_CAP)
        sinceShortPacket = SHORT_PACKET_CAP;
    const bool shortPacket = length == SHORT_PACKET || length == SHORT_PACKET + 1;
    if (shortPacket && !ignored) {
        silenceScore += SHORT_PACKET_WEIGHT * sinceShortPacket;
        sinceShortPacket = 0;
    }
    silenceScore = drained(silenceScore, elapsedMs);

    if (statusHoldOff > 0) {
        if (ignored) {
            statusHoldOff = HOLD_OFF_MS;
            return 0;
        }
        statusHoldOff = int16_t(statusHoldOff - (elapsedMs > HOLD_OFF_MS ? HOLD_OFF_MS : elapsedMs));
        if (statusHoldOff > 0)
            return 0;
    }
    if (length >= HEADER)
        return statusCycle(packet, length);
    if (shortPacket)
        return disconnectCheck(packet);
    return 0;
}

int VKMTelemetry::disconnectCheck(const unsigned char* packet)
{
    resetServoStatusFields();
    if (silenceScore <= SILENCE_LIMIT)
        return 0;
    silenceScore = 0;
    sinceShortPacket = 0;
    deviceId = readId(packet);
    pin = packet[4];
    statusHoldOff = int16_t(statusHoldOff + HOLD_OFF_MS);
    String text(*Locale::get(MSG_DEVICE_DISCONNECTED));
    text.append('\n');
    appendDeviceAndPin(text, deviceId, pin);
    StatusLine::setStatusMessage(&text, 0, 0, DISCONNECT_SECONDS);
    return 0;
}

// One set bit of the latched status byte per call, from bit 7 down; a cycle starts with a fresh
// load of the descriptions for the device that sent it.
int VKMTelemetry::statusCycle(const unsigned char* packet, unsigned char length)
{
    int result = 0;
    if (statusCursor < 0) {
        statusMask = packet[6];
        if (statusMask == 0)
            return 0;
        deviceId = readId(packet);
        pin = packet[4];
        protocol = packet[5];
        statusCursor = 7;
        resetServoStatusFields();
        result = loadVKTelemetryProperties();
    }
    if (!statuses)
        return result;  // the cycle stays open until the next reset
    int bit = statusCursor;
    while (bit >= 0 && !(statusMask & (1u << bit)))
        bit--;
    if (bit < 0) {
        statusCursor = -1;
        return result;
    }
    statusCursor = int8_t(bit);
    updateValues(packet + HEADER, uint8_t(length - HEADER));
    if (const VKMStatus* s = findStatus(uint8_t(bit))) {
        showStatus(*s);
        statusHoldOff = int16_t(statusHoldOff + HOLD_OFF_MS);
    }
    statusCursor = int8_t(statusCursor - 1);
    return result;
}

// The status text, every value it quotes (the four value bytes as a signed number), then the
// device and pin.
void VKMTelemetry::showStatus(const VKMStatus& status)
{
    String text(status.label);
    if (status.valueAddress != VKMStatus::NO_VALUE) {
        for (unsigned i = 0; i < paramCount(); i++) {
            const VKMParam& e = params->data[i];
            if (e.address != status.valueAddress)
                continue;
            const int32_t v = int32_t(uint32_t(e.value[0]) | uint32_t(e.value[1]) << 8
                                      | uint32_t(e.value[2]) << 16 | uint32_t(e.value[3]) << 24);
            text.append(", ");
            text.int2string(v, e.decimals, 0, '.', false);
            text.append(e.unit);
        }
    }
    text.append('\n');
    appendDeviceAndPin(text, deviceId, pin);
    const uint8_t voice = status.file[0] ? 0 : status.meaning;
    StatusLine::setStatusMessage(&text, voice, 0, STATUS_SECONDS);
}

// "<name> - Pin <n>", the name only when the link layer knows the device.
void VKMTelemetry::appendDeviceAndPin(String& text, uint32_t id, uint8_t pinNumber)
{
    char name[VKM_DEVICE_NAME];
    const bool opened = Model::startEditingIf();
    vkmDeviceName(id, name);
    if (opened)
        config.model.finishEditing(false);
    if (name[0]) {
        appendStringFromVandrel(text, name);  // the device's own character set
        text.append(" - ");
    }
    text.append(*Locale::get(MSG_PIN));
    text.append(' ');
    text.int2string(pinNumber, 0, 0, '.', false);
}
