// The local answers of the simulated devices: three fixed receivers, a small file system on one
// of them, and the devices added by hand (ids below 0x10000). Every answer is built in a bounded
// buffer of the device layer's packet size and handed to the device layer as if it had arrived.

#include "devicesimulate.h"

#include "telemetry/devicestruct.h"
#include "telemetry/ztlog.h"

#include <cstring>

uint8_t DeviceSimulate::ftpOperation = 0;

namespace {

constexpr uint32_t SATELLITE = 0xFF00FF00;
constexpr uint32_t FILE_RECEIVER = 0x11111111;
constexpr uint32_t RECEIVER_900 = 0x99009900;
// Id 0 lies below this limit too, so a packet too short to carry an id has to be told apart by its
// length.
constexpr uint32_t HAND_ADDED_LIMIT = 0x10000;
constexpr uint8_t READ_BLOCKS = 200;

enum FtpOperation : uint8_t { FTP_NONE = 0, FTP_READ = 1, FTP_WRITE = 2, FTP_LIST = 3 };

const char* const filenames[] = {"Filename1.txt", "File2.bin"};
const uint32_t filesizes[] = {100, 1000};
constexpr uint8_t FILE_COUNT = 2;

// An answer under construction. put drops bytes beyond the 30-byte limit, and the helpers ignore
// its result, so an overlong answer is cut short instead of overrunning the buffer.
struct Answer {
    uint8_t bytes[DeviceSimulate::PACKET_MAX] = {};
    uint8_t length = 0;
    bool put(uint8_t b)
    {
        if (length >= sizeof bytes)
            return false;
        bytes[length++] = b;
        return true;
    }
    void putU32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            put(static_cast<uint8_t>(v >> (8 * i)));
    }
    // strnlen stops at 12, so a name filling the field needs no terminator.
    void putName(const char* name)  // 12 bytes, NUL-padded
    {
        const size_t n = strnlen(name, 12);
        for (size_t i = 0; i < 12; i++)
            put(i < n ? static_cast<uint8_t>(name[i]) : 0);
    }
};

void trace(const char* label, const Answer& a)
{
    printbuffer(label, a.bytes, a.length);
}

// The identification record of a device: its fixed part up to the name.
void identification(Answer& a, uint8_t seq, uint8_t lengthByte, uint32_t id, uint16_t hw, uint8_t protocol,
                    uint8_t ports, const char* name)
{
    a.put(seq);
    a.put('@');
    a.put(lengthByte);
    a.putU32(id);
    a.put(static_cast<uint8_t>(hw & 0xFF));
    a.put(static_cast<uint8_t>(hw >> 8));
    a.put(protocol);
    a.put(ports);
    a.putName(name);
}

void fourBytes(Answer& a, uint8_t seq, uint8_t type, uint8_t k)
{
    a.put(seq);
    a.put(type);
    a.put(0x01);
    a.put(k);
}

// List entry k (1-based) of the file table.
void listEntry(Answer& a, uint8_t seq, uint8_t k)
{
    // k must be 1 to FILE_COUNT; the caller checks it.
    const char* name = filenames[k - 1];
    const uint8_t m = static_cast<uint8_t>(strlen(name));
    a.put(seq);
    a.put('d');
    // Covers the index, the size and the name, but not the closing zero: 13 characters give 18. A
    // name of more than 21 characters would push the entry past 30 bytes.
    a.put(static_cast<uint8_t>(m + 5));
    a.put(k);
    a.putU32(filesizes[k - 1]);
    for (uint8_t i = 0; i < m; i++)
        a.put(static_cast<uint8_t>(name[i]));
    a.put(0);
}

void dataBlock(Answer& a, uint8_t seq, uint8_t k)
{
    a.put(seq);
    a.put('d');
    a.put(0x1F);
    a.put(k);
    for (int i = 0; i < 20; i++)
        a.put('A');
}

// The request with its byte 7 (status) set to 0.
void echoWithStatus0(Answer& a, const uint8_t* packet, uint8_t length)
{
    for (uint8_t i = 0; i < length; i++)
        a.put(i == 7 ? 0 : packet[i]);
}

bool answerReadWrite(Answer& a, const uint8_t* p, uint8_t length);

