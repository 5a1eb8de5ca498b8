/*
 * Edits and draws a function curve of up to nine points. setType and setValues load points, the
 * keys move the selected one, and these routes raise FLAG_REBUILD so that the next paint builds
 * the cached polyline anew. A second copy of the points, tagged with its type, brings the last
 * edited or loaded curve back when its type is chosen again. Outputs of -100..100 fill the height
 * of the graph, where y grows downward. The small preview shares no state with the editor: it
 * reads points through pointers its caller supplies.
 */
#include "gui/curvebox.h"

#include "gui/display.h"
#include "gui/poly.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t AXIS_GREY = 0xFF777777;
constexpr int GRAPH_X = 90, GRAPH_Y = 20;    // the graph inside the widget
constexpr int POINTS_X = 85, POINTS_Y = 15;  // the points' viewport: the graph with a margin of 5
// Edits may take an output 25 past the graph's 100, which still fits in int8_t.
constexpr int Y_LIMIT = 125;
constexpr float LINE_WIDTH = 3.0f;
constexpr float LINE_OPACITY = 0.8f;
constexpr int SMOOTH_STEPS = 8;  // line points per segment of a smoothed curve

// The two middle points share x = 0, so the curve can jump there: the line between them is
// vertical.
const int8_t FIXED_X[4] = {-100, 0, 0, 100};
const int8_t FIXED_Y[3][4] = {{0, 0, 100, 100}, {-100, -100, 0, 0}, {-100, -100, 100, 100}};
const int8_t THREE_Y[3][3] = {{0, 0, 100}, {-100, 0, 0}, {100, 0, 100}};

}  // namespace

// --- Curvebox -------------------------------------------------------------------------------------

Curvebox::Curvebox(Font_Enum font)
    : FormComponent(true, 10), count(1), type(CURVE_GYRO), x{}, y{}, markerX(75), markerY(75), xMin(-100),
      xMax(100), font(font), selected(-1), flags(FLAG_REBUILD), poly(new Poly()),
      storedType(CURVE_STANDARD), storedX{}, storedY{}
{
    // The type is initialised to CURVE_GYRO so that this call gets past the same-type return in
    // setType.
    setType(CURVE_STANDARD, true);  // finds type 0 stored: the single point (0, 0)
}

Curvebox::~Curvebox()
{
    delete poly;
}

uint8_t Curvebox::pointCount(CurveType t, uint8_t current)
{
    static const uint8_t counts[] = {1, 1, 3, 3, 3, 4, 4, 4, 3, 5, 7, 9};
    if (t == CURVE_GYRO)
        return current;
    return t >= 0 && t < CURVE_GYRO ? counts[t] : 0;
}

void Curvebox::changed()
{
    notifyChange();
}

void Curvebox::spreadX(int n)
{
    if (n < 1)
        return;
    if (n == 1) {  // one point has no spread: it stands in the middle
        x[0] = int8_t((xMin + xMax) / 2);
        return;
    }
    // Integer division truncates: seven points over -100..100 land on -100, -67, -34, 0, 33, 66
    // and 100. The end is then set directly, not computed.
    for (int i = 0; i < n - 1; ++i)
        x[i] = int8_t(xMin + (xMax - xMin) * i / (n - 1));
    x[n - 1] = int8_t(xMax);
    x[n / 2] = int8_t((xMin + xMax) / 2);
}

// Choosing the current type only marks the line stale. The stored type gets its saved points back
// whatever reset says; other types get default points.
void Curvebox::setType(CurveType t, bool reset)
{
    flags |= FLAG_REBUILD;
    if (t == type)
        return;
    if (t == storedType) {
        type = t;
        std::memcpy(x, storedX, sizeof x);
        std::memcpy(y, storedY, sizeof y);
        // For CURVE_GYRO pointCount would only echo the count of the type being left, so three is
        // set here.
        count = t == CURVE_GYRO ? 3 : pointCount(t, count);
        changed();
        return;
    }
    type = t;
    // The count must be set before setDefaults, which spreads that many points.
    count = pointCount(t, count);
    setDefaults(t, reset);
}

