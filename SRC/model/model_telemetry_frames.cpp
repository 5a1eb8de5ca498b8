// Telemetry packets of the radio link: alarm letters, the description, data and message frames
// of the sensors, and the VKM values of the model's 16 slots. Every length a packet announces is
// checked against the bytes it holds: nothing is read past the packet.

#include "audio/voice.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "model/sensors.h"
#include "model/telemetry_scramble.h"
#include "runtime/bluetooth.h"
#include "runtime/localecpp.h"
#include "runtime/resultcode.h"
#include "runtime/statusline.h"
#include "runtime/telemetry_units.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"

#include <cstring>

namespace {

// Takes radio packets apart and spreads their content over the model: alarm letters, detected
// sensors and their values, status line messages and the VKM slots. parseTelemetry is the entry:
// it sorts a packet by its first bytes and hands a frame to the description, data or message
// parser. Descriptions build the sensor list, and data frames then update the records known by
// device id and parameter. Device link packets go to deviceSettings first and on to the VKM slots
// when it accepts them. checkVKMTelemetry is a separate path, run once per cycle, that feeds the
// VKM decoder.
constexpr uint8_t KIND_TELEMETRY = 2;
constexpr uint8_t KIND_DEVICE_LINK = 6;
constexpr uint8_t MORSE_MARK = 0x23;  // '#'
constexpr uint8_t FRAME_DESCRIPTION = 0;
constexpr uint8_t FRAME_DATA = 1;
constexpr uint8_t FRAME_MESSAGE = 2;
constexpr uint8_t BODY = 8;  // first byte of a frame's body
constexpr unsigned MAX_DATA_ITEMS = 15;
constexpr unsigned MAX_UNIT = 4;
constexpr unsigned MAX_MESSAGE_TEXT = 17;
constexpr int MESSAGE_CHARS = 31;
constexpr int MESSAGE_SECONDS = 3;
constexpr int LAST_RESULT_CODE = 22;
constexpr uint8_t VKM_PAYLOAD_VALUES = 7;  // payload offset of address 0
constexpr uint8_t VKM_BUFFER = 30;

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool printable(uint8_t c)
{
    return c >= 32 && c <= 126;
}

// The two records of the simulated VKM device that the decoder is fed every 50 cycles.
const uint8_t simulatedVkm[2][22] = {
    {0x11, 0x22, 0x33, 0x44, 0x02, 0x01, 0x00, 0x98, 0x01, 0x02, 0x00,
     0x32, 0x00, 0x78, 0x00, 0x64, 0x00, 0x50, 0x00, 0x32, 0x00, 0x0A},
    {0x11, 0x22, 0x33, 0x44, 0x01, 0x01, 0x00, 0x98, 0x01, 0x02, 0x06,
     0x00, 0x06, 0x00, 0x78, 0x00, 0x64, 0x00, 0x50, 0x00, 0x32, 0x00},
};
// Three more than a record holds: checkVKMTelemetry clears the buffer before copying a record, so
// the last three bytes the decoder gets are zero.
constexpr uint8_t SIMULATED_VKM_LENGTH = 25;

// One value of a data frame.
struct DataItem {
    uint8_t param = 0;
    uint8_t type = 0;
    int32_t value = 0;
    uint8_t decimals = 0;
    uint8_t length = 0;  // header, parameter and value bytes
};

// Bytes of a value by its type.
uint8_t valueBytes(uint8_t type)
{
    if (type == 0)
        return 1;
    if (type <= 3)
        return 2;
    if (type <= 7)
        return 3;
    if (type <= 11)
        return 4;
    return 5;
}

// A value of `bits` value bits, two decimal bits above them and the sign bit on top.
void decodeSigned(uint32_t raw, unsigned bits, DataItem* item)
{
    // The value is two's complement, with its sign bit moved above the decimals. With 13 bits, raw
    // 0xBFFB has low bits 0x1FFB, decimals 1 and bit 15 set; filling the bits above the mask gives
    // -5, which reads as -0.5.
    const uint32_t mask = (1u << bits) - 1;
    uint32_t v = raw & mask;
    if (raw & (1u << (bits + 2)))
        v |= ~mask;
    item->value = static_cast<int32_t>(v);
    item->decimals = static_cast<uint8_t>((raw >> bits) & 0x03);
}

// Decodes the item at q[pos]; false when it passes the packet's end.
bool decodeItem(const uint8_t* q, unsigned n, unsigned pos, DataItem* item)
{
    // This byte is read unchecked, so pos must be below n; the bound in parseData sees to that.
    const uint8_t header = q[pos];
    item->type = header & 0x0F;
    item->param = header >> 4;
    unsigned at = pos + 1;
    // Parameters 1 to 15 fit into the high nibble; 0 there means that the number follows in a byte
    // of its own. 0x21 is parameter 2 of type 1, while 0x01 0x14 is parameter 20 of type 1.
    if (item->param == 0) {
        if (at >= n)
            return false;
        item->param = q[at++];
    }
    const uint8_t size = valueBytes(item->type);
    if (at + size > n)
        return false;
    item->length = static_cast<uint8_t>(at + size - pos);
    uint32_t raw = 0;
    for (unsigned i = 0; i < size && i < 4; i++)
        raw |= uint32_t(q[at + i]) << (8 * i);
    // Up to four bytes, the value has three bits less than its bytes hold, for the sign and the
    // decimals. A five-byte value fills raw completely and carries its decimals in the fifth byte.
    switch (size) {
    case 1:
        decodeSigned(raw, 5, item);
        break;
    case 2:
        // Types 2 and 3 also take two bytes but give 0 here. Their length is already set, so the
        // items after them are still found.
        if (item->type == 1)
            decodeSigned(raw, 13, item);
        else
            item->value = item->decimals = 0;
        break;
    case 3:
        decodeSigned(raw, 21, item);
        break;
    case 4:
        decodeSigned(raw, 29, item);
        break;
    default:
        item->value = static_cast<int32_t>(raw);
        item->decimals = (q[at + 4] >> 5) & 0x03;
        break;
    }
    return true;
}

// The value of a slot's width from the payload into the slot; false for a width it cannot read.
bool readSlotValue(VKMParam& slot, const uint8_t* at)
{
    const uint8_t width = slot.flags & VKM_SIZE_MASK;
    // Clearing first leaves no old bytes above a value narrower than the slot. A width that cannot
    // be read leaves the slot at zero.
    std::memset(slot.value, 0, sizeof slot.value);
    if (width != 1 && width != 2 && width != 4)
        return false;
    std::memcpy(slot.value, at, width);
    return true;
}

}  // namespace

