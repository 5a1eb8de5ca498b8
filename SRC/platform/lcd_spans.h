#pragma once

// The LCD's pixel arithmetic, one row span at a time: a span is `n` pixels of a layer row (three
// bytes each, red, green, blue) that the caller has already clipped to the frame. Every blend is
// the one truncating formula (lcdBlend), so a span draws exactly what the same pixels written one
// by one would.

#include <cstddef>
#include <cstdint>

// n / 255, truncated, for n up to 255 x 255 (a blend's sum); the shifts vectorise where a
// division would not.
inline uint32_t lcdDiv255(uint32_t n)
{
    return (n + 1 + (n >> 8)) >> 8;
}

// One channel of `value` over `under` at alpha `a` (0..255), truncated: alpha 0 keeps the pixel.
inline uint8_t lcdBlend(uint32_t under, uint32_t value, uint32_t a)
{
    return uint8_t(lcdDiv255(under * (255 - a) + value * a));
}

// Writes red, green and blue at alpha `a` to the pixel p: stored when opaque, blended otherwise
// (so alpha 0 keeps it).
inline void lcdPutRgb(uint8_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (a == 0)
        return;
    if (a == 255) {
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        return;
    }
    p[0] = lcdBlend(p[0], r, a);
    p[1] = lcdBlend(p[1], g, a);
    p[2] = lcdBlend(p[2], b, a);
}

// The same for the colour 0xAABBGGRR.
inline void lcdPutPixel(uint8_t* p, uint32_t colour)
{
    lcdPutRgb(p, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, colour >> 24);
}

// The colour 0xAABBGGRR over n pixels.
void lcdFillSpan(uint8_t* p, int n, uint32_t colour);
// An alpha mask over n pixels in the colour rgb (0x00BBGGRR): each pixel's alpha is
// opacity x mask / 255. Eight bits a pixel from `mask`; four bits from the nibble index `first`
// on (the low nibble of a byte first, 15 standing for 255).
void lcdMask8Span(uint8_t* p, int n, const uint8_t* mask, uint32_t rgb, uint32_t opacity);
void lcdMask4Span(uint8_t* p, int n, const uint8_t* mask, size_t first, uint32_t rgb, uint32_t opacity);
// A 1-bit mask over n pixels from the bit index `first` on (the top bit of a byte first): set bits
// take the colour 0xAABBGGRR, clear bits keep the pixel. Only the bits also set in `pattern` count
// (0xFF for all of them, a checkerboard row for a greyed mask).
void lcdMask1Span(uint8_t* p, int n, const uint8_t* bits, size_t first, uint8_t pattern, uint32_t colour);
// A picture of blue, green, red (and alpha) bytes over n pixels at opacity `alpha`; a 32-bit
// pixel's own alpha is scaled by it.
void lcdPicture24Span(uint8_t* p, int n, const uint8_t* picture, uint32_t alpha);
void lcdPicture32Span(uint8_t* p, int n, const uint8_t* picture, uint32_t alpha);
