// "Device Explorer" and "File Browser" end to end through orva-hostdriver on emulated time, over a
// placed model and a ./Devices database with one row, "Vario", whose description exists.
//
// Model -> Device Explorer: the simulated receivers come up with their marks; F1 adds a "Vario"
// under "K5 ZT" (its first port), and refuses one under the Vario (no ports); Enter on the Vario
// opens its pages, Enter on "K5 ZT" finds neither a description nor an app; F2 opens the
// receiver's files and a download lands in ./Export; F4 opens the command overview; F3 resets the
// list and the receivers come back; the last row opens the Rellix settings. The kept model holds
// the receiver ids the explorer bound it to.
//
// A device on the line (--serial on a pseudo-terminal, a scripted hub with "Child" on its first
// port and "../../x" on its second): the children are listed indented below the hub, and Enter
// on "../../x" opens nothing (its name never becomes a path).
//
// Applications -> File Browser: the card row and only the receiver with a file store; the card's
// chooser titled "File Browser"; Enter on the receiver opens its files.
//
// Reviewers rerun them by hand (SEED as seedExplorer makes it, with a Config.jsn as DriverRun's):
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --png final.png --script "<explorerScript()>"

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "lineruns.h"
#include "model/model.h"
#include "ptydevice.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace test_devexplorer_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;

bool seedExplorer(const QString& seed)
{
    return QDir().mkpath(seed + "/Devices")
        && writeFileBytes(seed + "/Devices/Devices.jsn",
                          R"([{"Name":"Vario","HW":4660,"Protocol":1,"File":"Vario.jsn"}])")
        && writeFileBytes(seed + "/Devices/Vario.jsn", R"({"Title":"Vario"})");
}

// Menu, Model (the first row), Device Explorer (its eighth row for an aeroplane).
QString openExplorer()
{
    return key("Menu") + key("Enter") + key("Up", 7) + key("Enter");
}

QString explorerScript()
{
    return driverrun::pastStartUp() + openExplorer()
        + png("receivers", 1000)
        // F1 under "K5 ZT": the picker, its only row.
        + key("1") + png("picker") + key("Enter")
        + png("added")
        // The Vario (the second row): Enter opens its pages; F1 under it is refused.
        + key("Up") + key("Enter") + png("pages") + key("Esc") + key("1") + key("Enter")
        + png("refused", 200)
        // "K5 ZT": Enter finds nothing to open.
        + "wait 3200; " + key("Down") + key("Enter")
        + png("noconfig", 200)
        // F2: its files; the first one downloaded with Yes and the proposed path.
        + "wait 3200; " + key("2") + "wait 3000; " + png("files") + key("Enter") + key("5") + key("5")
        + "wait 9000; " + png("stored") + key("5")
        + "wait 500; "
        // F4, then F3.
        + key("4") + png("overview") + key("Esc") + key("3")
        + png("reset", 1500)
        // The Rellix row, last.
        + key("Down") + key("Enter") + png("rellix") + key("Esc") + key("Esc") + driverrun::powerOffSaving();
}

std::string fileBrowserWith(const char* name)
{
    return std::string(Locale::get(MSG_FILE_BROWSER)->text) + " (" + name + ")";
}

}  // namespace

TEST(DevExplorerEndToEnd, ListsAddsOpensTransfersResetsAndBindsTheModel)
{
    DriverRun run("en", nullptr, explorerScript(), seedExplorer);
    const char* const frames[]
        = {"receivers.png", "picker.png", "added.png",    "pages.png", "refused.png", "noconfig.png",
           "files.png",     "stored.png", "overview.png", "reset.png", "rellix.png"};
    run.keepForReview("devexplorer", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    driverrun::Reference reference("en");
    const QRect body = screentext::FORM_BODY;

    const QImage receivers = run.frame("receivers.png");
    EXPECT_TRUE(screentext::showsTitle(receivers, MSG_DEVICE_EXPLORER));
    EXPECT_TRUE(screentext::showsText(receivers, "K5 ZT", body));
    EXPECT_TRUE(screentext::showsText(receivers, "Rellix", body));
    EXPECT_TRUE(screentext::showsText(run.frame("picker.png"), "0x1234 Vario.jsn"));
    const QImage added = run.frame("added.png");
    EXPECT_TRUE(screentext::showsTitle(added, MSG_DEVICE_EXPLORER));
    EXPECT_TRUE(screentext::showsRow(added, "Vario", "[1]", body));
    // The seeded description holds no page: the editor shows why.
    EXPECT_TRUE(screentext::showsText(run.frame("pages.png"), "Vario.jsn, Line: ", body));
    EXPECT_TRUE(screentext::showsText(run.frame("refused.png"), MsgNoPorts.text));
    EXPECT_TRUE(screentext::showsText(run.frame("noconfig.png"), MSG_UNABLE_TO_OPEN_CONFIG));
    const std::string browser = fileBrowserWith("K5 ZT");
    EXPECT_TRUE(screentext::showsTitle(run.frame("files.png"), browser.c_str()));
    EXPECT_TRUE(screentext::showsText(run.frame("files.png"), "File2.bin", body));
    EXPECT_TRUE(screentext::showsTitle(run.frame("overview.png"), MSG_COMMAND_OVERVIEW));
    const QImage reset = run.frame("reset.png");
    EXPECT_TRUE(screentext::showsTitle(reset, MSG_DEVICE_EXPLORER));
    EXPECT_TRUE(screentext::showsText(reset, "K5 ZT", body));
    EXPECT_FALSE(screentext::showsText(reset, "Vario", body));
    EXPECT_TRUE(screentext::showsTitle(run.frame("rellix.png"), MSG_RELLIX));

    EXPECT_EQ(readFileBytes(run.path("kept/Export/File2.bin")).size(), 4000);
    Model kept(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), kept));
    EXPECT_EQ(kept.receiverId1, 0x11111111u);
    EXPECT_EQ(kept.receiverId2, 0xFF00FF00u);
    EXPECT_EQ(kept.rxId900, 0x99009900u);
}

