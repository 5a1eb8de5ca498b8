#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "audio/soundrecord.h"
#include "devicesimulate.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "keyschedule.h"
#include "lua/luaapps.h"
#include "lua/luaconsole.h"
#include "model/config.h"
#include "model/model.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"
#include "runtime/vector.h"
#include "serialmonitor.h"
#include "sxcontrol.h"
#include "telemetry/devicestruct.h"
#include "testscreens.h"
#include "virtualjoystick.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Leak checking of programs that show the window: fontconfig (the widgets' fonts) and D-Bus (the
// X11 platform) keep their caches for the process's life, and so does SDL's joystick list when the
// program ends while the firmware thread still holds its joystick layer.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}

namespace {

// The host's clock, with the firmware's loop passes counted: a key the driver holds is held
// until the firmware has read it, however slowly the machine runs.
constexpr int KEY_SYNC_TIMEOUT_MS = 10000;
std::atomic<uint32_t> firmwarePasses{0};

// Emulated time (HostDriver::setEmulatedTime): the firmware's clock counts only its own pauses,
// and a pause that would pass the driver's budget waits until the driver grants more, so the
// firmware runs exactly as far as a test lets it, however loaded the machine is.
struct EmulatedTime {
    std::mutex lock;
    std::condition_variable moved;
    bool on = false;
    // Atomic besides the lock, so the driver's polls and the firmware's clock reads are plain loads.
    std::atomic<uint32_t> now{0};
    std::atomic<uint32_t> budget{0};
    // Counts the firmware's stops at the end of its budget: a step of the driver's script is over
    // when the firmware has stopped again after the step's grant.
    std::atomic<uint32_t> stops{0};
    // The calendar moves with the emulated clock too (seconds since 2000 at its start), so what
    // the firmware does by the second (blinking icons, the clock row) follows the script.
    uint64_t calendarStart = 0;
    uint32_t start = 0;
};
EmulatedTime emulated;

// The host's local date and time as the real-time clock counts it: seconds since 2000.
uint64_t hostCalendar()
{
    const qint64 s = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).secsTo(QDateTime::currentDateTime());
    return s > 0 ? uint64_t(s) : 0;
}

uint32_t countedNow()
{
    {
        std::lock_guard<std::mutex> lock(emulated.lock);
        if (emulated.on)
            return emulated.now.load();
    }
    return uint32_t(QDateTime::currentMSecsSinceEpoch());
}

// The test device on the serial line (HostDriver::followLinePeer): its count of the link's writes
// it has answered, mapped from the file it shares; null while none is followed.
struct LinePeer {
    std::atomic<const uint32_t*> answered{nullptr};
    // A device that fell behind for the whole wait is waited for again once its count moves.
    bool stalled = false;
    uint32_t stalledAt = 0;
};
LinePeer linePeer;

bool linePeerBehind(uint32_t answered)
{
    const uint32_t written = DeviceSimulate::counters.framesWritten.load(std::memory_order_acquire);
    return int32_t(written - answered) > 0 && !config.isTurningOff();
}

// Called by the firmware thread before its pause moves the emulated clock: the peer is a process
// of its own, and a loaded machine may hold it back for many of the firmware's passes.
void waitForLinePeer()
{
    const uint32_t* answered = linePeer.answered.load(std::memory_order_acquire);
    if (!answered)
        return;
    {
        std::lock_guard<std::mutex> lock(emulated.lock);
        if (!emulated.on)
            return;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const uint32_t count = __atomic_load_n(answered, __ATOMIC_ACQUIRE);
        if (!linePeerBehind(count)) {
            linePeer.stalled = false;
            return;
        }
        if (linePeer.stalled && count == linePeer.stalledAt)
            return;
        if (linePeer.stalled) {
            linePeer.stalled = false;
            clock.restart();
        }
        if (clock.elapsed() >= HostDriver::LINE_PEER_WAIT_MS) {
            linePeer.stalled = true;
            linePeer.stalledAt = count;
            return;
        }
        QThread::usleep(100);
    }
}