void Curvebox::setDefaults(CurveType t, bool reset)
{
    if (t == CURVE_STANDARD || t == CURVE_CONSTANT) {
        y[0] = 0;
        if (reset)
            x[0] = int8_t((xMin + xMax) / 2);
    } else if (t >= CURVE_X_POSITIVE && t <= CURVE_X_ABS) {
        std::memcpy(y, THREE_Y[t - CURVE_X_POSITIVE], 3);
        if (reset)
            spreadX(3);
    } else if (t >= CURVE_PLUS_POSITIVE && t <= CURVE_SYMMETRIC) {
        // These types fix x as well as y, so both are loaded and the change is reported even
        // without reset.
        std::memcpy(x, FIXED_X, 4);
        std::memcpy(y, FIXED_Y[t - CURVE_PLUS_POSITIVE], 4);
        changed();
        return;
    } else if (t >= CURVE_3_POINT && t <= CURVE_GYRO) {
        if (reset) {
            spreadX(count);
            // Output equal to input makes the default a straight diagonal.
            std::memcpy(y, x, count);
        }
    } else {
        return;  // an unknown type lays out nothing
    }
    if (reset)
        changed();
}

// Both arrays must hold MAX_POINTS entries even for a shorter curve, because the stored copies
// take all nine.
void Curvebox::setValues(CurveType t, const signed char* xs, const signed char* ys)
{
    // This may already run the change callback, with restored or default points, before the
    // caller's points are in; the callback runs again at the end.
    setType(t, false);
    if (xs && ys) {
        std::memcpy(x, xs, count);
        std::memcpy(y, ys, count);
        std::memcpy(storedX, xs, sizeof storedX);
        std::memcpy(storedY, ys, sizeof storedY);
    }
    storedType = t;
    // A shorter curve can leave the selection past its last point, such as point 6 of a curve that
    // now has three, so editing ends.
    if (selected >= count) {
        if (hasFocus())
            returnFocus();
        endPointEditing();
    }
    flags |= FLAG_REBUILD;
    changed();
}

void Curvebox::getValues(CurveType* t, signed char* xs, signed char* ys) const
{
    if (t)
        *t = type;
    if (xs)
        std::memcpy(xs, x, count);
    if (ys)
        std::memcpy(ys, y, count);
}

void Curvebox::setXLimits(short min, short max)
{
    xMin = min;
    xMax = max;
    flags |= FLAG_REBUILD;
}

void Curvebox::setPoint(short input, short output)
{
    // One percent is 40 control units. With limits of -100..100 the span is 8000 and left is 75,
    // so an input of 2000 puts the marker at 37 + 75 = 112, and an output of 2000 at 75 - 37 = 38.
    // The marker is not part of the cached line, so no rebuild is requested.
    const int span = (xMax - xMin) * 40;
    const int left = xMin * -GRAPH / 200;
    markerX = saturate16(span != 0 ? input * GRAPH / span + left : left);
    markerY = int16_t(75 - output / 53);
}

void Curvebox::setThrottle(bool on)
{
    flags = uint8_t(on ? flags | FLAG_THROTTLE : flags & ~FLAG_THROTTLE) | FLAG_REBUILD;
}

void Curvebox::setSmooth(bool on)
{
    flags = uint8_t(on ? flags | FLAG_SMOOTH : flags & ~FLAG_SMOOTH) | FLAG_REBUILD;
}

bool Curvebox::setFocus(bool focus)
{
    if (focus)
        return FormComponent::setFocus();
    // Ending point editing first means that the next focus starts with no point selected and fine
    // steps.
    endPointEditing();
    clearFocus();
    return true;
}

// --- keys ------------------------------------------------------------------------------------

void Curvebox::pointEdited()
{
    // Only one edited curve is remembered: an edit in another type replaces this copy.
    storedType = type;
    std::memcpy(storedX, x, sizeof storedX);
    std::memcpy(storedY, y, sizeof storedY);
    flags |= FLAG_REBUILD;
    changed();
}

void Curvebox::endPointEditing()
{
    flags &= uint8_t(~FLAG_COARSE);
    selected = -1;
}

void Curvebox::leave()
{
    endPointEditing();
    returnFocus();
}

// F1 (-1) and F2 (+1): an inner point's x, never past its neighbours.
bool Curvebox::moveX(int direction, int step)
{
    const int i = selected;
    // The end points keep their x, but the key still counts as handled.
    if (i <= 0 || i >= count - 1)
        return true;
    // A point may reach its neighbour's x but not cross it: from 45 a step of 10 stops at a
    // neighbour at 50.
    const int v = direction < 0 ? std::max<int>(x[i - 1], x[i] - step) : std::min<int>(x[i + 1], x[i] + step);
    if (v != x[i]) {
        x[i] = int8_t(v);
        pointEdited();
    }
    return true;
}

