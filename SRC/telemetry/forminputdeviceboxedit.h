#pragma once

// One device command of the model: where its value comes from. A switch-type command takes a
// control (used as a switch); a proportional one a control, an output channel or a constant.
// Each change is written into the model at once; there is no cancel.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class DeviceControlCommand;
class Inputbox;
class Intbox32;
class Model;
class Row;
class Selectbox;

class FormInputDeviceboxEdit : public Form {
public:
    static constexpr int MODE_COUNT = 3;            // control, channel, constant
    static constexpr int CHANNEL_OPTIONS = 1 + 24;  // "..." and the outputs
    static constexpr int CHANNELS_WITHOUT_24CH = 16;

    Model* model;
    int index;  // in the model's command list
    bool enableSwitch = false;
    bool proportional = false;
    bool updating = false;  // setValues fills the widgets: nothing is written back

    Row* modeRow = nullptr;
    Row* controlRow = nullptr;
    Row* channelRow = nullptr;
    Row* valueRow = nullptr;
    Selectbox* modeBox = nullptr;
    Inputbox* controlBox = nullptr;
    Selectbox* channelBox = nullptr;
    Intbox32* valueBox = nullptr;

    FormInputDeviceboxEdit(Model* model, int index);
    ~FormInputDeviceboxEdit() override;

    void setValues();
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    void selectedIndexChanged(FormComponent* sender);
    void frameIndexChanged(FormComponent* sender);

private:
    void addDeviceLine(const DeviceControlCommand& command);
    Row* captioned(LocaleMessages caption, FormComponent* widget);
    void buildChannelOptions();

    String* modeOptions[MODE_COUNT] = {};
    String channelTexts[CHANNEL_OPTIONS];
    String* channelOptions[CHANNEL_OPTIONS] = {};
    int channelCount = 0;  // options, "..." included
    String deviceLine;
    String titleText;
};
