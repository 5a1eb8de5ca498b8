// The trim pop-up through the form manager on virtual time: the idle close and what holds it off,
// automatic trimming with the switch assigned and not, the closing keys kept from the main screen,
// and the gauges as drawn.

#include "mainpagetest.h"

#include "forms/formtrim.h"
#include "gui/formmanager.h"
#include "runtime/globals.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formtrim {

using namespace mainpagetest;
using formharness::Harness;

namespace {

constexpr int SA = 8;

struct TrimFixture : Fixture {
    TrimFixture()
    {
        config.model.modelFlags &= uint8_t(~MODEL_TRIM_FORM_OPEN);
        config.model.trimShowCount = 0;
    }
    ~TrimFixture() { config.control.items[SA].type = CONTROL_NONE; }

    void assignSwitch(bool on)
    {
        config.control.items[SA].type = CONTROL_SWITCH3;
        setHostPosition(SA, on ? 4000 : -4000);
        config.control.getValues(false);
        config.model.autotrimSwitch = controlSwitch(SA, 4000);
    }

    // Runs the pop-up until it closes or `ticks` pass; the harness time of the close, 0 when open.
    uint32_t runUntilClosed(FormTrim* form, int ticks, std::function<void()> each = {})
    {
        h.onPause = [&] {
            if (each)
                each();
        };
        h.run(form, ticks);
        return formVec.count == 0 ? h.now() : 0;
    }
};

bool autotrimFlag()
{
    return (config.model.modelFlags & MODEL_TRIM_FORM_OPEN) != 0;
}

}  // namespace

