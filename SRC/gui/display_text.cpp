// Text and numbers of DisplayAdapter, drawn glyph by glyph from the font cache.

#include "gui/display.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

namespace {

// Text starting this far left of the clip is taken as wholly invisible.
constexpr int64_t TEXT_REACH = 16383;

bool textVisible(const DisplayAdapter& a, int x, int y, int lineHeight)
{
    const int64_t cx = a.getClipX(), cy = a.getClipY();
    return !(x >= cx + a.getClipWidth() || int64_t(x) + TEXT_REACH <= cx || y >= cy + a.getClipHeight()
             || int64_t(y) + lineHeight <= cy);
}

// Draws one code point at the pen and advances it (also for glyphs without pixels).
void drawGlyph(const DisplayAdapter& a, const Font& font, uint32_t codePoint, int x, int y, int& pen)
{
    const GlyphBitmap g = font.getUtfChar(codePoint);
    if (g.data && g.width && g.height)
        a.bitmap(g.data, x + pen + g.left, y - g.top, g.width, g.height, 255, g.bpp);
    pen += g.advance;
}

}  // namespace

void DisplayAdapter::string(int x, int y, const char* text, Font_Enum font) const
{
    if (!text || !textVisible(*this, x, y, Font::getFontHeight(font)))
        return;
    const Font f(font);
    int pen = 0;
    const char* p = text;
    for (;;) {
        int codePoint = 0;
        p = String::utf8_decode(p, &codePoint);
        if (!p)
            break;
        drawGlyph(*this, f, static_cast<uint32_t>(codePoint), x, y, pen);
    }
}

void DisplayAdapter::number(int value, int x, int y, Font_Enum font, String* suffix) const
{
    if (!textVisible(*this, x, y, Font::getFontHeight(font)))
        return;
    const Font f(font);
    int pen = 0;
    // The magnitude as unsigned, so the most negative int prints correctly.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        drawGlyph(*this, f, '-', x, y, pen);
        magnitude = 0u - magnitude;
    }
    bool leading = true;
    for (uint32_t divisor = 1000000000u; divisor > 0; divisor /= 10) {
        const uint32_t digit = magnitude / divisor;
        magnitude %= divisor;
        if (digit == 0 && leading && divisor > 1)
            continue;
        leading = false;
        drawGlyph(*this, f, '0' + digit, x, y, pen);
    }
    if (suffix) {
        suffix->cursor = 0;
        for (int c = suffix->utfGetChar(); c >= 0; c = suffix->utfGetChar())
            drawGlyph(*this, f, static_cast<uint32_t>(c), x, y, pen);
    }
}
