#pragma once

// The audio player's options.

#include "gui/standinform.h"

// STAND-IN (sound): FormAudioOptions records its opening, shows its name and closes on F5 or Esc
// answering 0; no option is edited
class FormAudioOptions : public StandInForm {
public:
    FormAudioOptions() : StandInForm("FormAudioOptions", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}
};
