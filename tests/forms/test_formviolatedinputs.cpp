// The controls-layout warning on the harness's virtual clock: the marks of the controls whose
// stored type differs blink every 500 ms over the transmitter picture, the warning stays in the
// status line, "Ok" clears the model's mask and "Off" switches the transmitter off.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formpower.h"
#include "forms/formviolatedinputs.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "model/model_timer.h"
#include "runtime/globals.h"
#include "testcomponents.h"

#include <map>
#include <string>

namespace test_formviolatedinputs {

using formharness::Harness;

namespace {

// The picture's corner: centred in the manager's area of a form without a title, 460 x 375 at
// (10, 50).
constexpr int PICTURE_X = 10 + (460 - 448) / 2;
constexpr int PICTURE_Y = 50 + (375 - 368) / 2;

using formharness::statusText;

struct WarningFixture {
    Harness h;
    FormViolatedInputs* form = nullptr;

    explicit WarningFixture(uint32_t mask)
    {
        config.model.controlDifferent = mask;
        config.setOnline(true);
    }
    ~WarningFixture()
    {
        h.closeAll();
        config.model.controlDifferent = 0;
        config.setOnline(true);
        timerButtonState = 0;
    }

    void run(int maxTicks)
    {
        form = new FormViolatedInputs();
        h.run(form, maxTicks);
    }
};

// Whether (x, y) of the screen lies in the mark of control `id`.
bool inMark(int id, int x, int y)
{
    uint8_t count = 0;
    const int16_t* m = FormViolated::getPositions(&count) + (id - 1) * 4;
    return x >= PICTURE_X + m[0] && x < PICTURE_X + m[0] + m[2] && y >= PICTURE_Y + m[1]
        && y < PICTURE_Y + m[1] + m[3];
}

}  // namespace

TEST(FormViolatedInputs, MarksOfDifferingControlsBlinkAndTheWarningStands)
{
    // Sa (id 9) and id 17, a single pixel, have marks; id 22 lies past the mark table.
    WarningFixture f((1u << 9) | (1u << 17) | (1u << 22));
    std::map<uint32_t, QImage> frames;
    std::map<uint32_t, std::string> messages;
    uint8_t disabled = 0;
    f.h.onPause = [&] {
        const uint32_t t = f.h.now();
        if (t == 480 || t == 500 || t == 1000 || t == 1500)
            frames[t] = f.h.frame();
        if (t % 500 == 480)  // just before each renewal
            messages[t] = statusText();
        disabled |= powerFormDisabled;
    };
    f.run(150);
    ASSERT_EQ(frames.size(), 4u);
    f.h.saveFrame("formviolatedinputs");

    // Shown from the start, hidden after each odd half second.
    const QImage& shown = frames[1000];
    const QImage& hidden = frames[1500];
    const uint32_t mark = withAlpha(GetColor(COLOR_ALERT), 0xDD);
    int outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x) {
            const uint32_t under = hidden.pixel(x, y) & 0xFFFFFF;
            const uint32_t now = shown.pixel(x, y) & 0xFFFFFF;
            if (inMark(9, x, y) || inMark(17, x, y))
                EXPECT_EQ(now, testgui::blend(mark, under)) << x << "," << y;
            else
                outside += now != under;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(frames[480].copy(0, 110, 480, 370), shown.copy(0, 110, 480, 370));  // below the message
    EXPECT_NE(frames[500], frames[480]);

    // The 2 s warning is renewed every 500 ms, so it never runs out while the form is open.
    EXPECT_EQ(messages[480], "");
    for (uint32_t t = 980; t < 3000; t += 500)
        EXPECT_EQ(messages[t], "Warning: Controls layout has changed.") << t;
    EXPECT_EQ(disabled, 1);
}

TEST(FormViolatedInputs, OkClearsTheMaskAndOffSwitchesTheTransmitterOff)
{
    struct Case {
        const char* name;
        uint32_t key;
        bool closes;
        bool cleared;
        bool off;
    };
    const Case cases[] = {
        {"Ok", KEY_3, true, true, false},
        {"Off", KEY_1, false, false, true},
        {"F5 is not used", KEY_5, false, false, false},
        {"Esc is not used", KEY_ESC, false, false, false},
    };
    const uint32_t mask = 1u << 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningFixture f(mask);
        timerButtonState = 1;
        f.h.press(c.key, 300, 40);
        const int errors = modelAccessErrors;
        f.run(100);
        // Off: the loop obeys the turn-off request at once and leaves the form to the host's exit.
        EXPECT_EQ(f.h.now() == 300, c.closes || c.off);
        EXPECT_EQ(formVec.count == 0, c.closes);
        EXPECT_EQ(config.model.controlDifferent, c.cleared ? 0u : mask);
        EXPECT_EQ(modelAccessErrors, errors);
        EXPECT_EQ(config.isOnline(), !c.off);
        EXPECT_EQ(timerButtonState, c.off ? 0 : 1);  // the timers stop with the telemetry
        EXPECT_EQ(powerFormDisabled, c.closes ? 0 : 1);
    }
}

}  // namespace test_formviolatedinputs
