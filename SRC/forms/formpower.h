#pragma once

// The power-off dialog "Really shutdown?", opened by the form manager once the power key has
// unwound the stack to the main screen; `delay` ms pass before "Yes" is taken, and the charging
// variant shuts down by itself.

#include "standinform.h"

// STAND-IN (header, boot and power forms): FormPower(delay, charging) records its opening (argument delay; the charging variant as "FormPower(charging)") and closes on its first tick answering 0
class FormPower : public StandInForm {
public:
    FormPower(short delay, bool charging) : StandInForm(charging ? "FormPower(charging)" : "FormPower", delay, 0) {}
};
