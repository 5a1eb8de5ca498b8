#pragma once

// A device's configuration pages, built from its description.

#include "gui/standinform.h"

#include <cstdint>

class DeviceStruct;
class Model;

// STAND-IN (device layer): FormDeviceEdit records its opening (argument the device id), shows its
// name and closes on F5 or Esc answering 0; no page is built
class FormDeviceEdit : public StandInForm {
public:
    FormDeviceEdit(Model*, DeviceStruct*, unsigned deviceId)
        : StandInForm("FormDeviceEdit", int32_t(deviceId), {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
