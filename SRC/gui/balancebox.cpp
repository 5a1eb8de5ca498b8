/*
 * Lets the user shape a 13-point curve with the keys and draws it with a marker at the current
 * input. setValues, applyValueChange and zeroPoints write `points`, set `dirty` and notify the
 * bound handler; the next printCurve then rebuilds its cached line. The edit state is `selected`
 * together with FOCUS_EDITING, which startEditing sets and leave clears. setPoint moves the marker
 * and, in follow mode, also `selected`, so the keys then act on the point nearest the input.
 */
#include "gui/balancebox.h"

#include "gui/curvebox.h"
#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/poly.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int SEGMENT = 1000;  // control units between two points
constexpr int FIRST_INPUT = -6000;
constexpr int LAST_SEGMENT = Balancebox::POINTS - 2;
constexpr int FOLLOW_REACH = 4;  // neighbours bent on each side in follow mode
constexpr float LINE_WIDTH = 2.0f;
constexpr float LINE_OPACITY = 0.8f;

float limited(float v)
{
    return v < -100.0f ? -100.0f : v > 100.0f ? 100.0f : v;
}

// Graph y of a point value: 40 is the centre line, 100 % is 40 pixels up.
float lineY(float v)
{
    return 40.0f - 80.0f * v / 200.0f;
}

}  // namespace

Balancebox::Balancebox(Font_Enum font)
    : FormComponent(true, 10), points{}, markerY(40), markerValue(0), input(0), markerInput(0), font(font),
      selected(-1), coarse(0), follow(1), dirty(1), poly(new Poly())
{
}

Balancebox::~Balancebox()
{
    delete poly;
}

void Balancebox::changed()
{
    notifyChange();
}

// Only the copy is rounded: `points` keeps the fractions that follow mode leaves in the
// neighbours, so small edits add up.
void Balancebox::getValues(signed char out[POINTS]) const
{
    for (int i = 0; i < POINTS; ++i)
        out[i] = static_cast<signed char>(std::lround(points[i]));
}

// Notifies even when the values are unchanged, so a handler that calls this back would recurse
// without end.
void Balancebox::setValues(const signed char in[POINTS])
{
    for (int i = 0; i < POINTS; ++i)
        points[i] = in[i];
    if (selected > POINTS - 1) {
        focusFlags &= uint8_t(~FOCUS_EDITING);
        selected = -1;
    }
    dirty = 1;
    changed();
}

float Balancebox::spline(int i, float t, float scale) const
{
    // The end segments lack an outer neighbour, so one is mirrored to carry on the slope: with
    // points[0] = 10 and points[1] = 30 it is 2 * 10 - 30 = -10.
    const float p0 = i == 0 ? 2 * points[0] - points[1] : points[i - 1];
    const float p3 = i == LAST_SEGMENT ? 2 * points[POINTS - 1] - points[POINTS - 2] : points[i + 2];
    return getCatmul(t, scale * p0, scale * points[i], scale * points[i + 1], scale * p3);
}

void Balancebox::setPoint(short value)
{
    if (selected >= 0 && setFocus())
        focusFlags |= FOCUS_EDITING;  // stays in edit mode while the input moves
    input = markerInput = value;
    markerY = 0;
    // A value on a point belongs to the segment ending there: 2000 gives i = 7 and t = 1, while
    // 2500 gives i = 8 and t = 0.5. Values outside -6000..6000 use the first or last segment, with
    // t held at 0 or 1.
    int i = 0;
    while (i < LAST_SEGMENT && value > FIRST_INPUT + SEGMENT * (i + 1))
        ++i;
    const int start = FIRST_INPUT + SEGMENT * i;
    float t = float(value - start) / SEGMENT;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    // v is 40 times the curve's value, so v / 100 is already in pixels: 50 gives v = 2000 and
    // markerY 20, the same as lineY(50).
    const float v = spline(i, t, 40.0f);
    markerValue = int16_t(v / 40);
    markerY = int16_t(40 - v / 100);
    if (follow && selected >= 0)
        selected = int16_t(t > 0.5f ? i + 1 : i);
}

void Balancebox::applyValueChange(int delta)
{
    const int s = selected;
    if (s < 0 || s > POINTS - 1)
        return;
    const float old = points[s];
    const float now = limited(old + float(delta));
    if (now == old)
        return;
    points[s] = now;
    // Neighbours follow the change really made, not delta: from 95 a delta of 10 moves the point
    // by 5 and its neighbours by 4, 0.5, 0.148 and 0.0625.
    if (follow) {
        for (int j = s - FOLLOW_REACH; j <= s + FOLLOW_REACH; ++j) {
            if (j < 0 || j > POINTS - 1 || j == s)
                continue;
            const int d = std::abs(s - j);
            points[j] = limited(points[j] + (now - old) * 0.8f / float(d * d * d));
        }
    }
    dirty = 1;
    changed();
}

// --- keys ------------------------------------------------------------------------------------

void Balancebox::leave()
{
    selected = -1;
    focusFlags &= uint8_t(~FOCUS_EDITING);
    coarse = 0;
}

void Balancebox::startEditing()
{
    if (setFocus())
        focusFlags |= FOCUS_EDITING;
    // A point must be selected before setPoint runs, which moves a selection but never starts one.
    // Without follow mode, editing begins at point 0.
    selected = 0;
    setPoint(input);
}

// F3: a first press zeroes the selected point, holding it the whole curve once.
void Balancebox::zeroPoints(int repeat)
{
    if (repeat <= 1) {
        points[selected] = 0;
    } else {
        for (float& p : points)
            p = 0;
        FormManager::instance()->ignoreHeldKey = 1;
    }
    dirty = 1;
    changed();
}

