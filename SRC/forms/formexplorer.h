#pragma once

// "File Browser": the transmitter's memory card, walked with the file chooser (pictures open in
// the image viewer, pages and texts in the HTML viewer), and below it the devices on the radio
// link that keep files, each opening its file transfer.

#include "forms/devicerows.h"
#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"
#include "telemetry/devicestruct.h"

#include <cstdint>

class Model;

class FormExplorer : public Form {
public:
    static constexpr int16_t TIMER_MS = 20;
    static constexpr uint8_t FILE_TRANSFER = 0x04;  // Device::features bit
    static constexpr short ARROW_PADDING = 12;

    String cardPath;  // the folder or file last chosen on the card, kept for the next round
    Vector<Device> devices;
    Vector<DeviceRows::Entry> rowTable;  // device row n (from 1) is entry n - 1
    Model* model;

    FormExplorer();
    ~FormExplorer() override;

    void buildMenu();
    void listDevices(uint32_t parentId, uint8_t depth);
    // The card row's callback: the chooser, then the viewer of the chosen file, in a loop.
    void linkClicked(FormComponent* sender);

    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    static Form* instance(void*) { return new FormExplorer(); }

private:
    bool chooseAndShow();
};
