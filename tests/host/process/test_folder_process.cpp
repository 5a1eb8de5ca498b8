// Whole emulator processes over one user-data folder (offscreen): a folder that cannot be made
// ends the program before it writes anything, a second emulator over a folder in use is refused,
// and a killed emulator does not lock its folder for good; a quit signal ends it with its saves
// (or with a failure when they fail), also while the window asks for a model file. The children
// are this program, which runs the emulator as main does and answers its message boxes.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "childprocess.h"
#include "commalocale.h"
#include "model/config.h"
#include "platform/hostfiles.h"
#include "runtime/hostcontrols.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test_folder_process {

namespace {

const char* const CHILD_MODE = "ORVA_PROCESS_CHILD";
const char* const CHILD_FILE_LIMIT = "ORVA_PROCESS_FILE_LIMIT";
const char* const CHILD_BROKEN_PIPE = "ORVA_PROCESS_BROKEN_PIPE";
const char* const CHILD_ASK_FILE = "ORVA_PROCESS_ASK_FILE";  // "hold" or "cancel" the dialog
const int CANCEL_AFTER_WATCHES = 30;
const int SLOW_TICK_MS = 100;  // the window's tick while no keyboard key is held
const int CHILD_MS = 60000;    // a sanitizer build on a loaded machine starts slowly

// Writes to a pipe whose reader has gone, as an app's output does into a closed pager, and prints
// what the write gave ("pipe write: -1 32" when it failed with EPIPE).
void writeToBrokenPipe()
{
    int ends[2];
    if (pipe(ends) != 0)
        return;
    close(ends[0]);
    const ssize_t written = write(ends[1], "x", 1);
    const int error = errno;
    close(ends[1]);
    std::printf("pipe write: %d %d\n", int(written), error);
    std::fflush(stdout);
}

// As the model selection asks for a model file: the window's tick shows the dialog. A dialog
// to cancel is asked for just after a key's release, when the tick showing it slows its pace;
// one to hold once the tick has its slow pace.
void askForModelFile(std::thread& asking)
{
    const bool cancel = qgetenv(CHILD_ASK_FILE) == "cancel";
    auto* tick = window->findChild<QTimer*>("tickTimer");
    if (!cancel && (!tick || tick->interval() < SLOW_TICK_MS))
        return;
    asking = std::thread([] {
        const bool answered = hostRequestFileName();
        std::printf("file asked: %d \"%s\"\n", int(answered), qPrintable(fileName));
        std::fflush(stdout);
    });
    if (!cancel)
        return;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &key);
    }
}

// The emulator as main runs it. Message boxes are printed ("box: title | text | informative")
// and answered, unless `answer` is false; "firmware running" is printed once the firmware thread
// runs, and with `quit` the program then ends as "Close immediately" ends it.
int runChild(int argc, char** argv, bool quit, bool answer)
{
    MainWindow::startUserDataFolder();
    QApplication application(argc, argv);
    QTimer watch;
    bool running = false;
    QMessageBox* shown = nullptr;
    QWidget* modal = nullptr;
    int seen = 0;  // watches that saw the same dialog
    std::thread asking;
    QObject::connect(&watch, &QTimer::timeout, [&running, &shown, &modal, &seen, &asking, quit, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != shown) {
            std::printf("box: %s | %s | %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()),
                        qPrintable(box->informativeText()));
            std::fflush(stdout);
        }
        shown = box;
        QWidget* other = box ? nullptr : QApplication::activeModalWidget();
        if (other && other != modal) {
            std::printf("dialog: %s\n", other->metaObject()->className());
            std::fflush(stdout);
            seen = 0;
        }
        modal = other;
        // Cancelled as a user would, after a moment in which the window's tick comes again.
        if (auto* dialog = qobject_cast<QDialog*>(other);
            dialog && ++seen > CANCEL_AFTER_WATCHES && qgetenv(CHILD_ASK_FILE) == "cancel")
            dialog->reject();
        if (box && answer)
            box->accept();
        if (!running && window && window->firmwareRunning()) {
            running = true;
            // As the firmware's printf writes a number now: with the desktop's decimal comma, or not.
            std::printf("firmware running\nnumbers: %.1f\n", 1.5);
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet(CHILD_BROKEN_PIPE))
                writeToBrokenPipe();
            if (quit)
                QCoreApplication::exit(0);
        }
        if (running && !asking.joinable() && qEnvironmentVariableIsSet(CHILD_ASK_FILE))
            askForModelFile(asking);
    });
    watch.start(10);
    const int code = runEmulator();
    if (asking.joinable())
        asking.join();
    return code;
}

