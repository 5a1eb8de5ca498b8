/*
 * Draws up to three telemetry series of a log over a movable time window, with a cursor, alarm
 * marks and a value scale. Keys change the window, the series or the cursor; buildMenu then
 * reloads the points or just places the cursor, and printForm draws what was loaded. The window is
 * kept in seconds, the points in log milliseconds. The current series carries cursor and scale,
 * the reference series the time axis. Loading clears cursorReady and drawing sets it, so cursor
 * keys do nothing until the new window has been shown.
 */
#include "telemetry/formdatagraph.h"

#include "gui/formmanager.h"
#include "gui/image.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"

#include <cstdlib>

const uint32_t GraphColorsLight[3] = {0xff00581b, 0xff501c0c, 0xff1c1ae3};
const uint32_t GraphColorsDark[3] = {0xff53c800, 0xffe9cac5, 0xff4417ff};

// A pure black background selects the dark set, any other the light one. The index wraps, so 3
// gives the colour of 0 again.
uint32_t GetGRaphColor(uint8_t index)
{
    const uint32_t* colours = GetColor(COLOR_BACKGROUND) == 0xff000000u ? GraphColorsDark : GraphColorsLight;
    return colours[index % 3];
}

namespace {

// The plot: the vertical axis at x 75 from y 32 down to 284, the horizontal one at y 280 to x 443;
// a window spans 360 px from the axis, values 240 px up from the bottom line.
constexpr int AXIS_X = 75;
constexpr int AXIS_TOP = 32;
constexpr int AXIS_BOTTOM = 284;
constexpr int PLOT_BOTTOM = 280;
constexpr int PLOT_TOP = 40;
constexpr int PLOT_RIGHT = 443;
constexpr int PLOT_WIDTH = 360;
// Must equal PLOT_BOTTOM - PLOT_TOP, or the highest value would miss the scale mark drawn at
// PLOT_TOP.
constexpr int PLOT_HEIGHT = 240;
constexpr int SCALE_RIGHT = 70;
constexpr int EDGE = 5;
constexpr int ALARM_Y = 56;
constexpr int ALARM_TEXT_Y = 100;
constexpr int TIME_LABEL_Y = 286;
// Neighbouring points this far apart or further are not joined, unless printSeries has another
// reason to join them.
constexpr uint32_t GAP_MS = 4000;
// An alarm's text is shown only when the alarm is less than this far from the cursor.
constexpr uint32_t ALARM_NEAR_MS = 2000;
constexpr int JOINED_ABOVE_S = 60;
constexpr int STATUS_SECONDS = 1;

// Moves the decimal point: raw 1234 with 2 decimals gives 12.34. At most ten places are applied.
float physical(int32_t raw, uint8_t decimals)
{
    float v = float(raw);
    for (int i = 0; i < decimals && i < 10; ++i)
        v /= 10.0f;
    return v;
}

// Unit index 0 leaves the value as it is. Points and scale limits both pass through here, which
// keeps curve and scale in the same unit.
float displayValue(const Telemetry* sensor, float v)
{
    return sensor->unitIndex != 0 ? ConvertTelemetryVal(GetTelemetryType(sensor), sensor->unitIndex, v) : v;
}

// `right` is where the text ends. Positions are relative to the form, so the adapter's origin is
// added here, as in localLine.
void rightText(DisplayAdapter* adapter, int right, int y, const char* text, Font_Enum font)
{
    const DisplayAdapter::PositionOffset at = adapter->origin();
    adapter->string(at.x + right - Font::getTextWidth(font, text), at.y + y, text, font);
}

void localLine(DisplayAdapter* adapter, int x1, int y1, int x2, int y2, int width = 1)
{
    const DisplayAdapter::PositionOffset at = adapter->origin();
    adapter->line(at.x + x1, at.y + y1, at.x + x2, at.y + y2, width, false);
}

// The value text of a point: its decimals and the sensor's unit.
void valueText(String& text, const Telemetry* sensor, float value)
{
    text.appendf(value, sensor->decimals, '.', 0, false);
    text.append(' ');
    appendUnitFromTelemetry(text, sensor);
}

}  // namespace

