/*
 * Strokes and fills shapes by turning a point list into an outline, letting AGG compute coverage
 * from it and blending that into the target's pixels. Two flags stage the work: m_dirty asks for
 * new geometry (the side lists of a stroke, or the clipped points), and m_outlineStale asks for
 * the rasterizer to be fed again. A render settles the geometry, attaches the target, updates the
 * outline and then blends; the outline depends on the target's origin and size, so the target
 * comes first. Colour and opacity matter only in the blend and cost no rebuild.
 */
#include "gui/poly.h"

#include "gui/display.h"
#include "gui/media.h"

#include <cmath>

namespace {

constexpr float EPSILON = 1e-6f;

Point operator+(const Point& a, const Point& b)
{
    return {a.x + b.x, a.y + b.y};
}

Point operator-(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y};
}

Point operator*(float s, const Point& p)
{
    return {s * p.x, s * p.y};
}

// Normalised when it is longer than EPSILON; a shorter vector is used as it is.
Point normalised(Point d)
{
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return len > EPSILON ? Point{d.x / len, d.y / len} : d;
}

int sign(float v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The 24.8 fixed-point form of a pixel coordinate (truncated), held inside the safe range.
int subpixel(float v)
{
    if (v > Poly::COORD_LIMIT)
        v = Poly::COORD_LIMIT;
    if (v < -Poly::COORD_LIMIT)
        v = -Poly::COORD_LIMIT;
    // At the limit this is 1,048,576 x 256 = 268,435,456, which fits an int. NaN would slip
    // through both comparisons above, so vertex rejects it beforehand.
    return int(v * 256.0f);
}

}  // namespace

Poly::Poly() : Poly(nullptr, 0)
{
}

// The picture is borrowed and must outlive the render calls. A null image makes this a display
// renderer for good, since setDisplay and attachTarget both branch on it.
Poly::Poly(const Media::MediaImage* image, int ownerRef)
    : m_image(image), m_ownerRef(ownerRef), m_order(ORDER_NONE), m_points(MAX_POINTS), m_side1(MAX_POINTS),
      m_side2(MAX_POINTS), m_dirty(true), m_width(0), m_opacity(1.0f), m_clipX(0), m_clipY(0), m_clipW(0),
      m_clipH(0), m_clipping(false), m_outlineStale(true), m_originX(0), m_originY(0), m_builtX(0),
      m_builtY(0), m_builtW(0), m_builtH(0), m_outlineBuilds(0)
{
    // Where a thick stroke crosses itself, its outline winds twice round the overlap; the non-zero
    // rule fills that, while even-odd would leave a hole.
    m_rasterizer.filling_rule(agg::fill_non_zero);
}

void Poly::setDisplay(DisplayAdapter* adapter)
{
    if (m_image)
        return;
    // A viewport scrolled out of sight draws nothing (not into the last place it was seen).
    m_buffer.attach(nullptr, 0, 0, 0);
    m_order = ORDER_NONE;
    if (!adapter || adapter->isClipEmpty())
        return;
    adapter->attachBuffer(&m_buffer);
    if (!m_buffer.buf())
        return;
    m_order = ORDER_RGB;
    // The buffer starts at the visible corner; the points are relative to the viewport's origin,
    // which lies above or left of it when the viewport is cut off there.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // With the origin at x = 100 and the visible part starting at 120 this is -20, so a point at x
    // = 50 lands in buffer column 30.
    m_originX = o.x - adapter->getClipX();
    m_originY = o.y - adapter->getClipY();
}

bool Poly::attachTarget()
{
    if (!m_image)
        return m_order != ORDER_NONE && m_buffer.buf();
    if (m_image->isEmpty() || (m_image->bpp != 24 && m_image->bpp != 32)) {
        m_order = ORDER_NONE;
        return false;
    }
    const unsigned bytes = m_image->bpp / 8;
    // Attached at every render: the picture may have been reloaded since the last one.
    m_buffer.attach(m_image->pixels, m_image->width, m_image->height, int(bytes * m_image->width));
    m_order = bytes == 4 ? ORDER_BGRA : ORDER_BGR;
    m_originX = 0;
    m_originY = 0;
    return true;
}

