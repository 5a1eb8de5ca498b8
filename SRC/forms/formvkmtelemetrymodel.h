#pragma once

// "Servo Telemetry": the model's 16 VKM slots, each with its device, pin, label and live value.
// Enter on a slot opens the discovery screen that fills it, F3 clears it, F5 and Esc close.

#include "gui/form.h"
#include "runtime/messages.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Frame;
class Intbox32;
class Model;
class Row;

// What both servo telemetry screens share: the title, the panel, the header row ("Sensor" and
// `rightCaption`), and the scrolling frame of rows, which it returns (a child of the form).
Frame* buildServoTelemetryLayout(Form& form, LocaleMessages rightCaption);
// A row of two bold captions, the left one taking the free width, the right one right-aligned.
Row* captionRow(const char* left, const char* right);
// The device's name as the link layer lists it, or " ... "; inside a model access.
void appendServoDevice(String& text, uint32_t deviceId);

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
    void addSlotRow(uint8_t slot);
    // The focused slot, or -1.
    int focusedSlot() const;
    void clearSlot(int slot);
    void openDiscovery(int slot);
};
