// "Swash Mix" in the harness: the three mixes and the ring size written by keys, the ring button
// acting on a click only, a non-helicopter model closed untouched, the wizard's results, and the
// dot of the live picture where the roll and elevator outputs put it, inside or stopped at the
// ring.

#include "formharness.h"
#include "forms/formswashmix.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formswashmix {

using formharness::Harness;
using formharness::tap;
using testgui::rgb;

namespace {

// Puts the global config.model into a known helicopter state and hands back a reference to it, not
// a copy, so later writes by a test or by the form land in the same object. The three mixes start
// at 50 and the ring at 100, which the expected numbers below are counted from.
Model& heliModel(bool wizard, bool ring)
{
    Model& m = config.model;
    m.clearFunctions();
    m.modelType = MODEL_HELI;
    m.swashAileron = 50;
    m.swashElevator = 50;
    m.swashCollective = 50;
    m.swashRingValue = 100;
    // Only the ring bit is switched; the other gyro flags keep their values. The creation flags on
    // the next line are replaced as a whole.
    m.gyroFlags = uint8_t(ring ? m.gyroFlags | GYRO_SW_RING : m.gyroFlags & ~GYRO_SW_RING);
    m.creationFlags = wizard ? CREATION_WIZARD_NEW : 0;
    return m;
}

// Appends a function under the given code; a code other than FUNC_ROLL is labelled "Nick". The
// function has to exist before getFunctionById can be used to set its output.
void addFunction(Model& m, int16_t code)
{
    ModelFunction f;
    f.code = code;
    f.label.assign(code == FUNC_ROLL ? "Roll" : "Nick");
    m.addFunction(f);
}

}  // namespace

TEST(SwashMix, ANonHelicopterModelClosesTheFormUntouched)
{
    Harness h;
    Model& m = heliModel(false, false);
    m.modelType = MODEL_AERO;
    // 33 differs from the 50 that heliModel sets, so the later check is on a value this test wrote
    // itself.
    m.swashAileron = 33;
    h.press(KEY_UP | KEY_ENTER, 0, 400);
    h.run(new FormSwashMix(nullptr), 40);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(m.swashAileron, 33);
    EXPECT_EQ(m.swashRingValue, 100);
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
}

// The key times are fixed before the form runs, and the pause hook looks at the form between them.
// Roll goes 50 to 53, pitch 50 to 49 and the ring 100 to 105; elevator is stepped over and stays
// 50.
TEST(SwashMix, KeysWriteTheMixesAndTheRingButtonActsOnlyOnAClick)
{
    Harness h;
    Model& m = heliModel(false, false);
    FormSwashMix* form = new FormSwashMix(nullptr);
    struct Seen {
        bool valueRow;
        const Image* image;
        uint8_t ring;
        bool pressedLook;  // the button still drawn pressed
    };
    // The widgets are sampled while the form is open and compared after the run, when it has been
    // closed.
    std::vector<Seen> seen;
    // Roll three up; pitch one down; to the ring: on; the value row five up; back to the ring: off.
    uint32_t at = tap(h, 600, {KEY_ENTER, KEY_UP, KEY_UP, KEY_UP, KEY_ENTER});
    at = tap(h, at, {KEY_UP, KEY_UP, KEY_ENTER, KEY_DOWN, KEY_ENTER});
    at = tap(h, at, {KEY_UP, KEY_ENTER});
    // The sample falls 100 ms after the click and 100 ms before the next key, so it sees the
    // result of the click alone.
    const uint32_t ringOn = at + 100;
    at = tap(h, at + 200, {KEY_UP, KEY_ENTER, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_ENTER});
    at = tap(h, at, {KEY_DOWN, KEY_ENTER});
    const uint32_t ringOff = at + 100;
    bool noticeIgnored = false;
    h.onPause = [&]() {
        if (h.now() == ringOn || h.now() == ringOff) {
            // The hook matches exact times; a missed one leaves fewer than two samples, which the
            // size assertion below reports.
            seen.push_back({form->ringValueRowOf()->isVisible(), form->ringButtonOf()->image,
                            uint8_t(m.gyroFlags & GYRO_SW_RING), form->ringButtonOf()->checked != 0});
        }
        if (h.now() == ringOn + 20) {
            // A change notice without a click changes nothing.
            form->enabledIndexChanged(form->ringButtonOf());
            // Starts out false, so the test also fails if this moment is never reached.
            noticeIgnored = (m.gyroFlags & GYRO_SW_RING) != 0 && form->ringValueRowOf()->isVisible();
            EXPECT_TRUE(h.saveFrame("swashmix_ring_on"));
        }
    };
    at = tap(h, at + 200, {KEY_ESC});
    h.run(form, int(at / Harness::TICK_MS) + 50);
    EXPECT_EQ(m.swashAileron, 53);
    EXPECT_EQ(m.swashElevator, 50);
    EXPECT_EQ(m.swashCollective, 49);
    EXPECT_EQ(m.swashRingValue, 105);  // kept while the row is hidden
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].valueRow);
    EXPECT_EQ(seen[0].image, &Images::ConfirmSmall);
    EXPECT_EQ(seen[0].ring, GYRO_SW_RING);
    EXPECT_FALSE(seen[1].valueRow);
    EXPECT_EQ(seen[1].image, &Images::RejectSmall);
    EXPECT_EQ(seen[1].ring, 0);
    EXPECT_FALSE(seen[0].pressedLook);
    EXPECT_FALSE(seen[1].pressedLook);
    EXPECT_TRUE(noticeIgnored);
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
}

