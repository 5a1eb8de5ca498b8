// The "System Sound" screen in the harness on virtual time: its rows and limits, "Off" for no
// inactivity alarm, the play key's look, and a saved Config.jsn in which only the edited members
// differ: a file box writes only its own slot, a number box only its threshold.

#include <gtest/gtest.h>

#include "audio/formsystemsound.h"
#include "cwdfiles.h"
#include "formharness.h"
#include "gui/fileselectbox.h"
#include "gui/intbox32.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "screentext.h"
#include "soundformfiles.h"
#include "tempuserdir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace test_formsystemsound {

using formharness::Harness;
using formharness::tap;

TEST(FormSystemSound, RowsFollowTheSoundsTableWithTheirValueBoxes)
{
    Harness h;
    config.setInactivityValue(0);
    config.dirty = false;
    FormSystemSound* form = new FormSystemSound();
    bool shown = false;
    h.onPause = [&] {
        if (h.now() == 200) {
            const QImage frame = h.frame();
            h.saveFrame("systemsound");
            using namespace screentext;
            EXPECT_TRUE(showsTitle(frame, MSG_SYSTEM_SOUND));
            EXPECT_TRUE(showsRow(frame, MSG_SOUND_STARTUP, "..."));
            EXPECT_TRUE(showsRow(frame, MSG_LOW_TX_VOLTAGE, "3.30V"));
            EXPECT_TRUE(showsText(frame, "Low Signal: A1/2"));
            EXPECT_TRUE(showsRow(frame, MSG_SWITCHED_TO_BACKUP, "..."));
            // Rows without a value show their file boxes in one column, whatever their labels.
            auto fileAt = [&frame](LocaleMessages label) {
                const std::optional<QPoint> row = find(frame, text(label));
                const std::optional<QPoint> file
                    = row ? find(frame, "...", QRect(row->x() + 1, row->y() - 5, 400, 40)) : std::nullopt;
                return file ? file->x() : -1;
            };
            const int column = fileAt(MSG_RECEIVER_BOUND);
            EXPECT_GT(column, 0);
            for (LocaleMessages label :
                 {MSG_TELEMETRY_LOSS, MSG_SWITCHED_TO_BACKUP, MSG_RECEIVER_REBOOT_SOUND})
                EXPECT_EQ(fileAt(label), column) << text(label);
            shown = true;
        }
    };
    // Slots 4 and 8 have no row.
    EXPECT_EQ(form->fileBoxes[4], nullptr);
    EXPECT_EQ(form->fileBoxes[8], nullptr);
    tap(h, 300, {KEY_ESC});
    h.run(form, 100);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(cwdfiles::exists("Config.jsn"));  // nothing changed, nothing written
}

