#pragma once

// The delta/elevon mix screen (forms/formtailmix.h).

#include "forms/formtailmix.h"

class FormDelta : public FormTailMix {
public:
    FormDelta() : FormTailMix(DELTA_MIX) {}

    static Form* instance(void*) { return new FormDelta(); }
};
