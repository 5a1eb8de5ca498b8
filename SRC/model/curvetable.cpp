// The curves of functions, mixes and the airbrake, and the servos' balance curves, prepared once
// and evaluated per cycle; GetCurve evaluates one from its stored points.

#include "model/curvetable.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "model/model_curve.h"
#include "runtime/utils.h"

namespace {

// Points a curve of each type uses.
constexpr uint8_t CURVE_POINTS[13] = {1, 1, 3, 3, 3, 4, 4, 4, 3, 5, 7, 9, 3};

bool oppositeSigns(float a, float b)
{
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

}  // namespace

// ---- function, mix and airbrake curves -------------------------------------------------------

void CurveTable::build(int32_t t, const int8_t* xPoints, const int8_t* yPoints, bool s)
{
    type = t;
    smooth = s;
    std::memcpy(points, xPoints, 9);
    std::memcpy(points + 9, yPoints, 9);
    const int8_t* const xs = points;
    const int8_t* const ys = points + 9;
    // A negative type from a damaged file would index past the table.
    count = t >= CURVE_STANDARD && t <= CURVE_GYRO ? CURVE_POINTS[t] : 0;
    smoothed = s && t != CURVE_GYRO;
    bool ascending = true;
    passes = t == CURVE_STANDARD && ys[0] == 0;
    for (int i = 0; i < count; i++) {
        px[i] = xs[i] / 100.0f;
        py[i] = ys[i] / 100.0f;
        if (i > 0 && xs[i] < xs[i - 1])
            ascending = false;
    }
    inOrder = ascending && count >= 2;
    for (int i = 0; i + 1 < count; i++) {
        stops[i] = i + 2 == count ? std::numeric_limits<float>::infinity() : px[i + 1];
        widths[i] = px[i + 1] - px[i];
    }
    if (inOrder)
        buildPieces();
}

bool CurveTable::sameLine(const Piece& a, const Piece& b)
{
    return a.x0 == b.x0 && a.width == b.width && a.y0 == b.y0 && a.rise == b.rise;
}

void CurveTable::buildPieces()
{
    // Piece 0 below the first point, piece j (1..count-1) segment j-1 from above its first point
    // to its second (the first segment from its first point on), piece count above the last point.
    int n = 0;
    for (int j = 0; j <= count; j++) {
        const int i = j == 0 ? 0 : j == count ? count - 2 : j - 1;
        const bool between = j > 0 && j < count;
        Piece p;
        p.x0 = px[i];
        p.y0 = py[i];
        p.rise = py[i + 1] - py[i];
        p.width = widths[i];
        const Form form = p.width == 0.0f ? LEVEL : smoothed && between ? SPLINE : LINE;
        if (form == SPLINE) {
            const float p0 = i == 0 ? 2 * py[i] - py[i + 1] : py[i - 1];
            const float p3 = i + 2 == count ? 2 * py[i + 1] - py[i] : py[i + 2];
            p.spline = Spline::of(p0, py[i], py[i + 1], p3);
        }
        // Below the first point: up to the float just below it.
        const float end = j == 0 ? std::nextafter(px[0], -std::numeric_limits<float>::infinity())
            : j == count         ? std::numeric_limits<float>::infinity()
                                 : px[j];
        // The same line (or level) as the piece before: that piece runs on.
        const bool same = n > 0 && form != SPLINE && pieceForms[n - 1] == form && sameLine(pieces[n - 1], p);
        if (!same) {
            pieces[n] = p;
            pieceForms[n] = form;
            n++;
        }
        pieceEnds[n - 1] = end;
    }
}

float CurveTable::other(float x, const float* offsets, bool keepSign) const
{
    if (count == 0)
        return 0.0f;
    if (type == CURVE_CONSTANT)
        return py[0];
    return walk(x, offsets, keepSign);
}

// Inline in the offset segment, the gyro and governor curves' every step.
[[gnu::always_inline]] inline float CurveTable::segmentValue(int i, float x, const float* offsets,
                                                             bool keepSign) const
{
    const float x0 = px[i];
    const float x1 = px[i + 1];
    const float width = widths[i];  // x1 - x0
    float y0 = py[i];
    float y1 = py[i + 1];
    if (offsets) {
        const float a = y0 + offsets[i];
        const float b = y1 + offsets[i + 1];
        y0 = keepSign && oppositeSigns(a, y0) ? 0.0f : a;
        y1 = keepSign && oppositeSigns(b, y1) ? 0.0f : b;
    }
    if (x0 == x1)
        return y0;
    const bool inside = x0 <= x && x <= x1;
    if (!smoothed || !inside)
        return y0 + (x - x0) * (y1 - y0) / width;
    // The outer neighbours come from the stored points, without offsets.
    const bool first = i == 0;
    const bool last = i + 2 == count;
    const float p0 = first ? 2 * y0 - y1 : py[i - 1];
    const float p3 = last ? 2 * y1 - y0 : py[i + 2];
    return Spline::of(p0, y0, y1, p3).at((x - x0) / width);
}

float CurveTable::walk(float x, const float* offsets, bool keepSign) const
{
    for (int i = 0; i + 1 < count; i++) {
        const bool inside = px[i] <= x && x <= px[i + 1];
        if (inside || (i == 0 && x < px[i]) || (i + 2 == count && x > px[i + 1]))
            return segmentValue(i, x, offsets, keepSign);
    }
    // Points out of order leave x in no segment.
    return 0.0f;
}

float CurveTable::offsetSegment(float x, const float* offsets, bool keepSign) const
{
    // In order, the first segment that reaches x is the first the walk finds x in (or, for x
    // below or above all points, the first or the last); NaN is in none.
    if (x != x)
        return 0.0f;
    return segmentValue(orderedSegment(x), x, offsets, keepSign);
}

float GetCurve(float x, const int8_t* xs, CurveType type, const int8_t* ys, const float* offsets,
               bool keepSign, bool smooth)
{
    CurveTable table;
    table.build(type, xs, ys, smooth);
    return table.value(x, offsets, keepSign);
}

// ---- balance curves --------------------------------------------------------------------------

void BalanceCurve::build(const int8_t* p)
{
    std::memcpy(points, p, sizeof points);
    int first = SEGMENTS, last = -1;
    for (int s = 0; s < SEGMENTS; s++) {
        const Segment g = segmentOf(points, s);
        cubics[s] = {g.a, int64_t(g.b) * 1000, int64_t(g.c) * 1000000, int64_t(g.d) * 1000000000};
        if (!cubics[s].flat()) {
            first = first < s ? first : s;
            last = s;
        }
    }
    // The inputs locate() puts into segments first..last: segment s takes s * 1000 - 6000 up to
    // 999 more, the first and the last also everything beyond.
    curvedFrom = static_cast<int16_t>(first == 0 ? INT16_MIN : first * 1000 - 6000);
    curvedTo = static_cast<int16_t>(last == SEGMENTS - 1 ? INT16_MAX : last * 1000 - 5001);
    if (last < 0) {
        curvedFrom = 0;
        curvedTo = -1;
    }
}

BalanceCurve::Segment BalanceCurve::segmentOf(const int8_t* p, int s)
{
    const auto point = [p](int i) { return p[i] * 40; };
    // Before the first and after the last point the neighbours are mirrored.
    const int32_t p0 = s == 0 ? 2 * point(0) - point(1) : point(s - 1);
    const int32_t p1 = point(s);
    const int32_t p2 = point(s + 1);
    const int32_t p3 = s == SEGMENTS - 1 ? 2 * point(SEGMENTS) - point(SEGMENTS - 1) : point(s + 2);
    return {3 * p1 - p0 - 3 * p2 + p3, 2 * p0 - 5 * p1 + 4 * p2 - p3, p2 - p0, 2 * p1};
}

int BalanceCurve::locate(int16_t x, float* t)
{
    if (x < -6999) {
        *t = 0.0f;
        return 0;
    }
    if (x > 5999) {
        *t = 1.0f;
        return SEGMENTS - 1;
    }
    const int s = (x + 6000) / 1000;
    float u = static_cast<float>(x - (s * 1000 - 6000)) / 1000.0f;
    if (u < 0.0f)
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
    *t = u;
    return s;
}

int16_t BalanceCurve::shifted(const Segment& g, int16_t x, float t)
{
    // The terms are below 2^24, so they are exact as floats.
    const float a = static_cast<float>(g.a);
    const float b = static_cast<float>(g.b);
    const float c = static_cast<float>(g.c);
    const float d = static_cast<float>(g.d);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float shift = 0.5f * (a * t3 + b * t2 + c * t + d) * 0.1f;
    return saturate16(int64_t(x) + roundToNearest(shift));
}

int16_t BalanceCurve::apply(const int8_t* p, int16_t x)
{
    float t;
    const int s = locate(x, &t);
    return shifted(segmentOf(p, s), x, t);
}
