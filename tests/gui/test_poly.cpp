// Anti-aliased polygons and polylines on every kind of target: the LCD draw layer through the root
// viewport and through a child viewport cut off by its parent, and 24- and 32-bit pictures.
// Fully covered pixels must equal the blend worked out here; edge pixels must lie between the
// background and that value; pixels off the shape or outside the target stay as they were.

#include "gui/display.h"
#include "gui/media.h"
#include "gui/poly.h"
#include "lcdhost.h"
#include "platform/lcd.h"
#include "testcomponents.h"
#include "widgetscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace test_poly {

namespace {

// The two colour layouts here hold red and blue at opposite ends, so a draw colour and the
// background can't be compared without swapping bytes.
constexpr uint32_t RED = 0xFF0000FF;       // 0xAABBGGRR
constexpr uint32_t TEAL = 0xFFC08040;      // red 0x40, green 0x80, blue 0xC0
constexpr uint32_t BACKGROUND = 0x102030;  // 0xRRGGBB under every shape
constexpr int SIZE = 64;                   // the area the cases draw in

// One drawing target. Coordinates are those the Poly is given; pixel() answers 0xAARRGGBB
// (alpha only for a 32-bit picture) or -1 where the target shows nothing.
class Surface {
public:
    // Tests own every target through a unique_ptr to this base, so deletion has to reach the
    // derived class and its picture or viewports.
    virtual ~Surface() = default;
    virtual const char* name() const = 0;
    virtual std::unique_ptr<Poly> makePoly() = 0;
    // The wider signed type keeps -1 apart from real pixels: a 32-bit picture pixel with alpha 253
    // has its top bit set and would look negative in an int32_t.
    virtual int64_t pixel(int x, int y) const = 0;
    // Stays 0 for targets without alpha, so the expected background in checkProbes() has an empty
    // top byte there.
    virtual uint8_t startAlpha() const { return 0; }
    virtual bool hasAlpha() const { return false; }
    // Everything the target holds, including pixels no Poly coordinate can reach.
    virtual std::vector<uint32_t> everything() const = 0;
};

// Draws into the one LCD frame all display surfaces share. Constructing another surface repaints
// that frame, so results must be read or copied before the next one is made.
class DisplaySurface : public Surface {
public:
    // A viewport at (x, y) of the given size inside a parent viewport clip; the Poly's origin is
    // the child's origin, its buffer the part the parent lets through.
    DisplaySurface(const char* label, int px, int py, int pw, int ph, int x, int y) : m_label(label)
    {
        // Swaps BACKGROUND from 0xRRGGBB into the 0xAABBGGRR order of the draw colours: 0x102030
        // becomes 0xFF302010.
        testgui::ensureLcd(0xFF000000 | ((BACKGROUND & 0xFF) << 16) | (BACKGROUND & 0xFF00)
                           | (BACKGROUND >> 16));
        m_parent.setDimensions(px, py, pw, ph);
        // The child is always SIZE x SIZE, whatever the parent lets through. For the clipped
        // target its origin is (205 - 5, 307 - 7) = (200, 300), so only Poly columns from 5 and
        // rows from 7 on can be seen.
        m_child.setDimensions(x, y, SIZE, SIZE);
    }
    const char* name() const override { return m_label; }
    std::unique_ptr<Poly> makePoly() override
    {
        auto p = std::make_unique<Poly>();
        // The Poly is given a raw pointer to a member, so the surface must outlive it. The tests
        // declare the surface first, which destroys the Poly first.
        p->setDisplay(&m_child);
        return p;
    }
    int64_t pixel(int x, int y) const override
    {
        // Poly coordinates count from the child's origin even when that corner is cut off: on the
        // clipped target (10, 20) reads LCD pixel (210, 320).
        const DisplayAdapter::PositionOffset o = m_child.origin();
        const int ax = o.x + x, ay = o.y + y;
        if (!visible(ax, ay))
            return -1;
        return lcdhost::pixel(ax, ay);
    }
    // The absolute pixel lies in the child's clip rectangle.
    bool visible(int ax, int ay) const
    {
        return ax >= m_child.getClipX() && ax < m_child.getClipX() + m_child.getClipWidth()
            && ay >= m_child.getClipY() && ay < m_child.getClipY() + m_child.getClipHeight();
    }
    std::vector<uint32_t> everything() const override
    {
        std::vector<uint32_t> all;
        // Row by row, so pixel (x, y) sits at index y * LCD_WIDTH + x. The hostile input test
        // indexes its snapshots that way.
        for (int y = 0; y < LCD_HEIGHT; ++y)
            for (int x = 0; x < LCD_WIDTH; ++x)
                all.push_back(lcdhost::pixel(x, y));
        return all;
    }

private:
    const char* m_label;
    // Each adapter takes the address of the one declared before it, so the declaration order root,
    // parent, child must stay. Destruction then runs from the child upwards.
    DisplayAdapter m_root{nullptr};
    DisplayAdapter m_parent{&m_root};
    DisplayAdapter m_child{&m_parent};
};

class ImageSurface : public Surface {
public:
    ImageSurface(const char* label, uint8_t bpp) : m_label(label)
    {
        lcdhost::ensureHeap();
        m_image.createImage(SIZE, SIZE, bpp);
        const unsigned bytes = bpp / 8;
        // Steps one whole pixel at a time and stores blue, green, red, then alpha if there is a
        // fourth byte. pixel() reads them back in the same order.
        for (unsigned i = 0; i < m_image.byteSize(); i += bytes) {
            m_image.pixels[i] = BACKGROUND & 0xFF;
            m_image.pixels[i + 1] = (BACKGROUND >> 8) & 0xFF;
            m_image.pixels[i + 2] = (BACKGROUND >> 16) & 0xFF;
            if (bytes == 4)
                m_image.pixels[i + 3] = startAlpha();
        }
    }
    const char* name() const override { return m_label; }
    std::unique_ptr<Poly> makePoly() override { return std::make_unique<Poly>(&m_image, 7); }
    int64_t pixel(int x, int y) const override
    {
        // The bounds check comes before any address is formed, so a probe off the picture never
        // reads outside the buffer.
        if (x < 0 || y < 0 || x >= SIZE || y >= SIZE)
            return -1;
        const unsigned bytes = m_image.bpp / 8;
        const uint8_t* p = m_image.pixels + (y * SIZE + x) * bytes;
        const uint32_t a = bytes == 4 ? p[3] : 0;
        return (a << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    // Depends on the bpp set by createImage(), so the constructor may only call it after that. A
    // start value of 40, neither 0 nor 255, shows whether alpha is blended rather than overwritten
    // or left alone.
    uint8_t startAlpha() const override { return m_image.bpp == 32 ? 40 : 0; }
    bool hasAlpha() const override { return m_image.bpp == 32; }
    std::vector<uint32_t> everything() const override
    {
        // One element per byte, not per pixel as on the display. Snapshots are therefore only
        // comparable between surfaces of the same kind.
        return std::vector<uint32_t>(m_image.pixels, m_image.pixels + m_image.byteSize());
    }

private:
    const char* m_label;
    Media::MediaImage m_image;
};

using SurfaceMaker = std::function<std::unique_ptr<Surface>()>;

// Hands out makers rather than finished surfaces, since each case needs an untouched background
// and the display targets share one frame. The outline rebuild test picks the 24-bit picture by
// index 2, so new entries belong at the end.
const std::vector<SurfaceMaker>& surfaces()
{
    static const std::vector<SurfaceMaker> makers = {
        [] { return std::make_unique<DisplaySurface>("root viewport", 0, 0, 480, 480, 100, 120); },
        // The parent cuts 5 columns and 7 rows off the child's top-left corner.
        [] { return std::make_unique<DisplaySurface>("clipped child viewport", 205, 307, 200, 150, -5, -7); },
        [] { return std::make_unique<ImageSurface>("24-bit picture", 24); },
        [] { return std::make_unique<ImageSurface>("32-bit picture", 32); },
    };
    return makers;
}

// The blend of a fully covered pixel: every channel moves (colour - c) x 255 x a8 >> 16.
uint32_t fullBlend(uint32_t colour, unsigned a8, uint32_t under, bool alpha, uint8_t startAlpha)
{
    // Worked for RED at a8 255 over red 16: (255 - 16) x 65025 >> 16 = 237, giving 253. Even a
    // fully covered opaque pixel stops short of 255.
    uint32_t out = widgetscreen::polyCovered(colour, a8, under);
    // Alpha moves towards a8 by the same rule as the colours: from 40 at a8 255 it gains 215 x
    // 65025 >> 16 = 213 and ends at 253. The OR needs the top byte of out to be zero beforehand.
    if (alpha)
        out |= uint32_t(startAlpha + (((int(a8) - startAlpha) * int(255 * a8)) >> 16)) << 24;
    return out;
}

// NONE means the pixel kept its background, FULL that it equals fullBlend() exactly, and EDGE that
// each channel lies between those two while the whole pixel equals neither.
enum Expect { NONE, FULL, EDGE };
struct Probe {
    int x, y;
    Expect expect;
};

// One shape with the pixels that prove it. The opacity is set on the Poly before draw runs, and
// colour must match what draw passes, because the expected values are computed from these fields
// alone.
struct Case {
    const char* what;
    uint32_t colour;
    float opacity;
    std::function<void(Poly&)> draw;
    std::vector<Probe> probes;
    // When set, the whole target is compared with a snapshot taken before drawing, which catches
    // stray pixels that no probe names.
    bool nothingDrawn;
};

void checkProbes(const Surface& s, const Case& c)
{
    // Truncates, as the exact comparison for FULL pixels requires: opacity 0.5 gives 127, not 128.
    const unsigned a8 = unsigned(c.opacity * 255.0f);
    const uint32_t under = BACKGROUND | (uint32_t(s.startAlpha()) << 24);
    // BACKGROUND goes in without its alpha byte because fullBlend() ORs the blended alpha into
    // that place.
    const uint32_t full = fullBlend(c.colour, a8, BACKGROUND, s.hasAlpha(), s.startAlpha());
    for (const Probe& p : c.probes) {
        const int64_t v = s.pixel(p.x, p.y);
        if (v < 0)
            continue;  // cut off on this target
        const std::string where = std::string(s.name()) + ": " + c.what + " at " + std::to_string(p.x) + ","
            + std::to_string(p.y);
        if (p.expect == NONE) {
            EXPECT_EQ(uint32_t(v), under) << where;
        } else if (p.expect == FULL) {
            EXPECT_EQ(uint32_t(v), full) << where;
        } else {
            // Channels may move in opposite directions, so the bounds are sorted for each one:
            // under opaque RED the red channel rises from 16 while green falls from 32. Without
            // alpha both bounds of the top byte are 0, which pins it to 0.
            for (int shift = 0; shift <= 24; shift += 8) {
                const int got = int((v >> shift) & 0xFF), lo = int((under >> shift) & 0xFF),
                          hi = int((full >> shift) & 0xFF);
                EXPECT_GE(got, std::min(lo, hi)) << where << " channel " << shift;
                EXPECT_LE(got, std::max(lo, hi)) << where << " channel " << shift;
            }
            EXPECT_NE(uint32_t(v), under) << where << " edge pixel not touched";
            EXPECT_NE(uint32_t(v), full) << where << " edge pixel fully covered";
        }
    }
}

// The reference stroke for several tests. With width 4 it covers x 10 to 30 and y 18 to 22, thus
// exactly pixel columns 10 to 29 and rows 18 to 21, with no partly covered edges.
void twoPoints(Poly& p)
{
    p.addPoint(10, 20);
    p.addPoint(30, 20);
    p.renderPolyline(4, RED);
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"one point draws nothing",
         RED,
         1.0f,
         [](Poly& p) {
             // A single point has neither a direction to stroke nor an area to fill, so both
             // render calls must leave the target alone.
             p.addPoint(10, 10);
             p.renderPolyline(4, RED);
             p.renderPolygon(RED);
         },
         {},
         true},
        {"two points, width 4: flat ends at the points",
         RED,
         1.0f,
         twoPoints,
         {{10, 18, FULL},
          {29, 21, FULL},
          {20, 20, FULL},
          {9, 20, NONE},
          {30, 20, NONE},
          {20, 17, NONE},
          {20, 22, NONE}},
         false},
        {"two points off the pixel grid: edges partly covered",
         RED,
         1.0f,
         [](Poly& p) {
             // The stroke spans x 10.5 to 30.5 and y 18.5 to 21.5, so columns 10 and 30 and rows
             // 18 and 21 are half covered, while rows 19 and 20 are full between them.
             p.addPoint(10.5f, 20);
             p.addPoint(30.5f, 20);
             p.renderPolyline(3, RED);
         },
         {{10, 19, EDGE}, {30, 19, EDGE}, {20, 18, EDGE}, {20, 21, EDGE}, {20, 19, FULL}, {31, 19, NONE}},
         false},
        {"right-angle turn: bevelled outside, exact inside",
         RED,
         1.0f,
         [](Poly& p) {
             // The arms cover y 8 to 12 and x 28 to 32, meeting inside at (28, 12). Outside, the
             // bevel runs from (30, 8) to (32, 10): it halves pixel (30, 8) and leaves (31, 8)
             // wholly uncovered.
             p.addPoint(10, 10);
             p.addPoint(30, 10);
             p.addPoint(30, 30);
             p.renderPolyline(4, RED);
         },
         {{27, 11, FULL},
          {28, 12, FULL},
          {27, 12, NONE},
          {29, 9, FULL},
          {31, 11, FULL},
          {31, 8, NONE},
          {30, 8, EDGE},
          {31, 29, FULL},
          {31, 30, NONE}},
         false},
        {"opacity 0.5", RED, 0.5f, twoPoints, {{20, 19, FULL}}, false},
        {"polygon clipped to a rectangle",
         TEAL,
         1.0f,
         [](Poly& p) {
             p.addPoint(5, 5);
             p.addPoint(35, 5);
             p.addPoint(35, 35);
             p.addPoint(5, 35);
             // The arguments are x, y, width and height, so the clip keeps pixels 10 to 19 both
             // ways. The probes sit on either side of each border.
             p.setClipping(10, 10, 10, 10);
             p.renderPolygon(TEAL);
         },
         {{10, 10, FULL}, {19, 19, FULL}, {9, 15, NONE}, {20, 15, NONE}, {15, 9, NONE}, {15, 20, NONE}},
         false},
        {"triangle filled under the non-zero rule",
         TEAL,
         0.8f,
         [](Poly& p) {
             // The slanted side is x + y = 40. It crosses pixel (20, 19) from corner to corner,
             // covering half of it, while (30, 2) stays well inside.
             p.addPoint(0, 0);
             p.addPoint(40, 0);
             p.addPoint(0, 40);
             p.renderPolygon(TEAL);
         },
         {{1, 1, FULL}, {30, 2, FULL}, {20, 19, EDGE}, {30, 30, NONE}},
         false},
        {"polygon wholly outside the clip",
         TEAL,
         1.0f,
         [](Poly& p) {
             p.addPoint(40, 40);
             p.addPoint(50, 40);
             p.addPoint(50, 50);
             p.setClipping(0, 0, 20, 20);
             p.renderPolygon(TEAL);
             // Rendering replaces the stored points with the clipped ones, so a polygon with
             // nothing left inside the clip no longer has even two points.
             EXPECT_LT(p.points().count, 2);
         },
         {},
         true},
    };
    return all;
}

TEST(Poly, EdgeCasesOnEveryTarget)
{
    for (const SurfaceMaker& make : surfaces()) {
        for (const Case& c : cases()) {
            std::unique_ptr<Surface> s = make();
            // Taken before the Poly exists, so anything drawn from its creation onwards would show
            // up as a difference.
            const std::vector<uint32_t> before = s->everything();
            std::unique_ptr<Poly> poly = s->makePoly();
            poly->setOpacity(c.opacity);
            c.draw(*poly);
            if (c.nothingDrawn) {
                EXPECT_EQ(s->everything(), before) << s->name() << ": " << c.what;
            }
            checkProbes(*s, c);
        }
    }
    testgui::saveFrame("poly_last_case");
}

// Runs `draw` on a fresh target of the kind and returns everything the target holds.
std::vector<uint32_t> drawn(const SurfaceMaker& make, const std::function<void(Poly&)>& draw)
{
    std::unique_ptr<Surface> s = make();
    std::unique_ptr<Poly> poly = s->makePoly();
    draw(*poly);
    return s->everything();
}

TEST(Poly, SameShapeTwoWays)
{
    struct Pair {
        const char* what;
        std::function<void(Poly&)> a, b;
    };
    const Pair pairs[] = {
        {"three collinear points draw the two-point line", twoPoints,
         [](Poly& p) {
             // The middle point lies on the line, so its join must add nothing to the outline.
             p.addPoint(10, 20);
             p.addPoint(20, 20);
             p.addPoint(30, 20);
             p.renderPolyline(4, RED);
         }},
        {"the colour's alpha byte has no effect", twoPoints,
         [](Poly& p) {
             p.addPoint(10, 20);
             p.addPoint(30, 20);
             // With the top byte cleared the colour would be fully transparent if it were read as
             // alpha. Only setOpacity() decides how strongly a shape covers.
             p.renderPolyline(4, RED & 0x00FFFFFF);
         }},
        {"a cached outline draws as a rebuilt one",
         [](Poly& p) {
             // Both sides paint the stroke twice, because a second pass still changes pixels: red
             // goes from 253 to 253 + (2 x 65025 >> 16) = 254. The first reuses its outline for
             // the second pass, the other rebuilds it after reset().
             twoPoints(p);
             p.renderPolyline(4, RED);
         },
         [](Poly& p) {
             twoPoints(p);
             p.reset();
             twoPoints(p);
         }},
    };
    for (const SurfaceMaker& make : surfaces())
        for (const Pair& pair : pairs)
            EXPECT_EQ(drawn(make, pair.a), drawn(make, pair.b)) << make()->name() << ": " << pair.what;
}

TEST(Poly, OutlineIsRebuiltOnlyWhenSomethingChanged)
{
    std::unique_ptr<Surface> s = surfaces()[2]();
    std::unique_ptr<Poly> p = s->makePoly();
    struct Step {
        const char* what;
        std::function<void(Poly&)> act;
        uint32_t builds;  // outlines built after the step
    };
    // The steps run in order on one Poly, so each count is cumulative and depends on the points,
    // width and clipping left by the steps before. Inserting a step shifts the later counts.
    const Step steps[] = {
        {"first stroke", [](Poly& q) { twoPoints(q); }, 1},
        {"same width again", [](Poly& q) { q.renderPolyline(4, TEAL); }, 1},
        {"opacity and colour only",
         [](Poly& q) {
             q.setOpacity(0.5f);
             q.renderPolyline(4, RED);
         },
         1},
        {"another width", [](Poly& q) { q.renderPolyline(6, RED); }, 2},
        {"a point added",
         [](Poly& q) {
             // Turns the stroke into three points, giving the later polygon steps an area to fill:
             // the triangle (10, 20), (30, 20), (30, 40).
             q.addPoint(30, 40);
             q.renderPolyline(6, RED);
         },
         3},
        {"the polyline filled as a polygon", [](Poly& q) { q.renderPolygon(RED); }, 4},
        {"the polygon again", [](Poly& q) { q.renderPolygon(TEAL); }, 4},
        {"clipping set",
         [](Poly& q) {
             // Cuts that triangle down to (10, 20), (25, 20), (25, 25), (15, 25). These replace
             // the stored points, so resetting the clip later can't bring the original corners
             // back.
             q.setClipping(0, 0, 25, 25);
             q.renderPolygon(RED);
         },
         5},
        {"clipped polygon again", [](Poly& q) { q.renderPolygon(RED); }, 5},
        {"clipping reset: rebuilt from the clipped points",
         [](Poly& q) {
             q.resetClipping();
             q.renderPolygon(RED);
         },
         6},
        {"reset clipping when off changes nothing",
         [](Poly& q) {
             q.resetClipping();
             q.renderPolygon(RED);
         },
         6},
        {"back to a stroke", [](Poly& q) { q.renderPolyline(6, RED); }, 7},
    };
    for (const Step& step : steps) {
        step.act(*p);
        EXPECT_EQ(p->outlineBuilds(), step.builds) << step.what;
    }
    // The clipped polygon kept its clipped points: every point inside the clip rectangle.
    for (unsigned i = 0; i < p->points().count; ++i) {
        // Checking the upper limits is enough here, as every point added lies at positive
        // coordinates and clipping can't push one below 0.
        EXPECT_LE(p->points()[i].x, 25.0f);
        EXPECT_LE(p->points()[i].y, 25.0f);
    }
}

TEST(Poly, ViewportMovesRebuildTheOutlineWhereItIsSeen)
{
    testgui::ensureLcd(0xFF000000);
    DisplayAdapter root(nullptr);
    DisplayAdapter parent(&root);
    // The absolute origin of the child is (110, 110), the sum of both offsets, and the 20 x 20
    // square fits inside parent and child without being cut.
    parent.setDimensions(100, 100, 200, 200);
    DisplayAdapter child(&parent);
    child.setDimensions(10, 10, 60, 60);
    Poly p;
    p.addPoint(0, 0);
    p.addPoint(20, 0);
    p.addPoint(20, 20);
    p.addPoint(0, 20);
    p.setDisplay(&child);
    p.renderPolygon(RED);
    // Over black, red becomes 255 x 65025 >> 16 = 253, or 0xFD, and the other channels stay 0.
    EXPECT_EQ(lcdhost::pixel(110, 110), 0xFD0000u);
    EXPECT_EQ(p.outlineBuilds(), 1u);

    // Scrolled up by 15 rows: the top is cut off, the rest stays under the same coordinates.
    testgui::ensureLcd(0xFF000000);
    // The origin moves to y 85, so the square spans rows 85 to 104 and the parent, starting at row
    // 100, shows the last five. The outline is rebuilt although no point changed.
    child.setDimensions(10, -15, 60, 60);
    p.setDisplay(&child);
    p.renderPolygon(RED);
    EXPECT_EQ(p.outlineBuilds(), 2u);
    EXPECT_EQ(lcdhost::pixel(110, 100), 0xFD0000u);
    EXPECT_EQ(lcdhost::pixel(129, 104), 0xFD0000u);
    EXPECT_EQ(lcdhost::pixel(110, 105), 0u);
    EXPECT_EQ(lcdhost::pixel(110, 99), 0u);

    // Scrolled out of sight: nothing is drawn, nowhere.
    testgui::ensureLcd(0xFF000000);
    // The child now covers rows 0 to 59, all above the parent. The scan may skip two of every
    // three pixels, since a square of 20 pixels drawn anywhere on the LCD would still be hit.
    child.setDimensions(10, -100, 60, 60);
    p.setDisplay(&child);
    p.renderPolygon(RED);
    for (int y = 0; y < LCD_HEIGHT; y += 3)
        for (int x = 0; x < LCD_WIDTH; x += 3)
            ASSERT_EQ(lcdhost::pixel(x, y), 0u) << x << "," << y;
}

TEST(Poly, HostileInputNeitherCrashesNorWritesOutside)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Hostile {
        const char* what;
        std::function<void(Poly&)> draw;
    };
    const Hostile hostile[] = {
        {"NaN and infinite points",
         [&](Poly& p) {
             p.addPoint(nan, 3);
             p.addPoint(10, inf);
             p.addPoint(-inf, -inf);
             p.addPoint(5, 5);
             p.addPoint(50, 9);
             // Only (5, 5) and (50, 9) are kept: a point with even one NaN or infinite coordinate
             // is dropped on adding.
             EXPECT_EQ(p.points().count, 2u);
             p.renderPolyline(nan, RED);
             p.renderPolyline(inf, RED);
             p.renderPolyline(3, RED);
             p.setOpacity(nan);
             p.renderPolygon(RED);
         }},
        {"300 points of a zigzag",
         [](Poly& p) {
             // Coordinates run from -3 to 66 across and -3 to 67 down, past every side of the
             // 64-pixel area. Points beyond MAX_POINTS are ignored, not stored.
             for (int i = 0; i < 300; ++i)
                 p.addPoint(float(i % 70) - 3, float((i * 37) % 71) - 3);
             EXPECT_EQ(p.points().count, Poly::MAX_POINTS);
             p.renderPolyline(5, RED);
             p.renderPolygon(TEAL);
         }},
        {"far-off and huge coordinates",
         [](Poly& p) {
             // These values exceed the int range, where a plain float-to-int conversion is
             // undefined, and squaring 1e30 for a length overflows a float to infinity.
             p.addPoint(-1e30f, 10);
             p.addPoint(1e30f, 12);
             p.addPoint(3e9f, -5e9f);
             p.addPoint(20, 1e38f);
             p.renderPolyline(1e20f, RED);
             p.renderPolygon(TEAL);
         }},
        {"width 0 and negative widths",
         [](Poly& p) {
             p.addPoint(5, 5);
             p.addPoint(40, 40);
             p.renderPolyline(0, RED);
             p.renderPolyline(-3, RED);
         }},
        {"inverted and empty clips",
         [](Poly& p) {
             p.addPoint(5, 5);
             p.addPoint(40, 5);
             p.addPoint(40, 40);
             // Two negative sides multiply to a positive area, so a test on the product alone
             // would accept this clip. The next two calls cover one negative side and a size of
             // zero.
             p.setClipping(30, 30, -20, -20);
             p.renderPolygon(TEAL);
             p.setClipping(30, 30, -20, 20);
             p.renderPolygon(TEAL);
             p.setClipping(10, 10, 0, 0);
             p.renderPolygon(TEAL);
         }},
        {"repeated points",
         [](Poly& p) {
             // Equal neighbours form a segment of length zero, which has no direction, and
             // normalising it would divide by zero.
             for (int i = 0; i < 5; ++i)
                 p.addPoint(10, 10);
             p.addPoint(20, 10);
             p.addPoint(20, 10);
             p.renderPolyline(4, RED);
         }},
    };
    for (const SurfaceMaker& make : surfaces()) {
        for (const Hostile& h : hostile) {
            std::unique_ptr<Surface> s = make();
            const std::vector<uint32_t> before = s->everything();
            std::unique_ptr<Poly> poly = s->makePoly();
            h.draw(*poly);
            // Pixels the target cannot show are never written (the pictures are checked by the
            // address sanitizer).
            const auto* d = dynamic_cast<const DisplaySurface*>(s.get());
            if (!d)
                continue;
            const std::vector<uint32_t> after = s->everything();
            for (int y = 0; y < LCD_HEIGHT; ++y)
                for (int x = 0; x < LCD_WIDTH; ++x)
                    if (after[size_t(y) * LCD_WIDTH + x] != before[size_t(y) * LCD_WIDTH + x]) {
                        ASSERT_TRUE(d->visible(x, y))
                            << s->name() << ": " << h.what << " wrote " << x << "," << y;
                    }
        }
    }
}

