#pragma once
// Helpers of the switch-source and logical-switch tests: a guard that puts the
// current model, the control set and the input globals back, and builders of
// source references.

#include <cstring>

#include "model/config.h"
#include "modeltest.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"

// A physical control read as a switch at a position, or proportionally.
inline SwitchItem controlSwitch(int index, int16_t threshold, uint8_t extraFlags = 0)
{
    SwitchItem s(true, false);
    s.setSwitchFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1), threshold);
    s.flags |= extraFlags;
    return s;
}

inline SwitchItem proportionalControl(int index, bool fullRange = true)
{
    SwitchItem s(true, false);
    s.setProportionalFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1));
    if (!fullRange)
        s.flags &= ~SWITCH_FULL_RANGE;
    return s;
}

// A derived source of the given kind and id.
inline SwitchItem derivedSource(int8_t kind, int16_t id = 0, int16_t threshold = 0, uint8_t extraFlags = 0)
{
    SwitchItem s(true, false);
    s.setSpecialFunc(kind, threshold, id);
    s.flags |= extraFlags;
    return s;
}

// The calibrated value of control i, as if it had been read.
inline void setControl(int index, int16_t value)
{
    config.control.items[index].value = value;
}

// A second flight mode, a copy of the first, switched on by the three-position switch `index` up;
// the switch stands down, so the first is in force.
inline void addFlightModeOnSwitch(Model& m, int index)
{
    m.flightModeCount = 2;
    m.flightModes[1] = m.flightModes[0];
    m.flightModes[1].id = 1;
    m.flightModes[1].sw = controlSwitch(index, 4000);
    config.control.items[index].type = CONTROL_SWITCH3;
    setHostPosition(index, -4000);
    m.actualFlightMode = 0;
}
