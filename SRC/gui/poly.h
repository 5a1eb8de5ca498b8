#pragma once

// Anti-aliased filled polygons and thick polylines, drawn into the LCD draw layer through a
// viewport or into a decoded picture. A polyline becomes a closed outline of the stroke width
// (flat ends, bevelled outer joins, intersected inner joins); a polygon may be clipped to a
// rectangle first. AGG's scanline rasterizer turns the outline into coverage; the span loop and
// the blend are ours. The outline is kept and only rebuilt when the points, the width, the clip
// or the place it is drawn to change, so a static curve redraws cheaply.

#include "runtime/vector.h"

#include <agg_rasterizer_scanline_aa.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cstdint>

class DisplayAdapter;

namespace Media {
class MediaImage;
}

struct Point {
    float x;
    float y;
};

class Poly {
public:
    static constexpr uint16_t MAX_POINTS = 256;  // of the point list and of each side list
    // Coordinates are held within this many pixels of the origin before the 24.8 fixed-point
    // conversion, so AGG's integer arithmetic never overflows.
    static constexpr float COORD_LIMIT = 1048576.0f;

    // A renderer for the display: nothing is drawn until setDisplay attaches a viewport.
    Poly();
    // A renderer into the picture (24 or 32 bits). ownerRef is kept for the owner, unread.
    Poly(const Media::MediaImage* image, int ownerRef);
    Poly(const Poly&) = delete;
    Poly& operator=(const Poly&) = delete;

    // Draws into the viewport from now on; coordinates are relative to the viewport's origin.
    // A viewport with nothing visible draws nothing. No effect on a picture renderer.
    void setDisplay(DisplayAdapter* adapter);

    // A full list (256 points) drops the point; so does a NaN or infinite coordinate.
    void addPoint(float x, float y);
    void reset();
    // 0..1; outside values act as the nearer end, NaN as 0.
    void setOpacity(float opacity);
    // Polygons only.
    void setClipping(float x, float y, float w, float h);
    void resetClipping();

    // Strokes the open point list; a width that is not above 0 draws nothing.
    void renderPolyline(float width, uint32_t colour);
    // Fills the closed point list (clipped first when clipping is on; the clipped list replaces
    // the points).
    void renderPolygon(uint32_t colour);

    int ownerReference() const { return m_ownerRef; }
    const Vector<Point>& points() const { return m_points; }
    // Outlines handed to the rasterizer since construction (the cost a cached redraw avoids).
    uint32_t outlineBuilds() const { return m_outlineBuilds; }

private:
    enum PixelOrder : uint8_t { ORDER_NONE, ORDER_RGB, ORDER_BGR, ORDER_BGRA };

    // One end of a polyline: the flat cap's two corners, at p across the direction from -> to.
    void endPoint(const Point& p, const Point& from, const Point& to, float h);
    // The join at b between a and c: bevel on the outer side, intersection on the inner.
    void getCoords(const Point& a, const Point& b, const Point& c, float h);
    void buildStroke(float width);
    // Sutherland-Hodgman against the clip rectangle; the result replaces the point list.
    void clipPolygon();
    bool clipPass(const Vector<Point>& in, Vector<Point>& out, const Point& e0, const Point& e1, int o);

    // Picks up the picture's current pixels; false when there is nothing to draw into.
    bool attachTarget();
    // Feeds the stroke sides or the polygon into the rasterizer when the cached cells do not
    // match the outline or the buffer.
    void updateOutline(bool stroke);
    bool vertex(const Point& p, bool first);
    void render(uint32_t colour);
    void blendSpan(uint8_t* pixel, const uint8_t* covers, int len, uint32_t colour, unsigned a8) const;

    const Media::MediaImage* m_image;
    int m_ownerRef;
    agg::rendering_buffer m_buffer;
    PixelOrder m_order;
    agg::rasterizer_scanline_aa<> m_rasterizer;
    agg::scanline_u8 m_scanline;

    Vector<Point> m_points;
    Vector<Point> m_side1;
    Vector<Point> m_side2;
    bool m_dirty;
    float m_width;  // of the stroke last built; 0 for a polygon or none
    float m_opacity;
    float m_clipX, m_clipY, m_clipW, m_clipH;
    bool m_clipping;

    // Where the outline in the rasterizer was built for: the viewport origin relative to the
    // buffer, and the buffer's size. A change re-feeds the outline.
    bool m_outlineStale;
    int32_t m_originX, m_originY;
    int32_t m_builtX, m_builtY;
    uint32_t m_builtW, m_builtH;
    uint32_t m_outlineBuilds;
};