bool Curvebox::moveY(int delta)
{
    const int v = std::max(-Y_LIMIT, std::min(Y_LIMIT, y[selected] + delta));
    // At the limit nothing changes, so neither the stored copy nor the callback is touched.
    if (v != y[selected]) {
        y[selected] = int8_t(v);
        pointEdited();
    }
    return true;
}

bool Curvebox::buttonClicked(ButtonCode code, int repeat)
{
    // The step grows with the repeat count: a repeat of 20 gives 5, or 14 in coarse mode.
    const int step = ((flags & FLAG_COARSE) ? 10 : 1) + repeat / 5;
    switch (code) {
    case KEY_ENTER:
        // From no selection (-1) Enter goes to point 0 and on to the last, then leaves; three
        // points take four presses.
        if (selected == count - 1)
            leave();
        else
            ++selected;
        return true;
    case KEY_ESC:
        if (selected > 0)
            --selected;
        else if (selected == 0)
            leave();
        else
            return false;
        return true;
    default:
        break;
    }
    // The moves below index x and y with selected, so it must be a valid point here.
    if (selected < 0 || selected >= count)
        return false;
    switch (code) {
    case KEY_1:
        return moveX(-1, step);
    case KEY_2:
        return moveX(1, step);
    case KEY_3:
    case KEY_DOWN:
        return moveY(-step);
    case KEY_4:
    case KEY_UP:
        return moveY(step);
    case KEY_MENU:
        flags ^= FLAG_COARSE;
        return true;
    default:
        return false;
    }
}

// --- drawing ---------------------------------------------------------------------------------

float Curvebox::graphX(float v) const
{
    // With limits of -100..100, -100 maps to 0, 50 to 112.5 and 100 to 150. The limits must
    // differ, which addCurvePoints checks first.
    return float(xMin) * -GRAPH / 200.0f + v * GRAPH / float(xMax - xMin);
}

float Curvebox::graphY(float v)
{
    return 75.0f - v * GRAPH / 200.0f;
}

int Curvebox::shown(int v) const
{
    // Only the displayed number changes: -100 reads as 0, 0 as 50 and 100 as 100.
    return (flags & FLAG_THROTTLE) ? v / 2 + 50 : v;
}

void Curvebox::printComponent(DisplayAdapter* adapter, bool)
{
    if (!isVisible())
        return;
    DisplayAdapter graph(adapter);
    graph.setDimensions(GRAPH_X, GRAPH_Y, GRAPH + 1, GRAPH + 1);
    Current_Color = AXIS_GREY;
    graph.drawLine(0, 75, GRAPH, 75, 1, false);
    graph.drawLine(75, 0, 75, GRAPH, 1, false);
    Current_Color = GetColor(COLOR_TEXT);
    // Rectangles and circles are given coordinates with the viewport's origin added, while
    // drawLine takes them relative to the viewport.
    const DisplayAdapter::PositionOffset g = graph.origin();
    graph.rectangle(g.x, g.y, GRAPH + 1, GRAPH + 1);
    // A box that cannot take the focus shows just the empty axes and frame.
    if (!isFocusable())
        return;
    if (selected < 0 && hasFocus())
        curvedraw::printFocusFrame(*this, adapter, componentHeight());

    printCurve(&graph);

    // The marker clears a square of the curve beneath it so that its cross stands out; the points
    // come later and cover both.
    Current_Color = GetColor(COLOR_BACKGROUND);
    graph.filledRectangle(g.x + markerX - 4, g.y + markerY - 4, 9, 9);
    Current_Color = GetColor(COLOR_EDIT);
    graph.drawLine(markerX - 9, markerY, markerX + 9, markerY, 1, false);
    graph.drawLine(markerX, markerY - 9, markerX, markerY + 9, 1, false);
    graph.circle(g.x + markerX, g.y + markerY, 5);

    printPoints(adapter);
    printTexts(adapter);
}

