// The USB screen: off the air while it stands, the files a computer may leave looked at when the
// user leaves, the language read again, the locked transmitter, and the settings panel.

#include <gtest/gtest.h>

#include "cwdfiles.h"
#include "formharness.h"
#include "forms/formusb.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <sys/stat.h>

#include <string>

namespace test_formusb {

using cwdfiles::exists;
using cwdfiles::readFile;
using cwdfiles::writeFile;
using formharness::Harness;
using formharness::tap;

namespace {

const std::string BACKUP = "{\"from\":\"the computer\"}";

// Opens the screen from a home screen's first timer tick; whether the transmitter was switched off
// when it returned (the harness takes the request back once its run ends).
bool openFromHome(Harness& h, int ticks)
{
    auto* home = new formharness::ProbeForm(20);
    bool opened = false;
    bool turnedOff = false;
    home->onTimer = [&] {
        if (opened)
            return false;
        opened = true;
        FormManager::instance()->addForm(new FormUsb(), true);
        turnedOff = config.isTurningOff();
        h.stop();
        return false;
    };
    h.run(home, ticks);
    return turnedOff;
}

}  // namespace

TEST(FormUsb, LeavingLooksForUpdateAndBackupFiles)
{
    struct Case {
        const char* name;
        bool update;
        bool backup;
        bool olderKept;   // a Backup.jsn.bak from before
        uint32_t answer;  // to the question or notice, 0: none comes
        bool dialog;      // a question or notice showed
        bool turnedOff;
    };
    const Case cases[] = {
        {"nothing left", false, false, false, 0, false, false},
        {"a backup, kept aside", false, true, false, KEY_5, true, true},
        {"a backup over an older one", false, true, true, KEY_5, true, true},
        {"an update, No", true, false, false, KEY_1, true, false},
        {"an update, Yes", true, true, false, KEY_5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.setOnline(true);
        if (c.update) {
            mkdir("Update", 0755);
            writeFile("Update/tb24ii.bin", "x");
        }
        if (c.backup)
            writeFile("Backup.jsn", BACKUP);
        if (c.olderKept)
            writeFile("Backup.jsn.bak", "older");
        config.setJoyMode(1);  // unsaved, as the panel leaves it
        bool offline = false;
        bool dialog = false;
        h.onPause = [&] {
            if (h.now() == 200)
                offline = !config.isOnline();
            if (h.now() == 400)
                dialog = dynamic_cast<FormYesNo*>(Harness::top()) != nullptr;
        };
        h.press(KEY_ESC, 300, 40);
        if (c.answer)
            h.press(c.answer, 500, 40);
        const bool turnedOff = openFromHome(h, 60);
        EXPECT_TRUE(offline);
        EXPECT_EQ(dialog, c.dialog);
        EXPECT_EQ(turnedOff, c.turnedOff);
        EXPECT_TRUE(config.isOnline());  // the state found at the opening, also on the way off
        // An update comes first: the backup then stays where it is.
        EXPECT_EQ(exists("Backup.jsn"), c.backup && c.update);
        if (c.backup && !c.update) {
            EXPECT_EQ(readFile("Backup.jsn.bak"), BACKUP);
        }
        // Switched off, everything was saved first; else it waits for the next save.
        EXPECT_EQ(readFile("Config.jsn").find("\"Joy\":1") != std::string::npos, c.turnedOff);
    }
}

TEST(FormUsb, LeavingReadsTheLanguageFileAgain)
{
    Harness h;
    mkdir("Lang", 0755);
    mkdir("Lang/en", 0755);
    h.onPause = [&] {
        if (h.now() == 200)
            writeFile("Lang/en/lang.jsn", R"([{"id":313,"text":"Pull the plug"}])");
    };
    h.press(KEY_1, 300, 40);
    h.run(new FormUsb(), 40);
    EXPECT_STREQ(Locale::get(MSG_CANCEL_WITH_ESCAPE)->text, "Pull the plug");
    EXPECT_EQ(formVec.count, 0);
}

TEST(FormUsb, LockedAndNotUnlockedItClosesAtOnceAndStaysOnTheAir)
{
    Harness h;
    config.setOnline(true);
    config.lockCode = 57;
    h.press(KEY_ESC, 100, 40);  // the passphrase refused
    h.run(new FormUsb(), 30);
    EXPECT_EQ(formVec.count, 0);
    EXPECT_LT(h.now(), 300u);
    EXPECT_TRUE(config.isOnline());
    EXPECT_TRUE(config.isLocked());
}

TEST(FormUsb, F2TogglesThePanelAndEscWithThePanelOnlyHidesIt)
{
    Harness h;
    FormUsb* form = new FormUsb();
    struct Seen {
        bool visible;
        int f2;
        bool modeFocused;  // the joystick mode's row holds the focus
    };
    std::vector<Seen> seen;
    h.onPause = [&] {
        if (formVec.count && Harness::top() == form && h.now() % 200 == 160) {
            const FormComponent* focused = form->getFocusedComponent();
            seen.push_back({form->isVisible(), form->softButtons[1].type,
                            focused && focused != form && focused->isFocusable()});
        }
        if (h.now() == 180)
            h.saveFrame("usb_panel");
    };
    tap(h, 100, {KEY_2});         // 160: shown
    tap(h, 300, {KEY_ESC});       // 360: hidden again, still open
    tap(h, 500, {KEY_2, KEY_2});  // 760: hidden
    tap(h, 900, {KEY_ESC});       // leaves
    h.run(form, 80);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(seen[0].visible);
    EXPECT_EQ(seen[0].f2, SOFTKEY_ICON_EDIT);
    EXPECT_TRUE(seen[0].modeFocused);
    EXPECT_FALSE(seen[1].visible);
    EXPECT_EQ(seen[1].f2, SOFTKEY_ICON_ALT);
    EXPECT_FALSE(seen[3].visible);
    EXPECT_EQ(formVec.count, 0);
}

}  // namespace test_formusb
