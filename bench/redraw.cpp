// A typical screen redraw through the LCD driver, and a large JPEG decoded and fitted.

#include "benchhost.h"

#include "gui/display.h"

#include "gui/media.h"
#include "gui/theme.h"
#include "platform/driver_display.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_Redraw(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    DisplayAdapter root(nullptr);
    // A 32-bit picture and an 8-bit icon mask, as forms draw them.
    std::vector<uint8_t> picture(225 * 182 * 4), icon(32 * 32);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 13);
    for (size_t i = 0; i < icon.size(); ++i)
        icon[i] = uint8_t(i * 7);
    for (auto _ : state) {
        LCD_Clear(GetColor(COLOR_BACKGROUND));
        DisplayAdapter header(&root);
        header.setDimensions(0, 0, 480, 40);
        Current_Color = GetColor(COLOR_BAR);
        header.filledRectangle(0, 0, 480, 40);
        DisplayAdapter form(&root);
        form.setDimensions(0, 40, 480, 440);
        Current_Color = GetColor(COLOR_PANEL);
        form.filledRoundedRectangle(5, 45, 470, 430, 5);
        for (int row = 0; row < 8; ++row) {
            const int y = 50 + row * 45;
            Current_Color = GetColor(row == 2 ? COLOR_FOCUS : COLOR_BAR) & 0xC0FFFFFF;
            form.filledRoundedRectangle(10, y, 460, 40, 10);
            Current_Color = GetColor(COLOR_TEXT);
            form.roundedRectangle(10, y, 460, 40, 10);
            form.drawBitmap(icon.data(), 420, y - 40 + 4, 32, 32, uint8_t(255), 8);
        }
        for (int i = 0; i < 5; ++i) {
            Current_Color = GetColor(COLOR_PANEL);
            form.filledRoundedRectangle(10 + i * 93, 430, 88, 40, 10);
        }
        form.drawBitmap(picture.data(), 240, 100, 225, 182, uint8_t(200), 32);
        Current_Color = GetColor(COLOR_TEXT);
        form.drawLine(10, 300, 470, 380, 2, false);
        form.circle(240, 300, 30);
        LCD_SwitchLayer();
    }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMicrosecond);

std::string writeLargeJpeg()
{
    const std::string path = (std::filesystem::temp_directory_path() / "bench_redraw_large.jpg").string();
    const int w = 3000, h = 2000;
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(w * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w * 3; ++x)
            row[x] = uint8_t((x + c.next_scanline) * 5);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return path;
}

void BM_LargeJpegFit(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    static const std::string path = writeLargeJpeg();
    for (auto _ : state) {
        Media::MediaImage image, fitted;
        if (Media::MediaImage::createImageFromFile(&image, path.c_str()) != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        image.getResized(&fitted, 225, 182, Media::RESIZE_FIT);
        benchmark::DoNotOptimize(fitted.pixels);
    }
}
BENCHMARK(BM_LargeJpegFit)->Unit(benchmark::kMillisecond);

}  // namespace
