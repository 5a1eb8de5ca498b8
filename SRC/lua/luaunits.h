#pragma once
// Application units: 334 x 334 over the 480 x 480 display, one unit 4600/3200 pixels, rounding as
// the firmware always did. Shared by the form hosting and the lcd library.

#include <cstdint>

namespace Lua {

// Values are held within UNIT_LIMIT first, so the 32-bit products below never overflow; anything
// beyond it lies far off the display anyway.
constexpr int32_t UNIT_LIMIT = 466000;
constexpr int32_t APP_UNITS = 334;

inline int32_t clampUnits(int64_t u)
{
    return u < -UNIT_LIMIT ? -UNIT_LIMIT : u > UNIT_LIMIT ? UNIT_LIMIT : int32_t(u);
}

// Pixels from units, truncating toward zero: 334 -> 480, 2 -> 3, -1 -> 0, -2 -> -2.
inline int32_t pixelsFromUnits(int64_t u)
{
    return (clampUnits(u) * 4600 + 1600) / 3200;
}

// Units from pixels: 480 -> 334, 460 -> 320, 22 -> 15.
inline int32_t unitsFromPixels(int32_t px)
{
    const int32_t limit = 671000;  // keeps px * 3200 inside 32 bits
    px = px < -limit ? -limit : px > limit ? limit : px;
    return (px * 3200 + 2300) / 4600;
}

}  // namespace Lua
