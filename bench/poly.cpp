// Anti-aliased curves: a curve editor redrawn with its cached line beside the same redraw that
// rebuilds the line every time, a smoothed 65-point curve stroked from its cached outline and
// rebuilt, and a filled polygon drawn into a 32-bit picture.

#include "benchhost.h"

#include "gui/curvebox.h"
#include "gui/display.h"
#include "gui/media.h"
#include "gui/poly.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/utils.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const signed char NINE_X[9] = {-100, -75, -50, -25, 0, 25, 50, 75, 100};
const signed char NINE_Y[9] = {-100, -40, -60, 10, 0, 30, 80, 60, 100};

// Redraws a smoothed 9-point curve editor; `rebuild` forces the line to be built again.
void curveboxRedraw(benchmark::State& state, bool rebuild)
{
    setUpBenchHost("bench_poly");
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(20, 60, 440, 190);
    Curvebox box(FONT_STD);
    box.setValues(CURVE_9_POINT, NINE_X, NINE_Y);
    box.setSmooth(true);
    box.setPoint(1200, 800);
    for (auto _ : state) {
        if (rebuild)
            box.flags |= Curvebox::FLAG_REBUILD;
        box.printComponent(&view, false);
        benchmark::ClobberMemory();
    }
    state.counters["outlines"] = double(box.line()->outlineBuilds());
}

void BM_CurveboxRedrawCached(benchmark::State& state)
{
    curveboxRedraw(state, false);
}
BENCHMARK(BM_CurveboxRedrawCached);

void BM_CurveboxRedrawRebuilt(benchmark::State& state)
{
    curveboxRedraw(state, true);
}
BENCHMARK(BM_CurveboxRedrawRebuilt);

// The 65 points of a smoothed 9-point curve in a 150 x 150 graph.
void addSmoothCurve(Poly& poly)
{
    for (int i = 0; i < 8; ++i) {
        const float p0 = i > 0 ? NINE_Y[i - 1] : 2.0f * NINE_Y[0] - NINE_Y[1];
        const float p3 = i < 7 ? NINE_Y[i + 2] : 2.0f * NINE_Y[8] - NINE_Y[7];
        for (int k = 0; k < 8; ++k) {
            const float t = k / 8.0f;
            const float x = NINE_X[i] + (NINE_X[i + 1] - NINE_X[i]) * t;
            poly.addPoint(75 + x * 0.75f, 75 - 0.75f * getCatmul(t, p0, NINE_Y[i], NINE_Y[i + 1], p3));
        }
    }
    poly.addPoint(150, 75 - 0.75f * NINE_Y[8]);
}

void smoothCurve(benchmark::State& state, bool rebuild)
{
    setUpBenchHost("bench_poly");
    DisplayAdapter root(nullptr);
    DisplayAdapter graph(&root);
    graph.setDimensions(100, 100, 151, 151);
    Poly poly;
    poly.setOpacity(0.8f);
    addSmoothCurve(poly);
    poly.setDisplay(&graph);
    float width = 3.0f;
    for (auto _ : state) {
        if (rebuild)
            width = width == 3.0f ? 3.001f : 3.0f;  // another width: the outline is built again
        poly.renderPolyline(width, GetColor(COLOR_EDIT));
        benchmark::ClobberMemory();
    }
    state.counters["outlines"] = double(poly.outlineBuilds());
}

void BM_SmoothCurve65Cached(benchmark::State& state)
{
    smoothCurve(state, false);
}
BENCHMARK(BM_SmoothCurve65Cached);

void BM_SmoothCurve65Rebuilt(benchmark::State& state)
{
    smoothCurve(state, true);
}
BENCHMARK(BM_SmoothCurve65Rebuilt);

// A 24-pointed star filled into a 32-bit picture of 320 x 240.
void BM_PolygonIntoImage32(benchmark::State& state)
{
    setUpBenchHost("bench_poly");
    Media::MediaImage image;
    image.createImage(320, 240, 32);
    Poly poly(&image, 0);
    poly.setOpacity(0.7f);
    for (int i = 0; i < 48; ++i) {
        const float r = (i % 2) ? 40.0f : 110.0f;
        const float a = float(i) * 3.14159265f / 24.0f;
        poly.addPoint(160 + r * std::cos(a), 120 + r * std::sin(a));
    }
    for (auto _ : state) {
        poly.renderPolygon(0xFF3080F0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PolygonIntoImage32);

}  // namespace
