#pragma once

// The user applications screen.

#include "gui/standinform.h"

// STAND-IN (Lua engine): FormLuaSettings records its opening, shows its name and closes on F5 or
// Esc answering 0; no application is listed
class FormLuaSettings : public StandInForm {
public:
    FormLuaSettings() : StandInForm("FormLuaSettings", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormLuaSettings(); }
};
