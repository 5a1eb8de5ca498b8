// The line drawings of "Basic Properties": the wing with its servo and flap split, the tail, and
// the helicopter's swash plate with its servo arms. They read the form's boxes, not the model, so
// they follow a choice while it is being made. drawLine and drawBitmap take coordinates local to
// the drawing area; rectangles, circles and texts take screen coordinates (origin added).

#include "forms/formbasicproperties.h"

#include "gui/display.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/metrics.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

namespace {

// ---- wing and tail ----
constexpr int STRIP_WIDTH = 310;
// The trailing edge of the wing runs at y 30, and ticks hang from it down to 37. Servo labels
// start above it at 17, while flap numbers share y 27 with the flap rectangles they are written
// on.
constexpr int EDGE_Y = 30;
constexpr int TICK_BOTTOM = 37;
constexpr int EDGE_LEFT = 6;
constexpr int EDGE_RIGHT = 303;
constexpr int LABEL_Y = 17;
constexpr int FLAP_NUMBER_Y = 27;
constexpr int FLAP_Y = 27;
constexpr int FLAP_HEIGHT = 11;

struct Rect {
    int16_t x, y, w, h;
};
// A short caption at a given x. Its y is not stored, because drawing uses LABEL_Y for servo labels
// and FLAP_NUMBER_Y for flap numbers.
struct Text {
    int16_t x;
    const char* text;
};

enum EdgeKind : uint8_t { EDGE_WHOLE, EDGE_SPLIT, EDGE_SPLIT_AILERONS };

// One wing drawing as data. The three counts say how many array entries are drawn, and the rest
// stay zero-filled. Each array holds four entries, so a count above 4 would read past it.
struct WingLayout {
    EdgeKind edge;
    int16_t a, b;  // the split of EDGE_SPLIT
    Rect flaps[4];
    uint8_t flapCount;
    Text labels[4];
    uint8_t labelCount;
    Text numbers[4];
    uint8_t numberCount;
};

// The flaps cover x 83 to 153 and 158 to 228, which leaves a 5-pixel gap at the middle of the
// 310-pixel strip.
constexpr Rect TWO_FLAPS[] = {{83, 27, 70, 11}, {158, 27, 70, 11}};
// The same span as the two flaps, with each half divided once more by a 2-pixel gap: 83 + 33 =
// 116, and the next flap starts at 118.
constexpr Rect FOUR_FLAPS[] = {{83, 27, 33, 11}, {118, 27, 35, 11}, {158, 27, 35, 11}, {195, 27, 33, 11}};

// Indexed by the wing box, so the order must match WING_TYPES. A layout missing at the end would
// still compile: it would be zero-filled and draw a whole edge without flaps or labels.
const WingLayout WINGS[FormBasicProperties::WING_TYPE_COUNT] = {
    {EDGE_WHOLE, 0, 0, {{153, 30, 5, 8}}, 1, {{159, "S1"}}, 1, {}, 0},
    {EDGE_SPLIT, 100, 210, {}, 0, {{80, "S1"}, {214, "S2"}}, 2, {}, 0},
    {EDGE_SPLIT, 100, 210, {{103, 27, 105, 11}}, 1, {{80, "S1"}, {214, "S2"}}, 2, {{144, " 1 "}}, 1},
    {EDGE_SPLIT,
     80,
     230,
     {TWO_FLAPS[0], TWO_FLAPS[1]},
     2,
     {{60, "S1"}, {234, "S2"}},
     2,
     {{130, "1"}, {170, "2"}},
     2},
    {EDGE_SPLIT_AILERONS,
     0,
     0,
     {TWO_FLAPS[0], TWO_FLAPS[1]},
     2,
     {{20, "S1"}, {60, "S2"}, {234, "S3"}, {274, "S4"}},
     4,
     {{130, "1"}, {170, "2"}},
     2},
    {EDGE_SPLIT,
     80,
     230,
     {FOUR_FLAPS[0], FOUR_FLAPS[1], FOUR_FLAPS[2], FOUR_FLAPS[3]},
     4,
     {{60, "S1"}, {234, "S2"}},
     2,
     {{95, "1"}, {130, "2"}, {170, "3"}, {205, "4"}},
     4},
    {EDGE_SPLIT_AILERONS,
     0,
     0,
     {FOUR_FLAPS[0], FOUR_FLAPS[1], FOUR_FLAPS[2], FOUR_FLAPS[3]},
     4,
     {{20, "S1"}, {60, "S2"}, {234, "S3"}, {274, "S4"}},
     4,
     {{95, "1"}, {130, "2"}, {170, "3"}, {205, "4"}},
     4},
};

// The split-aileron edge: four pieces with a tick at each end between them.
constexpr int16_t AILERON_PIECES[4][2] = {{6, 40}, {43, 80}, {230, 267}, {270, 303}};

// ---- swash ----
constexpr uint32_t OPAQUE_BLACK = 0xFF000000;
constexpr int HELI_X = 200;
constexpr int SPIRIT_X = 30;
constexpr int SPIRIT_Y = 24;
constexpr int HUB_X = 155;
constexpr int HUB_Y = 31;
constexpr int RING_RADIUS = 28;
constexpr int HUB_RADIUS = 3;
constexpr int SQUARE = 7;
constexpr int NUMBER_DX = 4;
constexpr int NUMBER_DY = 2;
constexpr int HALF_TURN = 180;

void tick(const DisplayAdapter& area, int x)
{
    area.drawLine(x, EDGE_Y, x, TICK_BOTTOM, 1, false);
}

void edgeLine(const DisplayAdapter& area, int x1, int x2)
{
    area.drawLine(x1, EDGE_Y, x2, EDGE_Y, 1, false);
}

void filled(const DisplayAdapter& area, const Rect& r)
{
    const DisplayAdapter::PositionOffset o = area.origin();
    area.filledRectangle(o.x + r.x, o.y + r.y, r.w, r.h);
}

void text(const DisplayAdapter& area, int x, int y, const char* s, Font_Enum font)
{
    // The longest caption in the tables is " 1 " with three characters, which fits the capacity of
    // 5. Check this when adding longer ones.
    String label(5);  // fixed capacity: no allocation while drawing
    label.assign(s);
    const DisplayAdapter::PositionOffset o = area.origin();
    area.string(o.x + x, o.y + y, label.text, font);
}

void drawEdge(const DisplayAdapter& area, const WingLayout& w)
{
    switch (w.edge) {
    case EDGE_WHOLE:
        edgeLine(area, EDGE_LEFT, EDGE_RIGHT);
        break;
    case EDGE_SPLIT:
        // The stretch between a and b is left open. With 100 and 210 the lines run from 6 to 100
        // and from 210 to 303, each with a tick at its inner end.
        edgeLine(area, EDGE_LEFT, w.a);
        edgeLine(area, w.b, EDGE_RIGHT);
        tick(area, w.a);
        tick(area, w.b);
        break;
    case EDGE_SPLIT_AILERONS:
        for (const auto& piece : AILERON_PIECES)
            edgeLine(area, piece[0], piece[1]);
        // These are the inner ends of the four pieces. The outer ends at 6 and 303 get no tick, so
        // a change to AILERON_PIECES must be repeated here.
        for (int x : {40, 43, 80, 230, 267, 270})
            tick(area, x);
        break;
    }
}

void drawImage(const DisplayAdapter& area, const Image& image, int x, int y)
{
    area.drawBitmap(image.data, x, y, image.width, image.height, FONT_STD, image.bpp);
}

// The 310-px strip centred in the canvas.
void centredStrip(DisplayAdapter& strip, const DisplayAdapter& canvas)
{
    // A canvas 330 pixels wide puts the strip at x 10. All wing and tail coordinates count from
    // the strip's left edge, not the canvas's.
    strip.setDimensions((canvas.getWidth() - STRIP_WIDTH) / 2, 0, STRIP_WIDTH, canvas.getHeight());
}

// A servo arm from the hub to (x, y), y pointing up, with its square and number.
void servoArm(const DisplayAdapter& area, int servo, int x, int y, int degrees)
{
    // Turns the end point in place, so it has to come before the square, the line and the number,
    // which all use the turned x and y.
    rotate(&x, &y, degrees);
    const DisplayAdapter::PositionOffset o = area.origin();
    // SQUARE / 2 is 3, which centres the 7-pixel square on the end point. Subtracting y turns "up"
    // into screen direction: an unturned arm of length 28 ends at local y 31 - 28 = 3, and its
    // square starts at 0.
    area.filledRectangle(o.x + HUB_X - SQUARE / 2 + x, o.y + HUB_Y - SQUARE / 2 - y, SQUARE, SQUARE);
    area.drawLine(HUB_X, HUB_Y, HUB_X + x, HUB_Y - y, 1, false);
    String number(3);
    number.int2string(servo, 0, 0, 0, false);
    area.string(o.x + HUB_X + NUMBER_DX + x, o.y + HUB_Y + NUMBER_DY - y, number.text,
                Font::getFont(UI_FONT_BOLD));
}

// A box the model type did not create counts as 0, which gives an arm of no length or no turn.
int value(const Intbox32* box)
{
    return box ? box->value : 0;
}

}  // namespace

