#pragma once

// "Servo Setup" choice of what the model shows at the header's clock panel: the clock itself
// ("Default (display clock)"), a fixed item (receiver voltage, antenna, model time) or a value
// of the model's sensors, devices or Lua applications. Each choice is stored at once in the model
// that the opening "Servo Setup" screen edits ("ClockType", "ClockID", "ClockPar"). A stored item
// that matches no entry shows the default and stays stored until the user chooses.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

class FormServoParams;
class Model;
class TelemetrySelectBox;

class FormServoParamsEdit : public Form {
public:
    FormServoParams* parent;
    Vector<TimerTelemList> items;
    Vector<String*> labels;  // owned, one per entry of items
    TelemetrySelectBox* selectBox = nullptr;
    bool updating = true;

    explicit FormServoParamsEdit(FormServoParams* parent);
    ~FormServoParamsEdit() override;

    void buildMenu();
    void setValues();
    void selectedIndexChanged(FormComponent* box);
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    Model* model() const;
    void appendFixed(uint16_t message, uint8_t par);
};
