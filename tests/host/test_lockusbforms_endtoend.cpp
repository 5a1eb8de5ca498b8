// The model lock, the timer options, the USB screen, the audio player, the diagnostics page and
// the power LED screen end to end through orva-hostdriver on emulated time, over a temporary
// user-data folder with a placed model, the start-up question answered. Checked: the kept files
// (Config.jsn, the model file, Backup.jsn.bak) and the frames of each step.
//
// Reviewers rerun a step by hand, for example:
//   orva-hostdriver --emulated --seed SEED --script "wait 2500; key 5 100; ...; png frame.png"
//                   --png final.png --keep kept

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace test_lockusbforms_endtoend {

using driverrun::DriverRun;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

namespace {

const QRect BODY(0, 80, 480, 355);

using driverrun::pngNow;

// Main-menu rows of an aeroplane: Up steps to the next one.
QString menuRow(int row)
{
    return "key Menu 40; wait 300; " + driverrun::repeat("Up", row) + "key Enter 40; wait 300; ";
}
const QString TO_SYSTEM = menuRow(5);
const QString TO_TIMERS = menuRow(3) + "key Enter 40; wait 300; ";  // Timers/Sensors, Timers
const QString TO_AUDIO = menuRow(4) + driverrun::repeat("Up", 1) + "key Enter 40; wait 500; ";

// The passphrase 57 and Ok; 24 and Ok.
const QString CODE_57 = "key 2 40; key 2 40; wait 1000; key 3 40; key 5 40; wait 300; ";
const QString CODE_24 = "key 1 40; key 1 40; key 2 40; key 5 40; wait 300; ";

// The power key, Yes after the dialog's delay, and the switch-off.
const QString POWER_OFF = driverrun::powerOffTwice();

QJsonObject json(const QString& path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).object();
}

// A member of any section of the kept model file; -1 when none holds it.
int modelValue(const DriverRun& run, const char* key)
{
    const QJsonObject model = json(run.path("kept/Model/0001Test.jsn"));
    for (const QJsonValue& section : model)
        if (section.toObject().contains(QLatin1String(key)))
            return section.toObject().value(QLatin1String(key)).toInt(-1);
    return -1;
}

}  // namespace

