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
