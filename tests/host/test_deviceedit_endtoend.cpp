// The device page editor end to end through orva-hostdriver on emulated time, over a placed model
// and a ./Devices folder describing a "Vario" (tests/telemetry/fixtures/devices/VARIO.jsn).
//
// Model -> Device Explorer, F1 adds the simulated Vario, Enter opens its pages: "Loading...",
// then the page with its dynamic label; an int and a list edited; the device menu's export
// writes ./Export/<name>.jsn; F4 opens the command overview; the second page and back; the wizard
// walked to its end with F2 and F5 greyed on the way; F5 closes.
//
// With --serial and a fake "Vario" on a pseudo-terminal: the first read merges the parameters
// into blocks, an edit goes out as a 'T' write and is confirmed; a device that falls silent
// closes the editor with "Device disconnected", one that refuses reads with "Unable to read
// parameters". The fake Vario offers file transfer, so its device menu has the File Browser row,
// which opens the transfer dialog.
//
// Reviewers rerun it by hand (SEED as seedVario makes it, with a Config.jsn as DriverRun's):
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --png final.png --script "<editorScript()>"

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "gui/font.h"
#include "lineruns.h"
#include "ptydevice.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>

namespace test_deviceedit_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;

QByteArray varioDescription()
{
    return readFileBytes(QString(testpaths::sourceDir()) + "/tests/telemetry/fixtures/devices/VARIO.jsn");
}

bool seedVario(const QString& seed)
{
    return QDir().mkpath(seed + "/Devices")
        && writeFileBytes(seed + "/Devices/Devices.jsn",
                          R"([{"Name":"Vario","HW":4660,"Protocol":1,"File":"Vario.jsn"}])")
        && writeFileBytes(seed + "/Devices/Vario.jsn", varioDescription());
}

// Menu, Model, Device Explorer; F1 adds the Vario under the first receiver, Enter opens it.
QString openEditor()
{
    return driverrun::pastStartUp() + key("Menu") + key("Enter") + key("Up", 7) + key("Enter") + "wait 1000; "
        + key("1") + "wait 300; " + key("Enter") + "wait 400; " + key("Up") + key("Enter");
}

// What the device menu's export writes for the Vario after Gain 3 and Mode "Normal": every
// readable and writable parameter by address with its value.
const char* const EXPORTED
    = "{\"Type\":\"DevConfig\",\"HW\":[4660],\"Protocol\":[1],\"Name\":\"Vario\",\"Data\":"
      "[[16,3],[17,1],[18,0],[40,0],[42,0],[60,0],[61,0],[62,0],[63,0],[82,0]]}";

bool seedVarioWithSettings(const QString& seed)
{
    return seedVario(seed) && QDir().mkpath(seed + "/Export")
        && writeFileBytes(
               seed + "/Export/Tuned.jsn",
               R"({"Type":"DevConfig","HW":[4660],"Protocol":[1],"Name":"Vario","Data":[[16,42]]})");
}

QString editorScript()
{
    return openEditor()
        + png("page", 1500)
        // Gain: Enter, three steps, Enter; Mode: Enter, one step, Enter.
        + key("Enter") + key("Up", 3) + key("Enter") + key("Up") + key("Enter") + key("Up") + key("Enter")
        + png("edited", 600)
        // F2, Export: the entry proposes "Vario"; F5 writes ./Export/Vario.jsn.
        + key("2") + png("menu") + key("Enter") + png("entry") + key("5")
        + png("exported", 300)
        // Again: the file exists; No reopens the entry, F5 and Yes overwrite.
        + key("2") + key("Enter") + key("5") + png("overwrite") + key("1") + png("reentry") + key("5")
        + key("5")
        + png("overwritten", 300)
        // F2, Import: past "None" and "..", the first file, Tuned.jsn, and Yes.
        + key("2") + key("Up") + key("Enter") + png("chooser") + key("Up", 2) + key("Enter") + png("apply")
        + key("5")
        + png("imported", 1500)
        // F4: the command overview; the "Advanced" link and back; F5 closes.
        + key("4") + png("overview") + key("Esc") + key("Up", 4) + key("Enter") + png("advanced", 800)
        + key("1")
        + png("back", 800)
        // The wizard link below it: Menu is swallowed on its first page, Next, then Finish
        // unwinds to the page the wizard started from.
        + key("Up") + key("Enter") + png("wizard1", 800) + key("Menu") + png("swallowed") + key("Enter")
        + png("wizard2", 800) + key("Enter") + png("finished", 800) + key("5") + png("closed")
        + driverrun::powerOffSaving();
}

