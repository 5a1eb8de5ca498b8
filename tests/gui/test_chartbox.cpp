// The bar chart: its range (fixed and automatic), the description's labels and the bars on the
// drawn frame, in the colour its container left current.

#include "formharness.h"
#include "gui/chartbox.h"
#include "gui/font.h"
#include "platform/lcd.h"
#include "runtime/vector.h"
#include "widgetscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_chartbox {

using formharness::Harness;

namespace {

constexpr uint32_t INK = 0xFF2020C0;  // 0xAABBGGRR: the container's colour
constexpr uint32_t INK_RGB = 0xC02020;

// A chart whose container leaves INK current, as the device page does with its text colour.
class TintedChart : public widgetscreen::Recorded<Chartbox> {
public:
    TintedChart(const char* description, unsigned char count, short height)
        : widgetscreen::Recorded<Chartbox>(String(description), count, short(300), height, FONT_STD)
    {
    }
    void printComponent(DisplayAdapter* adapter, bool selected) override
    {
        Current_Color = INK;
        Recorded<Chartbox>::printComponent(adapter, selected);
    }
};

struct Shown {
    Harness h;
    widgetscreen::Screen* screen = new widgetscreen::Screen();
    TintedChart* chart;
    QImage frame;
    int fh = Font::getFontHeight(FONT_STD);

