/*
 * Packs parameters into the address blocks of one request and unpacks the blocks of an answer into
 * the same parameters. A builder is started per request and fed until add refuses; only a
 * parameter that begins where the last block ends shares its header, so the order of feeding
 * matters. takeAnswer looks each address up in the settings and either stores the bytes or
 * compares them with the stored value. Both directions use one unsigned 32-bit form.
 */
#include "telemetry/deviceexchange.h"

#include <cstring>

#include "telemetry/devicesettings.h"

namespace DeviceExchange {

namespace {

uint32_t rawValue(const DevParam& p)
{
    // Narrow values pass through their unsigned type so the sign is not extended: an int8 of -1
    // gives 0xFF, just what readLittleEndian builds from its one byte.
    switch (p.size) {
    case 1:
        return uint8_t(p.value.i8);
    case 2:
        return uint16_t(p.value.i16);
    case 3:
        return 0;
    default:
        break;
    }
    uint32_t v = 0;
    std::memcpy(&v, p.value.bytes, sizeof v);  // a float's bytes as stored
    return v;
}

uint32_t readLittleEndian(const uint8_t* data, uint8_t size)
{
    uint32_t v = 0;
    for (uint8_t i = 0; i < size && i < 4; i++)
        v |= uint32_t(data[i]) << (8 * i);
    return v;
}

void storeValue(DevParam& p, const uint8_t* data)
{
    const uint32_t v = readLittleEndian(data, p.size);
    switch (p.size) {
    case 1:
        p.value.i8 = int8_t(uint8_t(v));
        break;
    case 2:
        p.value.i16 = int16_t(uint16_t(v));
        break;
    case 3:
        p.value.i32 = 0;
        break;
    default:
        std::memcpy(p.value.bytes, &v, sizeof v);
        break;
    }
    // A value already valid and not requested again leaves PARAM_CHANGED as it was; a first or
    // requested one sets it.
    const bool wasShown = (p.flags & PARAM_VALID) && !(p.flags & PARAM_READ_REQUESTED);
    if (!wasShown)
        p.flags |= PARAM_CHANGED;
    p.flags = uint8_t((p.flags & ~(PARAM_MODIFIED | PARAM_READ_REQUESTED)) | PARAM_VALID);
}

void confirmValue(DevParam& p, const uint8_t* data)
{
    // A mismatch leaves PARAM_MODIFIED set. Size 3 is confirmed without a comparison, since
    // rawValue gives 0 for it.
    if (p.size == 3 || readLittleEndian(data, p.size) == rawValue(p))
        p.flags &= uint8_t(~PARAM_MODIFIED);
}

}  // namespace

void valueBytes(const DevParam& p, uint8_t* out)
{
    const uint32_t v = rawValue(p);
    for (uint8_t i = 0; i < p.size && i < 4; i++)
        out[i] = uint8_t(v >> (8 * i));
}

void RequestBuilder::start(bool isWrite, uint8_t byteLimit)
{
    write = isWrite;
    limit = byteLimit > REQUEST_LIMIT ? REQUEST_LIMIT : byteLimit;
    length = 0;
    countedBytes = 0;
    blockStart = 0;
    blockEnd = 0;
}

bool RequestBuilder::add(const DevParam& p)
{
    const uint8_t size = p.size;
    // With a block at address 10 of count 2, a 4-byte parameter at 12 raises the count to 6 and
    // costs 4 bytes, not 7.
    if (length > 0 && p.addr == blockEnd && bytes[blockStart + 2] + size <= 255
        && countedBytes + size <= limit) {
        bytes[blockStart + 2] = uint8_t(bytes[blockStart + 2] + size);
        countedBytes = uint8_t(countedBytes + size);
        if (write) {
            valueBytes(p, bytes + length);
            length = uint8_t(length + size);
        }
        blockEnd = uint16_t(p.addr + size);
        return true;
    }
    // Refused before anything is changed, so the request built so far can still be sent.
    if (countedBytes + BLOCK_HEADER + size > limit)
        return false;
    blockStart = length;
    bytes[length++] = uint8_t(p.addr);
    bytes[length++] = uint8_t(p.addr >> 8);
    bytes[length++] = size;
    countedBytes = uint8_t(countedBytes + BLOCK_HEADER + size);
    if (write) {
        valueBytes(p, bytes + length);
        length = uint8_t(length + size);
    }
    blockEnd = uint16_t(p.addr + size);
    return true;
}

AnswerResult takeAnswer(DeviceSettings& settings, const uint8_t* data, uint8_t length, bool verify)
{
    AnswerResult result;
    unsigned pos = 0;
    while (data && pos + BLOCK_HEADER <= length) {
        uint16_t addr = uint16_t(data[pos] | data[pos + 1] << 8);
        const unsigned count = data[pos + 2];
        pos += BLOCK_HEADER;
        for (unsigned consumed = 0; consumed < count;) {
            DevParam* p = settings.getDeviceParamByAddr(addr);
            if (!p) {
                result.unknownAddress = true;
                return result;
            }
            // A size of 0 would never advance the walk, and a value cut off by the end of the
            // answer is not taken.
            if (p->size == 0 || pos + p->size > length)
                return result;
            verify ? confirmValue(*p, data + pos) : storeValue(*p, data + pos);
            result.taken++;
            addr = uint16_t(addr + p->size);
            consumed += p->size;
            pos += p->size;
        }
    }
    return result;
}

}  // namespace DeviceExchange
