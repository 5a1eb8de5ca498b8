#pragma once

// The "Controls assignment" screen: moves every use of a model's controls to other controls of this
// transmitter (for a model file written by another transmitter or file version).

#include "gui/standinform.h"
#include "model/config.h"

// STAND-IN (switch-source picker, switch-use index, controls assignment form): FormConvertSwitches records
// its opening (argument 1 for a given model), shows its name and closes on F5 (answer 1; clears the model's
// transmitter-different mark, no control is moved) or Esc (answer 0)
class FormConvertSwitches : public StandInForm {
public:
    explicit FormConvertSwitches(Model* model)
        : StandInForm("FormConvertSwitches", model ? 1 : 0, {{KEY_5, 1, "Ok"}, {KEY_ESC, 0, nullptr}}),
          target(model ? model : &config.model)
    {
    }

protected:
    void chosen(const StandInKey& key) override
    {
        if (key.key != KEY_5)
            return;
        Model::startEditing();
        target->clearTransmitterDifferent();
        target->finishEditing(true);
    }

private:
    Model* target;
};
