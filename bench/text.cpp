// Drawing a screenful of text in FONT_STD from the glyph cache.

#include "benchhost.h"

#include "gui/display.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ScreenOfStdText(benchmark::State& state)
{
    setUpBenchHost("bench_text");
    DisplayAdapter root(nullptr);
    const int lineHeight = Font::getFontHeight(FONT_STD);
    const char* line = "Servo 12 -100% +125% Trim 0.5s Flight mode 3";
    Current_Color = 0xFFFFFFFF;
    int chars = 0;
    for (auto _ : state) {
        // The clear is inside the timed loop, so its cost is part of each measured screen.
        LCD_Clear(0xFF000000);
        // Only lines that fit whole are drawn: a height of 20 would give 24 lines, the last at y =
        // 460.
        for (int y = 0; y + lineHeight <= 480; y += lineHeight) {
            root.string(4, y, line, FONT_STD);
            // 44 is the length of the text in line; change both together.
            chars += 44;
        }
    }
    // The count already spans all iterations, so it is not multiplied by them.
    state.SetItemsProcessed(chars);
}
BENCHMARK(BM_ScreenOfStdText);

void BM_MeasureLine(benchmark::State& state)
{
    setUpBenchHost("bench_text");
    for (auto _ : state)
        benchmark::DoNotOptimize(Font::getFontWidth(FONT_STD, "Servo 12 -100% +125% Trim 0.5s", 99));
}
BENCHMARK(BM_MeasureLine);

}  // namespace
