// The device file transfer end to end through orva-hostdriver on emulated time.
//
// The simulated receiver: a model bound to the receiver with the file store (0x11111111, "K5 ZT")
// and the test screen "filetransfer" open its "File Browser": its two files in order, a download
// with the proposed path that keeps exactly the 4000 bytes the simulation sends (it lists 1000),
// F3, F4 with the automatic re-list, and F5 during a read with Yes, which leaves no file and shows
// the failure. ./zt.log holds its header and one line per packet.
//
// A device on the line: with --serial on a pseudo-terminal the test is a scripted device with a
// folder and files, one of them named "../../evil": the folder listed first, a multi-KB download
// byte for byte, the evil name landing in ./Export, and a read the device falls silent in, which
// leaves the older file of that name as it was. "fileupload" sends ./Export/upload.bin to it
// block by block behind the progress screen, and a refusal shows "Unable to write parameters".
//
// Reviewers rerun them by hand (SEED as writeTestModel makes it with receiverId1 = 0x11111111, a
// Config.jsn as DriverRun's), e.g.:
//   orva-hostdriver --emulated --seed SEED --screen filetransfer --keep kept --script "<browseScript()>"

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "lineruns.h"
#include "model/model.h"
#include "ptydevice.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace test_filetransfer_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;

constexpr uint32_t RX1 = 0x11111111;
constexpr uint32_t STORE = 0x00F10001;

bool seedReceiver(const QString& seed)
{
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed, [](Model& m) { m.receiverId1 = RX1; });
}

// From the screen's start: the receiver identified and its list read.
QString browseScript()
{
    return "wait 14000; "
        + png("list")
        // File2.bin (the first row): Yes, the proposed path, then its 200 blocks.
        + key("Enter") + png("ask") + key("5") + png("path") + key("5") + "wait 2600; " + png("reading")
        + "wait 4000; "
        + png("stored")
        // F3, then F4 with Yes: the list comes back by itself.
        + key("3") + "wait 1000; " + png("refreshed") + key("4") + png("delete") + key("5") + "wait 1500; "
        + png("relisted")
        // Filename1.txt: F5 while it is read, then Yes.
        + key("Up") + key("Enter") + key("5") + key("5") + "wait 600; " + png("cancelling") + key("5")
        + png("question") + key("5")
        + png("cancelled", 200)
        // Close the browser, which closes the trace.
        + key("5") + "wait 500; ";
}

std::vector<std::string> traceLines(const QByteArray& trace)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : trace.split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

QString title()
{
    return QString::fromUtf8(Locale::get(MSG_FILE_BROWSER)->text);
}

}  // namespace