TEST(FormSystemSound, NumberBoxesKeepTheirLimitsAndZeroInactivityShowsOff)
{
    struct Case {
        const char* name;
        int row;      // focus steps from the first row
        int dialled;  // rotary steps while editing (negative: down)
        int16_t (*read)();
        int16_t expected;
        const char* shown;  // the row's value text
        LocaleMessages label;
    };
    const Case cases[] = {
        {"voltage up", 2, 30, [] { return config.getWarningVoltage(); }, 410, "4.10V", MSG_LOW_TX_VOLTAGE},
        {"voltage down", 2, -30, [] { return config.getWarningVoltage(); }, 325, "3.25V", MSG_LOW_TX_VOLTAGE},
        {"voltage one step", 2, 1, [] { return config.getWarningVoltage(); }, 335, "3.35V",
         MSG_LOW_TX_VOLTAGE},
        {"signal", 3, 9, [] { return config.getWarningSignal(); }, 3, "3", MSG_LOW_SIGNAL},
        {"inactivity off", 9, -9, [] { return config.getInactivityValue(); }, 0, "Off", MSG_INACTIVITY_ALARM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormSystemSound* form = new FormSystemSound();
        uint32_t t = 100;
        for (int i = 0; i < c.row; ++i)
            t = tap(h, t, {KEY_UP});
        t = tap(h, t, {KEY_ENTER, KEY_UP, KEY_ENTER});  // into the row, on to the number, edit
        for (int i = 0; i < std::abs(c.dialled); ++i)
            t = tap(h, t, {uint32_t(c.dialled > 0 ? KEY_UP : KEY_DOWN)}, 60);
        t = tap(h, t, {KEY_ENTER});
        const uint32_t edited = t + 100;
        bool shown = false;
        h.onPause = [&] {
            if (h.now() == edited) {
                h.saveFrame(std::string("systemsound_") + c.name);
                shown = screentext::showsRow(h.frame(), Locale::get(c.label)->text, c.shown);
            }
        };
        tap(h, edited + 100, {KEY_ESC, KEY_ESC});
        h.run(form, 600);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_TRUE(shown);
    }
}

TEST(FormSystemSound, ANumberEditSavesOnlyItsThresholdAndKeepsAnUnlistedSoundFile)
{
    Harness h;
    config.setSystemSound("Warn.wav", SOUND_LOW_TX_VOLTAGE);  // not among the listed files
    const auto before = soundformfiles::savedConfig();
    FormSystemSound* form = new FormSystemSound();
    EXPECT_EQ(form->fileBoxes[SOUND_LOW_TX_VOLTAGE]->index, 0);  // shown as "..."
    uint32_t t = tap(h, 100, {KEY_UP, KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER});
    tap(h, t + 100, {KEY_ESC, KEY_ESC});
    h.run(form, 200);
    const auto after = soundformfiles::leavesOf("Config.jsn");
    EXPECT_EQ(after.value("warn-Voltage"), "[335]");
    soundformfiles::expectOnlyChanged(before, after, {"warn-Voltage"});
    EXPECT_STREQ(config.getSystemSound(SOUND_LOW_TX_VOLTAGE), "Warn.wav");
}

TEST(FormSystemSound, ChoosingTheEmptyEntryClearsOnlyThatSlotAndThePlayKeyFollowsTheFile)
{
    Harness h;
    config.setSystemSound("Start.wav", SOUND_STARTUP);
    config.setSystemSound("Bound.wav", SOUND_RECEIVER_BOUND);
    FormSystemSound form;
    form.list->setFocus(true, 0);
    form.timerCallback();
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_IMAGE);  // "..." in the focused row
    form.selectedIndexChanged(form.fileBoxes[SOUND_STARTUP]);
    EXPECT_STREQ(config.getSystemSound(SOUND_STARTUP), "");
    EXPECT_STREQ(config.getSystemSound(SOUND_RECEIVER_BOUND), "Bound.wav");
    // A listed file in the focused row: the key looks usable, and F1 is taken.
    const char* names[] = {"...", "Z.wav"};
    FileSelectbox* box = form.fileBoxes[SOUND_STARTUP];
    box->names = names;
    box->count = 2;
    box->setIndex(1);
    form.timerCallback();
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_ICON_ALT);
    EXPECT_TRUE(form.buttonClicked(KEY_1, 0));
    box->setIndex(0);
    form.timerCallback();
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_IMAGE);
    EXPECT_FALSE(form.buttonClicked(KEY_1, 0));
    box->names = nullptr;
    box->count = 0;
}

TEST(FormSystemSound, AFailedSaveShowsItsMessageAndStaysMarkedChanged)
{
    Harness h;
    const std::string temp = tempFileName("Config.jsn.tmp");  // a folder where the save writes
    mkdir(temp.c_str(), 0755);
    cwdfiles::writeFile((temp + "/keep").c_str(), "x");
    FormSystemSound* form = new FormSystemSound();
    h.onPause = [&] {
        if (h.now() == 60)
            config.setWarningSignal(2);
    };
    tap(h, 100, {KEY_5});
    h.run(form, 50);
    EXPECT_TRUE(config.dirty);
    EXPECT_EQ(formharness::statusText(), Locale::get(331)->text);
}

}  // namespace test_formsystemsound
