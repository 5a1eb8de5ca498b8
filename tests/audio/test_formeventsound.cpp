// "Sounds on Event" and "Sound of Prop. Controls" in the harness on virtual time: a new row and
// its texts, the delay's limits, add and delete with the focus, the key looks, the file choice
// that shows only for "Voice", and saved model files in which a stored file survives the edits
// of the other fields.

#include <gtest/gtest.h>

#include "audio/formeventsound.h"
#include "audio/formsoundofcontrol.h"
#include "formharness.h"
#include "gui/fileselectbox.h"
#include "gui/frame.h"
#include "gui/intbox32.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/globals.h"
#include "screentext.h"
#include "soundformfiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace test_formeventsound {

using formharness::Harness;
using formharness::tap;

namespace {

// Gives the rows the delays 10, 20, 30 and so on, so that a test can tell which row moved. The
// cast wraps from the 26th row on (260 becomes 4), so in longer lists the delays don't rise with
// the index.
void seedEventSounds(int n)
{
    for (int i = 0; i < n; ++i) {
        config.model.addEventSound();
        config.model.eventSounds.data[i].delay = uint8_t(10 * (i + 1));
    }
}

}  // namespace

TEST(FormEventSound, ANewRowShowsItsDefaultsAndTakesTheFocus)
{
    Harness h;
    FormEventSound* form = new FormEventSound();
    EXPECT_EQ(form->rowCount, 0);
    EXPECT_EQ(form->softButtons[0].type, SOFTKEY_IMAGE);  // no row: play and delete dimmed
    EXPECT_EQ(form->softButtons[3].type, SOFTKEY_IMAGE);
    EXPECT_EQ(form->softButtons[2].type, SOFTKEY_ICON_ALT);
    bool shown = false;
    // Neither a row nor the -1 of an unfocused list, so a callback that never reached 300 fails
    // the check below.
    int focused = -2;
    h.onPause = [&] {
        if (h.now() == 300) {
            h.saveFrame("eventsound_new");
            const QImage frame = h.frame();
            shown = screentext::showsTitle(frame, MSG_SOUNDS_ON_EVENT) && screentext::showsText(frame, "0.0s")
                && screentext::showsRow(frame, "...", "No");
            focused = form->list->focusedIndex;
            EXPECT_EQ(form->softButtons[3].type, SOFTKEY_ICON_ALT);
            EXPECT_EQ(form->softButtons[0].type, SOFTKEY_IMAGE);  // "..."
        }
    };
    // The times depend on each other: the row is added at 100, looked at in the pause at 300, and
    // the form is closed from 400 on.
    tap(h, 100, {KEY_3});
    tap(h, 400, {KEY_5});
    h.run(form, 100);
    EXPECT_TRUE(shown);
    EXPECT_EQ(focused, 0);
    ASSERT_EQ(config.model.eventSounds.count, 1);
    const EventSound& e = config.model.eventSounds.data[0];
    EXPECT_FALSE(e.sw.isAssigned());
    EXPECT_STREQ(e.file, "");
    EXPECT_EQ(e.delay, 0);
    EXPECT_EQ(e.repeat, 0);
}

