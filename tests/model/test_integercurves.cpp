// A shaping step that neither the expo nor the curve bends is computed in integers. It must give,
// for every 16-bit input and every rate, the output and percent of the float step; the reference
// below is that float step, kept as it stood (expo 0, a standard curve with no offset, the clamp
// to +-125 %, the rates, lroundf).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/curvetable.h"
#include "model/model.h"

namespace test_integercurves {

namespace {

struct Step {
    int16_t out;
    int16_t percent;
};

Step referenceStep(int16_t c, bool symmetric, int8_t ratePos, int8_t rateNeg)
{
    const float x = c * 0.00025f;
    float y = 0.0f + x;
    if (y < -1.25f)
        y = -1.25f;
    if (y > 1.25f)
        y = 1.25f;
    const float pos = ratePos / 100.0f;
    const float neg = rateNeg / 100.0f;
    const float rated = symmetric ? y * (y > 0 ? pos : neg) : (pos - neg) / 2 + y * (pos + neg) / 2;
    return {static_cast<int16_t>(std::lroundf(rated * 4000)),
            static_cast<int16_t>(static_cast<int8_t>(std::lroundf(y * 100)))};
}

// One step of `f` at input c, with the dual-rate switch read as `r` and the delays jumping.
Step step(FunctionSpec& f, int16_t c, bool symmetric, FunctionSpec::RateSwitch r, const CurveTable* curve,
          const float* offsets = nullptr)
{
    Step s{};
    int16_t delayState = 0;
    r.read = true;
    f.shape(c, 10, symmetric, &s.out, &delayState, &s.percent, offsets, false, curve, r);
    return s;
}

CurveTable curveOf(int32_t type, int8_t firstY)
{
    int8_t xs[9] = {-100, 0, 100};
    int8_t ys[9] = {firstY, 0, 100};
    CurveTable table;
    table.build(type, xs, ys, false);
    return table;
}

}  // namespace

TEST(StraightShaping, GivesTheFloatStepAtEveryInputForEveryRateAndPosition)
{
    config.model.actualFlightMode = config.model.previousFlightMode = 0;
    const CurveTable straight = curveOf(CURVE_STANDARD, 0);
    ASSERT_TRUE(straight.passesInput());
    for (int symmetric = 0; symmetric < 2; symmetric++) {
        for (int rate = -128; rate <= 127; rate++) {
            // Each rate on the positive side, a different one on the negative side (every value
            // once), one-sided both alike; in the dual-rate position the rate picks, the others 100.
            const auto pos = static_cast<int8_t>(rate);
            const auto neg = symmetric ? static_cast<int8_t>(rate * 37 + 11) : pos;
            FunctionSpec::RateSwitch r;
            r.position = (rate + 128) % 3;
            FunctionSpec f(FUNC_AILERON);
            f.dualRate[2 * r.position] = pos;
            f.dualRate[2 * r.position + 1] = neg;
            // The expos of the other positions do not count.
            f.expos[(2 * r.position + 2) % 6] = 40;
            for (int c = -32768; c <= 32767; c++) {
                const Step expected = referenceStep(static_cast<int16_t>(c), symmetric, pos, neg);
                const Step got = step(f, static_cast<int16_t>(c), symmetric, r, &straight);
                ASSERT_EQ(got.out, expected.out)
                    << "symmetric " << symmetric << " rates " << int(pos) << "/" << int(neg) << " at " << c;
                ASSERT_EQ(got.percent, expected.percent) << "at " << c;
            }
        }
    }
}

TEST(StraightShaping, LeavesEveryBentStepToTheFloatForm)
{
    config.model.actualFlightMode = config.model.previousFlightMode = 0;
    const float gains[9] = {0.25f, -0.5f, 0.125f};
    // Each setting bends the step or takes a path the integer form does not know; the planned step
    // (with its curve table) must still give what the float step from the points gives.
    struct Case {
        std::string name;
        int8_t expoPos, expoNeg;
        int8_t ratePos, rateNeg;
        bool symmetric;
        bool blended;
        int8_t firstY;
        int32_t type;
        const float* offsets;
    };
    std::vector<Case> cases = {
        {"one-sided with an expo", 30, 0, 90, 90, false, false, 0, CURVE_STANDARD, nullptr},
        {"one-sided with two rates", 0, 0, 100, 50, false, false, 0, CURVE_STANDARD, nullptr},
        {"blended rates", 0, 0, 100, 100, true, true, 0, CURVE_STANDARD, nullptr},
        {"offset curve", 0, 0, 100, 100, true, false, 10, CURVE_STANDARD, nullptr},
        {"three points", 0, 0, 100, 100, true, false, -100, CURVE_3_POINT, nullptr},
        {"offsets", 0, 0, 100, 100, true, false, 0, CURVE_STANDARD, gains},
    };
    // Every expo on one side, the other side straight.
    for (int e = -128; e <= 127; e++) {
        if (e == 0)
            continue;
        const auto expo = static_cast<int8_t>(e);
        const bool positive = e % 2 != 0;
        cases.push_back(
            {"expo " + std::to_string(e) + (positive ? " on the positive side" : " on the negative side"),
             positive ? expo : int8_t(0), positive ? int8_t(0) : expo, 73, 100, true, false, 0,
             CURVE_STANDARD, nullptr});
    }
    for (const Case& k : cases) {
        FunctionSpec f(FUNC_AILERON);
        f.expos[0] = k.expoPos;
        f.expos[1] = k.expoNeg;
        f.dualRate[0] = k.ratePos;
        f.dualRate[1] = k.rateNeg;
        f.dualRate[2] = 40;
        f.dualRate[4] = 125;
        f.curveType = k.type;
        f.pointsIn[0] = -100;
        f.pointsIn[2] = 100;
        f.pointsOut[0] = k.firstY;
        f.pointsOut[2] = 100;
        const CurveTable table = curveOf(k.type, k.firstY);
        EXPECT_EQ(table.passesInput(), k.type == CURVE_STANDARD && k.firstY == 0) << k.name;
        FunctionSpec::RateSwitch r;
        r.blended = k.blended;
        r.fraction = 0.37f;
        for (int c = -32768; c <= 32767; c++) {
            const Step expected = step(f, static_cast<int16_t>(c), k.symmetric, r, nullptr, k.offsets);
            const Step got = step(f, static_cast<int16_t>(c), k.symmetric, r, &table, k.offsets);
            ASSERT_EQ(got.out, expected.out) << k.name << " at " << c;
            ASSERT_EQ(got.percent, expected.percent) << k.name << " at " << c;
        }
    }
}

}  // namespace test_integercurves
