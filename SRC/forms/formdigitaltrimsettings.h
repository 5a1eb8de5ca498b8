#pragma once

// The store and clear actions of one digital trim.

#include "gui/standinform.h"

class Model;

// STAND-IN (fine-tuning forms): FormDigitalTrimSettings records its opening (argument: the trim
// index), closes at once for an index of 6 or more, else on F5 or Esc answering 0; no trim is
// stored or cleared
class FormDigitalTrimSettings : public StandInForm {
public:
    FormDigitalTrimSettings(Model*, int trimIndex)
        : StandInForm("FormDigitalTrimSettings", trimIndex, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
        if (trimIndex >= 6)
            removeForm();
    }
};