void Curvebox::printCurve(DisplayAdapter* graph)
{
    // The viewport is a local object of printComponent while the Poly outlives it, so it is set at
    // each paint, even when the cached points are reused.
    poly->setDisplay(graph);
    if (flags & FLAG_REBUILD) {
        flags &= uint8_t(~FLAG_REBUILD);
        poly->reset();
        poly->setOpacity(LINE_OPACITY);
        addCurvePoints();
    }
    poly->renderPolyline(LINE_WIDTH, GetColor(COLOR_EDIT));
}

void Curvebox::addCurvePoints()
{
    const float y0 = graphY(y[0]);
    if (count == 1) {
        if (type == CURVE_CONSTANT) {
            poly->addPoint(0, y0);
            poly->addPoint(GRAPH, y0);
        } else if (type == CURVE_STANDARD) {  // the diagonal, shifted by the point
            // With limits of -100..100 a point of 0 gives (0, 150) to (150, 0); a point of 20
            // raises both ends by 15 pixels.
            poly->addPoint(float(xMin) * -GRAPH / 100.0f - GRAPH, 75.0f + y0);
            poly->addPoint(GRAPH, y0 - 75.0f);
        }
        return;
    }
    if (count < 3) {
        poly->addPoint(0, GRAPH);
        poly->addPoint(GRAPH, 0);
        return;
    }
    if (xMax == xMin)
        return;  // no x scale
    const int last = std::min<int>(count, MAX_POINTS) - 1;
    for (int i = 0; i < last; ++i) {
        if (!(flags & FLAG_SMOOTH)) {
            poly->addPoint(graphX(x[i]), graphY(y[i]));
            continue;
        }
        // At the ends the missing neighbour is extrapolated in a straight line: outputs 0 and 40
        // give -40 before the first point.
        const float p0 = i > 0 ? y[i - 1] : 2.0f * y[0] - y[1];
        const float p3 = i + 2 <= last ? y[i + 2] : 2.0f * y[i + 1] - y[i];
        for (int k = 0; k < SMOOTH_STEPS; ++k) {
            const float t = float(k) / SMOOTH_STEPS;
            // x advances evenly and only y follows the spline, so the line cannot turn back in x.
            const float xv = x[i] + (x[i + 1] - x[i]) * t;
            poly->addPoint(graphX(xv), graphY(getCatmul(t, p0, y[i], y[i + 1], p3)));
        }
    }
    // Each segment adds its start but not its end, so the last point is added here; three smoothed
    // points make 2 * 8 + 1 = 17.
    poly->addPoint(graphX(x[last]), graphY(y[last]));
}

void Curvebox::printPoints(DisplayAdapter* adapter)
{
    DisplayAdapter points(adapter);
    points.setDimensions(POINTS_X, POINTS_Y, GRAPH + 10, GRAPH + 10);
    const int span = xMax - xMin;
    for (int i = 0; i < count && i < MAX_POINTS; ++i) {
        // The 5 makes up for the margin: with limits of -100..100 input 0 lies at 80, and the
        // point (50, 50) at (117, 43). A CURVE_STANDARD point stays at input 0.
        int px = 5 + xMin * -GRAPH / 200;
        if (type != CURVE_STANDARD && span != 0)
            px += x[i] * GRAPH / span;
        const int py = 80 - y[i] * GRAPH / 200;
        curvedraw::printPoint(&points, px, py, i == selected);
    }
}

void Curvebox::printTexts(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int p = padding;
    Current_Color = GetColor(COLOR_TEXT);

    String title(8);  // a piece that does not fit is left out
    title.append(Locale::get(MSG_POINT)->text);
    title.append(' ');
    if (selected >= 0)
        title.int2string(selected + 1, 0, 0, '.', false);
    else
        title.append('-');
    adapter->string(o.x + p, o.y + 20, title.text, Font::getFont(1));

    const Font_Enum small = Font::getFont(0);
    adapter->string(o.x + p + 30, o.y + 45, Locale::get(MSG_IN)->text, small);
    adapter->string(o.x + p + 22, o.y + 105, Locale::get(MSG_OUT)->text, small);
    const bool point = selected >= 0 && selected < count;
    for (int row = 0; row < 2; ++row) {
        String value;
        if (point) {
            value.int2string(shown(row == 0 ? x[selected] : y[selected]), 0, 4, '.', false);
            value.append(Locale::get(MSG_PERCENT)->text);
        } else {
            value.append("  ");
            value.append(Locale::get(MSG_ELLIPSIS)->text);
        }
        adapter->string(o.x + p + 6, o.y + (row == 0 ? 66 : 126), value.text, small);
    }
}

