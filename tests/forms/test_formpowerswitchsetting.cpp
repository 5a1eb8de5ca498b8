// The Rellix screen in the harness on virtual time: the rows an enabled switch shows, the
// question before disabling and inverting, the desktop's pairing that nobody answers, the id line,
// the stored sound names and what leaving during a pairing gives up.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formpowerswitchsetting.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/globals.h"
#include "runtime/radiolink.h"

#include <cstring>
#include <string>
#include <vector>

namespace test_formpowerswitchsetting {

using formharness::Harness;
using formharness::tap;

namespace {

int visibleRows(Form& form)
{
    int n = 0;
    for (int i = 0; i < form.componentCount(); ++i)
        n += form.getComponent(i)->isVisible() ? 1 : 0;
    return n;
}

using formharness::statusText;

void enabledAndPaired()
{
    Model& m = config.model;
    m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
    m.rcSwitchId = (2u << 16) | 3u;
    m.rcSwitchChannel = 4;
    m.powerSwitchFlags |= POWER_RCSWITCH_OPTION;
    m.rcSwitch.setSwitchFunc(8, config.control.items[8].id, 4000);
}

}  // namespace

TEST(FormPowerSwitchSetting, EnablingShowsEveryRowWithoutAQuestion)
{
    Harness h;
    FormPowerSwitchSetting* form = new FormPowerSwitchSetting();
    EXPECT_EQ(visibleRows(*form), 1);
    EXPECT_STREQ(form->idLabel->text.text, "");
    EXPECT_EQ(form->softButtons[0].type, SOFTKEY_EMPTY);
    int rowsAfter = 0;
    bool asked = false;
    h.onPause = [&] {
        if (formVec.count > 1)
            asked = true;
        if (h.now() == 500)
            rowsAfter = visibleRows(*form);
    };
    // The first row has the focus; Enter presses its one button.
    tap(h, 100, {KEY_ENTER});
    tap(h, 600, {KEY_5});
    h.run(form, 100);
    EXPECT_FALSE(asked);
    EXPECT_EQ(rowsAfter, 7);
    EXPECT_TRUE(config.model.alarmFlags & ALARM_RCSWITCH_ENABLED);
}

TEST(FormPowerSwitchSetting, DisablingAndInvertingAskFirst)
{
    struct Case {
        const char* name;
        bool polarity;  // the polarity button, else the enable button
        uint32_t answer;
        bool enabled, inverted;
        uint32_t id;
    };
    const Case cases[] = {
        {"disable, no", false, KEY_1, true, true, 0x20003},
        {"disable, yes", false, KEY_5, false, false, 0},
        {"invert, no", true, KEY_1, true, true, 0x20003},
        {"invert, yes", true, KEY_5, true, false, 0x20003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        enabledAndPaired();
        FormPowerSwitchSetting* form = new FormPowerSwitchSetting();
        std::string question;
        h.onPause = [&, form, c] {
            if (formVec.count > 1) {
                if (auto* yesNo = dynamic_cast<FormYesNo*>(Harness::top()))
                    question = yesNo->question->text;
            } else if (h.now() == 60) {
                form->setFocus(true, c.polarity ? 4 : 0);
            }
        };
        h.press(KEY_ENTER, 100, 40);  // the row's one button
        h.press(c.answer, 300, 40);
        h.press(KEY_5, 600, 40);
        h.run(form, 100);
        EXPECT_EQ(question, "Apply changes?");
        const Model& m = config.model;
        EXPECT_EQ((m.alarmFlags & ALARM_RCSWITCH_ENABLED) != 0, c.enabled);
        EXPECT_EQ((m.powerSwitchFlags & POWER_RCSWITCH_OPTION) != 0, c.inverted);
        EXPECT_EQ(m.rcSwitchId, c.id);
        EXPECT_EQ(m.rcSwitch.isAssigned(), c.enabled);
    }
}

TEST(FormPowerSwitchSetting, UnansweredPairingBlinksThenGivesUp)
{
    Harness h;
    h.timestampsFollowTheClock(1000);  // even seconds at harness time 0
    config.model.alarmFlags |= ALARM_RCSWITCH_ENABLED;
    FormPowerSwitchSetting* form = new FormPowerSwitchSetting();
    std::vector<std::string> icons;  // per 500 ms: W wait, C confirm, R reject
    std::vector<std::string> statuses;
    bool pairingAt3000 = false, pairingAfter = true;
    h.onPause = [&] {
        if (h.now() == 100)
            form->pairButton->parent->check(form->pairButton);
        if (h.now() % 500 == 60 && h.now() > 100 && h.now() < 6000) {
            const Image* i = form->pairButton->image;
            icons.push_back(i == &Images::WaitSmall ? "W" : i == &Images::ConfirmSmall ? "C" : "R");
            statuses.push_back(statusText());
        }
        if (h.now() == 3000)
            pairingAt3000 = config.model.alarmFlags & ALARM_PAIRING_RCSWITCH;
        if (h.now() == 5900)
            pairingAfter = config.model.alarmFlags & ALARM_PAIRING_RCSWITCH;
    };
    h.press(KEY_5, 6000, 40);
    h.run(form, 400);
    EXPECT_TRUE(pairingAt3000);
    EXPECT_FALSE(pairingAfter);
    // The first second waits; then the icon follows the clock's second; after 5 s it rejects.
    EXPECT_EQ(icons, (std::vector<std::string>{"W", "W", "C", "C", "W", "W", "C", "C", "W", "W", "R"}));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Searching...");
    EXPECT_EQ(config.model.rcSwitchId, 0u);
}

TEST(FormPowerSwitchSetting, IdLineIndicatorAndUnknownSoundNames)
{
    Harness h;
    enabledAndPaired();
    std::strcpy(config.model.rcSwitchText1, "Motor.wav");  // no such file here
    rxPowerStatus = 0x81;
    FormPowerSwitchSetting form;
    EXPECT_STREQ(form.idLabel->text.text, "ID:     3:    2");
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(form.softButtons[0].image, &Images::SwOn2);
    EXPECT_EQ(form.onFileBox->index, 0);
    EXPECT_EQ(form.offFileBox->index, 0);
    EXPECT_EQ(form.polarityButton->image, &Images::ConfirmSmall);
    EXPECT_EQ(form.switchBox->item.id, config.model.rcSwitch.id);
    rxPowerStatus = 0x80;
    form.timerCallback();
    EXPECT_EQ(form.softButtons[0].image, &Images::SwOff2);
    rxPowerStatus = 0x01;  // not linked
    form.timerCallback();
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_EMPTY);
    // A choice writes the names back: "..." stands for none.
    form.selectedIndexChanged(form.onFileBox);
    EXPECT_STREQ(config.model.rcSwitchText1, "");
}

TEST(FormPowerSwitchSetting, AnEditKeepsTheSoundNamesOfTheBoxesNotChosenIn)
{
    // Names the list lacks (it holds only "..." here) show as "..."; neither a new control switch
    // nor a choice in the other box may write that back over them.
    Harness h;
    enabledAndPaired();
    std::strcpy(config.model.rcSwitchText1, "Motor.wav");
    std::strcpy(config.model.rcSwitchText2, "Stop.wav");
    FormPowerSwitchSetting form;
    form.switchBox->item.setSwitchFunc(9, config.control.items[9].id, 4000);
    form.selectedIndexChanged(form.switchBox);
    EXPECT_EQ(config.model.rcSwitch.id, config.control.items[9].id);
    EXPECT_STREQ(config.model.rcSwitchText1, "Motor.wav");
    EXPECT_STREQ(config.model.rcSwitchText2, "Stop.wav");
    form.selectedIndexChanged(form.offFileBox);
    EXPECT_STREQ(config.model.rcSwitchText1, "Motor.wav");
    EXPECT_STREQ(config.model.rcSwitchText2, "");
}

TEST(FormPowerSwitchSetting, LeavingDuringAPairingGivesItUpAndClearsTheMessage)
{
    Harness h;
    config.model.alarmFlags |= ALARM_RCSWITCH_ENABLED;
    FormPowerSwitchSetting* form = new FormPowerSwitchSetting();
    std::string during;
    h.onPause = [&] {
        if (h.now() == 100)
            form->pairButton->parent->check(form->pairButton);
        if (h.now() == 1500)
            during = statusText();
    };
    h.press(KEY_ESC, 1600, 40);
    h.run(form, 200);
    EXPECT_EQ(formVec.count, 0);
    EXPECT_EQ(during, "Searching...");
    EXPECT_EQ(statusText(), "");
    EXPECT_FALSE(config.model.alarmFlags & ALARM_PAIRING_RCSWITCH);
}

}  // namespace test_formpowerswitchsetting
