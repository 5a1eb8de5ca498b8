// The previews of "Basic Properties", painted into a known viewport: the wing's trailing edge,
// flaps, servo labels and flap numbers per wing type (and only the picture for an unknown type),
// the tail pictures, and the swash plate's servo arms computed here from the lever, angle and
// rotation, black in every colour profile.

#include "formharness.h"
#include "forms/formbasicproperties.h"
#include "gui/display.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "model/config.h"
#include "platform/lcd.h"
#include "runtime/utils.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace test_basicpropertiespreviews {

using formharness::Harness;
using testgui::rgb;

namespace {

constexpr int AX = 20;
constexpr int AY = 100;
constexpr int AW = 440;
constexpr int STRIP = AX + (AW - 310) / 2;  // the wing and tail strip's left edge
constexpr uint32_t CLEAR = 0xFFFF00FF;      // a colour no profile draws the previews in
constexpr uint32_t BLACK = 0x000000;

using Painter = void (FormBasicProperties::*)(DisplayAdapter*);

QImage paint(FormBasicProperties& form, Painter painter, int w, int h)
{
    LCD_Clear(CLEAR);
    DisplayAdapter root(nullptr);
    DisplayAdapter area(&root);
    area.setDimensions(AX, AY, w, h);
    (form.*painter)(&area);
    return lcdhost::drawLayer();
}

uint32_t at(const QImage& f, int x, int y)
{
    return f.pixel(x, y) & 0xFFFFFF;
}

// Pixels of the rectangle that differ between two frames.
int changed(const QImage& a, const QImage& b, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            n += at(a, i, j) != at(b, i, j);
    return n;
}

// Pixels of the rectangle drawn over the cleared colour.
int inked(const QImage& f, int x, int y, int w, int h)
{
    return Harness::differing(f, x, y, w, h, rgb(CLEAR));
}

// Pixels outside the rectangles that are not the cleared colour.
int strayPixels(const QImage& f, int x0, int y0, int w, int h, const std::vector<QRect>& allowed)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            bool inside = false;
            for (const QRect& r : allowed)
                inside = inside || r.contains(x, y);
            n += !inside && at(f, x, y) != rgb(CLEAR);
        }
    return n;
}

// The built-in profile number `index` (the list is filled by the first choice).
void useProfile(int index)
{
    SetColorProfile(0);
    const ColorProfile* p = GetColorProfile(index);
    ASSERT_NE(p, nullptr);
    SetColorProfile(uint8_t(p->id));
}

// Each test over a fresh wizard-made model of one type, the form's previews drawn in the colour
// profile under test.
class PreviewProfiles : public ::testing::TestWithParam<int> {
protected:
    FormBasicProperties& formFor(int32_t modelType)
    {
        config.model.modelType = modelType;
        config.model.creationFlags = CREATION_WIZARD_NEW;
        form = std::make_unique<FormBasicProperties>(nullptr);
        testgui::ensureLcd();
        useProfile(GetParam());
        return *form;
    }

private:
    Harness h;  // first: it restores the firmware state the model is then set in
    std::unique_ptr<FormBasicProperties> form;
};

struct Seg {
    int x1, x2;
};
struct WingCase {
    int type;
    std::vector<Seg> edge;  // pieces of the trailing edge at y 30
    std::vector<int> ticks;
    std::vector<QRect> flaps;
    std::vector<int> labels;   // x of "S1".."Sn" (drawn over the wing in its own colour)
    std::vector<int> numbers;  // x of the flap numbers
};

}  // namespace