FormDataGraph::FormDataGraph(String* logPath_, TelemetryParser* parser_, Telemetry* first, Telemetry* second,
                             Telemetry* third)
    : logPath(logPath_), parser(parser_), series{first, second, third}, keyLabel("1/2/3")
{
    setTitle(Locale::get(MSG_DISPLAY_GRAPH) /* "Display graph" */);
    setSoftKeys({iconKey(Images::Backward), iconKey(Images::Forward), iconKey(Images::ZoomOut),
                 iconKey(Images::ZoomIn), textKey(&keyLabel)});
    // Runs downwards so that both indices end on the lowest series given: with only the second and
    // third present, they end at 1.
    for (int s = SERIES - 1; s >= 0; --s) {
        if (!series[s])
            continue;
        series[s]->reset();
        referenceSeries = currentSeries = uint8_t(s);
    }
    // Passing the current series makes buildMenu load the points, which checkButtons needs to
    // decide on the forward key.
    buildMenu(currentSeries);
    checkButtons();
}

FormDataGraph::~FormDataGraph() = default;

int FormDataGraph::loadSensorData(Telemetry* sensor, Coord* out, int* count)
{
    readBuffer = Buffer128();
    *count = POINTS;
    // The window goes to the parser in milliseconds: a start of 30 and a length of 15 ask for
    // 30000 to 45000. Without a parser the result is 7 and the count is set to 0.
    const int r = parser
        ? parser->getCoordinates(logPath ? logPath->text : "", out, count, windowStart * 1000u,
                                 (windowStart + uint32_t(windowLength)) * 1000u, sensor, &readBuffer, alarms)
        : 7;
    if (!parser)
        *count = 0;
    // The points are converted once, on loading, so drawing and cursor text must not convert them
    // again.
    if (sensor && sensor->unitIndex != 0)
        for (int i = 0; i < *count; ++i)
            out[i].value = displayValue(sensor, out[i].value);
    return r;
}

// Does two jobs. When fromSeries is the current series, all points are loaded again; when it is
// another, the points stay and only the cursor moves over to the new series. In both cases the
// cursor keeps its time as closely as the points allow.
void FormDataGraph::buildMenu(uint8_t fromSeries)
{
    const bool onPoint = cursorIndex >= 0 && cursorIndex < pointCount[fromSeries];
    // The time must be taken before loading, which overwrites the points it comes from.
    const uint32_t time = onPoint ? points[fromSeries][cursorIndex].time : 0;
    if (fromSeries == currentSeries) {
        for (int s = 0; s < SERIES; ++s) {
            pointCount[s] = 0;
            if (series[s])
                loadSensorData(series[s], points[s], &pointCount[s]);
        }
        cursorReady = false;
    }
    // The cursor goes to the point nearest that time in the current series.
    cursorIndex = 0;
    const Coord* p = points[currentSeries];
    for (int i = 0; i + 1 < pointCount[currentSeries]; ++i) {
        if (p[i].time <= time && time <= p[i + 1].time) {
            // Between points at 1000 and 2000 ms, a time of 1400 selects the first and 1500 the
            // second, as a tie goes to the later point. A time outside the loaded points leaves
            // the cursor at 0.
            cursorIndex = time - p[i].time >= p[i + 1].time - time ? i + 1 : i;
            break;
        }
    }
}

bool FormDataGraph::anyPoints() const
{
    for (int s = 0; s < SERIES; ++s)
        if (series[s] && pointCount[s] > 0)
            return true;
    return false;
}

void FormDataGraph::checkButtons()
{
    // Keys are taken away where the step would lead nowhere, such as back from the start of the
    // log; each change of the window therefore needs a new call.
    softKey(F1) = windowStart > 0 ? iconKey(Images::Backward) : NO_KEY;
    softKey(F2) = anyPoints() ? iconKey(Images::Forward) : NO_KEY;
    softKey(F3) = windowLength >= MAX_WINDOW ? NO_KEY : iconKey(Images::ZoomOut);
    softKey(F4) = windowLength < 6 ? NO_KEY : iconKey(Images::ZoomIn);
}

