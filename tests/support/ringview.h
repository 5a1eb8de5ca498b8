#pragma once
// What the device layer's request ring holds, read through its public fields, for the tests of
// its requesters: the requests waiting, in the order the link hands them out.

#include "telemetry/devicestruct.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

namespace ringview {

using Bytes = std::vector<uint8_t>;

struct Queued {
    Bytes packet;
    uint8_t retryLimit = 0;
    uint8_t sent = 0;
    uint64_t code = 0;
};

// The queued requests from `head` on, wrapping: the order getBufferNext serves them.
inline std::vector<Queued> queued(const DeviceStruct& link = deviceSettings)
{
    std::vector<Queued> out;
    for (uint8_t i = 0; i < DeviceStruct::SLOTS; i++) {
        const RequestSlot& s = link.requestSlots[(link.head + i) % DeviceStruct::SLOTS];
        if (s.state == SLOT_QUEUED && s.length)
            out.push_back({Bytes(s.packet, s.packet + s.length), s.retryLimit, s.sent, s.code});
    }
    return out;
}

// One queued 'T' write, as its requester made it.
struct Write {
    uint32_t device = 0;
    std::vector<int> items;
    int retry = 0;
    int mode = 0;
    bool operator==(const Write& o) const
    {
        return device == o.device && items == o.items && retry == o.retry && mode == o.mode;
    }
};

inline void PrintTo(const Write& w, std::ostream* os)
{
    *os << "device " << w.device << " retry " << w.retry << " mode " << w.mode << " [";
    for (int b : w.items)
        *os << ' ' << b;
    *os << " ]";
}

inline std::vector<Write> writes(const DeviceStruct& link = deviceSettings)
{
    std::vector<Write> out;
    for (const Queued& q : queued(link)) {
        const Bytes& p = q.packet;
        if (p.size() < 8 || p[1] != 'T')
            continue;
        const uint32_t id
            = uint32_t(p[3]) | uint32_t(p[4]) << 8 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 24;
        out.push_back({id, std::vector<int>(p.begin() + 8, p.end()), q.retryLimit, p[7]});
    }
    return out;
}

// Takes every free slot with an unaddressed filler ('Q'), so the next request is refused; the
// fillers' sequence bytes, in ring order.
inline Bytes fillRing(DeviceStruct& link = deviceSettings)
{
    Bytes sequences;
    for (uint8_t s = link.sequence; link.addGeneralBufferCommand('Q', nullptr, 0, 0, 1, 0); s = link.sequence)
        sequences.push_back(s);
    return sequences;
}

// Frees the slot of the request with this sequence byte, as an answer of another letter does.
inline void freeBySequence(uint8_t sequence, DeviceStruct& link = deviceSettings)
{
    const uint8_t answer[3] = {sequence, 'Q', 0};
    link.receivePacket(answer, 3);
}

// Catchers: coded requests with chosen sequence bytes. The device layer keeps any answer to a
// coded request whole, so the packets that reach it can be read back by their sequence byte.
// Each goes out once (limit 0) and then waits, timed out, for a late answer. The sequence
// counter is left at `next`, away from the caught bytes.
inline void catchAnswers(std::initializer_list<uint8_t> sequences, uint8_t next = 0x80,
                         DeviceStruct& link = deviceSettings)
{
    for (uint8_t s : sequences) {
        link.sequence = s;
        link.addGeneralBufferCommand('Q', nullptr, 0, 0, 0, 0x100u + s);
    }
    link.sequence = next;
}

// What the catchers caught, by sequence byte; the catchers are gone afterwards.
inline std::map<uint8_t, Bytes> caughtAnswers(DeviceStruct& link = deviceSettings)
{
    std::map<uint8_t, Bytes> out;
    uint64_t code = 0;
    uint8_t packet[RequestSlot::PACKET_MAX];
    uint8_t n = 0;
    while (link.getResponseWithCode(&code, packet, &n))
        if (n)
            out[uint8_t(code - 0x100)] = Bytes(packet, packet + n);
    link.resetWithCode();
    return out;
}

}  // namespace ringview
