// The power LED screen over the configuration's power table: the defaults shown, the browsed
// colour in entry 2 while a box is edited, entry 3 raised otherwise, a held Enter back to a box's
// default, and the automatic intensity.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formpwrcolor.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/globals.h"

#include <functional>

namespace test_formpwrcolor {

using formharness::Harness;
using formharness::tap;

namespace {

PwrConfig entry(int i)
{
    return PwrConfig(i);
}

// Runs the screen with the keys from 100 ms on; `look` sees it at `at`.
void runWith(Harness& h, std::initializer_list<uint32_t> keys, uint32_t at,
             const std::function<void(FormPwrColor&)>& look)
{
    FormPwrColor* form = new FormPwrColor();
    const uint32_t end = tap(h, 100, keys);
    h.onPause = [&] {
        if (h.now() == at && Harness::top() == form)
            look(*form);
    };
    h.press(KEY_5, std::max(end, at) + 100, 40);
    h.run(form, int(std::max(end, at) / 20) + 20);
    EXPECT_EQ(formVec.count, 0);
}

}  // namespace

TEST(FormPwrColor, AFreshConfigurationShowsItsDefaults)
{
    Harness h;
    bool seen = false;
    runWith(h, {}, 100, [&](FormPwrColor& f) {
        seen = true;
        EXPECT_EQ(f.colourBoxes[0]->index, 5);  // Green
        EXPECT_EQ(f.colourBoxes[1]->index, 2);  // Purple
        EXPECT_EQ(f.colourBoxes[2]->index, 1);  // Azure
        EXPECT_EQ(f.intensityBox->value, 255);
        EXPECT_TRUE(f.intensityBox->isFocusable());
        EXPECT_EQ(f.automaticButton->image, &Images::RejectSmall);
        h.saveFrame("pwrcolor");
    });
    EXPECT_TRUE(seen);
}

TEST(FormPwrColor, BrowsingWritesEntryTwoAndMovingOnRaisesEntryThree)
{
    Harness h;
    int browsed = -1;
    uint8_t entry3Before = 1;
    config.pwrControl.entries[3].changed = 0;
    // Enter edits "Charging" (after Up), Up browses one on; Enter commits; Up moves on.
    runWith(h, {KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER}, 500, [&](FormPwrColor&) {
        browsed = config.pwrControl.readConfig(entry(2));
        entry3Before = config.pwrControl.entries[3].changed;
    });
    EXPECT_EQ(browsed, 3);                                 // Purple and one on: Yellow
    EXPECT_EQ(config.pwrControl.readConfig(entry(5)), 3);  // and stored as the charging colour
    EXPECT_EQ(entry3Before, 1);                            // the first Up moved the focus
    EXPECT_EQ(config.pwrControl.entries[3].first, 2);      // entry 3 holds nothing
    EXPECT_EQ(config.pwrControl.entries[3].second, 2);
    EXPECT_TRUE(config.dirty);
}

TEST(FormPwrColor, AHeldEnterRestoresTheBoxDefaultAndStoresIt)
{
    struct Case {
        int box;
        int defaultIndex;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 2}, Case{2, 1}}) {
        SCOPED_TRACE(c.box);
        Harness h;
        config.pwrControl.updateConfig(entry(4 + c.box), 6);  // Red
        FormPwrColor* form = new FormPwrColor();
        uint32_t t = 100;
        for (int i = 0; i < c.box; ++i)
            t = tap(h, t, {KEY_UP});
        t = tap(h, t, {KEY_ENTER});
        h.press(KEY_ENTER, t, 1500);  // held
        h.press(KEY_5, t + 1800, 40);
        h.press(KEY_5, t + 2000, 40);
        h.run(form, int(t / 20) + 120);
        EXPECT_EQ(config.pwrControl.readConfig(entry(4 + c.box)), c.defaultIndex);
        EXPECT_EQ(config.pwrControl.readConfig(entry(2)), c.defaultIndex);
    }
}

TEST(FormPwrColor, AutomaticIntensityLocksTheBoxAndOffStoresItsValue)
{
    Harness h;
    config.pwrLedAuto = 0;
    config.pwrControl.updateConfig(entry(7), 64);
    bool lockedWhileOn = false;
    // Up three times reaches the button (the spacer takes no focus); Enter on, Enter off.
    FormPwrColor* form = new FormPwrColor();
    tap(h, 100, {KEY_UP, KEY_UP, KEY_UP, KEY_ENTER});
    h.onPause = [&] {
        if (h.now() == 700) {
            lockedWhileOn = config.pwrLedAuto == 1 && !form->intensityBox->isFocusable()
                && form->automaticButton->image == &Images::ConfirmSmall;
            form->intensityBox->value = 96;  // as if edited before
        }
    };
    tap(h, 800, {KEY_ENTER, KEY_ESC});
    h.run(form, 80);
    EXPECT_TRUE(lockedWhileOn);
    EXPECT_EQ(config.pwrLedAuto, 0);
    EXPECT_EQ(config.pwrControl.readConfig(entry(7)), 96);
    EXPECT_EQ(formVec.count, 0);
}

}  // namespace test_formpwrcolor
