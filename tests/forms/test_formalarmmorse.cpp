// The Morse-code alarms screen in the harness: the letter rows with their codes, the enable flag
// showing and hiding them, a letter's button and file choice each writing only its own field, and
// soft key 1 dimmed without a file.

#include "audio/formalarmmorse.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace test_formalarmmorse {

using formharness::Harness;

namespace {

class Morse : public ::testing::Test {
protected:
    Harness h;
    Model& m = config.model;

    void SetUp() override
    {
        Model fresh(24);
        m = fresh;
    }
    void TearDown() override
    {
        h.closeAll();
        m.init(true);
    }
    // A press on a letter's button as the row reports it.
    static void press(FormAlarmMorse& f, int letter)
    {
        f.setFocus(true, FormAlarmMorse::FIRST_LETTER_ROW + letter);
        f.letterButton(letter)->checked = 1;
        f.selectedIndexChanged(f.letterButton(letter));
    }
};

}  // namespace

TEST_F(Morse, TheEnableFlagShowsTheLettersWithTheirCodes)
{
    EXPECT_STREQ(MorseCodes['U' - 'A'], "..-");
    EXPECT_STREQ(MorseCodes['V' - 'A'], "...-");
    m.alarmFlags &= static_cast<uint8_t>(~ALARM_MORSE);
    QImage off, on;
    int visibleOff = 0, visibleOn = 0;
    // A press on the first row's button switches the flag on.
    playAndProbe(h, new FormAlarmMorse(), "", [&] {
        auto* f = static_cast<FormAlarmMorse*>(Harness::top());
        for (int k = 0; k < f->componentCount(); k++)
            visibleOff += f->getComponent(k)->isVisible();
        off = h.frame();
        f->enableButton()->checked = 1;
        f->boxIndexChanged(f->enableButton());
        for (int k = 0; k < f->componentCount(); k++)
            visibleOn += f->getComponent(k)->isVisible();
        h.manager().redraw();
        on = h.frame();
    });
    EXPECT_EQ(visibleOff, 1);
    EXPECT_EQ(visibleOn, 3 + MORSE_LETTER_COUNT);
    EXPECT_TRUE(m.alarmFlags & ALARM_MORSE);
    EXPECT_TRUE(screentext::showsTitle(on, MSG_ALARMS));
    EXPECT_TRUE(screentext::showsText(off, MSG_ENABLE_MORSE_ALARMS, screentext::FORM_BODY));
    EXPECT_FALSE(screentext::showsText(off, "A \".-\"", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(on, "A \".-\"", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(on, "B \"-...\"", screentext::FORM_BODY));
}

TEST_F(Morse, ALettersButtonAndFileChoiceWriteOnlyTheirOwnField)
{
    m.alarmFlags |= ALARM_MORSE;
    std::strcpy(m.morseFiles[2], "gone.wav");  // not among the choices
    const uint32_t before = m.morseEnabled;
    FormAlarmMorse f;
    const int row = FormAlarmMorse::FIRST_LETTER_ROW + 2;
    EXPECT_EQ(f.letterFile(2)->index, 0);  // shown as "..."
    f.setFocus(true, row);
    f.frameIndexChanged(nullptr);
    EXPECT_EQ(f.softKey(Form::F1).type, SOFTKEY_IMAGE);  // no file: play dimmed

    press(f, 2);
    EXPECT_EQ(m.morseEnabled, before ^ 1u << 2);
    EXPECT_STREQ(m.morseFiles[2], "gone.wav");  // the toggle keeps the file
    EXPECT_EQ(f.letterButton(2)->image, (before >> 2 & 1) ? &Images::RejectSmall : &Images::ConfirmSmall);

    // Choosing "..." in the file choice clears the file and leaves the bit.
    std::strcpy(m.morseFiles[3], "other.wav");
    FormAlarmMorse g;
    g.setFocus(true, row + 1);
    g.letterFile(3)->setIndex(0);
    g.selectedIndexChanged(g.letterFile(3));
    EXPECT_STREQ(m.morseFiles[3], "");
    EXPECT_EQ(m.morseEnabled, before ^ 1u << 2);
}

}  // namespace test_formalarmmorse
