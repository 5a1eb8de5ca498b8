#pragma once

// The boot form, the first form the firmware thread opens. It shows the start-up logo; its first
// timer callback, 20 ms after it opened, runs the whole start-up at once (initSystem): the
// configuration, the power-on form, the calibration, the first model and the model's Lua
// applications. Every form the start-up needs is opened modally on top of it, so the manager
// keeps ticking, reading keys and drawing meanwhile. Then the boot form closes itself. While it
// exists the power key opens no power-off form and the receiver checks stay silent.

#include "gui/form.h"

class FormLoad : public Form {
public:
    FormLoad();
    ~FormLoad() override;

    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;

    // The start-up procedure; runs once per program run, from the first timer callback.
    static void initSystem();
    // Whether the running boot has tried to read ./Config.jsn; until then the configuration in
    // memory holds only the built-in defaults, and saving it would replace the user's file.
    static bool configurationTried;
    // The start-up logos in the current colour: the logo picture at (0, 50) and the line's logo
    // beside it; the power-on screen shows them too.
    static void printLogos(DisplayAdapter* adapter);
};
