#pragma once
// Reading and building device-link packets, within their lengths: the link layer's own helpers.

#include <cstdint>
#include <cstring>

#include "telemetry/devicestruct.h"

// A little-endian u32 at p (the caller has checked the four bytes are there).
inline uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Byte i of a packet of `length` bytes; 0 past its end.
inline uint8_t byteAt(const uint8_t* p, uint8_t length, uint8_t i)
{
    return i < length ? p[i] : 0;
}

// An empty slot, with the retry limit each place that frees one leaves in it.
inline void freeSlot(RequestSlot& slot, uint8_t retryLimit)
{
    slot.state = SLOT_FREE;
    slot.length = 0;
    slot.sent = 0;
    slot.retryLimit = retryLimit;
    slot.code = 0;
}

// [sequence][type][count] and what follows; the caller keeps within the 30 bytes.
struct PacketBuilder {
    uint8_t bytes[RequestSlot::PACKET_MAX] = {};
    uint8_t length = 3;

    PacketBuilder(uint8_t sequence, uint8_t type)
    {
        bytes[0] = sequence;
        bytes[1] = type;
    }
    void put(const uint8_t* data, uint8_t n)
    {
        if (n)
            std::memcpy(bytes + length, data, n);
        length = static_cast<uint8_t>(length + n);
    }
    void putU32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(b, 4);
    }
    // Sets the count byte; the packet's length.
    uint8_t finish()
    {
        bytes[2] = static_cast<uint8_t>(length - 3);
        return length;
    }
};
