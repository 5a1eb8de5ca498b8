/*
 * Draws pixels, lines, boxes, circles and bitmaps into nested viewports and keeps the backlight
 * state. Each viewport holds a clip rectangle in screen coordinates, cut down from its parent's
 * when its dimensions are set. drawLine and the drawBitmap forms add the origin, summed along the
 * parent chain, and then join the other primitives, which cut to the clip and hand the rest to the
 * LCD functions. The line and outline shapes take their colour from the global Current_Color, so
 * callers set it before drawing. A child copies its parent's clip, so parents must be set up
 * first.
 */
#include "gui/display.h"

#include "platform/lcd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

uint8_t DisplayAdapter::useFixedBg = 0;

namespace {

constexpr int32_t ROOT_SIZE = 32767;

// Coverage of the fractional part of v, scaled to the alpha a.
inline uint32_t edgeAlpha(float v, uint32_t a)
{
    return uint32_t((v - std::trunc(v)) * float(a));
}

}  // namespace

DisplayAdapter::DisplayAdapter(const DisplayAdapter* parent)
    : m_parent(parent), m_clipX(0), m_clipY(0), m_clipW(LCD_WIDTH), m_clipH(LCD_HEIGHT), m_offsetX(0),
      m_offsetY(0), m_width(ROOT_SIZE), m_height(ROOT_SIZE)
{
    // A child starts with the parent's clip and size at offset 0. It keeps the pointer, so the
    // parent must outlive it.
    if (parent) {
        m_clipX = parent->m_clipX;
        m_clipY = parent->m_clipY;
        m_clipW = parent->m_clipW;
        m_clipH = parent->m_clipH;
        m_width = parent->m_width;
        m_height = parent->m_height;
    }
}

// Adds to acc instead of overwriting it; origin() starts from zero. The walk reads live offsets,
// so moving a parent moves its children's origin at once, but not their stored clip.
void DisplayAdapter::getPositionOffset(PositionOffset& acc) const
{
    for (const DisplayAdapter* a = this; a; a = a->m_parent) {
        acc.x += a->m_offsetX;
        acc.y += a->m_offsetY;
    }
}

DisplayAdapter::PositionOffset DisplayAdapter::origin() const
{
    PositionOffset o{0, 0};
    getPositionOffset(o);
    return o;
}

void DisplayAdapter::setDimensions(int x, int y, int w, int h)
{
    m_offsetX = x;
    m_offsetY = y;
    m_width = w;
    m_height = h;
    // The offset and size must be stored before this, because updateClipping reads both. The root
    // keeps its full-screen clip whatever size it is given.
    if (m_parent)
        updateClipping();
}

void DisplayAdapter::resetDimensions()
{
    m_offsetX = 0;
    m_offsetY = 0;
    if (m_parent) {
        m_width = m_parent->m_width;
        m_height = m_parent->m_height;
        updateClipping();
    } else {
        m_width = ROOT_SIZE;
        m_height = ROOT_SIZE;
    }
}

// Intersects this box with the parent's clip. With a parent clip of 0..479, an origin of 400 and a
// width of 200 give m_clipX 400 and min(480, 600) - 400 = 80; an origin of 500 gives 480 - 500 =
// -20, which isClipEmpty reports as nothing visible.
void DisplayAdapter::updateClipping()
{
    const PositionOffset o = origin();
    const DisplayAdapter& p = *m_parent;
    m_clipX = std::max(p.m_clipX, o.x);
    m_clipW = std::min(p.m_clipX + p.m_clipW, o.x + m_width) - 1 - m_clipX + 1;
    m_clipY = std::max(p.m_clipY, o.y);
    m_clipH = std::min(p.m_clipY + p.m_clipH, o.y + m_height) - 1 - m_clipY + 1;
}

bool DisplayAdapter::outsideClip(int x, int y, int w, int h) const
{
    return x + w <= m_clipX || x >= m_clipX + m_clipW || y + h <= m_clipY || y >= m_clipY + m_clipH;
}

