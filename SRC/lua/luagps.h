#pragma once
// The gps library's arithmetic: GPS telemetry values to degrees and the slippy map's zoom-21
// pixel coordinates (Web Mercator, 256-pixel tiles).

#include <cstdint>

namespace Lua {

// A GPS record's value in degrees: bits 16..23 whole degrees, bits 0..15 and 24..28 a 21-bit
// count of 1/32000 minutes; bit 1 of the decimals byte makes it south or west.
double gpsDegrees(int32_t value, uint8_t decimals);

double LatToY(double lat);
double YToLat(double y);
double LonToX(double lon);
double XToLon(double x);

}  // namespace Lua
