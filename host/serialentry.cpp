// The serial module's one exported symbol (everything else in it is hidden).

#include "serialmodule.h"

extern "C" __attribute__((visibility("default"))) const SerialModuleEntry* orvaSerialEntry()
{
    static const SerialModuleEntry entry = {newSerialDevice, listSerialDevices};
    return &entry;
}