TEST_P(PreviewProfiles, TheWingShowsItsEdgeFlapsLabelsAndNumbersPerType)
{
    FormBasicProperties& form = formFor(MODEL_AERO);
    const uint32_t text = rgb(GetColor(COLOR_TEXT));
    const std::vector<Seg> split100 = {{6, 100}, {210, 303}};
    const std::vector<Seg> split80 = {{6, 80}, {230, 303}};
    const std::vector<Seg> ailerons = {{6, 40}, {43, 80}, {230, 267}, {270, 303}};
    const std::vector<QRect> two = {{83, 27, 70, 11}, {158, 27, 70, 11}};
    const std::vector<QRect> four
        = {{83, 27, 33, 11}, {118, 27, 35, 11}, {158, 27, 35, 11}, {195, 27, 33, 11}};
    const WingCase cases[] = {
        {0, {{6, 303}}, {}, {{153, 30, 5, 8}}, {159}, {}},
        {1, split100, {100, 210}, {}, {80, 214}, {}},
        {2, split100, {100, 210}, {{103, 27, 105, 11}}, {80, 214}, {144}},
        {3, split80, {80, 230}, two, {60, 234}, {130, 170}},
        {4, ailerons, {40, 43, 80, 230, 267, 270}, two, {20, 60, 234, 274}, {130, 170}},
        {5, split80, {80, 230}, four, {60, 234}, {95, 130, 170, 205}},
        {6, ailerons, {40, 43, 80, 230, 267, 270}, four, {20, 60, 234, 274}, {95, 130, 170, 205}},
    };
    form.wingBox()->index = 99;  // unknown: the picture only
    const QImage picture = paint(form, &FormBasicProperties::printAeroWing, AW, 53);
    EXPECT_GT(inked(picture, STRIP, AY, 310, 40), 0);
    EXPECT_EQ(strayPixels(picture, AX, AY, AW, 53, {QRect(STRIP, AY, 310, 40)}), 0);
    form.wingBox()->index = -1;
    EXPECT_EQ(changed(paint(form, &FormBasicProperties::printAeroWing, AW, 53), picture, AX, AY, AW, 53), 0);

    for (const WingCase& c : cases) {
        SCOPED_TRACE(c.type);
        form.wingBox()->index = int16_t(c.type);
        const QImage f = paint(form, &FormBasicProperties::printAeroWing, AW, 53);
        testgui::saveFrame("basicproperties_wing_" + std::to_string(c.type));
        for (const Seg& s : c.edge)
            for (int x : {s.x1, (s.x1 + s.x2) / 2, s.x2})
                EXPECT_EQ(at(f, STRIP + x, AY + 30), text) << "edge at " << x;
        for (int x : c.ticks)
            EXPECT_EQ(at(f, STRIP + x, AY + 36), text) << "tick at " << x;
        for (const QRect& r : c.flaps) {
            EXPECT_EQ(at(f, STRIP + r.right(), AY + r.bottom()), text) << "flap at " << r.x();
            EXPECT_EQ(at(f, STRIP + r.x(), AY + r.bottom()), text) << "flap at " << r.x();
        }
        // Flap numbers in the background colour over the flap rectangles (anti-aliased: lighter
        // than the flap, none of the cleared colour).
        for (int n : c.numbers) {
            int light = 0;
            for (int y = 28; y < 38; ++y)
                for (int x = n; x < n + 10; ++x)
                    light += at(f, STRIP + x, AY + y) != text && at(f, STRIP + x, AY + y) != rgb(CLEAR);
            EXPECT_GT(light, 4) << "number at " << n;
        }
        // Without a trailing-edge gap in its middle, type 1 leaves the picture there.
        if (c.type == 1) {
            EXPECT_EQ(at(f, STRIP + 155, AY + 30), at(picture, STRIP + 155, AY + 30));
        }
    }
}

