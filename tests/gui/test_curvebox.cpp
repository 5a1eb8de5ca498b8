// The curve editor and its small preview: types and their stored copy, keys through the form
// manager on virtual time, and the graph, curve line, marker, points and texts on the drawn frame.

#include "formharness.h"
#include "gui/curvebox.h"
#include "gui/font.h"
#include "gui/poly.h"
#include "gui/theme.h"
#include "runtime/localecpp.h"
#include "runtime/utils.h"
#include "testcomponents.h"
#include "widgetscreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_curvebox {

using formharness::Harness;
using widgetscreen::Recorded;
using widgetscreen::Screen;

namespace {

// Records whether each key (not its release) was used.

class KeyedCurvebox : public widgetscreen::Keyed<Curvebox> {
public:
    KeyedCurvebox() : widgetscreen::Keyed<Curvebox>(FONT_STD) {}
};

// Nine slots are passed for each axis, of which a 5-point curve uses the first five. The trailing
// zeros are padding that shows up when a type with more points reads the same arrays.
const signed char FIVE_X[9] = {-100, -50, 0, 50, 100, 0, 0, 0, 0};
// Equal to FIVE_X entry by entry, so the curve is the straight line y = x, and one expected list
// can serve for both axes.
const signed char FIVE_Y[9] = {-100, -50, 0, 50, 100, 0, 0, 0, 0};

// A fully covered pixel of the curve line (role 10 at opacity 0.8) over `under` (0xRRGGBB).

TEST(Curvebox, KeysThroughTheFormManager)
{
    // One script and the state it must leave behind. Each row starts from the straight 5-point
    // curve with no point selected.
    struct Case {
        const char* what;
        // E is Enter, X is Esc, 1 to 4 are F1 to F4, M is Menu, U and D are Up and Down, and +
        // holds the key before it. Spaces only group the keys: "EEE X" yields four digits in
        // `used`.
        const char* script;
        // Zero-based, with -1 for no selection. "EEE X" goes -1, 0, 1, 2 and back to 1.
        int selected;
        std::vector<int> x, y;  // the five points afterwards
        // The value 25 is a marker rather than an exact count: it selects the range check for held
        // keys below.
        int callbacks;
        // One digit per key in script order, 1 for used and 0 for not used. nullptr skips the
        // check, because the number of repeats of a held key is not fixed by the script.
        const char* used;
        bool coarse;
    };
    const std::vector<int> X = {-100, -50, 0, 50, 100};
    // Coarse steps are 10 and fine steps 1. In "EE M 11111 1" point 2 goes from x = -50 to -100 in
    // five presses. The sixth meets the x of point 1 and changes nothing, yet counts as used,
    // which gives five callbacks but nine digits.
    const Case cases[] = {
        {"Enter walks the points, Esc walks back", "EEE X", 1, X, X, 0, "1111", false},
        {"Enter at the last point leaves", "EEEEE E", -1, X, X, 0, "111111", false},
        {"Esc at the first point leaves", "E X", -1, X, X, 0, "11", false},
        {"Esc with no point selected is not used", "X", -1, X, X, 0, "0", false},
        {"F1 on the first point does nothing but is used", "E 1", 0, X, X, 0, "11", false},
        {"F2 on the last point does nothing but is used", "EEEEE 2", 4, X, X, 0, "111111", false},
        {"soft keys and Menu without a point are not used", "1 2 3 4 M", -1, X, X, 0, "00000", false},
        {"F1 in coarse steps stops at the point before",
         "EE M 11111 1",
         1,
         {-100, -100, 0, 50, 100},
         X,
         5,
         "111111111",
         true},
        {"F2 stops at the point after", "EE M 22222 2", 1, {-100, 0, 0, 50, 100}, X, 5, "111111111", true},
        {"F3 and Down lower y by one", "EEE 3 D", 2, X, {-100, -50, -2, 50, 100}, 2, "11111", false},
        {"F4 and Up in coarse steps", "EEE M 4 U", 2, X, {-100, -50, 20, 50, 100}, 2, "111111", true},
        {"y stops at -125", "E D+", 0, X, {-125, -50, 0, 50, 100}, 25, nullptr, false},
        {"y stops at 125 (held: the step grows)",
         "EEEEE 4+",
         4,
         X,
         {-100, -50, 0, 50, 125},
         25,
         nullptr,
         false},
        {"leaving clears coarse steps", "E M X", -1, X, X, 0, "111", false},
    };
    for (const Case& c : cases) {
        Harness h;
        Screen* screen = new Screen();
        KeyedCurvebox* box = new KeyedCurvebox();
        // The points are loaded before the log listens, so the count holds only what the script
        // causes.
        box->setValues(CURVE_5_POINT, FIVE_X, FIVE_Y);
        screen->addComponent(box);
        CallbackLog log;
        log.listen(box);
        widgetscreen::runScript(h, screen, c.script);

        EXPECT_EQ(box->selected, c.selected) << c.what;
        // All five points are compared, not just the edited one, so a key that moved a neighbour
        // would fail here.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(box->x[i], c.x[i]) << c.what << ": x" << i;
            EXPECT_EQ(box->y[i], c.y[i]) << c.what << ": y" << i;
        }
        // The travel is 25 units, from 100 to 125 or from -100 to -125. Fine steps could take 25
        // callbacks and growing steps take fewer, so only a range can be asked for.
        if (c.callbacks == 25) {  // a held key: some callbacks, each one a real change
            EXPECT_GT(log.count(box), 1) << c.what;
            EXPECT_LE(log.count(box), 26) << c.what;
        } else {
            EXPECT_EQ(log.count(box), c.callbacks) << c.what;
        }
        if (c.used) {
            EXPECT_EQ(box->used, c.used) << c.what;
        }
        EXPECT_EQ((box->flags & Curvebox::FLAG_COARSE) != 0, c.coarse) << c.what;
    }
}

