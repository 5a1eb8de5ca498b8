// Rectangle outlines drawn by a viewport against the pixel-by-pixel drawing they replaced, kept
// here as the oracle: clipped at each edge of the viewport and of the screen, boxes of one pixel,
// empty and reversed ones, and translucent colours, whose corners blend twice.

#include "gui/display.h"
#include "lcdhost.h"
#include "platform/driver_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace test_displayrectangle {

namespace {

using Layer = std::vector<uint8_t>;

struct Rect {
    int x, y, w, h;
};

// The drawing of old: both sides, then top and bottom, one pixel at a time inside the clip.
void oracleRectangle(Layer& layer, const Rect& clip, int x, int y, int w, int h, uint32_t colour)
{
    const uint32_t a = colour >> 24;
    const uint32_t rgb[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    auto put = [&](int px, int py) {
        if (px < clip.x || px >= clip.x + clip.w || py < clip.y || py >= clip.y + clip.h)
            return;
        uint8_t* p = layer.data() + size_t(py) * LCD_STRIDE + size_t(px) * 3;
        for (int i = 0; i < 3; ++i)
            p[i] = a == 255 ? uint8_t(rgb[i]) : uint8_t((p[i] * (255 - a) + rgb[i] * a) / 255);
    };
    if (x + w <= clip.x || x >= clip.x + clip.w || y + h <= clip.y || y >= clip.y + clip.h)
        return;
    for (int r = 0; r < h; ++r) {
        put(x, y + r);
        put(x + w - 1, y + r);
    }
    for (int c = 0; c < w; ++c) {
        put(x + c, y);
        put(x + c, y + h - 1);
    }
}

TEST(DisplayRectangle, ClippedOutlinesDrawWhatPixelByPixelDrew)
{
    lcdhost::driver();
    const uint32_t saved = Current_Color;
    const Layer background = lcdhost::noise(LCD_LAYER_BYTES, 5);
    std::memcpy(LCD_CurrentFrameBuffer(), background.data(), LCD_LAYER_BYTES);
    Layer want = background;

    DisplayAdapter root(nullptr);
    // Viewports inside the screen and spilling over its edges; boxes across each of their edges,
    // of one pixel, one row, one column, two pixels (sides that touch), and empty or reversed.
    const Rect viewports[]
        = {{100, 100, 200, 150}, {-20, -30, 120, 100}, {400, 420, 200, 200}, {0, 0, 480, 480}};
    const Rect boxes[]
        = {{10, 12, 31, 17},   {-5, 10, 21, 9}, {190, 40, 23, 12}, {50, -4, 8, 11}, {60, 140, 9, 20},
           {-7, -7, 501, 501}, {3, 5, 1, 1},    {20, 30, 40, 1},   {25, 35, 1, 40}, {70, 70, 2, 2},
           {80, 20, 0, 9},     {90, 20, 9, 0},  {100, 50, -3, 6},  {110, 50, 6, -3}};
    const uint32_t colours[] = {0xFFFFFFFF, 0xFE2040F0, 0x80204080, 0x7F10F080, 0x01FFFFFF, 0x00FFFFFF};
    for (const Rect& v : viewports) {
        DisplayAdapter child(&root);
        child.setDimensions(v.x, v.y, v.w, v.h);
        const Rect clip{std::max(0, v.x), std::max(0, v.y), std::min(LCD_WIDTH, v.x + v.w) - std::max(0, v.x),
                        std::min(LCD_HEIGHT, v.y + v.h) - std::max(0, v.y)};
        const DisplayAdapter::PositionOffset o = child.origin();
        for (const Rect& b : boxes)
            for (uint32_t colour : colours) {
                Current_Color = colour;
                child.rectangle(o.x + b.x, o.y + b.y, b.w, b.h);
                oracleRectangle(want, clip, o.x + b.x, o.y + b.y, b.w, b.h, colour);
                ASSERT_EQ(std::memcmp(LCD_CurrentFrameBuffer(), want.data(), want.size()), 0)
                    << "viewport at " << v.x << "," << v.y << ", box at " << b.x << "," << b.y << " of "
                    << b.w << " x " << b.h << ", colour " << colour;
            }
    }
    Current_Color = saved;
}

}  // namespace

}  // namespace test_displayrectangle
