#include "model/sensors.h"

void ConvertTelemValues(Telemetry*)
{
}
