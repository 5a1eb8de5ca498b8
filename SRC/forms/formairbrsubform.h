#pragma once

// What the three butterfly sub-screens share while they stand in: the title, the "Sym." key and
// closing on F5 or Esc.

#include "forms/finetuning.h"
#include "gui/standinform.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

class Model;

// The shared body of FormAirbrAileron, FormAirbrElevator and FormAirbrTuning: records its opening
// (argument 1 for a model given), shows its name, F1 "Sym." flips the shared switch, F5 and Esc
// close answering 0; the model is left as it is.
class AirbrakeSubForm : public StandInForm {
public:
    AirbrakeSubForm(const char* name, Model* model)
        : StandInForm(name, model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
        showSym();
    }

    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (code != KEY_1)
            return StandInForm::buttonClicked(code, repeat);
        SymmetricDisp_Toggle();
        showSym();
        return true;
    }

private:
    void showSym()
    {
        softKey(F1) = textKey(MSG_SYM, SymmetricDisp_Get() ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT);
    }
};
