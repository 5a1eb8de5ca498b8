// The balance-curve editor: keys through the form manager on virtual time (follow mode, coarse
// steps, F3 once and held), the marker for an input, and the graph, line, marker, points and
// scale on the drawn frame.

#include "formharness.h"
#include "gui/balancebox.h"
#include "gui/font.h"
#include "gui/poly.h"
#include "gui/theme.h"
#include "runtime/localecpp.h"
#include "runtime/utils.h"
#include "testcomponents.h"
#include "widgetscreen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace test_balancebox {

using formharness::Harness;
using widgetscreen::Recorded;
using widgetscreen::Screen;

namespace {

// Supplies the font, so that the tests can create the box without arguments. The keyed base
// records for each key whether the box used it, as a string of 1 and 0.
class KeyedBalancebox : public widgetscreen::Keyed<Balancebox> {
public:
    KeyedBalancebox() : widgetscreen::Keyed<Balancebox>(FONT_STD) {}
};

using Points = std::array<float, Balancebox::POINTS>;

Points filled(float v)
{
    Points p;
    p.fill(v);
    return p;
}

// Goes through setValues, which takes signed chars, so a fraction in the given points is cut off.
// Curves that need fractions are written to the box's points directly.
void load(Balancebox& box, const Points& p)
{
    signed char in[Balancebox::POINTS];
    for (int i = 0; i < Balancebox::POINTS; ++i)
        in[i] = static_cast<signed char>(p[i]);
    box.setValues(in);
}

TEST(Balancebox, KeysThroughTheFormManager)
{
    // The script's letters are keys: E Enter, X Esc, U Up, M the coarse switch, 2 and 3 the soft
    // keys, and 3+ is F3 held down. A null "used" leaves the record unchecked, as for the held
    // key.
    struct Case {
        const char* what;
        Points start;
        const char* script;
        Points expected;
        int selected;
        bool editing;
        int callbacks;
        const char* used;
    };
    // The expected bend of a step of 10 in follow mode: a neighbour at distance d moves by 8 / d³,
    // that is 8, 1, 8/27 and 0.125. Only four neighbours on each side move, so points 0, 1, 11 and
    // 12 stay at 0.
    Points follow10 = filled(0);
    const float bend[5] = {10, 8, 1, 8.0f / 27, 0.125f};
    for (int d = 0; d <= 4; ++d)
        follow10[6 + d] = follow10[6 - d] = bend[d];
    // The same bend for a fine step of 1: the neighbours get 0.8 / d³, so 0.8 at distance 1 and
    // 0.1 at distance 2.
    Points one = filled(0);
    one[6] = 1;
    for (int d = 1; d <= 4; ++d)
        one[6 + d] = one[6 - d] = 0.8f / float(d * d * d);
    Points coarse = filled(0);
    coarse[6] = 10;
    // F3 pressed once zeroes only the selected point, even in follow mode; the neighbours keep
    // their 50.
    Points f3once = filled(50);
    f3once[6] = 0;

    // The input is 0 here, so in follow mode Enter goes on to point 6, the middle. F2 turns follow
    // off, and from there six Esc reach point 0 and a seventh leaves: with E and 2 that makes nine
    // used keys. Holding F3 reports two changes, the point and then the curve.
    const Case cases[] = {
        {"Enter starts at point 0 and follows the input to point 6", filled(0), "E", filled(0), 6, true, 0,
         "1"},
        {"Enter in follow mode leaves", filled(0), "E E", filled(0), -1, false, 0, "11"},
        {"Esc in follow mode leaves", filled(0), "E X", filled(0), -1, false, 0, "11"},
        {"without follow Enter walks on", filled(0), "E 2 E E", filled(0), 8, true, 0, "1111"},
        {"without follow Esc walks back, then leaves at point 0", filled(0), "E 2 XXXXXX X", filled(0), -1,
         false, 0, "111111111"},
        {"Enter at point 12 leaves", filled(0), "E 2 EEEEEE E", filled(0), -1, false, 0, "111111111"},
        {"Up in follow mode bends the neighbours", filled(0), "E U", one, 6, true, 1, "11"},
        {"raising point 6 by 10 in follow mode", filled(0), "E M U", follow10, 6, true, 1, "111"},
        {"coarse step without follow moves one point", filled(0), "E 2 M U", coarse, 6, true, 1, "1111"},
        {"Up on a point at 100 changes nothing", filled(100), "E U", filled(100), 6, true, 0, "11"},
        {"F3 once zeroes the selected point", filled(50), "E 3", f3once, 6, true, 1, "11"},
        {"F3 held zeroes the whole curve once", filled(50), "E 3+", filled(0), 6, true, 2, nullptr},
        {"keys other than Enter are not used before editing", filled(0), "X 2 3 M", filled(0), -1, false, 0,
         "0000"},
        {"leaving clears coarse", filled(0), "E M E", filled(0), -1, false, 0, "111"},
    };
    for (const Case& c : cases) {
        Harness h;
        Screen* screen = new Screen();
        KeyedBalancebox* box = new KeyedBalancebox();
        // Loaded before the log listens, so that only changes made by keys are counted.
        load(*box, c.start);
        screen->addComponent(box);
        CallbackLog log;
        log.listen(box);
        widgetscreen::runScript(h, screen, c.script);
        // The values are compared as floats, since the bend gives fractions such as 8/27 that a
        // rounded reading would hide.
        for (int i = 0; i < Balancebox::POINTS; ++i)
            EXPECT_FLOAT_EQ(box->points[i], c.expected[i]) << c.what << ": point " << i;
        EXPECT_EQ(box->selected, c.selected) << c.what;
        EXPECT_EQ(box->isEditing(), c.editing) << c.what;
        EXPECT_EQ(log.count(box), c.callbacks) << c.what;
        if (c.used) {
            EXPECT_EQ(box->used, c.used) << c.what;
        }
    }
}

TEST(Balancebox, MarkerFollowsTheInput)
{
    // A straight line from -60 at point 0 to 60 at point 12, so the expected marker value is
    // simply the input divided by 100.
    Points ramp;
    for (int i = 0; i < Balancebox::POINTS; ++i)
        ramp[i] = float((i - 6) * 10);
    struct Case {
        short input;
        int value, markerY;
        int selectedFrom6;  // selection after the input, follow mode with point 6 selected
    };
    // A segment spans 1000 input units with point 6 at input 0. 2600 lies 0.6 past point 8: value
    // 26, y = 40 - 26 * 80 / 200 = 29.6, cut to 29, and point 9 is nearer. At 2500, exactly
    // halfway, point 8 is still chosen. Inputs past either end stop at the last point's value.
    const Case cases[] = {
        {0, 0, 40, 6},       {7000, 60, 16, 12},  // beyond the end: the last segment at t = 1
        {-7000, -60, 64, 0}, {2500, 25, 30, 8},   // the middle is not beyond it
        {2600, 26, 29, 9},   {-5000, -50, 60, 1},
    };
    for (const Case& c : cases) {
        Balancebox box(FONT_STD);
        load(box, ramp);
        // Setting the selection directly stands in for Enter; follow mode is on from the start, so
        // setPoint moves the selection.
        box.selected = 6;
        box.setPoint(c.input);
        EXPECT_EQ(box.markerValue, c.value) << c.input;
        EXPECT_EQ(box.markerY, c.markerY) << c.input;
        EXPECT_EQ(box.markerInput, c.input);
        EXPECT_EQ(box.selected, c.selectedFrom6) << c.input;
    }

    // The spline's ends: the missing outer points mirror the last inner step.
    Balancebox curved(FONT_STD);
    Points bent = filled(0);
    bent[0] = 40;
    bent[1] = 10;
    load(curved, bent);
    // -5500 is the middle of the first segment, t = 0.5. The point before it does not exist and is
    // mirrored: 40 + (40 - 10) = 70. The points enter the spline multiplied by 40, and the result
    // is divided by 40 again.
    curved.setPoint(-5500);
    EXPECT_EQ(curved.markerValue, int(getCatmul(0.5f, 40 * 70, 40 * 40, 40 * 10, 0) / 40));
    signed char out[Balancebox::POINTS];
    // Halves round away from zero on both sides; plain truncation would give 7 and -7.
    curved.points[3] = 7.5f;
    curved.points[4] = -7.5f;
    curved.getValues(out);
    EXPECT_EQ(out[3], 8);
    EXPECT_EQ(out[4], -8);
}

// Draws one box through the form manager and keeps the frame, with helpers that read pixels in the
// box's own coordinates.
struct Drawn {
    Harness h;
    Screen* screen = new Screen();
    KeyedBalancebox* box = new KeyedBalancebox();
    QImage frame;
    int b = 0;