// A child asked for it writes under a file-size limit of its own, with the signal such a write
// raises as a new process has it (the test's own may ignore it, and the child would inherit that).
void takeFileSizeLimit()
{
    if (qEnvironmentVariableIsSet(CHILD_BROKEN_PIPE))
        std::signal(SIGPIPE, SIG_DFL);  // as a new process has it
    const QByteArray bytes = qgetenv(CHILD_FILE_LIMIT);
    if (bytes.isEmpty())
        return;
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes.toULongLong();
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Starts this program as an emulator over the configuration home `home`, in the folder `work`,
// with `more` set over the environment too.
void startEmulator(ChildProcess& child, const char* mode, const QString& home, const QString& work,
                   const std::vector<std::string>& more = {})
{
    std::vector<std::string> env{std::string(CHILD_MODE) + "=" + mode,
                                 "XDG_CONFIG_HOME=" + home.toStdString(), "QT_QPA_PLATFORM=offscreen"};
    env.insert(env.end(), more.begin(), more.end());
    child.start(QCoreApplication::applicationFilePath().toStdString(), {}, env, work.toStdString());
}

// Reads the child's output until it holds `line` or the child ends; the output read.
QString waitForLine(ChildProcess& child, const char* line)
{
    child.waitForOutput(line, CHILD_MS);
    return QString::fromStdString(child.output());
}

QString finish(ChildProcess& child)
{
    child.waitForFinished(CHILD_MS);
    return QString::fromStdString(child.output());
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(UserDataFolderProcess, FolderThatCannotBeMadeEndsTheProgramBeforeItWritesAnything)
{
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    const QString work = root.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(work));
    {
        QFile inTheWay(home + "/ORVA-Tessaro");  // a file where the folder's parent should be
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }

    ChildProcess child;
    startEmulator(child, "quit", home, work);
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_TRUE(child.normalExit());
    EXPECT_NE(child.exitCode(), 0);
    EXPECT_TRUE(out.contains("box: Error | Error creating user data | " + home + "/ORVA-Tessaro/Emulator"))
        << out.toStdString();
    EXPECT_FALSE(out.contains("firmware running"));
    EXPECT_EQ(entries(work), QStringList());
    EXPECT_EQ(entries(home), QStringList({"ORVA-Tessaro"}));
}

TEST(UserDataFolderProcess, SecondEmulatorIsRefusedWhileTheFirstKeepsSaving)
{
    HostDriver driver;
    driver.start();  // the first emulator holds the folder; no event loop runs, so its firmware stays off
    const QString folder = driver.userFolder();

    // The first one saves its configuration over and over, as its firmware may at any time.
    std::atomic<bool> saving{true};
    std::atomic<int> saves{0}, failed{0}, broken{0};
    std::thread saver([&] {
        while (saving) {
            config.dirty = true;
            failed += config.save() != 0;
            QFile file(folder + "/Config.jsn");
            broken += !file.open(QIODevice::ReadOnly) || !QJsonDocument::fromJson(file.readAll()).isObject();
            ++saves;
        }
    });

    QTemporaryDir work;
    ChildProcess second;
    startEmulator(second, "quit", driver.configHome(), work.path());
    const QString out = finish(second);
    // Enough saves overlapped the second start, also on a slow machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (saves < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    saving = false;
    saver.join();
    config.dirty = false;

    ASSERT_FALSE(second.running()) << out.toStdString();
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(out.contains("box: Error | Another emulator is running with this user data folder. "
                             "Close it before starting a new one. | "
                             + folder))
        << out.toStdString();
    EXPECT_FALSE(out.contains("firmware running"));
    EXPECT_GE(saves.load(), 20);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(entries(work.path()), QStringList());
}

// Nobody answers the refusal: Ctrl+C or a TERM still ends the program, as there is no firmware to
// switch off.
TEST(UserDataFolderProcess, RefusalEndsOnCtrlCOrTerm)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QTemporaryDir root;
        const QString home = root.path() + "/home";
        ASSERT_TRUE(QDir().mkpath(home));
        {
            QFile inTheWay(home + "/ORVA-Tessaro");
            ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
        }
        ChildProcess child;
        startEmulator(child, "unanswered", home, root.path());
        const QString shown = waitForLine(child, "box: Error | Error creating user data");
        ASSERT_TRUE(shown.contains("box: Error")) << shown.toStdString();
        child.signal(signal);
        const QString out = finish(child);
        ASSERT_FALSE(child.running()) << out.toStdString();
        EXPECT_TRUE(child.normalExit());
        EXPECT_NE(child.exitCode(), 0);
        EXPECT_FALSE(out.contains("firmware running"));
    }
}