void FormBasicProperties::printAeroWing(DisplayAdapter* adapter)
{
    Current_Color = GetColor(COLOR_TEXT);
    DisplayAdapter strip(adapter);
    centredStrip(strip, *adapter);
    drawImage(strip, Images::WingMain, 0, 0);
    // Without a wing box, or with an index outside the table, only the wing picture is drawn.
    const int type = wing ? wing->index : -1;
    if (type < 0 || type >= WING_TYPE_COUNT)
        return;
    const WingLayout& w = WINGS[type];
    const Font_Enum font = Font::getFont(UI_FONT_SMALL);
    drawEdge(strip, w);
    for (int i = 0; i < w.flapCount; ++i)
        filled(strip, w.flaps[i]);
    for (int i = 0; i < w.labelCount; ++i)
        text(strip, w.labels[i].x, LABEL_Y, w.labels[i].text, font);
    // Flap numbers lie on the filled flaps, so they are drawn last and in the background colour.
    // Drawn earlier they would be covered, and in the text colour they would vanish into the flap.
    Current_Color = GetColor(COLOR_BACKGROUND);
    for (int i = 0; i < w.numberCount; ++i)
        text(strip, w.numbers[i].x, FLAP_NUMBER_Y, w.numbers[i].text, font);
}

void FormBasicProperties::printAeroTail(DisplayAdapter* adapter)
{
    Current_Color = GetColor(COLOR_TEXT);
    DisplayAdapter strip(adapter);
    centredStrip(strip, *adapter);
    // The case numbers are indexes into TAIL_TYPES and must follow its order. Indexes 4 and 5 draw
    // nothing.
    switch (tail ? tail->index : -1) {
    case 0:
        drawImage(strip, Images::WingTailClassic, 107, 0);
        break;
    case 1:
        drawImage(strip, Images::WingTailV, 105, 0);
        break;
    case 2:
        // Reuses the picture of case 0 and adds two blocks, x 143 to 148 and 162 to 167, mirrored
        // about the strip's middle at 155.
        drawImage(strip, Images::WingTailClassic, 107, 0);
        filled(strip, {162, 23, 5, 8});
        filled(strip, {143, 23, 5, 8});
        break;
    case 3:
        drawImage(strip, Images::Tail22, 107, 0);
        break;
    default:  // no tail, or none drawn
        break;
    }
}