// The soft keys' slots at the foot of the screen.
const QRect F2_SLOT(100, 436, 84, 40);
const QRect F5_SLOT(380, 432, 100, 48);

struct SerialCase {
    const char* name;
    bool silentAfterFirstRead;
    uint8_t answerMode;
    LocaleMessages closedWith;  // 0: the editor stays open
};

}  // namespace

TEST(DeviceEditEndToEnd, LoadsShowsEditsExportsImportsAndCloses)
{
    DriverRun run("en", nullptr, editorScript(), seedVarioWithSettings);
    const char* const frames[]
        = {"page.png",      "edited.png",   "menu.png",        "entry.png",   "exported.png",
           "overwrite.png", "reentry.png",  "overwritten.png", "chooser.png", "apply.png",
           "imported.png",  "overview.png", "advanced.png",    "back.png",    "wizard1.png",
           "swallowed.png", "wizard2.png",  "finished.png",    "closed.png"};
    run.keepForReview("deviceedit", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    driverrun::Reference reference("en");
    const QRect body = screentext::FORM_BODY;

    const QImage page = run.frame("page.png");
    EXPECT_TRUE(screentext::showsTitle(page, "Vario setup"));
    EXPECT_TRUE(screentext::showsText(page, "Climb 0", body)) << "the dynamic label";
    EXPECT_TRUE(screentext::showsRow(page, "Gain", "0%", body));
    EXPECT_TRUE(screentext::showsRow(page, "Mode", "Off", body));
    const QImage edited = run.frame("edited.png");
    EXPECT_TRUE(screentext::showsRow(edited, "Gain", "3%", body));
    EXPECT_TRUE(screentext::showsRow(edited, "Mode", "Normal", body));
    EXPECT_TRUE(screentext::showsTitle(run.frame("menu.png"), MSG_MENU));
    EXPECT_TRUE(screentext::showsText(run.frame("menu.png"), MSG_EXPORT_SETTINGS, body));
    EXPECT_TRUE(screentext::showsText(run.frame("entry.png"), "Vario"));
    EXPECT_TRUE(screentext::showsText(run.frame("exported.png"), "./Export/Vario.jsn"));
    EXPECT_TRUE(screentext::showsText(run.frame("overwrite.png"), MSG_FILE_EXISTS_OVERWRITE));
    EXPECT_TRUE(screentext::showsText(run.frame("reentry.png"), "Vario"));
    EXPECT_FALSE(screentext::showsText(run.frame("reentry.png"), MSG_FILE_EXISTS_OVERWRITE));
    EXPECT_TRUE(screentext::showsText(run.frame("overwritten.png"), "./Export/Vario.jsn"));
    EXPECT_TRUE(screentext::showsText(run.frame("chooser.png"), "Tuned", body));
    EXPECT_TRUE(screentext::showsText(run.frame("apply.png"), MSG_APPLY_CHANGES));
    EXPECT_TRUE(screentext::showsRow(run.frame("imported.png"), "Gain", "42%", body));
    EXPECT_TRUE(screentext::showsTitle(run.frame("overview.png"), MSG_COMMAND_OVERVIEW));
    EXPECT_TRUE(screentext::showsTitle(run.frame("advanced.png"), "Advanced"));
    const QImage back = run.frame("back.png");
    EXPECT_TRUE(screentext::showsTitle(back, "Vario setup"));
    // During the wizard F2 and F5 are greyed: their slots look otherwise, and as before after it.
    const QImage wizard1 = run.frame("wizard1.png");
    EXPECT_TRUE(screentext::showsTitle(wizard1, "Wizard step 1"));
    EXPECT_TRUE(screentext::showsText(wizard1, "Next", body));
    EXPECT_TRUE(screentext::showsTitle(run.frame("swallowed.png"), "Wizard step 1"));
    EXPECT_TRUE(screentext::showsTitle(run.frame("wizard2.png"), "Wizard step 2"));
    const QImage finished = run.frame("finished.png");
    EXPECT_TRUE(screentext::showsTitle(finished, "Vario setup"));
    for (const QRect& slot : {F2_SLOT, F5_SLOT}) {
        EXPECT_NE(wizard1.copy(slot), back.copy(slot)) << "greyed in the wizard";
        EXPECT_EQ(finished.copy(slot), back.copy(slot)) << "back after it";
    }
    // The plain "Ok" on its highlighted slot before and after; in the wizard the greyed one.
    for (const QImage* frame : {&back, &finished})
        EXPECT_TRUE(screentext::find(*frame, screentext::text(MSG_OK), F5_SLOT, {Font::getFont(2)}));
    EXPECT_TRUE(screentext::showsTitle(run.frame("closed.png"), MSG_DEVICE_EXPLORER));

    EXPECT_EQ(readFileBytes(run.path("kept/Export/Vario.jsn")), QByteArray(EXPORTED));
}

TEST(DeviceEditEndToEnd, OnTheLineReadsMergeWritesAreConfirmedAndFailuresClose)
{
    const SerialCase cases[] = {
        {"answering", false, 0, LocaleMessages(0)},
        {"silent", true, 0, MSG_DEVICE_DISCONNECTED},
        {"refusing reads", false, 1, MSG_UNABLE_TO_READ_PARAMETERS},
    };
    for (const SerialCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPeer peer;
        ASSERT_TRUE(peer.ok());
        PtyDevice device(peer);
        device.self.id = 0x00E10001;
        device.self.name = "Vario";
        device.self.hw = 4660;
        device.self.verH = 1;
        device.self.verL = 2;
        device.answerMode = c.answerMode;
        device.memory[16] = 7;
        device.self.features = 1;  // file transfer
        device.files = {{"Log.txt", {1, 2, 3}}};

        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        ASSERT_TRUE(writeTestModel(seed) && driverrun::writeSeedConfig(seed, "en") && seedVario(seed));
        // The Vario on the line is the first row. Then the Gain row: Enter, three steps up, Enter.
        QString script = driverrun::pastStartUp() + key("Menu") + key("Enter") + key("Up", 7) + key("Enter")
            + "wait 15000; " + key("Enter") + png("c1", 200) + png("c2", 200) + png("c3", 200)
            + png("c4", 200) + png("opened", 1000) + key("Enter") + key("Up", 3) + key("Enter")
            + png("edited", 3000) + "wait 3000; " + driverrun::pngNow("end");
        // F2: the device menu has the File Browser row; Enter on it opens the transfer dialog.
        if (c.closedWith == 0)
            script += key("2") + png("devmenu") + key("Up", 2) + key("Enter") + png("browser", 2000)
                + key("Esc") + png("left", 600);
        script.replace(QStringLiteral("%DIR%"), dir.path());
        bool sawRead = false;
        const lineruns::Result run
            = lineruns::run(peer, device, dir.filePath("progress"),
                            {"--emulated", "--seed", seed, "--boot", "0", "--png", dir.filePath("final.png"),
                             "--keep", dir.filePath("kept"), "--script", script},
                            [&] {
                                for (const PtyDevice::Request& r : device.requests())
                                    sawRead = sawRead || (r.packet.size() > 1 && r.packet[1] == 'W');
                                if (c.silentAfterFirstRead && sawRead)
                                    device.silent = true;
                            });
        ASSERT_TRUE(run.error.empty()) << run.error;
        for (const char* name : {"opened.png", "edited.png", "end.png", "devmenu.png", "browser.png"})
            QFile::copy(dir.filePath(name),
                        QString(qgetenv("ORVA_TEST_FRAMES")) + "/deviceedit_" + c.name + "_" + name);
        driverrun::Reference reference("en");
        const QImage opened = QImage(dir.filePath("opened.png")).convertToFormat(QImage::Format_RGB32);
        bool messageShown = false;  // for 1 s or 3 s after the failure
        for (const char* name : {"c1.png", "c2.png", "c3.png", "c4.png", "opened.png"})
            messageShown = messageShown
                || (c.closedWith != 0
                    && screentext::showsText(QImage(dir.filePath(name)).convertToFormat(QImage::Format_RGB32),
                                             c.closedWith));
        const QImage end = QImage(dir.filePath("end.png")).convertToFormat(QImage::Format_RGB32);

        std::vector<LinkBytes> reads, writes;
        for (const PtyDevice::Request& r : device.requests()) {
            if (r.packet.size() > 7 && r.packet[1] == 'W')
                reads.push_back(LinkBytes(r.packet.begin() + 7, r.packet.end()));
            if (r.packet.size() > 8 && r.packet[1] == 'T')
                writes.push_back(LinkBytes(r.packet.begin() + 7, r.packet.end()));
        }
        ASSERT_FALSE(reads.empty());
        // 16..18, 40..43 and 60..63 fill a 20-byte answer; 80..83 would need 27.
        EXPECT_EQ(reads[0], LinkBytes({16, 0, 3, 40, 0, 4, 60, 0, 4}));
        if (c.closedWith == 0) {
            EXPECT_TRUE(screentext::showsTitle(opened, "Vario setup"));
            EXPECT_TRUE(screentext::showsRow(opened, "Gain", "7%", screentext::FORM_BODY));
            ASSERT_GE(reads.size(), 2u);
            EXPECT_EQ(reads[1], LinkBytes({80, 0, 4}));
            // Each step is stored at once and written; each write is confirmed, none repeated.
            ASSERT_GE(writes.size(), 1u);
            EXPECT_LE(writes.size(), 3u);
            for (size_t i = 0; i < writes.size(); i++)
                EXPECT_EQ(writes[i], LinkBytes({2, 16, 0, 1, uint8_t(10 - (writes.size() - 1 - i))})) << i;
            EXPECT_EQ(device.memory[16], 10);
            EXPECT_TRUE(screentext::showsRow(end, "Gain", "10%", screentext::FORM_BODY));
            const QImage devmenu = QImage(dir.filePath("devmenu.png")).convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(screentext::showsTitle(devmenu, MSG_MENU));
            EXPECT_TRUE(screentext::showsText(devmenu, MSG_FILE_BROWSER, screentext::FORM_BODY));
            const QImage browser = QImage(dir.filePath("browser.png")).convertToFormat(QImage::Format_RGB32);
            const std::string title = std::string(Locale::get(MSG_FILE_BROWSER)->text) + " (Vario)";
            EXPECT_TRUE(screentext::showsTitle(browser, title.c_str()));
            EXPECT_TRUE(screentext::showsText(browser, "Log.txt", screentext::FORM_BODY));
            EXPECT_TRUE(screentext::showsTitle(QImage(dir.filePath("left.png")), "Vario setup"));
        } else {
            EXPECT_TRUE(messageShown) << "closed with its message";
            EXPECT_TRUE(screentext::showsTitle(end, MSG_DEVICE_EXPLORER));
        }
    }
}

}  // namespace test_deviceedit_endtoend
