#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "sxcontrol.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QRegularExpression>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <atomic>

// Leak checking of programs that show the window: fontconfig (the widgets' fonts) and D-Bus (the
// X11 platform) keep their caches for the process's life.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// Thread checking: Qt is not built for ThreadSanitizer, so its internal locking is invisible and
// the allocations its thread pool makes for image work look like races. Its own memory calls are
// left out; every access of ours is still checked.
extern "C" const char* __tsan_default_suppressions()
{
    // After run() returns, Qt's thread epilogue reads the thread object's meta-object (moc code,
    // which is ours and checked) before the window's wait returns. The C library keeps its time
    // zone under a lock of its own, which the checker cannot see either: the firmware's local
    // clock and the window's file dialog both read it.
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\ncalled_from_lib:libpng16.so.16\n"
           "race:MyThread::metaObject\nrace:tzset_internal\n";
}

namespace {

// The firmware's clock (see the header): read by both threads, moved by the firmware's.
std::atomic<uint32_t> firmwareNow{0};

uint32_t drivenNow()
{
    return firmwareNow.load();
}

void drivenSleep(uint32_t ms)
{
    firmwareNow.fetch_add(ms);
    QThread::msleep((ms + 3) / 4);  // lets the window's thread run
}

const FirmwareClock drivenClock{drivenNow, drivenSleep};

// A firmware whose clock stood still this long (real time) has stalled.
constexpr qint64 STALL_MS = 60000;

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
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), target))
                return false;
        } else {
            QFile::remove(target);
            if (!QFile::copy(entry.filePath(), target))
                return false;
        }
    }
    return true;
}

}  // namespace

QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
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
    // A firmware that ended made the window exit the application, which stops every later event
    // loop of the thread until the application runs again: a short run while the window still
    // stands lets the exit take its course, so the next window of this program ticks and its
    // dialogs open.
    if (mainWindow && mainWindow->firmwareReturned()) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    delete mainWindow;  // switches off and joins the firmware thread
    folderLock.reset();
    setFirmwareClock(nullptr);

    QDir::setCurrent(previousDir);
    if (hadHome)
        qputenv("XDG_CONFIG_HOME", previousHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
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

MainWindow& HostDriver::start()
{
    if (!mainWindow) {
        ConfigFlags.fetch_and(uint16_t(~CONFIG_TURNING_OFF));
        firmwareNow.store(uint32_t(QDateTime::currentMSecsSinceEpoch()));
        setFirmwareClock(&drivenClock);  // before the window's first tick starts the thread
        mainWindow = new MainWindow();
        mainWindow->setWindowTitle(QStringLiteral("Orva TA/TB-24II Emulator"));
        ::window = mainWindow;
        mainWindow->show();
    }
    return *mainWindow;
}

uint32_t HostDriver::firmwareTime()
{
    return firmwareNow.load();
}

bool HostDriver::wait(int ms)
{
    const uint32_t until = firmwareNow.load() + uint32_t(ms);
    QElapsedTimer real;
    real.start();
    QElapsedTimer still;  // since the firmware's clock last moved
    still.start();
    uint32_t seen = firmwareNow.load();
    for (;;) {
        const uint32_t now = firmwareNow.load();
        if (int32_t(until - now) <= 0)
            return true;
        const bool running = mainWindow && mainWindow->firmwareRunning();
        if (!running && real.elapsed() >= ms)
            return true;
        if (now != seen) {
            seen = now;
            still.restart();
        } else if (running && still.elapsed() > STALL_MS) {
            return false;
        }
        waitReal(1);
    }
}

void HostDriver::waitReal(int ms)
{
    // Events are taken as they come rather than by a nested event loop, which the window's exit
    // at the firmware's end would stop at once (the wait would then spin).
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    } while (clock.elapsed() < ms);
}

bool HostDriver::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        waitReal(10);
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

bool HostDriver::key(const QString& name, int holdMs)
{
    if (!press(name))
        return false;
    const bool held = wait(holdMs);
    return release(name) && held;
}

bool HostDriver::button(const QString& objectName, int holdMs)
{
    auto* b = mainWindow ? mainWindow->findChild<QAbstractButton*>(objectName) : nullptr;
    if (!b)
        return false;
    emit b->pressed();
    const bool held = wait(holdMs);
    emit b->released();
    return held;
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

QString HostDriver::runScript(const QString& script)
{
    const QStringList statements
        = script.split(QRegularExpression(QStringLiteral("[;\\n]")), Qt::SkipEmptyParts);
    for (const QString& statement : statements) {
        const QStringList w = statement.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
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
        else if (verb == QLatin1String("press") && w.size() == 2)
            ok = press(w[1]);
        else if (verb == QLatin1String("release") && w.size() == 2)
            ok = release(w[1]);
        else if (verb == QLatin1String("button") && w.size() >= 2)
            ok = button(w[1], number(2, 100, &numberOk)) && numberOk;
        else if (verb == QLatin1String("wait") && w.size() == 2) {
            const int ms = number(1, 0, &numberOk);
            ok = numberOk && ms >= 0 && wait(ms);
        } else if (verb == QLatin1String("slider") && w.size() == 3)
            ok = slider(w[1], number(2, 0, &numberOk)) && numberOk;
        else if (verb == QLatin1String("switch") && w.size() == 3)
            ok = setSwitch(w[1], number(2, 0, &numberOk)) && numberOk;
        else if (verb == QLatin1String("png") && w.size() == 2)
            ok = saveFrame(w[1]);
        if (!ok)
            return QStringLiteral("failed: ") + statement.trimmed();
    }
    return QString();
}
