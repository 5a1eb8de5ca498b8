#pragma once
// A device with a file store on the far side of a real request ring, for the file-transfer tests:
// each step runs the transfer, hands the link's next packet to the device and its answer to
// receivePacket, as the host's serial link does within one tick. Switches make the device refuse,
// number a block wrongly, end lists and files either way, fall silent, or send more than it lists.

#include "devicetest.h"
#include "model/config.h"
#include "telemetry/deviceftp.h"
#include "tempuserdir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ftpdevice {

using devicetest::Bytes;

constexpr uint32_t ID = 0x00C10001;
constexpr uint32_t FOLDER = 0x80000000u;

struct Entry {
    std::string name;
    Bytes data;
    bool folder = false;
    int64_t listedSize = -1;  // the size the list announces; -1: the data's
};

class FileDevice {
public:
    std::vector<Entry> entries;
    bool endf = false;          // ends lists and files with [k]"ENDF", else with [k] alone
    bool refuse = false;        // answers 'b' and 'c' with 'f'
    int wrongBlockAt = 0;       // the n-th block (1-based) carries the next number
    int silentAfter = -1;       // answers nothing once this many answers went out
    bool unterminated = false;  // list entries without their NUL
    uint8_t deleteStatus = 0;
    uint8_t finishStatus = 0;
    uint8_t ackOffset = 0;  // added to the number of each acknowledgement of a written block

    std::vector<Bytes> requests;  // everything the link handed out
    Bytes written;                // the data of the file being written
    std::string writtenName;
    bool writeEnded = false;
    std::vector<uint8_t> writeNumbers;  // block numbers of the written blocks

    bool answer(const Bytes& p, Bytes& out)
    {
        requests.push_back(p);
        if (p.size() < 3 || (silentAfter >= 0 && answers >= silentAfter))
            return false;
        out.clear();
        const uint8_t s = p[0];
        const bool ours = devicetest::idOf(p) == ID;
        switch (p[1]) {
        case 'a':
            if (ours)
                startBlocks(LISTING, s, out);
            break;
        case 'b':
            if (ours && refuse)
                out = devicetest::plain(s, 'f');
            else if (ours)
                startRead(textAt(p), s, out);
            break;
        case 'c':
            if (ours) {
                out = refuse ? devicetest::plain(s, 'f') : devicetest::plain(s, 'e', {1});
                writtenName = textAt(p);
                written.clear();
            }
            break;
        case 'd':
            if (p.size() >= 4) {
                writeNumbers.push_back(p[3]);
                written.insert(written.end(), p.begin() + 4, p.end());
                writeEnded = p.size() == 4;
                out = devicetest::plain(s, 'e', {uint8_t(p[3] + ackOffset)});
            }
            break;
        case 'e':
            nextBlock(s, out);
            break;
        case 'g':
            if (ours) {
                out = devicetest::addressed(s, 'g', ID, {deleteStatus});
                const std::string name = textAt(p);
                for (size_t i = 0; deleteStatus == 0 && i < entries.size(); i++)
                    if (entries[i].name == name)
                        entries.erase(entries.begin() + long(i));
            }
            break;
        case 'h':
            if (ours)
                out = devicetest::addressed(s, 'h', ID, {finishStatus});
            break;
        default:
            break;
        }
        if (!out.empty())
            answers++;
        return !out.empty();
    }

private:
    enum Transfer { NONE, LISTING, READING };
    Transfer transfer = NONE;
    size_t index = 0;  // next entry or block, 0-based
    const Bytes* file = nullptr;
    int answers = 0;

    static std::string textAt(const Bytes& p)
    {
        std::string s;
        for (size_t i = 7; i < p.size() && p[i]; i++)
            s += char(p[i]);
        return s;
    }

    void startRead(const std::string& name, uint8_t s, Bytes& out)
    {
        file = nullptr;
        for (const Entry& e : entries)
            if (e.name == name)
                file = &e.data;
        if (!file) {
            out = devicetest::plain(s, 'f');
            return;
        }
        startBlocks(READING, s, out);
    }

    void startBlocks(Transfer t, uint8_t s, Bytes& out)
    {
        transfer = t;
        index = 0;
        nextBlock(s, out);
    }

    uint8_t number()
    {
        const int n = int(index) + 1;
        return uint8_t(n == wrongBlockAt ? n + 1 : n);
    }

    void endBlock(uint8_t s, Bytes& out)
    {
        Bytes body = {uint8_t(index + 1)};
        if (endf)
            body.insert(body.end(), {'E', 'N', 'D', 'F'});
        out = devicetest::plain(s, 'd', body);
        transfer = NONE;
    }

    void nextBlock(uint8_t s, Bytes& out)
    {
        if (transfer == LISTING)
            listBlock(s, out);
        else if (transfer == READING)
            readBlock(s, out);
    }

    void listBlock(uint8_t s, Bytes& out)
    {
        if (index >= entries.size())
            return endBlock(s, out);
        const Entry& e = entries[index];
        uint32_t size = e.listedSize >= 0 ? uint32_t(e.listedSize) : uint32_t(e.data.size());
        if (e.folder)
            size |= FOLDER;
        Bytes body = {number(), uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        body.insert(body.end(), e.name.begin(), e.name.end());
        if (!unterminated)
            body.push_back(0);
        out = devicetest::plain(s, 'd', body);
        index++;
    }

    void readBlock(uint8_t s, Bytes& out)
    {
        const size_t from = index * DeviceFTP::DATA_BLOCK;
        if (from >= file->size())
            return endBlock(s, out);
        Bytes body = {number()};
        const size_t to = std::min(from + DeviceFTP::DATA_BLOCK, file->size());
        body.insert(body.end(), file->begin() + long(from), file->begin() + long(to));
        out = devicetest::plain(s, 'd', body);
        index++;
    }
};

// The link with the device listed and active, and the device's side of one tick.
struct Line {
    DeviceStruct link;
    FileDevice device;

    // Listed, then identified: an active device with file transfer.
    Line()
    {
        for (int i = 0; i < 2; i++)
            link.addDevice(ID, 0, 0x0105, 0, 0, 1, 0, "Store", 1, 0, 4);
    }

    // The link's traffic, one packet out and its answer in.
    void pump()
    {
        link.updateDevices(20);
        const Bytes p = devicetest::next(link);
        Bytes a;
        if (!p.empty() && device.answer(p, a))
            devicetest::receive(link, a);
    }
};

// The line and the transfer over a temporary user-data folder.
struct Bench : Line {
    TempUserDir dir;
    DeviceFTP ftp{&config.model, &link};
    int steps = 0;

    // One tick: the transfer's step, then the line.
    bool step()
    {
        steps++;
        const bool changed = ftp.updateDeviceFTP(20);
        pump();
        return changed;
    }

    bool ended() const
    {
        return ftp.state == DeviceFTP::STATE_IDLE || ftp.state == DeviceFTP::STATE_FAILED
            || ftp.state == DeviceFTP::STATE_CANCELLED;
    }

    // Steps until the operation is done, failed or cancelled (or maxSteps); the state.
    int run(int maxSteps = 30000)
    {
        while (!ended() && steps < maxSteps)
            step();
        return ftp.state;
    }

    // The requests of one type the device saw.
    std::vector<Bytes> sent(uint8_t type) const
    {
        std::vector<Bytes> out;
        for (const Bytes& p : device.requests)
            if (p.size() >= 2 && p[1] == type)
                out.push_back(p);
        return out;
    }
};

inline std::string asText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

inline Bytes pattern(size_t n, uint32_t seed = 7)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

}  // namespace ftpdevice
