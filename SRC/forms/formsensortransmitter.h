#pragma once

// "Transmitter status info": which values of the transmitter itself the telemetry log records.

#include "gui/standinform.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

class Model;

// STAND-IN (device layer): FormSensorTransmitter records its opening, shows the title "Transmitter status
// info" and closes on F5 or Esc answering 0; nothing is edited
class FormSensorTransmitter : public StandInForm {
public:
    explicit FormSensorTransmitter(Model*)
        : StandInForm("FormSensorTransmitter", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
        setTitle(Locale::get(MSG_TRANSMITTER_STATUS_INFO));
    }
};
