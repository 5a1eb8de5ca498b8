#pragma once

// The USB connection screen: takes the transmitter off the air and invites the user to plug in
// the cable. When the cable is pulled again (or the user leaves with F1 or Esc: the desktop never
// sees a cable) it looks for the files a computer may have left: an update file under ./Update
// offers a restart for the update, a ./Backup.jsn is put aside and the transmitter restarts. F2
// shows a panel with the USB joystick mode.

#include "gui/form.h"

#include <cstdint>

class Selectbox;

class FormUsb : public Form {
public:
    static constexpr int16_t TIMER_MS = 20;

    FormUsb();
    ~FormUsb() override;

    static Form* instance(void*) { return new FormUsb(); }

    void buildMenu();
    void printForm(DisplayAdapter* adapter) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    // Looks for the update and backup files and acts on them.
    void checkUpdate();
    bool buttonClicked(ButtonCode code, int repeat) override;
    void selectedIndexChanged(FormComponent* sender);
    void usbDisable();

    Selectbox* joystickBox = nullptr;
    uint8_t connectedOnce = 0;
    uint8_t joystickStarted = 0;
    uint8_t wasOnline;
    uint32_t connectedTicks = 0;

private:
    void showPanel(bool shown);
};
