#pragma once

// The model selection list; choosing a model makes it the current model.

#include "gui/standinform.h"
#include "model/config.h"

// STAND-IN (model set-up forms): FormSelectModel(fromMenu) records its opening (argument fromMenu), sets the
// current model's recheck-requested bit and closes on F5 (answer 1: the model already in memory counts as
// chosen, run state 1 when it was 0) or Esc (answer 0); no list is shown
class FormSelectModel : public StandInForm {
public:
    explicit FormSelectModel(bool fromMenu)
        : StandInForm("FormSelectModel", fromMenu ? 1 : 0, {{KEY_5, 1, "Choose"}, {KEY_ESC, 0, nullptr}})
    {
        Model::startEditing();
        config.model.powerSwitchFlags |= BIND_RECHECK_REQUESTED;
        config.model.finishEditing(false);
    }

    static Form* instance(void*) { return new FormSelectModel(true); }

protected:
    void chosen(const StandInKey& key) override
    {
        if (key.key != KEY_5)
            return;
        Model::startEditing();
        if (config.model.runState == 0)
            config.model.runState = 1;
        config.model.finishEditing(false);
    }
};
