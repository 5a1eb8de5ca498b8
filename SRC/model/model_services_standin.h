#pragma once

// The services of the current model that the form manager's tick calls and that later work
// builds: the model's sounds. Each placeholder records its call in the call log
// (standinlog.h) and otherwise changes nothing.
//
// When the real services land, the calls move onto Model under the same names:
// `ModelServices::updateEventSounds(config.model, dt)` becomes `config.model.updateEventSounds(dt)`.
//
// The stand-ins that already are members (Model::updateAuxiliary and
// TelemetryControl::updateValue) are defined in model_services_standin.cpp too.

#include "model/model.h"

// STAND-IN (model sounds): ModelServices::updateEventSounds, updateAlarmSounds,
// updateVoiceOutput and updateAudioPlayer record their calls
namespace ModelServices {

// Outside the model access, in this order, once per tick (before Model::checkTrims).
void updateEventSounds(Model& model, short dt);
void updateAlarmSounds(Model& model, short dt);
void updateVoiceOutput(Model& model, short dt);
void updateAudioPlayer(Model& model, short dt);

}  // namespace ModelServices
