// The timer options: the reset type stored in the model, the model time shown and cleared only
// after Yes, the help page, and F1 of the timers list opening it.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formtimeroptions.h"
#include "forms/formtimers.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "testcomponents.h"

#include <string>

namespace test_formtimeroptions {

using formharness::Harness;
using formharness::tap;

TEST(FormTimerOptions, ModelTimeReadsAsHoursMinutesSeconds)
{
    struct Case {
        uint64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "0:00:00"},
        {3599999, "0:59:59"},
        {36000000, "10:00:00"},
        {360000000000ull, "100000:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormTimerOptions::formatModelTime(c.ms).text, c.text) << c.ms;
}

TEST(FormTimerOptions, TheTimeIsDrawnCentredAboveTheArrow)
{
    Harness h;
    config.model.modelTime = 3599999;
    FormTimerOptions form;
    const QImage image = Harness::printInto(form, 10, 50, 460, 375);
    h.saveFrame("timeroptions");
    const Font_Enum font = Font::getFont(5);
    const int y = 375 - 375 / 3 - Font::getFontHeight(font) - 27;
    const int x = (460 - Font::getTextWidth(font, "0:59:59")) / 2;
    EXPECT_EQ(Harness::inkMismatch(image, 10 + x, 50 + y, "0:59:59", font, GetColor(COLOR_TEXT),
                                   testgui::rgb(GetColor(COLOR_PANEL))),
              0);
}

TEST(FormTimerOptions, ChoosingAllStoresItAndMarksTheModelChanged)
{
    Harness h;
    config.model.timeReset = 0;
    config.model.modelChanged = 0;
    // Enter edits the choice, two steps, Enter commits.
    tap(h, 100, {KEY_ENTER, KEY_UP, KEY_UP, KEY_ENTER, KEY_5});
    h.run(new FormTimerOptions(), 60);
    EXPECT_EQ(config.model.timeReset, 2);
    EXPECT_EQ(config.model.modelChanged, 1);
    EXPECT_EQ(formVec.count, 0);
}

TEST(FormTimerOptions, ClearAsksAndOnlyYesClearsTheModelTime)
{
    struct Case {
        uint32_t answer;
        uint64_t after;
    };
    for (const Case& c : {Case{KEY_1, 7200000}, Case{KEY_ESC, 7200000}, Case{KEY_5, 0}}) {
        SCOPED_TRACE(c.answer);
        Harness h;
        config.model.modelTime = 7200000;
        config.model.runState = 0;  // the time does not run on
        tap(h, 100, {KEY_3, c.answer, KEY_ESC});
        h.run(new FormTimerOptions(), 40);
        EXPECT_EQ(config.model.modelTime, c.after);
        EXPECT_EQ(formVec.count, 0);
    }
}

TEST(FormTimerOptions, AShortMenuPressOpensItsHelpPageAndTheTimersListOpensIt)
{
    Harness h;
    tap(h, 100, {KEY_1, KEY_MENU, KEY_ESC, KEY_ESC});
    bool shown = false;
    h.onPause = [&] {
        if (h.now() == 200)
            shown = dynamic_cast<FormTimerOptions*>(Harness::top()) != nullptr;
    };
    h.run(new FormTimers(), 60);
    EXPECT_TRUE(shown);
    EXPECT_EQ(formharness::helpPageAsked(), 79);  // no page in the folder: the status box names it
    EXPECT_EQ(formVec.count, 0);
}

}  // namespace test_formtimeroptions