TEST(DevExplorerEndToEnd, ADeviceOnTheLineIsListedWithItsChildrenAndABadNameOpensNothing)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    PtyDevice device(peer);
    device.self.id = 0x00E10001;
    device.self.name = "Fake hub";
    device.self.ports = 2;
    FakeIdentity child;
    child.id = 0x00E10002;
    child.name = "Child";
    device.children[1] = child;
    child.id = 0x00E10003;
    child.name = "../../x";
    device.children[2] = child;

    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(writeTestModel(seed) && driverrun::writeSeedConfig(seed, "en") && seedExplorer(seed));
    QString script = driverrun::pastStartUp() + openExplorer() + "wait 15000; "
        + png("line")
        // Up from the first row to the last device row, "../../x".
        + key("Down", 2) + key("Enter") + png("bad", 200) + key("Esc");
    script.replace(QStringLiteral("%DIR%"), dir.path());
    const lineruns::Result run
        = lineruns::run(peer, device, dir.filePath("progress"),
                        {"--emulated", "--seed", seed, "--boot", "0", "--png", dir.filePath("final.png"),
                         "--keep", dir.filePath("kept"), "--script", script});
    ASSERT_TRUE(run.error.empty()) << run.error;
    driverrun::Reference reference("en");
    const QImage line = QImage(dir.filePath("line.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(screentext::showsTitle(line, MSG_DEVICE_EXPLORER));
    const auto hub = screentext::find(line, "Fake hub", screentext::FORM_BODY);
    const auto first = screentext::find(line, "Child", screentext::FORM_BODY);
    const auto second = screentext::find(line, "../../x", screentext::FORM_BODY);
    ASSERT_TRUE(hub && first && second);
    EXPECT_GT(first->x(), hub->x());  // indented below the hub
    EXPECT_EQ(second->x(), first->x());
    EXPECT_TRUE(screentext::showsRow(line, "Child", "[1]", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(line, "../../x", "[2]", screentext::FORM_BODY));
    const QImage bad = QImage(dir.filePath("bad.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(screentext::showsText(bad, MSG_UNABLE_TO_OPEN_CONFIG));
}

TEST(DevExplorerEndToEnd, TheFileBrowserListsTheCardAndTheReceiverWithAFileStore)
{
    // Bound to the receiver with the file store through the explorer, then Applications (the
    // fifth row of the main menu), File Browser (its seventh).
    const QString script = driverrun::pastStartUp() + openExplorer() + "wait 1000; " + key("Esc") + key("Esc")
        + key("Up", 4) + key("Enter") + key("Up", 6) + key("Enter") + png("browser", 1500) + key("Enter")
        + png("chooser") + key("Esc") + key("Up") + key("Enter") + "wait 3000; " + png("files");
    DriverRun run("en", nullptr, script, seedExplorer);
    run.keepForReview("filebrowser", {"browser.png", "chooser.png", "files.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    driverrun::Reference reference("en");
    const QImage browser = run.frame("browser.png");
    EXPECT_TRUE(screentext::showsTitle(browser, MSG_FILE_BROWSER));
    EXPECT_TRUE(screentext::showsText(browser, MSG_SD_CARD, screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(browser, "K5 ZT", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsTitle(run.frame("chooser.png"), MSG_FILE_BROWSER));
    EXPECT_TRUE(screentext::showsText(run.frame("chooser.png"), "Devices", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsTitle(run.frame("files.png"), fileBrowserWith("K5 ZT").c_str()));
}

}  // namespace test_devexplorer_endtoend