// In the wizard, ESC and key 1 both give 1 and key 5 gives 5. Opened from the menu, ESC and key 5
// close with 0, while key 1 leaves the form open.
TEST(SwashMix, WizardAndMenuResults)
{
    struct Case {
        bool wizard;
        uint32_t key;
        bool closes;
        long result;
    };
    const Case cases[] = {
        {true, KEY_ESC, true, 1},  {true, KEY_1, true, 1},  {true, KEY_5, true, 5},
        {false, KEY_ESC, true, 0}, {false, KEY_5, true, 0}, {false, KEY_1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wizard) + " " + std::to_string(c.key));
        Harness h;
        heliModel(c.wizard, false);
        const uint32_t at = tap(h, 600, {c.key});
        h.run(new FormSwashMix(nullptr), int(at / Harness::TICK_MS) + 30);
        EXPECT_EQ(Harness::top() == nullptr, c.closes);
        if (c.closes) {
            EXPECT_EQ(FormManager::instance()->returnValue, c.result);
        }
        // In the last case the form is still open here and has to be closed before the next
        // harness.
        h.closeAll();
    }
}

// Outputs of ±4000 span the square of 100 pixels, so 80 units move the dot one pixel from the
// centre at 50, with elevator pointing up: -2000 and 1200 give 25 and 35. The ring's radius is
// half its size. With ring 50, outputs 2000 and 1000 ask for an offset of 25 and 12.5, about 28
// long; shortened to 25 it becomes 22 and 11, hence 72 and 39.
TEST(SwashMix, TheDotFollowsRollAndElevatorAndStopsAtTheRing)
{
    struct Case {
        const char* name;
        bool functions;
        int roll, elevator;
        bool ring;
        int ringSize;
        int x, y;        // the dot in the square
        int ringRadius;  // 0: no ring drawn inside the square
    };
    const Case cases[] = {
        {"centred", true, 0, 0, false, 100, 50, 50, 0},
        {"full right, no ring", true, 4000, 0, false, 100, 100, 50, 0},
        {"left and up, no ring", true, -2000, 1200, false, 100, 25, 35, 0},
        {"corner, ring 100", true, 4000, 4000, true, 100, 85, 15, 50},
        {"inside a ring of 50", true, 600, -440, true, 50, 57, 55, 25},
        {"stopped by a ring of 50", true, 2000, 1000, true, 50, 72, 39, 25},
        {"ring 150 lies outside the square", true, 0, 0, true, 150, 50, 50, 0},
        {"functions missing, ring on", false, 4000, 4000, true, 100, 50, 50, 50},
        {"functions missing, no ring", false, -4000, 4000, false, 100, 50, 50, 0},
    };
    constexpr int X = 10, Y = 50, W = 460, H = 375;
    // The picture hangs from the right edge of the printed area, so its left side is worked out
    // from there; px below then counts from the square's corner.
    const int sx = X + W - FormSwashMix::PICTURE_RIGHT;
    const int sy = Y + FormSwashMix::PICTURE_TOP;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = heliModel(false, c.ring);
        m.swashRingValue = uint8_t(c.ringSize);
        if (c.functions) {
            addFunction(m, FUNC_ROLL);
            addFunction(m, FUNC_NICK);
            m.getFunctionById(FUNC_ROLL)->output = int16_t(c.roll);
            m.getFunctionById(FUNC_NICK)->output = int16_t(c.elevator);
        }
        FormSwashMix form(nullptr);
        const QImage f = Harness::printInto(form, X, Y, W, H);
        const uint32_t ink = rgb(GetColor(COLOR_TEXT));
        const uint32_t panel = rgb(GetColor(COLOR_PANEL));
        auto px = [&](int x, int y) { return f.pixel(sx + x, sy + y) & 0xFFFFFF; };
        // Points of a radius-5 circle, off the square's axes.
        for (QPoint d : {QPoint(-3, 4), QPoint(-4, -3), QPoint(3, -4), QPoint(4, 3)}) {
            const QPoint p(c.x + d.x(), c.y + d.y());
            // Points on the outline or the axes are ink anyway and prove nothing, and points
            // beyond the square are not part of the picture. For the dot at 100,50 this leaves
            // 97,54 and 96,47.
            if (p.x() > 0 && p.x() < 100 && p.y() > 0 && p.y() < 100 && p.x() != 50 && p.y() != 50) {
                EXPECT_EQ(px(p.x(), p.y()), ink) << p.x() << "," << p.y();
            }
        }
        // Not in the centre when it moved away (and no ring through that point).
        if ((c.x != 50 || c.y != 50) && c.ringRadius != 25) {
            // This is the point -3,4 of a dot in the centre, so ink here would mean the dot had
            // not moved.
            EXPECT_EQ(px(47, 54), panel);
        }
        // The ring's points (3-4-5 multiples) inside the square.
        if (c.ringRadius) {
            // Radius 50 gives k = 10 and the points 20,90 and 90,20; radius 25 gives k = 5 and
            // 35,70 and 70,35.
            const int k = c.ringRadius / 5;
            EXPECT_EQ(px(50 - 3 * k, 50 + 4 * k), ink);
            EXPECT_EQ(px(50 + 4 * k, 50 - 3 * k), ink);
        } else {
            // These are the lower left points of the two ring sizes above, so neither ring may
            // have been drawn.
            EXPECT_EQ(px(20, 90), panel);
            EXPECT_EQ(px(35, 70), panel);
        }
        // The square's outline and axes.
        EXPECT_EQ(px(0, 10), ink);
        EXPECT_EQ(px(100, 90), ink);
        EXPECT_EQ(px(50, 5), ink);
        testgui::saveFrame(std::string("swashmix_dot_") + c.name);
    }
}

}  // namespace test_formswashmix
