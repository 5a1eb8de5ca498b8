#pragma once

// The warning listing controls whose type stored in the model differs from the transmitter's.

#include "gui/standinform.h"
#include "model/config.h"

// STAND-IN (main screen, menus and system forms): FormViolatedInputs shows its name and closes on F3 (answer
// 1, clears the model's controls-different mask), F5 or Esc (answer 0); no list is drawn
class FormViolatedInputs : public StandInForm {
public:
    FormViolatedInputs()
        : StandInForm("FormViolatedInputs", 0, {{KEY_3, 1, "Clear"}, {KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

protected:
    void chosen(const StandInKey& key) override
    {
        if (key.key != KEY_3)
            return;
        Model::startEditing();
        config.model.clearControlDifferent();
        config.model.finishEditing(false);
    }
};