// On an empty clip or without a frame the buffer stays as the caller had it. Otherwise its first
// pixel is the clip's top left corner, so the caller draws relative to the clip.
void DisplayAdapter::attachBuffer(agg::rendering_buffer* buffer) const
{
    uint8_t* frame = LCD_CurrentFrameBuffer();
    if (isClipEmpty() || !buffer || !frame)
        return;
    buffer->attach(frame + (m_clipY * LCD_WIDTH + m_clipX) * 3, unsigned(m_clipW), unsigned(m_clipH),
                   LCD_STRIDE);
}

void DisplayAdapter::setPixel(int x, int y, uint32_t colour) const
{
    // The clip never reaches beyond the LCD, since the root starts with the whole screen and
    // children only shrink it, so the casts to 16 bits lose nothing.
    if (x >= m_clipX && x < m_clipX + m_clipW && y >= m_clipY && y < m_clipY + m_clipH)
        LCD_WritePixel(uint16_t(x), uint16_t(y), colour);
}

// Both ends are drawn and x1 must not exceed x2; drawLine sorts them. With a clip from 0, x1 -3
// and x2 9 become from 0, to 9 and n 10.
void DisplayAdapter::hLineOrdered(int x1, int x2, int y) const
{
    if (x2 < m_clipX || x1 >= m_clipX + m_clipW || y < m_clipY || y >= m_clipY + m_clipH)
        return;
    const int from = std::max(m_clipX, x1);
    const int to = std::min(x2 + 1, m_clipX + m_clipW) - 1;
    const int n = to - from + 1;
    if (n < 1)  // reversed ends: nothing, rather than a 16-bit wrap into a huge span
        return;
    LCD_Bitmap(nullptr, int16_t(from), int16_t(y), uint16_t(n), 1, 0, 0, uint16_t(n), 1, 255, 0, 0);
}

void DisplayAdapter::vLineOrdered(int y1, int y2, int x) const
{
    if (y2 < m_clipY || y1 >= m_clipY + m_clipH || x < m_clipX || x >= m_clipX + m_clipW)
        return;
    const int from = std::max(m_clipY, y1);
    const int to = std::min(y2 + 1, m_clipY + m_clipH) - 1;
    const int n = to - from + 1;
    if (n < 1)
        return;
    LCD_Bitmap(nullptr, int16_t(x), int16_t(from), 1, uint16_t(n), 0, 0, 1, uint16_t(n), 255, 0, 0);
}

void DisplayAdapter::drawLine(int x1, int y1, int x2, int y2, int width, bool unused) const
{
    if (isClipEmpty())
        return;
    const PositionOffset o = origin();
    x1 += o.x;
    x2 += o.x;
    y1 += o.y;
    y2 += o.y;
    // Horizontal and vertical lines are one-pixel spans whatever the width.
    if (y1 == y2)
        hLineOrdered(std::min(x1, x2), std::max(x1, x2), y1);
    else if (x1 == x2)
        vLineOrdered(std::min(y1, y2), std::max(y1, y2), x1);
    else
        line(x1, y1, x2, y2, width, unused);
}

