#pragma once

// Step 1 of the new-model wizard: the model type.

#include "gui/standinform.h"
#include "model/config.h"

// STAND-IN (model set-up forms): FormModelType records its opening, sets the current model's
// recheck-requested bit and closes on F5 or Esc, answering 0; no model is created
class FormModelType : public StandInForm {
public:
    FormModelType() : StandInForm("FormModelType", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
        Model::startEditing();
        config.model.powerSwitchFlags |= BIND_RECHECK_REQUESTED;
        config.model.finishEditing(false);
    }

    static Form* instance(void*) { return new FormModelType(); }
};
