// The terminal screen in the harness: the key byte per held soft-key set, F5 per radio set-up,
// the closing ticks of released keys, the two text lines (at most 16 characters, foreign bytes
// drawn as a mark) and the model lock, which closes the screen at once.

#include "formharness.h"
#include "forms/formpassword.h"
#include "forms/formvandrel.h"
#include "gui/font.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace test_formvandrel {

using formharness::Harness;

namespace {

FormVandrel* terminal()
{
    return dynamic_cast<FormVandrel*>(Harness::top());
}

void setRadios(bool second, bool link900)
{
    config.model.modelFlags = uint8_t(second ? config.model.modelFlags | MODEL_HF_DOUBLE
                                             : config.model.modelFlags & ~MODEL_HF_DOUBLE);
    config.model.radioFlags
        = uint8_t(link900 ? config.model.radioFlags | RADIO_RX900 : config.model.radioFlags & ~RADIO_RX900);
}

// The two text lines of the terminal's box in the middle of the form body.
const QRect LINE_1(10, 215, 460, 50);
const QRect LINE_2(10, 259, 460, 50);
const std::vector<Font_Enum> TEXT_FONT{Font::getFont(5)};

}  // namespace

TEST(FormVandrel, PublishesTheHeldArrowKeysActiveLow)
{
    struct Case {
        uint32_t held;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 0xF1},
        {KEY_1, 0x71},
        {KEY_2, 0xE1},
        {KEY_3, 0xB1},
        {KEY_4, 0xD1},
        {KEY_1 | KEY_4, 0x51},
        {KEY_1 | KEY_2 | KEY_3 | KEY_4, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        Harness h;
        setRadios(false, false);
        uint8_t held = 0, released = 0;
        if (c.held)
            h.press(c.held, 100, 400);
        h.onPause = [&] {
            if (h.now() == 300)
                held = VDButtons.load();
            if (h.now() == 700)
                released = VDButtons.load();
        };
        h.press(KEY_ESC, 800, 40);
        h.run(new FormVandrel(), 80);
        EXPECT_EQ(held, c.expected);
        EXPECT_EQ(released, 0xF1);
        EXPECT_EQ(VDButtons.load(), 0xF0);  // forwarding ended with the screen
    }
}