void countedSleep(uint32_t ms)
{
    firmwarePasses.fetch_add(1, std::memory_order_release);
    waitForLinePeer();
    std::unique_lock<std::mutex> lock(emulated.lock);
    if (!emulated.on) {
        lock.unlock();
        QThread::msleep(ms);
        return;
    }
    // A switched-off firmware is let go at once, so the window's join never waits on the budget.
    const auto mayRun = [ms] {
        return !emulated.on || int32_t(emulated.budget.load() - (emulated.now.load() + ms)) >= 0
            || config.isTurningOff();
    };
    while (!mayRun()) {
        emulated.stops.fetch_add(1);
        emulated.moved.notify_all();
        emulated.moved.wait(lock);
    }
    if (emulated.on)
        emulated.now += ms;
    emulated.moved.notify_all();
}

void setEmulated(bool on)
{
    {
        std::lock_guard<std::mutex> lock(emulated.lock);
        emulated.on = on;
        const uint32_t start = uint32_t(QDateTime::currentMSecsSinceEpoch());
        emulated.now = start;
        emulated.budget = start;
        emulated.start = start;
        emulated.calendarStart = hostCalendar();
    }
    emulated.moved.notify_all();
}

uint64_t countedLocalTime()
{
    std::lock_guard<std::mutex> lock(emulated.lock);
    if (!emulated.on)
        return hostCalendar();
    return emulated.calendarStart + (emulated.now.load() - emulated.start) / 1000;
}

const FirmwareClock countingClock{countedNow, countedSleep, countedLocalTime};

QApplication* ensureApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orva-hostdriver";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // kept for the program's life, like the test LCD host's
}

struct KeySpec {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};

bool parseKey(const QString& name, KeySpec* out)
{
    QString rest = name.trimmed();
    if (rest.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive)) {
        out->modifiers |= Qt::ShiftModifier;
        rest = rest.mid(6);
    }
    static const struct {
        const char* name;
        int key;
    } named[] = {{"Enter", Qt::Key_Return},  {"Return", Qt::Key_Return}, {"Esc", Qt::Key_Escape},
                 {"Escape", Qt::Key_Escape}, {"Menu", Qt::Key_Space},    {"Space", Qt::Key_Space},
                 {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},
                 {"Right", Qt::Key_Right}};
    for (const auto& n : named) {
        if (rest.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            out->key = n.key;
            return true;
        }
    }
    if (rest.size() == 1) {
        const QChar c = rest.at(0).toUpper();
        if ((c >= QLatin1Char('1') && c <= QLatin1Char('5'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('J'))) {
            out->key = c.unicode();  // Qt's key codes of digits and letters are their ASCII codes
            out->text = rest;
            return true;
        }
    }
    return false;
}

// One entry of a tree copied as it stands: a symbolic link as a link with the same target (never
// what it points to), a FIFO as a FIFO (opening it would block), a file by its bytes. Other
// special files are refused.
bool copyEntry(const QFileInfo& entry, const QString& target)
{
    const QByteArray source = QFile::encodeName(entry.filePath());
    const QByteArray dest = QFile::encodeName(target);
    struct stat st;
    if (lstat(source.constData(), &st) != 0)
        return false;
    ::unlink(dest.constData());
    if (S_ISLNK(st.st_mode)) {
        char link[4096];
        const ssize_t n = readlink(source.constData(), link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = 0;
        return symlink(link, dest.constData()) == 0;
    }
    if (S_ISFIFO(st.st_mode))
        return mkfifo(dest.constData(), st.st_mode & 07777) == 0;
    return S_ISREG(st.st_mode) && QFile::copy(entry.filePath(), target);
}

// Copies the tree below `from` into `to`, replacing files of the same name.
bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    const QFileInfoList entries
        = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        // A link to a folder is copied as a link, not followed.
        const bool ok = entry.isDir() && !entry.isSymLink() ? copyTree(entry.filePath(), target)
                                                            : copyEntry(entry, target);
        if (!ok)
            return false;
    }
    return true;
}

// A packet written as hex digits, blanks allowed between bytes: false for anything else.
bool parseHexPacket(const QStringList& words, QByteArray* out)
{
    const QString digits = words.mid(1).join(QString());
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return false;
    for (QChar c : digits) {
        if (!isxdigit(c.toLatin1()))
            return false;
    }
    *out = QByteArray::fromHex(digits.toLatin1());
    return true;
}

