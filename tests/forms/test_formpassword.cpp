// The model lock on the harness's virtual clock: multi-tap entry read back through the code it
// locks with, a wrong and a right unlock code, and the save and reload paths after an unlock.

#include <gtest/gtest.h>

#include "cwdfiles.h"
#include "formharness.h"
#include "forms/formpassword.h"
#include "forms/menutables.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <string>
#include <vector>

namespace test_formpassword {

using cwdfiles::exists;
using formharness::Harness;
using formharness::ProbeForm;

namespace {

constexpr uint32_t PAUSE = 0;  // in a key list: 900 ms without a key

using formharness::statusText;

// Taps the keys from `at`, 120 ms apart, PAUSE waiting instead; the time after the last.
uint32_t type(Harness& h, uint32_t at, const std::vector<uint32_t>& keys)
{
    for (uint32_t k : keys) {
        if (k == PAUSE) {
            at += 900;
            continue;
        }
        h.press(k, at, 40);
        at += 120;
    }
    return at;
}

// Opens the lock over a home screen at 20 ms and runs for `ticks`; the home screen.
ProbeForm* openOverHome(Harness& h, FormPassword* lock, int ticks)
{
    ProbeForm* home = new ProbeForm(20);
    bool opened = false;
    home->onTimer = [lock, &opened] {
        if (!opened) {
            opened = true;
            FormManager::instance()->addForm(lock, true);
        }
        return false;
    };
    h.run(home, ticks);
    return home;
}

// ./Model/0001Glid.jsn and a Config.jsn naming it, with the sound volume given.
void writeFiles(uint8_t volume)
{
    config.control.detectControls();
    Model m(24);
    m.name.assign("Glider");
    m.runState = 1;
    ASSERT_EQ(m.save(true), 0);
    config.setModelFile(m.filename);
    config.soundVolume = volume;
    config.dirty = true;
    ASSERT_EQ(config.save(), 0);
}

}  // namespace

TEST(FormPassword, MultiTapEntryLocksWithTheCodeTyped)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // before Ok
        int locked;                  // the lock code afterwards (255: Ok was refused)
    };
    const Case cases[] = {
        {"steps within a key, pause commits", {KEY_2, KEY_2, PAUSE, KEY_3}, 57},
        {"another key commits at once", {KEY_1, KEY_1, KEY_2}, 24},
        {"one digit committed, none pending", {KEY_1, PAUSE}, 255},
        {"a single pending digit", {KEY_3}, 255},
        {"digits after both change nothing", {KEY_1, KEY_2, KEY_3, KEY_3, KEY_1}, 14},
        {"Clr starts again", {KEY_1, KEY_2, KEY_4, KEY_2, KEY_3}, 47},
        {"wraps after the third digit", {KEY_3, KEY_3, KEY_3, KEY_3, KEY_1}, 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.lockCode = 255;
        uint32_t t = type(h, 100, c.keys);
        h.press(KEY_5, t, 40);  // Ok
        bool asked = false;
        h.onPause = [&] {
            if (h.now() == t + 100)
                asked = dynamic_cast<FormYesNo*>(Harness::top()) != nullptr;
        };
        h.press(c.locked == 255 ? KEY_ESC : KEY_5, t + 200, 40);  // Yes, or leave
        h.run(new FormPassword(true), int(t / 20) + 30);
        EXPECT_EQ(asked, c.locked != 255);
        EXPECT_EQ(config.lockCode, c.locked);
        EXPECT_EQ(formVec.count, 0);
    }
}

TEST(FormPassword, NoToApplyChangesLeavesItUnlockedAndOpen)
{
    Harness h;
    config.lockCode = 255;
    const uint32_t t = type(h, 100, formharness::passphraseKeys(57));
    h.press(KEY_1, t + 100, 40);  // No
    h.run(new FormPassword(true), int(t / 20) + 20);
    EXPECT_FALSE(config.isLocked());
    EXPECT_EQ(formVec.count, 1);  // still asking for a code
}

TEST(FormPassword, AWrongCodeShowsThePassphraseMessageAndClearsTheEntry)
{
    Harness h;
    config.lockCode = 57;
    const uint32_t t = type(h, 100, formharness::passphraseKeys(24));
    std::string shown, after;
    int position = -1;
    std::string chars;
    FormPassword* form = new FormPassword(false);
    h.onPause = [&] {
        if (h.now() == t + 100) {
            shown = statusText();
            position = form->position;
            chars = std::string(form->chars, 2);
            h.saveFrame("password_wrong");
        }
        if (h.now() == t + 2200)
            after = statusText();
    };
    h.run(form, int(t / 20) + 120);
    EXPECT_EQ(shown, Locale::get(MSG_SET_CORRECT_PASSPHRASE)->text);
    EXPECT_EQ(after, "");
    EXPECT_EQ(position, 0);
    EXPECT_EQ(chars, "  ");
    EXPECT_EQ(config.lockCode, 57);
}

TEST(FormPassword, UnlockThenYesSavesOrOnlyClosesAsOpened)
{
    struct Case {
        bool saveOnUnlock;
        bool written;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.saveOnUnlock);
        Harness h;
        config.lockCode = 57;
        config.model.runState = 1;
        config.model.name.assign("Glider");
        config.dirty = true;
        const uint32_t t = type(h, 100, formharness::passphraseKeys(57));
        h.press(KEY_5, t + 100, 40);    // Yes
        h.press(KEY_ESC, t + 220, 40);  // ignored while saving
        h.run(new FormPassword(c.saveOnUnlock), int(t / 20) + 40);
        EXPECT_FALSE(config.isLocked());
        EXPECT_EQ(formVec.count, 0);
        EXPECT_EQ(exists("Config.jsn"), c.written);
        EXPECT_EQ(exists("Model/0001Glid.jsn"), c.written);
    }
}

TEST(FormPassword, UnlockThenNoReloadsBothFilesAndGoesHome)
{
    Harness h;
    writeFiles(3);
    config.soundVolume = 12;  // changed while locked
    config.model.name.assign("Changed");
    config.lockCode = 57;
    TSetMenu(0, 4);
    const uint32_t t = type(h, 100, formharness::passphraseKeys(57));
    h.press(KEY_1, t + 100, 40);  // No: reload
    std::string loading;
    h.onPause = [&] {
        if (h.now() == t + 160)
            loading = statusText();
    };
    ProbeForm* home = openOverHome(h, new FormPassword(true), int(t / 20) + 40);
    EXPECT_EQ(loading, Locale::get(MSG_LOADING)->text);
    EXPECT_FALSE(config.isLocked());
    EXPECT_EQ(config.soundVolume, 3);
    EXPECT_STREQ(config.model.name.text, "Glider");
    EXPECT_EQ(TGetMenu(0), MENU_NONE);
    EXPECT_EQ(formVec.count, 1);  // back home
    EXPECT_EQ(Harness::top(), home);
}

TEST(FormPassword, AReloadWithoutItsFilesShowsTheFailureAndStillGoesHome)
{
    Harness h;
    config.lockCode = 57;
    config.setModelFile("0009None.jsn");
    const uint32_t t = type(h, 100, formharness::passphraseKeys(57));
    h.press(KEY_1, t + 100, 40);  // No: reload
    ProbeForm* home = openOverHome(h, new FormPassword(true), int(t / 20) + 40);
    // No Config.jsn: the load's failure, shown for 3 s.
    EXPECT_NE(statusText(), "");
    EXPECT_NE(statusText(), Locale::get(MSG_LOADING)->text);
    EXPECT_EQ(formVec.count, 1);
    EXPECT_EQ(Harness::top(), home);
}

}  // namespace test_formpassword
