// The model's flight modes: adding, duplicating, deleting, resetting and
// swapping them, and the helicopter autorotation mode.

#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

// Keeps the model's flight modes in an array whose first flightModeCount slots are in use, slot 0
// serving as the template for new and reset modes. An added mode is filled in from an existing one
// and gets an id one above the highest in use. Timers refer to a mode by this id, which moves with
// it in a swap and survives a reset, while the current mode is held as a position. The adding
// methods return 0 on success, 4 when the state or index does not allow the step, and 1 when a
// setting list has the wrong length.
int16_t Model::highestFlightModeId(int count) const
{
    int16_t highest = 0;
    for (int i = 0; i < count && i < MAX_FLIGHT_MODES; i++) {
        if (i == 0 || flightModes[i].id > highest)
            highest = flightModes[i].id;
    }
    return highest;
}

int Model::addFlightMode(FlightMode& m)
{
    if (flightModeCount == 0 || flightModeCount >= MAX_FLIGHT_MODES)
        return 4;
    m.id = static_cast<int16_t>(highestFlightModeId(flightModeCount) + 1);
    const FlightMode& first = flightModes[0];
    // An empty list means "take mode 0's". The length is compared even after that copy, because a
    // copy that fell short would leave the mode out of step with the function list.
    if (m.functionSpecs.count == 0)
        m.functionSpecs = first.functionSpecs;
    if (m.functionSpecs.count != first.functionSpecs.count)
        return 1;
    if (m.mixValues.count == 0)
        m.mixValues = first.mixValues;
    if (m.mixValues.count != first.mixValues.count)
        return 1;
    if (m.displayedItems.count == 0)
        m.displayedItems = first.displayedItems;
    if (m.displayedItems.count != first.displayedItems.count)
        return 1;
    flightModes[flightModeCount] = m;
    flightModeCount++;
    return 0;
}

int Model::copyFlightMode(int index)
{
    if (static_cast<unsigned>(index) >= flightModeCount || flightModeCount >= MAX_FLIGHT_MODES)
        return 4;
    int16_t id = static_cast<int16_t>(highestFlightModeId(flightModeCount) + 1);
    flightModes[flightModeCount] = flightModes[index];
    flightModes[flightModeCount].id = id;
    flightModeCount++;
    return 0;
}

void Model::deleteFlightMode(int index)
{
    if (static_cast<unsigned>(index) >= flightModeCount)
        return;
    if (actualFlightMode == index)
        actualFlightMode = 0;
    int16_t id = flightModes[index].id;
    // The id can be given out again: with ids 1, 2, 3, deleting 3 makes the next added mode 3. A
    // timer still bound to it would then follow the new mode.
    for (unsigned i = 0; i < timers.count; i++) {
        if (timers.data[i].modeBinding == id)
            timers.data[i].modeBinding = 0;
    }
    for (int i = index; i + 1 < flightModeCount; i++)
        flightModes[i] = flightModes[i + 1];
    // The modes behind the gap have moved down, so a position at or above it no longer names the
    // same mode: deleting 1 while 3 is current selects 0.
    if (actualFlightMode >= index)
        actualFlightMode = 0;
    flightModeCount--;
}

void Model::resetFlightModes()
{
    for (int i = 1; i < flightModeCount; i++) {
        int16_t id = flightModes[i].id;
        FixedString<46> label(flightModes[i].label);
        flightModes[i] = flightModes[0];
        flightModes[i].id = id;
        flightModes[i].label = label;
    }
    for (uint8_t& g : gTrims)
        g = 1;
    // OR keeps the other bits, such as GYRO_GOVERNOR, which getServoCount reads.
    gyroFlags |= GYRO_G_GOVERNOR | GYRO_G_GYRO | GYRO_G_GYRO2;
    commonFlags = 0xFF;  // G-Gyro3, G-Ailvator, G-Delta, G-VTail, G-ADiff, G-ABrake, G-THRLim, G-Telem
    alarmFlags |= ALARM_G_SNAPR;
    for (unsigned i = 0; i < functions.count; i++)
        functions.data[i].flags |= FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR;
    // The free mixes too: their settings are alike in every mode now, and edits should keep them so.
    for (unsigned i = 0; i < mixesMain.count; i++)
        mixesMain.data[i].flags |= MIXDEST_COMMON;
}

void Model::swapFlightModes(int a, int b)
{
    if (a < 0 || a >= flightModeCount || static_cast<unsigned>(b) >= flightModeCount)
        return;
    FlightMode aside(flightModes[a]);
    flightModes[a] = flightModes[b];
    flightModes[b] = aside;
}

int Model::addFlightModeAutorot()
{
    if (flightModeCount == 0 || flightModeCount >= MAX_FLIGHT_MODES)
        return 4;
    int t = getFunctionIndexById(FUNC_THROTTLE);
    if (t < 0)
        return 4;
    FlightMode& first = flightModes[0];
    FlightMode m;
    m.label = *Locale::get(MSG_AUTOROTATION);
    m.functionSpecs = first.functionSpecs;
    // In flight mode 1 the throttle now fades on a flight-mode change; this
    // stays even when a later step refuses.
    if (static_cast<unsigned>(t) < first.functionSpecs.count)
        first.functionSpecs.data[t].flags |= SPEC_FM_DELAY;
    m.id = static_cast<int16_t>(highestFlightModeId(flightModeCount) + 1);
    if (m.functionSpecs.count != first.functionSpecs.count
        || static_cast<unsigned>(t) >= m.functionSpecs.count)
        return 1;
    FunctionSpec& throttle = m.functionSpecs.data[t];
    throttle.curveType = 1;
    throttle.pointsIn[0] = 0;
    throttle.pointsOut[0] = -100;
    throttle.flags &= ~SPEC_FM_DELAY;
    // The throttle curve now differs between modes, so its common-curve flag must go;
    // resetFlightModes sets it again once the modes are alike. Index t serves both lists because
    // they are index-parallel.
    functions.data[t].flags &= ~FUNCTION_G_CURVE;
    m.mixValues = first.mixValues;
    m.displayedItems = first.displayedItems;
    if (m.mixValues.count != first.mixValues.count || m.displayedItems.count != first.displayedItems.count)
        return 1;
    flightModes[flightModeCount] = m;
    flightModeCount++;
    return 0;
}