bool Model::telemetryPairing() const
{
    return (alarmFlags & (ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2)) || (radioFlags & RADIO_PAIRING900);
}

void Model::parseTelemetry(const unsigned char* p, unsigned char n)
{
    // While pairing runs, packets are neither parsed nor passed on to Lua and Bluetooth.
    if (!p || n < 2 || telemetryPairing())
        return;
    uint8_t copy[256];
    const uint8_t* q = p;
    if (p[0] == KIND_DEVICE_LINK) {
        if (deviceSettings.receivePacket(p + 1, static_cast<uint8_t>(n - 1)) && n > 4) {
            // The payload starts at p[4], and the smaller of the announced and the present length
            // counts: with n = 14 and p[3] = 20, it is 10.
            const uint8_t present = static_cast<uint8_t>(n - 4);
            const uint8_t length = p[3] < present ? p[3] : present;
            if (length > VKM_PAYLOAD_VALUES - 1)
                parseVKMTelPacket(p + 4, length);
        }
    } else if (p[0] == KIND_TELEMETRY && (p[1] & 0x0F) != 0x0F) {
        if (n >= 4 && p[2] == MORSE_MARK) {
            morseAlarm = p[3];
        } else if (n >= 4) {
            varioAlarm = p[3];
            varioAlarmTimeout = 0;
        }
    } else if (p[0] == KIND_TELEMETRY && n >= 7) {
        // The low six bits count the bytes after the first three, so a frame of 20 bytes announces
        // 17. A mismatch drops the packet before Lua and Bluetooth get it.
        if ((p[2] & 0x3F) + 3 != n)
            return;
        if (p[4] != TELEMETRY_PLAIN_MARKER) {
            // Unscrambling works in place, so it is done on a copy and the caller's packet stays
            // as received. The copy has room for the largest n an unsigned char can hold.
            std::memcpy(copy, p, n);
            unscrambleTelemetry(copy, n);
            q = copy;
        }
        const uint32_t id = readU32(q + 3);
        switch (q[2] >> 6) {
        case FRAME_DESCRIPTION:
            parseDescription(q, n, id);
            break;
        case FRAME_DATA:
            parseData(q, n, id);
            break;
        case FRAME_MESSAGE:
            parseMessage(q, n, id);
            break;
        default:
            break;
        }
    }
    // Lua and Bluetooth get the plain copy where one was made. A frame that its parser turned down
    // is passed on as well.
    Lua::publishZTStream(q, n);
    ESP_BLE_SendTelem(q, n);
}

