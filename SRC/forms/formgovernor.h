#pragma once

// "Governor Settings": the governor function's (code 13) speed value and tuning range per
// position, under the scope flag "G-Governor". The speed is shown -10..110 % and stored as
// 2 * v - 100, the range shown -50..50 % and stored doubled.

#include "forms/formgyrobody.h"

class FormGovernor : public GyroSettingsForm {
public:
    FormGovernor();

    static Form* instance(void*) { return new FormGovernor(); }
    static const GyroKind KIND;
};