// Switches a box from a neutral type to the one under test, with and without reset, and compares
// the point count, the points, the callbacks and the rebuild flag.
TEST(Curvebox, TypesLayOutTheirPointsAndTheStoredCopyComesBack)
{
    struct Case {
        CurveType type;
        // With true the points are laid out afresh for the type. With false the stored copy may
        // supply them, although some types still impose their own shape, as the plus and minus
        // rows show.
        bool reset;
        int count;
        // May list fewer points than `count`, since only the listed ones are compared. The 9-point
        // row without reset checks the first five of nine.
        std::vector<int> x, y;
        int callbacks;
    };
    // From the 5-point curve of FIVE_X/FIVE_Y (stored), limits -100..100.
    const Case cases[] = {
        {CURVE_STANDARD, true, 1, {0}, {0}, 1},
        {CURVE_CONSTANT, false, 1, {-100}, {0}, 0},
        {CURVE_X_POSITIVE, true, 3, {-100, 0, 100}, {0, 0, 100}, 1},
        {CURVE_X_NEGATIVE, false, 3, {-100, -50, 0}, {-100, 0, 0}, 0},
        {CURVE_X_ABS, true, 3, {-100, 0, 100}, {100, 0, 100}, 1},
        {CURVE_PLUS_POSITIVE, false, 4, {-100, 0, 0, 100}, {0, 0, 100, 100}, 1},
        {CURVE_MINUS_NEGATIVE, false, 4, {-100, 0, 0, 100}, {-100, -100, 0, 0}, 1},
        {CURVE_SYMMETRIC, true, 4, {-100, 0, 0, 100}, {-100, -100, 100, 100}, 1},
        {CURVE_3_POINT, true, 3, {-100, 0, 100}, {-100, 0, 100}, 1},
        {CURVE_7_POINT, true, 7, {-100, -67, -34, 0, 33, 66, 100}, {-100, -67, -34, 0, 33, 66, 100}, 1},
        {CURVE_9_POINT,
         true,
         9,
         {-100, -75, -50, -25, 0, 25, 50, 75, 100},
         {-100, -75, -50, -25, 0, 25, 50, 75, 100},
         1},
        {CURVE_9_POINT, false, 9, {-100, -50, 0, 50, 100}, {-100, -50, 0, 50, 100}, 0},
        {CURVE_GYRO, true, 3, {-100, 0, 100}, {-100, 0, 100}, 1},  // keeps the count it had
        {static_cast<CurveType>(13), true, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        Curvebox box(FONT_STD);
        box.setValues(CURVE_5_POINT, FIVE_X, FIVE_Y);
        // This step also explains the gyro row: the three points set up here are the count that
        // CURVE_GYRO keeps.
        box.setType(CURVE_3_POINT, false);  // away from the stored type first
        // The row that tests CURVE_3_POINT needs another starting type, otherwise the call under
        // test would ask for the type already in force.
        if (c.type == CURVE_3_POINT)
            box.setType(CURVE_7_POINT, false);
        // Listening starts after the two preparing calls, so only the last setType can add to the
        // count.
        CallbackLog log;
        log.listen(&box);
        box.setType(c.type, c.reset);
        const std::string what = "type " + std::to_string(c.type) + (c.reset ? " with reset" : "");
        EXPECT_EQ(box.count, c.count) << what;
        for (size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_EQ(box.x[i], c.x[i]) << what << ": x" << i;
            EXPECT_EQ(box.y[i], c.y[i]) << what << ": y" << i;
        }
        EXPECT_EQ(log.count(&box), c.callbacks) << what;
        // The flag is expected in each row, including type 13, which ends with no points and no
        // callback.
        EXPECT_TRUE(box.flags & Curvebox::FLAG_REBUILD) << what;
    }

    // Even spreading over other limits uses the integer formula, the middle point set last.
    Curvebox spread(FONT_STD);
    // The limits must be in place before setType, which spreads the points between them.
    spread.setXLimits(-30, 100);
    spread.setType(CURVE_5_POINT, true);
    // Each value is -30 + 130 * i / 4 in integer arithmetic: 130 / 4 gives 32 and so 2, 390 / 4
    // gives 97 and so 67. The middle point is halfway between the limits, (-30 + 100) / 2 = 35.
    const int expected[5] = {-30, 2, 35, 67, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(spread.x[i], expected[i]) << i;
}

TEST(Curvebox, EditedPointsReturnWithTheirType)
{
    Harness h;
    Screen* screen = new Screen();
    KeyedCurvebox* box = new KeyedCurvebox();
    box->setValues(CURVE_5_POINT, FIVE_X, FIVE_Y);
    screen->addComponent(box);
    widgetscreen::runScript(h, screen, "EE UU");  // point 2's y to -48
    // Two fine steps up from -50. If the edit did not happen, the later comparison would prove
    // nothing, so the test stops here.
    ASSERT_EQ(box->y[1], -48);

    // The reset replaces the live points with seven evenly spread ones, so the edit can survive
    // only in the stored copy.
    box->setType(CURVE_7_POINT, true);
    EXPECT_EQ(box->count, 7);
    box->setType(CURVE_5_POINT, false);
    EXPECT_EQ(box->count, 5);
    // Getting -48 and not the loaded -50 shows that key edits reach the stored copy as well as
    // values passed to setValues.
    EXPECT_EQ(box->y[1], -48);

    // A gyro curve kept as the stored copy comes back with three points.
    Curvebox gyro(FONT_STD);
    const signed char gx[9] = {-100, -20, 100, 0, 0, 0, 0, 0, 0}, gy[9] = {10, 20, 30, 0, 0, 0, 0, 0, 0};
    gyro.setValues(CURVE_GYRO, gx, gy);
    // Leaves nine points in the box. Merely keeping the current count, as CURVE_GYRO does when it
    // is not the stored type, would then give 9 instead of the expected 3.
    gyro.setType(CURVE_9_POINT, true);
    gyro.setType(CURVE_GYRO, false);
    EXPECT_EQ(gyro.count, 3);
    // An even spread would put 0 in the middle, so 20 can only come from the stored values.
    EXPECT_EQ(gyro.y[1], 20);

    // setValues with fewer points than the selection drops the selection.
    box->selected = 4;
    // Index 4 is the fifth point, and a 3-point curve ends at index 2.
    box->setValues(CURVE_3_POINT, FIVE_X, FIVE_Y);
    EXPECT_EQ(box->selected, -1);
    CurveType t;
    signed char xs[9] = {}, ys[9] = {};
    box->getValues(&t, xs, ys);
    EXPECT_EQ(t, CURVE_3_POINT);
    EXPECT_EQ(xs[2], 0);
    EXPECT_EQ(ys[2], 0);
}

TEST(Curvebox, MarkerPositionFromInputAndOutput)
{
    struct Case {
        int xmin, xmax;
        short input, output;
        // Pixels inside the graph, 0 to 150 on both axes with y growing downwards. Output 1000 of
        // 4000 is a quarter of the upper half: 75 - 18.75 = 56.25, expected as 57. Input 2000
        // gives 75 + 37.5, expected as 112.
        int mx, my;
    };
    // With limits 0..100 the input 2000 means x = 50, the middle of the graph. With both limits at
    // 50 only the left edge remains: -50 * 0.75 = -37.5, cut to -37.
    const Case cases[] = {
        {-100, 100, 0, 0, 75, 75},        {-100, 100, 4000, 4000, 150, 0}, {-100, 100, -4000, -4000, 0, 150},
        {-100, 100, 2000, 1000, 112, 57}, {0, 100, 2000, 0, 75, 75},       {0, 100, 0, -53, 0, 76},
        {50, 50, 3000, 0, -37, 75},  // no x span: the input has no place, only the left edge counts
    };
    for (const Case& c : cases) {
        Curvebox box(FONT_STD);
        // Set before setPoint, so that the marker is worked out against this row's limits.
        box.setXLimits(short(c.xmin), short(c.xmax));
        box.setPoint(c.input, c.output);
        EXPECT_EQ(box.markerX, c.mx) << c.input << " " << c.xmin << ".." << c.xmax;
        EXPECT_EQ(box.markerY, c.my) << c.output;
    }
}

// The graph of a 5-point straight curve with point 2 selected and the marker at (2000, 1000).
struct Drawn {
    // Members are initialised in the order of declaration, so the harness exists before the screen
    // and the box are created.
    Harness h;
    Screen* screen = new Screen();
    KeyedCurvebox* box = new KeyedCurvebox();
    QImage frame;
    int gx = 0, gy = 0;  // the graph's top-left corner on the screen

    // `setup` runs after the default curve and marker, so it can override them, and before the box
    // joins the screen, so the script already works on the changed box. The frame is fetched once,
    // after the script.
    explicit Drawn(const char* script, const std::function<void(Curvebox&)>& setup = nullptr)
    {
        box->setValues(CURVE_5_POINT, FIVE_X, FIVE_Y);
        box->setPoint(2000, 1000);
        if (setup)
            setup(*box);
        screen->addComponent(box);
        widgetscreen::runScript(h, screen, script);
        frame = h.frame();
        // The graph begins 90 pixels right of and 20 below the widget's own corner.
        gx = box->drawnX + 90;
        gy = box->drawnY + 20;
    }
    // Masks off the alpha byte so that the result compares directly with 0xRRGGBB role colours.
    uint32_t at(int x, int y) const { return frame.pixel(x, y) & 0xFFFFFFu; }
    uint32_t graph(int x, int y) const { return at(gx + x, gy + y); }
    // The origin lies 5 pixels left of and above the graph. The centre of point 2 is therefore
    // (43, 117) here and (38, 112) in graph coordinates.
    uint32_t point(int x, int y) const { return at(box->drawnX + 85 + x, box->drawnY + 15 + y); }
    int text(int x, int y, const char* t, Font_Enum f) const
    {
        // The result counts differing pixels, so callers expect 0 for text drawn exactly at this
        // place in this font.
        return Harness::inkMismatch(frame, box->drawnX + x, box->drawnY + y, t, f, GetColor(COLOR_TEXT),
                                    widgetscreen::roleRgb(COLOR_BACKGROUND));
    }
};

TEST(Curvebox, DrawsGraphLineMarkerPointsAndTexts)
{
    Drawn d("EE");
    EXPECT_TRUE(d.h.saveFrame("curvebox_point2"));
    // Each pixel position below is relative to drawnX, so a negative value would make the
    // remaining checks meaningless.
    ASSERT_GE(d.box->drawnX, 0);
    const uint32_t bg = widgetscreen::roleRgb(COLOR_BACKGROUND);

    // Frame, axes.
    EXPECT_EQ(d.graph(0, 0), widgetscreen::roleRgb(COLOR_TEXT));
    // The opposite corner of the frame, which makes the graph 151 pixels wide and high, with its
    // axes through 75.
    EXPECT_EQ(d.graph(150, 150), widgetscreen::roleRgb(COLOR_TEXT));
    EXPECT_EQ(d.graph(20, 75), 0x777777u);
    EXPECT_EQ(d.graph(75, 130), 0x777777u);
    EXPECT_EQ(d.graph(20, 30), bg);
    // The straight curve y = x runs along the diagonal: pixels on it fully covered, beside it not.
    for (int x : {20, 55, 95, 130}) {
        // In graph pixels the line is y = 150 - x. At the pixel centre x + 0.5 this is 149.5 - x,
        // the centre of row 149 - x. The columns chosen stay clear of the point squares near 38,
        // 75 and 112.
        EXPECT_EQ(d.graph(x, 149 - x), widgetscreen::curveLineOver(bg)) << x;
        EXPECT_EQ(d.graph(x, 149 - x - 4), bg) << x;
        EXPECT_EQ(d.graph(x, 149 - x + 4), bg) << x;
    }
    // Marker at (112, 57): a background square, the cross and ring in role 10.
    EXPECT_EQ(d.graph(112 + 2, 57 + 2), bg);
    EXPECT_EQ(d.graph(112 + 7, 57), widgetscreen::roleRgb(COLOR_EDIT));
    EXPECT_EQ(d.graph(112, 57 - 8), widgetscreen::roleRgb(COLOR_EDIT));
    // Point 2 (-50, -50) selected: a role-8 square with a dark centre; point 4 (50, 50) framed.
    EXPECT_EQ(d.point(43 + 3, 117 + 3), widgetscreen::roleRgb(COLOR_ALERT));
    EXPECT_EQ(d.point(43, 117), bg);
    EXPECT_EQ(d.point(117 - 2, 43), widgetscreen::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(d.point(117, 43), bg);
    // Texts.
    const Font_Enum small = Font::getFont(0);
    std::string title = std::string(Locale::get(167)->text) + " 2";
    // The number is dropped when the title would exceed seven bytes. size() counts bytes, so a
    // translated word with multi-byte letters reaches the limit sooner.
    if (title.size() > 7)
        title = Locale::get(167)->text;
    EXPECT_EQ(d.text(10, 20, title.c_str(), Font::getFont(1)), 0);
    EXPECT_EQ(d.text(40, 45, Locale::get(151)->text, small), 0);
    EXPECT_EQ(d.text(32, 105, Locale::get(152)->text, small), 0);
    // Numbers are right-aligned to four characters, hence the leading space. Both texts read the
    // same because point 2 has x = y = -50.
    const std::string minus50 = std::string(" -50") + Locale::get(26)->text;
    EXPECT_EQ(d.text(16, 66, minus50.c_str(), small), 0);
    EXPECT_EQ(d.text(16, 126, minus50.c_str(), small), 0);
    // The line was built once and stroked again on every later redraw.
    EXPECT_EQ(d.box->line()->outlineBuilds(), 1u);
}

TEST(Curvebox, TextsAndLookByState)
{
    const std::string pc = Locale::get(26)->text;
    const std::string none = std::string("  ") + Locale::get(25)->text;
    struct Case {
        const char* what;
        const char* script;
        std::function<void(Curvebox&)> setup;
        std::string title, xText, yText;
        bool focusFrame;
    };
    const std::string point = Locale::get(167)->text;
    // Throttle shows (value + 100) / 2. In the last row x = 0 gives 50, and y, raised from 0 to 3
    // by three Up keys, gives 103 / 2 = 51.
    const Case cases[] = {
        {"no point selected: dashes and the focus frame", "", nullptr, point + " -", none, none, true},
        {"throttle: -100 shows 0 %, 100 shows 100 %", "E", [](Curvebox& b) { b.setThrottle(true); },
         point + " 1", "   0" + pc, "   0" + pc, false},
        {"throttle at the last point", "EEEEE", [](Curvebox& b) { b.setThrottle(true); }, point + " 5",
         " 100" + pc, " 100" + pc, false},
        {"throttle halves toward zero", "EEE UUU", [](Curvebox& b) { b.setThrottle(true); }, point + " 3",
         "  50" + pc, "  51" + pc, false},
    };
    for (const Case& c : cases) {
        Drawn d(c.script, c.setup);
        const Font_Enum small = Font::getFont(0);
        // Same seven-byte rule as for the drawn title: the word alone when word and number do not
        // fit.
        const std::string title = c.title.size() > 7 ? point : c.title;
        EXPECT_EQ(d.text(10, 20, title.c_str(), Font::getFont(1)), 0) << c.what;
        EXPECT_EQ(d.text(16, 66, c.xText.c_str(), small), 0) << c.what;
        EXPECT_EQ(d.text(16, 126, c.yText.c_str(), small), 0) << c.what;
        // Comparing the match with `focusFrame` tests both ways: the frame must be there with no
        // point selected and must be gone once a point is selected.
        EXPECT_EQ(d.at(d.box->drawnX + 1, d.box->drawnY + 100) == widgetscreen::roleRgb(COLOR_FOCUS),
                  c.focusFrame)
            << c.what;
    }
}

TEST(Curvebox, UnfocusableShowsOnlyFrameAndAxes)
{
    Harness h;
    Screen* screen = new Screen();
    Recorded<Curvebox>* box = new Recorded<Curvebox>(FONT_STD);
    box->setValues(CURVE_5_POINT, FIVE_X, FIVE_Y);
    box->disableFocus(true);
    screen->addComponent(box);
    widgetscreen::runScript(h, screen, "");
    EXPECT_TRUE(h.saveFrame("curvebox_unfocusable"));
    const QImage f = h.frame();
    // The colours of frame, axes and background. A curve line, marker or point square would bring
    // in other role colours or blended shades.
    const uint32_t allowed[]
        = {widgetscreen::roleRgb(COLOR_BACKGROUND), widgetscreen::roleRgb(COLOR_TEXT), 0x777777u};
    int other = 0;
    // Columns stop at 480, the width of the screen, even if the widget reaches further.
    for (int y = box->drawnY; y < box->drawnY + 190; ++y)
        for (int x = box->drawnX; x < box->drawnX + box->drawnW && x < 480; ++x) {
            const uint32_t p = f.pixel(x, y) & 0xFFFFFFu;
            other += p != allowed[0] && p != allowed[1] && p != allowed[2];
        }
    EXPECT_EQ(other, 0);
    // A point on the vertical axis. Without this check a widget that drew nothing at all would
    // also pass the count above.
    EXPECT_EQ(f.pixel(box->drawnX + 90 + 75, box->drawnY + 20 + 10) & 0xFFFFFFu, 0x777777u);
}

TEST(Curvebox, CurveLineShapes)
{
    struct Case {
        const char* what;
        CurveType type;
        std::vector<int> x, y;
        bool smooth;
        std::vector<Point> expected;  // first, second and last points of the line; empty: none
        unsigned count;
    };
    // A value v lies at pixel 75 - 0.75 * v, so 50 gives 37.5. The shifted diagonal y = x + 20
    // runs from -80 to 120, that is from 135 to -15: it leaves the graph and its points are not
    // cut. Smoothing gives 4 * 8 + 1 = 33 points for five and 8 * 8 + 1 = 65 for nine. The first
    // segment uses -100 as the value before the curve, mirrored from 0 and 100.
    const Case cases[] = {
        {"constant", CURVE_CONSTANT, {0}, {50}, false, {{0, 37.5f}, {150, 37.5f}, {150, 37.5f}}, 2},
        {"shifted diagonal", CURVE_STANDARD, {0}, {20}, false, {{0, 135}, {150, -15}, {150, -15}}, 2},
        {"straight points",
         CURVE_5_POINT,
         {-100, -50, 0, 50, 100},
         {0, 100, 0, -100, 0},
         false,
         {{0, 75}, {37.5f, 0}, {150, 75}},
         5},
        {"smoothed: 8 per segment and the last",
         CURVE_5_POINT,
         {-100, -50, 0, 50, 100},
         {0, 100, 0, -100, 0},
         true,
         {{0, 75}, {37.5f / 8, 75 - 0.75f * getCatmul(0.125f, -100, 0, 100, 0)}, {150, 75}},
         33},
        {"smoothed 9 points: 65",
         CURVE_9_POINT,
         {-100, -75, -50, -25, 0, 25, 50, 75, 100},
         {0, 10, 20, 30, 40, 50, 60, 70, 80},
         true,
         {{0, 75}, {18.75f / 8, 75 - 0.75f * 1.25f}, {150, 15}},
         65},
    };
    for (const Case& c : cases) {
        // The lambda replaces the default straight curve before the box is shown, so the line
        // examined belongs to this row's values.
        Drawn d("", [&](Curvebox& b) {
            signed char xs[9] = {}, ys[9] = {};
            for (size_t i = 0; i < c.x.size(); ++i) {
                xs[i] = static_cast<signed char>(c.x[i]);
                ys[i] = static_cast<signed char>(c.y[i]);
            }
            b.setValues(c.type, xs, ys);
            b.setSmooth(c.smooth);
        });
        const Vector<Point>& pts = d.box->line()->points();
        // The indexing below needs at least two points, so a wrong count ends the test instead of
        // reading past the list.
        ASSERT_EQ(pts.count, c.count) << c.what;
        // For a two-point line the second and the last point are the same, which is why those rows
        // list it twice.
        const Point got[3] = {pts[0], pts[1], pts[pts.count - 1]};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-3) << c.what << " point " << i;
            EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-3) << c.what << " point " << i;
        }
    }
}

