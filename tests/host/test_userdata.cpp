// The user-data folder: first start, the install decision, the copies and the built-in files.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "debuglines.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>

#include "runtime/localecpp.h"
#include "runtime/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test_userdata {

namespace {

const char* const CODES[] = {"cz", "jp", "en", "de", "fr", "it", "es", "pt", "se", "zh"};

// Opens the FIFO at `path` for writing after a while unless cancelled first, which lets a reader
// blocked in its open go on. Nothing happens for an empty path.
class FifoRescue {
public:
    explicit FifoRescue(const QString& path)
    {
        if (path.isEmpty())
            return;
        const QByteArray name = QFile::encodeName(path);
        rescuer = std::thread([this, name] {
            std::unique_lock<std::mutex> lock(mutex);
            if (done.wait_for(lock, std::chrono::seconds(10), [this] { return cancelled; }))
                return;
            // Succeeds only while a reader waits in its open.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                rescued = true;
                ::close(fd);
            }
        });
    }
    ~FifoRescue() { cancel(); }
    // Stops the rescuer; true when it had to open the FIFO.
    bool cancel()
    {
        if (rescuer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                cancelled = true;
            }
            done.notify_one();
            rescuer.join();
        }
        return rescued;
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool cancelled = false;
    bool rescued = false;
    std::thread rescuer;
};

}  // namespace

// The program starts the folder's file work before its application object (on a thread of its
// own) and the window takes the result; the test windows make it ready themselves. Either way
// the same files, the current directory and the folder's lock.
TEST(UserDataFolder, FirstStartInstallsEverythingAndBecomesCurrentDirectory)
{
    for (const bool startedEarly : {false, true}) {
        SCOPED_TRACE(startedEarly ? "started early" : "made ready by the window");
        HostDriver driver;
        const QString folder = driver.userFolder();
        ASSERT_FALSE(QDir(folder).exists());
        EXPECT_EQ(MainWindow::userDataFolder(), folder);

        if (startedEarly) {
            // The folder's thread reads the default locale: it must be the C locale before the
            // thread starts, since changing it while another thread reads it is a race.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            MainWindow::startUserDataFolder();
            EXPECT_EQ(QLocale().name(), QLocale::c().name());
        }
        ASSERT_EQ(driver.prepareFolder(), 0);

        EXPECT_EQ(QDir::currentPath(), QDir(folder).canonicalPath());
        for (const char* sub : {"Model", "Log", "Img", "Lang", "Apps"})
            EXPECT_TRUE(QDir(folder + "/" + sub).exists()) << sub;
        for (const char* code : CODES) {
            const QString lang = folder + "/Lang/" + code + "/lang.jsn";
            EXPECT_EQ(readFileBytes(lang), readFileBytes(QStringLiteral(":/Resources/") + code + ".jsn"))
                << code;
        }
        const QString config = folder + "/Config.jsn";
        EXPECT_EQ(readFileBytes(config), readFileBytes(":/Resources/Config.jsn"));
        EXPECT_EQ(readFileBytes(folder + "/Calib.jsn"), readFileBytes(":/Resources/Calib.jsn"));
        // Copies out of the resources must not stay read-only.
        for (const QString& file : {config, folder + "/Calib.jsn", folder + "/Lang/en/lang.jsn"})
            EXPECT_TRUE(QFileInfo(file).permissions() & QFile::WriteOwner) << file.toStdString();
        // The lock went to the window: another emulator is kept out.
        QLockFile other(folder + "/.Emulator.lock");
        EXPECT_FALSE(other.tryLock(0));
        EXPECT_EQ(other.error(), QLockFile::LockFailedError);
    }
}