void FormBasicProperties::printHeli(DisplayAdapter* adapter)
{
    // The drawing is black on every profile: it sits beside the black helicopter picture.
    Current_Color = OPAQUE_BLACK;
    const DisplayAdapter& area = *adapter;
    drawImage(area, Images::HeliTop, HELI_X, 0);
    if (flybarlessIndex() == FLYBARLESS_SPIRIT) {
        drawImage(area, Images::Spirit, SPIRIT_X, SPIRIT_Y);
        return;
    }
    // A missing swash box counts as mechanical, and a mechanical swash has no servo arms to draw.
    const int s = swash ? swash->index : SWASH_MECHANICAL;
    if (s < 0 || s >= SWASH_MECHANICAL)
        return;
    const DisplayAdapter::PositionOffset o = area.origin();
    area.circle(o.x + HUB_X, o.y + HUB_Y, RING_RADIUS);
    area.circle(o.x + HUB_X, o.y + HUB_Y, HUB_RADIUS);
    // Arm lengths in pixels, rounded down: a lever of 60 gives 60 * 28 / 100 = 16.
    int r[LEVERS];
    for (int i = 0; i < LEVERS; ++i)
        r[i] = value(levers[i]) * RING_RADIUS / 100;  // a 100 % lever reaches the ring
    const int turn = value(rotation);
    // Four arms at right angles before the turn: 1 up, 2 left, 3 down, 4 right. The position and
    // angle boxes play no part here.
    if (s == SWASH_FOUR_SERVOS) {
        servoArm(area, 2, -r[1], 0, turn);
        servoArm(area, 4, r[3], 0, turn);
        servoArm(area, 3, 0, -r[2], turn);
        servoArm(area, 1, 0, r[0], turn);
        return;
    }
    const bool rear = position && position->index != 0;
    const int a = value(angle);
    // Servos 2 and 3 sit at the chosen angle on either side of servo 1. For the rear position
    // servo 1 turns by 180 and the side angle is taken from the other end: 120 becomes 60, so
    // servo 2 is still 180 - 60 = 120 degrees from servo 1.
    const int side = rear ? HALF_TURN - a : a;
    servoArm(area, 1, 0, r[0], rear ? turn + HALF_TURN : turn);
    servoArm(area, 2, 0, r[1], turn + side);
    servoArm(area, 3, 0, r[2], turn - side);
}