TEST(FormVandrel, F5StepsThroughTheModulesTheModelUses)
{
    struct Case {
        const char* what;
        bool second, link900;
        std::vector<std::string> labels;  // F5's text at first and after each F5
        std::vector<uint8_t> modules;     // VDButtons' low nibble likewise
        bool closes;                      // the first F5 closes the screen
    };
    const Case cases[] = {
        {"one module", false, false, {"Ok"}, {0x1}, true},
        {"second module and 900 MHz",
         true,
         true,
         {"VD 1", "VD 2", "VD 900", "VD 1"},
         {0x1, 0x3, 0x5, 0x1},
         false},
        {"900 MHz only", false, true, {"VD 1", "VD 900", "VD 1"}, {0x1, 0x5, 0x1}, false},
        {"second module only", true, false, {"VD 1", "VD 2", "VD 1"}, {0x1, 0x3, 0x1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        setRadios(c.second, c.link900);
        std::vector<std::string> labels;
        std::vector<uint8_t> modules;
        const size_t presses = c.closes ? 1 : c.labels.size() - 1;
        for (size_t i = 0; i < presses; i++)
            h.press(KEY_5, uint32_t(200 + 200 * i), 40);
        h.onPause = [&] {
            FormVandrel* f = terminal();
            if (f && h.now() % 200 == 160 && f->closeCount == 0) {
                labels.push_back(f->keyLabel.text);
                modules.push_back(VDButtons.load() & 0x0F);
            }
        };
        h.press(KEY_ESC, uint32_t(300 + 200 * presses), 40);
        h.run(new FormVandrel(), int(30 + 10 * presses));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(modules, c.modules);
        EXPECT_EQ(Harness::top(), nullptr);
    }
}

TEST(FormVandrel, ClosingSendsReleasedKeysOnModule1ForElevenTicks)
{
    Harness h;
    setRadios(true, true);
    std::vector<uint8_t> bytes;  // VDButtons before each tick from Esc on (the run ends with the screen)
    h.press(KEY_5, 100, 40);     // module 2
    h.press(KEY_ESC, 300, 40);
    h.press(KEY_1, 320, 1000);  // an arrow key held through the closing
    h.onPause = [&] {
        if (h.now() >= 300 && terminal())
            bytes.push_back(VDButtons.load());
    };
    h.run(new FormVandrel(), 100);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_LT(h.now(), 700u);
    // Module 2 until Esc; then eleven ticks of released keys on module 1: ten seen before the next
    // tick, and the eleventh, which closes the screen and so ends the forwarding.
    std::vector<uint8_t> expected(10, 0xF1);
    expected.insert(expected.begin(), 0xF3);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(VDButtons.load(), 0xF0);
}

TEST(FormVandrel, ShowsTheModulesTwoLinesOfAtMostSixteenCharacters)
{
    Harness h;
    setRadios(false, false);
    std::memcpy(vandrelText1, "  HELLO PILOT   ", 16);
    std::memcpy(vandrelText2, "ABCDEFGHIJKLMNOPQ", 17);  // no terminator: the Q is not shown
    vandrelText3[0] = char(0xC8);                        // another module's line: not shown
    QImage frame;
    playAndProbe(
        h, new FormVandrel(), "", [&] { frame = h.frame(); }, "X");
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_VANDREL));
    EXPECT_EQ(Harness::softKeyTextMismatch(frame, 4, "Ok", true), 0);
    EXPECT_TRUE(screentext::find(frame, "H", LINE_1, TEXT_FONT).has_value());
    EXPECT_TRUE(screentext::find(frame, "A", LINE_2, TEXT_FONT).has_value());
    EXPECT_TRUE(screentext::find(frame, "P", LINE_2, TEXT_FONT).has_value());
    EXPECT_FALSE(screentext::find(frame, "Q", screentext::FORM_BODY, TEXT_FONT).has_value());
    h.saveFrame("vandrel");
}

TEST(FormVandrel, ForeignBytesWithoutTerminatorDrawAsMarks)
{
    Harness h;
    setRadios(true, false);
    std::memset(vandrelText3, 0xC8, sizeof vandrelText3);  // all 17 bytes, no terminator
    std::memset(vandrelText4, 0x80, sizeof vandrelText4);
    QImage frame;
    playAndProbe(
        h, new FormVandrel(), "5", [&] { frame = h.frame(); }, "X");
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_VANDREL));
    EXPECT_EQ(Harness::softKeyTextMismatch(frame, 4, "VD 2", true), 0);
    EXPECT_TRUE(screentext::find(frame, "?", LINE_1, TEXT_FONT).has_value());
    EXPECT_TRUE(screentext::find(frame, "?", LINE_2, TEXT_FONT).has_value());
}

TEST(FormVandrel, AShortMenuPressOpensPage41)
{
    Harness h;
    tap(h, 100, {KEY_MENU});
    tap(h, 500, {KEY_ESC});
    h.run(new FormVandrel(), 60);
    EXPECT_EQ(formharness::helpPageAsked(), 41);
}

TEST(FormVandrel, TheLockClosesTheScreenAtOnceWhenNotUnlocked)
{
    Harness h;
    config.lockCode = 57;
    bool passwordShown = false, terminalShown = false;
    h.press(KEY_ESC, 200, 40);
    h.onPause = [&] {
        passwordShown |= dynamic_cast<FormPassword*>(Harness::top()) != nullptr;
        terminalShown |= terminal() != nullptr;
    };
    h.run(new FormVandrel(), 60);
    EXPECT_TRUE(passwordShown);
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_LT(h.now(), 600u);  // no closing ticks
    EXPECT_EQ(VDButtons.load(), 0xF0);
}

}  // namespace test_formvandrel
