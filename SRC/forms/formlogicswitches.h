#pragma once

// "Logical Switches": the current model's logical switches, one row each with the short name, the
// label, a compact text of the inputs and their combination, and the live output. F4 or Enter opens
// the editor (FormLogicSwitchEdit) of the focused one; afterwards only that row's texts change.

#include "gui/form.h"
#include "model/model_logicswitch.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Label;
class Model;
class String;

// The text the list shows between the inputs for a logic type.
constexpr int LOGSW_COMBINATION_COUNT = 9;
extern const char* const LOGSW_COMBINATION_TEXTS[LOGSW_COMBINATION_COUNT];

// Appends the combination text of a logic type; a type the table does not know appends its number
// between blanks.
void appendCondition(LogSwType type, String& text);

class FormLogicSwitches : public Form {
public:
    static constexpr int16_t TIMER_MS = 100;

    // The parts of one row that change after it was built.
    struct RowParts {
        Label* label;
        Label* combination;
        Label* value;
        Buttonbox* image;
    };

    Model* model;
    Vector<RowParts> rows{24};

    FormLogicSwitches();
    ~FormLogicSwitches() override;

    // "[" + A + combination + B + "]" of an enabled logical switch, empty for a disabled one.
    static String combinationText(const LogicSwitch& sw);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

    static Form* instance(void*) { return new FormLogicSwitches(); }

private:
    void addRow(const LogicSwitch& sw);
    void edit(int row);
};