void FormDataGraph::reloadKeepingCursor()
{
    buildMenu(currentSeries);
}

void FormDataGraph::page(int direction)
{
    if (direction < 0) {
        const uint32_t before = windowStart;
        // The start is unsigned, so it is compared before subtracting: going back from 20 with a
        // length of 30 gives 0 instead of wrapping.
        windowStart = windowStart > uint32_t(windowLength) ? windowStart - uint32_t(windowLength) : 0;
        if (windowStart == before)
            return;
    } else {
        // An empty reference series means no data in this window, so paging forward stops here.
        if (pointCount[referenceSeries] == 0)
            return;
        windowStart += uint32_t(windowLength);
    }
    buildMenu(currentSeries);
    // Set after buildMenu, which would otherwise place the cursor by its old time. Index 0 also
    // hides the cursor, since printSeries draws it only above 0.
    cursorIndex = 0;
}

void FormDataGraph::zoomOut()
{
    if (windowLength >= MAX_WINDOW)
        return;
    // The steps run 7, 15, 30, 60 and on by doubling up to MAX_WINDOW. The start stays, so the
    // window grows towards later times.
    windowLength = windowLength <= 6 ? 7 : windowLength <= 14 ? 15 : windowLength * 2;
    if (windowLength > MAX_WINDOW)
        windowLength = MAX_WINDOW;
    reloadKeepingCursor();
}

void FormDataGraph::zoomIn()
{
    if (windowLength <= MIN_WINDOW)
        return;
    // The way back: MAX_WINDOW goes to 480, halving leads down to 15, and then come 7 and
    // MIN_WINDOW.
    windowLength = windowLength == MAX_WINDOW ? 480
        : windowLength >= 16                  ? windowLength / 2
        : windowLength >= 8                   ? 7
                                              : MIN_WINDOW;
    const int r = referenceSeries;
    if (cursorIndex > 0 && cursorIndex < pointCount[r]) {
        // Centred on the cursor.
        const uint32_t c = points[r][cursorIndex].time / 1000u;
        const uint32_t half = uint32_t(windowLength / 2);
        // With c at 100 s and a new length of 30 the window starts at 85. Nearer to the start of
        // the log than half a window, it starts at 0.
        windowStart = half < c ? c - half : 0;
    }
    reloadKeepingCursor();
}

void FormDataGraph::nextSeries()
{
    const uint8_t old = currentSeries;
    // k reaches SERIES, so the search ends at the old series when there is no other; buildMenu
    // then sees no change and simply reloads.
    for (int k = 1; k <= SERIES; ++k) {
        const int s = (old + k) % SERIES;
        if (series[s]) {
            currentSeries = uint8_t(s);
            break;
        }
    }
    buildMenu(old);
}

void FormDataGraph::toggleStep()
{
    stepTen = !stepTen;
    setStatusMessage(stepTen ? "x10" : "x1", STATUS_SECONDS);
    FormManager::instance()->ignoreHeldKey = 1;
}

bool FormDataGraph::cursorUp()
{
    if (!cursorReady)
        return true;
    const int step = stepTen ? 10 : 1;
    const int n = pointCount[currentSeries];
    // With 100 points and step 1 the cursor gets as far as index 98; with step 10 it jumps only
    // from below 89. Without points the limit is negative, and the inner test keeps the window
    // where it is.
    if (cursorIndex >= n - 1 - step) {
        // The cursor never reaches the last point: the window moves on by half instead.
        if (n >= 1) {
            windowStart += uint32_t(windowLength / 2);
            reloadKeepingCursor();
        }
    } else {
        cursorIndex += step;
    }
    return true;
}

bool FormDataGraph::cursorDown()
{
    if (!cursorReady)
        return false;
    const int step = stepTen ? 10 : 1;
    // A step must leave the cursor above 0, where it is still drawn. Otherwise the window goes
    // back by half and the cursor keeps its time; only at the start of the log does it drop to 0
    // and vanish.
    if (cursorIndex > step) {
        cursorIndex -= step;
        return true;
    }
    const uint32_t half = uint32_t(windowLength / 2);
    const uint32_t before = windowStart;
    windowStart = windowStart > half ? windowStart - half : 0;
    if (windowStart == before)
        cursorIndex = 0;
    else
        reloadKeepingCursor();
    return true;
}

