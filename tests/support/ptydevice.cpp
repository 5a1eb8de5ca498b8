#include "ptydevice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t BLOCK = 20;  // data bytes of a file block

uint32_t u32At(const LinkBytes& p, size_t at)
{
    return at + 4 <= p.size()
        ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24
        : 0;
}

void putU32(LinkBytes& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

// [sequence][type][count] then the body, the count set from it.
LinkBytes packet(uint8_t sequence, uint8_t type, const LinkBytes& body)
{
    LinkBytes p = {sequence, type, uint8_t(body.size())};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// The NUL-terminated text of a request's payload from `at` on.
std::string textAt(const LinkBytes& p, size_t at)
{
    std::string s;
    for (size_t i = at; i < p.size() && p[i]; i++)
        s += char(p[i]);
    return s;
}

}  // namespace

LinkBytes PtyDevice::identification(uint8_t sequence, const FakeIdentity& who)
{
    LinkBytes p = {sequence, '@', uint8_t(who.padded ? 23 : 8)};
    putU32(p, who.id);
    p.push_back(uint8_t(who.hw));
    p.push_back(uint8_t(who.hw >> 8));
    p.push_back(who.protocol);
    p.push_back(who.ports);
    const size_t n = std::min<size_t>(who.name.size(), 12);
    p.insert(p.end(), who.name.begin(), who.name.begin() + long(n));
    if (who.padded) {
        p.resize(23, 0);
        p.push_back(who.verL);
        p.push_back(who.verH);
        p.push_back(who.features);
    }
    return p;
}

PtyDevice::~PtyDevice()
{
    if (progress)
        munmap(progress, sizeof *progress);
}

bool PtyDevice::shareProgress(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    void* map = ftruncate(fd, sizeof *progress) == 0
        ? mmap(nullptr, sizeof *progress, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
        : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED)
        return false;
    if (progress)
        munmap(progress, sizeof *progress);
    progress = static_cast<uint32_t*>(map);
    __atomic_store_n(progress, channelFrames, __ATOMIC_RELEASE);
    return true;
}

long PtyDevice::pump()
{
    const LinkBytes more = line.drain();
    stream.insert(stream.end(), more.begin(), more.end());
    size_t i = 0;
    while (i + 3 <= stream.size()) {
        const uint8_t start = stream[i];
        const size_t length = stream[i + 2];
        if ((start != 0x3E && start != 0x3D) || length < 5)
            return -1;
        if (i + length > stream.size())
            break;
        const LinkBytes frame(stream.begin() + long(i), stream.begin() + long(i + length));
        i += length;
        if (peerCrc16(frame.data(), frame.size()) != 0)
            return -1;
        if (start == 0x3D) {
            takeRequest(LinkBytes(frame.begin() + 3, frame.end() - 2));
            continue;
        }
        channelFrames++;
        // A carried request: the sequence byte in byte 3, the rest behind the channel block.
        const size_t rest = 6 + size_t(frame[5]);
        if (frame[1] == 0x01 && frame.size() > rest + 2) {
            LinkBytes p = {frame[3]};
            p.insert(p.end(), frame.begin() + long(rest), frame.end() - 2);
            takeRequest(p);
        }
    }
    stream.erase(stream.begin(), stream.begin() + long(i));
    long sent = 0;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->due > channelFrames) {
            ++it;
            continue;
        }
        const LinkBytes frame = peerFrame(0x3B, 0x01, it->packet);
        line.send(frame);
        sent += long(frame.size());
        it = waiting.erase(it);
    }
    // Only now: the writes counted have had their answers sent.
    if (progress)
        __atomic_store_n(progress, channelFrames, __ATOMIC_RELEASE);
    return sent;
}

bool PtyDevice::settle(size_t bytes, int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (line.readableByProgram() < bytes)
        if (clock.elapsed() > ms)
            return false;
    return true;
}

void PtyDevice::takeRequest(const LinkBytes& p)
{
    seen.push_back({channelFrames, p});
    LinkBytes out;
    if (p.size() < 2 || silent || !answer(p, out) || out.empty())
        return;
    waiting.push_back({channelFrames + lateBy, out});
}

