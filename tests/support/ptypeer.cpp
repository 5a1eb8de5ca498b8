/*
 * Opens a pseudo-terminal pair and moves raw bytes over it: fd is the side read and written here,
 * keep an own handle on the follower. The constructor sets up both, and a descriptor of -1 makes
 * the other methods do nothing or report nothing. Building and splitting frames works on plain
 * byte vectors and touches neither descriptor.
 */
#include "ptypeer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

uint16_t peerCrc16(const uint8_t* data, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

LinkBytes peerFrame(uint8_t start, uint8_t kind, const LinkBytes& payload)
{
    // Sized once: growing a three-byte vector by the payload made GCC's optimiser warn of a copy
    // out of its bounds on a path that never runs.
    LinkBytes f(payload.size() + 5);
    f[0] = start;
    f[1] = kind;
    // The length counts the whole frame, so a 3-byte payload gives 8; one byte holds it only up to
    // 250 payload bytes.
    f[2] = static_cast<uint8_t>(f.size());
    std::copy(payload.begin(), payload.end(), f.begin() + 3);
    const uint16_t crc = peerCrc16(f.data(), f.size() - 2);
    f[f.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
    f[f.size() - 1] = static_cast<uint8_t>(crc >> 8);
    return f;
}

PtyPeer::PtyPeer()
{
    fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    char* name = nullptr;
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || !(name = ptsname(fd))) {
        close(fd);
        fd = -1;
        return;
    }
    followerPath = name;
    keep = open(name, O_RDWR | O_NOCTTY);
    termios t{};
    // Without raw mode the terminal layer would echo bytes, translate carriage returns and hold
    // input back until a newline.
    if (keep >= 0 && tcgetattr(keep, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(keep, TCSANOW, &t);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer()
{
    hangUp();
}

void PtyPeer::send(const LinkBytes& bytes)
{
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A full buffer (EAGAIN) is retried at once, so this spins until the program reads.
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

LinkBytes PtyPeer::drain()
{
    LinkBytes out;
    uint8_t buf[512];
    for (;;) {
        const ssize_t n = fd >= 0 ? read(fd, buf, sizeof buf) : -1;
        // Nothing left to read, an error and a closed line all end here, with what was collected
        // so far.
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

bool PtyPeer::waitForBytes(int ms) const
{
    pollfd ready = {fd, POLLIN, 0};
    return fd >= 0 && poll(&ready, 1, ms) > 0 && (ready.revents & POLLIN);
}

size_t PtyPeer::readableByProgram() const
{
    int n = 0;
    return keep >= 0 && ioctl(keep, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
}

void PtyPeer::hangUp()
{
    if (keep >= 0)
        close(keep);
    if (fd >= 0)
        close(fd);
    // Resetting both lets the destructor run after an explicit hangUp() without closing twice.
    keep = fd = -1;
}

bool PtyPeer::splitFrames(const LinkBytes& stream, std::vector<LinkBytes>& frames)
{
    size_t i = 0;
    while (i < stream.size()) {
        if (i + 3 > stream.size() || (stream[i] != 0x3E && stream[i] != 0x3D))
            return false;
        const size_t length = stream[i + 2];
        // The minimum of 5 also keeps i advancing; on failure the frames already split stay in the
        // vector.
        if (length < 5 || i + length > stream.size())
            return false;
        frames.emplace_back(stream.begin() + long(i), stream.begin() + long(i + length));
        i += length;
    }
    return true;
}
