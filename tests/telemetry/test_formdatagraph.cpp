// The log graph through the form manager over logs in a temporary user-data folder: the window's
// paging and zoom sequences with their soft keys, the point cursor and its scrolling, the series
// key, the series colours over light and dark backgrounds, unit conversion, alarm markers and
// texts. Frames are read through screentext; positions through the form's own drawing.

#include "bytesread.h"
#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "loggen.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "telemetry/formdatagraph.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_formdatagraph {

using formharness::Harness;
using loggen::Log;
using loggen::SENSOR;
using loggen::TX;
using screentext::showsText;
using screentext::showsTitle;

namespace {

const char* const PATH = "Log/20260307/09-05-30.log";

// Altitude (parameter 1, metres, one decimal) rising 1 m a second, speed (2) falling, temperature (3)
// constant, for `seconds` from time 1000; an alarm "Low battery" 10 s in.
std::string flight(int seconds)
{
    Log log;
    log.header("Glider").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Altitude", "m");
    log.describe(SENSOR, 2, "Speed", "km/h").describe(SENSOR, 3, "Temp", "C");
    for (int s = 0; s <= seconds; ++s) {
        log.row(1000 + uint32_t(s) * 1000, SENSOR, {{1, 1, 1, s * 10}, {2, 1, 0, 500 - s}, {3, 1, 0, 21}});
        if (s == 10)
            log.alarm(1000 + 10500, "Low battery");
    }
    return log.text();
}

// One sensor of device `device` holding `raw` with `decimals` every second for 20 s from time 1000.
std::string steady(const char* device, const char* label, const char* unit, uint32_t decimals, int32_t raw)
{
    Log log;
    log.header("G").deviceName(SENSOR, device).describe(SENSOR, 1, label, unit);
    for (uint32_t s = 0; s <= 20; ++s)
        log.row(1000 + s * 1000, SENSOR, {{1, 1, decimals, raw}});
    return log.text();
}

// A graph over the log's sensors 1..n (of the sorted list: name entry first).
struct Graph {
    TelemetryParser parser;
    String path{PATH};
    Vector<Telemetry> sensors{16};
    FormDataGraph* form = nullptr;

    explicit Graph(int series = 3, uint8_t unitIndex = 0)
    {
        parser.getSensors(PATH, &sensors);
        sensors.data[1].unitIndex = unitIndex;
        form = new FormDataGraph(&path, &parser, &sensors.data[1], series > 1 ? &sensors.data[2] : nullptr,
                                 series > 2 ? &sensors.data[3] : nullptr);
    }
};

// The keys, then time for a status message to go.
void runKeys(Harness& h, Form* f, const std::string& keys)
{
    h.run(f, ticksFor(schedule(h, keys.c_str()) + 1200));
}

bool isOpen(const Form* f)
{
    return formVec.count && formVec.data[formVec.count - 1] == f;
}

bool shown(const FormDataGraph* f, Form::SoftKeySlot slot)
{
    return const_cast<FormDataGraph*>(f)->softKey(slot).type != SOFTKEY_EMPTY;
}

// Pixels of the form's own drawing (at the origin) in the colour 0xAABBGGRR.
int inColour(const QImage& image, uint32_t colour, int x = 0, int y = 0, int w = 460, int h = 375)
{
    return Harness::matching(image, x, y, w, h, testgui::rgb(colour));
}

// Pixels within a small distance of the colour (0xAABBGGRR): the cores of anti-aliased lines.
int nearColour(const QImage& image, uint32_t colour, int x0, int y0, int w, int h)
{
    return Harness::closeTo(image, x0, y0, w, h, testgui::rgb(colour));
}

}  // namespace