void Poly::addPoint(float x, float y)
{
    m_dirty = true;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    m_points.append(Point{x, y});
}

void Poly::reset()
{
    m_points.clear();
    m_side1.clear();
    m_side2.clear();
    m_dirty = true;
    m_width = 0;
}

void Poly::setOpacity(float opacity)
{
    m_opacity = opacity > 1.0f ? 1.0f : opacity > 0.0f ? opacity : 0.0f;
}

void Poly::setClipping(float x, float y, float w, float h)
{
    m_clipX = x;
    m_clipY = y;
    m_clipW = w;
    m_clipH = h;
    m_clipping = true;
    // The next polygon render cuts the stored points themselves, so widening the rectangle after
    // it cannot bring back what was cut off; the points have to be added again.
    m_dirty = true;
}

void Poly::resetClipping()
{
    if (!m_clipping)
        return;
    m_clipping = false;
    m_dirty = true;
}

// For a stroke of width 4 from (0, 0) to (10, 0), h is 2 and the start adds (0, -2) to side 1 and
// (0, 2) to side 2. Coincident points give a zero direction, which puts both corners on p.
void Poly::endPoint(const Point& p, const Point& from, const Point& to, float h)
{
    const Point d = normalised(to - from);
    m_side1.append(p + h * Point{d.y, -d.x});
    m_side2.append(p + h * Point{-d.y, d.x});
}

