#pragma once
// Packets for the device layer's tests, and the steps of the link as the serial link takes them.

#include "telemetry/devicestruct.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace devicetest {

using Bytes = std::vector<uint8_t>;

// [sequence][type][count][id][payload], the count as the bytes after the header.
inline Bytes addressed(uint8_t sequence, uint8_t type, uint32_t id, const Bytes& payload = {})
{
    Bytes p = {
        sequence,         type, uint8_t(4 + payload.size()), uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16),
        uint8_t(id >> 24)};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

inline Bytes plain(uint8_t sequence, uint8_t type, const Bytes& payload = {})
{
    Bytes p = {sequence, type, uint8_t(payload.size())};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// An identification record: the 11-byte head, the name as given (no padding), then `tail`; the
// count byte as given.
inline Bytes identification(uint8_t sequence, uint8_t count, uint32_t id, uint16_t hw, uint8_t ports,
                            const Bytes& name, const Bytes& tail = {})
{
    Bytes p = {sequence,
               '@',
               count,
               uint8_t(id),
               uint8_t(id >> 8),
               uint8_t(id >> 16),
               uint8_t(id >> 24),
               uint8_t(hw),
               uint8_t(hw >> 8),
               1,
               ports};
    p.insert(p.end(), name.begin(), name.end());
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
}

// The full 26-byte record with the name NUL-padded to 12 and versions and features.
inline Bytes fullIdentification(uint8_t sequence, uint32_t id, uint16_t hw, uint8_t ports, const char* name,
                                uint8_t verL = 1, uint8_t verH = 2, uint8_t features = 5)
{
    Bytes n(12, 0);
    for (size_t i = 0; name[i] && i < 12; i++)
        n[i] = uint8_t(name[i]);
    return identification(sequence, 23, id, hw, ports, n, {verL, verH, features});
}

// The next packet the link hands out (empty when none).
inline Bytes next(DeviceStruct& d)
{
    uint8_t n = 0;
    const uint8_t* p = d.getBufferNext(&n);
    // Sized first: a copy from the pointer range made GCC's optimiser warn of a free of a
    // non-heap object on a path that never runs.
    Bytes out(p ? n : 0);
    if (!out.empty())
        std::memcpy(out.data(), p, out.size());
    return out;
}

inline bool receive(DeviceStruct& d, const Bytes& p)
{
    return d.receivePacket(p.data(), uint8_t(p.size()));
}

inline uint32_t idOf(const Bytes& p)
{
    return p.size() >= 7 ? uint32_t(p[3]) | uint32_t(p[4]) << 8 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 24
                         : 0;
}

// A device layer without its own traffic.
struct Quiet : DeviceStruct {
    Quiet() { autoPoll = false; }
};

}  // namespace devicetest