TEST(TrimPopUp, ClosesAfterFiveIdleSecondsUnlessAKeyOrATrimMovementIntervenes)
{
    struct Case {
        const char* name;
        uint32_t keyAt;        // a trim key at this time; 0 none
        uint32_t activeUntil;  // the model reports trim activity until then; 0 none
        uint32_t closeFrom;
        uint32_t closeTo;
    };
    const Case cases[] = {
        {"no key and no movement", 0, 0, 4980, 5120},
        {"a trim key restarts the count", 2000, 0, 2000 + 4980, 2000 + 5200},
        {"activity holds it open", 0, 3000, 3000 + 4880, 3000 + 5100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimFixture f;
        if (c.keyAt)
            f.h.press(KEY_TRIM1_UP, c.keyAt, 40);
        const uint32_t closed = f.runUntilClosed(new FormTrim(nullptr), 600, [&] {
            if (c.activeUntil && f.h.now() < c.activeUntil)
                config.model.trimShowCount = 3;
        });
        EXPECT_GE(closed, c.closeFrom);
        EXPECT_LE(closed, c.closeTo);
        EXPECT_FALSE(autotrimFlag());
    }
}

TEST(TrimPopUp, AssignedSwitchOnRunsAutotrimAndHoldsThePopUpUntilItGoesOff)
{
    TrimFixture f;
    f.assignSwitch(true);
    int f5Type = -1;
    uint8_t activeSeen = 0;
    FormTrim* form = new FormTrim(nullptr);
    EXPECT_TRUE(autotrimFlag());  // opening arms it
    const uint32_t closed = f.runUntilClosed(form, 700, [&] {
        if (f.h.now() == 3000) {
            activeSeen = form->autotrimActive;
            f5Type = form->softButtons[4].type;
            setHostPosition(SA, -4000);
        }
        if (f.h.now() == 3300) {
            EXPECT_EQ(form->softButtons[4].type, SOFTKEY_TEXT);
        }
    });
    EXPECT_EQ(activeSeen, 1);
    EXPECT_EQ(f5Type, SOFTKEY_TEXT_EDIT);
    // The count starts when the switch goes off.
    EXPECT_GE(closed, 3000u + 4900);
    EXPECT_LE(closed, 3000u + 5200);
    EXPECT_FALSE(autotrimFlag());
}

TEST(TrimPopUp, UnassignedSwitchF5TogglesTheFlagAndTheLookFollowsOnTheNextTick)
{
    TrimFixture f;
    FormTrim* form = new FormTrim(nullptr);
    f.h.press(KEY_5, 1000, 40);
    f.h.press(KEY_5, 2000, 40);
    f.h.press(KEY_ESC, 3000, 40);
    bool flagAfterFirst = false;
    bool lookAtPress = true;
    uint8_t activeLater = 0;
    int typeLater = -1;
    bool flagAfterSecond = true;
    f.runUntilClosed(form, 300, [&] {
        if (autotrimFlag() && !flagAfterFirst) {
            flagAfterFirst = true;
            lookAtPress = form->autotrimActive != 0;  // the pause of the press: not yet
        }
        if (f.h.now() == 1500) {
            activeLater = form->autotrimActive;
            typeLater = form->softButtons[4].type;
        }
        if (f.h.now() == 2500)
            flagAfterSecond = autotrimFlag();
    });
    EXPECT_TRUE(flagAfterFirst);
    EXPECT_FALSE(lookAtPress);
    EXPECT_EQ(activeLater, 1);
    EXPECT_EQ(typeLater, SOFTKEY_TEXT_EDIT);
    EXPECT_FALSE(flagAfterSecond);
    EXPECT_FALSE(autotrimFlag());
}

TEST(TrimPopUp, ClosingKeysDoNotReachTheMainScreen)
{
    for (ButtonCode key : {KEY_ESC, KEY_1, KEY_MENU}) {
        SCOPED_TRACE(int(key));
        TrimFixture f;
        f.h.press(KEY_ENTER, 100, 40);  // opens the pop-up
        f.h.press(key, 600, 40);
        int popUps = 0;
        uint16_t most = 0;
        f.h.onPause = [&] {
            if (dynamic_cast<FormTrim*>(Harness::top()))
                popUps = 1;
            if (f.h.now() > 700)
                most = std::max<uint16_t>(most, formVec.count);
        };
        auto* page = new FormMainPage();
        f.h.run(page, 80);
        EXPECT_EQ(popUps, 1);
        EXPECT_EQ(most, 1);  // no menu opened below
        EXPECT_EQ(page->quickMenuShown, 0);
        EXPECT_FALSE(autotrimFlag());
    }
}

namespace {

// The pop-up drawn as the manager draws it into its content area.
QImage drawPopUp(FormTrim& form)
{
    return Harness::printInto(form, AREA_X, AREA_Y, AREA_W, AREA_H);
}

uint32_t at(const QImage& frame, int x, int y)
{
    return frame.pixel(AREA_X + x, AREA_Y + y) & 0xFFFFFF;
}

}  // namespace

TEST(TrimPopUp, KnobsColourAndPositionFollowTheValuesAndTheControlsDirection)
{
    struct Case {
        const char* name;
        int8_t value;
        bool reversed;
        ColorRole knob;
        int offset;  // the upright knob's move up
    };
    const Case cases[] = {
        {"centre", 0, false, COLOR_EDIT, 0},         {"full up", 100, false, COLOR_EDIT, 70},
        {"full down", -100, false, COLOR_EDIT, -70}, {"one", 1, false, COLOR_FOCUS, 0},
        {"ninety-nine", 99, false, COLOR_FOCUS, 69}, {"reversed thirty", 30, true, COLOR_FOCUS, -21},
    };
    const int y0 = (AREA_H - 180) / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimFixture f;
        Model& m = config.model;
        m.flightModes[0].trims[3].function = 1;
        m.flightModes[0].trims[3].value = c.value;
        ModelFunction fn;
        fn.code = 1;
        fn.control = controlSwitch(0, 4000);
        if (c.reversed)
            fn.control.flags |= SWITCH_REVERSED;
        m.functions.clear();
        m.functions.append(fn);
        m.functions.sort();
        FormTrim form(nullptr);
        const QImage frame = drawPopUp(form);
        keepForReview(frame, std::string("trim_popup_") + c.name);
        // Trim 3's knob: x 18, top y0 + 73 - d; its centre in the knob's colour.
        EXPECT_EQ(at(frame, 18 + 17, y0 + 73 - c.offset + 17), rgb(GetColor(c.knob)));
        // The text keeps the stored value's sign.
        const std::string text = std::to_string(c.value) + "%";
        EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + 60, AREA_Y + y0, text.c_str(), Font::getFont(2),
                                       GetColor(COLOR_TEXT), at(frame, 58, y0 + 2)),
                  0);
        m.functions.clear();
        m.flightModes[0].trims[3] = TrimParams();
    }
}

