// 1-bit masks drawn by a viewport (glyphs of the bitmap fonts, 1-bit images) against the
// pixel-by-pixel drawing they replaced, kept here as the oracle: clipped at each edge of the
// viewport and of the screen, greyed or not, at every bit offset.

#include "gui/display.h"
#include "lcdhost.h"
#include "platform/driver_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace test_displaymask1 {

namespace {

using Layer = std::vector<uint8_t>;

struct Rect {
    int x, y, w, h;
};

// The drawing of old: every set bit inside the clip written as one pixel in `colour`.
void oracleMask1(Layer& layer, const Rect& clip, const uint8_t* data, int x, int y, int w, int h, bool grayed,
                 uint32_t colour)
{
    const int stride = (w + 7) / 8;
    const int c0 = std::max(0, clip.x - x), c1 = std::min(w, clip.x + clip.w - x);
    const int r0 = std::max(0, clip.y - y), r1 = std::min(h, clip.y + clip.h - y);
    const uint32_t a = colour >> 24;
    const uint32_t rgb[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    for (int r = r0; r < r1; ++r) {
        const int sy = y + r;
        const uint8_t* row = data + size_t(r) * stride;
        const uint8_t dither = (sy & 1) ? 0x55 : 0xAA;
        for (int c = c0; c < c1; ++c) {
            uint8_t byte = row[c >> 3];
            if (grayed)
                byte &= dither;
            if (!(byte & (0x80 >> (c & 7))))
                continue;
            uint8_t* p = layer.data() + size_t(sy) * LCD_STRIDE + size_t(x + c) * 3;
            for (int i = 0; i < 3; ++i)
                p[i] = a == 255 ? uint8_t(rgb[i]) : uint8_t((p[i] * (255 - a) + rgb[i] * a) / 255);
        }
    }
}

class DisplayMask1 : public ::testing::Test {
protected:
    DisplayAdapter root{nullptr};

    void SetUp() override
    {
        lcdhost::driver();
        saved = Current_Color;
        std::memcpy(LCD_CurrentFrameBuffer(), background().data(), LCD_LAYER_BYTES);
        want = background();
    }
    void TearDown() override { Current_Color = saved; }

    static const Layer& background()
    {
        static const Layer bytes = lcdhost::noise(LCD_LAYER_BYTES, 3);
        return bytes;
    }

    Layer want;
    uint32_t saved = 0;
};

TEST_F(DisplayMask1, ClippedMasksDrawWhatPixelByPixelDrew)
{
    // Viewports inside the screen and spilling over its edges; masks across each of their edges.
    const Rect viewports[] = {{100, 100, 200, 150}, {-20, -30, 120, 100}, {400, 420, 200, 200}};
    const Rect masks[] = {{0, 0, 13, 17},   {-5, 10, 21, 9},    {190, 40, 23, 12}, {50, -4, 8, 11},
                          {60, 140, 9, 20}, {-7, -7, 300, 300}, {3, 5, 1, 1},      {250, 10, 16, 5}};
    const uint32_t colours[] = {0xFFFFFFFF, 0x80204080, 0x00FFFFFF};
    const std::vector<uint8_t> bits = lcdhost::noise(300 * 38, 11);
    for (const Rect& v : viewports) {
        DisplayAdapter child(&root);
        child.setDimensions(v.x, v.y, v.w, v.h);
        const Rect clip{std::max(0, v.x), std::max(0, v.y), std::min(LCD_WIDTH, v.x + v.w) - std::max(0, v.x),
                        std::min(LCD_HEIGHT, v.y + v.h) - std::max(0, v.y)};
        for (const Rect& m : masks)
            for (uint32_t colour : colours)
                for (bool grayed : {false, true}) {
                    Current_Color = colour;
                    child.drawBitmap(bits.data(), m.x, m.y, m.w, m.h, grayed ? FONT_GRAYED : FONT_STD, 1);
                    oracleMask1(want, clip, bits.data(), v.x + m.x, v.y + m.y, m.w, m.h, grayed, colour);
                    ASSERT_EQ(std::memcmp(LCD_CurrentFrameBuffer(), want.data(), want.size()), 0)
                        << "viewport at " << v.x << "," << v.y << ", mask at " << m.x << "," << m.y << " of "
                        << m.w << " x " << m.h << ", colour " << colour << (grayed ? ", greyed" : "");
                }
    }
}

}  // namespace

}  // namespace test_displaymask1
