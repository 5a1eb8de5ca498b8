// The LCD driver's span drawing against the pixel-by-pixel drawing it replaced, kept here as the
// oracle: every fill, blend alpha, mask depth (1-bit masks too) and picture depth, clipped at every
// edge and across the 16-bit wrap of the coordinates, must leave the same bytes in the layer.

#include "lcdhost.h"
#include "platform/driver_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace test_lcdspans {

namespace {

using Layer = std::vector<uint8_t>;

// The drawing of old, one pixel at a time, into `layer`.
struct Oracle {
    Layer& layer;

    void writePixel(uint16_t x, uint16_t y, uint32_t colour)
    {
        if (x >= LCD_WIDTH || y >= LCD_HEIGHT)
            return;
        uint8_t* p = layer.data() + y * LCD_STRIDE + x * 3;
        const uint32_t a = colour >> 24;
        const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
        if (a == 255) {
            p[0] = uint8_t(r);
            p[1] = uint8_t(g);
            p[2] = uint8_t(b);
            return;
        }
        p[0] = uint8_t((p[0] * (255 - a) + r * a) / 255);
        p[1] = uint8_t((p[1] * (255 - a) + g * a) / 255);
        p[2] = uint8_t((p[2] * (255 - a) + b * a) / 255);
    }

    void bitmap(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX, uint16_t srcY,
                uint16_t srcW, uint16_t srcH, uint8_t alpha, uint8_t bpp, uint32_t current)
    {
        if (data && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
            return;
        const uint32_t rgb = current & 0x00FFFFFF;
        const uint32_t ta = (current >> 24) * alpha / 255;
        const uint32_t fill = rgb | (ta << 24);
        for (int i = srcY; i < int(srcY) + srcH; ++i) {
            const uint16_t sy = uint16_t(y + i);
            const size_t rowStart = size_t(i) * width;
            for (int k = srcX; k < int(srcX) + srcW; ++k) {
                const uint16_t sx = uint16_t(x + k);
                const size_t j = rowStart + size_t(k);
                uint32_t colour;
                if (!data) {
                    colour = fill;
                } else if (bpp == 4) {
                    const uint8_t byte = data[j / 2];
                    const uint32_t nibble = (j & 1) ? (byte >> 4) : (byte & 0x0F);
                    const uint32_t v = nibble == 15 ? 255 : nibble * 16;
                    colour = rgb | ((ta * v / 255) << 24);
                } else if (bpp == 8) {
                    colour = rgb | ((ta * data[j] / 255) << 24);
                } else if (bpp == 24) {
                    const uint8_t* s = data + j * 3;
                    colour = uint32_t(s[2]) | (uint32_t(s[1]) << 8) | (uint32_t(s[0]) << 16)
                        | (uint32_t(alpha) << 24);
                } else {
                    const uint8_t* s = data + j * 4;
                    colour = uint32_t(s[2]) | (uint32_t(s[1]) << 8) | (uint32_t(s[0]) << 16)
                        | ((uint32_t(s[3]) * alpha / 255) << 24);
                }
                writePixel(sx, sy, colour);
            }
        }
    }

    // 1-bit masks, as the viewport drew them pixel by pixel in the current colour.
    void mask1(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX, uint16_t srcY,
               uint16_t srcW, uint16_t srcH, bool dithered, uint32_t current)
    {
        const int stride = (width + 7) / 8;
        for (int r = srcY; r < int(srcY) + srcH; ++r) {
            const uint16_t sy = uint16_t(y + r);
            const uint8_t* row = data + size_t(r) * stride;
            const uint8_t dither = (sy & 1) ? 0x55 : 0xAA;
            for (int c = srcX; c < int(srcX) + srcW; ++c) {
                uint8_t byte = row[c >> 3];
                if (dithered)
                    byte &= dither;
                if (byte & (0x80 >> (c & 7)))
                    writePixel(uint16_t(x + c), sy, current);
            }
        }
    }
};

// Bytes from a fixed seed, with the extremes 0 and 255 made common.
std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint8_t b = uint8_t(seed >> 24);
        v[i] = b < 24 ? 0 : (b > 231 ? 255 : b);
    }
    return v;
}

