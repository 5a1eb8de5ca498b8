// Drawing a screenful of text in FONT_STD from the glyph cache.

#include "display.h"
#include "driver_display.h"
#include "font.h"
#include "sdram_allocator.h"

// Qt's X11 glue names a type Display, as the firmware does: keep Qt's out of the way.
#define Display QtX11Display
#include <QApplication>
#undef Display

#include <benchmark/benchmark.h>

namespace {

// An offscreen display and the heap, made once; FreeType starts with the first Font.
void setUp()
{
    static const bool ready = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench-text";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        new DisplayDriver(nullptr);
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        const Font start(FONT_STD);
        return true;
    }();
    (void)ready;
}

void BM_ScreenOfStdText(benchmark::State& state)
{
    setUp();
    DisplayAdapter root(nullptr);
    const int lineHeight = Font::getFontHeight(FONT_STD);
    const char* line = "Servo 12 -100% +125% Trim 0.5s Flight mode 3";
    Current_Color = 0xFFFFFFFF;
    int chars = 0;
    for (auto _ : state) {
        LCD_Clear(0xFF000000);
        for (int y = 0; y + lineHeight <= 480; y += lineHeight) {
            root.string(4, y, line, FONT_STD);
            chars += 44;
        }
    }
    state.SetItemsProcessed(chars);
}
BENCHMARK(BM_ScreenOfStdText);

void BM_MeasureLine(benchmark::State& state)
{
    setUp();
    for (auto _ : state)
        benchmark::DoNotOptimize(Font::getFontWidth(FONT_STD, "Servo 12 -100% +125% Trim 0.5s", 99));
}
BENCHMARK(BM_MeasureLine);

}  // namespace