TEST(UserDataFolderProcess, KilledEmulatorDoesNotBlockTheNextStart)
{
    QTemporaryDir home;
    QTemporaryDir work;
    ChildProcess first;
    startEmulator(first, "run", home.path(), work.path());
    const QString firstOut = waitForLine(first, "firmware running");
    ASSERT_TRUE(firstOut.contains("firmware running")) << firstOut.toStdString();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(CHILD_MS));
    EXPECT_FALSE(first.normalExit());
    // The killed emulator could not remove its lock.
    EXPECT_TRUE(QFile::exists(home.path() + "/ORVA-Tessaro/Emulator/.Emulator.lock"));

    ChildProcess next;
    startEmulator(next, "quit", home.path(), work.path());
    const QString out = finish(next);
    ASSERT_FALSE(next.running()) << out.toStdString();
    EXPECT_TRUE(next.normalExit());
    EXPECT_EQ(next.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("firmware running")) << out.toStdString();
    EXPECT_FALSE(out.contains("box: ")) << out.toStdString();
}

// Over a fresh folder nobody answers the start-up question: after its countdown the transmitter
// switches off and the program ends by itself, successfully.
TEST(EmulatorProcess, UnansweredStartUpEndsTheProgramWithZero)
{
    QTemporaryDir home;
    QTemporaryDir work;
    ChildProcess child;
    startEmulator(child, "run", home.path(), work.path());
    const QString started = waitForLine(child, "firmware running");
    ASSERT_TRUE(started.contains("firmware running")) << started.toStdString();
    QElapsedTimer clock;
    clock.start();
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_TRUE(child.normalExit());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_GE(clock.elapsed(), 9500);  // the countdown's 10 s, from a screen opened after the start
    EXPECT_FALSE(out.contains("box: ")) << out.toStdString();
}

const QString TEST_MODEL = "/Model/0001Test.jsn";
const char* const MODEL_READ = "Opened file (read): ./Model/0001Test.jsn";

// The model "Test", laid out otherwise than the firmware writes it so that a save shows in its
// bytes, and a Config.jsn that names it and starts without the start-up question. The model's
// bytes; empty when the files could not be written.
QByteArray seedTestModel(const QString& folder, const char* version)
{
    if (!writeTestModel(folder))
        return QByteArray();
    const QByteArray model
        = QJsonDocument::fromJson(readFileBytes(folder + TEST_MODEL)).toJson(QJsonDocument::Indented);
    const QByteArray config
        = QByteArray(R"({"version":")") + version + R"(","model-File":"0001Test.jsn","fast-Start":1})";
    const bool written
        = writeFileBytes(folder + TEST_MODEL, model) && writeFileBytes(folder + "/Config.jsn", config);
    return written ? model : QByteArray();
}

// The desktop ends the program (Ctrl+C, a TERM, the hang-up of a closed terminal): the transmitter
// switches off with its saves and the program exits with zero.
TEST(EmulatorProcess, QuitSignalsSwitchOffWithTheSaves)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        QTemporaryDir work;
        const QString folder = home.path() + "/ORVA-Tessaro/Emulator";
        const QByteArray seeded = seedTestModel(folder, "4.24");
        ASSERT_FALSE(seeded.isEmpty());

        ChildProcess child;
        startEmulator(child, "run", home.path(), work.path());
        const QString loading = waitForLine(child, MODEL_READ);
        ASSERT_TRUE(loading.contains(MODEL_READ)) << loading.toStdString();
        child.signal(signal);
        const QString out = finish(child);
        ASSERT_FALSE(child.running()) << out.toStdString();
        EXPECT_TRUE(child.normalExit());
        EXPECT_EQ(child.exitCode(), 0);
        const QByteArray saved = readFileBytes(folder + TEST_MODEL);
        EXPECT_TRUE(saved != seeded);
        EXPECT_EQ(QJsonDocument::fromJson(saved).object(), QJsonDocument::fromJson(seeded).object());
        const QByteArray config = readFileBytes(folder + "/Config.jsn");
        EXPECT_TRUE(config.contains(R"("model-File":"0001Test.jsn")")) << config.toStdString();
        EXPECT_TRUE(config.contains(R"("transmitter-Mode-No")")) << config.toStdString();
    }
}

// A quit whose saves fail (here past a file-size limit, as on a full disk) is no success: the
// program says why and exits with a failure, and the files stay as they were.
TEST(EmulatorProcess, QuitWhoseSavesFailEndsWithAFailure)
{
    QTemporaryDir home;
    QTemporaryDir work;
    {
        ChildProcess first;  // installs the default files, which the limit would keep out
        startEmulator(first, "quit", home.path(), work.path());
        const QString out = finish(first);
        ASSERT_EQ(first.exitCode(), 0) << out.toStdString();
    }
    const QString folder = home.path() + "/ORVA-Tessaro/Emulator";
    const QByteArray seeded = seedTestModel(folder, "6.03");
    ASSERT_GT(seeded.size(), 8192);
    const QByteArray config = readFileBytes(folder + "/Config.jsn");

    ChildProcess child;
    startEmulator(child, "run", home.path(), work.path(), {std::string(CHILD_FILE_LIMIT) + "=8192"});
    const QString loading = waitForLine(child, MODEL_READ);
    ASSERT_TRUE(loading.contains(MODEL_READ)) << loading.toStdString();
    child.signal(SIGTERM);
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_TRUE(child.normalExit());
    EXPECT_NE(child.exitCode(), 0);
    EXPECT_TRUE(out.contains("Unable to save model file")) << out.toStdString();
    EXPECT_TRUE(readFileBytes(folder + TEST_MODEL) == seeded);
    EXPECT_EQ(readFileBytes(folder + "/Config.jsn"), config);
}