    Shown(const char* description, std::vector<short> values, short min, short max, short height = 150)
        : chart(new TintedChart(description, static_cast<unsigned char>(values.size()), height))
    {
        chart->setRange(min, max);
        for (size_t i = 0; i < values.size(); ++i)
            chart->updateValueData(static_cast<unsigned char>(i), values[i]);
        screen->addComponent(chart);
        widgetscreen::runScript(h, screen, "");
        frame = h.frame();
    }
    uint32_t at(int x, int y) const { return frame.pixel(chart->drawnX + x, chart->drawnY + y) & 0xFFFFFFu; }
    int chartHeight() const { return chart->height - fh - 4; }
    int chartWidth() const { return chart->drawnW - Chartbox::LABEL_WIDTH; }
    uint32_t bar(int x, int y) const { return at(Chartbox::LABEL_WIDTH + x, 2 + y); }
    // Mismatching ink pixels of the text at (x, y) of the widget.
    int text(int x, int y, const char* t) const
    {
        return Harness::inkMismatch(frame, chart->drawnX + x, chart->drawnY + y, t, FONT_STD, INK,
                                    widgetscreen::roleRgb(0));
    }
    int inkIn(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += at(x, y) == INK_RGB;
        return n;
    }
};

int width(const char* t)
{
    return Font::getTextWidth(FONT_STD, t);
}

TEST(Chartbox, LabelsFromTheDescription)
{
    Shown s("Y:3;$H;;$L;X:2;0;$H;", {}, 0, 100);
    EXPECT_TRUE(s.h.saveFrame("chartbox_labels"));
    const int h = s.chart->height, fh = s.fh, wv = s.chart->drawnW;
    EXPECT_EQ(s.text(95 - width("100"), 2, "100"), 0);
    EXPECT_EQ(s.text(95 - width("0"), h - 2 * fh, "0"), 0);
    EXPECT_EQ(s.text(100, h - fh - 2, "0"), 0);
    EXPECT_EQ(s.text(wv - width("100") - 2, h - fh - 2, "100"), 0);
    // Nothing in the middle of the Y axis: its item is empty.
    EXPECT_EQ(s.inkIn(0, h / 2 - fh, 95, h / 2), 0);

    struct Case {
        const char* description;
        int labelInk;  // > 0: some labels drawn, 0: none
    };
    const Case cases[] = {
        {"Yaw rate X:1;a;", 0},         // a word with a capital Y ends the scan at once
        {"Xeno", 0},                    // as does an X that begins no header
        {"see X:2;lo;hi;", 1},          // other characters before a section are skipped
        {"X:2;lo;hi;Y:1;top;Xtra", 1},  // a non-header X after sections stops there
        {"X:1;$Q;", 0},                 // "$" and another character add nothing
        {"X:1;$", 0},                   // a '$' at the very end ends the scan
        {"Y:9;a;", 1},                  // items run out with the text
    };
    for (const Case& c : cases) {
        Shown t(c.description, {}, 0, 100);
        const int ink = t.inkIn(0, 0, t.chart->drawnW, t.chart->height)
            - t.inkIn(99, 1, t.chart->drawnW, t.chartHeight() + 3);
        EXPECT_EQ(ink > 0, c.labelInk > 0) << c.description;
    }
    Shown named("see X:2;lo;hi;", {}, 0, 100);
    EXPECT_EQ(named.text(100, named.chart->height - named.fh - 2, "lo"), 0);
    EXPECT_EQ(named.text(named.chart->drawnW - width("hi") - 2, named.chart->height - named.fh - 2, "hi"), 0);
    Shown middle("X:3;a;mid;b;Y:1;top;", {}, 0, 100);
    EXPECT_EQ(middle.text((middle.chart->drawnW - width("mid")) / 2 + 50,
                          middle.chart->height - middle.fh - 2, "mid"),
              0);
    EXPECT_EQ(middle.text(95 - width("top"), 2, "top"), 0);
}

TEST(Chartbox, RangeAndPlaceholders)
{
    Chartbox chart(String("X:1;$L..$H;"), 3, 300, 100, FONT_STD);
    EXPECT_EQ(chart.automatic, 1);
    EXPECT_EQ(chart.rangeMin, 0);
    EXPECT_EQ(chart.rangeMax, 0);
    chart.updateValueData(0, 5);
    chart.updateValueData(1, -3);
    chart.updateValueData(2, 8);
    chart.updateValueData(3, 500);  // past the count: ignored
    EXPECT_EQ(chart.rangeMin, -3);
    EXPECT_EQ(chart.rangeMax, 8);

    chart.setRange(-250, 1000);
    EXPECT_EQ(chart.automatic, 0);
    chart.updateValueData(0, 2000);
    EXPECT_EQ(chart.rangeMax, 1000);
    EXPECT_EQ(chart.values[0], 2000);
    chart.setDecimals(1);
    String s;
    EXPECT_TRUE(chart.addValue(s, 'L'));
    EXPECT_TRUE(chart.addValue(s, 'H'));
    EXPECT_FALSE(chart.addValue(s, 'M'));
    EXPECT_STREQ(s.text, "-25.0100.0");
    chart.setRange(7, 7);
    EXPECT_EQ(chart.automatic, 1);

    // No memory for the values: no count, nothing stored, the labels and the frame still drawn.
    const String description("X:1;a;");
    fwRefuseAllocation(2);  // the description's copy, then the values
    Chartbox starved(description, 4, 300, 100, FONT_STD);
    EXPECT_EQ(starved.count, 0);
    starved.updateValueData(0, 9);
    EXPECT_EQ(starved.rangeMax, 0);
}

TEST(Chartbox, Bars)
{
    struct Case {
        const char* what;
        std::vector<short> values;
        short min, max;
        std::vector<int> heights;  // per bar; -1: no bar can be drawn at all
    };
    const Case cases[] = {
        {"range -100..100: 100 is half the height, -50 none", {100, -50}, -100, 100, {50, 0}},
        {"values beyond the range are held at its ends", {300, -300, 50}, 0, 100, {100, 0, 50}},
        {"automatic range from 0..0", {5, -3, 8}, 0, 0, {45, 0, 72}},
        {"an inverted range draws no bars", {5}, 10, 5, {0}},
    };
    for (const Case& c : cases) {
        Shown s("", c.values, c.min, c.max, 104);
        const int ch = s.chartHeight();
        const int bw = s.chartWidth() / int(c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            const int percent = c.heights[i];
            const int x = 1 + int(i) * bw + bw / 2;
            const int lo = s.chart->rangeMin, hi = s.chart->rangeMax;
            const int v = std::max(lo, std::min<int>(hi, c.values[i]));
            const int b = hi > lo ? ch * v / (hi - lo) : 0;
            EXPECT_EQ(b > 0, percent > 0) << c.what << " bar " << i;
            // The bottom row is the frame's; the bar stands on it.
            if (b > 0) {
                EXPECT_EQ(s.bar(x, ch - 3), INK_RGB) << c.what << " bar " << i;
                if (ch - b - 2 >= 0) {
                    EXPECT_EQ(s.bar(x, ch - b - 1), INK_RGB) << c.what << " bar " << i << " top";
                    EXPECT_NE(s.bar(x, ch - b - 2), INK_RGB) << c.what << " bar " << i << " above";
                }
            } else {
                EXPECT_NE(s.bar(x, ch - 3), INK_RGB) << c.what << " bar " << i;
            }
        }
        EXPECT_EQ(s.bar(0, 0), INK_RGB) << c.what << ": frame";
        EXPECT_EQ(s.bar(0, ch - 2), INK_RGB) << c.what << ": frame";
    }
    Shown shot("Y:2;$H;$L;X:2;1;2;", {100, -50}, -100, 100, 104);
    EXPECT_TRUE(shot.h.saveFrame("chartbox_bars"));

    // Bars 2 pixels wide or less: only the frame.
    std::vector<short> many(150, 50);
    Shown thin("", many, 0, 100, 104);
    const int ink
        = thin.inkIn(Chartbox::LABEL_WIDTH + 1, 3, thin.chart->drawnW - 2, 2 + thin.chartHeight() - 2);
    EXPECT_EQ(ink, 0);
}

}  // namespace

}  // namespace test_chartbox
