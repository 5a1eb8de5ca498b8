#pragma once

// The list of an application's choice field in pop-up mode, "Select Option": one row per option
// of the box's Lua table, the current one bold and focused. Enter or F5 picks the focused option,
// Esc or F1 leaves the box as it was. The return value is 1 only when another option was picked.

#include "gui/form.h"

#include <cstdint>

namespace Lua {

class LuaSelectbox;

class LuaFormSelectbox : public Form {
public:
    LuaSelectbox* box;  // not owned; lives in the form below
    int16_t openedAt;   // the box's option when the list opened
    int32_t result;

    explicit LuaFormSelectbox(LuaSelectbox* box);
    ~LuaFormSelectbox() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    int16_t getTimeout() override;
    long returnValue() override;

private:
    void addOptions();
    void pick();
};

}  // namespace Lua