TEST_P(PreviewProfiles, TheTailShowsItsPictureAndTypesFourAndFiveNothing)
{
    FormBasicProperties& form = formFor(MODEL_AERO);
    const uint32_t text = rgb(GetColor(COLOR_TEXT));
    struct Case {
        int type;
        QRect picture;  // in strip coordinates; empty: nothing drawn
        bool elevatorMarks;
    };
    const Case cases[] = {
        {0, {107, 0, 96, 40}, false},
        {1, {105, 0, 100, 40}, false},
        {2, {107, 0, 96, 40}, true},
        {3, {107, 0, 96, 40}, false},
        {4, {}, false},
        {5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        form.tailBox()->index = int16_t(c.type);
        const QImage f = paint(form, &FormBasicProperties::printAeroTail, AW, 40);
        std::vector<QRect> allowed;
        if (!c.picture.isEmpty())
            allowed.push_back(c.picture.translated(STRIP, AY));
        EXPECT_EQ(strayPixels(f, AX, AY, AW, 40, allowed), 0);
        if (!c.picture.isEmpty()) {
            EXPECT_GT(inked(f, STRIP + c.picture.x(), AY, c.picture.width(), 40), 0);
        }
        if (c.elevatorMarks) {
            for (QRect r : {QRect(162, 23, 5, 8), QRect(143, 23, 5, 8)}) {
                EXPECT_EQ(at(f, STRIP + r.x(), AY + r.y()), text);
                EXPECT_EQ(at(f, STRIP + r.right(), AY + r.bottom()), text);
            }
        }
    }
}

TEST_P(PreviewProfiles, TheSwashDrawsEachServoArmWhereItsLeverAngleAndRotationPutIt)
{
    struct Arm {
        int servo;
        int x, y;  // before turning, y up
        int turn;
    };
    struct Case {
        const char* name;
        int swash;
        bool rear;
        int angle, rotation;
        int levers[4];
    };
    const Case cases[] = {
        {"three, front, 120", 0, false, 120, 0, {100, 100, 100, 100}},
        {"three, rear, 120", 0, true, 120, 0, {100, 100, 100, 100}},
        {"three, front, 90, turned 30", 0, false, 90, 30, {50, 75, 125, 100}},
        {"three, rear, 140, turned -45", 0, true, 140, -45, {0, 100, 60, 100}},
        {"four, unturned", 1, false, 120, 0, {100, 100, 100, 100}},
        {"four, turned 45, mixed levers", 1, false, 120, 45, {0, 50, 100, 125}},
        {"four, turned -90", 1, true, 30, -90, {125, 125, 125, 125}},
    };
    FormBasicProperties& form = formFor(MODEL_HELI);
    if (GetParam() != 0) {
        EXPECT_NE(rgb(GetColor(COLOR_TEXT)), BLACK);  // the profile's own colour would show
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.flybarlessBox()->index = 0;
        form.swashBox()->index = int16_t(c.swash);
        form.positionBox()->index = c.rear ? 1 : 0;
        form.angleBox()->value = c.angle;
        form.rotationBox()->value = c.rotation;
        int r[4];
        for (int i = 0; i < 4; ++i) {
            form.leverBox(i)->value = c.levers[i];
            r[i] = c.levers[i] * 28 / 100;
        }
        // Built where it is declared: a brace list assigned to the empty vector made GCC's optimiser
        // warn of a copy to a null pointer on a path that never runs.
        const int side = c.rear ? 180 - c.angle : c.angle;
        const std::vector<Arm> arms = c.swash == 1
            ? std::vector<Arm>{{2, -r[1], 0, c.rotation},
                               {4, r[3], 0, c.rotation},
                               {3, 0, -r[2], c.rotation},
                               {1, 0, r[0], c.rotation}}
            : std::vector<Arm>{{1, 0, r[0], c.rear ? c.rotation + 180 : c.rotation},
                               {2, 0, r[1], c.rotation + side},
                               {3, 0, r[2], c.rotation - side}};
        const QImage f = paint(form, &FormBasicProperties::printHeli, 310, 80);
        testgui::saveFrame(std::string("basicproperties_swash_") + c.name);
        // The ring through (183, 31) and the hub.
        EXPECT_EQ(at(f, AX + 155 + 28, AY + 31), BLACK);
        EXPECT_EQ(at(f, AX + 155, AY + 31 - 28), BLACK);
        for (const Arm& a : arms) {
            int x = a.x, y = a.y;
            rotate(&x, &y, a.turn);
            SCOPED_TRACE("servo " + std::to_string(a.servo) + " at " + std::to_string(x) + ","
                         + std::to_string(y));
            for (QPoint p : {QPoint(152 + x, 28 - y), QPoint(158 + x, 34 - y), QPoint(152 + x, 34 - y)}) {
                if (p.y() >= 0) {
                    EXPECT_EQ(at(f, AX + p.x(), AY + p.y()), BLACK) << p.x() << "," << p.y();
                }
            }
            // The servo's number beside its square.
            if (33 - y >= 0 && 33 - y < 70) {
                EXPECT_GT(Harness::matching(f, AX + 159 + x, AY + 33 - y, 14, 14, BLACK), 0);
            }
        }
    }
}

TEST_P(PreviewProfiles, TheExternalUnitAndAMechanicalSwashShowOnlyTheirPictures)
{
    FormBasicProperties& form = formFor(MODEL_HELI);
    const QRect heli(AX + 200, AY, 80, 80);
    const QRect unit(AX + 30, AY + 24, 96, 32);
    for (int swash : {0, 1, 2}) {
        SCOPED_TRACE(swash);
        form.swashBox()->index = int16_t(swash);
        form.flybarlessBox()->index = 1;
        QImage f = paint(form, &FormBasicProperties::printHeli, 310, 80);
        EXPECT_EQ(strayPixels(f, AX, AY, 310, 80, {heli, unit}), 0);
        EXPECT_GT(Harness::matching(f, unit.x(), unit.y(), unit.width(), unit.height(), BLACK), 0);
        form.flybarlessBox()->index = 0;
        f = paint(form, &FormBasicProperties::printHeli, 310, 80);
        if (swash == 2) {
            EXPECT_EQ(strayPixels(f, AX, AY, 310, 80, {heli}), 0);
        }
        EXPECT_GT(Harness::matching(f, heli.x(), heli.y(), 80, 80, BLACK), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoProfiles, PreviewProfiles, ::testing::Values(0, 3));

}  // namespace test_basicpropertiespreviews
