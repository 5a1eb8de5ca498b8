#pragma once

// The V-tail mix screen (forms/formtailmix.h).

#include "forms/formtailmix.h"

class FormVTail : public FormTailMix {
public:
    FormVTail() : FormTailMix(VTAIL_MIX) {}

    static Form* instance(void*) { return new FormVTail(); }
};
