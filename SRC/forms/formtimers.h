#pragma once

// The timers screen.

#include "forms/formtimeroptions.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormTimers records its opening, shows its name and closes on F5 or
// Esc answering 0; F1 opens the timer options as the list will; nothing is edited
class FormTimers : public StandInForm {
public:
    FormTimers() : StandInForm("FormTimers", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
        softButtons[0].type = SOFTKEY_ICON_ALT;
        softButtons[0].image = &Images::Options;
    }

    static Form* instance(void*) { return new FormTimers(); }

    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (code != KEY_1)
            return StandInForm::buttonClicked(code, repeat);
        FormManager::instance()->addForm(new FormTimerOptions(), true);
        return true;
    }
};
