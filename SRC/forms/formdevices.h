#pragma once

// "Device Explorer": the devices on the radio link as a tree, each hanging below the device on
// whose extension port it sits, with its state. Enter opens a device's configuration pages (or
// its device app), F1 adds a simulated device below the focused one, F2 opens its file transfer,
// F3 resets the list, F4 opens the command overview; the last row opens the Rellix settings.

#include "forms/devicerows.h"
#include "gui/form.h"
#include "runtime/vector.h"
#include "telemetry/devicestruct.h"

#include <cstdint>

class Model;

class FormDevices : public Form {
public:
    static constexpr int16_t TIMER_MS = 20;
    static constexpr uint8_t HELP_PAGE = 15;
    static constexpr int STATUS_SECONDS = 3;
    static constexpr uint8_t FILE_TRANSFER = 0x04;  // Device::features bit
    static constexpr uint8_t SIMULATED_VERSION = 10;
    // The source of simulated device ids; tests replace it to force a draw.
    static uint32_t (*randomSource)();

    Vector<Device> devices;              // the form's copy of the link layer's list
    Vector<DeviceRows::Entry> rowTable;  // one entry per device row, in row order
    Model* model;

    FormDevices();
    ~FormDevices() override;

    void buildMenu();
    void listDevices(uint32_t parentId, uint8_t depth);
    void checkButtons();
    bool isDeviceIndex(int index);
    // The Rellix row's callback.
    void selectedIndexChanged(FormComponent* sender);

    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    static Form* instance(void*) { return new FormDevices(); }

private:
    const Device* focusedDevice() const;
    bool listChanged();
    void open();
    void openApp(const char* path, uint32_t deviceId);
    void addSimulated();
    uint32_t simulatedId();
    void openFileTransfer();
    void resetList();
};
