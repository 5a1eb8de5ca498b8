#pragma once
// Test-only headless driver: the real window and firmware thread, offscreen and in real time,
// over a temporary user-data folder (XDG_CONFIG_HOME points into a fresh temporary folder).
// Keys go through the window's own key handlers into the real key mask; the LCD frame the
// window shows can be saved as PNG.
//
// Include it before any header that pulls in Qt's application header.

#include "mainwindow.h"
#include "runtime/displayeditem.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class Model;
class VirtualJoystick;

// A whole file's bytes (empty when it cannot be read), and a whole file written with the folders
// it lies in (false when it could not be), for the checks of host tests.
QByteArray readFileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);
// Writes ./Model/0001Test.jsn (the model the default Config.jsn names) into `folder` through the
// model's own writer, for seeding, after `edit` changed the model "Test"; false when it could not.
bool writeTestModel(const QString& folder, const std::function<void(Model&)>& edit = nullptr);
// Pixels of the rectangle that differ between two frames (RGB only); -1 when a frame is missing.
int differing(const QImage& a, const QImage& b, const QRect& r);
// The rectangle around every pixel of r that differs between two frames; empty when none does.
QRect differingArea(const QImage& a, const QImage& b, const QRect& r);
// Saves an image as NAME.png into the folder ORVA_TEST_FRAMES names, when it names one, for a
// reviewer to look at.
void saveForReview(const QImage& image, const char* name);
// A main-screen item of the given kind (DisplayedType, with the double-size flag), id and parameter.
TimerTelemList displayed(uint8_t flags, int32_t id, uint8_t param = 0);
// The same model with main-screen items over three pages (timers, a telemetry value, fixed tiles,
// a double tile and the terminal-device box): the fixture of the main-screen tests.
bool writeMainScreenModel(const QString& folder);

// Hands the next modal widget of type T to `answer` as soon as it shows, and again while it stays
// up, so an answer the widget ignored does not leave the caller waiting for ever. The watch ends
// once the widget has gone, and goes with `owner` (the window), so one left waiting cannot answer
// a later window's dialog.
template<class T> void answerNextModalWidget(QObject* owner, const std::function<void(T*)>& answer)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        answer(modal);
        if (QApplication::activeModalWidget() != modal) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Answers the next modal file dialog: selects `path` and accepts, or cancels when it is empty.
void answerNextFileDialog(QObject* owner, const QString& path);

class HostDriver {
public:
    // Prepares the temporary configuration home (and an offscreen application when none
    // exists); the window is built by start().
    HostDriver();
    // finish(), then restores the working directory and XDG_CONFIG_HOME.
    ~HostDriver();
    HostDriver(const HostDriver&) = delete;
    HostDriver& operator=(const HostDriver&) = delete;

    // The temporary configuration home and the user-data folder inside it.
    QString configHome() const { return home.path(); }
    QString userFolder() const;

    // Copies the files and folders of `folder` into the user-data folder (before start()); false
    // when something could not be copied.
    bool seed(const QString& folder);
    // Copies the user-data folder, as it stands, to `folder` (created; what it held is replaced).
    bool keep(const QString& folder) const;
    // Prepares the user-data folder as the window does, holding its lock until the next call or
    // the driver's end; the window's result code.
    int prepareFolder();
    // The screen the firmware shows after the boot form, in place of the main screen; before
    // start().
    void setMainScreen(MainScreenFactory factory) { mainScreen = factory; }

    // Runs the firmware on emulated time (before start()): its clock advances only by its own
    // pauses, and only as far as advance() allows; keys, waits and scripts then need advance()
    // to make the firmware move.
    void setEmulatedTime(bool on) { emulatedTime = on; }
    // With emulated time and a test device on the serial line that counts, in the 4-byte file at
    // `path`, the link's writes it has taken and answered (PtyDevice::shareProgress): each pause
    // of the firmware first waits, in real time, until the device has caught up with the link's
    // writes (at most LINE_PEER_WAIT_MS, after which a device that stays behind is no longer
    // waited for). The firmware's answer time-outs then count its own clock, never how late a
    // loaded test process answers. Before start(); false when the file cannot be mapped.
    bool followLinePeer(const QString& path);
    static constexpr int LINE_PEER_WAIT_MS = 5000;
    // Lets the firmware's clock run ms further and waits (the event loop running) until it has
    // got there, at most timeoutMs of real time; false on the time-out or without emulated time.
    bool advance(uint32_t ms, int timeoutMs = 60000);
    // The firmware's emulated clock.
    uint32_t emulatedNow() const;

    // Builds the window (which prepares the folder); the firmware starts on the first tick.
    MainWindow& start();
    // Quits like "Close immediately": the window's destructor switches off and joins the
    // firmware thread. The user-data folder stays until the driver goes.
    void finish();
    MainWindow& window() { return *mainWindow; }
    bool started() const { return mainWindow != nullptr; }

