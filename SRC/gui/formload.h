#pragma once
// The boot form: loads the configuration, the calibration and the current model and runs the
// start-up checks, then closes.

#include "standinform.h"

// STAND-IN (header, boot and power forms): FormLoad records its opening and closes on its first tick; nothing is loaded or checked
class FormLoad : public StandInForm {
public:
    FormLoad() : StandInForm("FormLoad", 0, 0) {}
};
