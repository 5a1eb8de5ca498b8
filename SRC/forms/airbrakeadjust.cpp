/*
 * Holds the arithmetic and model access shared by the butterfly sub-screens. liveShare turns the
 * control's reading into a share that liveText adds to a stored value. applyKey and applyAdjust
 * ask the model the same availability question, once for the key's look and once before changing
 * anything.
 */
#include "forms/airbrakeadjust.h"

#include "forms/setupform.h"
#include "gui/label.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

#include <algorithm>

namespace airbrake {

namespace {

constexpr uint8_t LIVE_WIDTH = 4;  // characters of the live number
constexpr const char* NO_LIVE_VALUE = "(    )";

}  // namespace

// A reading of -1000 with amount 50 gives -50000 / 4000 = -12, not -13.
int liveShare(FlightMode& mode, int amount)
{
    if (!mode.brakeAdjustSwitch.isAssigned())
        return 0;
    // C++ division truncates towards zero, as the share does.
    return int(mode.brakeAdjustSwitch.getValue()) * amount / FULL_SCALE;
}

void liveText(String& text, int value, int share, int amount, int limit)
{
    if (amount == 0) {
        text.assign(NO_LIVE_VALUE);
        return;
    }
    text.assign("(");
    // The sum is clamped, not the share: value 150 with share 80 and limit 200 shows 200.
    text.int2string(std::clamp(value + share, -limit, limit), 0, LIVE_WIDTH, 0, false);
    text.append(")");
}

bool hasButterfly(const Model& model)
{
    return model.modelType == MODEL_AERO && model.wingType != 0;
}

Spacer* stretchingSpacer()
{
    auto* spacer = new Spacer(-1, -1);
    spacer->focusFlags |= FormComponent::FOCUS_STRETCH;
    return spacer;
}

int servoCount(const Model& model, int16_t functionCode)
{
    return std::clamp(int(model.getServoCount(functionCode)), 0, SERVOS_PER_KIND);
}

void functionName(String& name, Model* model, int16_t code, uint16_t fallback)
{
    ModelAccessGuard access(model);
    // The function belongs to the model, so its label is read while the access is still held.
    const ModelFunction* f = model->getFunctionById(code);
    name.assign(f ? f->label.text : Locale::get(fallback)->text);
}

SoftButton applyKey(Model* model)
{
    bool available;
    {
        ModelAccessGuard access(model);
        available = model->isAirbrakeAdjustAvailable();
    }
    return Form::textKey(MSG_APPLY, available ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT);
}

void applyAdjust(Model* model, int mode)
{
    ModelAccessGuard access(model);
    // Asked again here because the adjustment may have ended since the key was drawn.
    if (model->isAirbrakeAdjustAvailable() && model->applyAirbrakeAdjust(mode))
        access.markChanged();
}

}  // namespace airbrake