// Needs two different points, since the step divides by the length of the long axis; drawLine
// sends equal ends to hLineOrdered instead.
void DisplayAdapter::line(int x1, int y1, int x2, int y2, int width, bool) const
{
    if (std::max(x1, x2) < m_clipX || std::min(x1, x2) >= m_clipX + m_clipW || std::max(y1, y2) < m_clipY
        || std::min(y1, y2) >= m_clipY + m_clipH)
        return;
    const uint32_t colour = Current_Color;
    // Walks the long axis; the cross axis is kept in 16.16 fixed point and its fraction splits
    // the coverage between the first and the last pixel of the cross-section.
    const bool steep = std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1);
    int from, to;
    int64_t pos, step;
    if (steep) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        from = y1;
        to = y2;
        pos = int64_t(x1) * 65536;
        step = (int64_t(x2 - x1) * 65536) / (y2 - y1);
    } else {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        from = x1;
        to = x2;
        pos = int64_t(y1) * 65536;
        step = (int64_t(y2 - y1) * 65536) / (x2 - x1);
    }
    // From (0, 0) to (4, 2) the step is 32768; at s 1, xi is 0 and a is 127, so with width 1 the
    // two pixels get 128 and 127.
    for (int s = from; s <= to; ++s, pos += step) {
        const int xi = int(pos >> 16);  // floor, so the fraction is always 0..65535
        const uint32_t a = uint32_t(((pos & 0xFFFF) * 255) >> 16);
        auto put = [&](int across, uint32_t alpha) {
            if (steep)
                setPixel(across, s, withAlpha(colour, alpha));
            else
                setPixel(s, across, withAlpha(colour, alpha));
        };
        // A width of 3 touches four pixels whose alphas add up to 3 * 255, so the line keeps its
        // weight at each fraction. The coverage replaces the alpha of Current_Color.
        put(xi, 255 - a);
        for (int w = 1; w < width; ++w)
            put(xi + w, 255);
        put(xi + width, a);
    }
}

void DisplayAdapter::rectangle(int x, int y, int w, int h) const
{
    if (outsideClip(x, y, w, h))
        return;
    // Four one-pixel lines: a corner is drawn by two of them, as a narrow box's pixels are by
    // both its sides, so translucent colours blend there twice.
    vLineOrdered(y, y + h - 1, x);
    vLineOrdered(y, y + h - 1, x + w - 1);
    hLineOrdered(x, x + w - 1, y);
    hLineOrdered(x, x + w - 1, y + h - 1);
}

void DisplayAdapter::roundedRectangle(int x, int y, int w, int h, int r) const
{
    if (outsideClip(x, y, w, h))
        return;
    if (r < h - r) {
        vLineOrdered(y + r, y + h - r - 1, x);
        vLineOrdered(y + r, y + h - r - 1, x + w - 1);
    }
    if (r < w - r) {
        hLineOrdered(x + r, x + w - r - 1, y);
        hLineOrdered(x + r, x + w - r - 1, y + h - 1);
    }
    const uint32_t colour = Current_Color;
    const int cl = x + r, cr = x + w - 1 - r, ct = y + r, cb = y + h - 1 - r;
    // Midpoint circle, one octant mirrored into the four corners.
    int X = r, Y = 0, err = 0, xc = 1 - 2 * r;
    // err holds X*X + Y*Y - r*r and xc is 1 - 2*X, the change that a step inwards brings; X
    // shrinks when that lands nearer the circle. For r 5 the octant is (5,0), (5,1), (5,2), (4,3).
    while (X >= Y) {
        setPixel(cr + X, cb + Y, colour);
        setPixel(cl - X, cb + Y, colour);
        setPixel(cl - X, ct - Y, colour);
        setPixel(cr + X, ct - Y, colour);
        setPixel(cr + Y, cb + X, colour);
        setPixel(cl - Y, cb + X, colour);
        setPixel(cl - Y, ct - X, colour);
        setPixel(cr + Y, ct - X, colour);
        err += 2 * Y + 1;
        ++Y;
        if (2 * err + xc > 0) {
            --X;
            err += xc;
            xc += 2;
        }
    }
}

void DisplayAdapter::filledRectangle(int x, int y, int w, int h) const
{
    if (outsideClip(x, y, w, h) || w < 1 || h < 1)
        return;
    const int x0 = std::max(x, m_clipX), x1 = std::min(x + w, m_clipX + m_clipW);
    const int y0 = std::max(y, m_clipY), y1 = std::min(y + h, m_clipY + m_clipH);
    const uint16_t cw = uint16_t(x1 - x0), ch = uint16_t(y1 - y0);
    LCD_Bitmap(nullptr, int16_t(x0), int16_t(y0), cw, ch, 0, 0, cw, ch, 255, 0, 0);
}