    // Runs the event loop for ms milliseconds: of real time, or of the firmware's clock with
    // emulated time.
    void wait(int ms);
    // Runs the event loop until done() or timeoutMs pass (of the firmware's clock with emulated
    // time, which it moves on); true when done() held.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Lays the shown windows out at the sizes they have now (after a resize, say).
    static void settleLayouts();

    // Keys through the window's handlers. Names: Enter, Esc, Menu (Space), Up, Down, Left, Right,
    // 1..5, A..J; "Shift+A" moves a switch left.
    bool press(const QString& key, bool autoRepeat = false);
    bool release(const QString& key, bool autoRepeat = false);
    // Press, hold for ms and until the firmware has read the key, release, and wait until it has
    // read the release.
    bool key(const QString& key, int holdMs = 100);
    // Keys by the letters of a harness key script (keyschedule.h), one `key` each; false on a
    // letter that names no key.
    bool keyLetters(const QString& letters);
    // An on-screen push button by object name, held as a key.
    bool button(const QString& objectName, int holdMs = 100);
    // A slider by object name, moved as the mouse would.
    bool slider(const QString& objectName, int value);
    // A switch widget "Sa".."Sj" to a slider position (-1, 0, 1); false while it is disabled.
    bool setSwitch(const QString& name, int position);

    // The LCD as the window shows it (the published layer), 480 x 480.
    QImage frame();
    bool saveFrame(const QString& path);
    // The channel outputs of the last model cycle, one decimal value a line.
    bool saveOutputs(const QString& path);
    // The Lua console ring as the firmware last published it, oldest line first, one
    // "kind<TAB>text" line each (kind 1 an error line); and the log pane's text.
    bool saveConsole(const QString& path);
    bool saveLog(const QString& path);
    static bool saveText(const QString& path, const QByteArray& text);

    // Runs a script of statements separated by ';' or line breaks:
    //   key NAME [MS] | press NAME | release NAME | button NAME [MS] | wait MS |
    //   keys "LETTERS" (keys as the harness's scripts write them, each held 40 ms: E Enter, H Enter
    //   held 1500 ms, U Up, D Down, M Menu, X Esc, 1..5 the soft keys; blanks group them) |
    //   slider NAME VALUE | switch NAME POSITION | png PATH |
    //   outputs PATH (the channel outputs of the last model cycle, one a line) |
    //   statusbar PATH (the window's status bar text) |
    //   devices PATH (the device list as the link step last published it, one entry a line: id,
    //   state, hw, protocol, extension ports, parent, port, version, features and the quoted name) |
    //   ready MS (waits at most MS for a test screen to be drawn) |
    //   off MS (waits at most MS for the firmware to end, as after a power-off and its saves) |
    //   (with emulated time, waits, key holds, ready and off count the firmware's clock, which
    //   they move on, so a loaded machine only makes a script slower, never different)
    //   running (fails once the firmware has ended) |
    //   telemetry HEX... (one packet for the radio link, bytes in hex, blanks allowed) |
    //   receiver ID (receiver 1 reports its id, decimal or 0x hex) |
    //   open [PATH] (the window's next "Open json model file" dialog answers PATH, relative to the
    //   user-data folder, or is cancelled without one) |
    //   audiotest PATH (the window's audio tester, opened from the Tools menu once, runs one pass
    //   over PATH, relative to the user-data folder, its file chooser answering PATH; the firmware
    //   stands still meanwhile, so the pass ends between two of its steps) |
    //   mkdir PATH (a folder in the user-data folder; "%PID%" in PATH is this process's id, as in the
    //   temporary file names of the safe saves) |
    //   remove PATH (deletes a file of the user-data folder, as a user would while it runs) |
    //   axis N VALUE (the attached virtual joystick's axis N to -32768..32767) | unplug (detaches it) |
    //   monitor (prints the status bar's link monitor tooltip, the link's visible state)
    // The error text names the first statement that failed; empty on success.
    QString runScript(const QString& script);

    // A virtual joystick of this name and axis count, attached before start() so the link finds
    // it on its first look; false when SDL cannot make one.
    bool attachJoystick(const QString& name, int axes);

    // One pass of the window's audio tester over `path` (the tester opened from the Tools menu
    // when none is open yet); false without a window or a tester.
    bool audioTest(const QString& path);

private:
    bool printMonitor();
    // Runs the event loop for at least ms and until the firmware has run two loop passes (or
    // has stopped).
    void waitForFirmware(int minimumMs);
    // Runs until done() holds, for at most ms of the firmware's clock (emulated time) or of real
    // time; true when done() held.
    bool runUntil(const std::function<bool()>& done, int ms);
    // The event loop for ms milliseconds of real time; until done() or timeoutMs of real time.
    void processEvents(int ms);
    bool waitInRealTime(const std::function<bool()>& done, int timeoutMs);

    QTemporaryDir home;
    QByteArray previousHome;
    bool hadHome = false;
    QString previousDir;
    std::unique_ptr<QLockFile> folderLock;
    MainWindow* mainWindow = nullptr;
    MainScreenFactory mainScreen = nullptr;
    bool emulatedTime = false;
    std::unique_ptr<VirtualJoystick> joystick;
};