const FakeIdentity* PtyDevice::addressedTo(uint32_t id) const
{
    if (id == self.id)
        return &self;
    for (const auto& child : children)
        if (child.second.id == id)
            return &child.second;
    return nullptr;
}

bool PtyDevice::answer(const LinkBytes& p, LinkBytes& out)
{
    switch (p[1]) {
    case '@':
        out = identification(p[0], self);
        return true;
    case ':':
        if (answerTelemetry)
            out = packet(p[0], ':', {});
        return true;
    case 'P':
        return answerPresence(p, out);
    case 'W':
        if (p.size() >= 7 && addressedTo(u32At(p, 3)))
            answerRead(p, out);
        return true;
    case 'T':
        return answerWrite(p, out);
    default:
        if (replies.count(p[1])) {
            if (p.size() >= 7 && u32At(p, 3) == self.id) {
                out = {p[0], p[1]};
                out.insert(out.end(), replies[p[1]].begin(), replies[p[1]].end());
            }
            return true;
        }
        return answerFile(p, out);
    }
}

// A presence poll of a device answers with its identification; a probe of an extension port of
// ours with the identification of the child sitting there.
bool PtyDevice::answerPresence(const LinkBytes& p, LinkBytes& out) const
{
    if (p.size() < 8)
        return false;
    const uint32_t target = u32At(p, 3);
    const uint8_t port = p[7];
    if (port == 0) {
        if (const FakeIdentity* who = addressedTo(target))
            out = identification(p[0], *who);
    } else if (target == self.id) {
        const auto child = children.find(port);
        if (child != children.end())
            out = identification(p[0], child->second);
    }
    return true;
}

// [sequence]['W'][count][id][mode][items with their bytes].
void PtyDevice::answerRead(const LinkBytes& p, LinkBytes& out) const
{
    LinkBytes body;
    putU32(body, u32At(p, 3) + (wrongEcho ? 1 : 0));
    body.push_back(answerMode);
    for (size_t i = 7; i + 3 <= p.size(); i += 3) {
        const uint16_t address = uint16_t(p[i] | p[i + 1] << 8);
        const uint8_t size = p[i + 2];
        if (body.size() + 3 + size > 27)
            break;
        body.insert(body.end(), {p[i], p[i + 1], size});
        for (uint8_t k = 0; k < size; k++) {
            const auto byte = memory.find(uint16_t(address + k));
            body.push_back(byte == memory.end() ? 0 : byte->second);
        }
    }
    out = packet(p[0], 'W', body);
}

// A write goes into the memory; a write that asks for an answer gets its own bytes back.
bool PtyDevice::answerWrite(const LinkBytes& p, LinkBytes& out)
{
    if (p.size() < 8 || !addressedTo(u32At(p, 3)))
        return true;
    for (size_t i = 8; i + 3 <= p.size();) {
        const uint16_t address = uint16_t(p[i] | p[i + 1] << 8);
        const uint8_t size = p[i + 2];
        i += 3;
        for (uint8_t k = 0; k < size && i < p.size(); k++, i++)
            memory[uint16_t(address + k)] = p[i];
    }
    if ((p[7] & 0x03) == 0)
        return true;
    out = p;
    out[7] = answerMode;
    if (wrongEcho)
        out[3] ^= 1;
    return true;
}

