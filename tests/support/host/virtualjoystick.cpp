/*
 * Attaches a software joystick to SDL, lets a test move its axes and detaches it on unplug() or
 * destruction. Every later call checks the handle first, so a joystick that has been unplugged
 * ignores further use.
 */
#include "virtualjoystick.h"

#include "joystickwatch.h"

#include <SDL.h>

VirtualJoystick::VirtualJoystick(const char* name, int axes, int buttons, int hats) : axisCount(axes)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program ends on SIGTERM itself
    if (SDL_Init(SDL_INIT_JOYSTICK) != 0)
        return;
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = uint16_t(axes);
    desc.nbuttons = uint16_t(buttons);
    desc.nhats = uint16_t(hats);
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return;
    // A device index can shift when joysticks come or go, so the instance id is kept to find this
    // one again in unplug().
    instance = SDL_JoystickGetDeviceInstanceID(index);
    handle = SDL_JoystickOpen(index);
    JoystickWatch::announce();  // a virtual device makes no node the reader's watch could see
}

VirtualJoystick::~VirtualJoystick()
{
    unplug();
}

bool VirtualJoystick::setAxis(int axis, int16_t value)
{
    return handle && axis >= 0 && axis < axisCount && SDL_WasInit(SDL_INIT_JOYSTICK)
        && SDL_JoystickSetVirtualAxis(handle, axis, value) == 0;
}

void VirtualJoystick::unplug()
{
    if (!handle || !SDL_WasInit(SDL_INIT_JOYSTICK)) {
        // Once the joystick subsystem has been shut down, the handle is just dropped, without
        // calling SDL on it.
        handle = nullptr;
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(handle);
    // Makes a second unplug(), such as the destructor's, do nothing.
    handle = nullptr;
}

QString VirtualJoystick::guid() const
{
    char text[64] = {};
    if (handle)
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(handle), text, sizeof text);
    // Empty when there is no open joystick.
    return QString::fromLatin1(text);
}