void DisplayAdapter::filledRoundedRectangle(int x, int y, int w, int h, int r) const
{
    // An empty box draws nothing (a negative width would also take square roots of negatives).
    if (outsideClip(x, y, w, h) || w < 1 || h < 1)
        return;
    const uint32_t colour = Current_Color;
    const uint32_t A = colour >> 24;
    auto edge = [&](int px, int py, float v) { setPixel(px, py, withAlpha(colour, edgeAlpha(v, A))); };

    const int L = x + r, R = x + w - r, T = y + r, B = y + h - r;
    const int64_t q = int64_t(r) * r;
    const int end = int(float(r) / 1.4142135f);
    // d is how far the two corners overlap in width. With w 7 and r 5 it is 3, so the columns
    // start at l 1, where L - 2 and R + 1 are both x + 3.
    const int d = 2 * r - w;
    const bool dOdd = (d & 1) != 0;
    int l = 0, c = r;
    if (d > 0) {  // the corners overlap in width
        l = d / 2;
        c = int(std::sqrt(float(q - int64_t(l) * l)));
    }
    // Steep part of the corners: one column per step, rows filled where the height changes.
    if (l <= end) {
        int prev = c;
        for (int j = l; j <= end; ++j) {
            const int a = L - 1 - j, b = R + j;
            const float v = std::sqrt(float(q - int64_t(j) * j));
            const int cj = int(v);
            // Up to 45 degrees the height falls by at most one row per column, so filling the row
            // pair just left behind misses none.
            if (cj != prev) {
                hLineOrdered(a + 1, b - 1, T - prev);
                hLineOrdered(a + 1, b - 1, B - 1 + prev);
            }
            if (!(dOdd && j == l)) {  // column a is column b there
                edge(a, B + cj, v);
                edge(a, T - cj - 1, v);
            }
            edge(b, B + cj, v);
            edge(b, T - cj - 1, v);
            prev = cj;
        }
        c = prev;
    }
    // Flat part: one row pair per step.
    for (int k = c - 1; k >= 0; --k) {
        const float v = std::sqrt(float(q - int64_t(k) * k));
        const int ck = int(v);
        const int yt = T - 1 - k, yb = B + k, xl = L - ck, xr = R + ck;
        // At ck equal to l nothing lies between the two edges: w 2 with r 5 gives l 4, and ck 4
        // puts xl and xr both at x + 1.
        if (ck != l) {
            hLineOrdered(xl, xr - 1, yt);
            hLineOrdered(xl, xr - 1, yb);
        }
        edge(xr, yb, v);
        edge(xr, yt, v);
        if (!(dOdd && ck == l)) {
            edge(xl - 1, yb, v);
            edge(xl - 1, yt, v);
        }
    }
    if (h - 2 * r > 0)
        filledRectangle(x, T, w, h - 2 * r);
}

void DisplayAdapter::circle(int cx, int cy, int r) const
{
    if (outsideClip(cx - r, cy - r, 2 * r + 1, 2 * r + 1))
        return;
    const int n = int(std::lround(float(r) / 1.4142135f));
    if (n < 0)
        return;
    const uint32_t colour = Current_Color;
    const int64_t rr = int64_t(r) * r;
    auto put = [&](int px, int py, uint32_t alpha) { setPixel(px, py, withAlpha(colour, alpha)); };
    // Pass 1 steps along x near the top and bottom, pass 2 along y near the sides.
    for (int i = 0; i <= n; ++i) {
        const float v = std::sqrt(float(rr - int64_t(i) * i));
        const int h = int(v);
        const uint32_t m = uint32_t((v - float(h)) * 255.0f);
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                put(cx + sx * i, cy + sy * h, 255 - m);
                put(cx + sx * i, cy + sy * (h + 1), m);
            }
    }
    for (int j = 0; j <= n; ++j) {
        const float v = std::sqrt(float(rr - int64_t(j) * j));
        const int g = int(v);
        const uint32_t m = uint32_t((v - float(g)) * 255.0f);
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                put(cx + sx * g, cy + sy * j, 255 - m);
                put(cx + sx * (g + 1), cy + sy * j, m);
            }
    }
}

