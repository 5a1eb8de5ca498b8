#pragma once
// A joystick made of SDL's virtual devices, for tests and the driver: attached for the life of the
// object, its axes set by the caller. The program's joystick reader finds it like a USB device.

#include <QString>

#include <cstdint>

struct _SDL_Joystick;

class VirtualJoystick {
public:
    VirtualJoystick(const char* name, int axes, int buttons = 0, int hats = 0);
    ~VirtualJoystick();
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    bool attached() const { return handle != nullptr; }
    bool setAxis(int axis, int16_t value);
    // Detaches the device; the reader finds it gone on its next look. Nothing once SDL is down
    // (the program's reader shuts SDL down at its end).
    void unplug();
    QString guid() const;

private:
    int32_t instance = -1;
    _SDL_Joystick* handle = nullptr;
    int axisCount = 0;
};
