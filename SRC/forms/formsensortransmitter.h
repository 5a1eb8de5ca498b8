#pragma once

// "Transmitter status info": what the telemetry log records of the transmitter itself in a
// model, its alarms and status messages and up to four input controls. Every change goes into
// the model at once.

#include "gui/form.h"

class Inputbox;
class Model;
class Selectbox;

class FormSensorTransmitter : public Form {
public:
    static constexpr int CONTROLS = 4;

    explicit FormSensorTransmitter(Model* model);
    ~FormSensorTransmitter() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    // The widgets from the model; the change callback ignores them meanwhile.
    void setValues();
    // The change callback of all five widgets: writes "Log-Alms" and the four controls.
    void selectedIndexChanged(FormComponent* component);

    Model* model;
    Selectbox* logAlarms = nullptr;
    Inputbox* controls[CONTROLS] = {};
    bool updating = false;

private:
    void buildMenu();
};
