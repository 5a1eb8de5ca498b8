// The "Sound Volume" screen in the harness on virtual time: a volume with a control takes no
// focus, follows the control and is never written by the screen; a main volume of 0 shows the
// muted mark at the next tick; the saved Config.jsn differs only in the edited member; Esc puts
// back the volume from before the edit.

#include <gtest/gtest.h>

#include <vector>

#include "audio/formsoundvolume.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/intbox32.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "screentext.h"
#include "soundformfiles.h"

namespace test_formsoundvolume {

using formharness::Harness;
using formharness::tap;

TEST(FormSoundVolume, AVolumeWithAControlFollowsItAndIsNeverWrittenByTheScreen)
{
    Harness h;
    config.beepVolumeSwitch.setProportionalFunc(0, config.control.items[0].id);
    FormSoundVolume* form = new FormSoundVolume();
    EXPECT_FALSE(form->volumeBoxes[VOLUME_BEEP]->isFocusable());
    EXPECT_TRUE(form->volumeBoxes[VOLUME_VARIO]->isFocusable());
    EXPECT_EQ(form->controlBoxes[VOLUME_BEEP]->item.id, config.control.items[0].id);
    int shownAt500 = -1, volumeAt500 = -2;
    h.onPause = [&] {
        if (h.now() == 400)
            config.beepVolume = 35;  // as the control would set it
        if (h.now() == 500) {
            shownAt500 = form->volumeBoxes[VOLUME_BEEP]->value;
            volumeAt500 = config.getVolumeValue(VOLUME_BEEP);
            // Another box's edit writes the volumes without a control only.
            form->volumeBoxes[VOLUME_BEEP]->value = 5;
            form->volumeBoxes[VOLUME_VARIO]->value = 60;
            form->selectedIndexChanged(form->volumeBoxes[VOLUME_VARIO]);
        }
    };
    tap(h, 700, {KEY_5});
    h.run(form, 100);
    EXPECT_EQ(shownAt500, volumeAt500);
    EXPECT_NE(config.beepVolume, 5);
    EXPECT_EQ(config.varioVolume, 60);
}

TEST(FormSoundVolume, MainVolumeZeroShowsTheMutedMarkAndSavesOnlyThatMember)
{
    Harness h;
    config.setVolume(2);
    const auto before = soundformfiles::savedConfig();
    FormSoundVolume* form = new FormSoundVolume();
    EXPECT_FALSE(form->mutedMark->isVisible());
    // The first row has the focus: into it, edit the number, two steps down, commit.
    uint32_t t = tap(h, 100, {KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER});
    bool muted = false, shown = false;
    h.onPause = [&] {
        if (h.now() == t + 200) {
            muted = form->mutedMark->isVisible();
            h.saveFrame("soundvolume_muted");
            shown = screentext::showsTitle(h.frame(), MSG_SOUND_VOLUME)
                && screentext::showsRow(h.frame(), MSG_VOLUME, "0");
        }
    };
    tap(h, t + 300, {KEY_ESC, KEY_ESC});
    h.run(form, 200);
    EXPECT_TRUE(muted);
    EXPECT_TRUE(shown);
    EXPECT_EQ(config.getVolumeValue(VOLUME_MAIN), 0);
    const auto after = soundformfiles::leavesOf("Config.jsn");
    EXPECT_EQ(after.value("sound-Volume"), "[0]");
    soundformfiles::expectOnlyChanged(before, after, {"sound-Volume", "sound-Enabled"});
}

TEST(FormSoundVolume, EscPutsBackTheVolumeFromBeforeTheEdit)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> edit;  // after the Enter that starts the edit
        bool holdEnter;              // then Enter held: the box's default
    };
    const Case cases[] = {
        {"steps up", {KEY_UP, KEY_UP, KEY_UP}, false},
        {"stepped by ten past the top", {KEY_MENU, KEY_UP}, false},
        {"a held Enter's default", {KEY_DOWN}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.setVolume(4);
        FormSoundVolume* form = new FormSoundVolume();
        std::vector<uint32_t> keys = {KEY_ENTER, KEY_ENTER};
        keys.insert(keys.end(), c.edit.begin(), c.edit.end());
        uint32_t t = tap(h, 100, keys);
        if (c.holdEnter) {
            h.press(KEY_ENTER, t, 1200);
            t += 1300;
        }
        const uint32_t escAt = tap(h, t + 20, {KEY_ESC});
        int edited = -1, restored = -1;
        bool editing = true;
        h.onPause = [&] {
            if (h.now() == t)
                edited = config.getVolumeValue(VOLUME_MAIN);
            if (h.now() == escAt + 100) {
                restored = config.getVolumeValue(VOLUME_MAIN);
                editing = form->volumeBoxes[VOLUME_MAIN]->isEditing();
                EXPECT_EQ(form->volumeBoxes[VOLUME_MAIN]->value, 4);
            }
        };
        tap(h, escAt + 200, {KEY_5});
        h.run(form, int((escAt + 400) / Harness::TICK_MS));
        EXPECT_NE(edited, 4);
        EXPECT_EQ(restored, 4);
        EXPECT_FALSE(editing);
    }
}

}  // namespace test_formsoundvolume
