#include "devicesimulate.h"

#include "runtime/standinlog.h"

DeviceSimulate* DeviceSimulate::INSTANCE = nullptr;

DeviceSimulate::DeviceSimulate()
{
    if (!INSTANCE) {
        INSTANCE = this;
        linkHost = this;
    }
}

DeviceSimulate::~DeviceSimulate()
{
    if (INSTANCE == this) {
        INSTANCE = nullptr;
        linkHost = nullptr;
    }
}

void DeviceSimulate::run(short dt)
{
    StandInLog::record("DeviceSimulate::run", dt);
}