void Model::parseDescription(const uint8_t* q, uint8_t n, uint32_t id)
{
    if (n < 11)
        return;
    // The label length is in the high five bits, the unit length in the low three. 0x2B means 5
    // label and 3 unit characters, which needs n of at least 18.
    const unsigned labelLength = q[9] >> 3;
    const unsigned unitLength = (q[9] & 0x07) < MAX_UNIT ? (q[9] & 0x07) : MAX_UNIT;
    if (10 + labelLength + unitLength > n)
        return;
    Telemetry record(id, q[8]);
    for (unsigned i = 0; i < labelLength; i++) {
        // One bad character discards the whole description; the sensor list has not been touched
        // yet.
        if (!printable(q[10 + i]))
            return;
        record.label[i] = static_cast<char>(q[10 + i]);
    }
    for (unsigned i = 0; i < unitLength; i++) {
        const uint8_t c = q[10 + labelLength + i];
        if (!printable(c) && c != 0xB0 && c != 0xDF)
            return;
        record.unit[i] = static_cast<char>(c);
    }
    int index = -1;
    Telemetry* stored = getTelemetryByIdPtr(id, record.param, &index);
    if (!stored) {
        ConvertUnitLabels(&record);
        if (telemDetect.count < MAX_SENSORS && telemDetect.append(record) == 0)
            telemDetect.sort();
        return;
    }
    if (record.param == 0)
        return;
    // ageTelemetry sets this flag once it has translated the stored label. The received label
    // needs the same translation, or the comparison below would differ each time and remove the
    // device.
    if (stored->flags & 0x40)
        globalVoice.translateLabel(record.label);
    // Another label under a known parameter means that the device's records are out of date. They
    // all go, and later descriptions build them anew.
    if (std::strncmp(stored->label, record.label, sizeof record.label) != 0)
        removeTelemetryDevice(id);
}

void Model::removeTelemetryDevice(uint32_t id)
{
    // Closes the gaps in place and keeps the order: removing A from A B A C moves B and C to the
    // front, then cuts the two entries left at the end.
    unsigned kept = 0;
    for (unsigned i = 0; i < telemDetect.count; i++) {
        if (telemDetect.data[i].id == id)
            continue;
        if (kept != i)
            telemDetect.data[kept] = telemDetect.data[i];
        ++kept;
    }
    while (telemDetect.count > kept)
        telemDetect.removeLast();
}

void Model::parseData(const uint8_t* q, uint8_t n, uint32_t id)
{
    if (n < 10 || config.loggingStatus == LOGGING_OFF)
        return;
    // With the length matched to n, BODY + bound is n - 1, so no item starts on the frame's last
    // byte. The minimum of 10 bytes keeps the unsigned subtraction from wrapping.
    const unsigned bound = static_cast<unsigned>(q[2] & 0x3F) - 6;
    unsigned offset = 0;
    for (unsigned items = 0; items < MAX_DATA_ITEMS && offset < bound; items++) {
        DataItem item;
        if (!decodeItem(q, n, BODY + offset, &item))
            return;
        // Advance before the lookup: an item of an unknown sensor must be stepped over too.
        offset += item.length;
        if (Telemetry* t = getTelemetryByIdPtr(id, item.param, nullptr))
            t->setValue(item.type, item.value, item.decimals);
    }
}

void Model::parseMessage(const uint8_t* q, uint8_t n, uint32_t id)
{
    if (n < 11)
        return;
    const uint8_t messageType = q[8];
    const uint8_t messageClass = q[9] >> 5;
    // 0x54 in q[9] is class 2 with 20 characters; the text is cut to 17, and n must be at least
    // 27.
    const unsigned length = (q[9] & 0x1F) < MAX_MESSAGE_TEXT ? (q[9] & 0x1F) : MAX_MESSAGE_TEXT;
    if (10 + length > n)
        return;
    // The extra zero byte ends a text of full length; the device name below is ended the same way.
    char text[MAX_MESSAGE_TEXT + 1] = {};
    std::memcpy(text, q + 10, length);
    // The device's texts are in its 8-bit character set; the status line takes UTF-8. The text
    // is only ever an argument, never a format.
    String line;
    if (const Device* device = deviceSettings.getDeviceById(id)) {
        char name[sizeof device->name] = {};
        std::memcpy(name, device->name, sizeof name - 1);
        appendStringFromVandrel(line, name);
        line.append(": ");
    }
    appendStringFromVandrel(line, text);
    String shown;
    line.utfSubstringAt(&shown, 0, MESSAGE_CHARS);
    StatusLine::setStatusMessage(&shown, messageClass, messageType, MESSAGE_SECONDS);
}

