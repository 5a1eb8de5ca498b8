#pragma once
// The joystick reader of the serial link.

#include <cstdint>
#include <vector>

// STAND-IN (joystick): SDLJoystick finds no device; a test opens one by setting `axes` (one
// position -32768..32767 per axis) and `open`; scan and processEvent only count their calls
class SDLJoystick {
public:
    bool isOpen() const { return open; }
    void scan() { scans++; }
    void processEvent() { reads++; }

    bool open = false;
    std::vector<int16_t> axes;
    unsigned scans = 0;
    unsigned reads = 0;
};
