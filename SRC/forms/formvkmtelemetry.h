#pragma once

// "Servo Telemetry" discovery: while open, the VKM decoder lists the servos that report; Enter
// on one shows its described values live, and the pick button of a value copies it into the
// model's slot being filled (and closes the screen). F1 empties the list and lets it fill again;
// F5 and Esc go back from a servo's values to the list of servos, then close.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Frame;
class Label;
class Model;
class VKMTelemetry;
struct VKMParam;

class FormVKMTelemetry : public Form {
public:
    static constexpr int16_t TIMER_MS = 50;

    Model* model;
    uint8_t slot;  // the model's VKM slot to fill, 0..15
    VKMTelemetry* decoder;
    int16_t shownCount = 0;  // table entries at the last rebuild
    // One entry per row, null on device rows.
    Vector<Label*> valueLabels;
    Vector<Buttonbox*> pickButtons;
    String keyText;  // the F3 text, always empty
    bool deviceSelected = false;
    Frame* list;  // the rows, owned by the form as its child

    FormVKMTelemetry(Model* model, unsigned char slot);
    ~FormVKMTelemetry() override;

    void buildMenu();
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // The pick buttons' change callback.
    void selectedIndexChanged(FormComponent* button);

private:
    void addDeviceRow(const VKMParam& entry);
    void addValueRow(const VKMParam& entry, bool held);
    bool selectDevice();
    bool back();
};