// The desktop ends the program while the window asks for a model file: the dialog closes as
// cancelled and the program ends as it does otherwise, instead of waiting for an answer.
TEST(EmulatorProcess, QuitSignalClosesTheOpenFileDialog)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Qt's file dialog lists folders on a thread of its own the checker cannot follow";
#endif
    QTemporaryDir home;
    QTemporaryDir work;
    ChildProcess child;
    startEmulator(child, "run", home.path(), work.path(), {std::string(CHILD_ASK_FILE) + "=hold"});
    const QString asked = waitForLine(child, "dialog: QFileDialog");
    ASSERT_TRUE(asked.contains("dialog: QFileDialog")) << asked.toStdString();
    child.signal(SIGTERM);
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_TRUE(child.normalExit());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("file asked: 0")) << out.toStdString();
}

// One request, one dialog: cancelling it answers the firmware, and no second dialog follows.
TEST(EmulatorProcess, ModelFileRequestOpensOneDialog)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Qt's file dialog lists folders on a thread of its own the checker cannot follow";
#endif
    QTemporaryDir home;
    QTemporaryDir work;
    ChildProcess child;
    startEmulator(child, "run", home.path(), work.path(), {std::string(CHILD_ASK_FILE) + "=cancel"});
    const QString answered = waitForLine(child, "file asked: ");
    ASSERT_TRUE(answered.contains("file asked: 1 \"\"")) << answered.toStdString();
    child.signal(SIGTERM);
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.count("dialog: QFileDialog"), 1) << out.toStdString();
}

// Writes past the process's file-size limit fail like writes to a full disk: the emulator ends
// as it does then, and leaves no half-written file behind, instead of being killed mid-write.
TEST(EmulatorProcess, WritesPastTheFileSizeLimitFailInsteadOfEndingTheProgram)
{
    QTemporaryDir home;
    QTemporaryDir work;
    ChildProcess child;
    startEmulator(child, "quit", home.path(), work.path(), {std::string(CHILD_FILE_LIMIT) + "=1"});
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_TRUE(child.normalExit()) << out.toStdString();
    const QString folder = home.path() + "/ORVA-Tessaro/Emulator";
    for (const QString& name : entries(folder))
        EXPECT_FALSE(name.contains(".tmp")) << name.toStdString();
}

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the program with its
// changes unsaved.
TEST(EmulatorProcess, AWriteToAClosedPipeFailsInsteadOfEndingTheProgram)
{
    QTemporaryDir home;
    QTemporaryDir work;
    ChildProcess child;
    startEmulator(child, "quit", home.path(), work.path(), {std::string(CHILD_BROKEN_PIPE) + "=1"});
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_TRUE(child.normalExit()) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QString("pipe write: -1 %1\n").arg(EPIPE))) << out.toStdString();
}

// A desktop whose language writes decimals with a comma: the application object takes its
// locale, but the firmware still writes and reads its numbers with a point (Lua's numbers, the
// screens' texts, what its files store).
TEST(EmulatorProcess, FirmwareNumbersKeepTheirPointUnderACommaDecimalDesktop)
{
    QTemporaryDir home;
    QTemporaryDir work;
    QTemporaryDir locales;
    if (!compileCommaDecimalLocale(locales.path().toStdString()))
        GTEST_SKIP() << "no localedef to make a comma-decimal locale";
    ChildProcess child;
    startEmulator(child, "quit", home.path(), work.path(),
                  {"LOCPATH=" + locales.path().toStdString(),
                   "LC_ALL=", "LANG=", std::string("LC_NUMERIC=") + COMMA_LOCALE});
    const QString out = finish(child);
    ASSERT_FALSE(child.running()) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("numbers: 1.5\n")) << out.toStdString();
}

}  // namespace test_folder_process

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv(test_folder_process::CHILD_MODE);
    if (!mode.isEmpty()) {
        test_folder_process::takeFileSizeLimit();
        std::signal(SIGHUP, SIG_DFL);  // as a new process has it, also under a test run's nohup
        return test_folder_process::runChild(argc, argv, mode == "quit", mode != "unanswered");
    }
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);  // the tests' own, which the driver's window uses too
    return RUN_ALL_TESTS();
}
