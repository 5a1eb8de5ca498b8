#pragma once

// Curves made ready for the per-cycle computation: a function or mix curve with its points
// already as fractions, and a servo's balance curve as the spline polynomial of each segment.
// A function or mix curve computes with the same float operations, in the same order, as
// computing it from its stored points does, so it gives the same value to the last bit; what a
// table does not do again is only what does not depend on the input. A balance curve computes
// in integers and gives the same whole value. A table keeps the points it was made from, so its
// owner can tell when they have changed.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/curvetype.h"
#include "runtime/utils.h"

// lroundf without the library call: the nearest integer, halves away from zero. For |v| < 2^62:
// v plus the float just below one half (its sign v's) rounds up to the next whole number exactly
// where v's part past the whole reaches a half, so truncating the sum gives what lroundf gives
// (compared for every such float).
inline long roundToNearest(float v)
{
    return static_cast<long>(v + std::copysign(0.49999997f, v));
}

// A function, mix or airbrake curve: type, nine x and nine y points in percent, smoothing.
class CurveTable {
public:
    // Built from exactly these settings.
    bool matches(int32_t t, const int8_t* xPoints, const int8_t* yPoints, bool s) const
    {
        if (t != type || static_cast<uint8_t>(s) != smooth)
            return false;
        // A function's and a mix's y points follow their x points: 18 bytes read as three words.
        if (yPoints == xPoints + 9)
            return samePoints(xPoints);
        return std::memcmp(xPoints, points, 9) == 0 && std::memcmp(yPoints, points + 9, 9) == 0;
    }
    void build(int32_t type, const int8_t* xPoints, const int8_t* yPoints, bool smooth);

    // The curve's value at fraction x (1.0 = 100 %), as GetCurve defines it. `Finite`: the caller
    // never hands a NaN (its x is made from whole numbers), so the test for one goes.
    template<bool Finite = false> float value(float x, const float* offsets, bool keepSign) const
    {
        // Every type but the standard and the constant curve has two points or more. The standard
        // curve, offsets or none, is x moved by its first point: inline, as a function or mix
        // that keeps it runs it every cycle.
        if (!inOrder)
            return type == CURVE_STANDARD ? py[0] + x : other(x, offsets, keepSign);
        if (offsets)
            return offsetSegment(x, offsets, keepSign);
        return ordered<Finite>(x);
    }
    // Without offsets the value is x itself (+0 for -0): a standard curve moved by nothing.
    bool passesInput() const { return passes; }

private:
    bool samePoints(const int8_t* p) const
    {
        uint64_t a[3];
        uint64_t b[3];
        std::memcpy(&a[0], p, 8);
        std::memcpy(&a[1], p + 8, 8);
        std::memcpy(&a[2], p + 10, 8);
        std::memcpy(&b[0], points, 8);
        std::memcpy(&b[1], points + 8, 8);
        std::memcpy(&b[2], points + 10, 8);
        return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) == 0;
    }

    // A smoothed segment's terms.
    using Spline = CatmullSegment;

    // Points in order and no offsets, the commonest case, inline: the walk stops in x's piece.
    template<bool Finite> float ordered(float x) const
    {
        if (!Finite && x != x)
            return 0.0f;
        int k = 0;
#pragma GCC unroll 10
        while (x > pieceEnds[k])
            k++;
        const Piece& p = pieces[k];
        if (pieceForms[k] == SPLINE)
            return p.spline.at((x - p.x0) / p.width);
        if (pieceForms[k] == LINE)
            return p.y0 + (x - p.x0) * p.rise / p.width;
        return p.y0;
    }
    // With points in order (two or more), the segment the walk stops in for x (not NaN): the first
    // that reaches x, or the last, whose stop no x passes.
    int orderedSegment(float x) const
    {
        int i = 0;
#pragma GCC unroll 8
        while (x > stops[i])
            i++;
        return i;
    }
    // Points in order: the inputs are cut at the points into pieces, each computed one way from
    // one segment; below the first point and above the last the segment beside them runs on as a
    // line. A piece is what the segment the walk would stop in gives for every x in it (without
    // the tests for where x lies that the walk makes): its spline between the points when
    // smoothed, else its line, and its first y where its two x points are equal (its form).
    // Neighbours that compute alike are one piece.
    enum Form : uint8_t { SPLINE, LINE, LEVEL };
    struct Piece {
        float x0 = 0.0f;  // the segment's first point
        float y0 = 0.0f;
        float rise = 0.0f;   // y1 - y0
        float width = 0.0f;  // x1 - x0
        Spline spline = {};
    };
    void buildPieces();
    static bool sameLine(const Piece& a, const Piece& b);
    // Points in order with offsets (the gyro and governor curves): only x's own segment is moved
    // by its offsets.
    float offsetSegment(float x, const float* offsets, bool keepSign) const;
    // Segment i's value at x, its points moved by the offsets.
    float segmentValue(int i, float x, const float* offsets, bool keepSign) const;
    // No points, the constant curve, and the walk (value takes the standard curve itself).
    float other(float x, const float* offsets, bool keepSign) const;
    // GetCurve's walk through the segments, for points out of order and for offsets.
    float walk(float x, const float* offsets, bool keepSign) const;

    int32_t type = -1;
    int8_t points[18] = {};  // the x points, then the y points
    uint8_t smooth = 2;      // 0 or 1 once built; 2 matches no setting
    uint8_t count = 0;       // points in use, 0 for a type out of range
    bool smoothed = false;   // smoothing in force (never for the gyro curve)
    bool inOrder = false;    // two points or more, none below the one before: x walks to its segment
    bool passes = false;     // a standard curve with its first y point 0
    float px[9] = {};        // the points as fractions
    float py[9] = {};
    float stops[8] = {};   // per segment where the walk stops: its upper x point, infinity for the last
    float widths[8] = {};  // per segment x1 - x0, 0 exactly where the two are equal
    // Where each piece ends (its last x), the last at infinity; and the pieces.
    float pieceEnds[10] = {};
    Piece pieces[10];
    uint8_t pieceForms[10] = {};
};

