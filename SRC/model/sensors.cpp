#include "sensors.h"

void ConvertTelemValues(Telemetry*) {}
