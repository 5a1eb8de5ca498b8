#pragma once

// "Servo Telemetry": the model's 16 VKM slots, each with its device, pin, label and live value.
// Enter on a slot opens the discovery screen that fills it, F3 clears it, F5 and Esc close.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Frame;
class Intbox32;
class Model;

class FormVKMTelemetryModel : public Form {
public:
    static constexpr int16_t TIMER_MS = 100;

    Model* model;
    Vector<Intbox32*> valueBoxes;  // one per slot row
    Frame* list;                   // the slot rows, owned by the form as its child

    FormVKMTelemetryModel();
    ~FormVKMTelemetryModel() override;

    void buildMenu();
    void checkButtons();
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    static Form* instance(void*) { return new FormVKMTelemetryModel(); }

private:
    void addHeader();
    void addSlotRow(uint8_t slot);
    // The focused slot, or -1.
    int focusedSlot() const;
    void clearSlot(int slot);
    void openDiscovery(int slot);
};