    Drawn(const Points& p, short input, const char* script, bool focusable = true)
    {
        load(*box, p);
        // The input is set before the script runs, because Enter in follow mode selects the point
        // nearest to it.
        box->setPoint(input);
        box->disableFocus(!focusable);
        screen->addComponent(box);
        widgetscreen::runScript(h, screen, script);
        frame = h.frame();
        // The graph's width, made odd: the space left is rounded down to an even number, then one
        // is taken off. A drawn width of 300 gives 291, 290 and finally 289.
        b = ((box->drawnW - 9) & ~1) - 1;
    }
    // Reads a pixel relative to the graph's upper left corner; the mask drops the alpha byte so
    // that the colour compares with the role colours.
    uint32_t graph(int x, int y) const
    {
        return frame.pixel(box->drawnX + 5 + x, box->drawnY + 10 + y) & 0xFFFFFFu;
    }
    // Counts from the middle point outwards and multiplies before dividing, so the steps do not
    // add up a rounding error and both halves are symmetric.
    int pointX(int i) const { return 5 + b / 2 + (i - 6) * b / 12; }
    // The x given here already contains the left margin, and y starts 5 pixels higher than in
    // graph(). The centre line is therefore y = 45 here and y = 40 there.
    uint32_t point(int x, int y) const
    {
        return frame.pixel(box->drawnX + x, box->drawnY + 5 + y) & 0xFFFFFFu;
    }
};

TEST(Balancebox, DrawsGraphLineMarkerPointsAndScale)
{
    Points p = filled(0);
    p[2] = 50;
    // Input 3000 is point 6 + 3 = 9. With follow off, six Esc walk back to point 3, so the marker
    // and the selected point are well apart.
    Drawn d(p, 3000, "E 2 XXXXXX");  // the input selects point 9; back to point 3 without follow
    EXPECT_TRUE(d.h.saveFrame("balancebox_point4"));
    ASSERT_GT(d.b, 100);
    const uint32_t bg = widgetscreen::roleRgb(COLOR_BACKGROUND);
    EXPECT_EQ(d.box->selected, 3);

    // Frame and the 49-point line, built once.
    EXPECT_EQ(d.graph(0, 0), widgetscreen::roleRgb(COLOR_TEXT));
    EXPECT_EQ(d.graph(d.b - 1, 79), widgetscreen::roleRgb(COLOR_TEXT));
    const Vector<Point>& line = d.box->line()->points();
    // Four steps for each of the 12 segments plus the end point make 49, so line point 8 is curve
    // point 2.
    ASSERT_EQ(line.count, 49);
    // The segment width is cut to whole pixels before it is quartered; dividing as floats would
    // give slightly different x values.
    const float dx = float(d.b / 12) * 0.25f;
    EXPECT_FLOAT_EQ(line[8].x, 8 * dx);
    // The graph is 80 pixels high for -100 to 100, with zero at 40: 40 - 50 * 80 / 200 = 20.
    EXPECT_FLOAT_EQ(line[8].y, 20.0f);  // point 2 at 50 %
    EXPECT_FLOAT_EQ(line[9].y, 40.0f - 80.0f * d.box->spline(2, 0.25f, 1.0f) / 200.0f);
    EXPECT_FLOAT_EQ(line[48].x, 48 * dx);
    EXPECT_EQ(d.box->line()->outlineBuilds(), 1u);
    // Where the curve is flat it lies on the centre line, two pixels wide.
    const int flatX = 10 * (d.b / 12) + d.b / 24;  // between points 10 and 11
    EXPECT_EQ(d.graph(flatX, 39), widgetscreen::curveLineOver(bg));
    EXPECT_EQ(d.graph(flatX, 41), bg);
    EXPECT_EQ(d.graph(flatX, 37), bg);

    // Marker at input 3000: x = b/2 + b/4, on the centre line, under point 9 (drawn after it): the
    // square hides the line, the cross reaches out in role 2.
    const int mx = d.b / 2 + 3000 * d.b / 12000;
    EXPECT_EQ(d.graph(mx - 3, 42), bg);
    EXPECT_EQ(d.graph(mx + 3, 38), bg);
    EXPECT_EQ(d.graph(mx + 9, 40), widgetscreen::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(d.graph(mx, 40 - 9), widgetscreen::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(d.graph(mx, 40 + 9), widgetscreen::roleRgb(COLOR_FOCUS));

    // Point 3 selected (a role-8 square), point 2 at 50 % framed in role 2.
    EXPECT_EQ(d.point(d.pointX(3) + 3, 45 + 3), widgetscreen::roleRgb(COLOR_ALERT));
    EXPECT_EQ(d.point(d.pointX(3), 45), bg);
    EXPECT_EQ(d.point(d.pointX(2) - 2, 25), widgetscreen::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(d.point(d.pointX(2), 25), bg);

    // Scale: the labels under points 2, 4, 6, 8, 10.
    const Font_Enum f = Font::getFont(3);
    const char* labels[] = {"-100", "-50", "0", "50", "100"};
    // Label k belongs to point 2 + 2k and is centred under it, so "0" stands below point 6. The
    // ink comparison must find no differing pixel.
    for (int k = 0; k < 5; ++k) {
        const std::string text = std::string(labels[k]) + Locale::get(26)->text;
        const int x = d.pointX(2 + 2 * k) - Font::getTextWidth(f, text.c_str()) / 2;
        EXPECT_EQ(Harness::inkMismatch(d.frame, d.box->drawnX + x, d.box->drawnY + 70, text.c_str(), f,
                                       GetColor(COLOR_TEXT), bg),
                  0)
            << text;
    }
}

TEST(Balancebox, UnfocusableShowsOnlyFrameAndCentreLine)
{
    // All points are at 30, so a curve drawn by mistake would lie at y = 28, clear of the centre
    // line at 40.
    Drawn d(filled(30), 0, "", false);
    EXPECT_TRUE(d.h.saveFrame("balancebox_unfocusable"));
    int other = 0;
    // Counts the pixels that have neither the background nor the text colour; a curve, marker or
    // point would add some. The limit of 480 keeps the reads inside the frame if the box reaches
    // past it.
    for (int y = d.box->drawnY; y < d.box->drawnY + 100; ++y)
        for (int x = d.box->drawnX; x < d.box->drawnX + d.box->drawnW && x < 480; ++x) {
            const uint32_t p = d.frame.pixel(x, y) & 0xFFFFFFu;
            other += p != widgetscreen::roleRgb(COLOR_BACKGROUND) && p != widgetscreen::roleRgb(COLOR_TEXT);
        }
    EXPECT_EQ(other, 0);
    // An empty box would also pass the count above, so one pixel of the centre line is checked as
    // well.
    EXPECT_EQ(d.graph(d.b / 3, 40), widgetscreen::roleRgb(COLOR_TEXT));
}

}  // namespace

}  // namespace test_balancebox
