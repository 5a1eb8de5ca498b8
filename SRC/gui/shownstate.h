#pragma once

// What a screen's picture depends on, written down as bytes. The form manager writes it down after
// each redraw and again before the next one: equal bytes mean the redraw would draw the same
// picture, so it is left out. A form that cannot tell what its picture depends on (an animation,
// a Lua application's drawing, an editing cursor) marks the state unknown, and unknown states
// never compare equal: that screen is redrawn as often as before.

#include "runtime/telemetry.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ShownState {
public:
    static constexpr uint16_t CAPACITY
        = 16384;  // a list of many rows fits; a full state marks itself unknown

    void clear();
    void addBytes(const void* data, size_t size);
    // Numbers, flags, enums and pointers as they are.
    template<class T> void add(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>,
                      "a plain value; records go through addBytes");
        addBytes(&value, sizeof value);
    }
    // A text with its terminator; null counts as a text of its own.
    void addText(const char* text);
    // The picture depends on something not written down.
    void addUnknown() { known = 0; }

    bool isKnown() const { return known != 0; }
    uint16_t size() const { return length; }
    // Both known and byte for byte the same.
    bool sameAs(const ShownState& other) const;

private:
    uint8_t bytes[CAPACITY];
    uint16_t length = 0;
    uint8_t known = 1;
};

struct Image;

// A picture as drawn: where its pixels are and their size and depth (null: none).
void describeImage(ShownState& state, const Image* image);

// A sensor record as the screens show it: its names, unit and shown figures, and whether it has a
// value (the age in between counts every cycle but shows nothing).
void describeTelemetry(ShownState& state, const Telemetry& record);
