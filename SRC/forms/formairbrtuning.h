#pragma once

// The butterfly tuning.

#include "forms/formairbrsubform.h"

// STAND-IN (fine-tuning forms): FormAirbrTuning records its opening, shows its name, F1 "Sym." toggles the
// shared switch, F5 or Esc close answering 0; nothing is edited
class FormAirbrTuning : public AirbrakeSubForm {
public:
    explicit FormAirbrTuning(Model* model) : AirbrakeSubForm("FormAirbrTuning", model) {}
};