// A servo's balance curve: 13 points at -6000, -5000, ..., 6000 (percent, x 40 in value units)
// and the Catmull-Rom segments between them. The cycle computes a shift in integers, exactly; only
// an input whose exact shift lies within a rounding error of a half takes the float form, since
// there the float form's own rounding decides which way it goes.
class BalanceCurve {
public:
    // A curve never built is the one of 13 zero points, so its points alone decide. The 13 bytes
    // are compared as two overlapping words.
    bool matches(const int8_t* p) const
    {
        uint64_t a[2];
        uint64_t b[2];
        std::memcpy(&a[0], p, 8);
        std::memcpy(&a[1], p + 5, 8);
        std::memcpy(&b[0], points, 8);
        std::memcpy(&b[1], points + 5, 8);
        return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
    }
    void build(const int8_t* points);

    // x shifted by the curve, as ModelServo::applyCurve defines it.
    int16_t apply(int16_t x) const
    {
        // A segment whose four points are all 0 shifts nothing.
        return x < curvedFrom || x > curvedTo ? x : applyCurved(x);
    }
    // The same from the points themselves in floats, with only the segment x falls in computed.
    static int16_t apply(const int8_t* points, int16_t x);

private:
    static constexpr int SEGMENTS = 12;

    // The spline of one segment, 0.5 (a t^3 + b t^2 + c t + d), in getCatmul's terms. The points
    // are whole value units, so the terms are whole numbers too, the same in floats and integers.
    struct Segment {
        int32_t a, b, c, d;
    };
    // 2e10 times a segment's shift 0.05 (a t^3 + b t^2 + c t + d) as a polynomial in k = 1000 t:
    // a, 1e3 b, 1e6 c and 1e9 d.
    struct Cubic {
        int64_t k3, k2, k1, k0;
        bool flat() const { return k3 == 0 && k2 == 0 && k1 == 0 && k0 == 0; }
    };
    static Segment segmentOf(const int8_t* points, int s);
    // The segment of x and the position t in it.
    static int locate(int16_t x, float* t);
    static int16_t shifted(const Segment& segment, int16_t x, float t);
    // Inline in the servo loop, which runs it for most servos in most passes.
    int16_t applyCurved(int16_t x) const;

    int8_t points[13] = {};
    // The inputs whose segment is not flat; outside them x comes out as it went in.
    int16_t curvedFrom = 0;
    int16_t curvedTo = -1;
    Cubic cubics[SEGMENTS] = {};
};

inline int16_t BalanceCurve::applyCurved(int16_t x) const
{
    // The segment and the position k / 1000 in it that locate() gives: below the points the start
    // of the first segment, above them the end of the last.
    unsigned s, k;
    if (x <= -6000) {
        s = 0;
        k = 0;
    } else if (x >= 6000) {
        s = SEGMENTS - 1;
        k = 1000;
    } else {
        const unsigned u = static_cast<unsigned>(x + 6000);
        s = u / 1000;
        k = u - s * 1000;
    }
    // 2e10 times the shift; below 2^48.
    const Cubic& g = cubics[s];
    constexpr int64_t SCALE = 20000000000;
    const int64_t n = ((g.k3 * k + g.k2) * k + g.k1) * k + g.k0;
    const int64_t whole = n / SCALE;
    const int64_t rest = n % SCALE;
    // Twice the part past the whole units, against SCALE: below it rounds toward zero, above it
    // away. The float form's roundings put it off the exact value by less than 0.006 (bounded
    // from the terms' size; 0.0003 seen); within 1/128 of a half the float form decides.
    const int64_t twice = 2 * (rest < 0 ? -rest : rest);
    constexpr int64_t GUARD = SCALE / 64;
    if (twice > SCALE - GUARD && twice < SCALE + GUARD)
        return apply(points, x);
    const int64_t away = n < 0 ? -1 : 1;
    return saturate16(int64_t(x) + whole + (twice < SCALE ? 0 : away));
}
