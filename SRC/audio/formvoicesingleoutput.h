#pragma once

// "Voice Output", single announcements: up to 10 entries, each a value (a timer, a telemetry
// value, a receiver value or a device status value) spoken once whenever its switch turns on.
// F3 adds an entry, F4 deletes the focused one; every edit goes into the model at once.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/vector.h"

#include <cstdint>

class Frame;
class Inputbox;
class Model;
class String;
class TelemetrySelectBox;

class FormVoiceSingleOutput : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 100;
    static constexpr int MAX_ENTRIES = 10;
    // The receiver values of the fixed choices: none, voltage, antenna 1, antenna 2, quality.
    static constexpr uint8_t ParamList[5] = {0, 4, 2, 3, 12};

    // Null: the current model.
    explicit FormVoiceSingleOutput(Model* model);
    ~FormVoiceSingleOutput() override;

    void buildMenu();
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);

    Model* model;
    bool building = true;
    Frame* body = nullptr;
    Vector<TimerTelemList> entries;
    Vector<String*> labels;  // owned
    Vector<Inputbox*> switchBoxes;
    Vector<TelemetrySelectBox*> valueBoxes;

private:
    void buildChoices();
    void addChoice(const char* label, uint8_t param);
    int choiceOf(uint32_t id, uint8_t param, uint8_t kind) const;
    int entryCount();
    int focusedRow() const;
    void add();
    void remove();
};
