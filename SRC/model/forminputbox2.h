#pragma once

// The switch-source picker: edits a SwitchItem in place.

#include "gui/standinform.h"

class SwitchItem;

// STAND-IN (switch-source picker): FormInputBox2 shows its name and closes on F5 or Esc answering
// 0; the item stays as it was
class FormInputBox2 : public StandInForm {
public:
    explicit FormInputBox2(SwitchItem* item)
        : StandInForm("FormInputBox2", item ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
