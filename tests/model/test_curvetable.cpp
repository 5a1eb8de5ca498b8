// The prepared curves give, at every input the cycle can hand them, exactly the value the curve
// computed from its stored points gave before the tables existed: function and mix curves of every
// type over point sets of every shape, with smoothing and with the gyro offsets, and servo balance
// curves at every 16-bit input. The references below are that code, kept as it stood; so is the
// rounding the tables use in place of lroundf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cyclerandom.h"
#include "model/curvetable.h"
#include "model/model_curve.h"
#include "model/model_functionshaping.h"
#include "runtime/utils.h"

namespace test_curvetable {

namespace {

// ---- the references -----------------------------------------------------------------------------

constexpr uint8_t REFERENCE_POINTS[13] = {1, 1, 3, 3, 3, 4, 4, 4, 3, 5, 7, 9, 3};

float referencePercent(int8_t p)
{
    return p / 100.0f;
}

bool referenceOpposite(float a, float b)
{
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

// The function and mix curve from its stored points.
float referenceCurve(float x, const int8_t* xs, int type, const int8_t* ys, const float* offsets,
                     bool keepSign, bool smooth)
{
    if (type < CURVE_STANDARD || type > CURVE_GYRO)
        return 0.0f;
    if (type == CURVE_STANDARD)
        return referencePercent(ys[0]) + x;
    if (type == CURVE_CONSTANT)
        return referencePercent(ys[0]);
    const int n = REFERENCE_POINTS[type];
    if (type == CURVE_GYRO)
        smooth = false;
    for (int i = 0; i + 1 < n; i++) {
        const float x0 = referencePercent(xs[i]);
        const float x1 = referencePercent(xs[i + 1]);
        float y0 = referencePercent(ys[i]);
        float y1 = referencePercent(ys[i + 1]);
        if (offsets) {
            const float a = y0 + offsets[i];
            const float b = y1 + offsets[i + 1];
            y0 = keepSign && referenceOpposite(a, y0) ? 0.0f : a;
            y1 = keepSign && referenceOpposite(b, y1) ? 0.0f : b;
        }
        const bool first = i == 0;
        const bool last = i + 2 == n;
        const bool inside = x0 <= x && x <= x1;
        if (!inside && !(first && x < x0) && !(last && x > x1))
            continue;
        if (x0 == x1)
            return y0;
        if (!smooth || !inside)
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        const float t = (x - x0) / (x1 - x0);
        const float p0 = first ? 2 * y0 - y1 : referencePercent(ys[i - 1]);
        const float p3 = last ? 2 * y1 - y0 : referencePercent(ys[i + 2]);
        return getCatmul(t, p0, y0, y1, p3);
    }
    return 0.0f;
}

// A servo's balance curve from its 13 points.
int16_t referenceBalance(const int8_t* curve, int16_t x)
{
    int s;
    float t;
    if (x < -6999) {
        s = 0;
        t = 0.0f;
    } else if (x <= 5999) {
        s = (x + 6000) / 1000;
        t = static_cast<float>(x - (s * 1000 - 6000)) / 1000.0f;
        if (t < 0.0f)
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
    } else {
        s = 11;
        t = 1.0f;
    }
    const auto point = [curve](int i) { return static_cast<float>(curve[i] * 40); };
    const float p0 = s == 0 ? 2 * point(0) - point(1) : point(s - 1);
    const float p3 = s == 11 ? 2 * point(12) - point(11) : point(s + 2);
    const float shift = getCatmul(t, p0, point(s), point(s + 1), p3) * 0.1f;
    return saturate16(int64_t(x) + std::lroundf(shift));
}

// ---- point sets -----------------------------------------------------------------------------

struct PointSet {
    std::string name;
    int8_t xs[9];
    int8_t ys[9];
};

// The shapes a curve's points take: the editors' evenly spaced and moved points, the file's
// range at its ends, points out of order, repeated x, flat and spiked y, and random ones.
std::vector<PointSet> pointSets()
{
    std::vector<PointSet> sets;
    auto add = [&](const std::string& name, auto x, auto y) {
        PointSet p{name, {}, {}};
        for (int i = 0; i < 9; i++) {
            p.xs[i] = static_cast<int8_t>(x(i));
            p.ys[i] = static_cast<int8_t>(y(i));
        }
        sets.push_back(p);
    };
    add(
        "flat", [](int i) { return -100 + 25 * i; }, [](int) { return 0; });
    add(
        "identity", [](int i) { return -100 + 25 * i; }, [](int i) { return -100 + 25 * i; });
    add(
        "file ends", [](int i) { return -125 + 31 * i + (i == 8 ? 1 : 0); },
        [](int i) { return i % 2 ? 125 : -125; });
    add(
        "spike", [](int i) { return -100 + 25 * i; }, [](int i) { return i == 4 ? 100 : 0; });
    add(
        "out of order", [](int i) { return (i * 37) % 251 - 125; }, [](int i) { return 60 - 15 * i; });
    add(
        "repeated x", [](int i) { return -100 + 50 * (i / 2); }, [](int i) { return (i * 29) % 200 - 100; });
    add(
        "all at one x", [](int) { return 20; }, [](int i) { return 10 * i - 40; });
    add(
        "falling x", [](int i) { return 100 - 25 * i; }, [](int i) { return -100 + 25 * i; });
    for (uint64_t seed = 1; seed <= 12; seed++) {
        cyclerandom::Rng r(seed);
        PointSet p{"random " + std::to_string(seed), {}, {}};
        cyclerandom::randomPoints(r, p.xs, p.ys);
        sets.push_back(p);
    }
    return sets;
}

bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The inputs the cycle gives a curve: a function's delayed value c x 0.00025 (before its expo,
// and after expos of several strengths), a mix's or the airbrake's value / 4000, every value of
// the curve's range and beyond it now and then; and the points with their float neighbours.
std::vector<float> curveInputs(const PointSet& p)
{
    std::vector<float> inputs;
    for (int c = -32768; c <= 32767; c++) {
        if (c < -5000 || c > 5000) {
            if (c % 97)
                continue;
        }
        inputs.push_back(static_cast<float>(c) * 0.00025f);
        inputs.push_back(static_cast<float>(c) / 4000.0f);
    }
    for (int e : {-100, -50, -20, 20, 50, 100}) {
        for (int c = -4000; c <= 4000; c += 7)
            inputs.push_back(FunctionSpec::expo(static_cast<float>(c) * 0.00025f, e / 100.0f));
    }
    for (int8_t x : p.xs) {
        const float at = x / 100.0f;
        inputs.push_back(at);
        inputs.push_back(std::nextafter(at, 2.0f));
        inputs.push_back(std::nextafter(at, -2.0f));
    }
    return inputs;
}

}  // namespace

TEST(CurveTable, GivesTheCurveOfTheStoredPointsAtEveryInput)
{
    const float gains[9] = {0.3f, -0.6f, 0.05f, -0.2f, 0.9f, -1.1f, 0.0f, 0.4f, -0.45f};
    for (const PointSet& p : pointSets()) {
        const std::vector<float> inputs = curveInputs(p);
        for (int type = -1; type <= CURVE_GYRO + 1; type++) {
            // The types without segments take every input alike: the points' neighbours do.
            const bool segments = type >= CURVE_X_POSITIVE && type <= CURVE_GYRO;
            for (int variant = 0; variant < 4; variant++) {
                const bool smooth = variant & 1;
                // Gyro and governor curves take an offset per point, the gyros keeping the sign.
                const float* offsets = variant & 2 ? gains : nullptr;
                const bool keepSign = offsets && type % 2;
                CurveTable table;
                table.build(type, p.xs, p.ys, smooth);
                ASSERT_TRUE(table.matches(type, p.xs, p.ys, smooth));
                for (size_t i = segments ? 0 : inputs.size() - 27; i < inputs.size(); i++) {
                    const float x = inputs[i];
                    const float expected = referenceCurve(x, p.xs, type, p.ys, offsets, keepSign, smooth);
                    const float got = table.value(x, offsets, keepSign);
                    ASSERT_TRUE(sameFloat(got, expected))
                        << p.name << " type " << type << " variant " << variant << " at x " << x << ": "
                        << got << " instead of " << expected;
                }
            }
        }
    }
}

TEST(CurveTable, KnowsWhenItsPointsChanged)
{
    int8_t xs[9] = {-100, -50, 0, 50, 100};
    int8_t ys[9] = {-100, -40, 0, 30, 100};
    CurveTable table;
    EXPECT_FALSE(table.matches(CURVE_5_POINT, xs, ys, false));
    table.build(CURVE_5_POINT, xs, ys, false);
    EXPECT_TRUE(table.matches(CURVE_5_POINT, xs, ys, false));
    EXPECT_FALSE(table.matches(CURVE_5_POINT, xs, ys, true));
    EXPECT_FALSE(table.matches(CURVE_7_POINT, xs, ys, false));
    ys[8] = 1;  // a point the type does not use still counts: another type may
    EXPECT_FALSE(table.matches(CURVE_5_POINT, xs, ys, false));
}

// A function's and a mix's points lie x then y in one block, which the table compares by words.
TEST(CurveTable, KnowsWhenAnyOfAFunctionsPointsChanged)
{
    FunctionSpec settings;
    for (int i = 0; i < 9; i++) {
        settings.pointsIn[i] = static_cast<int8_t>(-100 + 25 * i);
        settings.pointsOut[i] = static_cast<int8_t>(90 - 20 * i);
    }
    CurveTable table;
    // Never built: not even the settings a table starts from match.
    FunctionSpec unset;
    unset.curveType = -1;
    EXPECT_FALSE(table.matches(unset.curveType, unset.pointsIn, unset.pointsOut, false));
    table.build(CURVE_9_POINT, settings.pointsIn, settings.pointsOut, true);
    ASSERT_TRUE(table.matches(CURVE_9_POINT, settings.pointsIn, settings.pointsOut, true));
    for (int byte = 0; byte < 18; byte++) {
        int8_t& point = byte < 9 ? settings.pointsIn[byte] : settings.pointsOut[byte - 9];
        const int8_t kept = point;
        point = static_cast<int8_t>(kept ^ 1);
        EXPECT_FALSE(table.matches(CURVE_9_POINT, settings.pointsIn, settings.pointsOut, true))
            << "byte " << byte;
        point = kept;
    }
    EXPECT_FALSE(table.matches(CURVE_7_POINT, settings.pointsIn, settings.pointsOut, true));
    EXPECT_FALSE(table.matches(CURVE_9_POINT, settings.pointsIn, settings.pointsOut, false));
    EXPECT_TRUE(table.matches(CURVE_9_POINT, settings.pointsIn, settings.pointsOut, true));
}

// The gyro and governor curves' offsets as the cycle makes them (a gain control's value times a
// gain byte, on the first three points only), strong enough to turn a point's sign, on the
// curve types that take them: in order, only x's own segment is moved, and it must give what
// moving every segment the walk passes gave.
TEST(CurveTable, GainOffsetsGiveWhatTheWalkThroughEverySegmentGave)
{
    struct Gain {
        int16_t control;
        int8_t bytes[3];
    };
    const Gain gains[] = {
        {4000, {100, 100, 100}}, {-4000, {100, -100, 50}}, {2500, {-37, 0, 125}},
        {-1, {1, -1, 1}},        {0, {90, 90, 90}},        {-3999, {-128, 127, -128}},
    };
    for (const PointSet& p : pointSets()) {
        const std::vector<float> inputs = curveInputs(p);
        for (const int type : {int(CURVE_3_POINT), int(CURVE_5_POINT), int(CURVE_9_POINT), int(CURVE_GYRO)}) {
            for (const Gain& g : gains) {
                float offsets[9] = {};
                for (int k = 0; k < 3; k++)
                    offsets[k] = g.control * g.bytes[k] / 400000.0f;
                for (int variant = 0; variant < 4; variant++) {
                    const bool smooth = variant & 1;
                    const bool keepSign = variant & 2;
                    CurveTable table;
                    table.build(type, p.xs, p.ys, smooth);
                    for (const float x : inputs) {
                        const float expected = referenceCurve(x, p.xs, type, p.ys, offsets, keepSign, smooth);
                        const float got = table.value(x, offsets, keepSign);
                        ASSERT_TRUE(sameFloat(got, expected))
                            << p.name << " type " << type << " gain " << g.control << " variant " << variant
                            << " at x " << x << ": " << got << " instead of " << expected;
                    }
                }
            }
        }
    }
}

TEST(BalanceCurve, ShiftsEvery16BitInputAsThePointsDo)
{
    std::vector<std::vector<int8_t>> sets;
    sets.push_back(std::vector<int8_t>(13, 0));
    for (int i = 0; i < 13; i++) {
        for (int8_t v : {int8_t(100), int8_t(-100), int8_t(1)}) {
            std::vector<int8_t> spike(13, 0);
            spike[i] = v;
            sets.push_back(spike);
        }
    }
    std::vector<int8_t> alternating(13);
    for (int i = 0; i < 13; i++)
        alternating[i] = static_cast<int8_t>(i % 2 ? 100 : -100);
    sets.push_back(alternating);
    // The file's extremes, steep both ways.
    for (int8_t low : {int8_t(-128), int8_t(-100)}) {
        std::vector<int8_t> steep(13);
        for (int i = 0; i < 13; i++)
            steep[i] = i % 2 ? low : int8_t(127);
        sets.push_back(steep);
        sets.push_back(std::vector<int8_t>(13, low));
    }
    // Segments whose exact shift is a half at some input, where the float form rounds toward zero
    // (found by search): the integer form must leave those to it.
    const int8_t halves[][4] = {{76, -40, -15, -49}, {-72, 11, -55, -50}, {16, -99, 79, -90},
                                {-83, 56, -15, 54},  {-7, -31, 82, 72},   {-3, 24, -54, 63}};
    for (const auto& h : halves) {
        for (int at : {0, 4, 9}) {
            std::vector<int8_t> points(13, 0);
            std::copy(h, h + 4, points.begin() + at);
            sets.push_back(points);
        }
    }
    for (uint64_t seed = 1; seed <= 80; seed++) {
        cyclerandom::Rng r(seed);
        std::vector<int8_t> points(13);
        const int span = seed % 2 ? 100 : 128;
        for (int8_t& p : points)
            p = static_cast<int8_t>(r.chance(30) ? 0 : std::min(127, r.range(-span, span)));
        sets.push_back(points);
    }
    for (size_t n = 0; n < sets.size(); n++) {
        const int8_t* points = sets[n].data();
        BalanceCurve table;
        table.build(points);
        ASSERT_TRUE(table.matches(points));
        for (int x = -32768; x <= 32767; x++) {
            const int16_t expected = referenceBalance(points, static_cast<int16_t>(x));
            ASSERT_EQ(table.apply(static_cast<int16_t>(x)), expected) << "point set " << n << " at " << x;
            ASSERT_EQ(BalanceCurve::apply(points, static_cast<int16_t>(x)), expected) << "point set " << n;
        }
    }
}

// A servo's table before its first build stands for 13 zero points; any other byte is a change.
TEST(BalanceCurve, UnbuiltIsTheCurveOfZeroPoints)
{
    int8_t points[13] = {};
    const BalanceCurve unbuilt;
    ASSERT_TRUE(unbuilt.matches(points));
    for (int x = -32768; x <= 32767; x++)
        ASSERT_EQ(unbuilt.apply(static_cast<int16_t>(x)), referenceBalance(points, static_cast<int16_t>(x)))
            << x;
    BalanceCurve table;
    table.build(points);
    for (int i = 0; i < 13; i++) {
        points[i] = -128;
        EXPECT_FALSE(unbuilt.matches(points)) << "point " << i;
        EXPECT_FALSE(table.matches(points)) << "point " << i;
        table.build(points);
        EXPECT_TRUE(table.matches(points)) << "point " << i;
        points[i] = 0;
    }
}

TEST(RoundToNearest, RoundsAsLroundf)
{
    // Every 1/64 step, and both sides of every half, over the range the cycle rounds in.
    for (int k = -(1 << 23); k <= (1 << 23); k++) {
        const float v = static_cast<float>(k) / 64.0f;
        ASSERT_EQ(roundToNearest(v), std::lroundf(v)) << v;
    }
    for (int n = -70000; n <= 70000; n++) {
        const float half = static_cast<float>(n) + 0.5f;
        for (float v : {half, std::nextafter(half, 1e9f), std::nextafter(half, -1e9f)})
            ASSERT_EQ(roundToNearest(v), std::lroundf(v)) << v;
    }
    for (float v :
         {0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f, 8388608.0f, 1e9f, -1e9f, 2147483520.0f})
        EXPECT_EQ(roundToNearest(v), std::lroundf(v)) << v;
}

}  // namespace test_curvetable
