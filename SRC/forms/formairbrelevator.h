#pragma once

// The elevator compensation curve of the butterfly.

#include "forms/formairbrsubform.h"

// STAND-IN (fine-tuning forms): FormAirbrElevator records its opening, shows its name, F1 "Sym." toggles the
// shared switch, F5 or Esc close answering 0; nothing is edited
class FormAirbrElevator : public AirbrakeSubForm {
public:
    explicit FormAirbrElevator(Model* model) : AirbrakeSubForm("FormAirbrElevator", model) {}
};
