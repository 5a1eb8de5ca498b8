#pragma once

// The sources a screen offers for showing, comparing or announcing a value: transmitter values,
// Lua values, the model's timers, its sensor values and the VKM slots, as two parallel lists of
// labels and displayed items (for TelemetrySelectBox).

#include "runtime/displayeditem.h"
#include "runtime/vector.h"

#include <cstdint>

class Model;
class String;

// Which sources appendTelemetry adds.
enum : uint8_t {
    TELLIST_SENSORS = 0x01,
    TELLIST_TIMERS = 0x02,
    TELLIST_VKM = 0x04,
    TELLIST_TRANSMITTER = 0x08,
    TELLIST_EMPTY = 0x10,        // one empty entry first
    TELLIST_ALL_SENSORS = 0x20,  // with TELLIST_SENSORS: also data types 5 and 9
    TELLIST_LUA = 0x40,
    TELLIST_DISPLAY_UNITS = 0x80,  // with TELLIST_SENSORS: units in the user's display unit
};

// Appends the chosen sources in a fixed order; each label is a new String the caller owns. An
// entry goes into both lists or into neither (a label that cannot be stored is deleted). It takes
// the model access itself: called inside one, it appends nothing, reports the nesting and gives 1.
// 0 otherwise.
int appendTelemetry(Model* model, Vector<String*>& labels, Vector<TimerTelemList>& entries, uint8_t flags);
