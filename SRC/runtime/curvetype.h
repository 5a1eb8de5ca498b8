#pragma once

// The kinds of a function curve: the model computes them, the curve editors show them.

#include <cstdint>

// Types 2..12 are polylines through their points.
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
