#pragma once
// The far end of a serial link for tests: a pseudo-terminal pair whose follower side the program
// opens by path, with frame building and parsing on our own bitwise CRC (independent of the
// firmware's table), so the bytes checked are the bytes on the line.

#include <cstdint>
#include <string>
#include <vector>

using LinkBytes = std::vector<uint8_t>;

// CRC-16, reflected polynomial 0x8408, start 0, no final xor, bit by bit.
uint16_t peerCrc16(const uint8_t* data, size_t n);
// start, kind, length, the payload, then the checksum low byte first.
LinkBytes peerFrame(uint8_t start, uint8_t kind, const LinkBytes& payload);

class PtyPeer {
public:
    PtyPeer();  // raw mode, non-blocking
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return fd >= 0; }
    const std::string& path() const { return followerPath; }
    void send(const LinkBytes& bytes);
    // Everything the program wrote so far.
    LinkBytes drain();
    // Waits at most ms until the program has written something not drained yet.
    bool waitForBytes(int ms) const;
    // Bytes sent that the program can read now and has not read yet (the kernel passes them on
    // a little after send()).
    size_t readableByProgram() const;
    // Hangs up: closes our side (the program's reads then fail).
    void hangUp();

    // Splits a stream into 0x3E/0x3D frames by their length bytes; false when it does not parse.
    static bool splitFrames(const LinkBytes& stream, std::vector<LinkBytes>& frames);

private:
    int fd = -1;
    int keep = -1;  // our own handle on the follower, so the pair outlives the program's close
    std::string followerPath;
};