TEST(TrimPopUp, MiddleGaugesNeedAFunctionAndGiveWayToTheAutotrimNotice)
{
    TrimFixture f;
    Model& m = config.model;
    m.flightModes[0].trims[4].function = 1;  // a function: knob and text
    m.flightModes[0].trims[4].value = 0;
    m.flightModes[0].trims[5].function = 43;  // past the last function: the bar alone
    FormTrim form(nullptr);
    const int y0 = (AREA_H - 180) / 2;
    const int cx = AREA_W / 2;
    QImage frame = drawPopUp(form);
    keepForReview(frame, "trim_popup_middle");
    EXPECT_EQ(at(frame, cx - 44 + 17, y0 + 73 + 17), rgb(GetColor(COLOR_EDIT)));
    EXPECT_EQ(at(frame, cx + 10 + 17, y0 + 73 + 17), rgb(GetColor(COLOR_BACKGROUND)));
    EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + cx - 52 - Font::getTextWidth(Font::getFont(2), "0%"),
                                   AREA_Y + y0 + 90, "0%", Font::getFont(2), GetColor(COLOR_TEXT),
                                   at(frame, cx - 70, y0 + 95)),
              0);
    form.autotrimActive = 1;
    frame = drawPopUp(form);
    keepForReview(frame, "trim_popup_autotrim");
    const char* title = "Autotrim";
    EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + (AREA_W - Font::getTextWidth(Font::getFont(1), title)) / 2,
                                   AREA_Y + 130, title, Font::getFont(1), GetColor(COLOR_TEXT),
                                   at(frame, cx, 128)),
              0);
    EXPECT_NE(at(frame, cx - 44 + 17, y0 + 73 + 17), rgb(GetColor(COLOR_EDIT)));  // no middle knob
}

// The power key unwinds the screens to the main screen (and asks about switching off there): the
// pop-up closes with them, and automatic trimming armed by F5 must not go on without it.
TEST(TrimPopUp, ThePowerKeyClosesThePopUpAndDisarmsAutotrim)
{
    TrimFixture f;
    f.h.press(KEY_ENTER, 100, 40);  // opens the pop-up
    f.h.press(KEY_5, 600, 40);      // automatic trimming on
    f.h.press(KEY_POWER, 1000, 40);
    f.h.press(KEY_1, 1600, 40);  // "No" on the power-off question
    bool armed = false;
    bool popUpAfter = true;
    bool questionShown = false;
    f.h.onPause = [&] {
        if (f.h.now() == 900)
            armed = autotrimFlag();
        if (f.h.now() == 1400)
            questionShown = formVec.count > 1 && !dynamic_cast<FormTrim*>(Harness::top());
        if (f.h.now() == 2000)
            popUpAfter = dynamic_cast<FormTrim*>(Harness::top()) != nullptr;
    };
    f.h.run(new FormMainPage(), 110);
    EXPECT_TRUE(armed);
    EXPECT_TRUE(questionShown);
    EXPECT_FALSE(popUpAfter);
    EXPECT_FALSE(autotrimFlag());
}

}  // namespace test_formtrim
