#pragma once
// A device with a parameter memory on the far side of a real request ring, for the page editor's
// tests: 'W' reads are answered from the memory block by block, 'T' writes that await an answer
// are stored and echoed with the device's values. Switches make it refuse (mode byte), echo
// other values, answer with an address it does not know, leave addresses out, cut answers short
// or fall silent.

#include "devicetest.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace paramdevice {

using devicetest::Bytes;

constexpr uint32_t ID = 0x00C20001;
constexpr uint16_t HW = 4660;

class ParamDevice {
public:
    std::map<uint16_t, uint8_t> memory;
    uint8_t readMode = 0;                // the mode byte of read answers; not 0 refuses
    uint8_t writeMode = 0;               // ... of write answers
    std::map<uint16_t, uint8_t> echoes;  // bytes echoed instead of the written ones
    std::set<uint16_t> withheld;         // blocks holding these addresses are left out of answers
    int unknownAnswers = 0;              // the next answers name address 0xFFF0 only
    int cutBy = 0;                       // bytes cut off every answer's end
    bool silent = false;
    std::vector<Bytes> requests;  // every 'W' and 'T' the link handed out

    uint8_t at(uint16_t addr) const
    {
        const auto i = memory.find(addr);
        return i == memory.end() ? 0 : i->second;
    }

    bool answer(const Bytes& p, Bytes& out)
    {
        if (p.size() < 7 || devicetest::idOf(p) != ID || (p[1] != 'W' && p[1] != 'T'))
            return false;
        requests.push_back(p);
        if (silent)
            return false;
        Bytes payload;
        if (p[1] == 'W') {
            payload.push_back(readMode);
            readBlocks(p, 7, payload);
        } else {
            if (p.size() < 8 || !(p[7] & 0x03))
                return false;  // a live write awaits no answer
            payload.push_back(writeMode);
            writeBlocks(p, 8, payload);
        }
        if (unknownAnswers > 0) {
            unknownAnswers--;
            payload = {0, 0xF0, 0xFF, 1, 0};
        }
        for (int i = 0; i < cutBy && payload.size() > 1; i++)
            payload.pop_back();
        out = devicetest::addressed(p[0], p[1], ID, payload);
        return true;
    }

    // The blocks {address, count} of a read request.
    static std::vector<std::pair<uint16_t, uint8_t>> blocksOf(const Bytes& read)
    {
        std::vector<std::pair<uint16_t, uint8_t>> out;
        for (size_t i = 7; i + 3 <= read.size(); i += 3)
            out.push_back({uint16_t(read[i] | read[i + 1] << 8), read[i + 2]});
        return out;
    }

private:
    bool isWithheld(uint16_t addr, uint8_t count) const
    {
        for (uint16_t a : withheld)
            if (a >= addr && a < addr + count)
                return true;
        return false;
    }

    void readBlocks(const Bytes& p, size_t from, Bytes& payload) const
    {
        for (size_t i = from; i + 3 <= p.size(); i += 3) {
            const uint16_t addr = uint16_t(p[i] | p[i + 1] << 8);
            const uint8_t count = p[i + 2];
            if (isWithheld(addr, count))
                continue;
            payload.insert(payload.end(), {p[i], p[i + 1], count});
            for (uint8_t k = 0; k < count; k++)
                payload.push_back(at(uint16_t(addr + k)));
        }
    }

    void writeBlocks(const Bytes& p, size_t from, Bytes& payload)
    {
        for (size_t i = from; i + 3 <= p.size();) {
            const uint16_t addr = uint16_t(p[i] | p[i + 1] << 8);
            const uint8_t count = p[i + 2];
            payload.insert(payload.end(), {p[i], p[i + 1], count});
            for (uint8_t k = 0; k < count && i + 3 + k < p.size(); k++) {
                const uint16_t a = uint16_t(addr + k);
                memory[a] = p[i + 3 + k];
                const auto e = echoes.find(a);
                payload.push_back(e == echoes.end() ? memory[a] : e->second);
            }
            i += 3 + count;
        }
    }
};

// The link with the device listed and active, its automatic traffic off: every pump hands the
// next packet to the device and its answer back, as the host's serial link does in one tick.
struct Line {
    DeviceStruct link;
    ParamDevice device;

    explicit Line(const char* name = "Vario", uint8_t verL = 2, uint8_t verH = 1, uint8_t features = 1)
    {
        for (int i = 0; i < 2; i++)
            link.addDevice(ID, 0, HW, 0, 0, 1, 0, name, verL, verH, features);
        link.autoPoll = false;
    }

    void pump()
    {
        link.updateDevices(20);
        const Bytes p = devicetest::next(link);
        Bytes a;
        if (!p.empty() && device.answer(p, a))
            devicetest::receive(link, a);
    }

    std::vector<Bytes> of(uint8_t type) const
    {
        std::vector<Bytes> out;
        for (const Bytes& r : device.requests)
            if (r[1] == type)
                out.push_back(r);
        return out;
    }
};

}  // namespace paramdevice
