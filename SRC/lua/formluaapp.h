#pragma once

// The form a Lua application registered, run full-screen by the engine.

#include "gui/standinform.h"
#include "runtime/stringcpp.h"

#include <cstdint>

// STAND-IN (Lua engine): FormLuaApp records its opening (argument the value handed to the form's
// init), shows its name and closes on F5 or Esc answering 0; the application's form is not run
class FormLuaApp : public StandInForm {
public:
    FormLuaApp(uint32_t, int, const String&, uint32_t value)
        : StandInForm("FormLuaApp", int32_t(value), {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
