#pragma once

// The image viewer over an image folder.

#include "gui/standinform.h"

// STAND-IN (image viewer): FormImageData records its opening (argument: path), shows its name and closes on
// F5 or Esc answering 0; no image is shown
class FormImageData : public StandInForm {
public:
    explicit FormImageData(const char* path)
        : StandInForm("FormImageData", path ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormImageData(nullptr); }
};