bool FormDataGraph::buttonClicked(ButtonCode code, int repeat)
{
    // The base form sees every key first, and what it handles never reaches the graph.
    if (Form::buttonClicked(code, repeat))
        return true;
    bool handled = true;
    switch (code) {
    case KEY_1:
        page(-1);
        break;
    case KEY_2:
        page(1);
        break;
    case KEY_3:
        zoomOut();
        break;
    case KEY_4:
        zoomIn();
        break;
    case KEY_5:
        nextSeries();
        break;
    case KEY_ESC:
        removeForm();
        break;
    case KEY_ENTER:
    case KEY_MENU:
        toggleStep();
        break;
    case KEY_UP:
        handled = cursorUp();
        break;
    case KEY_DOWN:
        handled = cursorDown();
        break;
    default:
        return false;
    }
    // Paging and zooming change the window, and so can the cursor keys, so the soft keys are
    // worked out again after each key handled here.
    checkButtons();
    return handled;
}

// x is the middle of the number when centred, otherwise its right end.
void FormDataGraph::displayNum(int value, int x, int y, bool centred, DisplayAdapter* adapter)
{
    String text;
    text.int2string(value, 0, 0, '.', false);
    const Font_Enum font = Font::getFont(0);
    const int w = Font::getTextWidth(font, text.text);
    const DisplayAdapter::PositionOffset at = adapter->origin();
    adapter->string(at.x + (centred ? x - w / 2 : x - w), at.y + y, text.text, font);
}

// The scale reaches down to 0 unless the minimum is negative: values from 20 to 80 are drawn on 0
// to 80, values from -20 to 80 on -20 to 80.
void FormDataGraph::scale(const Telemetry* sensor, float* top, float* bottom) const
{
    *top = displayValue(sensor, physical(sensor->maxValue, sensor->decimals));
    const float low = displayValue(sensor, physical(sensor->minValue, sensor->decimals));
    *bottom = low < 0 ? low : 0;
}

void FormDataGraph::printScale(DisplayAdapter* adapter, const Telemetry* sensor, float top, float bottom)
{
    const Font_Enum font0 = Font::getFont(0);
    const int h0 = Font::getFontHeight(font0);
    setColor(adapter, COLOR_TEXT);
    localLine(adapter, 72, PLOT_TOP, 78, PLOT_TOP);
    String text;
    text.appendf(top, sensor->decimals, '.', 6, false);
    // A value too wide for the room left of the axis is set in the small font, which holds ten
    // digits and a sign there.
    const Font_Enum topFont = Font::getTextWidth(font0, text.text) > SCALE_RIGHT ? Font::getFont(3) : font0;
    rightText(adapter, SCALE_RIGHT, PLOT_TOP - Font::getFontHeight(topFont) / 2, text.text, topFont);
    text.clear();
    appendUnitFromTelemetry(text, sensor);
    rightText(adapter, SCALE_RIGHT, PLOT_TOP + h0 / 2, text.text, Font::getFont(3));
    const float range = top - bottom;
    if (range != 0 && bottom < 0) {
        // On a scale from -20 to 80 zero lies a fifth of the way up: 280 - 0.2 * 240 = 232.
        const int y0 = int(float(PLOT_BOTTOM) - (0 - bottom) / range * float(PLOT_HEIGHT));
        if (y0 < PLOT_TOP || y0 > PLOT_BOTTOM)
            return;  // zero lies outside the plot: no line and no label for it
        localLine(adapter, 72, y0, PLOT_RIGHT, y0);
        displayNum(0, SCALE_RIGHT, y0 - h0 / 2, false, adapter);
    } else {
        // Without negative values, or with no range at all, zero belongs to the bottom line, which
        // printForm has already drawn.
        displayNum(0, SCALE_RIGHT, PLOT_BOTTOM - 2 * h0 / 3, false, adapter);
    }
}

