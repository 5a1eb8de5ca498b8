#pragma once

// What the three butterfly sub-screens (surfaces, elevator, tuning) share: where a flight mode
// keeps the butterfly values of each kind of servo, the adjust control's live share of an amount,
// the grey live text under a value, and the "Apply" key that folds the adjustment into the stored
// values.

#include "gui/form.h"

#include <cstdint>

class FlightMode;
class Model;
class Spacer;
class String;

namespace airbrake {

// First entries of each kind of servo in a flight mode's butterfly mix.
constexpr int AILERON_ENTRY = 0;
constexpr int FLAP_ENTRY = 4;
constexpr int ELEVATOR_ENTRY = 8;
constexpr int SERVOS_PER_KIND = 4;

constexpr int MIX_LIMIT = 200;     // percent, every mix entry
constexpr int DIFF_LIMIT = 100;    // percent, the differential while braking
constexpr int ADJUST_LIMIT = 100;  // percent, every adjust amount
constexpr int FULL_SCALE = 4000;   // a control at its end

// The adjust control's share of `amount` at its current reading: reading x amount / 4000 towards
// zero; 0 without an assigned control. Inside the model access.
int liveShare(FlightMode& mode, int amount);
// The live text under a value: "(" + the value with the share, clamped to +-limit, in at least
// four characters + ")"; four blanks between the brackets when the amount is 0.
void liveText(String& text, int value, int share, int amount, int limit);

// The butterfly's screens serve aeroplanes with a wing mix only.
bool hasButterfly(const Model& model);

// The servos of a kind the model drives (0..4).
int servoCount(const Model& model, int16_t functionCode);
// The name of the model's function of `code`, or `fallback` when it has none. Takes the access.
void functionName(String& name, Model* model, int16_t code, uint16_t fallback);

// A spacer that takes a share of a row's free width.
Spacer* stretchingSpacer();

// "Apply" in a soft-key slot, plain while an adjustment can be folded in and greyed otherwise.
// Takes the access.
SoftButton applyKey(Model* model);
// Folds the active adjustment into flight mode `mode` when there is one (the model clears the
// amounts). The access closes as changed.
void applyAdjust(Model* model, int mode);

}  // namespace airbrake
