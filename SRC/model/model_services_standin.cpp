// Stand-ins of model members that later work builds.

#include "model/model.h"
#include "runtime/standinlog.h"

// STAND-IN (accelerometer and auxiliary inputs): Model::updateAuxiliary records its call (argument dt); no
// attitude is computed
void Model::updateAuxiliary(short dt)
{
    StandInLog::record("Model::updateAuxiliary", dt);
}

// STAND-IN (telemetry controls): TelemetryControl::updateValue records its call (argument dt); the output
// keeps its value
void TelemetryControl::updateValue(Model*, int16_t dt)
{
    StandInLog::record("TelemetryControl::updateValue", dt);
}
