#pragma once

// The services of the current model and of the configuration that the form manager's tick and
// the form base call, as placeholders until the model's run-time computation, the trim keys and
// the configuration's alarms and volumes are built. Each placeholder records its call
// in the call log (standinlog.h) and otherwise changes nothing, except where said.
//
// When the real services land, the calls move onto Model and Config under the same names:
// `ModelServices::updateTimers(config.model, dt)` becomes `config.model.updateTimers(dt)`,
// `ConfigServices::resetInactivity()` becomes `Config::resetInactivity()`.

#include "model.h"
#include "vector.h"

#include <cstdint>

struct AudioItem;

// STAND-IN (model run-time): ModelServices, the current model's per-cycle services, timer sound and trim steps
namespace ModelServices {

// Outside the model access, in this order, once per tick.
void updateEventSounds(Model& model, short dt);
void updateAlarmSounds(Model& model, short dt);
void updateVoiceOutput(Model& model, short dt);
void updateAudioPlayer(Model& model, short dt);
void checkSaveTelemetry(Model& model, short dt);
void checkTrims(Model& model, short dt);

// Inside the model access.
void updateValues(Model& model);
void updateSwitches(Model& model, short dt);
void updateSequencer(Model& model, short dt);
void updateTimers(Model& model, short dt);
void updateAuxiliary(Model& model, short dt);
void transform(Model& model, Vector<short>& out, short dt);  // appends nothing

// The timer announcement due now: the one set in pendingTimerSound, handed out once.
AudioItem* getActualTimerSound(Model& model, uint8_t* vibration);
extern AudioItem* pendingTimerSound;
extern uint8_t pendingVibration;

// One step of trim index 0..5 of the active flight mode from the trim keys: the raw value moves
// by 1 within -100..100 (the function code is not looked at); the new raw value, or 0 without an
// active flight mode or for an index above 5.
short trimUp(Model& model, short index);
short trimDown(Model& model, short index);

}  // namespace ModelServices

// STAND-IN (system configuration): ConfigServices::checkSystemAlarms and updateVolumes record their calls
namespace ConfigServices {

void checkSystemAlarms(short dt);
void updateVolumes();

}  // namespace ConfigServices
