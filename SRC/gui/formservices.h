#pragma once

// What the form framework asks of the firmware above it. The form manager runs the screens:
// their stack, keys, timers and drawing. The transmitter's own work around them (the periodic
// checks, the backlight settings, the model's cycle with its sounds and Lua, the power-off form,
// the help viewer, the trims, the model's background picture) and the settings every screen
// follows belong to the layers above the framework; the firmware's top layer registers one
// FormServices object for them (app/firmwareservices.h). Without one the framework runs its
// forms alone: no checks, no model, plain navigation that rolls over.

#include <cstdint>

class String;

class FormServices {
public:
    virtual ~FormServices() = default;

    // ---- one tick (FormManager::tick), in its order
    // First in every tick: the periodic checks and the backlight settings.
    virtual void beginTick(short dt) = 0;
    // While a form is shown, before its keys: the system's and the model's cycle, whose channel
    // outputs go to the host, and a requested Lua reload.
    virtual void runCycle(short dt) = 0;
    // A key was decoded: the user is active; `formShown` when a form takes it (the backlight's
    // time-out starts again).
    virtual void keyDecoded(bool formShown) = 0;
    // After each tick of a modal loop that goes on: the power-off form when the power key or
    // charging asks for it, the reminder to release a masked key. True when the transmitter is
    // turning off and every loop must end.
    virtual bool afterTick() = 0;

    // ---- keys every screen shares
    // A short Menu press the form did not use: the help page `page`.
    virtual void openHelp(uint8_t page) = 0;
    // Trim key `trim` (0..3) stepped up or down.
    virtual void moveTrim(int trim, bool up) = 0;
    virtual bool reversedNavigation() = 0;  // the rotary runs backwards
    virtual bool rolloverNavigation() = 0;  // the focus wraps at the ends of a list

    // ---- drawing
    // The picture to show behind forms that ask for one, with its transparency in percent;
    // null for none.
    virtual const String* backgroundPicture(int* transparency) = 0;

    // ---- Lua around the screens that must not run it (Form::disableLuaBackup, enableLuaLoad)
    virtual bool disableLuaBackup() = 0;
    virtual void enableLuaLoad(int argument) = 0;
};

// The registered services; null until the firmware registers its own.
extern FormServices* formServices;
