#include "model/model_services_standin.h"

#include "model/model.h"
#include "runtime/standinlog.h"

namespace ModelServices {

void updateEventSounds(Model&, short dt)
{
    StandInLog::record("Model::updateEventSounds", dt);
}

void updateAlarmSounds(Model&, short dt)
{
    StandInLog::record("Model::updateAlarmSounds", dt);
}

void updateVoiceOutput(Model&, short dt)
{
    StandInLog::record("Model::updateVoiceOutput", dt);
}

void updateAudioPlayer(Model&, short dt)
{
    StandInLog::record("Model::updateAudioPlayer", dt);
}

void checkSaveTelemetry(Model& model, short dt)
{
    StandInLog::record("Model::checkSaveTelemetry", dt);
    // The log writer feeds the VKM decoder first, whether or not it logs.
    model.checkVKMTelemetry(dt);
}

}  // namespace ModelServices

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

// STAND-IN (telemetry alarms): Model::isPreflightAlarmActive answers preflightAlarmActive (false: no alarm is
// checked before the flight); resetPreflightAlarms records its call
bool preflightAlarmActive = false;

bool Model::isPreflightAlarmActive()
{
    return preflightAlarmActive;
}

void Model::resetPreflightAlarms()
{
    StandInLog::record("Model::resetPreflightAlarms");
}
