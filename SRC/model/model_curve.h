#pragma once

// The curve kinds of functions and mixes, their evaluation, and a curve stored with a record.

#include <cstdint>

// The kinds of a function curve; types 2..12 are polylines through their points.
enum CurveType : int32_t {
    CURVE_STANDARD = 0,  // y = x + first y point
    CURVE_CONSTANT = 1,  // y = first y point
    CURVE_X_POSITIVE = 2,
    CURVE_X_NEGATIVE = 3,
    CURVE_X_ABS = 4,
    CURVE_PLUS_POSITIVE = 5,
    CURVE_MINUS_NEGATIVE = 6,
    CURVE_SYMMETRIC = 7,
    CURVE_3_POINT = 8,
    CURVE_5_POINT = 9,
    CURVE_7_POINT = 10,
    CURVE_9_POINT = 11,
    CURVE_GYRO = 12,  // three points, never smoothed
};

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
