/*
 * Opens SDL2 with dlopen and fills a table of its function pointers with dlsym. sdlLibrary() does
 * this under a once flag, so the first call does the work and later calls get the same outcome,
 * whether table or null. sdlJoystickRunning() first asks the dynamic linker whether the library is
 * already mapped, and goes on to that load only if it is. A caller gets a complete table or null.
 */
#include "sdllibrary.h"

#include <QDebug>

#include <dlfcn.h>
#include <mutex>

namespace {

// The run-time name of the library the build compiled against (Debian's libsdl2).
constexpr const char* LIBRARY_NAME = "libSDL2-2.0.so.0";

// The table counts only once loaded is true: a load that ends at a missing function leaves the
// earlier pointers set and the rest null.
struct Loader {
    std::once_flag once;
    SdlLibrary table{};
    bool loaded = false;
};

Loader& loader()
{
    static Loader instance;
    return instance;
}

// F is deduced from the table's field, so the untyped address from dlsym takes the signature that
// SDL's header declares.
template<typename F> bool resolve(void* handle, F& function, const char* name)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function)
        qWarning().noquote() << "SDL2 lacks" << name << "- the joystick stays off";
    return function != nullptr;
}

bool resolveAll(void* handle, SdlLibrary& t)
{
    // Each function once, in the table's order; the first missing one ends the load.
    return resolve(handle, t.init, "SDL_Init") && resolve(handle, t.quit, "SDL_Quit")
        && resolve(handle, t.wasInit, "SDL_WasInit") && resolve(handle, t.setHint, "SDL_SetHint")
        && resolve(handle, t.getError, "SDL_GetError")
        && resolve(handle, t.joystickUpdate, "SDL_JoystickUpdate")
        && resolve(handle, t.numJoysticks, "SDL_NumJoysticks")
        && resolve(handle, t.joystickNameForIndex, "SDL_JoystickNameForIndex")
        && resolve(handle, t.joystickGetDeviceGUID, "SDL_JoystickGetDeviceGUID")
        && resolve(handle, t.joystickGetGUIDString, "SDL_JoystickGetGUIDString")
        && resolve(handle, t.joystickOpen, "SDL_JoystickOpen")
        && resolve(handle, t.joystickClose, "SDL_JoystickClose")
        && resolve(handle, t.joystickGetAttached, "SDL_JoystickGetAttached")
        && resolve(handle, t.joystickNumAxes, "SDL_JoystickNumAxes")
        && resolve(handle, t.joystickNumButtons, "SDL_JoystickNumButtons")
        && resolve(handle, t.joystickNumHats, "SDL_JoystickNumHats")
        && resolve(handle, t.joystickGetAxis, "SDL_JoystickGetAxis")
        && resolve(handle, t.joystickGetButton, "SDL_JoystickGetButton")
        && resolve(handle, t.joystickGetHat, "SDL_JoystickGetHat");
}

void load(Loader& l)
{
    // Kept for the process's life: SDL's threads and atexit work must find their code.
    void* handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning().noquote() << "Cannot load" << LIBRARY_NAME << "- the joystick stays off:" << dlerror();
        return;
    }
    l.loaded = resolveAll(handle, l.table);
}

}  // namespace

const SdlLibrary* sdlLibrary()
{
    Loader& l = loader();
    // load() returns normally on failure too, which sets the flag: a failed load is not tried
    // again.
    std::call_once(l.once, load, l);
    return l.loaded ? &l.table : nullptr;
}

const SdlLibrary* sdlJoystickRunning()
{
    // RTLD_NOLOAD yields a handle only for a library already mapped, but that handle still counts
    // as a reference.
    void* handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    dlclose(handle);  // the probe's own reference
    const SdlLibrary* sdl = sdlLibrary();
    // wasInit returns those of the asked subsystems that are started, so zero means the joystick
    // layer is not running.
    return sdl && sdl->wasInit(SDL_INIT_JOYSTICK) ? sdl : nullptr;
}
