// "Servo Setup" in the harness: the live percent of both signs, the servo keys and their ends,
// the travel edit following the output's side with a subtrim, delays in tenths, and the soft keys
// of a selected balance point (options placeholder, holding the function until the form closes)
// against those without one (receiver output).

#include "formharness.h"
#include "forms/formservoparams.h"
#include "gui/balancebox.h"
#include "gui/formmanager.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formservoparams {

using formharness::Harness;
using formharness::tap;

namespace {

Model& servoModel()
{
    Model& m = config.model;
    m.clearFunctions();
    m.modelType = MODEL_AERO;
    m.heldFunction = 0;
    for (int i = 0; i < m.servos.count; ++i) {
        ModelServo& s = m.servos.data[i];
        s.servoCode = 0;
        s.middle = 0;
        s.maxPositive = 100;
        s.maxNegative = -100;
        s.maxPositiveLimit = 125;
        s.maxNegativeLimit = -125;
        s.delayPositive = 0;
        s.delayNegative = 0;
        s.lastValue = 0;
        s.valueBeforeCurve = 0;
    }
    m.servos.data[0].servoCode = 257;  // aileron 1
    return m;
}

}  // namespace

TEST(ServoParams, TheLivePercentRoundsPositivesUpAndNegativesNever)
{
    struct Case {
        int16_t output;
        int percent;
    };
    // Truncated, plus one when the remainder is above 20; a negative remainder never is.
    const Case cases[]
        = {{0, 0},   {820, 20},   {821, 21},   {830, 21},   {21, 1},       {20, 0},     {4000, 100},
           {-21, 0}, {-830, -20}, {-850, -21}, {-870, -21}, {-4000, -100}, {6000, 150}, {-6000, -150}};
    Harness h;
    Model& m = servoModel();
    FormServoParams* form = new FormServoParams(nullptr);
    std::vector<int> shown;
    const uint32_t start = 400, step = 200;
    h.onPause = [&]() {
        const uint32_t t = h.now();
        if (t < start || t >= start + step * std::size(cases))
            return;
        const size_t i = (t - start) / step;
        if ((t - start) % step == 0)
            m.servos.data[0].lastValue = cases[i].output;
        if ((t - start) % step == step - 20)
            shown.push_back(form->liveBox()->value);
    };
    h.run(form, int((start + step * std::size(cases)) / Harness::TICK_MS) + 10);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown[i], cases[i].percent) << cases[i].output;
        EXPECT_EQ(FormServoParams::outputPercent(cases[i].output), cases[i].percent) << cases[i].output;
    }
    h.closeAll();
}

TEST(ServoParams, TheServoKeysStepThroughTheOutputsAndStopAtTheEnds)
{
    Harness h;
    servoModel();
    FormServoParams* form = new FormServoParams(nullptr);
    struct Seen {
        int servo;
        int32_t f2, f3;
        std::string header;
    };
    std::vector<Seen> seen;
    std::vector<uint32_t> keys = {KEY_2};  // nothing before the first
    keys.insert(keys.end(), 23, KEY_3);
    keys.push_back(KEY_3);  // nothing past the last
    const uint32_t at = tap(h, 400, keys);
    const uint32_t firstCheck = 400 + 100, lastCheck = at + 100;  // after F2, after the last F3
    h.onPause = [&]() {
        if (h.now() == firstCheck || h.now() == lastCheck)
            seen.push_back({form->shownServo(), form->softButtons[1].type, form->softButtons[2].type,
                            form->headerLabel()->text.text});
    };
    h.run(form, int(lastCheck / Harness::TICK_MS) + 5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].servo, 0);
    EXPECT_EQ(seen[0].f2, SOFTKEY_IMAGE);  // inactive
    EXPECT_EQ(seen[0].f3, SOFTKEY_ICON_ALT);
    EXPECT_EQ(seen[0].header, form->outputLabel(0));
    EXPECT_EQ(seen[1].servo, 23);
    EXPECT_EQ(seen[1].f2, SOFTKEY_ICON_ALT);
    EXPECT_EQ(seen[1].f3, SOFTKEY_IMAGE);
    EXPECT_EQ(seen[1].header, form->outputLabel(23));
    EXPECT_EQ(form->servoBox()->index, 23);
    EXPECT_NE(std::string(form->outputLabel(23)).find("(24)"), std::string::npos);
    h.closeAll();
}