TEST(LockUsbFormsEndToEnd, LockKeepsEditsInMemoryAndUnlockReloadsOrSaves)
{
    // Lock with 57 from the main menu (F4): the padlock key. The configuration's sound profile
    // (row 3) edited and left: not saved while locked. View Inputs' F1 asks for the code.
    const QString lock = "key Menu 40; wait 300; " + pngNow("menu") + "key 4 40; wait 300; "
        + pngNow("lockform") + CODE_57 + "key 5 40; wait 500; " + pngNow("locked");
    const QString edit = driverrun::repeat("Up", 5) + "key Enter 40; wait 300; key Enter 40; wait 300; "
        + driverrun::repeat("Up", 3) + "key Enter 40; key Up 40; key Enter 40; key Esc 40; wait 500; ";
    const QString inputs = driverrun::repeat("Up", 2) + "key Enter 40; wait 500; key 1 40; wait 500; "
        + pngNow("inputsask") + "key Esc 40; wait 300; key Esc 40; wait 300; key Esc 40; wait 300; ";
    // F4 again: a wrong code (the message, the entry cleared), then the right one.
    const QString unlock = "key 4 40; wait 300; " + CODE_24 + pngNow("wrong") + "wait 2500; " + CODE_57;

    struct Case {
        const char* answer;  // to "Save all model changes?"
        bool kept;           // the edit reached Config.jsn
    };
    for (const Case& c : {Case{"1", false}, Case{"5", true}}) {
        SCOPED_TRACE(c.answer);
        const QString answer = QStringLiteral("key %1 40; wait 2000; ").arg(QLatin1String(c.answer));
        DriverRun run("en", nullptr,
                      driverrun::pastStartUp() + pngNow("home") + lock + edit + "wait 300; "
                          + pngNow("afteredit") + inputs + unlock + answer + pngNow("after")
                          + driverrun::powerOffSaving());
        ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        run.keepForReview(
            c.kept ? "lock_yes" : "lock_no",
            {"menu.png", "lockform.png", "locked.png", "inputsask.png", "wrong.png", "after.png"});
        // The padlock key lights while locked (a picture); the lock's and the unlock's forms; a
        // wrong code's message over the title.
        const driverrun::Reference reference("en");
        EXPECT_TRUE(showsText(run.frame("menu.png"), MSG_ADVANCED_PROPERTIES));
        EXPECT_TRUE(showsText(run.frame("locked.png"), MSG_ADVANCED_PROPERTIES));
        EXPECT_GT(differing(run.frame("locked.png"), run.frame("menu.png"), QRect(0, 435, 480, 45)), 50);
        EXPECT_TRUE(showsTitle(run.frame("lockform.png"), MSG_MODEL_LOCK));
        EXPECT_TRUE(showsTitle(run.frame("inputsask.png"), MSG_MODEL_UNLOCK));
        EXPECT_TRUE(screentext::showsStatus(run.frame("wrong.png"), MSG_SET_CORRECT_PASSPHRASE));
        EXPECT_FALSE(screentext::showsStatus(run.frame("lockform.png"), MSG_SET_CORRECT_PASSPHRASE));
        const QJsonObject kept = json(run.path("kept/Config.jsn"));
        if (c.kept) {
            EXPECT_NE(kept.value("sound-Profile").toInt(-1), 2);  // saved by Yes
            EXPECT_TRUE(QFile::exists(run.path("kept/Model/0001Test.jsn")));
        } else {
            // No: the stored files are read again, the edit is gone, the main screen shows. The
            // seeded file lacks "sound-Profile": the reload takes its default, which the
            // switch-off's save writes.
            EXPECT_EQ(kept.value("sound-Profile").toInt(-1), 2);
            EXPECT_LT(differing(run.frame("after.png"), run.frame("home.png"), BODY), 2000);
        }
    }
}

