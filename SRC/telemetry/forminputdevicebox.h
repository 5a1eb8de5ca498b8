#pragma once

// "Command Overview": the model's device commands under the names of their devices, each with
// its source and live value. F4 or Enter edits the focused command, F3 deletes it. Opened with a
// description's command, the screen first adds that command to the model (or finds the one the
// model already has) and puts the focus on it.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

struct Command;
class DeviceControlCommand;
class InputDevicebox;
class Model;

class FormInputDevicebox : public Form {
public:
    static constexpr int16_t TIMER_MS = 100;
    static constexpr int DESCRIPTION_CHARS = 9;  // what the value field has room for

    Model* model;
    // One entry per row; both null on a device's header row.
    Vector<InputDevicebox*> rowBoxes;
    Vector<DeviceControlCommand*> rowCommands;
    int focusRequest = -1;  // the command index whose row takes the focus at the next build

    explicit FormInputDevicebox(Command* command);
    ~FormInputDevicebox() override;

    void buildMenu();
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    void addHeader(uint32_t deviceId);
    void addCommandRow(int index, DeviceControlCommand* command);
    void focusAfterBuild(int row);
    int indexOf(const DeviceControlCommand* command) const;
    DeviceControlCommand* focusedCommand();
    bool edit();
    bool remove();
};
