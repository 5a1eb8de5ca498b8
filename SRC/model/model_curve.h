#pragma once

// The curve kinds of functions and mixes, their evaluation, and a curve stored with a record.

#include "runtime/curvetype.h"

#include <cstdint>

// (model_shaping.cpp) The curve's value at fraction x (1.0 = 100 %); points are percent.
// With offsets, point i's y gets offsets[i] (one per point); keepSign then zeroes a y whose
// sign the offset turned. Smoothing runs Catmull-Rom splines through the points.
float GetCurve(float x, const int8_t* xPoints, CurveType type, const int8_t* yPoints, const float* offsets,
               bool keepSign, bool smooth);
// The curve editor lists the types in another order than their numbers.
CurveType indexToCurve(int16_t menuIndex);
int16_t curveToIndex(CurveType type);

// A curve stored with a record: its type and nine x and y points.
struct CurveData {
    int32_t type = 0;
    int8_t pointsIn[9] = {};
    int8_t pointsOut[9] = {};
};
