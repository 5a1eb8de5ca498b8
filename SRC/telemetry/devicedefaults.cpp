// The default values of a device type, applied after every full load of its description.

#include "telemetry/devicesettings.h"

// STAND-IN (device layer): loadDeviceDefaults answers 0 and applies no default value.
int DeviceSettings::loadDeviceDefaults()
{
    return 0;
}