TEST(ServoParams, TheTravelEditFollowsTheOutputsSideAroundHalfTheSubtrim)
{
    struct Case {
        const char* name;
        int row;                       // the travel row being edited (focus stop)
        std::vector<int16_t> outputs;  // the servo's output, one per 200 ms
        int movedTo;                   // the row in edit mode at the end; -1: the same
    };
    const Case cases[] = {
        {"negative edit, output to 20 %: stays", 3, {0, 400, 800}, -1},
        {"negative edit, output to 21 %: moves", 3, {0, 400, 840}, 2},
        {"negative limit edit, output to 21 %: moves", 5, {0, 840}, 4},
        {"positive edit, output to 0 %: stays", 2, {1200, 400, 0}, -1},
        {"positive edit, output to -1 %: moves", 2, {1200, 400, -40}, 3},
        {"positive limit edit, output to -1 %: moves", 4, {1200, -40}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = servoModel();
        m.servos.data[0].middle = 20;
        FormServoParams* form = new FormServoParams(nullptr);
        Intbox32* boxes[6] = {nullptr,
                              form->subtrimBox(),
                              form->maxPositiveBox(),
                              form->maxNegativeBox(),
                              form->maxPositiveLimitBox(),
                              form->maxNegativeLimitBox()};
        // The first output before the edit starts; then the row, Enter and one step down.
        m.servos.data[0].lastValue = c.outputs[0];
        std::vector<uint32_t> keys(size_t(c.row), KEY_UP);
        keys.push_back(KEY_ENTER);
        keys.push_back(KEY_DOWN);
        const uint32_t edited = tap(h, 400, keys);
        const uint32_t moveFrom = edited + 200;
        const uint32_t end = moveFrom + 200 * uint32_t(c.outputs.size());
        const int32_t typed = boxes[c.row]->value - 1;
        bool checked = false;
        h.onPause = [&]() {
            const uint32_t t = h.now();
            if (t >= moveFrom && t < end && (t - moveFrom) % 200 == 0)
                m.servos.data[0].lastValue = c.outputs[(t - moveFrom) / 200];
            if (t != end || checked)
                return;
            checked = true;
            const int editing = c.movedTo < 0 ? c.row : c.movedTo;
            EXPECT_TRUE(boxes[editing]->hasFocus());
            EXPECT_TRUE(boxes[editing]->isEditing());
            // What was typed stays, in the box and in the model.
            EXPECT_EQ(boxes[c.row]->value, typed);
            if (c.movedTo >= 0) {
                EXPECT_FALSE(boxes[c.row]->isEditing());
                EXPECT_EQ(boxes[c.row]->reference, typed);
            }
        };
        h.run(form, int(end / Harness::TICK_MS) + 5);
        EXPECT_TRUE(checked);
        const ModelServo& s = m.servos.data[0];
        const int16_t stored[6]
            = {0, s.middle, s.maxPositive, s.maxNegative, s.maxPositiveLimit, s.maxNegativeLimit};
        EXPECT_EQ(stored[c.row], typed);
        h.closeAll();
    }
}

TEST(ServoParams, DelaysAreTenthsOfASecond)
{
    Harness h;
    Model& m = servoModel();
    m.servos.data[0].delayPositive = 15;
    m.servos.data[0].delayNegative = 100;
    FormServoParams* form = new FormServoParams(nullptr);
    int tw = 0, rw = 0;
    EXPECT_NE(std::string(form->delayPositiveBox()->getTextFormatted(tw, rw).text).find("1.5"),
              std::string::npos);
    EXPECT_NE(std::string(form->delayNegativeBox()->getTextFormatted(tw, rw).text).find("10.0"),
              std::string::npos);
    // The delay row (the eighth stop), its first box, one step up.
    const uint32_t at
        = tap(h, 400, {KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ESC, KEY_ESC});
    h.run(form, int(at / Harness::TICK_MS) + 30);
    EXPECT_EQ(m.servos.data[0].delayPositive, 16);
    EXPECT_EQ(m.servos.data[0].delayNegative, 100);
    h.closeAll();
}

TEST(ServoParams, ABalancePointTurnsTheSoftKeysToOptionsAndHoldOtherwiseReceiverOutput)
{
    Harness h;
    Model& m = servoModel();
    StandInLog::clear();
    FormServoParams* form = new FormServoParams(nullptr);
    struct Seen {
        std::string top;
        int16_t held;
        int32_t f1, f4;
        bool setUpOnTop;
    };
    std::vector<Seen> seen;
    auto note = [&]() {
        Form* top = Harness::top();
        seen.push_back({top && top->title ? top->title->text : "", m.heldFunction, form->softButtons[0].type,
                        form->softButtons[3].type, Harness::topSerial() == form->openSerial});
    };
    // No point: F1 nothing, F4 the receiver output (closed with Esc).
    uint32_t at = tap(h, 400, {KEY_1});
    const uint32_t afterF1 = at - 20;
    at = tap(h, at, {KEY_4});
    const uint32_t receiverShown = at + 100;
    at = tap(h, at + 200, {KEY_ESC});
    // The balance curve (one stop back from the first), Enter selects its first point.
    at = tap(h, at + 200, {KEY_DOWN, KEY_ENTER});
    const uint32_t pointSelected = at + 100;
    at = tap(h, at + 200, {KEY_4});
    const uint32_t holding = at + 100;
    at = tap(h, at + 200, {KEY_1});
    const uint32_t options = at + 100;
    at = tap(h, at + 200, {KEY_5});  // closes the options
    const uint32_t back = at + 100;
    at = tap(h, at + 200, {KEY_5});  // closes the servo set-up
    h.onPause = [&]() {
        const uint32_t t = h.now();
        if (t == afterF1 || t == receiverShown || t == pointSelected || t == holding || t == options
            || t == back)
            note();
        if (t == holding) {
            EXPECT_TRUE(h.saveFrame("servoparams_holding"));
        }
    };
    h.run(form, int(at / Harness::TICK_MS) + 40);
    EXPECT_EQ(Harness::top(), nullptr);
    ASSERT_EQ(seen.size(), 6u);
    const std::string title = Locale::get(64)->text;
    EXPECT_EQ(seen[0].top, title);  // F1 without a point opens nothing
    EXPECT_EQ(seen[0].f1, SOFTKEY_TEXT_ALT);
    EXPECT_EQ(seen[1].top, Locale::get(79)->text);  // "Receiver Output"
    EXPECT_EQ(seen[1].held, 0);
    EXPECT_EQ(seen[2].top, title);
    EXPECT_EQ(seen[2].f1, SOFTKEY_ICON_ALT);  // options
    EXPECT_EQ(seen[2].f4, SOFTKEY_IMAGE);     // hold, not yet highlighted
    EXPECT_EQ(seen[3].held, 1);               // aileron, driving servo 1
    EXPECT_EQ(seen[3].f4, SOFTKEY_ICON_ALT);
    EXPECT_EQ(seen[4].top, title);  // the clock-panel choice, titled like its opener
    EXPECT_FALSE(seen[4].setUpOnTop);
    EXPECT_EQ(seen[5].top, title);
    EXPECT_TRUE(seen[5].setUpOnTop);
    EXPECT_EQ(seen[5].held, 1);
    // Closing the form releases the hold.
    EXPECT_EQ(m.heldFunction, 0);
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
}

// The balance points are kept in tenths of a percent: the read-out of a selected point and of the
// curve at the marker gives them in percent with one decimal.
TEST(ServoParams, TheBalanceReadoutGivesTenthsOfAPercent)
{
    const struct {
        int8_t point;
        const char* shown;
    } cases[] = {{10, "( 1.0%,  1.0%)"}, {-25, "(-2.5%, -2.5%)"}, {100, "(10.0%, 10.0%)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Harness h;
        Model& m = servoModel();
        // A flat curve: every point and the curve at any marker read alike.
        for (int8_t& point : m.servos.data[0].curve)
            point = c.point;
        FormServoParams* form = new FormServoParams(nullptr);
        std::string shown;
        // The balance curve (one stop back from the first); Enter selects a point.
        const uint32_t at = tap(h, 400, {KEY_DOWN, KEY_ENTER});
        const uint32_t selected = at + 100;
        h.onPause = [&]() {
            if (h.now() == selected)
                shown = form->balanceReadout()->text.text;
        };
        h.run(form, int(selected / Harness::TICK_MS) + 10);
        EXPECT_EQ(shown, c.shown);
        h.closeAll();
    }
}

}  // namespace test_formservoparams
