#pragma once

// The help page viewer.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormHtmlViewer records its opening (argument: path), shows
// its name and closes on F5 or Esc answering 0; no page is shown
class FormHtmlViewer : public StandInForm {
public:
    explicit FormHtmlViewer(const char* path)
        : StandInForm("FormHtmlViewer", path ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormHtmlViewer(nullptr); }
};