// The file transfer with our own file table: lists, reads and writes go block by block, each
// acknowledged by the program; deletes and progress polls answer with a status.
bool PtyDevice::answerFile(const LinkBytes& p, LinkBytes& out)
{
    const uint8_t sequence = p[0];
    const bool ours = p.size() >= 7 && u32At(p, 3) == self.id;
    const std::string name = ours ? textAt(p, 7) : std::string();
    switch (p[1]) {
    case 'a':
        if (ours) {
            transfer = LISTING;
            listEntry(sequence, 1, out);
        }
        break;
    case 'b':
        if (ours) {
            const auto file
                = std::find_if(files.begin(), files.end(), [&](const FakeFile& f) { return f.name == name; });
            if (file == files.end() || file->folder || refuseFiles) {
                out = packet(sequence, 'f', {});
                break;
            }
            transfer = READING;
            transferFile = size_t(file - files.begin());
            readStarted = false;
            readBlock(sequence, 1, out);
        }
        break;
    case 'c':
        if (ours) {
            if (refuseFiles) {
                out = packet(sequence, 'f', {});
                break;
            }
            transfer = WRITING;
            incoming = FakeFile{name, {}};
            lastWritten = -1;
            out = packet(sequence, 'e', {1});
        }
        break;
    case 'd':
        if (transfer == WRITING && p.size() >= 4) {
            // The program sends a block again until its answer is in: the data counts once.
            if (int(p[3]) != lastWritten)
                incoming.data.insert(incoming.data.end(), p.begin() + 4, p.end());
            lastWritten = p[3];
            if (p.size() == 4) {  // the block number alone: the end
                files.push_back(incoming);
                transfer = NONE;
            }
            out = packet(sequence, 'e', {p[3]});
        }
        break;
    case 'e':
        if (p.size() >= 4 && transfer == LISTING)
            listEntry(sequence, uint8_t(p[3] + 1), out);
        else if (p.size() >= 4 && transfer == READING)
            readBlock(sequence, uint8_t(p[3] + 1), out);
        break;
    case 'g':
    case 'h':
        if (ours) {
            LinkBytes body;
            putU32(body, self.id);
            const auto file
                = std::find_if(files.begin(), files.end(), [&](const FakeFile& f) { return f.name == name; });
            const bool deleted = p[1] == 'g' && file != files.end();
            if (deleted)
                files.erase(file);
            body.push_back(p[1] == 'g' && !deleted ? 1 : 0);
            out = packet(sequence, p[1], body);
        }
        break;
    default:
        break;
    }
    return true;
}

// The end of a list or a file: [k] alone, or [k]"ENDF".
void PtyDevice::endBlock(uint8_t sequence, uint8_t block, LinkBytes& out) const
{
    LinkBytes body = {block};
    if (endWithMarker)
        body.insert(body.end(), {'E', 'N', 'D', 'F'});
    out = packet(sequence, 'd', body);
}

// The number block k carries: its own, or the next for the one numbered wrongly.
uint8_t PtyDevice::blockNumber(uint8_t block) const
{
    return uint8_t(block == wrongBlockAt ? block + 1 : block);
}

// Block k of the list: entry k, or the end of the list after the last one.
void PtyDevice::listEntry(uint8_t sequence, uint8_t block, LinkBytes& out) const
{
    if (block == 0 || block > files.size()) {
        endBlock(sequence, block, out);
        return;
    }
    const FakeFile& f = files[block - 1u];
    uint32_t size = f.listedSize >= 0 ? uint32_t(f.listedSize) : uint32_t(f.data.size());
    if (f.folder)
        size = 0x80000000u;
    LinkBytes body = {blockNumber(block)};
    putU32(body, size);
    body.insert(body.end(), f.name.begin(), f.name.begin() + long(std::min<size_t>(f.name.size(), 20)));
    body.push_back(0);
    out = packet(sequence, 'd', body);
}

// Block k of the file being read: the 20 bytes after the block sent last, or the end after the
// last. An acknowledgement the program sends again (until our answer is in) gets the same block.
// The block number wraps after 255, so the position follows the blocks sent, not the number.
void PtyDevice::readBlock(uint8_t sequence, uint8_t block, LinkBytes& out)
{
    static const std::vector<uint8_t> gone;
    const std::vector<uint8_t>& data = transferFile < files.size() ? files[transferFile].data : gone;
    const bool again = readStarted && block == lastReadBlock;
    const size_t from = again ? readFrom : readStarted ? readFrom + BLOCK : 0;
    if (from >= data.size()) {
        endBlock(sequence, block, out);
        return;
    }
    if (!again && silentAfterBlocks >= 0 && readBlocks >= silentAfterBlocks)
        return;
    if (!again)
        readBlocks++;
    readStarted = true;
    lastReadBlock = block;
    readFrom = from;
    LinkBytes body = {blockNumber(block)};
    body.insert(body.end(), data.begin() + long(from),
                data.begin() + long(std::min(from + BLOCK, data.size())));
    out = packet(sequence, 'd', body);
}