TEST(CurveSmallbox, CountsByTypeAndDrawsThePreview)
{
    struct Case {
        CurveType type;
        int count;
    };
    // The order matters because one box goes through all rows: CURVE_GYRO reports 9 only because
    // the 9-point row comes just before it.
    const Case counts[] = {{CURVE_STANDARD, 0},
                           {CURVE_CONSTANT, 1},
                           {CURVE_X_ABS, 3},
                           {CURVE_3_POINT, 3},
                           {CURVE_SYMMETRIC, 4},
                           {CURVE_5_POINT, 5},
                           {CURVE_7_POINT, 7},
                           {CURVE_9_POINT, 9},
                           {CURVE_GYRO, 9},  // keeps the previous curve's count
                           {static_cast<CurveType>(20), 0}};
    CurveSmallbox kept(FONT_STD);
    signed char xs[9] = {}, ys[9] = {};
    for (const Case& c : counts) {
        // setValues takes the type by pointer, so the const table entry is copied into a local
        // variable first.
        CurveType t = c.type;
        kept.setValues(&t, xs, ys);
        EXPECT_EQ(kept.count, c.count) << c.type;
    }

    // A new preview given type 12 has no points: only the frame and the diagonal.
    struct Look {
        const char* what;
        CurveType type;
        bool line;  // role-10 pixels
    };
    const Look looks[]
        = {{"type 12 on a new preview", CURVE_GYRO, false}, {"five points", CURVE_5_POINT, true}};
    for (const Look& look : looks) {
        Harness h;
        Screen* screen = new Screen();
        Recorded<CurveSmallbox>* box = new Recorded<CurveSmallbox>(FONT_STD);
        box->fixedHeight = 40;
        CurveType t = look.type;
        signed char px[9] = {-100, -50, 0, 50, 100}, py[9] = {-100, 0, 100, 0, -100};
        box->setValues(&t, px, py);
        screen->addComponent(box);
        CallbackLog log;
        log.listen(box);
        // Enter on the focused preview reports one callback. It has no points to walk through as
        // the full editor does.
        widgetscreen::runScript(h, screen, "E");
        EXPECT_EQ(log.count(box), 1) << look.what;
        EXPECT_TRUE(h.saveFrame(std::string("curvesmallbox_") + (look.line ? "points" : "empty")));
        const QImage f = h.frame();
        int edit = 0, text = 0;
        for (int y = box->drawnY; y < box->drawnY + box->drawnH; ++y)
            for (int x = box->drawnX; x < box->drawnX + box->drawnW && x < 480; ++x) {
                const uint32_t p = f.pixel(x, y) & 0xFFFFFFu;
                // Only exact colour matches count, so blended edge pixels are left out and the
                // test needs just some fully covered pixels of the line.
                edit += p == widgetscreen::roleRgb(COLOR_EDIT);
                text += p == widgetscreen::roleRgb(COLOR_TEXT);
            }
        EXPECT_EQ(edit > 0, look.line) << look.what;
        EXPECT_GT(text, 60) << look.what;  // the frame (and the diagonal)
    }
}

}  // namespace

}  // namespace test_curvebox
