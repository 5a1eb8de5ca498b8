#pragma once

// A value shown on the main screen or offered in a picker: a timer, a sensor, a tile, a Lua
// window.

#include <cstdint>

// The kind of a displayed item (bits 0-2 of its flag byte).
enum DisplayedType : uint8_t {
    DISPLAYED_NONE = 0,
    DISPLAYED_TIMER = 1,
    DISPLAYED_TELEMETRY = 2,
    DISPLAYED_TILE = 3,  // a transmitter tile chosen by id
    DISPLAYED_LUA = 4,   // a Lua application window
};

constexpr uint8_t DISPLAYED_KIND_MASK = 0x07;
constexpr uint8_t DISPLAYED_DBL_SIZE = 0x08;

// One displayed or selectable value: a main-screen item.
struct TimerTelemList {
    uint8_t flags = 0;  // bits 0-3 the kind, bit 3 of main-screen items DblSize
    int32_t id = 0;
    uint8_t param = 0;
};

constexpr uint16_t MAX_DISPLAYED_ITEMS = 40;
