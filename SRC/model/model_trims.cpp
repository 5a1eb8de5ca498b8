// Digital trims: the trim record's arithmetic and stepping, and the model's trim services:
// the sum per function, the key steps, the automatic trim's raw steps, the trims driven by
// controls and the flight reset.

#include "model/config.h"
#include "model/model.h"
#include "platform/firmware_clock.h"

// ---- TrimParams ------------------------------------------------------------------------------

int8_t TrimParams::trimUp(Mode mode)
{
    // The sums are made in int, so value + step cannot overflow int8_t before the limits are
    // applied. A mode without a case leaves the value unchanged.
    int v = value;
    switch (mode) {
    case WRAP:
        // Passing the top restarts at -100 and drops the overshoot: 98 with step 5 makes 103 and
        // becomes -100.
        v = value + step;
        if (v > 100)
            v = -100;
        break;
    case JUMP:
        v = 100;
        break;
    case STEP:
        // Crossing the centre takes a press of its own.
        if (value < 0 && value + step >= 0) {
            // From -3 a step of 5 would give 2, so the trim stops at 0; the next press starts from
            // 0 and is no longer held here.
            v = 0;
            break;
        }
        v = value + step < 100 ? value + step : 100;
        // A limit of 0 closes its side of the centre: with maxPos 0, a press at 0 computes a
        // positive value and is put back to 0.
        if ((v > 0 && maxPos == 0) || (v < 0 && maxNeg == 0))
            v = 0;
        break;
    default:
        break;
    }
    value = static_cast<int8_t>(v);
    return value;
}

int8_t TrimParams::trimDown(Mode mode)
{
    int v = value;
    switch (mode) {
    case WRAP:
        // With step 7, -107 is out of range and 200 % 7 is 4, so the trim lands on 96, which is
        // -100 plus 28 steps. One step up from there wraps to -100 again, so both directions visit
        // the same values.
        v = value - step;
        // The highest value reachable from -100 in whole steps; a step of 0 never gets here
        // from a value in range, and is no divisor.
        if (v < -100)
            v = 100 - (step != 0 ? 200 % step : 0);
        break;
    case JUMP:
        v = -100;
        break;
    case STEP:
        // The centre stop from above: 3 with step 5 gives 0, not -2. A value already at 0 fails
        // the first test and moves on.
        if (value > 0 && value - step <= 0) {
            v = 0;
            break;
        }
        v = value - step > -100 ? value - step : -100;
        if ((v > 0 && maxPos == 0) || (v < 0 && maxNeg == 0))
            v = 0;
        break;
    default:
        break;
    }
    value = static_cast<int8_t>(v);
    return value;
}

// Moves by one unit whatever step holds, without the centre stop and without looking at maxPos or
// maxNeg. At 100 it stays put.
int8_t TrimParams::rawTrimUp()
{
    value = static_cast<int8_t>(value < 100 ? value + 1 : 100);
    return value;
}

int8_t TrimParams::rawTrimDown()
{
    value = static_cast<int8_t>(value > -100 ? value - 1 : -100);
    return value;
}

// Moves as much of value into stored as fits in -100..100 and leaves the rest in value, so their
// sum does not change. For example, stored 90 and value 25 make 115, which becomes stored 100 and
// value 15.
void TrimParams::storeTrims()
{
    const int s = stored + value;
    if (s > 100) {
        stored = 100;
        value = static_cast<int8_t>(s - 100);
    } else if (s < -100) {
        stored = -100;
        value = static_cast<int8_t>(s + 100);
    } else {
        stored = static_cast<int8_t>(s);
        value = 0;
    }
}

// ---- the model's trims ------------------------------------------------------------------------

