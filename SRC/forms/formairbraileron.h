#pragma once

// The surface mix of the butterfly (ailerons and flaps).

#include "forms/formairbrsubform.h"

// STAND-IN (fine-tuning forms): FormAirbrAileron records its opening, shows its name, F1 "Sym." toggles the
// shared switch, F5 or Esc close answering 0; nothing is edited
class FormAirbrAileron : public AirbrakeSubForm {
public:
    explicit FormAirbrAileron(Model* model) : AirbrakeSubForm("FormAirbrAileron", model) {}
};
