#include "platform/lcd_spans.h"

#include <algorithm>
#include <cstring>

// The translucent fill is most of a redraw's blending: built for the wider vectors too where the
// processor has them, picked when the program loads. The sums are integers either way.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LCD_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define LCD_WIDE_VECTORS
#endif

// Byte shuffles for the masks, where the processor has them (checked as the program runs).
#if defined(__x86_64__) && defined(__GNUC__)
#define LCD_SHUFFLES 1
#include <immintrin.h>
#endif

namespace {

// Stores the three bytes of `pixel` over n pixels from p, sixteen pixels (whole vectors) a store.
void repeatPixel(uint8_t* p, int n, const uint8_t* pixel)
{
    constexpr size_t PATTERN = 48;
    uint8_t pattern[PATTERN];
    for (size_t i = 0; i < PATTERN; i += 3)
        std::memcpy(pattern + i, pixel, 3);
    const size_t total = size_t(n) * 3;
    size_t done = 0;
    for (; total - done >= PATTERN; done += PATTERN)
        std::memcpy(p + done, pattern, PATTERN);
    std::memcpy(p + done, pattern, total - done);
}

}  // namespace

LCD_WIDE_VECTORS void lcdFillSpan(uint8_t* p, int n, uint32_t colour)
{
    const uint32_t a = colour >> 24;
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (a == 0)  // the truncating blend keeps every pixel
        return;
    uint8_t* const end = p + size_t(n) * 3;
    if (a == 255) {
        const uint8_t pixel[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        repeatPixel(p, n, pixel);
        return;
    }
    // Over pixels all alike (a panel on a plain background) every pixel blends to the same one:
    // one blend and copies of it. Each byte equal to the one three on means every pixel is.
    if (n > 1 && std::memcmp(p, p + 3, size_t(n - 1) * 3) == 0) {
        lcdPutRgb(p, r, g, b, a);
        repeatPixel(p, n, p);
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

#ifdef LCD_SHUFFLES
namespace {

// Four pixels (twelve bytes) a step of an 8-bit mask in the colour rgb, or of a 32-bit picture
// (blue, green, red, alpha bytes) when `picture`, at `opacity`: each pixel's alpha spread over its
// three channels in 16-bit lanes, the truncating blend on the lanes (it keeps a pixel at alpha 0
// and stores the colour at 255 by itself), and only the twelve bytes written back. Returns the
// pixels done; those left over are the caller's.
__attribute__((target("ssse3"))) int shuffledSpan(uint8_t* p, int n, const uint8_t* source, bool picture,
                                                  uint32_t rgb, uint32_t opacity)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i div255 = _mm_set1_epi16(short(0x8081));  // x / 255 = (x * 0x8081) >> 23
    const __m128i opacityLanes = _mm_set1_epi16(short(opacity));
    // Lanes 0-7 are bytes 0-7 of the step (pixels 0, 0, 0, 1, 1, 1, 2, 2), lanes 8-11 bytes 8-11.
    const __m128i spreadLow = _mm_setr_epi8(0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 2, -1, 2, -1);
    const __m128i spreadHigh = _mm_setr_epi8(2, -1, 3, -1, 3, -1, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // A picture's four pixels: their alphas, and their channels in the layer's order.
    const __m128i alphaOrder = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i channelOrder = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const short r = short(rgb & 0xFF), g = short((rgb >> 8) & 0xFF), b = short((rgb >> 16) & 0xFF);
    __m128i colourLow = _mm_setr_epi16(r, g, b, r, g, b, r, g);
    __m128i colourHigh = _mm_setr_epi16(b, r, g, b, 0, 0, 0, 0);
    auto blend = [&](__m128i under, __m128i alpha, __m128i colour) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(under, _mm_sub_epi16(full, alpha)),
                                          _mm_mullo_epi16(colour, alpha));
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, div255), 7);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4, p += 12) {
        __m128i alpha;
        if (picture) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t(i) * 4));
            alpha = _mm_shuffle_epi8(pixels, alphaOrder);
            const __m128i channels = _mm_shuffle_epi8(pixels, channelOrder);
            colourLow = _mm_unpacklo_epi8(channels, zero);
            colourHigh = _mm_unpackhi_epi8(channels, zero);
        } else {
            uint32_t four;
            std::memcpy(&four, source + i, sizeof four);
            alpha = _mm_cvtsi32_si128(int(four));
        }
        if (_mm_cvtsi128_si32(alpha) == 0)  // a glyph's mask is mostly clear
            continue;
        alpha = _mm_unpacklo_epi8(alpha, zero);
        if (opacity != 255)
            alpha = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(alpha, opacityLanes), div255), 7);
        alpha = _mm_packus_epi16(alpha, zero);
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, p, sizeof low);
        std::memcpy(&high, p + 8, sizeof high);
        const __m128i lowLanes = blend(_mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(low)), zero),
                                       _mm_shuffle_epi8(alpha, spreadLow), colourLow);
        const __m128i highLanes = blend(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(high)), zero),
                                        _mm_shuffle_epi8(alpha, spreadHigh), colourHigh);
        low = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(lowLanes, zero)));
        high = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(highLanes, zero)));
        std::memcpy(p, &low, sizeof low);
        std::memcpy(p + 8, &high, sizeof high);
    }
    return i;
}

// True where the steps above can run.
bool shuffles(int n, uint32_t opacity)
{
    return opacity != 0 && n >= 4 && __builtin_cpu_supports("ssse3");
}

}  // namespace
#endif

void lcdMask8Span(uint8_t* p, int n, const uint8_t* mask, uint32_t rgb, uint32_t opacity)
{
    const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    int i = 0;
#ifdef LCD_SHUFFLES
    if (shuffles(n, opacity))
        i = shuffledSpan(p, n, mask, false, rgb, opacity);
#endif
    for (p += i * 3; i < n; ++i, p += 3)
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
    int i = 0;
#ifdef LCD_SHUFFLES
    if (shuffles(n, alpha))
        i = shuffledSpan(p, n, picture, true, 0, alpha);
#endif
    for (p += i * 3, picture += i * 4; i < n; ++i, p += 3, picture += 4)
        lcdPutRgb(p, picture[2], picture[1], picture[0], picture[3] * alpha / 255);
}
