#pragma once

// The main menu: the top of the menu tree, opened by the Menu key on the main screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormMainMenu records its opening, shows its name and
// closes on F5 or Esc answering 0; no menu rows are shown
class FormMainMenu : public StandInForm {
public:
    FormMainMenu() : StandInForm("FormMainMenu", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}
};
