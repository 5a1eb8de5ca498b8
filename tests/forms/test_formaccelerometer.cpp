// The accelerometer screen opened directly in the harness, driven by keys: edits reach the
// model as a whole, F1 switches to the attitude view, and the plot's marker follows the
// accelerometer input of the host's first position.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formharness.h"
#include "forms/formaccelerometer.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/intbox32.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/freesiximu.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "screentext.h"
#include "testcomponents.h"

namespace test_formaccelerometer {

using formharness::Harness;

namespace {

// Keeps the current model and the filter as they were.
struct Keep {
    Model saved{config.model};
    FreeSixIMU imuSaved = imu;
    Keep()
    {
        Model fresh(24);
        config.model = fresh;
        resetHostPositions();
    }
    ~Keep()
    {
        config.model = saved;
        imu = imuSaved;
        resetHostPositions();
    }
};

struct Point {
    int x = -1, y = -1;
};

// The centre of the marker's cross: a horizontal run of 15 to 17 focus-coloured pixels (an
// edge of the plot may join it) crossed in its middle by a vertical run as long.
Point findMarker(const Harness& h)
{
    const QImage f = h.frame();
    const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
    auto is = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < f.width() && y < f.height() && (f.pixel(x, y) & 0xFFFFFF) == focus;
    };
    auto verticalRun = [&](int x, int y) {
        int up = 0, down = 0;
        while (is(x, y - up - 1))
            up++;
        while (is(x, y + down + 1))
            down++;
        return up + down + 1;
    };
    for (int y = 0; y < f.height(); y++) {
        for (int x = 0; x < f.width(); x++) {
            int n = 0;
            while (is(x + n, y))
                n++;
            for (int c = x + 6; n >= 15 && n <= 17 && c <= x + n - 7; c++) {
                if (verticalRun(c, y) >= 15)
                    return {c, y};
            }
            x += n;
        }
    }
    return {};
}

}  // namespace

TEST(FormAccelerometer, KeysEditTheSettingsAndWriteEveryAxis)
{
    Keep keep;
    Harness h;  // first: it puts the firmware back to a program start
    Model& m = config.model;
    m.accel.axes[0].neutral = 5;  // the pitch offset
    m.accel.axes[1].neutral = 7;  // not used; cleared by the first edit
    m.accel.axes[2].rate = 150;
    FormAccelerometer* form = new FormAccelerometer();
    EXPECT_EQ(form->field(FormAccelerometer::PITCH_OFFSET)->value, 5);
    EXPECT_EQ(form->field(FormAccelerometer::RATE_Z)->value, 150);
    EXPECT_EQ(m.modelChanged, 0);  // filling the fields changes nothing

    // Down to the dead-zone row, into it, to y, edit 0 -> 3, out of the row; then the pitch
    // offset, the row's only field, 5 -> 3.
    const uint32_t keys[] = {KEY_UP,    KEY_UP,  KEY_ENTER, KEY_UP,    KEY_ENTER, KEY_UP,   KEY_UP,   KEY_UP,
                             KEY_ENTER, KEY_ESC, KEY_UP,    KEY_ENTER, KEY_DOWN,  KEY_DOWN, KEY_ENTER};
    uint32_t at = 100;
    for (uint32_t k : keys) {
        h.press(k, at, 40);
        at += 100;
    }
    h.press(KEY_5, at + 200, 40);
    h.onPause = [&] {
        if (h.now() == at + 100) {
            EXPECT_TRUE(h.saveFrame("formaccelerometer_edited"));
        }
    };
    EXPECT_EQ(h.run(form, 200), 0);
    EXPECT_EQ(formVec.count, 0);  // F5 closed it
    EXPECT_EQ(m.accel.axes[1].deadZone, 3);
    EXPECT_EQ(m.accel.axes[0].deadZone, 0);
    EXPECT_EQ(m.accel.axes[0].neutral, 3);
    EXPECT_EQ(m.accel.axes[1].neutral, 0);
    EXPECT_EQ(m.accel.axes[2].neutral, 0);
    EXPECT_EQ(m.accel.axes[2].rate, 150);
    EXPECT_EQ(m.accel.axes[0].filter, 1);
    EXPECT_NE(m.modelChanged, 0);
}

TEST(FormAccelerometer, AttitudeViewHidesTheRowsAndPlotsTheRawInput)
{
    Keep keep;
    Harness h;
    FormAccelerometer* form = new FormAccelerometer();
    Point centre, right, back;
    bool focusableInView = true;
    int keyTypeInView = -1;
    h.press(KEY_1, 100, 40);
    h.press(KEY_UP, 300, 40);
    h.press(KEY_1, 900, 40);
    h.press(KEY_UP, 1100, 40);
    h.press(KEY_ESC, 1300, 40);
    h.onPause = [&] {
        const uint32_t t = h.now();
        if (t == 400) {
            focusableInView = form->getFocusedComponent() != nullptr && form->getFocusedComponent() != form;
            keyTypeInView = form->softButtons[0].type;
            centre = findMarker(h);
            // At rest every angle reads a plain zero, never "-0.00".
            const QImage f = h.frame();
            EXPECT_FALSE(screentext::find(f, "-0.00\xC2\xB0", screentext::SCREEN, {Font::getFont(0)}));
            EXPECT_TRUE(screentext::showsText(f, "0.00\xC2\xB0 0.000"));
            // The bars' names stand clear of their frames.
            for (const char* name : {"Z", "dX", "dY", "dZ"})
                EXPECT_TRUE(screentext::find(f, name, screentext::FORM_BODY, {Font::getFont(0)})) << name;
            EXPECT_TRUE(h.saveFrame("formaccelerometer_attitude"));
            setHostPosition(0, 4000);  // full positive accelerometer x
        }
        if (t == 600) {
            right = findMarker(h);
            EXPECT_TRUE(h.saveFrame("formaccelerometer_attitude_x"));
            setHostPosition(0, 0);
        }
        if (t == 1200) {
            back = findMarker(h);
            EXPECT_TRUE(h.saveFrame("formaccelerometer_settings"));
        }
    };
    h.run(form, 100);
    EXPECT_EQ(formVec.count, 0);  // Esc closed it
    EXPECT_FALSE(focusableInView);
    EXPECT_EQ(keyTypeInView, SOFTKEY_ICON_EDIT);
    ASSERT_GE(centre.x, 0);
    ASSERT_GE(right.x, 0);
    EXPECT_EQ(right.x - centre.x, 70);  // half the 140-pixel plot: the right edge
    EXPECT_EQ(right.y, centre.y);
    EXPECT_GE(back.x, 0);  // the settings view plots the stored angles
}

}  // namespace test_formaccelerometer
