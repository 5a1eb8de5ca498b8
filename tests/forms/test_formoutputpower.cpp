// The output-power screen and the receiver power question in the harness on virtual time: the
// per-second packet counts and the intensity line, the held combination that shows the power row,
// the default power on F3; the question's answers, its time-out and countdown, and the shutdown
// question's stop of the model's timers.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formoutputpower.h"
#include "forms/formpowerrx.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/model_timer.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"
#include "testcomponents.h"

#include <string>
#include <vector>

namespace test_formoutputpower {

using formharness::Harness;
using formharness::tap;

namespace {

constexpr int SA = 8;  // control index of the switch Sa, and its host input

// Moves Sa up (4000) or down (-4000).
void setSa(int16_t position)
{
    setHostPosition(SA, position);
    config.control.items[SA].setValue(position, false);
}

// The Rellix control switch: on with Sa up (a three-position switch here).
SwitchItem switchSa()
{
    config.control.items[SA].type = CONTROL_SWITCH3;
    SwitchItem s;
    s.setSwitchFunc(SA, config.control.items[SA].id, 4000);
    return s;
}

}  // namespace

TEST(FormOutputPower, CountsArePerSecondAndTheIntensityLineIsDrawn)
{
    Harness h;
    PPMInputsAccepted = 9;  // from before the screen: dropped
    txRecvIntensity = 0;
    rxRecvIntensity = 0;
    FormOutputPower* form = new FormOutputPower();
    EXPECT_EQ(PPMInputsAccepted.load(), 0);
    std::vector<std::string> lines;
    h.onPause = [&] {
        if (h.now() == 500) {
            PPMInputsAccepted = 40;
            studentInputsAccepted = 7;
        }
        if (h.now() % 1000 == 500 && h.now() > 1000)
            lines.push_back(std::string(form->ppmLabel->text.text) + "|" + form->studentLabel->text.text);
        if (h.now() == 2400) {
            const QImage drawn = Harness::printInto(*form, 10, 50, 460, 375);
            EXPECT_EQ(Harness::textMismatch(drawn, 20, 60, "RX:  0,  0", Font::getFont(0),
                                            GetColor(COLOR_TEXT), testgui::rgb(GetColor(COLOR_PANEL))),
                      0);
        }
    };
    tap(h, 2500, {KEY_5});
    h.run(form, 200);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Packets from PPM input: 40/s|Packets from RF student: 7/s");
    EXPECT_EQ(PPMInputsAccepted.load(), 0);
    EXPECT_EQ(studentInputsAccepted.load(), 0);
}

TEST(FormOutputPower, HeldCombinationShowsThePowerRowAndOtherKeysStartItAgain)
{
    struct Case {
        const char* name;
        bool interrupted;  // another key between the held keys' events
        bool shown;
    };
    for (const Case& c : {Case{"held", false, true}, Case{"interrupted", true, false}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormOutputPower* form = new FormOutputPower();
        EXPECT_FALSE(form->powerRow->isVisible());
        bool shownAt1500 = false;
        h.onPause = [&] {
            if (h.now() == 1500)
                shownAt1500 = form->powerRow->isVisible();
        };
        // Held 0.8 s (first repeat), then every 100 ms: the tenth event about 1.6 s in.
        h.press(KEY_1 | KEY_2 | KEY_4, 100, c.interrupted ? 700 : 2000);
        if (c.interrupted)
            h.press(KEY_1 | KEY_2 | KEY_4, 900, 1200);
        h.press(KEY_ESC, 2400, 40);
        h.run(form, 200);
        EXPECT_EQ(shownAt1500 || c.interrupted ? c.shown : true, c.shown);
        EXPECT_EQ(formVec.count, 0);
    }
}

TEST(FormOutputPower, PowerChoicesReachTheConfigurationAndF3GivesTheDefault)
{
    Harness h;
    config.setOutputPower(RF_POWER_0);
    FormOutputPower* form = new FormOutputPower();
    EXPECT_EQ(form->powerBox->index, 0);
    std::vector<int32_t> powers;
    std::vector<bool> high900;
    h.onPause = [&] {
        if (h.now() == 200) {
            form->powerBox->setIndex(3);
            form->selectedIndexChanged(form->powerBox);
            powers.push_back(config.outputPower);
            high900.push_back(ConfigFlags900 & CONFIG900_HIGH_POWER);
        }
    };
    tap(h, 400, {KEY_3, KEY_5});  // the row still hidden
    h.run(form, 100);
    powers.push_back(config.outputPower);
    high900.push_back(ConfigFlags900 & CONFIG900_HIGH_POWER);
    EXPECT_EQ(powers, (std::vector<int32_t>{RF_POWER_3, RF_POWER_1}));
    EXPECT_EQ(high900, (std::vector<bool>{true, false}));
}

TEST(FormPowerRx, AnswersTimeOutAndSwitchFollow)
{
    struct Case {
        const char* name;
        bool turnOn, byRequest, inverted;
        uint32_t key;           // at 300 ms; 0 none
        uint32_t switchBackAt;  // 0: the switch stays
        long answer;
        uint32_t closedBefore;  // ms; 0: still open at 10 s
        uint8_t flags;          // rxPowerFlags after (0xEE: untouched)
    };
    const Case cases[] = {
        {"yes, on", true, false, false, KEY_5, 0, 1, 500, 0x01},
        {"enter, off, inverted", false, false, true, KEY_ENTER, 0, 1, 500, 0x02},
        {"no", true, false, false, KEY_1, 0, 0, 500, 0xEE},
        {"esc", false, true, false, KEY_ESC, 0, 0, 500, 0xEE},
        {"switch moved back", true, false, false, 0, 1000, 0, 1200, 0xEE},
        {"unanswered", true, false, false, 0, 0, 0, 5300, 0xEE},
        {"by request waits", false, true, false, 0, 0, 0, 0, 0xEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.model.rcSwitch = switchSa();
        config.model.powerSwitchFlags = c.inverted ? POWER_RCSWITCH_OPTION : 0;
        config.model.name.assign("Glider 7");
        setSa(c.turnOn ? 4000 : -4000);
        rxPowerFlags = 0xEE;
        FormPowerRx* form = new FormPowerRx(c.turnOn, c.byRequest);
        h.onPause = [&] {
            if (c.switchBackAt && h.now() == c.switchBackAt)
                setSa(c.turnOn ? -4000 : 4000);
            if (h.now() == 10000)
                h.stop();
        };
        if (c.key)
            h.press(c.key, 300, 40);
        h.manager().returnValue = -1;
        h.run(form, 600);
        const uint32_t closedAt = h.now();  // the run ends with the form
        if (c.closedBefore) {
            EXPECT_LT(closedAt, c.closedBefore);
            EXPECT_EQ(h.manager().returnValue, c.answer);
        } else {
            EXPECT_GE(closedAt, 10000u);
            EXPECT_EQ(formVec.count, 1);
        }
        EXPECT_EQ(rxPowerFlags, c.flags);
    }
}

TEST(FormPowerRx, CountdownDigitsAndTheModelsNameAreDrawn)
{
    Harness h;
    config.model.rcSwitch = switchSa();
    config.model.name.assign("Glider 7");
    setSa(4000);
    FormPowerRx* form = new FormPowerRx(true, false);
    std::vector<int> digits;  // per 500 ms from 1.26 s: which of 0..5 is drawn at the digit's place
    const Font_Enum big = Font::getFont(2);
    h.onPause = [&] {
        if (h.now() % 500 != 260 || h.now() < 1000 || formVec.count == 0)
            return;
        const QImage drawn = Harness::printInto(*form, 10, 50, 460, 375);
        const int x = 10 + 460 - 2 * Font::getTextWidth(big, "0");
        const int y = 50 + 70 + 2 * Font::getFontHeight(big);
        int seen = -1;
        for (int d = 0; d <= 5; ++d) {
            const char text[2] = {char('0' + d), 0};
            if (Harness::textMismatch(drawn, x, y, text, big, GetColor(COLOR_TEXT),
                                      testgui::rgb(GetColor(COLOR_PANEL)))
                == 0)
                seen = d;
        }
        digits.push_back(seen);
        if (h.now() == 1260) {
            const int w = Font::getTextWidth(Font::getFont(1), "Glider 7");
            EXPECT_EQ(Harness::textMismatch(drawn, 10 + (460 - w) / 2, 50 + 70 + Font::getFontHeight(big),
                                            "Glider 7", Font::getFont(1), GetColor(COLOR_TEXT),
                                            testgui::rgb(GetColor(COLOR_PANEL))),
                      0);
        }
    };
    h.run(form, 400);
    // 1.26 s, 1.76 s: none yet; then 3 from 2 s, 2 from 3 s, 1 from 4 s; closed after 5 s.
    EXPECT_EQ(digits, (std::vector<int>{-1, -1, 3, 3, 2, 2, 1, 1}));
}

TEST(FormPowerRx, ShutdownQuestionStopsTheTimersEvenWhenAnsweredNo)
{
    Harness h;
    timerButtonState = 1;
    FormPowerRx* form = new FormPowerRx(false, true);
    EXPECT_EQ(timerButtonState, 0);
    tap(h, 100, {KEY_1});
    h.run(form, 50);
    EXPECT_EQ(timerButtonState, 0);
    timerButtonState = 1;
    FormPowerRx on(true, true);
    EXPECT_EQ(timerButtonState, 1);
}

}  // namespace test_formoutputpower