// A picture big enough for every case's window (width x rows at up to four bytes a pixel).
constexpr int SRC_W = 64, SRC_H = 40;
const std::vector<uint8_t>& source()
{
    static const std::vector<uint8_t> bytes = noise(size_t(SRC_W) * SRC_H * 4, 7);
    return bytes;
}

struct Area {
    const char* name;
    int16_t x, y;
    uint16_t srcX, srcY, srcW, srcH;
};

// Inside, across each edge and corner, wholly off, a window inside the source, and the 16-bit
// wrap of coordinates and of long windows.
const Area AREAS[] = {
    {"inside", 100, 200, 0, 0, 40, 30},
    {"window", 100, 200, 5, 7, 30, 20},
    {"left edge", -17, 50, 0, 0, 40, 30},
    {"right edge", 455, 50, 0, 0, 40, 30},
    {"top edge", 200, -11, 0, 0, 40, 30},
    {"bottom edge", 200, 465, 0, 0, 40, 30},
    {"top left corner", -30, -20, 3, 2, 50, 35},
    {"bottom right corner", 470, 470, 0, 0, 40, 30},
    {"last column and row", 479, 479, 0, 0, 1, 1},
    {"one row", 0, 0, 0, 0, 64, 1},
    {"one column", 0, 0, 0, 0, 1, 40},
    {"wholly left", -40, 10, 0, 0, 40, 30},
    {"wholly below", 10, 480, 0, 0, 40, 30},
    {"empty", 10, 10, 0, 0, 0, 30},
    {"most negative", -32768, -32768, 0, 0, 40, 30},
    {"window reaching past the wrap", 10, 10, 65530, 65500, 20, 60},
    {"start near the top of 16 bits", 32767, 32767, 0, 0, 40, 30},
};

struct Ink {
    const char* name;
    uint8_t bpp;       // 0: a fill
    uint32_t current;  // Current_Color
    uint8_t alpha;
};

const Ink INKS[] = {
    {"opaque fill", 0, 0xFF3060A0, 255},
    {"fill at alpha 0", 0, 0x00FFFFFF, 255},
    {"fill at alpha 1", 0, 0x01FFFFFF, 255},
    {"fill at alpha 127", 0, 0x7F10F080, 255},
    {"fill at alpha 128", 0, 0x80FF0000, 255},
    {"fill at alpha 254", 0, 0xFE00FF7F, 255},
    {"fill of opaque colour at opacity 192", 0, 0xFF2040FF, 192},
    {"fill of translucent colour at opacity 200", 0, 0xC0808080, 200},
    {"fill at opacity 0", 0, 0xFFFFFFFF, 0},
    {"fill whatever the depth", 24, 0xFF123456, 255},
    {"8-bit mask", 8, 0xFFFFFFFF, 255},
    {"8-bit mask, translucent colour", 8, 0x9040A0F0, 255},
    {"8-bit mask at opacity 100", 8, 0xFF0000FF, 100},
    {"4-bit mask", 4, 0xFF00FF00, 255},
    {"4-bit mask, translucent colour at opacity 77", 4, 0xA0FF8040, 77},
    {"24-bit picture", 24, 0x00000000, 255},
    {"24-bit picture at opacity 1", 24, 0xFFFFFFFF, 1},
    {"24-bit picture at opacity 150", 24, 0x00000000, 150},
    {"32-bit picture", 32, 0x00000000, 255},
    {"32-bit picture at opacity 128", 32, 0xFFFFFFFF, 128},
    {"unknown depth draws nothing", 16, 0xFFFFFFFF, 255},
};

// The first pixel where the layers differ, or an empty string.
std::string firstDifference(const uint8_t* got, const Layer& want)
{
    if (std::memcmp(got, want.data(), want.size()) == 0)
        return {};
    for (int i = 0; i < LCD_LAYER_BYTES; ++i)
        if (got[i] != want[size_t(i)]) {
            const int pixel = i / 3;
            return "pixel (" + std::to_string(pixel % LCD_WIDTH) + ", " + std::to_string(pixel / LCD_WIDTH)
                + ") byte " + std::to_string(i % 3) + ": " + std::to_string(got[i]) + " instead of "
                + std::to_string(want[size_t(i)]);
        }
    return {};
}

