// The model's sensor list as the screens read it, and the state of its telemetry log.

#include "model/model.h"

#include <cstring>

Telemetry* Model::getTelemetry(int i)
{
    if (i < 0 || i >= telemDetect.count)
        return nullptr;
    return &telemDetect.data[i];
}

Telemetry* Model::getTelemetryByIdPtr(uint32_t deviceId, uint8_t param, int* index)
{
    // The list is kept sorted by device id and parameter.
    int low = 0;
    int high = int(telemDetect.count) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        Telemetry& t = telemDetect.data[mid];
        if (t.id == deviceId && t.param == param) {
            if (index)
                *index = mid;
            return &t;
        }
        if (t.id < deviceId || (t.id == deviceId && t.param < param))
            low = mid + 1;
        else
            high = mid - 1;
    }
    if (index)
        *index = -1;
    return nullptr;
}

// STAND-IN (telemetry values): Model::getInnerTelemetry gives device 14's parameters 1..16 as records without
// a value (nothing decodes the inner device's slots yet), an empty record otherwise
Telemetry Model::getInnerTelemetry(uint32_t deviceId, uint8_t param)
{
    if (deviceId != 14 || param < 1 || param > 16)
        return Telemetry();
    return Telemetry(deviceId, param);
}

bool telemetryLogOpen = false;

// STAND-IN (telemetry log writer): Model::isTelemetrySaving answers telemetryLogOpen, which nothing but tests
// sets (no log file is written yet)
bool Model::isTelemetrySaving()
{
    return telemetryLogOpen;
}