// --- CurveSmallbox ----------------------------------------------------------------------------

CurveSmallbox::CurveSmallbox(Font_Enum font)
    : FormComponent(true, 5), count(0), type(nullptr), xs(nullptr), ys(nullptr), font(font)
{
}

CurveSmallbox::~CurveSmallbox()
{
}

void CurveSmallbox::setValues(CurveType* t, signed char* x, signed char* y)
{
    type = t;
    xs = x;
    ys = y;
    // The type is read only here, so a later change to *t needs another call, while the
    // coordinates are read at each paint.
    if (!t)
        count = 0;
    else if (*t == CURVE_STANDARD)
        count = 0;  // drawn as the plain diagonal
    else
        count = Curvebox::pointCount(*t, count);
}

void CurveSmallbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int p = padding;
    const int c = adapter->getHeight() - 2 * p;
    // The frame is at most 7:3: an inner height of 12 allows a width of 28.
    const int d = std::min(adapter->getWidth() - 2 * p, 7 * c / 3);
    DisplayAdapter box(adapter);
    box.setDimensions((adapter->getWidth() - d - 2) / 2, p - 1, d + 2, c + 2);
    const DisplayAdapter::PositionOffset o = box.origin();
    Current_Color = GetColor(selected ? COLOR_PANEL : COLOR_BACKGROUND);
    box.filledRectangle(o.x, o.y, d + 2, c + 2);
    Current_Color = GetColor(COLOR_TEXT);
    box.rectangle(o.x + 1, o.y + 1, d, c);
    if (count == 0 || count == 2)
        box.drawLine(1, c, d, 1, 1, false);
    // A height of zero must stop here, because the scale below divides by c.
    if (c <= 0 || count == 0 || !xs || !ys)
        return;
    Current_Color = GetColor(COLOR_EDIT);
    const int n = std::min<int>(count, Curvebox::MAX_POINTS);
    int lastX = 0, lastY = 0;
    for (int i = 0; i < n; ++i) {
        const int px = d / 2 + d * xs[i] / 200;
        // The + 1 rounds the divisor up and keeps it above zero for tall boxes. With c = 12 it is
        // 17, so outputs of 100 and -100 land on rows 1 and 11, inside the frame.
        const int py = c / 2 - ys[i] / (200 / c + 1);
        box.rectangle(o.x + px - 1, o.y + py - 1, 3, 3);
        if (i > 0)
            box.drawLine(lastX, lastY, px, py, 1, false);
        lastX = px;
        lastY = py;
    }
    if (n == 1)
        box.drawLine(1, lastY, d, lastY, 1, false);
}

bool CurveSmallbox::buttonClicked(ButtonCode code, int)
{
    if (code != KEY_ENTER)
        return false;
    notifyChange();
    returnFocus();
    return true;
}

// --- shared drawing ---------------------------------------------------------------------------

namespace curvedraw {

void printFocusFrame(FormComponent& widget, DisplayAdapter* adapter, int defaultHeight)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int w = adapter->getClipWidth();
    // A negative fixedHeight means that none is set, so the editor's own height is used.
    const int h = widget.fixedHeight >= 0 ? widget.fixedHeight : defaultHeight;
    Current_Color = GetColor(COLOR_FOCUS);
    adapter->rectangle(o.x, o.y, w, h);
    adapter->rectangle(o.x + 1, o.y + 1, w - 2, h - 2);
}

void printPoint(DisplayAdapter* adapter, int x, int y, bool selected)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    if (selected) {
        Current_Color = GetColor(COLOR_ALERT);
        adapter->filledRectangle(o.x + x - 4, o.y + y - 4, 9, 9);
        adapter->circle(o.x + x, o.y + y, 5);
    } else {
        Current_Color = GetColor(COLOR_FOCUS);
        adapter->rectangle(o.x + x - 2, o.y + y - 2, 5, 5);
    }
    // The dot comes last, or the selected point's filled square would cover it.
    Current_Color = GetColor(COLOR_BACKGROUND);
    adapter->filledRectangle(o.x + x - 1, o.y + y - 1, 3, 3);
}

}
