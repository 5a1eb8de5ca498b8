#pragma once

// The flight modes screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (fine-tuning forms): FormFlightMode records its opening (argument: model), shows its name and
// closes on F5 or Esc answering 0; nothing is edited
class FormFlightMode : public StandInForm {
public:
    explicit FormFlightMode(Model* model)
        : StandInForm("FormFlightMode", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormFlightMode(nullptr); }
};