bool Balancebox::editKey(ButtonCode code, int repeat)
{
    // Holding the key enlarges the step: at repeat 12 it is 2 + 1 = 3, or 12 in coarse mode.
    const int step = repeat / 5 + (coarse ? 10 : 1);
    switch (code) {
    case KEY_2:
        follow = !follow;
        return true;
    case KEY_3:
        zeroPoints(repeat);
        return true;
    case KEY_MENU:
        coarse = !coarse;
        return true;
    case KEY_UP:
        applyValueChange(step);
        return true;
    case KEY_DOWN:
        applyValueChange(-step);
        return true;
    default:
        return false;
    }
}

bool Balancebox::buttonClicked(ButtonCode code, int repeat)
{
    if (!isEditing()) {
        if (code != KEY_ENTER)
            return false;
        startEditing();
        return true;
    }
    // Without follow mode ENTER steps through the points and leaves after the last, and ESC does
    // so backwards past the first. In follow mode the input picks the point, so either key ends
    // editing.
    switch (code) {
    case KEY_ENTER:
        if (selected == POINTS - 1 || (follow && selected >= 0))
            leave();
        else
            ++selected;
        return true;
    case KEY_ESC:
        if (selected == 0 || (follow && selected > 0))
            leave();
        else if (selected > 0)
            --selected;
        return true;
    default:
        return selected >= 0 && selected < POINTS && editKey(code, repeat);
    }
}

// --- drawing ---------------------------------------------------------------------------------

void Balancebox::printComponent(DisplayAdapter* adapter, bool selectedLook)
{
    if (!isVisible())
        return;
    // b comes out odd, which gives the graph a middle pixel: a width of 240 yields 231, then 230,
    // then 229, with 114 pixels on each side of b / 2.
    const int b = ((adapter->getWidth() - 9) & ~1) - 1;
    DisplayAdapter graph(adapter);
    graph.setDimensions(5, 10, b, GRAPH_HEIGHT);
    const DisplayAdapter::PositionOffset g = graph.origin();
    Current_Color = GetColor(selectedLook ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    graph.rectangle(g.x, g.y, b, GRAPH_HEIGHT);
    graph.drawLine(0, 40, b, 40, 1, false);
    if (!isFocusable())
        return;
    if (selected < 0 && hasFocus())
        curvedraw::printFocusFrame(*this, adapter, componentHeight());
    if (!graph.isClipEmpty())
        printCurve(&graph, b);

    // The 12000 units of input range span the width: with b = 229, an input of 3000 lies 57 pixels
    // right of centre.
    const int mx = b / 2 + markerInput * b / 12000;
    const int my = markerY;
    Current_Color = GetColor(COLOR_BACKGROUND);
    graph.filledRectangle(g.x + mx - 4, g.y + my - 4, 9, 9);
    Current_Color = GetColor(COLOR_FOCUS);
    graph.filledRectangle(g.x + mx - 1, g.y + my - 1, 3, 3);
    graph.drawLine(mx - 9, my, mx + 9, my, 1, false);
    graph.drawLine(mx, my - 9, mx, my + 9, 1, false);
    graph.circle(g.x + mx, g.y + my, 5);

    printPoints(adapter, b);
    printScale(adapter, b);
}

void Balancebox::printCurve(DisplayAdapter* graph, int b)
{
    poly->setDisplay(graph);
    if (dirty) {
        dirty = 0;
        poly->reset();
        // Three spline values between two points, a quarter of the point spacing apart.
        const float dx = float(b / 12) * 0.25f;
        float x = 0;
        for (int i = 1; i < POINTS; ++i) {
            poly->addPoint(x, lineY(points[i - 1]));
            for (int k = 1; k <= 3; ++k) {
                x += dx;
                poly->addPoint(x, lineY(spline(i - 1, 0.25f * k, 1.0f)));
            }
            x += dx;
        }
        poly->addPoint(x, lineY(points[POINTS - 1]));
    }
    poly->setOpacity(LINE_OPACITY);
    poly->renderPolyline(LINE_WIDTH, GetColor(COLOR_EDIT));
}

void Balancebox::printPoints(DisplayAdapter* adapter, int b)
{
    DisplayAdapter area(adapter);
    // This area reaches 5 pixels beyond the graph on each side, leaving room for points on its
    // edge. Its centre line is therefore at y 45, not 40.
    area.setDimensions(0, 5, b + 10, 90);
    for (int i = 0; i < POINTS; ++i) {
        const int px = 5 + b / 2 + (i - 6) * b / 12;
        const int py = int(45.0f - 80.0f * points[i] / 200.0f);
        curvedraw::printPoint(&area, px, py, i == selected);
    }
}

void Balancebox::printScale(DisplayAdapter* adapter, int b)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const Font_Enum f = Font::getFont(3);
    Current_Color = GetColor(COLOR_TEXT);
    const int centre = 5 + b / 2;
    adapter->drawLine(centre, 28, centre, 65, 1, false);
    static const int LABELS[] = {-100, -50, 0, 50, 100};
    for (int k = 0; k < 5; ++k) {
        // Labels stand under every second point: -100 under point 2, the input -4000, and 100
        // under point 10, the input 4000.
        const int i = 2 + 2 * k;
        String text;
        text.int2string(LABELS[k], 0, 0, '.', false);
        text.append(Locale::get(MSG_PERCENT)->text);
        const int px = 5 + b / 2 + (i - 6) * b / 12;
        adapter->string(o.x + px - Font::getTextWidth(f, text.text) / 2, o.y + 70, text.text, f);
    }
}
