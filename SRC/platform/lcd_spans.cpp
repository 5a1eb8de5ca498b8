#include "platform/lcd_spans.h"

#include <algorithm>

// The translucent fill is most of a redraw's blending: built for the wider vectors too where the
// processor has them, picked when the program loads. The sums are integers either way.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LCD_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define LCD_WIDE_VECTORS
#endif

LCD_WIDE_VECTORS void lcdFillSpan(uint8_t* p, int n, uint32_t colour)
{
    const uint32_t a = colour >> 24;
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (a == 0)  // the truncating blend keeps every pixel
        return;
    uint8_t* const end = p + size_t(n) * 3;
    if (a == 255) {
        for (; p != end; p += 3) {
            p[0] = uint8_t(r);
            p[1] = uint8_t(g);
            p[2] = uint8_t(b);
        }
        return;
    }
    // lcdBlend with the colour's share worked out once, over the span's bytes in blocks of 32
    // pixels, so that the loop runs on whole vectors. A sum fits 16 bits, whose division by 255
    // the compiler vectorises as a multiplication.
    constexpr int BLOCK = 96;
    const uint16_t keep = uint16_t(255 - a);
    uint16_t share[BLOCK];
    for (int i = 0; i < BLOCK; i += 3) {
        share[i] = uint16_t(r * a);
        share[i + 1] = uint16_t(g * a);
        share[i + 2] = uint16_t(b * a);
    }
    for (; end - p >= BLOCK; p += BLOCK)
        for (int i = 0; i < BLOCK; ++i)
            p[i] = uint8_t(uint16_t(p[i] * keep + share[i]) / 255);
    for (int i = 0; p + i != end; ++i)
        p[i] = uint8_t(uint16_t(p[i] * keep + share[i]) / 255);
}

void lcdMask8Span(uint8_t* p, int n, const uint8_t* mask, uint32_t rgb, uint32_t opacity)
{
    const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    for (int i = 0; i < n; ++i, p += 3)
        lcdPutRgb(p, r, g, b, opacity * mask[i] / 255);
}

void lcdMask4Span(uint8_t* p, int n, const uint8_t* mask, size_t first, uint32_t rgb, uint32_t opacity)
{
    const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    for (size_t j = first; j < first + size_t(n); ++j, p += 3) {
        const uint8_t byte = mask[j / 2];
        const uint32_t nibble = (j & 1) ? (byte >> 4) : (byte & 0x0F);
        lcdPutRgb(p, r, g, b, opacity * (nibble == 15 ? 255 : nibble * 16) / 255);
    }
}

void lcdMask1Span(uint8_t* p, int n, const uint8_t* bits, size_t first, uint8_t pattern, uint32_t colour)
{
    const uint32_t a = colour >> 24;
    if (a == 0)
        return;
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const size_t end = first + size_t(n);
    for (size_t j = first; j < end;) {
        // A glyph's mask is mostly clear: a clear byte is stepped over whole.
        const size_t next = std::min((j | 7) + 1, end);
        const uint8_t byte = bits[j / 8] & pattern;
        for (; byte && j < next; ++j)
            if (byte & (0x80 >> (j & 7)))
                lcdPutRgb(p + (j - first) * 3, r, g, b, a);
        j = next;
    }
}

void lcdPicture24Span(uint8_t* p, int n, const uint8_t* picture, uint32_t alpha)
{
    if (alpha == 255) {  // a plain copy, the channels turned round
        for (int i = 0; i < n; ++i, p += 3, picture += 3) {
            p[0] = picture[2];
            p[1] = picture[1];
            p[2] = picture[0];
        }
        return;
    }
    for (int i = 0; i < n; ++i, p += 3, picture += 3)
        lcdPutRgb(p, picture[2], picture[1], picture[0], alpha);
}

void lcdPicture32Span(uint8_t* p, int n, const uint8_t* picture, uint32_t alpha)
{
    for (int i = 0; i < n; ++i, p += 3, picture += 4)
        lcdPutRgb(p, picture[2], picture[1], picture[0], picture[3] * alpha / 255);
}