// Expects cursorIndex to be a valid point of series s; printSeries calls it while at that very
// point.
void FormDataGraph::printCursor(DisplayAdapter* adapter, int s, int x)
{
    const Telemetry* sensor = series[s];
    localLine(adapter, x, PLOT_TOP, x, 282);
    String text;
    valueText(text, sensor, points[s][cursorIndex].value);
    const Font_Enum font1 = Font::getFont(1);
    String label;
    loadStringFromVandrel(label, sensor->label);
    const int labelLeft = adapter->getWidth() - EDGE - Font::getTextWidth(font1, label.text);
    const int w = Font::getTextWidth(font1, text.text);
    const DisplayAdapter::PositionOffset at = adapter->origin();
    // The value stands to the right of the line, above the plot, where the series label also is.
    // If it would run into that label it goes to the left of the line and lower, inside the plot.
    if (x + 2 + w < labelLeft)
        adapter->string(at.x + x + 2, at.y + PLOT_TOP - Font::getFontHeight(font1), text.text, font1);
    else
        adapter->string(at.x + x - 2 - w, at.y + PLOT_TOP, text.text, font1);
}

void FormDataGraph::printAlarms(DisplayAdapter* adapter, int s)
{
    if (pointCount[s] == 0)
        return;
    setColor(adapter, COLOR_TEXT);
    const DisplayAdapter::PositionOffset at = adapter->origin();
    // Alarms are placed from the first point of the series, the same zero that printSeries uses,
    // so marks and curve line up.
    const uint32_t t0 = points[s][0].time;
    int nearest = -1;
    uint32_t nearestGap = ALARM_NEAR_MS;
    const bool onPoint = cursorIndex >= 0 && cursorIndex < pointCount[s];
    const uint32_t cursorTime = onPoint ? points[s][cursorIndex].time : 0;
    for (unsigned i = 0; i < alarms.count; ++i) {
        const AlarmCoord& a = alarms.data[i];
        // The subtraction is signed because an alarm may come before the first point. One 15 s
        // after it in a 30 s window lands at 75 + 180 = 255.
        const int x = AXIS_X
            + int((float(int64_t(a.time) - int64_t(t0)) / 1000.0f) / float(windowLength) * float(PLOT_WIDTH));
        adapter->setPixel(at.x + x, at.y + ALARM_Y, Current_Color);
        // Seven lines, each one pixel wider on both sides, make a triangle below the tip pixel, 15
        // px wide at its base.
        for (int j = 1; j <= 7; ++j)
            localLine(adapter, x - j, ALARM_Y + j, x + j, ALARM_Y + j);
        const uint32_t gap = uint32_t(std::llabs(int64_t(a.time) - int64_t(cursorTime)));
        // The limit shrinks with each hit, so the closest alarm remains; of two equally close ones
        // the first is kept.
        if (onPoint && gap < nearestGap) {
            nearestGap = gap;
            nearest = int(i);
        }
    }
    if (nearest >= 0) {
        String text;
        loadStringFromVandrel(text, alarms.data[nearest].text.text);
        rightText(adapter, adapter->getWidth() - EDGE, ALARM_TEXT_Y, text.text, Font::getFont(1));
    }
}