TEST(FileTransferEndToEnd, BrowsesDownloadsDeletesAndCancelsOnTheSimulatedReceiver)
{
    DriverRun run("en", "filetransfer", browseScript(), seedReceiver);
    const char* const frames[]
        = {"list.png",   "ask.png",      "path.png",       "reading.png",  "stored.png",   "refreshed.png",
           "delete.png", "relisted.png", "cancelling.png", "question.png", "cancelled.png"};
    run.keepForReview("filetransfer", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    driverrun::Reference reference("en");
    const std::string browser = (title() + " (K5 ZT)").toStdString();

    // The list: File2.bin before Filename1.txt, with their listed sizes.
    const QImage list = run.frame("list.png");
    EXPECT_TRUE(screentext::showsTitle(list, browser.c_str()));
    const auto first = screentext::find(list, "File2.bin", screentext::FORM_BODY);
    const auto second = screentext::find(list, "Filename1.txt", screentext::FORM_BODY);
    ASSERT_TRUE(first && second);
    EXPECT_LT(first->y(), second->y());
    EXPECT_TRUE(screentext::showsRow(list, "File2.bin", "1.0KB", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(list, "Filename1.txt", "0.1KB", screentext::FORM_BODY));

    EXPECT_TRUE(screentext::showsText(run.frame("ask.png"), MSG_SAVE_THE_FILE));
    EXPECT_TRUE(screentext::showsText(run.frame("path.png"), "./Export/File2.bin"));
    const QImage reading = run.frame("reading.png");
    EXPECT_TRUE(screentext::showsTitle(reading, browser.c_str()));  // the status message has gone
    EXPECT_TRUE(screentext::showsText(reading, " / 1.0KB", screentext::FORM_BODY));
    EXPECT_FALSE(screentext::showsText(reading, "Filename1.txt", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(run.frame("stored.png"), "Filename1.txt", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(run.frame("refreshed.png"), "File2.bin", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(run.frame("delete.png"), MSG_REALLY_DELETE));
    EXPECT_TRUE(screentext::showsText(run.frame("relisted.png"), "File2.bin", screentext::FORM_BODY));
    const QImage question = run.frame("question.png");
    EXPECT_TRUE(screentext::showsText(question, MSG_REALLY_EXIT));
    const QImage cancelled = run.frame("cancelled.png");
    EXPECT_TRUE(screentext::showsText(cancelled, MSG_UNABLE_TO_READ_PARAMETERS));

    // Exactly the bytes the simulation sent; nothing of the cancelled read.
    EXPECT_EQ(readFileBytes(run.path("kept/Export/File2.bin")), QByteArray(4000, 'A'));
    EXPECT_FALSE(QFile::exists(run.path("kept/Export/Filename1.txt")));
    QDir exportDir(run.path("kept/Export"));
    EXPECT_EQ(exportDir.entryList(QDir::Files), QStringList({"File2.bin"}));

    // The trace: its header, then one line per packet, its mnemonic and its bytes.
    const std::vector<std::string> lines = traceLines(readFileBytes(run.path("kept/zt.log")));
    ASSERT_GT(lines.size(), 400u);
    EXPECT_EQ(lines[0], "############## ZT_Log ##############");
    std::map<std::string, int> counts;
    for (size_t i = 1; i < lines.size(); i++) {
        const std::string& l = lines[i];
        ASSERT_GE(l.size(), 4u + 3 * 3) << l;
        counts[l.substr(0, 4)]++;
        EXPECT_EQ((l.size() - 4) % 3, 0u) << l;  // "%02X " for every byte
    }
    EXPECT_EQ(counts["LST "], 3);        // the first list, F3, after the delete
    EXPECT_EQ(counts["DEL "], 2);        // the request and its answer
    EXPECT_GE(counts["RDF "], 2);        // two reads started
    EXPECT_GE(counts["DAT "], 200 + 3);  // File2.bin's blocks and list entries
    EXPECT_GE(counts["PRG "], 2);
}

namespace {

LinkBytes pattern(size_t n, uint32_t seed)
{
    LinkBytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

QByteArray bytes(const LinkBytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// A device with file transfer on the line, its files as given.
void setUpStore(PtyDevice& device)
{
    device.self.id = STORE;
    device.self.name = "Store";
    device.self.features = 0x04;
}

// Runs the driver over `seed` with the device on the line, answering until the script ends; the
// reason on failure, else empty.
std::string runOnLine(PtyPeer& peer, PtyDevice& device, const QString& seed, const char* screen,
                      const QString& script, const QString& kept)
{
    return lineruns::run(peer, device, kept + ".progress",
                         {"--emulated", "--seed", seed, "--boot", "1000", "--screen", screen, "--keep", kept,
                          "--script", "ready 60000; " + script})
        .error;
}

// The frames into the folder ORVA_TEST_FRAMES names, when it names one.
void keepFrames(const QTemporaryDir& dir, const char* prefix, std::initializer_list<const char*> names)
{
    const QString folder = qEnvironmentVariable("ORVA_TEST_FRAMES");
    for (const char* name : names)
        if (!folder.isEmpty() && QFile::exists(dir.filePath(name))) {
            const QString target = folder + "/" + prefix + "_" + name;
            QFile::remove(target);
            QFile::copy(dir.filePath(name), target);
        }
}

// Frames every second from `fromMs` on, `count` of them, named name0.png, name1.png, ...
QString frameSeries(const char* name, int fromMs, int count)
{
    QString script = QStringLiteral("wait %1; ").arg(fromMs);
    for (int i = 0; i < count; i++)
        script += QStringLiteral("png %DIR%/%1%2.png; wait 1000; ").arg(QLatin1String(name)).arg(i);
    return script;
}

}  // namespace

TEST(FileTransferEndToEnd, AFolderAFileAnEvilNameAndASilentDeviceOnTheLine)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    PtyDevice device(peer);
    setUpStore(device);
    const LinkBytes flight = pattern(4000, 5);
    device.files = {{"Logs", {}, true},
                    {"../../evil", LinkBytes(30, 'e')},
                    {"big.bin", pattern(3000, 6)},
                    {"flight.log", flight}};
    device.silentAfterBlocks = 200 + 2 + 20;  // flight.log, the evil name, then 20 blocks of big.bin

    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(writeTestModel(seed) && driverrun::writeSeedConfig(seed, "en"));
    ASSERT_TRUE(QDir().mkpath(seed + "/Export") && writeFileBytes(seed + "/Export/big.bin", "older"));
    // Rows: Logs, ../../evil, big.bin, flight.log.
    // Waits are generous: on emulated time they cost the machine little.
    QString script = "wait 20000; png " + dir.filePath("list.png") + "; " + key("Up", 3) + key("Enter")
        + key("5") + key("5") + "wait 30000; png " + dir.filePath("flight.png") + "; " + key("Down", 2)
        + key("Enter") + key("5") + key("5") + "wait 5000; " + key("Up") + key("Enter") + key("5") + key("5")
        + key("5") + "wait 4000; png " + dir.filePath("silence.png") + "; ";
    const std::string failure = runOnLine(peer, device, seed, "filetransfer", script, dir.filePath("kept"));
    keepFrames(dir, "serial", {"list.png", "silence.png", "flight.png"});
    ASSERT_TRUE(failure.empty()) << failure;
    driverrun::Reference reference("en");

    const QImage list = QImage(dir.filePath("list.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(screentext::showsTitle(list, (title() + " (Store)").toUtf8().constData()));
    const auto logs = screentext::find(list, "Logs", screentext::FORM_BODY);
    const auto evil = screentext::find(list, "../../evil", screentext::FORM_BODY);
    const auto flightRow = screentext::find(list, "flight.log", screentext::FORM_BODY);
    ASSERT_TRUE(logs && evil && flightRow);
    EXPECT_LT(logs->y(), evil->y());
    EXPECT_LT(evil->y(), flightRow->y());
    const QImage silence = QImage(dir.filePath("silence.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(screentext::showsText(silence, MSG_UNABLE_TO_READ_PARAMETERS));

    const QString kept = dir.filePath("kept");
    EXPECT_EQ(readFileBytes(kept + "/Export/flight.log"), bytes(flight));
    EXPECT_EQ(readFileBytes(kept + "/Export/evil"), QByteArray(30, 'e'));
    EXPECT_EQ(readFileBytes(kept + "/Export/big.bin"), QByteArray("older"));
    EXPECT_EQ(QDir(kept + "/Export").entryList(QDir::Files), QStringList({"big.bin", "evil", "flight.log"}));
    EXPECT_FALSE(QFile::exists(kept + "/evil"));
    EXPECT_FALSE(QFile::exists(dir.filePath("evil")));
}

TEST(FileTransferEndToEnd, UploadsBlockByBlockBehindTheProgressScreen)
{
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "taken");
        PtyPeer peer;
        ASSERT_TRUE(peer.ok());
        PtyDevice device(peer);
        setUpStore(device);
        device.refuseFiles = refuse;
        const LinkBytes upload = pattern(refuse ? 100 : 6000, 8);
        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        ASSERT_TRUE(writeTestModel(seed) && driverrun::writeSeedConfig(seed, "en"));
        ASSERT_TRUE(QDir().mkpath(seed + "/Export")
                    && writeFileBytes(seed + "/Export/upload.bin", bytes(upload)));
        // Frames for the first 30 s, then time for the rest of the upload on a loaded machine.
        QString script = frameSeries("p", 0, 30) + "wait 60000; ";
        script.replace(QStringLiteral("%DIR%"), dir.path());
        const std::string failure = runOnLine(peer, device, seed, "fileupload", script, dir.filePath("kept"));
        ASSERT_TRUE(failure.empty()) << failure;
        driverrun::Reference reference("en");

        // The progress screen while it ran, and the refusal's message.
        const std::string progressTitle = std::string(Locale::get(MSG_FILE_TRANSFER)->text) + " (upload.bin)";
        int withProgress = 0, withMessage = 0;
        for (int i = 0; i < 30; i++) {
            const QImage f = QImage(dir.filePath(QStringLiteral("p%1.png").arg(i)))
                                 .convertToFormat(QImage::Format_RGB32);
            withProgress += bool(screentext::showsTitle(f, progressTitle.c_str()));
            withMessage += bool(screentext::showsText(f, MSG_UNABLE_TO_WRITE_PARAMETERS));
        }
        if (refuse) {
            EXPECT_GE(withMessage, 1);
            EXPECT_TRUE(std::none_of(device.files.begin(), device.files.end(),
                                     [](const FakeFile& f) { return f.name == "upload.bin"; }));
            continue;
        }
        EXPECT_GE(withProgress, 3);
        EXPECT_EQ(withMessage, 0);
        // The device stored it whole, from blocks 2, 3, ... wrapping, the last one empty (a block
        // goes out again until its answer is in).
        ASSERT_FALSE(device.files.empty());
        EXPECT_EQ(device.files.back().name, "upload.bin");
        EXPECT_EQ(device.files.back().data, upload);
        std::vector<uint8_t> numbers;
        for (const PtyDevice::Request& r : device.requests())
            if (r.packet.size() >= 4 && r.packet[1] == 'd'
                && (numbers.empty() || numbers.back() != r.packet[3]))
                numbers.push_back(r.packet[3]);
        ASSERT_EQ(numbers.size(), 6000u / 20 + 1);
        for (size_t i = 0; i < numbers.size(); i++)
            ASSERT_EQ(numbers[i], uint8_t(i + 2)) << i;
    }
}

}  // namespace test_filetransfer_endtoend
