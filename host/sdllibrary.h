#pragma once
// SDL2, loaded when the joystick reader first needs it rather than with the program: most runs
// have no joystick, and the library brings some thirty others (sound, Wayland, DRM) with it. The
// functions are SDL's own, called through this table. Firmware thread only.

#include <SDL.h>

struct SdlLibrary {
    decltype(&SDL_Init) init;
    decltype(&SDL_Quit) quit;
    decltype(&SDL_WasInit) wasInit;
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_GetError) getError;
    decltype(&SDL_JoystickUpdate) joystickUpdate;
    decltype(&SDL_NumJoysticks) numJoysticks;
    decltype(&SDL_JoystickNameForIndex) joystickNameForIndex;
    decltype(&SDL_JoystickGetDeviceGUID) joystickGetDeviceGUID;
    decltype(&SDL_JoystickGetGUIDString) joystickGetGUIDString;
    decltype(&SDL_JoystickOpen) joystickOpen;
    decltype(&SDL_JoystickClose) joystickClose;
    decltype(&SDL_JoystickGetAttached) joystickGetAttached;
    decltype(&SDL_JoystickNumAxes) joystickNumAxes;
    decltype(&SDL_JoystickNumButtons) joystickNumButtons;
    decltype(&SDL_JoystickNumHats) joystickNumHats;
    decltype(&SDL_JoystickGetAxis) joystickGetAxis;
    decltype(&SDL_JoystickGetButton) joystickGetButton;
    decltype(&SDL_JoystickGetHat) joystickGetHat;
};

// The table, loading the library on the first call; null when it cannot be loaded (then there is
// no joystick, and the reason went to the log once).
const SdlLibrary* sdlLibrary();
// The table when some other part of the process has loaded the library and started its
// joystick layer (a test's virtual devices), without loading it; else null.
const SdlLibrary* sdlJoystickRunning();
