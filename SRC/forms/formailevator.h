/*
 * Binds the shared tail-mix form to AILEVATOR_MIX and adds a menu factory.
 */
#pragma once

// The ailevator screen (forms/formtailmix.h).

#include "forms/formtailmix.h"

class FormAilevator : public FormTailMix {
public:
    FormAilevator() : FormTailMix(AILEVATOR_MIX) {}

    static Form* instance(void*) { return new FormAilevator(); }
};