// Picks the first matching branch, so their order matters. Returning false lets the request go out
// on the port. ftpOperation carries a transfer from one request to the next.
bool answerRequest(Answer& a, const uint8_t* p, uint8_t length)
{
    uint8_t& ftpOperation = DeviceSimulate::ftpOperation;
    const uint8_t seq = p[0];
    const uint8_t t = length > 1 ? p[1] : 0;
    const bool addressed = length >= 7;
    const uint32_t id
        = addressed ? uint32_t(p[3]) | uint32_t(p[4]) << 8 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 24 : 0;
    const uint8_t e = length >= 8 ? p[7] : 0;
    const bool identify = t == 'P' && length >= 8 && e == 0;
    if (addressed && id == SATELLITE && identify) {
        identification(a, seq, 0x08, SATELLITE, 0x0675, 1, 4, "NOLK ZT");
        a.put(1);
        a.put(1);
    } else if (ftpOperation == FTP_WRITE && t == 'd' && length >= 4) {
        fourBytes(a, seq, 'e', p[3]);
    } else if ((ftpOperation == FTP_LIST || ftpOperation == FTP_READ) && t == 'e' && length >= 4) {
        // The request names the last block received, so the next one is due. 255 wraps to 0, which
        // the lower bound catches before it could index the file table.
        const uint8_t k = static_cast<uint8_t>(p[3] + 1);
        const bool list = ftpOperation == FTP_LIST;
        if (k >= 1 && k <= (list ? FILE_COUNT : READ_BLOCKS)) {
            list ? listEntry(a, seq, k) : dataBlock(a, seq, k);
        } else {
            // A short block without data ends the transfer: after file 2 the list answers with
            // number 3, after block 200 a read answers with 201.
            fourBytes(a, seq, 'd', k);
            ftpOperation = FTP_NONE;
        }
    } else if (addressed && id == FILE_RECEIVER && identify) {
        identification(a, seq, 0x17, FILE_RECEIVER, 0x06A1, 1, 6, "K5 ZT");
        a.put(1);
        a.put(1);
        a.put(5);
    } else if (addressed && id == FILE_RECEIVER && t == 'c') {
        ftpOperation = FTP_WRITE;
        // Opens the write; each 'd' block that follows is confirmed by the branch above with its
        // own number.
        fourBytes(a, seq, 'e', 0x01);
    } else if (addressed && id == FILE_RECEIVER && t == 'b') {
        ftpOperation = FTP_READ;
        dataBlock(a, seq, 1);
    } else if (addressed && id == FILE_RECEIVER && t == 'a') {
        ftpOperation = FTP_LIST;
        listEntry(a, seq, 1);
    } else if (addressed && id == FILE_RECEIVER && t == 'X') {
        echoWithStatus0(a, p, length);
        trace("Reboot packet:        ", a);
    } else if (addressed && id == FILE_RECEIVER && (t == 'g' || t == 'h')) {
        // Repeats the first seven bytes, id included, and adds a zero as byte 7.
        for (uint8_t i = 0; i < 7; i++)
            a.put(p[i]);
        a.put(0x00);
        trace(t == 'g' ? "Delete packet:        " : "File In progress packet:        ", a);
        // The end of a simulated write.
        if (ftpOperation == FTP_WRITE)
            ftpOperation = FTP_NONE;
    } else if (addressed && id == RECEIVER_900 && identify) {
        identification(a, seq, 0x08, RECEIVER_900, 0x06A1, 1, 6, "QOV3");
    } else if (addressed && id < HAND_ADDED_LIMIT && identify) {
        const Device* d = deviceSettings.getDeviceById(id);
        // An id in the hand-added range that the device layer does not know is left to real
        // equipment on the port.
        if (!d)
            return false;
        identification(a, seq, 0x17, id, d->hw, d->protocol, d->cntExt, d->name);
        a.put(d->verL);
        a.put(d->verH);
        a.put(d->features);
    } else if (addressed
               && (id == FILE_RECEIVER || id == RECEIVER_900 || id == SATELLITE || id < HAND_ADDED_LIMIT)) {
        return answerReadWrite(a, p, length);
    } else {
        // A transfer started with a device that is not simulated ends the simulated one.
        if (t == 'a' || t == 'b' || t == 'c')
            ftpOperation = FTP_NONE;
        return false;
    }
    return true;
}

// 'W' reads answer zeros for every item that fits the packet limit; 'T' writes that ask for an
// answer are echoed with status 0.
bool answerReadWrite(Answer& a, const uint8_t* p, uint8_t length)
{
    // The caller has checked for at least 7 bytes, so the header can be copied unchecked. Byte 2
    // is a placeholder until the final length is known.
    if (p[1] == 'W') {
        for (uint8_t i = 0; i < 7; i++)
            a.put(i == 2 ? 0 : p[i]);
        a.put(0x00);
        // Each item is two bytes followed by a count, and the answer repeats them before that many
        // zeros. Counts 4 and 2 give 8 + 7 + 5 = 20 bytes, and byte 2 becomes 17. A trailing
        // incomplete item is ignored.
        for (uint8_t i = 7; i + 2 < length; i += 3) {
            const uint8_t c = p[i + 2];
            if (a.length + 3u + c > sizeof a.bytes)
                break;  // this item and the rest do not fit
            a.put(p[i]);
            a.put(p[i + 1]);
            a.put(c);
            for (uint8_t j = 0; j < c; j++)
                a.put(0);
        }
        a.bytes[2] = static_cast<uint8_t>(a.length - 3);
        trace("Read packet answer:  ", a);
    } else if (p[1] == 'T' && length >= 8 && (p[7] & 0x03)) {
        echoWithStatus0(a, p, length);
        trace("Write packet answer:  ", a);
    } else {
        // A write that asks for no answer ends up here too and is sent to the port like a request
        // for real equipment.
        return false;
    }
    return true;
}

}  // namespace

bool DeviceSimulate::simulate(const uchar* packet, uchar length)
{
    uint8_t answer[PACKET_MAX];
    uint8_t n = 0;
    if (!localAnswer(packet, length, answer, &n))
        return false;
    // Goes straight to the device layer, past deliver, so a simulated answer restarts no link
    // time-out.
    deviceSettings.receivePacket(answer, n);
    return true;
}

bool DeviceSimulate::localAnswer(const uint8_t* packet, uint8_t length, uint8_t* out, uint8_t* outLength)
{
    // The length limit also guarantees that an echoed request fits the answer.
    if (!packet || length == 0 || length > PACKET_MAX || !out || !outLength)
        return false;
    Answer a;
    if (!answerRequest(a, packet, length))
        return false;
    // out needs room for PACKET_MAX bytes. It is left untouched on false, though ftpOperation may
    // have changed even then.
    std::memcpy(out, a.bytes, a.length);
    *outLength = a.length;
    return true;
}
