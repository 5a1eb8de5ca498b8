#include "model_services_standin.h"

#include "standinlog.h"

namespace ModelServices {

AudioItem* pendingTimerSound = nullptr;
uint8_t pendingVibration = 0;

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

void checkSaveTelemetry(Model&, short dt)
{
    StandInLog::record("Model::checkSaveTelemetry", dt);
}

void checkTrims(Model&, short dt)
{
    StandInLog::record("Model::checkTrims", dt);
}

void updateValues(Model&)
{
    StandInLog::record("Model::updateValues");
}

void updateSwitches(Model&, short dt)
{
    StandInLog::record("Model::updateSwitches", dt);
}

void updateSequencer(Model&, short dt)
{
    StandInLog::record("Model::updateSequencer", dt);
}

void updateTimers(Model&, short dt)
{
    StandInLog::record("Model::updateTimers", dt);
}

void updateAuxiliary(Model&, short dt)
{
    StandInLog::record("Model::updateAuxiliary", dt);
}

void transform(Model&, Vector<short>& out, short dt)
{
    // The argument records the capacity the caller prepared, so tests see the output vector.
    StandInLog::record("Model::transform", out.capacity * 1000 + dt);
}

AudioItem* getActualTimerSound(Model&, uint8_t* vibration)
{
    StandInLog::record("Model::getActualTimerSound");
    AudioItem* sound = pendingTimerSound;
    pendingTimerSound = nullptr;
    if (sound && vibration)
        *vibration = pendingVibration;
    return sound;
}

namespace {

short stepTrim(Model& model, short index, int step)
{
    FlightMode* mode = model.getActualFlightMode(false);
    if (!mode || index < 0 || index > 5)
        return 0;
    TrimParams& trim = mode->trims[index];
    int v = trim.value + step;
    v = v > 100 ? 100 : (v < -100 ? -100 : v);
    trim.value = int8_t(v);
    return trim.value;
}

}  // namespace

short trimUp(Model& model, short index)
{
    StandInLog::record("Model::trimUp", index);
    return stepTrim(model, index, 1);
}

short trimDown(Model& model, short index)
{
    StandInLog::record("Model::trimDown", index);
    return stepTrim(model, index, -1);
}

}  // namespace ModelServices

namespace ConfigServices {

void checkSystemAlarms(short dt)
{
    StandInLog::record("Config::checkSystemAlarms", dt);
}

void updateVolumes()
{
    StandInLog::record("Config::updateVolumes");
}

}  // namespace ConfigServices