int Model::getTrimByFunction(ModelFunction* fn, bool mirrored, TrimMode* mode)
{
    FlightMode* fm = getActualFlightMode(false);
    if (!fm || !fn)
        return 0;
    int sum = 0;
    bool matched = false;
    for (const TrimParams& t : fm->trims) {
        if (t.function == fn->code) {
            sum += t.getValue(mirrored);
            // The sum is held to -4000..4000 inside the loop, as the trims are added, not once at
            // the end.
            if (sum >= 4001)
                sum = 4000;
            // Several trims may serve one function: their values add up, but the mode comes from
            // the first match. Without a match *mode is not written, so the caller must give it a
            // starting value.
            if (!matched && mode)
                *mode = static_cast<TrimMode>(t.getMode());
            matched = true;
        }
        if (sum < -4000)
            sum = -4000;
    }
    return sum;
}

// Gives the active flight mode's trim value to the other flight modes whose trim is in the same
// group. The index is used unchecked, so callers must have limited it to 0..5.
void Model::copyTrimToGroup(int index)
{
    const TrimParams& source = flightModes[actualFlightMode].trims[index];
    // Group 0 shares nothing by itself. With gTrims set for this trim, the flight modes that also
    // have group 0 here take the value.
    if (!gTrims[index] && source.getGroup() == 0)
        return;
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
        TrimParams& t = flightModes[m].trims[index];
        if (m != actualFlightMode && t.getGroup() == source.getGroup())
            t.value = source.value;
    }
}

short Model::stepTrim(short index, bool up)
{
    startEditing();
    // The jumping and wrapping trims move without setting this, so for them the return value is 0,
    // not the new position.
    int result = 0;
    FlightMode* fm = getActualFlightMode(false);
    if (runState == 4 && fm && index >= 0 && index <= 5) {
        TrimParams& t = fm->trims[index];
        bool moved = true;
        switch (t.function) {
        case FUNC_TRIM_SWITCH:
            up ? t.trimUp(TrimParams::JUMP) : t.trimDown(TrimParams::JUMP);
            break;
        case FUNC_TRIM_WRAP:
            up ? t.trimUp(TrimParams::WRAP) : t.trimDown(TrimParams::WRAP);
            break;
        case FUNC_TRIM:
        case FUNC_TRIM_ZERO:
            result = up ? t.trimUp(TrimParams::STEP) : t.trimDown(TrimParams::STEP);
            break;
        default:
            if (ModelFunction* f = getFunctionById(t.function)) {
                // A reversed control turns the keys round, so the trim follows the stick.
                const bool reversed = f->control.isAssigned() && (f->control.flags & SWITCH_REVERSED);
                // The comparison works as an exclusive or: up on a reversed control calls
                // trimDown, and down calls trimUp.
                result = up != reversed ? t.trimUp(TrimParams::STEP) : t.trimDown(TrimParams::STEP);
            } else {
                moved = false;
            }
            break;
        }
        if (moved)
            copyTrimToGroup(index);
    }
    // The key counts as a change even when nothing moved.
    finishEditing(true);
    return static_cast<int8_t>(result);
}

short Model::trimUp(short index)
{
    return stepTrim(index, true);
}

short Model::trimDown(short index)
{
    return stepTrim(index, false);
}

// Moves a trim by single units, with the same reversal and group copy as stepTrim. It opens no
// edit itself, and it moves nothing when the trim's function is not in the model.
short Model::rawStepTrim(short index, bool up)
{
    FlightMode* fm = getActualFlightMode(false);
    if (!fm || index < 0 || index > 5)
        return 0;
    TrimParams& t = fm->trims[index];
    ModelFunction* f = getFunctionById(t.function);
    if (!f)
        return 0;
    const bool reversed = f->control.isAssigned() && (f->control.flags & SWITCH_REVERSED);
    const int8_t v = up != reversed ? t.rawTrimUp() : t.rawTrimDown();
    copyTrimToGroup(index);
    return v;
}

short Model::rawTrimUp(short index)
{
    return rawStepTrim(index, true);
}

short Model::rawTrimDown(short index)
{
    return rawStepTrim(index, false);
}