bool feedTelemetry(const QStringList& words)
{
    QByteArray packet;
    return parseHexPacket(words, &packet)
        && DeviceSimulate::feedPacket(reinterpret_cast<const uint8_t*>(packet.constData()),
                                      static_cast<unsigned>(packet.size()));
}

bool feedRequest(const QStringList& words)
{
    QByteArray packet;
    return parseHexPacket(words, &packet)
        && DeviceSimulate::feedRequest(reinterpret_cast<const uint8_t*>(packet.constData()),
                                       static_cast<unsigned>(packet.size()));
}

bool feedReceiver(const QString& word)
{
    bool ok = false;
    const uint32_t id = word.toUInt(&ok, 0);
    return ok && DeviceSimulate::feedReceiver(id);
}

// The device list as the link last published it, one entry a line; a name's bytes outside
// printable ASCII (and its quotes and backslashes) as \xNN.
bool saveDevices(const QString& path)
{
    Device list[MAX_DEVICES];
    const int count = readPublishedDevices(list, MAX_DEVICES);
    QByteArray text;
    for (int i = 0; i < count; i++) {
        const Device& d = list[i];
        char line[160];
        std::snprintf(
            line, sizeof line,
            "%08X state %u hw %04X protocol %u ext %u parent %08X port %u ver %u.%u features %u name \"",
            unsigned(d.id), unsigned(d.state), unsigned(d.hw), unsigned(d.protocol), unsigned(d.cntExt),
            unsigned(d.parent), unsigned(d.port), unsigned(d.verH), unsigned(d.verL), unsigned(d.features));
        text += line;
        for (const char* c = d.name; *c; c++) {
            const uint8_t b = uint8_t(*c);
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
                text += char(b);
            } else {
                std::snprintf(line, sizeof line, "\\x%02X", b);
                text += line;
            }
        }
        text += "\"\n";
    }
    return writeFileBytes(path, text);
}

// What would have sounded since the start, one item a line (kind, tone or files, volume,
// vibration), as the firmware noted it.
bool saveSounds(const QString& path)
{
    QByteArray text;
    for (uint32_t i = 0; i < SoundRecord::size(); i++) {
        char line[256];
        SoundRecord::format(SoundRecord::at(i), line, sizeof line);
        text += line;
        text += '\n';
    }
    return writeFileBytes(path, text);
}

}  // namespace

QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int differing(const QImage& a, const QImage& b, const QRect& r)
{
    if (a.isNull() || b.isNull())
        return -1;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

QRect differingArea(const QImage& a, const QImage& b, const QRect& r)
{
    QRect area;
    if (a.isNull() || b.isNull())
        return area;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                area |= QRect(x, y, 1, 1);
    return area;
}

void saveForReview(const QImage& image, const char* name)
{
    const QByteArray folder = qgetenv("ORVA_TEST_FRAMES");
    if (!folder.isEmpty())
        image.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

namespace {

// The driver's name of a key a harness key script presses (keyschedule.h); empty for none.
QString keyName(ButtonCode code)
{
    switch (code) {
    case KEY_ENTER:
        return QStringLiteral("Enter");
    case KEY_UP:
        return QStringLiteral("Up");
    case KEY_DOWN:
        return QStringLiteral("Down");
    case KEY_MENU:
        return QStringLiteral("Menu");
    case KEY_ESC:
        return QStringLiteral("Esc");
    default:
        for (int slot = 0; slot < 5; ++slot)
            if (code == ButtonCode(KEY_1 << slot))
                return QString::number(slot + 1);
        return QString();
    }
}

// Writes ./Model/0001Test.jsn named "Test" into `folder`, with `items` as the first flight mode's
// main-screen items, after `edit` changed the model.
bool writeModelWithItems(const QString& folder, std::initializer_list<TimerTelemList> items,
                         const std::function<void(Model&)>& edit = nullptr)
{
    const QString previous = QDir::currentPath();
    QDir().mkpath(folder + "/Model");
    QDir::setCurrent(folder);
    config.control.detectControls();
    Model model(24);
    model.name.assign("Test");
    model.runState = 1;
    bool added = true;
    for (const TimerTelemList& item : items)
        added &= model.flightModes[0].displayedItems.append(item) == 0;
    if (edit)
        edit(model);
    const bool written = added && model.save(true) == 0 && std::string(model.filename) == "0001Test.jsn";
    QDir::setCurrent(previous);
    return written;
}

}  // namespace

TimerTelemList displayed(uint8_t flags, int32_t id, uint8_t param)
{
    TimerTelemList t;
    t.flags = flags;
    t.id = id;
    t.param = param;
    return t;
}

bool writeTestModel(const QString& folder, const std::function<void(Model&)>& edit)
{
    return writeModelWithItems(folder, {}, edit);
}

bool writeMainScreenModel(const QString& folder)
{
    // Page 1: timer, value, flight mode, the double battery tile over slots 3 and 4, receiver
    // voltage; page 2: model time (the box cannot start at slot 1); page 3: the box over slots 0
    // to 3 and a second timer in slot 4.
    return writeModelWithItems(folder,
                               {displayed(DISPLAYED_TIMER, 1), displayed(DISPLAYED_TELEMETRY, 0xA1B2C3, 1),
                                displayed(DISPLAYED_TILE, 1),
                                displayed(DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 9),
                                displayed(DISPLAYED_TILE, 4), displayed(DISPLAYED_TILE, 10),
                                displayed(DISPLAYED_TILE, 7), displayed(DISPLAYED_TIMER, 2)});
}

HostDriver::HostDriver()
{
    ensureApplication();
    hadHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    previousHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    previousDir = QDir::currentPath();
}

HostDriver::~HostDriver()
{
    finish();
    setFileChooser(nullptr);  // an answer no dialog asked for goes with the window
    joystick.reset();         // after the link's end, which shuts SDL down
    folderLock.reset();
    QDir::setCurrent(previousDir);
    if (hadHome)
        qputenv("XDG_CONFIG_HOME", previousHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

void answerNextFileDialog(QObject* owner, const QString& path)
{
#if defined(__SANITIZE_THREAD__)
    // Qt's file dialog lists the folder on a thread of its own, handing its results over under
    // Qt's locks, which the thread checker cannot see: under the checker the window's next
    // chooser answers at once, as the dialog would.
    (void)owner;
    setFileChooser([path](QWidget*, const QString&, const QString&, bool) {
        setFileChooser(nullptr);
        return path;
    });
#else
    answerNextModalWidget<QFileDialog>(owner, [path](QFileDialog* dialog) {
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The dialog leaves its name field alone while that field has the focus, which it gets
        // once the window is active.
        if (QWidget* focus = dialog->focusWidget())
            focus->clearFocus();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
#endif
}

QString HostDriver::userFolder() const
{
    return home.path() + QStringLiteral("/ORVA-Tessaro/Emulator");
}

bool HostDriver::seed(const QString& folder)
{
    return !mainWindow && copyTree(folder, userFolder());
}

bool HostDriver::keep(const QString& folder) const
{
    QDir(folder).removeRecursively();
    return copyTree(userFolder(), folder);
}

int HostDriver::prepareFolder()
{
    folderLock.reset();
    return MainWindow::prepareUserDataFolder(folderLock);
}

void HostDriver::finish()
{
    if (!mainWindow)
        return;
    // A firmware that ended made the window exit the application, which stops every later event
    // loop of the thread until the application runs again: a short run while the window still
    // stands lets the exit take its course, so the next window of this program ticks and its
    // dialogs open.
    if (mainWindow->firmwareReturned()) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    // The window's destructor switches off; a firmware held in a pause must see it.
    {
        std::lock_guard<std::mutex> lock(emulated.lock);  // so the pause cannot miss it
        config.setTurnOff();
    }
    emulated.moved.notify_all();
    delete mainWindow;
    setEmulated(false);  // switches off and joins the firmware thread
    mainWindow = nullptr;
    setFirmwareClock(nullptr);
    // A later window in this test program starts from a manager without pending requests.
    FormManager* manager = FormManager::instance();
    manager->returnHome = 0;
    manager->closeRequested = 0;
    ConfigFlags.fetch_and(uint16_t(~CONFIG_TURNING_OFF));
    buttonStates.store(0);
    DeviceSimulate::clearFeed();
}

MainWindow& HostDriver::start()
{
    if (!mainWindow) {
        ConfigFlags.fetch_and(uint16_t(~CONFIG_TURNING_OFF));
        setEmulated(emulatedTime);
        setFirmwareClock(&countingClock);  // before the firmware thread starts
        mainWindow = new MainWindow();
        if (mainScreen)
            mainWindow->firmwareThread()->setMainScreenFactory(mainScreen);
        mainWindow->setWindowTitle(QStringLiteral("Orva TA/TB-24II Emulator"));
        ::window = mainWindow;
        mainWindow->show();
    }
    return *mainWindow;
}

void HostDriver::wait(int ms)
{
    // The desktop's request to end the program (SIGTERM, SIGINT) cuts a wait short.
    if (emulatedTime && mainWindow)
        runUntil(hostQuitRequested, ms);
    else
        waitInRealTime(hostQuitRequested, ms);
}

void HostDriver::processEvents(int ms)
{
    // Events are taken as they come rather than by a nested event loop, which the window's exit
    // at the firmware's end would stop at once (the wait would then spin).
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (clock.elapsed() >= ms)
            return;
        QThread::msleep(1);
    }
}

void HostDriver::settleLayouts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

bool HostDriver::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return runUntil(done, timeoutMs);
}

bool HostDriver::waitInRealTime(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The firmware's pauses wake this at once; the bound keeps window events and real-time
        // waits going.
        std::unique_lock<std::mutex> lock(emulated.lock);
        emulated.moved.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

bool HostDriver::press(const QString& name, bool autoRepeat)
{
    KeySpec keySpec;
    if (!mainWindow || !parseKey(name, &keySpec))
        return false;
    QKeyEvent event(QEvent::KeyPress, keySpec.key, keySpec.modifiers, keySpec.text, autoRepeat);
    QCoreApplication::sendEvent(mainWindow, &event);
    return true;
}

bool HostDriver::release(const QString& name, bool autoRepeat)
{
    KeySpec keySpec;
    if (!mainWindow || !parseKey(name, &keySpec))
        return false;
    QKeyEvent event(QEvent::KeyRelease, keySpec.key, keySpec.modifiers, keySpec.text, autoRepeat);
    QCoreApplication::sendEvent(mainWindow, &event);
    return true;
}

bool HostDriver::advance(uint32_t ms, int timeoutMs)
{
    uint32_t target = 0;
    {
        std::lock_guard<std::mutex> lock(emulated.lock);
        if (!emulated.on)
            return false;
        emulated.budget += ms;
        target = emulated.budget.load();
    }
    emulated.moved.notify_all();
    // The firmware stops in the pause that would pass the target: within one pass (20 ms) of it.
    return waitInRealTime(
        [target] {
            std::lock_guard<std::mutex> lock(emulated.lock);
            return int32_t(target - emulated.now.load()) < 20;
        },
        timeoutMs);
}

bool HostDriver::runUntil(const std::function<bool()>& done, int ms)
{
    // A firmware that ended has no clock left to move: the window's own exit runs in real time.
    if (!emulatedTime || !mainWindow || mainWindow->firmwareReturned())
        return waitInRealTime(done, ms);
    // Steps of about one firmware pass, each over when the firmware stops at its new budget.
    constexpr uint32_t STEP_MS = 20;
    constexpr int STEP_TIMEOUT_MS = 60000;
    const uint32_t end = emulated.budget.load() + uint32_t(ms);
    while (!done()) {
        const int32_t left = int32_t(end - emulated.budget.load());
        if (left <= 0)
            return done();
        if (mainWindow->firmwareReturned())
            return waitInRealTime(done, left);
        // The window serves the firmware's file dialog on its own real-time tick; the firmware
        // waits for it without moving on, as it would while a user picks the file.
        if (fileOpenRequest.load(std::memory_order_acquire)
            && !waitInRealTime([] { return !fileOpenRequest.load(std::memory_order_acquire); },
                               STEP_TIMEOUT_MS))
            return done();
        uint32_t stops = 0;
        {
            std::lock_guard<std::mutex> lock(emulated.lock);
            stops = emulated.stops.load();
            emulated.budget += std::min<uint32_t>(STEP_MS, uint32_t(left));
        }
        emulated.moved.notify_all();
        if (!waitInRealTime(
                [this, stops] { return emulated.stops.load() != stops || mainWindow->firmwareReturned(); },
                STEP_TIMEOUT_MS))
            return done();
        processEvents(0);  // what the pass sent the window (a frame, a dialog) before done() reads it
        // The window takes new control types, and lets go of keys released before the firmware
        // read them, on its real-time tick; emulated time can run seconds ahead of it, so each step
        // does both as that tick would.
        mainWindow->followControlTypes();
        mainWindow->releaseReadKeys();
    }
    return true;
}

uint32_t HostDriver::emulatedNow() const
{
    return emulated.now.load();
}

bool HostDriver::followLinePeer(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < off_t(sizeof(uint32_t))) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    void* map = mmap(nullptr, sizeof(uint32_t), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    // Mapped for the rest of the program: the firmware thread may read it until it has ended.
    linePeer.answered.store(static_cast<const uint32_t*>(map), std::memory_order_release);
    return true;
}

void HostDriver::waitForFirmware(int minimumMs)
{
    // Two passes: the one under way may have read the keys before they changed; the next one
    // starts after that and reads them.
    const uint32_t start = firmwarePasses.load(std::memory_order_acquire);
    wait(minimumMs);
    waitUntil(
        [this, start] {
            return firmwarePasses.load(std::memory_order_acquire) - start >= 2 || !mainWindow
                || !mainWindow->firmwareRunning();
        },
        KEY_SYNC_TIMEOUT_MS);
}

bool HostDriver::key(const QString& name, int holdMs)
{
    if (!press(name))
        return false;
    waitForFirmware(holdMs);
    const bool released = release(name);
    waitForFirmware(0);
    return released;
}

bool HostDriver::keyLetters(const QString& letters)
{
    for (const QChar c : letters) {
        if (c == QLatin1Char('"') || c.isSpace())
            continue;
        const char letter = c.toLatin1();
        const QString name = keyName(scriptPress(letter));
        if (name.isEmpty() || !key(name, int(scriptHold(letter))))
            return false;
    }
    return true;
}

bool HostDriver::button(const QString& objectName, int holdMs)
{
    auto* b = mainWindow ? mainWindow->findChild<QAbstractButton*>(objectName) : nullptr;
    if (!b)
        return false;
    emit b->pressed();
    waitForFirmware(holdMs);
    emit b->released();
    waitForFirmware(0);
    return true;
}

bool HostDriver::slider(const QString& objectName, int value)
{
    auto* s = mainWindow ? mainWindow->findChild<QSlider*>(objectName) : nullptr;
    if (!s)
        return false;
    s->setValue(value);
    return true;
}

bool HostDriver::setSwitch(const QString& name, int position)
{
    if (!mainWindow || name.size() != 2 || !name.startsWith(QLatin1Char('S')))
        return false;
    const int index = name.at(1).toLower().unicode() - 'a';
    mainWindow->followControlTypes();  // what the firmware made of the switches, even between window ticks
    const auto& switches = mainWindow->switchWidgets();
    if (index < 0 || index >= switches.size() || !switches[index]->isEnabled())
        return false;
    switches[index]->slider()->setValue(position);
    return true;
}

QImage HostDriver::frame()
{
    if (!mainWindow)
        return QImage();
    return mainWindow->lcdWidget()->grab().toImage();
}

bool HostDriver::saveFrame(const QString& path)
{
    return frame().save(path, "PNG");
}

bool HostDriver::saveOutputs(const QString& path)
{
    int16_t values[PUBLISHED_OUTPUTS_MAX];
    const int count = readPublishedOutputs(values, PUBLISHED_OUTPUTS_MAX);
    QByteArray text;
    for (int i = 0; i < count; i++)
        text += QByteArray::number(values[i]) + '\n';
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool HostDriver::saveText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool HostDriver::saveConsole(const QString& path)
{
    char text[Lua::CONSOLE_LINES * (Lua::CONSOLE_LINE_BYTES + 4) + 1];
    const int n = Lua::copyConsole(text, sizeof text);
    return saveText(path, QByteArray(text, n));
}

bool HostDriver::saveLog(const QString& path)
{
    // Text queued for the pane reaches it through the event loop first.
    QCoreApplication::processEvents();
    auto* pane = mainWindow ? mainWindow->findChild<QTextBrowser*>(QStringLiteral("dbgText")) : nullptr;
    return pane && saveText(path, pane->toPlainText().toUtf8());
}

bool HostDriver::attachJoystick(const QString& name, int axes)
{
    if (mainWindow || joystick || axes < 0 || axes > 255)
        return false;
    joystick = std::make_unique<VirtualJoystick>(name.toUtf8().constData(), axes);
    return joystick->attached();
}

bool HostDriver::audioTest(const QString& path)
{
    if (!mainWindow)
        return false;
    const QString name = QStringLiteral("AudioTester");
    auto* tester = mainWindow->findChild<QWidget*>(name);
    if (!tester) {
        auto* action = mainWindow->findChild<QAction*>(QStringLiteral("actionAudio_tester"));
        if (!action)
            return false;
        action->trigger();
        tester = mainWindow->findChild<QWidget*>(name);
    }
    auto* open = tester ? tester->findChild<QAbstractButton*>(QStringLiteral("pushButton_2")) : nullptr;
    if (!open)
        return false;
    // The chooser's hook answers at once: no dialog to wait for, whatever the platform.
    bool asked = false;
    setFileChooser([path, &asked](QWidget*, const QString&, const QString&, bool) {
        asked = true;
        return path;
    });
    open->click();  // the whole pass runs here, on the window's thread
    setFileChooser(nullptr);
    return asked;
}

bool HostDriver::printMonitor()
{
    auto* monitor = mainWindow ? mainWindow->findChild<SerialMonitor*>() : nullptr;
    if (!monitor)
        return false;
    monitor->step();
    std::printf("monitor: %s\n", qPrintable(QString(monitor->toolTip()).replace('\n', " | ")));
    std::fflush(stdout);
    return true;
}

QString HostDriver::runScript(const QString& script)
{
    const QStringList statements
        = script.split(QRegularExpression(QStringLiteral("[;\\n]")), Qt::SkipEmptyParts);
    for (const QString& statement : statements) {
        const QStringList w = statement.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        // Asked to end: the script stops here and the caller switches off.
        if (hostQuitRequested())
            return QString();
        const QString verb = w[0].toLower();
        bool ok = false;
        auto number = [&w](int i, int fallback, bool* good) {
            if (i >= w.size())
                return fallback;
            return w[i].toInt(good);
        };
        bool numberOk = true;
        if (verb == QLatin1String("key") && w.size() >= 2)
            ok = key(w[1], number(2, 100, &numberOk)) && numberOk;
        else if (verb == QLatin1String("keys") && w.size() >= 2)
            ok = keyLetters(w.mid(1).join(QString()));
        else if (verb == QLatin1String("press") && w.size() == 2)
            ok = press(w[1]);
        else if (verb == QLatin1String("release") && w.size() == 2)
            ok = release(w[1]);
        else if (verb == QLatin1String("button") && w.size() >= 2)
            ok = button(w[1], number(2, 100, &numberOk)) && numberOk;
        else if (verb == QLatin1String("wait") && w.size() == 2) {
            const int ms = number(1, 0, &numberOk);
            ok = numberOk && ms >= 0;
            if (ok)
                wait(ms);
        } else if (verb == QLatin1String("slider") && w.size() == 3)
            ok = slider(w[1], number(2, 0, &numberOk)) && numberOk;
        else if (verb == QLatin1String("switch") && w.size() == 3)
            ok = setSwitch(w[1], number(2, 0, &numberOk)) && numberOk;
        else if (verb == QLatin1String("png") && w.size() == 2)
            ok = saveFrame(w[1]);
        else if (verb == QLatin1String("outputs") && w.size() == 2)
            ok = saveOutputs(w[1]);
        else if (verb == QLatin1String("console") && w.size() == 2)
            ok = saveConsole(w[1]);
        else if (verb == QLatin1String("statusbar") && w.size() == 2)
            ok = mainWindow && saveText(w[1], mainWindow->statusBar()->currentMessage().toUtf8());
        else if (verb == QLatin1String("log") && w.size() == 2)
            ok = saveLog(w[1]);
        else if (verb == QLatin1String("devices") && w.size() == 2)
            ok = saveDevices(w[1]);
        else if (verb == QLatin1String("sounds") && w.size() == 2)
            ok = saveSounds(w[1]);
        else if (verb == QLatin1String("ready") && w.size() == 2) {
            const int ms = number(1, 0, &numberOk);
            ok = numberOk && waitUntil(testScreenShown, ms);
        } else if (verb == QLatin1String("off") && w.size() == 2) {
            const int ms = number(1, 0, &numberOk);
            ok = numberOk && started() && waitUntil([this] { return mainWindow->firmwareReturned(); }, ms);
        } else if (verb == QLatin1String("running") && w.size() == 1) {
            ok = started() && mainWindow->firmwareRunning();
        } else if (verb == QLatin1String("telemetry") && w.size() >= 2)
            ok = feedTelemetry(w);
        else if (verb == QLatin1String("request") && w.size() >= 2)
            ok = feedRequest(w);
        else if (verb == QLatin1String("rxpower") && w.size() == 2) {
            const int status = number(1, 0, &numberOk);
            ok = numberOk && status >= 0 && status <= 0xFF;
            if (ok)
                rxPowerStatus.store(uint8_t(status));  // as the radio layer reports the power switch
        } else if (verb == QLatin1String("receiver") && w.size() == 2)
            ok = feedReceiver(w[1]);
        else if (verb == QLatin1String("open") && w.size() <= 2) {
            const QString name = w.size() == 2 ? w[1] : QString();
            const QString path = name.isEmpty() ? name : userFolder() + QLatin1Char('/') + name;
            // A folder would only open in the dialog, which would then wait for ever.
            ok = started() && !name.contains(QLatin1String("..")) && !QFileInfo(path).isDir();
            if (ok)
                answerNextFileDialog(mainWindow, path);
        } else if (verb == QLatin1String("audiotest") && w.size() == 2) {
            ok = !w[1].contains(QLatin1String("..")) && audioTest(userFolder() + QLatin1Char('/') + w[1]);
        } else if (verb == QLatin1String("mkdir") && w.size() == 2) {
            QString name = w[1];
            name.replace(QStringLiteral("%PID%"), QString::number(QCoreApplication::applicationPid()));
            ok = !name.contains(QLatin1String("..")) && QDir().mkpath(userFolder() + QLatin1Char('/') + name);
        } else if (verb == QLatin1String("remove") && w.size() == 2) {
            ok = !w[1].contains(QLatin1String("..")) && QFile::remove(userFolder() + QLatin1Char('/') + w[1]);
        } else if (verb == QLatin1String("axis") && w.size() == 3) {
            const int axis = number(1, 0, &numberOk);
            bool valueOk = true;
            const int value = number(2, 0, &valueOk);
            ok = numberOk && valueOk && joystick && value >= -32768 && value <= 32767
                && joystick->setAxis(axis, int16_t(value));
        } else if (verb == QLatin1String("unplug") && w.size() == 1) {
            ok = joystick && joystick->attached();
            if (ok)
                joystick->unplug();
        } else if (verb == QLatin1String("echo") && w.size() >= 2) {
            // A line on standard output, for a caller that waits for the script to get here.
            std::printf("%s\n", qPrintable(w.mid(1).join(QLatin1Char(' '))));
            std::fflush(stdout);
            ok = true;
        } else if (verb == QLatin1String("monitor") && w.size() == 1) {
            ok = printMonitor();
        }
        if (!ok)
            return QStringLiteral("failed: ") + statement.trimmed();
    }
    return QString();
}
