#pragma once

// The audio player screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormAudioPlayer records its opening, shows its name and
// closes on F5 or Esc answering 0; nothing is played
class FormAudioPlayer : public StandInForm {
public:
    FormAudioPlayer() : StandInForm("FormAudioPlayer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormAudioPlayer(); }
};
