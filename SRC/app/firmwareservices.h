#pragma once

// The transmitter's work around its screens, registered with the form framework
// (gui/formservices.h): the periodic checks and the backlight at the start of every tick, the
// system's and the model's cycle with its sounds and Lua, the power-off form, the help viewer,
// the trims, the model's background picture, the navigation settings and the Lua stop and
// restart around the screens that must not run it. The firmware's globals unit builds the one
// object; it registers itself for its lifetime.

#include "app/periodicchecks.h"
#include "gui/formservices.h"
#include "runtime/vector.h"

class FirmwareServices : public FormServices {
public:
    FirmwareServices();
    ~FirmwareServices() override;
    FirmwareServices(const FirmwareServices&) = delete;
    FirmwareServices& operator=(const FirmwareServices&) = delete;

    void beginTick(short dt) override;
    // Hands the channel outputs to the host after the model cycle.
    void runCycle(short dt) override;
    void keyDecoded(bool formShown) override;
    bool afterTick() override;

    void openHelp(uint8_t page) override;
    // Refused while a USB host is attached; a held key steps until the trim reaches an end or
    // the centre, then waits for a new press.
    void moveTrim(int trim, bool up) override;
    bool reversedNavigation() override;
    bool rolloverNavigation() override;

    const String* backgroundPicture(int* transparency) override;

    bool disableLuaBackup() override;
    void enableLuaLoad(int argument) override;

    PeriodicChecks& periodicChecks() { return checks; }

private:
    void updateBacklight();

    PeriodicChecks checks;
    Vector<short> outputs;  // the channel outputs of the last model cycle
};

// The one object (app/globals.cpp).
extern FirmwareServices firmwareServices;
