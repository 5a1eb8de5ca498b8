// The desktop program's serial devices: they come from the serial module (serialmodule.h), loaded
// from the program's folder at the first serial use. Without the module the port list shows
// none, and opening a port fails with the reason as its error.

#include "moduleloader.h"
#include "serialmodule.h"

#include <string>

namespace {

struct LoadedSerial {
    const SerialModuleEntry* entry = nullptr;
    std::string why;

    LoadedSerial()
    {
        if (void* function = loadModuleEntry(SERIAL_MODULE, SERIAL_MODULE_ENTRY, why))
            entry = reinterpret_cast<SerialModuleEntryFunction>(function)();
    }
};

// Loaded once, by whichever thread uses a port first, and kept until the program ends.
const LoadedSerial& serial()
{
    static const LoadedSerial loaded;
    return loaded;
}

}  // namespace

SerialDevice* newSerialDevice()
{
    const SerialModuleEntry* entry = serial().entry;
    return entry ? entry->newDevice() : nullptr;
}

void listSerialDevices(SerialNameSink sink, void* context)
{
    if (const SerialModuleEntry* entry = serial().entry)
        entry->listDevices(sink, context);
}

const char* serialDevicesMissing()
{
    return serial().why.c_str();
}