class LcdSpans : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        saved = Current_Color;
        static const Layer background = noise(LCD_LAYER_BYTES, 1);
        want = background;
        std::memcpy(LCD_CurrentFrameBuffer(), background.data(), background.size());
    }
    void TearDown() override { Current_Color = saved; }

    // Draws on both layers; they must stay the same.
    void expectSameAsOracle(const uint8_t* data, uint16_t width, const Area& a, const Ink& ink,
                            const std::string& what)
    {
        Current_Color = ink.current;
        LCD_Bitmap(data, a.x, a.y, width, SRC_H, a.srcX, a.srcY, a.srcW, a.srcH, ink.alpha, ink.bpp, 0);
        Oracle{want}.bitmap(data, a.x, a.y, width, a.srcX, a.srcY, a.srcW, a.srcH, ink.alpha, ink.bpp,
                            ink.current);
        const std::string difference = firstDifference(LCD_CurrentFrameBuffer(), want);
        EXPECT_TRUE(difference.empty()) << what << ": " << difference;
    }

    void expectMask1SameAsOracle(uint16_t width, const Area& a, uint32_t colour, bool dithered,
                                 const std::string& what)
    {
        Current_Color = colour;
        LCD_Mask1(source().data(), a.x, a.y, width, a.srcX, a.srcY, a.srcW, a.srcH, dithered);
        Oracle{want}.mask1(source().data(), a.x, a.y, width, a.srcX, a.srcY, a.srcW, a.srcH, dithered,
                           colour);
        const std::string difference = firstDifference(LCD_CurrentFrameBuffer(), want);
        EXPECT_TRUE(difference.empty()) << what << ": " << difference;
    }

    Layer want;
    uint32_t saved = 0;
};

TEST_F(LcdSpans, EveryInkOverEveryAreaDrawsWhatPixelByPixelDrew)
{
    // Each case draws over what the cases before it left, so blends meet earlier blends.
    for (const Area& area : AREAS)
        for (const Ink& ink : INKS) {
            const uint8_t* data = ink.bpp == 0 ? nullptr : source().data();
            // A wrapping window reads past any real picture: fills only.
            if (data && (area.srcX + area.srcW > SRC_W || area.srcY + area.srcH > SRC_H))
                continue;
            expectSameAsOracle(data, SRC_W, area, ink, std::string(area.name) + ", " + ink.name);
        }
}

TEST_F(LcdSpans, OddWidthsKeepTheNibbleOrderOfEveryRow)
{
    // A 4-bit mask whose rows start on odd nibbles, and windows starting on either half.
    const Ink ink{"4-bit mask", 4, 0xFFFFFFFF, 255};
    for (uint16_t width : {1, 7, 33})
        for (uint16_t srcX : {0, 1}) {
            if (srcX >= width)
                continue;
            const Area area{"odd", 30, 40, srcX, 1, uint16_t(width - srcX), 9};
            expectSameAsOracle(source().data(), width, area, ink,
                               "width " + std::to_string(width) + " from " + std::to_string(srcX));
        }
}

TEST_F(LcdSpans, OneBitMasksOverEveryAreaDrawWhatPixelByPixelDrew)
{
    // Opaque, invisible and translucent colours, plain and greyed.
    const uint32_t colours[] = {0xFF3060A0, 0x00FFFFFF, 0x80F0A010, 0x01FFFFFF};
    for (const Area& area : AREAS)
        for (uint32_t colour : colours)
            for (bool dithered : {false, true}) {
                if (area.srcX + area.srcW > SRC_W || area.srcY + area.srcH > SRC_H)
                    continue;
                expectMask1SameAsOracle(SRC_W, area, colour, dithered,
                                        std::string(area.name) + ", colour " + std::to_string(colour)
                                            + (dithered ? ", greyed" : ""));
            }
}

