#pragma once

// "Gyro Settings": the gains of up to three gyro functions (codes 12, 33 and 34), one block for
// each the model has, under their scope flags "G-Gyro", "G-Gyro2" and "G-Gyro3".

#include "forms/formgyrobody.h"

class FormGyro2 : public GyroSettingsForm {
public:
    FormGyro2();

    static Form* instance(void*) { return new FormGyro2(); }
    static const GyroKind KIND;
};
