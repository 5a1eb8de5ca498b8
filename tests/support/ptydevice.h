#pragma once
// A scripted device of the radio bus on the far end of the serial link (a PtyPeer): it takes the
// request packets out of the frames the program writes and answers them as a device would, in
// device frames (start byte 0x3B). It identifies itself (a padded or a short record), keeps a
// memory map for reads and writes, a file table for the file transfer, and children on its
// extension ports that answer for themselves. Switches make it silent, echo the wrong device,
// answer with a non-zero mode or answer late.

#include "ptypeer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeIdentity {
    uint32_t id = 0;
    uint16_t hw = 0x0105;
    uint8_t protocol = 1;
    uint8_t ports = 0;  // extension ports
    std::string name;   // its first 12 bytes go out
    uint8_t verL = 1;
    uint8_t verH = 0;
    uint8_t features = 0;
    // The 26-byte record, the name NUL-padded, count byte 23; false: the short record, the
    // name's bytes only and no versions, count byte 8.
    bool padded = true;
};

struct FakeFile {
    std::string name;
    std::vector<uint8_t> data;
    bool folder = false;      // listed with bit 31 of its size set
    int64_t listedSize = -1;  // the size the list announces; -1: the data's
};

class PtyDevice {
public:
    explicit PtyDevice(PtyPeer& line) : line(line) {}
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    FakeIdentity self;
    std::map<uint8_t, FakeIdentity> children;  // by extension port
    std::map<uint16_t, uint8_t> memory;        // read by 'W', written by 'T' (absent bytes read 0)
    std::vector<FakeFile> files;               // listed, read, written and deleted by 'a'..'h'

    // Requests of other types addressed to us: the bytes after [sequence][type] of the answer,
    // count byte first (so a count that disagrees with the bytes can be sent), by type.
    std::map<uint8_t, LinkBytes> replies;

    bool silent = false;          // answers nothing
    bool wrongEcho = false;       // 'T'/'W' answers carry another device's id
    uint8_t answerMode = 0;       // the mode byte of 'T'/'W' answers
    unsigned lateBy = 0;          // each answer waits this many of the program's writes
    bool answerTelemetry = true;  // a ':' poll gets a three-byte answer (no frame)
    // The file transfer: lists and files end with [k]"ENDF" instead of [k] alone; reads and
    // writes are refused with 'f'; the n-th block of a list or read (1-based) carries the next
    // number; the device falls silent once this many blocks of a read went out.
    bool endWithMarker = false;
    bool refuseFiles = false;
    unsigned wrongBlockAt = 0;
    int silentAfterBlocks = -1;

    // A request packet as the program sent it, with the number of the write it came in (the
    // program writes one channel frame per tick, so the number counts its ticks on the line).
    struct Request {
        uint32_t write = 0;
        LinkBytes packet;
    };

    // Reads what the program wrote since the last call and answers what is due; the number of
    // answer bytes sent now, or -1 when the line does not parse.
    long pump();
    // Keeps, in the 4-byte file at `path` (made here), the number of the program's writes this
    // device has taken and answered what was due for, updated by every pump(): orva-hostdriver
    // --line-peer holds the firmware's emulated clock until the count has caught up, so a slow
    // test process never makes the firmware's answer time-outs run out. False when the file
    // cannot be made.
    bool shareProgress(const std::string& path);
    // Waits at most ms for the program's next write; pump() then has something to take.
    bool waitForWrite(int ms) const { return line.waitForBytes(ms); }
    // Waits (at most ms) until the program can read `bytes` more bytes: answers sent by pump()
    // are then there for the program's next read.
    bool settle(size_t bytes, int ms = 5000) const;

    const std::vector<Request>& requests() const { return seen; }
    uint32_t writes() const { return channelFrames; }
    // Identification records and answers, as the device sends them.
    static LinkBytes identification(uint8_t sequence, const FakeIdentity& who);

private:
    struct Pending {
        uint32_t due = 0;  // write number from which it goes out
        LinkBytes packet;
    };
    enum Transfer : uint8_t { NONE, LISTING, READING, WRITING };

    void takeRequest(const LinkBytes& packet);
    bool answer(const LinkBytes& p, LinkBytes& out);
    const FakeIdentity* addressedTo(uint32_t id) const;
    bool answerPresence(const LinkBytes& p, LinkBytes& out) const;
    void answerRead(const LinkBytes& p, LinkBytes& out) const;
    bool answerWrite(const LinkBytes& p, LinkBytes& out);
    bool answerFile(const LinkBytes& p, LinkBytes& out);
    void listEntry(uint8_t sequence, uint8_t block, LinkBytes& out) const;
    void readBlock(uint8_t sequence, uint8_t block, LinkBytes& out);
    void endBlock(uint8_t sequence, uint8_t block, LinkBytes& out) const;
    uint8_t blockNumber(uint8_t block) const;

    PtyPeer& line;
    uint32_t* progress = nullptr;   // the shared count, mapped
    LinkBytes stream;               // what the line brought after the last whole frame
    uint8_t pendingScanOrPoll = 0;  // a channel frame of kind 3 announced a request frame
    uint32_t channelFrames = 0;
    std::vector<Request> seen;
    std::vector<Pending> waiting;
    Transfer transfer = NONE;
    size_t transferFile = 0;
    int readBlocks = 0;  // blocks of reads sent, repeats not counted
    bool readStarted = false;
    uint8_t lastReadBlock = 0;  // the number asked for last, and where its data starts
    size_t readFrom = 0;
    int lastWritten = -1;  // the number of the last block written to us
    FakeFile incoming;
};