TEST(Poly, EmptyPicturesAndDetachedDisplaysDrawNothing)
{
    lcdhost::ensureHeap();
    // createImage() is never called on this picture, so the Poly is bound to an image that has no
    // pixels yet.
    Media::MediaImage empty;
    Poly onEmpty(&empty, 0);
    onEmpty.addPoint(0, 0);
    onEmpty.addPoint(10, 10);
    onEmpty.addPoint(0, 10);
    onEmpty.renderPolygon(RED);
    onEmpty.renderPolyline(3, RED);
    onEmpty.setDisplay(nullptr);
    EXPECT_EQ(onEmpty.ownerReference(), 0);

    testgui::ensureLcd(0xFF000000);
    Poly detached;
    detached.addPoint(0, 0);
    detached.addPoint(10, 10);
    detached.renderPolyline(3, RED);
    detached.setDisplay(nullptr);
    detached.renderPolyline(3, RED);
    // Pixel (5, 5) lies on the diagonal from (0, 0) to (10, 10), so a stroke that reached the LCD
    // would have coloured it.
    EXPECT_EQ(lcdhost::pixel(5, 5), 0u);

    // A picture reloaded smaller after the Poly was made: the new pixels are used.
    Media::MediaImage image;
    image.createImage(40, 40, 24);
    Poly p(&image, 3);
    p.addPoint(0, 0);
    p.addPoint(40, 0);
    p.addPoint(40, 40);
    p.addPoint(0, 40);
    // The square is still 40 wide but the picture now has only 8 x 8 pixels, so rendering must use
    // the size and buffer of this moment, not those seen when the Poly was made.
    image.createImage(8, 8, 24);
    std::fill(image.pixels, image.pixels + image.byteSize(), uint8_t(0));
    p.renderPolygon(RED);
    // The red byte of pixel (7, 7), at index 2 + 3 x 63 = 191, is the last of the 192 bytes. It
    // shows that the fill reaches the far corner of the new buffer.
    EXPECT_EQ(image.pixels[2 + 3 * (7 * 8 + 7)], 253);
    // Takes the pixels away while the Poly still refers to the image. The final render only has to
    // return without touching the old buffer.
    image.reset();
    p.renderPolygon(RED);
}

}  // namespace

}  // namespace test_poly
