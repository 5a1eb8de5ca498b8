#include "telemetry/vkmtelemetry.h"

#include "runtime/standinlog.h"

int VKMTelemetry::updateBuffer(const unsigned char*, unsigned char length, unsigned short)
{
    StandInLog::record("VKMTelemetry::updateBuffer", length);
    return updateResult;
}
