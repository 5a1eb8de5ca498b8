// The curve editors and the bar chart end to end through orva-hostdriver: a temporary user-data
// folder seeded with a model file and a Config.jsn, the test screen "curves" in place of the main
// screen, keys into the real window. On the frames the curve line runs in role 10 along the
// edited points, with the marker, the selected point and its texts; the balance curve's point
// follows the input and bends; the chart shows its labels and bars.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "formharness.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "widgetscreen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

namespace test_curvescreen {

namespace {

using driverrun::keys;

int count(const QImage& f, int x0, int y0, int x1, int y1, uint32_t colour)
{
    return formharness::Harness::matching(f, x0, y0, x1 - x0, y1 - y0, colour);
}

// The top-left corner of the curve editor's graph: the first run of 140 pixels of the frame
// colour (the last point's mark covers the top row's end) with the left edge going down from it.
bool findGraph(const QImage& f, uint32_t frameColour, int* gx, int* gy)
{
    for (int y = 40; y < f.height(); ++y) {
        int run = 0;
        for (int x = 0; x < f.width(); ++x) {
            run = (f.pixel(x, y) & 0xFFFFFFu) == frameColour ? run + 1 : 0;
            if (run == 140 && count(f, x - 139, y, x - 138, y + 140, frameColour) == 140) {
                *gx = x - 139;
                *gy = y;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TEST(CurveScreenEndToEnd, KeysSelectAndMovePointsOnTheDrawnFrame)
{
    // Point 2 of the curve: y up by 2, x left by 3. Then out of the curve, on to the balance
    // curve (Up moves the focus on): Enter selects the point at the input (6 at input 0), Up raises
    // it and bends the rest.
    const QString script = keys({"Enter", "Enter", "Up", "Up", "1", "1", "1"}) + "png %DIR%/curve.png; "
        + keys({"Esc", "Esc", "Up", "Enter", "Up", "Up", "Up"}) + "png %DIR%/balance.png";
    const driverrun::DriverRun run("en", "curves", script);
    run.keepForReview("curvescreen", {"curve.png", "balance.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    const uint32_t bg = widgetscreen::roleRgb(COLOR_BACKGROUND);
    const uint32_t text = widgetscreen::roleRgb(COLOR_TEXT);
    const QImage curve = run.frame("curve.png");
    int gx = 0, gy = 0;
    ASSERT_TRUE(findGraph(curve, text, &gx, &gy));
    auto graph = [&](const QImage& f, int x, int y) { return f.pixel(gx + x, gy + y) & 0xFFFFFFu; };

    // The line: point 2 moved from (-50, -50) to (-53, -48), so the first segment runs from
    // (0, 150) to (35.25, 111); the rest is the diagonal. Pixels centred on it are fully covered.
    const uint32_t line = widgetscreen::curveLineOver(bg);
    for (int x : {95, 130})
        EXPECT_EQ(graph(curve, x, 149 - x), line) << x;
    EXPECT_EQ(graph(curve, 20, 127), line);  // on the first segment, y = 150 - 1.106 x
    EXPECT_EQ(graph(curve, 30, 116), line);
    EXPECT_EQ(graph(curve, 30, 121), bg);  // the straight diagonal would cover this one
    // Marker at input 2000, output 1000: the cross in role 10.
    EXPECT_EQ(graph(curve, 112 + 7, 57), widgetscreen::roleRgb(COLOR_EDIT));
    EXPECT_EQ(graph(curve, 112 + 2, 57 + 2), bg);
    // The selected point at (-53, -48): points x = 5 + 75 - 39, y = 80 + 36 (graph less 5).
    EXPECT_EQ(graph(curve, 36 + 3, 111 + 3), widgetscreen::roleRgb(COLOR_ALERT));
    // Texts: the point number and its values, relative to the widget (graph less 90, 20).
    const Font_Enum small = Font::getFont(0);
    const std::string point = std::string(Locale::get(167)->text) + " 2";
    const std::string x = std::string(" -53") + Locale::get(26)->text,
                      y = std::string(" -48") + Locale::get(26)->text;
    EXPECT_EQ(formharness::Harness::inkMismatch(curve, gx - 80, gy, point.c_str(), Font::getFont(1),
                                                GetColor(COLOR_TEXT), bg),
              0);
    EXPECT_EQ(formharness::Harness::inkMismatch(curve, gx - 74, gy + 46, x.c_str(), small,
                                                GetColor(COLOR_TEXT), bg),
              0);
    EXPECT_EQ(formharness::Harness::inkMismatch(curve, gx - 74, gy + 106, y.c_str(), small,
                                                GetColor(COLOR_TEXT), bg),
              0);

    // The balance curve below the curve editor (which ends 170 pixels under its graph's top): its
    // point at the input selected, the curve editor's selection gone.
    const QImage balance = run.frame("balance.png");
    const uint32_t alert = widgetscreen::roleRgb(COLOR_ALERT);
    const int top = gy + 170;
    EXPECT_EQ(count(balance, 0, 40, 480, top, alert), 0);
    EXPECT_GT(count(balance, 0, top, 480, top + 100, alert), 40);
    // The chart under it: bars and labels, in whatever colour was current.
    const int inked = (top + 100 + 80) * 480 - count(balance, 0, 0, 480, top + 100 + 80, bg);
    EXPECT_GT(inked - ((top + 100) * 480 - count(balance, 0, 0, 480, top + 100, bg)), 1500);
}

}  // namespace test_curvescreen