TEST(FormDataGraph, WindowKeysFollowTheZoomSequencesAndPaging)
{
    struct Case {
        const char* what;
        const char* keys;
        uint32_t start;
        int length;
        bool back, forward, zoomOut, zoomIn;
    };
    const Case cases[] = {
        {"a new graph: the first 60 s", "", 0, 60, false, true, true, true},
        {"zoom out: 120, 240, 480, 600, then nothing", "33333", 0, 600, false, true, false, true},
        {"zoom in: 30, 15, 7, 5, then nothing", "44444", 0, 5, false, true, true, false},
        {"15 s zooms in to 7", "444", 0, 7, false, true, true, true},
        {"7 s zooms out to 15", "4443", 0, 15, false, true, true, true},
        {"5 s zooms out to 7", "44443", 0, 7, false, true, true, true},
        {"paging forward and back", "22", 120, 60, true, true, true, true},
        {"paging back", "221", 60, 60, true, true, true, true},
        {"past the last sample: no forward key", "2222", 240, 60, true, false, true, true},
        {"no points: forward does nothing", "22222", 240, 60, true, false, true, true},
        {"F1 at 0 s does nothing", "1", 0, 60, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(PATH, flight(200));
        Graph g;
        runKeys(h, g.form, c.keys);
        ASSERT_TRUE(isOpen(g.form));
        EXPECT_EQ(g.form->windowStart, c.start);
        EXPECT_EQ(g.form->windowLength, c.length);
        EXPECT_EQ(shown(g.form, Form::F1), c.back);
        EXPECT_EQ(shown(g.form, Form::F2), c.forward);
        EXPECT_EQ(shown(g.form, Form::F3), c.zoomOut);
        EXPECT_EQ(shown(g.form, Form::F4), c.zoomIn);
        const QImage frame = h.frame();
        EXPECT_TRUE(showsTitle(frame, MSG_DISPLAY_GRAPH));
        EXPECT_TRUE(showsText(frame, "Altitude"));
    }
}

TEST(FormDataGraph, CursorStepsScrollsAndCentresTheZoom)
{
    struct Case {
        const char* what;
        std::string keys;
        uint32_t start;
        int length;
        int cursor;
        uint32_t cursorTime;  // ms, when a cursor is shown
    };
    const std::string thirtyFive(35, 'U');
    const Case cases[] = {
        {"Up steps one point", "UUU", 0, 60, 3, 3000},
        {"Enter: ten points a step", "E UU", 0, 60, 20, 20000},
        {"Down back", "UUU D", 0, 60, 2, 2000},
        {"Down at index 1 and 0 s hides the cursor", "U D", 0, 60, 0, 0},
        {"the cursor at 95 s: zoom in centres a 30 s window on it", "2 " + thirtyFive + " 4", 80, 30, -1,
         95000},
        {"Up at the window's end scrolls half a window, keeping the time", "E UUUUUUU", 30, 60, -1, 60000},
        {"Down at the start scrolls back half a window", "2 U D D", 30, 60, -1, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(PATH, flight(200));
        Graph g;
        runKeys(h, g.form, c.keys);
        ASSERT_TRUE(isOpen(g.form));
        FormDataGraph* f = g.form;
        EXPECT_EQ(f->windowStart, c.start);
        EXPECT_EQ(f->windowLength, c.length);
        if (c.cursor >= 0) {
            EXPECT_EQ(f->cursorIndex, c.cursor);
        }
        if (f->cursorIndex > 0) {
            EXPECT_EQ(f->points[f->currentSeries][f->cursorIndex].time, c.cursorTime);
        }
        EXPECT_TRUE(showsTitle(h.frame(), MSG_DISPLAY_GRAPH));
    }
}

TEST(FormDataGraph, CursorShowsTheValueAndTheNearbyAlarmText)
{
    // One level line at the top of the plot, clear of the alarm's marker and text.
    Log log;
    log.header("G").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Level", "m");
    for (uint32_t s = 0; s <= 70; ++s) {
        log.row(1000 + s * 1000, SENSOR, {{1, 1, 0, 5}});
        if (s == 10)
            log.alarm(11500, "Low battery");
    }
    Harness h;
    h.folder().writeFile(PATH, log.text());
    Graph g(1);
    // Ten points a step, then to the point of 10 s: the alarm 500 ms later is near it.
    std::vector<std::string> messages;
    h.onPause = [&] {
        if (messages.empty() || messages.back() != formharness::statusText())
            messages.push_back(formharness::statusText());
    };
    runKeys(h, g.form, "E U E");
    h.onPause = nullptr;
    FormDataGraph* f = g.form;
    ASSERT_EQ(f->cursorIndex, 10);
    EXPECT_EQ(f->stepTen, false);
    const QImage frame = h.frame();
    h.saveFrame("formdatagraph_cursor");
    EXPECT_TRUE(showsTitle(frame, MSG_DISPLAY_GRAPH));
    EXPECT_TRUE(showsText(frame, "Low battery"));
    EXPECT_TRUE(showsText(frame, "5 m"));  // the value at the cursor
    EXPECT_NE(std::find(messages.begin(), messages.end(), "x10"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "x1"), messages.end());
    ASSERT_EQ(f->alarms.count, 1u);
    EXPECT_EQ(f->alarms.data[0].time, 10500u);

    // The marker: a triangle pointing up at y 56, 10.5 s into the 60 s window from the axis.
    const QImage own = Harness::printInto(*f, 0, 0, 460, 375);
    const int x = 75 + int(10.5f / 60 * 360);
    EXPECT_EQ(inColour(own, GetColor(COLOR_TEXT), x - 1, 56, 3, 1), 1) << "the tip";
    EXPECT_EQ(inColour(own, GetColor(COLOR_TEXT), x - 7, 63, 15, 1), 15) << "the base";
}

TEST(FormDataGraph, SeriesColoursFollowTheBackgroundAndTheSeriesKeyCycles)
{
    ColorProfile dark = *CurrentProfile;
    dark.colors[COLOR_BACKGROUND] = 0xff000000;
    const ColorProfile* before = CurrentProfile;
    for (bool black : {false, true}) {
        SCOPED_TRACE(black ? "dark" : "light");
        Harness h;
        CurrentProfile = black ? &dark : before;
        h.folder().writeFile(PATH, flight(200));
        Graph g;
        runKeys(h, g.form, "5");
        FormDataGraph* f = g.form;
        EXPECT_EQ(f->currentSeries, 1);
        const uint32_t* colours = black ? GraphColorsDark : GraphColorsLight;
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(GetGRaphColor(uint8_t(s)), colours[s]);
        const QImage frame = h.frame();
        EXPECT_TRUE(showsText(frame, "Speed"));  // the current series' label
        EXPECT_FALSE(showsText(frame, "Altitude"));
        const QImage own = Harness::printInto(*f, 0, 0, 460, 375);
        EXPECT_GT(inColour(own, colours[1]), 200) << "the current series, 3 px wide";
        EXPECT_EQ(inColour(own, black ? GraphColorsLight[1] : GraphColorsDark[1]), 0);
        CurrentProfile = before;
    }
    CurrentProfile = before;

    // Two series given: F5 cycles between them.
    Harness h;
    h.folder().writeFile(PATH, flight(200));
    Graph g(2);
    runKeys(h, g.form, "55 5");
    EXPECT_EQ(g.form->currentSeries, 1);
    EXPECT_TRUE(showsText(h.frame(), "Speed"));
}

TEST(FormDataGraph, ADisplayUnitConvertsPointsAndScale)
{
    Harness h;
    h.folder().writeFile(PATH, flight(200));
    Graph g(1, 2);  // feet
    runKeys(h, g.form, "");
    FormDataGraph* f = g.form;
    ASSERT_GT(f->pointCount[0], 50);
    EXPECT_NEAR(f->points[0][50].value, 50.0f * 3.28084f, 0.001f);
    // The top of the scale: the largest value loaded, 61 m (the sample past the window's end), in feet.
    const QImage frame = h.frame();
    EXPECT_TRUE(showsText(frame, "200.1"));
    EXPECT_TRUE(showsText(frame, "ft."));
    EXPECT_TRUE(showsTitle(frame, MSG_DISPLAY_GRAPH));
}

TEST(FormDataGraph, GapsBreakTheLineOnlyInShortWindows)
{
    // Two samples 5 s apart: a 60 s window draws them apart (a mark ends the first line), 120 s joins.
    Log log;
    log.header("G").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Alt", "m");
    log.row(1000, SENSOR, {{1, 1, 0, 0}}).row(6000, SENSOR, {{1, 1, 0, 100}});
    for (int length : {60, 120}) {
        SCOPED_TRACE(length);
        Harness h;
        h.folder().writeFile(PATH, log.text());
        Graph g(1);
        runKeys(h, g.form, length == 60 ? "" : "3");
        ASSERT_EQ(g.form->pointCount[0], 2);
        const QImage own = Harness::printInto(*g.form, 0, 0, 460, 375);
        // Halfway between the two points the line runs only when they are joined.
        const int xMid = 75 + int(2.5f / float(length) * 360);
        EXPECT_EQ(nearColour(own, GraphColorsLight[0], xMid - 2, 40, 5, 241) > 0, length == 120);
        EXPECT_TRUE(showsTitle(h.frame(), MSG_DISPLAY_GRAPH));
    }
}

TEST(FormDataGraph, CursorAndScaleShowTheLoggedValuesDigitForDigit)
{
    // Values whose decimal text has no exact binary form: 3.85 V is no 3.84 V on the screen.
    struct Case {
        int32_t raw;
        uint32_t decimals;
        const char* text;
    };
    const Case cases[] = {
        {385, 2, "3.85"},
        {1006, 1, "100.6"},
        {-385, 2, "-3.85"},
        {129, 2, "1.29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Harness h;
        h.folder().writeFile(PATH, steady("Rx", "Volt", "V", c.decimals, c.raw));
        Graph g(1);
        runKeys(h, g.form, "UUU");
        ASSERT_EQ(g.form->cursorIndex, 3);
        const QImage frame = h.frame();
        EXPECT_TRUE(showsText(frame, (std::string(c.text) + " V").c_str())) << "the cursor's value";
        if (c.raw > 0) {
            EXPECT_TRUE(showsText(frame, c.text)) << "the top of the scale";
        }
    }
}

// Scale values wider than the room left of the axis (a Lua counter, a long negative reading) keep
// every leading digit and the sign on the screen.
TEST(FormDataGraph, WideScaleValuesKeepTheirLeadingDigits)
{
    struct Case {
        const char* what;
        int32_t raw;
        uint32_t decimals;
        const char* text;
    };
    const Case cases[] = {
        {"ten digits", 2147483647, 0, "2147483647"},
        {"negative", -1234567, 3, "-1234.567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(PATH, steady("Lua", "Count", "m", c.decimals, c.raw));
        Graph g(1);
        runKeys(h, g.form, "");
        EXPECT_TRUE(showsText(h.frame(), c.text));
    }
}

// Telemetry that stops and comes back: a page that starts at the first sample behind the gap shows
// that window whole, not only its first 128 samples.
TEST(FormDataGraph, AWindowAfterAGapShowsItsWholeLength)
{
    struct Case {
        const char* what;
        uint32_t resumed;  // ms after the origin
        const char* keys;
        int length;
        uint32_t lastAtLeast;  // ms after the origin
    };
    const Case cases[] = {
        {"an hour, 60 s", 3620000, "2", 60, 3620000 + 58000},
        {"an hour, 240 s", 3620000, "33 2", 240, 3620000 + 119000},
        {"into the next page", 90000, "2", 60, 90000 + 58000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        log.header("G").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Alt", "m");
        for (uint32_t i = 0; i < 200; ++i)
            log.row(1000 + i * 100, SENSOR, {{1, 1, 0, int32_t(i % 50)}});
        for (uint32_t i = 0; i <= 1200; ++i)
            log.row(1000 + c.resumed + i * 100, SENSOR, {{1, 1, 0, int32_t(i % 50)}});
        Harness h;
        h.folder().writeFile(PATH, log.text());
        Graph g(1);
        runKeys(h, g.form, c.keys);
        FormDataGraph* f = g.form;
        ASSERT_EQ(f->windowLength, c.length);
        ASSERT_GT(f->pointCount[0], 2);
        EXPECT_EQ(f->points[0][0].time, c.resumed);
        EXPECT_GE(f->points[0][f->pointCount[0] - 1].time, c.lastAtLeast);
        // The line is drawn out to there.
        const QImage own = Harness::printInto(*f, 0, 0, 460, 375);
        const int xLast = 75 + int(float(c.lastAtLeast - c.resumed) / 1000.0f / float(c.length) * 360);
        EXPECT_GT(nearColour(own, GraphColorsLight[0], xLast - 25, 40, 20, 241), 0);
        EXPECT_TRUE(showsTitle(h.frame(), MSG_DISPLAY_GRAPH));
    }
}

// Rows followed by one line of 4 GiB less a byte (sparse: no room on the disk), as a copy padded
// with zeros leaves it. Each window is read up to that line, not through it: the graph shows the
// rows before it, also after paging into the padding and back.
TEST(FormDataGraph, RowsFollowedByAHugeLineAreGraphedWithoutReadingItThrough)
{
    Harness h;
    h.folder().writeFile(PATH, flight(30));
    ASSERT_EQ(truncate(PATH, off_t(0xFFFFFFFFu)), 0);
    const long long before = processBytesRead();
    ASSERT_GE(before, 0) << "no read count";
    Graph g(1);
    const int opened = g.form->pointCount[0];
    int paged = -1;
    h.onPause = [&] {
        if (paged < 0 && g.form->windowStart == 60)
            paged = g.form->pointCount[0];
    };
    runKeys(h, g.form, "2 1");
    // Far below the line's 4 GiB: the rows and the reader's look past them.
    EXPECT_LT(processBytesRead() - before, 64LL << 20) << "bytes read";
    EXPECT_EQ(opened, 31);
    EXPECT_EQ(paged, 0);
    EXPECT_EQ(g.form->windowStart, 0u);
    EXPECT_EQ(g.form->pointCount[0], 31);
}

}  // namespace test_formdatagraph