TEST(UserDataFolder, InstallDecisionFollowsTheStoredConfiguration)
{
    // What holds the name ./Config.jsn when no text is given.
    enum Node { NOTHING, FOLDER, FIFO, HUGE_FILE };
    struct Case {
        const char* name;
        const char* config;  // null: no file ./Config.jsn
        Node node;
        bool installs;
        QStringList debug;
    };
    const QString mismatch
        = QStringLiteral("Version does not match. Setting default language for version 6.03");
    const Case cases[] = {
        {"current version",
         R"({"version":"6.03","language":"de"})",
         NOTHING,
         false,
         {"Version detected: 6.03"}},
        {"built-in version",
         R"({"version":"4.24","language":"de"})",
         NOTHING,
         true,
         {"Version detected: 4.24", mismatch}},
        {"no version member", R"({"language":"de"})", NOTHING, true, {"Version detected: ", mismatch}},
        {"version not a string", R"({"version":603})", NOTHING, true, {"Version detected: ", mismatch}},
        {"not strict JSON",
         R"({"version":"4.24", // comment
})",
         NOTHING,
         false,
         {}},
        {"an array", R"(["version","4.24"])", NOTHING, false, {}},
        {"empty file", "", NOTHING, false, {}},
        // No configuration the firmware wrote; its reader decides.
        {"over a megabyte", nullptr, HUGE_FILE, false, {}},
        {"missing", nullptr, NOTHING, true, {}},
        {"unreadable", nullptr, FOLDER, true, {}},
        // Nothing to read the version from; the start must not wait for a writer.
        {"a FIFO", nullptr, FIFO, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDriver driver;
        const QString folder = driver.userFolder();
        const QByteArray userCalib = "[{\"control-Id\":1,\"Min\":-1,\"Max\":1,\"Center\":0}]";
        ASSERT_TRUE(writeFileBytes(folder + "/Calib.jsn", userCalib));
        const QString config = folder + "/Config.jsn";
        if (c.node == FOLDER) {
            QDir().mkpath(config);
        } else if (c.node == FIFO) {
            ASSERT_EQ(mkfifo(QFile::encodeName(config).constData(), 0600), 0);
        } else if (c.node == HUGE_FILE) {
            // An old version, so that reading it whole would install.
            ASSERT_TRUE(writeFileBytes(config, R"({"version":"4.24"})" + QByteArray(1024 * 1024, ' ')));
        } else if (c.config) {
            ASSERT_TRUE(writeFileBytes(config, c.config));
        }

        DebugLines::clear();
        {
            // Should the start wait for a writer after all, one comes, so the test ends.
            FifoRescue rescue(c.node == FIFO ? config : QString());
            DebugLines capture;
            ASSERT_EQ(driver.prepareFolder(), 0);
            EXPECT_EQ(capture.lines(), c.debug);
            EXPECT_FALSE(rescue.cancel()) << "the start waited on the FIFO";
        }

        EXPECT_EQ(QDir::currentPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(readFileBytes(folder + "/Calib.jsn") == userCalib, !c.installs);
        EXPECT_EQ(QFile::exists(folder + "/Lang/en/lang.jsn"), c.installs);
        EXPECT_EQ(QDir(folder + "/Model").exists(), c.installs);
        // An existing configuration is never replaced.
        if (c.config) {
            EXPECT_EQ(readFileBytes(folder + "/Config.jsn"), QByteArray(c.config));
        } else if (c.node == NOTHING) {
            EXPECT_EQ(readFileBytes(folder + "/Config.jsn"), readFileBytes(":/Resources/Config.jsn"));
        }
    }
}

