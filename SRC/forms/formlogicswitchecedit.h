#pragma once

// "Logical Switches" editor of one logical switch: its label, whether it is evaluated, inputs A
// and B each with a condition and a compare value, the logic type combining them, the kind and
// length of its rising and falling edges, and its live output. Every change writes the whole
// record at once; the run-time evaluation uses it in the next cycle.

#include "forms/keptchoice.h"
#include "gui/form.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;
class Label;
class LogicSwitch;
class Model;
class Selectbox;
class SwitchItem;
class Textbox;

// The option texts of an input's condition (LogSwCondition) and of the logic type (LogSwType).
constexpr int LOGSW_CONDITION_COUNT = 7;
constexpr int LOGSW_TYPE_COUNT = 9;
extern const char* const LOGSW_CONDITION_NAMES[LOGSW_CONDITION_COUNT];
extern const char* const LOGSW_TYPE_NAMES[LOGSW_TYPE_COUNT];

class FormLogicSwitchEdit : public Form {
public:
    static constexpr int16_t TIMER_MS = 100;

    // The widgets of one input (A or B).
    struct InputRow {
        Inputbox* source = nullptr;
        Selectbox* condition = nullptr;
        Intbox32* compare = nullptr;
        KeptChoice conditionChoice;
    };

    Model* model;
    LogicSwitch* record;
    Textbox* labelBox = nullptr;
    Buttonbox* enabledButton = nullptr;
    InputRow inputs[2];
    Selectbox* typeBox = nullptr;
    KeptChoice typeChoice;
    Buttonbox* upButton = nullptr;
    Intbox32* upTimeBox = nullptr;
    Buttonbox* downButton = nullptr;
    Intbox32* downTimeBox = nullptr;
    Label* valueLabel = nullptr;
    Buttonbox* valueImage = nullptr;

    // A null model means the current model of `config`; a null record closes the form unbuilt.
    FormLogicSwitchEdit(Model* model, LogicSwitch* record);
    ~FormLogicSwitchEdit() override;

    void selectedIndexChanged(FormComponent* sender);
    void checkButtons();

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

private:
    void build(const LogicSwitch& sw);
    void buildTitleRow(const LogicSwitch& sw);
    void buildInputRow(int i, const SwitchItem& item, int condition, int16_t value);
    void buildConditionRow(const LogicSwitch& sw);
    void addDivider();
    Buttonbox* edgeButton();
    Intbox32* timeBox(int8_t value);
    void listen(FormComponent* component);
    void writeFields(LogicSwitch& sw);
};