void Poly::getCoords(const Point& a, const Point& b, const Point& c, float h)
{
    const Point u = b - a;
    const Point v = c - b;
    // The sign of this cross product tells which way the path bends and so which side is the outer
    // one. For a (0, 0), b (10, 0), c (10, 10) it is 100, which makes side 1 the outer side.
    const float turn = (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
    Point na = normalised({-u.y, u.x});
    Point nb = normalised({-v.y, v.x});
    Vector<Point>* outer = &m_side2;
    Vector<Point>* inner = &m_side1;
    if (turn > 0) {
        na = -1.0f * na;
        nb = -1.0f * nb;
        outer = &m_side1;
        inner = &m_side2;
    }
    // Inner offset segments p1 -> p2 and p3 -> p4, both ending near b.
    const Point p1 = a - h * na, p2 = b - h * na;
    const Point p3 = c - h * nb, p4 = b - h * nb;
    const float denom = (p4.y - p3.y) * (p2.x - p1.x) - (p4.x - p3.x) * (p2.y - p1.y);
    // In that example with h = 2 the inner segments meet at ua = 0.8, the point (8, 2), and the
    // bevel runs from (10, -2) to (12, 0). Parallel segments, or ones too short to meet, add no
    // inner point, and that side runs straight on to its next one.
    if (std::fabs(denom) >= EPSILON) {
        const float ua = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / denom;
        const float ub = ((p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x)) / denom;
        if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
            inner->append(p1 + ua * (p2 - p1));
    }
    outer->append(b + h * na);
    outer->append(b + h * nb);
}

void Poly::buildStroke(float width)
{
    const float h = width / 2;
    const unsigned n = m_points.count;
    const Point* p = m_points.data;
    m_side1.clear();
    m_side2.clear();
    endPoint(p[0], p[0], p[1], h);
    for (unsigned i = 1; i + 1 < n; ++i)
        getCoords(p[i - 1], p[i], p[i + 1], h);
    endPoint(p[n - 1], p[n - 2], p[n - 1], h);
    m_dirty = false;
    m_outlineStale = true;
}

// Keeps what lies on side o of the line e0 -> e1, or on the line itself. The two lists must
// differ, because out is emptied before in is read.
bool Poly::clipPass(const Vector<Point>& in, Vector<Point>& out, const Point& e0, const Point& e1, int o)
{
    out.clear();
    const unsigned n = in.count;
    if (n == 0)
        return false;
    const float ex = e1.x - e0.x, ey = e1.y - e0.y;
    auto sideOf = [&](const Point& p) { return sign(ex * (p.y - e0.y) - ey * (p.x - e0.x)); };
    Point prev = in.data[n - 1];
    int prevSide = sideOf(prev);
    // The last point precedes point 0 in the closed polygon, so it is emitted here; the loop
    // leaves it out at its end, or it would appear twice.
    if (prevSide != -o)
        out.append(prev);
    for (unsigned i = 0; i < n; ++i) {
        const Point cur = in.data[i];
        const int curSide = sideOf(cur);
        if (prevSide != 0 && curSide == -prevSide) {
            const Point d = cur - prev;
            const float denom = ex * d.y - ey * d.x;
            if (std::fabs(denom) >= EPSILON) {
                // The crossing as a fraction of the step: going from x = -5 to x = 15 over an edge
                // at x = 0 gives 0.25.
                const float t = -(ex * (prev.y - e0.y) - ey * (prev.x - e0.x)) / denom;
                if (t > 0 && t < 1)
                    out.append(prev + t * d);
            }
        }
        if (i + 1 < n && curSide != -o)
            out.append(cur);
        prev = cur;
        prevSide = curSide;
    }
    return out.count > 0;
}

void Poly::clipPolygon()
{
    const Point corners[4] = {
        {m_clipX, m_clipY},
        {m_clipX + m_clipW, m_clipY},
        {m_clipX + m_clipW, m_clipY + m_clipH},
        {m_clipX, m_clipY + m_clipH},
    };
    const Point& c0 = corners[0];
    // 1 or -1 by the winding of the corners, so a rectangle with a negative width or height still
    // keeps its inside.
    const int o
        = sign((corners[1].x - c0.x) * (corners[2].y - c0.y) - (corners[1].y - c0.y) * (corners[2].x - c0.x));
    // The side lists are free while a polygon is built: they take the passes in turn.
    const Vector<Point>* in = &m_points;
    Vector<Point>* out = &m_side1;
    bool left = true;
    for (int e = 0; e < 4 && left; ++e) {
        const Point& from = corners[(e + 3) % 4];  // the first pass: last corner back to the first
        // An emptied list ends the passes early, and the copy below then empties the points as
        // well.
        left = clipPass(*in, *out, from, corners[e], o);
        in = out;
        out = out == &m_side1 ? &m_side2 : &m_side1;
    }
    if (in != &m_points) {
        m_points.clear();
        for (unsigned i = 0; i < in->count; ++i)
            m_points.append(in->data[i]);
    }
    m_side1.clear();
    m_side2.clear();
}

bool Poly::vertex(const Point& p, bool first)
{
    const float x = p.x + float(m_originX), y = p.y + float(m_originY);
    if (std::isnan(x) || std::isnan(y))  // offsets of points far apart can overflow
        return false;
    if (first)
        m_rasterizer.move_to(subpixel(x), subpixel(y));
    else
        m_rasterizer.line_to(subpixel(x), subpixel(y));
    return true;
}

void Poly::updateOutline(bool stroke)
{
    const uint32_t w = m_buffer.width(), h = m_buffer.height();
    // The pixels' address is not compared: a picture reloaded at the same size keeps its cells,
    // while a scrolled viewport or a resized buffer needs new ones.
    if (!m_outlineStale && m_builtX == m_originX && m_builtY == m_originY && m_builtW == w && m_builtH == h)
        return;
    m_outlineStale = false;
    m_builtX = m_originX;
    m_builtY = m_originY;
    m_builtW = w;
    m_builtH = h;
    ++m_outlineBuilds;
    // AGG keeps only the cells inside the buffer (and its left edge's cover), so far-off
    // coordinates cost no memory.
    m_rasterizer.reset();
    m_rasterizer.clip_box(0, 0, w, h);
    // Stays true until a vertex is accepted, so when the leading ones are skipped the next usable
    // one still opens the outline with move_to.
    bool first = true;
    if (stroke) {
        // Side 1 forward, then side 2 backward: one closed outline around the stroke.
        for (unsigned i = 0; i < m_side1.count; ++i)
            first = vertex(m_side1.data[i], first) ? false : first;
        for (unsigned i = m_side2.count; i-- > 0;)
            first = vertex(m_side2.data[i], first) ? false : first;
    } else {
        for (unsigned i = 0; i < m_points.count; ++i)
            first = vertex(m_points.data[i], first) ? false : first;
    }
}

void Poly::renderPolyline(float width, uint32_t colour)
{
    if (m_points.count < 2 || !(width > 0))
        return;
    if (width != m_width) {
        m_dirty = true;
        m_width = width;
    }
    if (m_dirty)
        buildStroke(width);
    if (!attachTarget())
        return;
    updateOutline(true);
    render(colour);
}

void Poly::renderPolygon(uint32_t colour)
{
    if (m_points.count < 2)
        return;
    // A stroke was built last and the rasterizer may still hold it, so the polygon has to be fed
    // afresh even if no point changed.
    if (m_width != 0) {
        m_width = 0;
        m_dirty = true;
    }
    if (m_dirty) {
        m_dirty = false;
        m_outlineStale = true;
        m_side1.clear();
        m_side2.clear();
        if (m_clipping)
            clipPolygon();
    }
    if (m_points.count < 2 || !attachTarget())
        return;
    updateOutline(false);
    render(colour);
}

void Poly::render(uint32_t colour)
{
    const unsigned a8 = unsigned(m_opacity * 255.0f);
    // Restarts the sweep over the kept cells, which lets a cached outline be drawn again; false
    // means there are none.
    if (!m_rasterizer.rewind_scanlines())
        return;
    const int w = int(m_buffer.width()), h = int(m_buffer.height());
    m_scanline.reset(m_rasterizer.min_x(), m_rasterizer.max_x());
    const int bytes = m_order == ORDER_BGRA ? 4 : 3;
    while (m_rasterizer.sweep_scanline(m_scanline)) {
        const int y = m_scanline.y();
        if (y < 0 || y >= h)
            continue;
        uint8_t* row = m_buffer.row_ptr(y);
        unsigned spans = m_scanline.num_spans();
        for (agg::scanline_u8::const_iterator span = m_scanline.begin(); spans-- > 0; ++span) {
            int x = span->x;
            int len = span->len;
            const uint8_t* covers = span->covers;
            // x = -3 with len 10 becomes x = 0 with len 7, and covers moves on three entries to
            // stay in step. A span wholly outside ends with len at or below 0 and is dropped.
            if (x < 0) {
                covers -= x;
                len += x;
                x = 0;
            }
            if (x + len > w)
                len = w - x;
            if (len > 0)
                blendSpan(row + x * bytes, covers, len, colour, a8);
        }
    }
}

void Poly::blendSpan(uint8_t* pixel, const uint8_t* covers, int len, uint32_t colour, unsigned a8) const
{
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    int first = r, third = b;
    int bytes = 3;
    if (m_order != ORDER_RGB) {
        first = b;
        third = r;
        bytes = m_order == ORDER_BGRA ? 4 : 3;
    }
    // Each channel moves (target - c) * k / 65536 of the way, k = coverage x opacity byte; the
    // shift rounds toward minus infinity, so even a full cover stops just short of the colour.
    for (int i = 0; i < len; ++i, pixel += bytes) {
        // Must be signed: a channel that has to fall has a negative difference, which unsigned
        // arithmetic would wrap. At full cover and opacity k is 255 x 255 = 65025, which takes 0
        // to 253 on the way to 255, and 255 to 1 on the way to 0.
        const int k = int(covers[i] * a8);
        pixel[0] = uint8_t(pixel[0] + (((first - pixel[0]) * k) >> 16));
        pixel[1] = uint8_t(pixel[1] + (((g - pixel[1]) * k) >> 16));
        pixel[2] = uint8_t(pixel[2] + (((third - pixel[2]) * k) >> 16));
        if (bytes == 4)
            pixel[3] = uint8_t(pixel[3] + (((int(a8) - pixel[3]) * k) >> 16));
    }
}