TEST(LockUsbFormsEndToEnd, TimerOptionsClearTheModelTimeOnlyAfterYes)
{
    // F1 of the timers list: "All" chosen; F3 No keeps the time, F3 Yes clears it; then off.
    const QString script = driverrun::pastStartUp() + TO_TIMERS + "key 1 40; wait 500; " + pngNow("options")
        + "key Enter 40; key Up 40; key Up 40; key Up 40; key Enter 40; wait 300; " + pngNow("all")
        + "key 3 40; wait 300; key 1 40; wait 300; " + pngNow("kept")
        + "key 3 40; wait 300; key 5 40; wait 300; " + pngNow("cleared")
        + "key 5 40; wait 300; key Menu 1500; wait 500; " + POWER_OFF;
    DriverRun run("en", nullptr, script, [](const QString& seed) {
        QFile::remove(seed + "/Model/0001Test.jsn");  // in place of the run's own model
        return writeTestModel(seed, [](Model& m) { m.modelTime = 7200000; });
    });
    run.keepForReview("timeroptions", {"options.png", "all.png", "kept.png", "cleared.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    // No keeps the model time (two hours), Yes clears it.
    const driverrun::Reference reference("en");
    for (const char* shot : {"options.png", "all.png", "kept.png", "cleared.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_TIMERS)) << shot;
    EXPECT_TRUE(showsRow(run.frame("all.png"), MSG_RESET_TYPE, MSG_ALL, BODY));
    const std::vector<Font_Enum> timeFont{Font::getFont(5)};  // the model time's, 40 px bold
    EXPECT_TRUE(screentext::find(run.frame("kept.png"), "2:00:00", BODY, timeFont));
    EXPECT_FALSE(screentext::find(run.frame("cleared.png"), "2:00:00", BODY, timeFont));
    EXPECT_TRUE(screentext::find(run.frame("cleared.png"), "0:00:00", BODY, timeFont));
    EXPECT_EQ(modelValue(run, "Time-Reset"), 2);
    // Counted again from the clear: well under the minutes the run took before it.
    EXPECT_GE(modelValue(run, "Model-Time2"), 0);
    EXPECT_LT(modelValue(run, "Model-Time2"), 60);
}

TEST(LockUsbFormsEndToEnd, UsbKeepsTheBackupAsideAndSwitchesOff)
{
    const QByteArray backup = R"({"from":"the computer"})";
    const QString script = driverrun::pastStartUp() + TO_SYSTEM + driverrun::repeat("Up", 6)
        + "key Enter 40; wait 500; " + pngNow("invitation") + "key 2 40; wait 300; " + pngNow("panel")
        + "key Enter 40; wait 500; key Up 40; wait 300; key 5 40; wait 300; " + pngNow("mode")
        + "key Esc 40; wait 300; " + "key Esc 40; wait 500; " + pngNow("notice") + "off 20000";
    DriverRun run("en", nullptr, script,
                  [&backup](const QString& seed) { return writeFileBytes(seed + "/Backup.jsn", backup); });
    run.keepForReview("usb", {"invitation.png", "panel.png", "mode.png", "notice.png", "final.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    // F2 opens the settings' panel under the invitation; Esc: the restart notice.
    const driverrun::Reference reference("en");
    for (const char* shot : {"invitation.png", "panel.png", "mode.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_USB)) << shot;
    EXPECT_FALSE(showsText(run.frame("invitation.png"), MSG_ADVANCED_PROPERTIES, BODY));
    EXPECT_TRUE(showsText(run.frame("panel.png"), MSG_ADVANCED_PROPERTIES, BODY));
    EXPECT_TRUE(showsText(run.frame("notice.png"), MSG_RESTART_REQUIRED, BODY));
    EXPECT_TRUE(showsText(run.frame("notice.png"), MSG_SHUTTING_DOWN, BODY));
    EXPECT_FALSE(QFile::exists(run.path("kept/Backup.jsn")));
    EXPECT_EQ(readFileBytes(run.path("kept/Backup.jsn.bak")), backup);
}

TEST(LockUsbFormsEndToEnd, UsbAsksForAnUpdateAndNoKeepsItRunning)
{
    const QString script = driverrun::pastStartUp() + TO_SYSTEM + driverrun::repeat("Up", 6)
        + "key Enter 40; wait 500; key Esc 40; wait 500; " + pngNow("question")
        + "key 1 40; wait 500; running; " + pngNow("back");
    DriverRun run("en", nullptr, script, [](const QString& seed) {
        return QDir().mkpath(seed + "/Update") && writeFileBytes(seed + "/Update/tb24ii.bin", "x");
    });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("usbupdate", {"question.png", "back.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsText(run.frame("question.png"), MSG_RESTART_AND_UPDATE, BODY));
    EXPECT_TRUE(showsTitle(run.frame("back.png"), MSG_SYSTEM));
}

TEST(LockUsbFormsEndToEnd, AudioPlayerAndDebugPage)
{
    // The audio player at volume 10, F1 its options; home; the quick settings' "Debug form": a
    // slider moves "Value".
    const QString script = driverrun::pastStartUp() + TO_AUDIO + pngNow("audio") + "key 1 40; wait 300; "
        + pngNow("options") + "key Menu 1500; wait 500; key 1 40; wait 300; " + pngNow("quick")
        + "key Enter 40; wait 500; " + pngNow("debug1") + "slider chan1Slider 3000; wait 500; "
        + pngNow("debug2");
    auto seed = [](int volume) {
        return [volume](const QString& folder) {
            return driverrun::addConfigMembers(
                folder, QStringLiteral(R"("Dbg":1,"sound-Volume":%1)").arg(volume).toUtf8().constData());
        };
    };
    DriverRun run("en", nullptr, script, seed(10));
    run.keepForReview("audio", {"audio.png", "options.png", "quick.png", "debug1.png", "debug2.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    // At the top of the volume F5 turns plain, the other keys stay.
    DriverRun loud("en", nullptr, driverrun::pastStartUp() + TO_AUDIO + pngNow("audio"), seed(16));
    loud.keepForReview("audio16", {"audio.png"});
    ASSERT_TRUE(loud.error.isEmpty()) << loud.error.toStdString();
    const QRect f5(4 * 93, 435, 93, 45);
    EXPECT_GT(differing(loud.frame("audio.png"), run.frame("audio.png"), f5), 100);
    EXPECT_EQ(differing(loud.frame("audio.png"), run.frame("audio.png"), QRect(0, 435, 4 * 93, 45)), 0);
    // The player, its options, the debug page, whose
    // "Value" row follows the slider.
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("audio.png"), MSG_AUDIO_PLAYER));
    EXPECT_TRUE(showsTitle(loud.frame("audio.png"), MSG_AUDIO_PLAYER));
    EXPECT_TRUE(showsTitle(run.frame("options.png"), MSG_AUDIO_PLAYER));
    EXPECT_TRUE(showsText(run.frame("options.png"), MSG_PLAY_NEXT, BODY));
    for (const char* shot : {"debug1.png", "debug2.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_MENU)) << shot;
    EXPECT_FALSE(showsRow(run.frame("debug1.png"), MSG_VALUE, "3000", BODY));
    EXPECT_TRUE(showsRow(run.frame("debug2.png"), MSG_VALUE, "3000", BODY));
}

TEST(LockUsbFormsEndToEnd, PowerLedColoursAndIntensityReachTheConfiguration)
{
    // Charged one on, automatic on and off, intensity down one step; F5, home, and off.
    const QString script = driverrun::pastStartUp() + TO_SYSTEM + driverrun::repeat("Up", 8)
        + "key Enter 40; wait 500; " + pngNow("led")
        + "key Up 40; key Up 40; key Enter 40; key Up 40; key Enter 40; "
        + "key Up 40; key Enter 40; wait 300; " + pngNow("ledauto")
        + "key Enter 40; key Up 40; key Enter 40; " + "key Down 40; key Enter 40; wait 300; "
        + pngNow("ledset") + "key 5 40; wait 300; key Menu 1500; wait 500; " + POWER_OFF;
    DriverRun run("en", nullptr, script);
    run.keepForReview("led", {"led.png", "ledauto.png", "ledset.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    // The automatic backlight's box ticked (a picture); the charged colour one on (Azure to Purple).
    const driverrun::Reference reference("en");
    for (const char* shot : {"led.png", "ledauto.png", "ledset.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_POWER_LED)) << shot;
    EXPECT_GT(differing(run.frame("ledauto.png"), run.frame("led.png"), BODY), 100);
    EXPECT_TRUE(showsRow(run.frame("led.png"), MSG_CHARGED, MSG_AZURE, BODY));
    EXPECT_TRUE(showsRow(run.frame("ledset.png"), MSG_CHARGED, MSG_PURPLE, BODY));
    const QJsonObject kept = json(run.path("kept/Config.jsn"));
    const QJsonArray led = kept.value("PwrLed").toArray();
    ASSERT_EQ(led.size(), 4);
    EXPECT_EQ(led[0].toInt(), 5);  // Power on: Green, untouched
    EXPECT_EQ(led[1].toInt(), 2);  // Charging: Purple, untouched
    EXPECT_EQ(led[2].toInt(), 2);  // Charged: Azure and one on
    EXPECT_EQ(led[3].toInt(), 255 - 32);
    EXPECT_EQ(kept.value("PwrLedAuto").toInt(-1), 0);
}

}  // namespace test_lockusbforms_endtoend