// A lock that names no process (left empty or broken by a crash of the machine) keeps no one out
// once it is older than an emulator takes to write its own; a fresh one may be another emulator
// in the middle of writing it.
TEST(UserDataFolder, LockThatNamesNoProcessIsTakenOverOnceItIsOld)
{
    struct Case {
        const char* name;
        QByteArray content;
        int ageSeconds;
        bool ready;
    };
    const Case cases[] = {
        {"empty, old", "", 60, true},
        {"broken, old", "not a lock\n", 60, true},
        {"empty, fresh", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDriver driver;
        const QString lockPath = driver.userFolder() + "/.Emulator.lock";
        ASSERT_TRUE(writeFileBytes(lockPath, c.content));
        {
            QFile lockFile(lockPath);
            ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
            const QDateTime written = QDateTime::currentDateTime().addSecs(-c.ageSeconds);
            ASSERT_TRUE(lockFile.setFileTime(written, QFileDevice::FileModificationTime));
        }
        QObject owner;
        QString refusal;
        answerNextModalWidget<QMessageBox>(&owner, [&refusal](QMessageBox* box) {
            refusal = box->text();
            box->accept();
        });
        EXPECT_EQ(driver.prepareFolder() == 0, c.ready);
        if (c.ready) {
            EXPECT_TRUE(refusal.isEmpty());
            QLockFile other(lockPath);
            EXPECT_FALSE(other.tryLock(0));
            qint64 pid = 0;
            QString host, application;
            ASSERT_TRUE(other.getLockInfo(&pid, &host, &application));
            EXPECT_EQ(pid, QCoreApplication::applicationPid());
        } else {
            EXPECT_TRUE(refusal.startsWith("Another emulator is running")) << refusal.toStdString();
            EXPECT_EQ(readFileBytes(lockPath), c.content);
        }
        EXPECT_FALSE(QFile::exists(lockPath + ".rmlock"));
    }
}

// A FIFO at a lock's name is no lock: the check of an existing lock waited for ever in its open, so
// the program hung at its start, before any window. It is taken for what it is and removed.
TEST(UserDataFolder, AFifoAtALocksNameIsNoLockAndHoldsNothingUp)
{
    const char* const names[] = {".Emulator.lock", ".Emulator.lock.rmlock"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HostDriver driver;
        const QString lockPath = driver.userFolder() + "/.Emulator.lock";
        const QString fifo = driver.userFolder() + "/" + name;
        ASSERT_TRUE(QDir().mkpath(driver.userFolder()));
        if (fifo != lockPath) {
            // An old lock that names no process: its removal takes the second lock.
            ASSERT_TRUE(writeFileBytes(lockPath, ""));
            QFile lockFile(lockPath);
            ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                             QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Lets a held open go after a while, so a failure ends.
        std::atomic<bool> done{false};
        std::thread releaser([&done, fifo] {
            const auto late = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!done) {
                const int fd = std::chrono::steady_clock::now() < late
                    ? -1
                    : open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        QObject owner;
        QString refusal;
        answerNextModalWidget<QMessageBox>(&owner, [&refusal](QMessageBox* box) {
            refusal = box->text();
            box->accept();
        });
        const int result = driver.prepareFolder();
        done = true;
        releaser.join();
        EXPECT_EQ(result, 0) << refusal.toStdString();
        EXPECT_TRUE(QFileInfo(lockPath).isFile());
        EXPECT_FALSE(QFileInfo::exists(lockPath + ".rmlock"));
    }
}

TEST(UserDataFolder, FirstStartWritesNothingThroughALink)
{
    // A link planted at each name the install writes: the outside folder and file stay as they
    // were (no file written, no permission changed), and the rest of the install still happens.
    struct Case {
        const char* name;  // below the user-data folder
        bool toFolder;     // the link names the outside folder, else the outside file
    };
    const Case cases[] = {{"Lang", true},
                          {"Lang/de", true},
                          {"Calib.jsn", false},
                          {"Lang/fr/lang.jsn", false},
                          {"Model", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDriver driver;
        const QString folder = driver.userFolder();
        const QString outside = driver.configHome() + "/outside";
        const QString outsideFile = driver.configHome() + "/outside.jsn";
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(writeFileBytes(outsideFile, "mine"));
        QFile::setPermissions(outsideFile, QFile::ReadOwner);
        const QString link = folder + "/" + c.name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(c.toFolder ? outside : outsideFile, link));

        ASSERT_EQ(driver.prepareFolder(), 0);

        EXPECT_TRUE(QDir(outside).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_EQ(readFileBytes(outsideFile), QByteArray("mine"));
        EXPECT_FALSE(QFileInfo(outsideFile).permissions() & QFile::WriteOwner);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (QLatin1String(c.name) != QLatin1String("Lang")) {
            EXPECT_EQ(readFileBytes(folder + "/Lang/en/lang.jsn"), readFileBytes(":/Resources/en.jsn"));
        }
        EXPECT_EQ(readFileBytes(folder + "/Config.jsn"), readFileBytes(":/Resources/Config.jsn"));
        QFile::setPermissions(outsideFile, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST(UserDataFolder, CopyFileReplacesReadOnlyFilesOnlyWhenAskedTo)
{
    HostDriver driver;
    const QString target = driver.configHome() + "/target.jsn";
    ASSERT_TRUE(writeFileBytes(target, "old"));
    QFile::setPermissions(target, QFile::ReadOwner);

    MainWindow::copyFile(":/Resources/Calib.jsn", target, false);
    EXPECT_EQ(readFileBytes(target), QByteArray("old"));
    EXPECT_TRUE(QFileInfo(target).permissions() & QFile::WriteOwner);

    QFile::setPermissions(target, QFile::ReadOwner);
    MainWindow::copyFile(":/Resources/Calib.jsn", target, true);
    EXPECT_EQ(readFileBytes(target), readFileBytes(":/Resources/Calib.jsn"));
    EXPECT_TRUE(QFileInfo(target).permissions() & QFile::WriteOwner);

    // A missing source leaves nothing behind and reports nothing.
    MainWindow::copyFile(":/Resources/none.jsn", driver.configHome() + "/none.jsn", true);
    EXPECT_FALSE(QFile::exists(driver.configHome() + "/none.jsn"));
}

TEST(BuiltInFiles, DefaultConfigurationIsOneLineWithTheDoubledKey)
{
    HostDriver driver;
    ASSERT_EQ(driver.prepareFolder(), 0);  // makes the resources available
    const QByteArray config = readFileBytes(":/Resources/Config.jsn");
    ASSERT_EQ(config.size(), 1151);
    EXPECT_TRUE(config.endsWith("}\n"));
    EXPECT_EQ(config.count('\n'), 1);
    EXPECT_FALSE(config.contains(' ') && !config.contains("\"\"")) << "no blanks outside texts";
    EXPECT_EQ(config.count("\"M-Vol-Ctrl\":\"0,0,1,1,0,4000,-1,0\""), 2);
    EXPECT_EQ(config.count("\":"), 51);  // 51 pairs; texts hold no `":`
    const QJsonObject object = QJsonDocument::fromJson(config).object();
    EXPECT_EQ(object.value("version").toString(), "4.24");
    EXPECT_EQ(object.value("model-File").toString(), "0001Test.jsn");
    EXPECT_EQ(object.value("VoiceRec").toArray().size(), 16);
    EXPECT_EQ(object.value("System-Sound").toArray().at(9).toString(), "T_ERROR.WAV");
    EXPECT_EQ(object.value("Control-T").toArray().size(), 12);
}

TEST(BuiltInFiles, DefaultCalibrationHoldsTwentyControls)
{
    HostDriver driver;
    ASSERT_EQ(driver.prepareFolder(), 0);
    const QJsonArray calib = QJsonDocument::fromJson(readFileBytes(":/Resources/Calib.jsn")).array();
    ASSERT_EQ(calib.size(), 20);
    struct Case {
        int id, min, max, center;
    };
    const Case cases[] = {{1, -4056, 4056, 0}, {2, -4056, 4056, 0}, {3, -3960, 3960, 0}, {4, -3960, 3960, 0},
                          {5, -1980, 1995, 7}, {6, -990, 990, 0},   {7, -3960, 3960, 0}, {8, 202, 774, 488},
                          {9, -4000, 4000, 0}, {20, -4000, 4000, 0}};
    for (const Case& c : cases) {
        const QJsonObject o = calib.at(c.id - 1).toObject();
        EXPECT_EQ(o.value("control-Id").toInt(), c.id);
        EXPECT_EQ(o.value("Min").toInt(), c.min) << c.id;
        EXPECT_EQ(o.value("Max").toInt(), c.max) << c.id;
        EXPECT_EQ(o.value("Center").toInt(), c.center) << c.id;
    }
}

TEST(BuiltInFiles, LanguageFilesCarryTheirNamesCountsAndIds)
{
    HostDriver driver;
    ASSERT_EQ(driver.prepareFolder(), 0);
    struct Case {
        const char* code;
        const char* name;
        int entries;
        int highest;
    };
    // Every translation carries the English file's ids (message 759 too).
    const Case cases[]
        = {{"cz", "Čeština", 758, 760}, {"jp", "Japanese", 758, 760},   {"en", "English", 758, 760},
           {"de", "Deutsch", 758, 760}, {"fr", "Français", 758, 760},   {"it", "Italiano", 758, 760},
           {"es", "Spanish", 758, 760}, {"pt", "Portuguese", 758, 760}, {"se", "Svenska", 758, 760},
           {"zh", "Chinese", 758, 760}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QJsonArray entries
            = QJsonDocument::fromJson(readFileBytes(QStringLiteral(":/Resources/") + c.code + ".jsn"))
                  .array();
        EXPECT_EQ(entries.size(), c.entries);
        int highest = 0;
        for (const QJsonValue& v : entries)
            highest = std::max(highest, v.toObject().value("id").toInt());
        EXPECT_EQ(highest, c.highest);
        EXPECT_EQ(entries.at(0).toObject().value("id").toInt(), 1);
        EXPECT_EQ(entries.at(0).toObject().value("text").toString(), QString::fromUtf8(c.name));
    }
}

TEST(BuiltInFiles, EnglishFileLoadsToTheBuiltInTexts)
{
    HostDriver driver;
    ASSERT_EQ(driver.prepareFolder(), 0);  // the folder is the current directory now
    Locale english;
    ASSERT_EQ(english.setLocaleFromFile("en"), 0);
    for (int n = 0; n < MESSAGE_COUNT; ++n)
        ASSERT_STREQ(english.messages[n].text, Messages[n]) << "message " << n;
    EXPECT_GT(english.bufferUsed, 0);

    // Every language is listed under its own name.
    Vector<String*>* names = english.getLanguages();
    ASSERT_EQ(names->count, 10);
    EXPECT_EQ(english.getIndexByCode("de") >= 0, true);
    EXPECT_STREQ((*names)[english.getIndexByCode("de")]->text, "Deutsch");
}

TEST(UserDataFolder, HelpPagesMissingAtStartAreCopiedAndEditsStay)
{
    HostDriver driver;
    const QString folder = driver.userFolder();
    ASSERT_EQ(driver.prepareFolder(), 0);
    const QString index = folder + "/Help/en/index.htm";
    const QString keys = folder + "/Help/en/initset/nav.htm";
    ASSERT_FALSE(readFileBytes(":/Resources/Help/en/index.htm").isEmpty());
    EXPECT_EQ(readFileBytes(index), readFileBytes(":/Resources/Help/en/index.htm"));
    EXPECT_EQ(readFileBytes(keys), readFileBytes(":/Resources/Help/en/initset/nav.htm"));
    EXPECT_TRUE(QFileInfo(index).permissions() & QFile::WriteOwner);

    // The user edits one page, deletes another and adds a page of their own.
    ASSERT_TRUE(writeFileBytes(index, "<html><body>my own index</body></html>"));
    ASSERT_TRUE(QFile::remove(keys));
    ASSERT_TRUE(writeFileBytes(folder + "/Help/en/mine.htm", "mine"));
    // The folder needs no defaults this time: the pages are checked at every start all the same.
    ASSERT_EQ(driver.prepareFolder(), 0);
    EXPECT_EQ(readFileBytes(index), "<html><body>my own index</body></html>");
    EXPECT_EQ(readFileBytes(keys), readFileBytes(":/Resources/Help/en/initset/nav.htm"));
    EXPECT_EQ(readFileBytes(folder + "/Help/en/mine.htm"), "mine");
    EXPECT_FALSE(QDir(folder + "/Help/de").exists());  // English only
}

TEST(UserDataFolder, HelpPagesAreNeverCopiedThroughAPlantedLink)
{
    HostDriver driver;
    const QString folder = driver.userFolder();
    ASSERT_EQ(driver.prepareFolder(), 0);
    // A page's folder and a page replaced by links that lead outside the user-data folder.
    const QString outside = folder + ".outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir(folder + "/Help/en/initset").removeRecursively());
    ASSERT_TRUE(QFile::link(outside, folder + "/Help/en/initset"));
    const QString page = folder + "/Help/en/intro/index.htm";
    ASSERT_TRUE(QFile::remove(page));
    ASSERT_TRUE(QFile::link(outside + "/page.htm", page));

    ASSERT_EQ(driver.prepareFolder(), 0);
    EXPECT_TRUE(QDir(outside).isEmpty());  // nothing written through either link
    EXPECT_TRUE(QFileInfo(folder + "/Help/en/initset").isSymLink());
    EXPECT_TRUE(QFileInfo(page).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder + "/Help/en/index.htm"));
    QDir(outside).removeRecursively();
}

}  // namespace test_userdata
