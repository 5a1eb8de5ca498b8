#pragma once

// The small vertical gauge of the input fields (switch source, device command, input view): a
// 10-pixel frame at the right end of the field with a bar in the edit colour, either centred
// (positive up, negative down from the middle line) or growing from the bottom.

#include <cstdint>

class DisplayAdapter;

namespace Gauge {

constexpr int WIDTH = 10;
constexpr int FULL = 4000;

// A proportional value near an end (-4199..-3801, 3801..4199) shown as that end.
int16_t snap(int value);

// The gauge with its right end at x = right (exclusive) and height h; `range` fills half a
// centred gauge or a whole bottom one. The frame takes the current colour.
void print(DisplayAdapter* adapter, int right, int h, int value, int range, bool centred, bool selected);

}  // namespace Gauge
