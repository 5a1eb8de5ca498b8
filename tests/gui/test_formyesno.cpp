// FormYesNo: answers by key and by time-out, the key delay, the power-form guard and the drawn
// dialog, run through the form manager on the harness's virtual clock.

#include <gtest/gtest.h>

#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <string>
#include <vector>

namespace test_formyesno {

using formharness::Harness;
using formharness::ProbeForm;
using testgui::rgb;

namespace {

String question("Delete the model?");
String line1("Model 3");
String line2("All its settings are lost");

struct Outcome {
    int64_t answer;
    uint32_t closedAt;  // harness ms; 0 when still open
};

// Opens the dialog with the key script already set and runs it until it closes (or 8 s). A loop
// ends in the tick that closes its form, so the clock then shows that tick's time.
Outcome runDialog(Harness& h, FormYesNo* dialog)
{
    h.run(dialog, 400);
    if (formVec.count != 0)
        return Outcome{-1, 0};
    return Outcome{h.manager().returnValue, h.now()};
}

}  // namespace

TEST(FormYesNo, AnswersByKey)
{
    struct Case {
        const char* name;
        bool okOnly;
        ButtonCode key;
        int64_t answer;  // -1: refused, the dialog stays
    };
    const Case cases[] = {
        {"F5 yes", false, KEY_5, 1},        {"Enter yes", false, KEY_ENTER, 1},
        {"F1 no", false, KEY_1, 0},         {"Esc no", false, KEY_ESC, 0},
        {"other key", false, KEY_3, -1},    {"ok F5", true, KEY_5, 1},
        {"ok Enter", true, KEY_ENTER, 1},   {"ok Esc", true, KEY_ESC, 0},
        {"ok F1 refused", true, KEY_1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.press(c.key, 200, 40);
        const Outcome o = runDialog(h, new FormYesNo(&question, &line1, &line2, 0, c.okOnly, 0));
        EXPECT_EQ(o.answer, c.answer);
        if (c.answer >= 0) {
            EXPECT_EQ(o.closedAt, 200u);
        }
    }
}

TEST(FormYesNo, TimeOutAnswersNoAfterCountingDown)
{
    Harness h;
    FormYesNo* dialog = new FormYesNo(&question, &line1, &line2, 5000, false, 0);
    const Font_Enum font = Font::getFont(2);
    // The countdown digit of the frame drawn at each sampled time.
    std::vector<std::string> digits;
    h.onPause = [&] {
        const uint32_t t = h.now();
        if (t == 40) {
            // "No" and "Yes" from the start.
            const QImage frame = h.frame();
            EXPECT_EQ(Harness::softKeyTextMismatch(frame, 0, "No", true), 0);
            EXPECT_EQ(Harness::softKeyTextMismatch(frame, 4, "Yes", true), 0);
        }
        if (t == 1000 || t == 2200 || t == 3200 || t == 4200) {
            const QImage frame = h.frame();
            std::string shown = "-";
            for (const char* d : {"1", "2", "3"})
                if (Harness::textMismatch(frame, 10 + 280, 50 + 150, d, font, GetColor(COLOR_TEXT),
                                          rgb(GetColor(COLOR_PANEL)))
                    == 0)
                    shown = d;
            digits.push_back(shown);
        }
    };
    h.run(dialog, 400);
    EXPECT_EQ(formVec.count, 0);
    EXPECT_EQ(h.manager().returnValue, 0);
    EXPECT_EQ(digits, (std::vector<std::string>{"-", "3", "2", "1"}));
}

TEST(FormYesNo, TimeOutClosesAfterItsTime)
{
    struct Case {
        short timeout;
        short keyDelay;
        uint32_t closedAt;
    };
    // The timer runs every 100 ms, first at the fifth tick (80 ms); the key delay runs out first.
    const Case cases[] = {{5000, 0, 4980}, {1000, 0, 980}, {1000, 2000, 2980}, {100, 0, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        SCOPED_TRACE(c.keyDelay);
        Harness h;
        const Outcome o
            = runDialog(h, new FormYesNo(&question, nullptr, nullptr, c.timeout, true, c.keyDelay));
        EXPECT_EQ(o.answer, 0);
        EXPECT_EQ(o.closedAt, c.closedAt);
    }
    // Without a time-out an Ok-only dialog stays.
    Harness h;
    EXPECT_EQ(runDialog(h, new FormYesNo(&question, nullptr, nullptr, 0, true, 0)).answer, -1);
}

TEST(FormYesNo, AKeyInTheLastTickKeepsItsAnswer)
{
    // The 1 s time-out runs out in the tick at 980 ms; a key seen in that same tick answers.
    struct Case {
        ButtonCode key;
        uint32_t at;
        int64_t answer;
    };
    const Case cases[] = {{KEY_5, 960, 1}, {KEY_5, 980, 1}, {KEY_ENTER, 980, 1}, {KEY_1, 980, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.at);
        Harness h;
        h.press(c.key, c.at, 40);
        const Outcome o = runDialog(h, new FormYesNo(&question, nullptr, nullptr, 1000, false, 0));
        EXPECT_EQ(o.answer, c.answer);
        EXPECT_EQ(o.closedAt, c.at);
    }
}

TEST(FormYesNo, KeyDelayHidesTheKeysAndRefusesAnswers)
{
    Harness h;
    FormYesNo* dialog = new FormYesNo(&question, &line1, &line2, 0, false, 2000);
    h.press(KEY_5, 500, 40);
    h.press(KEY_ENTER, 1000, 40);
    h.press(KEY_ESC, 1500, 40);
    h.press(KEY_5, 2500, 40);
    std::vector<int> yesShown;
    std::vector<uint32_t> slotColour;
    h.onPause = [&] {
        if (h.now() == 1800 || h.now() == 2200) {
            const QImage frame = h.frame();
            yesShown.push_back(Harness::softKeyTextMismatch(frame, 4, "Yes", true) == 0
                               && Harness::softKeyTextMismatch(frame, 0, "No", true) == 0);
            slotColour.push_back(frame.pixel(10 + 4 * 93 + 6, 455) & 0xFFFFFFu);
        }
    };
    const Outcome o = runDialog(h, dialog);
    EXPECT_EQ(o.answer, 1);
    EXPECT_EQ(o.closedAt, 2500u);
    EXPECT_EQ(yesShown, (std::vector<int>{0, 1}));
    EXPECT_EQ(slotColour, (std::vector<uint32_t>{rgb(GetColor(COLOR_PANEL)), rgb(GetColor(COLOR_KEY_ALT))}));
}

TEST(FormYesNo, KeepsThePowerFormAwayAndRestoresTheFlag)
{
    struct Case {
        uint8_t before;
    };
    for (const Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(int(c.before));
        Harness h;
        powerFormDisabled = c.before;
        uint8_t during = 0;
        h.onPause = [&] { during = powerFormDisabled; };
        h.press(KEY_POWER, 200, 40);  // does nothing while the dialog is open
        h.press(KEY_ESC, 600, 40);
        h.run(new FormYesNo(&question, nullptr, nullptr, 0, false, 0), 100);
        EXPECT_EQ(during, 1);
        EXPECT_EQ(powerFormDisabled, c.before);
        EXPECT_EQ(powerFormBtnPressed, 0);
        EXPECT_EQ(StandInLog::count("FormPower"), 0u);
        EXPECT_EQ(formVec.count, 0);
    }
}

TEST(FormYesNo, DrawsItsTextsCentredAndSkipsMissingOnes)
{
    struct Case {
        const char* name;
        String* line1;
        String* line2;
        String* question;
    };
    const Case cases[] = {
        {"all", &line1, &line2, &question},
        {"question only", nullptr, nullptr, &question},
        {"nothing", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.run(new FormYesNo(c.question, c.line1, c.line2, 0, true, 0), 3);
        const QImage frame = h.frame();
        h.saveFrame(std::string("formyesno_") + (c.line1 ? "all" : c.question ? "question" : "empty"));
        // The form area is 460 wide at x 10, its rows start at y 40 + 10; the frame is inset by
        // its padding of 5.
        struct Text {
            String* text;
            int y;
            Font_Enum font;
        };
        const Text texts[] = {{c.line1, 30, Font::getFont(1)},
                              {c.line2, 65, Font::getFont(0)},
                              {c.question, 110, Font::getFont(2)}};
        for (const Text& t : texts) {
            const String* probe = t.text ? t.text : &question;
            const int w = Font::getFontWidth(t.font, probe->text, 100);
            const int mismatch
                = Harness::textMismatch(frame, 10 + (460 - w) / 2, 50 + t.y, probe->text, t.font,
                                        GetColor(COLOR_TEXT), rgb(GetColor(COLOR_PANEL)));
            if (t.text) {
                EXPECT_EQ(mismatch, 0) << probe->text;
            } else {
                EXPECT_GT(mismatch, 0);
            }
        }
        // The rounded panel fills the form area; "Ok" alone on F5.
        EXPECT_EQ(h.pixel(240, 300), rgb(GetColor(COLOR_PANEL)));
        EXPECT_EQ(h.pixel(10 + 6, 455), rgb(GetColor(COLOR_PANEL)));
        EXPECT_EQ(h.pixel(10 + 4 * 93 + 6, 455), rgb(GetColor(COLOR_KEY_ALT)));
    }
}

TEST(FormYesNo, SampleFormStack)
{
    // A settings form with a status message, and a confirmation above it: saved for review.
    Harness h;
    static const String title("Model selection");
    static const String keys[]
        = {String("Back"), String("New"), String("Copy"), String("Delete"), String("Ok")};
    ProbeForm* main = new ProbeForm();
    main->setTitle(&title);
    main->helpPage = 4;
    for (int i = 0; i < 5; ++i)
        main->softButtons[i] = SoftButton{i == 4 ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT, {&keys[i]}};
    for (int i = 0; i < 6; ++i)
        main->addComponent(makeRow({(new TestWidget(200, 40))->paint(0xFFE0C080), new TestWidget(120, 40)}));
    std::vector<uint32_t> underDialog;
    main->onKey = [&](ButtonCode code, int r) {
        if (code != KEY_4)
            return main->Form::buttonClicked(code, r);
        Form::setStatusMessage("Model 3 saved\nto ./Model/0001Mod3.jsn", 30);
        h.manager().addForm(new FormYesNo(&question, &line1, &line2, 5000, false, 0), true);
        return true;
    };
    h.press(KEY_UP, 100, 20);
    h.press(KEY_4, 300, 20);
    h.onPause = [&] {
        if (h.now() == 240) {
            EXPECT_TRUE(h.saveFrame("form_stack_below"));
        }
        if (h.now() == 3000) {
            EXPECT_EQ(formVec.count, 2);
            EXPECT_TRUE(h.saveFrame("form_stack"));
            h.stop();
        }
    };
    h.run(main, 400);
    EXPECT_EQ(formVec.count, 2);
}

}  // namespace test_formyesno