void FormDataGraph::printSeries(DisplayAdapter* adapter, int s)
{
    const Telemetry* sensor = series[s];
    const bool current = s == currentSeries;
    const uint32_t colour = GetGRaphColor(uint8_t(s));
    Current_Color = colour;
    if (current) {
        String label;
        loadStringFromVandrel(label, sensor->label);
        rightText(adapter, adapter->getWidth() - EDGE, EDGE, label.text, Font::getFont(1));
    }
    float top, bottom;
    scale(sensor, &top, &bottom);
    const float range = top - bottom;
    if (current)
        printScale(adapter, sensor, top, bottom);
    const DisplayAdapter::PositionOffset at = adapter->origin();
    // The current series is drawn thicker; the others are thin and scaled to their own range, for
    // which no scale is printed.
    const float width = current ? 3.0f : 1.0f;
    const Coord* p = points[s];
    poly.setDisplay(adapter);
    poly.reset();
    for (int i = 0; i < pointCount[s]; ++i) {
        // The first point sits on the axis; a point 20 s later in a 60 s window is at 75 + 120 =
        // 195.
        const float x = float(AXIS_X)
            + float(p[i].time - p[0].time) / 1000.0f / float(windowLength) * float(PLOT_WIDTH);
        // Value 20 on a scale from -20 to 80 gives 280 - 0.4 * 240 = 184. A zero range would
        // divide by zero, so the curve then runs flat along the top.
        const float y = range != 0 ? float(PLOT_BOTTOM) - (p[i].value - bottom) / range * float(PLOT_HEIGHT)
                                   : float(PLOT_TOP);
        const bool joined = i == 0 || p[i].time - p[i - 1].time < GAP_MS
            || (parser && parser->largestStep != 0) || windowLength > JOINED_ABOVE_S;
        if (!joined) {
            // A gap in the samples: the line ends with a mark and starts anew.
            poly.renderPolyline(width, colour);
            // There is at least one point here: the first counts as joined, and after each reset
            // below the current point is added at once.
            const Point last = poly.points().data[poly.points().count - 1];
            Current_Color = colour;
            adapter->circle(at.x + int(last.x), at.y + int(last.y), 2);
            poly.reset();
        }
        poly.addPoint(x, y);
        if (current && cursorIndex > 0 && cursorIndex == i)
            printCursor(adapter, s, int(x));
    }
    poly.renderPolyline(width, colour);
    printAlarms(adapter, s);
}

void FormDataGraph::printTimeAxis(DisplayAdapter* adapter)
{
    const int r = referenceSeries;
    if (!series[r] || pointCount[r] == 0)
        return;
    setColor(adapter, COLOR_TEXT);
    // Labels come every second up to 10 s, every 10 s up to 100 s, and every 100 s beyond.
    const int step = windowLength < 2 ? 1 : windowLength <= 10 ? 1 : windowLength <= 100 ? 10 : 100;
    int64_t s = int64_t(windowStart) / step * step;
    const int p = step * PLOT_WIDTH / windowLength;
    // With a step of 0 px the loop below would never move on.
    if (p <= 0)
        return;
    // Offset in pixels of label s from the first point. With the first point at 47 s and a 60 s
    // window, s starts at 40 and w at -42; labels follow 60 px apart, so 50 stands at 18.
    int64_t w = -((int64_t(points[r][0].time) - s * 1000) * PLOT_WIDTH / (int64_t(windowLength) * 1000));
    for (; w <= PLOT_WIDTH + 5; w += p, s += step) {
        const int x = AXIS_X + int(w);
        // Labels left of the axis are skipped, and within 5 px of it the tick is left out.
        if (w >= -3) {
            displayNum(int(s), x, TIME_LABEL_Y, true, adapter);
            if (std::llabs(w) > 5)
                localLine(adapter, x, 277, x, 283);
        }
        // Labels 100 px or more apart get a mark halfway: a 30 s window has them 120 px apart,
        // with a mark at each 5 s between.
        if (p > 99 && x - p / 2 > AXIS_X)
            localLine(adapter, x - p / 2, 277, x - p / 2, 283);
    }
}

void FormDataGraph::printForm(DisplayAdapter* adapter)
{
    cursorReady = true;
    fillArea(adapter, COLOR_PANEL, 5);
    setColor(adapter, COLOR_TEXT);
    localLine(adapter, AXIS_X, AXIS_TOP, AXIS_X, AXIS_BOTTOM);
    localLine(adapter, 71, PLOT_BOTTOM, PLOT_RIGHT, PLOT_BOTTOM);
    if (stepTen) {
        const Font_Enum font3 = Font::getFont(3);
        const DisplayAdapter::PositionOffset at = adapter->origin();
        adapter->string(at.x + EDGE, at.y + adapter->getHeight() - Font::getFontHeight(font3) - EDGE, "x10",
                        font3);
    }
    // The current series last, on top.
    for (int k = 1; k <= SERIES; ++k) {
        // With series 0 current the order is 1, 2, 0.
        const int s = (currentSeries + k) % SERIES;
        if (series[s])
            printSeries(adapter, s);
    }
    printTimeAxis(adapter);
}