// The delay is stored in tenths of a second, so 250 is shown as "25.0s". Both starts lie 5 tenths
// from their limit and the ten presses run past it; going below 0 unchecked would wrap the uint8_t
// round to a high delay.
TEST(FormEventSound, TheDelayStaysWithinZeroAnd25SecondsShownWithItsUnit)
{
    struct Case {
        const char* name;
        uint8_t start;
        uint32_t key;
        uint8_t stored;
        const char* shown;
    };
    const Case cases[] = {
        {"up to the top", 245, KEY_UP, 250, "25.0s"},
        {"down to zero", 5, KEY_DOWN, 0, "0.0s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        seedEventSounds(1);
        config.model.eventSounds.data[0].delay = c.start;
        FormEventSound* form = new FormEventSound();
        // Into the row, past the switch and the file to the delay, edit ten steps past the end.
        uint32_t t = tap(h, 100, {KEY_ENTER, KEY_UP, KEY_UP, KEY_ENTER});
        // tap returns the time from which the next keys can follow, so the three calls chain
        // without overlapping.
        t = tap(h, t, std::vector<uint32_t>(10, c.key), 60);
        t = tap(h, t, {KEY_ENTER});
        bool shown = false;
        h.onPause = [&] {
            // Falls between the ENTER that ends the edit and the first ESC at t + 200, while the
            // row is still on the screen.
            if (h.now() == t + 100) {
                h.saveFrame(std::string("eventsound_") + c.name);
                shown = screentext::showsText(h.frame(), c.shown);
            }
        };
        tap(h, t + 200, {KEY_ESC, KEY_ESC});
        h.run(form, 1000);
        EXPECT_EQ(config.model.eventSounds.data[0].delay, c.stored);
        EXPECT_TRUE(shown);
    }
}

// With no row focused nothing is deleted, though the key still counts as handled. Otherwise the
// focus keeps its index, now on the row that moved up, unless that index is gone: after deleting
// row 2 of 0 to 2 it goes to row 1.
TEST(FormEventSound, DeleteAsksNothingAndKeepsTheFocusInTheList)
{
    struct Case {
        const char* name;
        int focus;  // -1: none
        int rowsLeft, focusAfter;
    };
    const Case cases[] = {
        {"no row focused", -1, 3, -1},
        {"the middle row", 1, 2, 1},
        {"the last row", 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        seedEventSounds(3);
        FormEventSound form;
        if (c.focus >= 0)
            form.list->setFocus(true, c.focus);
        else
            form.list->setFocus(false);
        EXPECT_TRUE(form.buttonClicked(KEY_4, 0));
        EXPECT_EQ(formVec.count, 0);  // no question
        EXPECT_EQ(form.rowCount, c.rowsLeft);
        EXPECT_EQ(config.model.eventSounds.count, c.rowsLeft);
        EXPECT_EQ(form.list->focusedIndex, c.focusAfter);
        if (c.focus == 1) {  // the later row moved up
            EXPECT_EQ(config.model.eventSounds.data[1].delay, 30);
        }
    }
}

TEST(FormEventSound, AFullListDimsAddAndRefusesMore)
{
    Harness h;
    seedEventSounds(40);
    FormEventSound form;
    EXPECT_EQ(form.softButtons[2].type, SOFTKEY_IMAGE);
    // The dimmed look alone doesn't stop the key, so the handler is called directly: it reports
    // the key as handled and adds nothing.
    EXPECT_TRUE(form.buttonClicked(KEY_3, 0));
    EXPECT_EQ(config.model.eventSounds.count, 40);
    EXPECT_EQ(form.rowCount, 40);
}

// A stored name that isn't in the choice list shows as index 0, the same as no file. An edit of
// another field must therefore not write the file box back, or the name would be lost.
TEST(FormEventSound, SwitchAndDelayEditsKeepAStoredFileInTheSavedModel)
{
    Harness h;
    seedEventSounds(2);
    std::strcpy(config.model.eventSounds.data[0].file, "Gear.wav");  // not among the listed files
    // Taken before the form exists, so that anything the form changes merely by opening shows up
    // in the comparison too.
    const auto before = soundformfiles::savedModel();
    FormEventSound* form = new FormEventSound();
    EXPECT_EQ(form->rows[0].file->index, 0);  // shown as "..."
    h.onPause = [&] {
        if (h.now() == 100) {
            form->rows[0].sw->item.setSwitchFunc(8, config.control.items[8].id, 4000);
            form->selectedIndexChanged(form->rows[0].sw);
            // The delay reaches the model through this call alone, while the switch and repeat
            // boxes need selectedIndexChanged after they are set.
            form->rows[0].delay->setValue(25, true);
            form->rows[0].repeat->setIndex(1);
            form->selectedIndexChanged(form->rows[0].repeat);
        }
    };
    tap(h, 200, {KEY_5});
    h.run(form, 50);
    const auto after = soundformfiles::savedModel();
    const EventSound& e = config.model.eventSounds.data[0];
    EXPECT_STREQ(e.file, "Gear.wav");
    EXPECT_EQ(e.delay, 25);
    EXPECT_EQ(e.repeat, 1);
    // A leaf is kept as a one-element JSON array, hence the brackets and quotes around the name.
    EXPECT_EQ(after.value("Event-Sounds/Data/0/File").toStdString(), "[\"Gear.wav\"]");
    soundformfiles::expectOnlyChanged(
        before, after,
        {"Event-Sounds/Data/0/Switch", "Event-Sounds/Data/0/Delay", "Event-Sounds/Data/0/Repeat"});
}

TEST(FormSoundOfControl, TheFileChoiceShowsOnlyForVoiceAndHidingKeepsTheFile)
{
    Harness h;
    std::strcpy(config.model.ctrlSound[1].file, "Flaps.wav");
    config.model.ctrlSound[1].kind = 2;
    const auto before = soundformfiles::savedModel();
    FormSoundOfControl* form = new FormSoundOfControl();
    EXPECT_TRUE(form->fileBoxes[1]->isVisible());
    EXPECT_FALSE(form->fileBoxes[0]->isVisible());
    struct Shot {
        uint32_t at;
        int mode;
        bool fileShown;
    };
    // Mode 2 comes after two modes that hide the box, to show that it appears again, and 0 comes
    // last, so the saved model differs from the first copy, where the mode was 2.
    const Shot shots[] = {{100, 1, false}, {300, 3, false}, {500, 2, true}, {700, 0, false}};
    std::vector<bool> visible;
    std::vector<bool> voiceShown;
    h.onPause = [&] {
        for (const Shot& s : shots) {
            if (h.now() == s.at) {
                form->modeBoxes[1]->setValue(short(s.mode));
                form->selectedIndexChanged(form->modeBoxes[1]);
            }
            // Read one pause after the change and 100 before the next one, so each result belongs
            // to its own mode.
            if (h.now() == s.at + 100) {
                visible.push_back(form->fileBoxes[1]->isVisible());
                if (s.mode == 2) {
                    h.saveFrame("soundofcontrol_voice");
                    voiceShown.push_back(screentext::showsTitle(h.frame(), MSG_SOUND_OF_PROP_CONTROLS)
                                         && screentext::showsText(h.frame(), MSG_VOICE));
                }
            }
        }
    };
    tap(h, 900, {KEY_ESC});
    h.run(form, 100);
    EXPECT_EQ(visible, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(voiceShown, std::vector<bool>{true});
    EXPECT_EQ(config.model.ctrlSound[1].kind, 0);
    EXPECT_STREQ(config.model.ctrlSound[1].file, "Flaps.wav");
    const auto after = soundformfiles::savedModel();
    // Slot 1's record is an array; only its mode differs, its file stays.
    EXPECT_TRUE(after.values().contains("[\"Flaps.wav\"]"));
    // The first 1 in the path is the slot and the second the element of its array that holds the
    // mode.
    soundformfiles::expectOnlyChanged(before, after, {"CtrlSound/Data/1/1"});
}

TEST(FormSoundOfControl, ChoosingTheEmptyFileClearsOnlyThatSlot)
{
    Harness h;
    std::strcpy(config.model.ctrlSound[0].file, "A.wav");
    std::strcpy(config.model.ctrlSound[2].file, "B.wav");
    FormSoundOfControl form;
    // The box is left as the form set it up: "A.wav" isn't listed, so it stands on the empty
    // entry, and reporting a change stores that. The box of slot 2 is in the same state, but its
    // file stays because only the reporting box is written back.
    form.selectedIndexChanged(form.fileBoxes[0]);
    EXPECT_STREQ(config.model.ctrlSound[0].file, "");
    EXPECT_STREQ(config.model.ctrlSound[2].file, "B.wav");
}

}  // namespace test_formeventsound
