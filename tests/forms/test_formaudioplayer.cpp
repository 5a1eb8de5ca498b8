// The audio player frame (no playback on the desktop) and the diagnostics page.

#include <gtest/gtest.h>

#include "audio/formaudiooptions.h"
#include "formharness.h"
#include "forms/formaudioplayer.h"
#include "forms/formdebugconfig.h"
#include "gui/label.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"

#include <string>
#include <vector>

namespace test_formaudioplayer {

using formharness::Harness;
using formharness::tap;

// Checks the styles of F4 and F5 right after construction, without running the form.
TEST(FormAudioPlayer, OpensEmptyWithTheVolumeKeysStyledByTheMainVolume)
{
    struct Case {
        const char* name;
        bool switchAssigned;
        bool soundEnabled;
        uint8_t volume;
        int f4;
        int f5;
    };
    // SOFTKEY_ICON_ALT marks a usable key and SOFTKEY_IMAGE a dimmed one. F4 is dimmed at volume
    // 0, F5 at 16. Sound off counts as silent even with a stored volume of 10, and an assigned
    // switch dims both keys.
    const Case cases[] = {
        {"audible", false, true, 10, SOFTKEY_ICON_ALT, SOFTKEY_ICON_ALT},
        {"at the top", false, true, 16, SOFTKEY_ICON_ALT, SOFTKEY_IMAGE},
        {"silent", false, true, 0, SOFTKEY_IMAGE, SOFTKEY_ICON_ALT},
        {"sound off", false, false, 10, SOFTKEY_IMAGE, SOFTKEY_ICON_ALT},
        {"a switch sets it", true, true, 10, SOFTKEY_IMAGE, SOFTKEY_IMAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The settings are global and must be in place before the form is built, since nothing
        // runs afterwards to refresh the keys. Resetting the switch drops whatever an earlier case
        // or test left there.
        config.soundEnabled = c.soundEnabled;
        config.soundVolume = c.volume;
        config.mainVolumeSwitch.reset();
        if (c.switchAssigned)
            config.mainVolumeSwitch.id = 1;
        FormAudioPlayer form;
        // The array counts from 0, so index 3 is F4 and index 4 is F5.
        EXPECT_EQ(form.softButtons[3].type, c.f4);
        EXPECT_EQ(form.softButtons[4].type, c.f5);
        EXPECT_EQ(form.entries.count, 0);
        EXPECT_FALSE(form.upRow->isVisible());
        EXPECT_FALSE(form.backRow->isVisible());
        EXPECT_FALSE(form.nextRow->isVisible());
    }
}

TEST(FormAudioPlayer, F1OpensTheOptionsMenuItsHelpAndOtherKeysNothing)
{
    Harness h;
    tap(h, 100, {KEY_2, KEY_3, KEY_4, KEY_5, KEY_1, KEY_ESC, KEY_MENU, KEY_ESC});
    bool open = false, options = false;
    h.onPause = [&] {
        // 560 falls after F2 to F5 and before F1; 660 falls after F1 and before the Esc that
        // closes the options.
        if (h.now() == 560) {
            open = dynamic_cast<FormAudioPlayer*>(Harness::top()) != nullptr;
            h.saveFrame("audioplayer");
        }
        if (h.now() == 660)
            options = dynamic_cast<FormAudioOptions*>(Harness::top()) != nullptr;
    };
    h.run(new FormAudioPlayer(), 80);
    EXPECT_TRUE(open);  // F2..F5 left it open
    EXPECT_TRUE(options);
    EXPECT_EQ(formharness::helpPageAsked(), 8);  // no page in the folder: the status box names it
    EXPECT_EQ(formVec.count, 0);
}

TEST(FormDebugConfig, ShowsRawReadingsWithin100msAndIgnoresTheOtherKeys)
{
    Harness h;
    FormDebugConfig* form = new FormDebugConfig();
    std::string before, after, leftSwitch, missing;
    // Two different start values, neither a valid index, make the final comparison fail if a probe
    // is never reached.
    int focusBefore = -2, focusAfter = -3;
    h.onPause = [&] {
        // The first sample is taken before the readings change, so the later "1234" cannot be a
        // leftover. The next probe comes 100 ms on, which is the limit the test sets for the page
        // to catch up.
        if (h.now() == 200) {
            before = form->values[1]->text.text;
            setHostPosition(1, 1234);
            setHostPosition(8, -77);
            config.control.items[1].raw = 1234;
            config.control.items[8].raw = -77;
        }
        if (h.now() == 300) {
            after = form->values[1]->text.text;
            leftSwitch = form->leftSwitches[0]->text.text;
            missing = form->missing[3]->text.text;
            h.saveFrame("debugconfig");
            focusBefore = form->focusedIndex;
        }
        // By 860 the first four keys have been handled, but not yet the final F5. The focus has to
        // be read while the form still exists, since no form is left once the run ends.
        if (h.now() == 860)
            focusAfter = form->focusedIndex;
    };
    // Enter, Up and the soft keys reach no widget: the focus stays, "Backlit" keeps "Yes".
    tap(h, 400, {KEY_ENTER, KEY_UP, KEY_1, KEY_ENTER, KEY_5});
    h.run(form, 80);
    EXPECT_NE(before, "1234");
    EXPECT_EQ(after, "1234");
    // Input 8 appears as the first of the left switches, with its sign kept.
    EXPECT_EQ(leftSwitch, "-77");
    EXPECT_EQ(missing, "-");
    EXPECT_EQ(focusAfter, focusBefore);
    EXPECT_EQ(formVec.count, 0);
    // Host positions outlive the harness, so they are put back for the tests that follow.
    resetHostPositions();
}

}  // namespace test_formaudioplayer