namespace {

// The position of a trim control: +1, -1 or 0.
int trimControlPosition(SwitchItem& control)
{
    const int v = control.getValue();
    // Without the proportional flag there is no -1, so such a control can only step its trim up.
    if (!(control.flags & SWITCH_PROPORTIONAL))
        return v > 0 ? 1 : 0;
    // Between the two thresholds the position is 0, a dead zone that the control must enter or
    // cross before it can step again.
    if (const ControlItem* item = control.getAssignedControl())
        return v > item->onThreshold ? 1 : v < item->offThreshold ? -1 : 0;
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Key bits of the up and down keys of trims 1..4.
constexpr uint32_t TRIM_KEY_MASKS[4] = {6144, 24576, 98304, 393216};

}  // namespace

void Model::checkTrims(short)
{
    // If the edit cannot be opened, the cycle is skipped with trimSwitchState untouched, so a
    // control still held over is noticed on a later call.
    if (!startEditingIf())
        return;
    if (trimShowCount > 0)
        trimShowCount--;
    int stepIndex = -1;
    bool stepUp = false;
    if (FlightMode* fm = getActualFlightMode(false)) {
        for (int j = 0; j < 2; j++) {
            SwitchItem& control = fm->trimControls[j];
            // The trim keys themselves step these through the form.
            if (control.sourceKind >= SOURCE_TRIM_FIRST && control.sourceKind <= SOURCE_TRIM_FIRST + 3)
                continue;
            const int position = trimControlPosition(control);
            if (position == 0) {
                // Returning to 0 arms the control for its next step; while it is held over, the
                // stored position matches and nothing repeats.
                trimSwitchState[j] = 0;
                if (fm->trims[4 + j].function == FUNC_TRIM_SWITCH)
                    fm->trims[4 + j].value = 0;
            } else if (position != trimSwitchState[j] && stepIndex < 0) {
                // One step per cycle; a second control's move waits for the next cycle.
                trimSwitchState[j] = static_cast<int8_t>(position);
                trimShowCount = 5;
                stepIndex = 4 + j;
                stepUp = position > 0;
            }
        }
        // A momentary trim returns to 0 once its keys are released.
        const uint32_t keys = buttonStates.load();
        for (int t = 0; t < 4; t++) {
            const TrimParams& trim = fm->trims[t];
            if (trim.function != FUNC_TRIM_SWITCH || trim.value == 0 || (keys & TRIM_KEY_MASKS[t]))
                continue;
            if (!gTrims[t] && trim.getGroup() == 0)
                continue;
            const uint8_t group = trim.getGroup();
            for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
                if (flightModes[m].trims[t].getGroup() == group)
                    flightModes[m].trims[t].value = 0;
            }
        }
    }
    // The edit is closed before stepping because trimUp and trimDown open their own through
    // stepTrim.
    finishEditing(stepIndex >= 0);
    if (stepIndex >= 0)
        stepUp ? trimUp(static_cast<short>(stepIndex)) : trimDown(static_cast<short>(stepIndex));
}

void Model::resetTrimsAutozero()
{
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
        for (TrimParams& t : flightModes[m].trims) {
            if (t.function == FUNC_TRIM_ZERO || t.function == FUNC_TRIM_SWITCH)
                t.value = 0;
        }
    }
}

// ---- chained trims ---------------------------------------------------------------------------

namespace {

// A trim key as a switch source: kind 106 + trim.
constexpr int SOURCE_TRIM_KEY = 106;

}  // namespace

bool moveChainedTrim(short trim, bool up, short* newValue)
{
    Model& model = config.model;
    FlightMode* mode = model.getActualFlightMode(false);
    if (!mode)
        return false;
    for (int j = 0; j < 2; ++j) {
        if (mode->trimControls[j].sourceKind != SOURCE_TRIM_KEY + trim)
            continue;
        const short index = short(4 + j);
        const int value = model.getTrim(index, false, nullptr);
        // A trim already at its end in this direction is passed over, and the second control may
        // take the move. If neither can, the result is false and *newValue is not written.
        if (up ? value <= 99 : value >= -99) {
            const short stepped = up ? model.trimUp(index) : model.trimDown(index);
            if (newValue)
                *newValue = stepped;
            return true;
        }
    }
    return false;
}