void DisplayAdapter::bitmap(const uint8_t* data, int x, int y, int w, int h, uint8_t alpha, uint8_t bpp) const
{
    if (outsideClip(x, y, w, h))
        return;
    // The picture's own size is still passed whole, with the visible part as a crop. x -10 and w
    // 50 with a clip from 0 give srcX 10 and srcW 50 - 10 = 40.
    const int srcX = std::max(0, m_clipX - x);
    const int srcY = std::max(0, m_clipY - y);
    const int srcW = std::min(w, m_clipX + m_clipW - x) - srcX;
    const int srcH = std::min(h, m_clipY + m_clipH - y) - srcY;
    if (srcW < 1 || srcH < 1)
        return;
    // Coordinates are handed over in 16 bits; visible pixels land back on screen after the wrap.
    LCD_Bitmap(data, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), uint16_t(srcX), uint16_t(srcY),
               uint16_t(srcW), uint16_t(srcH), alpha, bpp, useFixedBg);
}

void DisplayAdapter::bitmap1bpp(const uint8_t* data, int x, int y, int w, int h, Font_Enum flags) const
{
    if (!data || w < 1 || h < 1)
        return;
    // c0..c1 and r0..r1 are the visible columns and rows inside the mask, upper ends excluded. Of
    // the flags only FONT_GRAYED is looked at.
    const int c0 = std::max(0, m_clipX - x), c1 = std::min(w, m_clipX + m_clipW - x);
    const int r0 = std::max(0, m_clipY - y), r1 = std::min(h, m_clipY + m_clipH - y);
    if (c0 >= c1 || r0 >= r1)
        return;
    // As in bitmap(): 16-bit coordinates, and the visible pixels land back on screen.
    LCD_Mask1(data, int16_t(x), int16_t(y), uint16_t(w), uint16_t(c0), uint16_t(r0), uint16_t(c1 - c0),
              uint16_t(r1 - r0), (flags & FONT_GRAYED) != 0);
}

void DisplayAdapter::drawBitmapLocal(const uint8_t* data, int x, int y, int w, int h, Font_Enum font,
                                     uint8_t alpha, uint8_t bpp) const
{
    if (w < 1 || h < 1 || isClipEmpty())
        return;
    const PositionOffset o = origin();
    x += o.x;
    y += o.y;
    // Null data turns the call into a filled box. Neither that nor a mask receives alpha, and only
    // a mask sees the font.
    if (!data)
        filledRectangle(x, y, w, h);
    else if (bpp == 1)
        bitmap1bpp(data, x, y, w, h, font);
    else
        bitmap(data, x, y, w, h, alpha, bpp);
}

void DisplayAdapter::drawBitmap(const uint8_t* data, int x, int y, int w, int h, Font_Enum font,
                                uint8_t bpp) const
{
    drawBitmapLocal(data, x, y, w, h, font, 255, bpp);
}

void DisplayAdapter::drawBitmap(const uint8_t* data, int x, int y, int w, int h, uint8_t alpha,
                                uint8_t bpp) const
{
    drawBitmapLocal(data, x, y, w, h, FONT_STD, alpha, bpp);
}

int16_t Display::s_backlightValue = 0;
int32_t Display::s_backLightFadeOffDelay = -1;

void Display::setBacklight(int16_t value)
{
    // Keeps the value in 20..1000, so 5 becomes 20 and 2000 becomes 1000.
    s_backlightValue = value <= 20 ? 20 : (value > 1000 ? 1000 : value);
}

void Display::backlightEnable()
{
    s_backLightFadeOffDelay = -1;
}

void Display::backlightDisable(bool fade)
{
    // The delay starts at the current brightness, and one already pending is not restarted; 0
    // counts as pending, since only negative values mean none.
    if (s_backLightFadeOffDelay < 0 && fade)
        s_backLightFadeOffDelay = s_backlightValue;
}

void Display::setMaxBacklight(int16_t)
{
}

int16_t Display::getMaxBacklight()
{
    return 1000;
}