TEST_F(LcdSpans, OneBitMasksOfOddWidthsStartEveryRowOnAWholeByte)
{
    // Rows of whole bytes whatever the width, windows starting inside a byte, on odd and even
    // screen rows for the checkerboard.
    for (uint16_t width : {1, 7, 9, 17, 33})
        for (uint16_t srcX : {0, 1, 3, 8, 10}) {
            if (srcX >= width)
                continue;
            for (int16_t y : {40, 41}) {
                const Area area{"odd", 30, y, srcX, 1, uint16_t(width - srcX), 9};
                expectMask1SameAsOracle(width, area, 0xFFFFFFFF, y == 41,
                                        "width " + std::to_string(width) + " from " + std::to_string(srcX)
                                            + " at row " + std::to_string(y));
            }
        }
}

TEST_F(LcdSpans, MasksAndPicturesOfEveryLengthAndOpacityDrawWhatPixelByPixelDrew)
{
    // Spans drawn a few pixels a step: every length of leftover pixels, at the blend's edge
    // opacities, inside the frame and ending on its last pixel, each over the one before.
    const Ink inks[] = {{"8-bit mask", 8, 0xFFFFFFFF, 255},
                        {"8-bit mask, translucent colour", 8, 0x9040A0F0, 255},
                        {"4-bit mask", 4, 0xFF10F080, 255},
                        {"32-bit picture", 32, 0x00000000, 255},
                        {"24-bit picture", 24, 0x00000000, 255}};
    for (const Ink& base : inks)
        for (uint8_t opacity : {0, 1, 127, 128, 254, 255})
            for (uint16_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 31, 64}) {
                const Ink ink{base.name, base.bpp, base.current, opacity};
                const std::string what = std::string(ink.name) + " at opacity " + std::to_string(opacity)
                    + ", " + std::to_string(width) + " wide";
                expectSameAsOracle(source().data(), SRC_W, Area{"", 100, 200, 0, 3, width, 5}, ink, what);
                expectSameAsOracle(source().data(), SRC_W,
                                   Area{"", int16_t(LCD_WIDTH - width), LCD_HEIGHT - 1, 0, 7, width, 1}, ink,
                                   what + ", at the frame's end");
            }
}

TEST_F(LcdSpans, TranslucentFillsOverPlainRowsWithOneOddPixel)
{
    // A panel over a plain box blends one pixel and copies it, so a row that is plain but for
    // one pixel (first, inside, last, or none) must still blend that pixel on its own.
    const Area box{"box", 20, 30, 0, 0, 37, 3};
    for (int odd : {-1, 0, 1, 18, 35, 36})
        for (uint32_t colour : {0x01FFFFFFu, 0x7F10F080u, 0x80FF0000u, 0xFE00FF7Fu}) {
            expectSameAsOracle(nullptr, box.srcW, box, Ink{"plain", 0, 0xFF3060A0, 255}, "plain box");
            if (odd >= 0) {
                LCD_WritePixel(uint16_t(box.x + odd), uint16_t(box.y + 1), 0xFF3060A1);
                Oracle{want}.writePixel(uint16_t(box.x + odd), uint16_t(box.y + 1), 0xFF3060A1);
            }
            expectSameAsOracle(nullptr, box.srcW, box, Ink{"panel", 0, colour, 255},
                               "odd pixel " + std::to_string(odd) + ", colour " + std::to_string(colour));
        }
}

TEST_F(LcdSpans, LargeOpaqueAndTranslucentFillsOverTheWholeFrame)
{
    // Fills that cover the frame and spill over every edge, as the screen's panels do.
    const Area whole{"whole frame and more", -5, -5, 0, 0, 490, 490};
    for (uint32_t colour : {0xFF204060u, 0x80FFFFFFu, 0xC0102030u}) {
        const Ink ink{"fill", 0, colour, 255};
        expectSameAsOracle(nullptr, 490, whole, ink, "colour " + std::to_string(colour));
    }
}

}  // namespace

}  // namespace test_lcdspans
