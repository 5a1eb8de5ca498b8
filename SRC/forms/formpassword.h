#pragma once

// The model-lock passphrase screen.

#include "gui/standinform.h"
#include "model/config.h"

// STAND-IN (main screen, menus and system forms): FormPassword shows its name and closes on F5 (answer 1,
// unlocks: lockCode 255) or Esc (answer 0, stays locked); no passphrase is asked
class FormPassword : public StandInForm {
public:
    explicit FormPassword(bool)
        : StandInForm("FormPassword", 0, {{KEY_5, 1, "Unlock"}, {KEY_ESC, 0, nullptr}})
    {
    }

protected:
    void chosen(const StandInKey& key) override
    {
        if (key.key == KEY_5)
            config.setLocked(char(config.lockCode), false);  // the code it was locked with
    }
};