void Model::parseVKMTelPacket(const unsigned char* payload, unsigned char length)
{
    if (!payload || length < VKM_PAYLOAD_VALUES)
        return;
    const uint32_t id = readU32(payload);
    // The search goes on after a match, as several slots can take values from different addresses
    // of one packet.
    for (VKMParam& slot : vkmData) {
        const uint8_t width = slot.flags & VKM_SIZE_MASK;
        if (slot.deviceId != id || slot.pin != payload[4] || slot.protocol != payload[5])
            continue;
        // A slot at address 4 with width 2 needs a payload of 13 bytes; in a shorter one it keeps
        // its old value and age.
        if (length < VKM_PAYLOAD_VALUES + slot.address + width)
            continue;
        if (readSlotValue(slot, payload + VKM_PAYLOAD_VALUES + slot.address)) {
            // This is the slot's age, which ageTelemetry counts up each cycle; 0 means just
            // received.
            slot.dataMarker = 0;
            slot.flags |= VKM_FRESH;
        }
        if (width >= 3)
            continue;
        const int16_t v = static_cast<int16_t>(slot.getValue());
        // Both at 0 stands for no extremes yet. A first value of 120 sets both; 90 after it lowers
        // the minimum alone.
        if (slot.minimum == 0 && slot.maximum == 0) {
            slot.minimum = slot.maximum = v;
        } else {
            if (v < slot.minimum)
                slot.minimum = v;
            if (v > slot.maximum)
                slot.maximum = v;
        }
    }
}

VKMTelemetry* Model::getVKMTelemetry()
{
    return &vkmtelemetrydb;
}

VKMParam* Model::getVKMTelemetryParam(unsigned char slot)
{
    return slot < VKM_SLOTS ? &vkmData[slot] : nullptr;
}

VKMParam* Model::findVKMTelemetryParam(const VKMParam& param)
{
    // Protocol and width are not compared, unlike the protocol in parseVKMTelPacket; the first
    // match wins.
    for (VKMParam& slot : vkmData) {
        if (slot.deviceId == param.deviceId && slot.pin == param.pin && slot.address == param.address)
            return &slot;
    }
    return nullptr;
}

bool Model::setVKMTelemetryParam(unsigned char slot, const VKMParam& param)
{
    if (slot >= VKM_SLOTS)
        return false;
    // Replaces the whole slot, so value, extremes and flags are also those of param.
    vkmData[slot] = param;
    return true;
}

void Model::checkVKMTelemetry(short elapsedMs)
{
    uint8_t buffer[VKM_BUFFER] = {};
    uint8_t length = 0;
    uint8_t flag = 0;
    // Model access may already be held by the caller; it is given back only if it was taken here,
    // and with false because reading is no edit.
    const bool opened = startEditingIf();
    if (!deviceSettings.getVKMTelemetry(buffer, &length, &flag))
        length = 0;
    if (opened)
        finishEditing(false);

    vkmSimulationCount = static_cast<uint8_t>((vkmSimulationCount + 1) % 50);
    // Each record comes once in 50 calls, 25 calls apart: the second at count 25, the first at 0.
    if (vkmSimulationCount == 0 || vkmSimulationCount == 25) {
        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, simulatedVkm[vkmSimulationCount ? 1 : 0], sizeof simulatedVkm[0]);
        length = SIMULATED_VKM_LENGTH;
    }
    const unsigned short elapsed = elapsedMs > 0 ? static_cast<unsigned short>(elapsedMs) : 0;
    // Called with length 0 too, so the decoder learns of the elapsed time in cycles without a
    // packet.
    const int r = vkmtelemetrydb.updateBuffer(buffer, length, elapsed);
    if (r > 0 && r <= LAST_RESULT_CODE)
        StatusLine::setStatusMessage(Locale::get(resultMessage(r)), MESSAGE_SECONDS);
}
