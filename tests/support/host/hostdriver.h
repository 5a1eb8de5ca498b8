#pragma once
// Test-only headless driver: the real window and firmware thread, offscreen, over a temporary
// user-data folder (XDG_CONFIG_HOME points into a fresh temporary folder). Keys go through the
// window's own key handlers into the real key mask; the LCD frame the window shows can be saved
// as PNG.
//
// The firmware runs on a clock of its own: its milliseconds move on only by its own loop pauses
// (each also a short real pause, a quarter of it), so a key held for 60 ms spans three of its
// ticks however busy the machine is. The window itself keeps real time.
//
// Include it before any header that pulls in Qt's application header.

#include "mainwindow.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A whole file's bytes (empty when it cannot be read), and a whole file written (false when it
// could not be), for the checks of host tests.
QByteArray readFileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

class HostDriver {
public:
    // Prepares the temporary configuration home (and an offscreen application when none
    // exists); the window is built by start().
    HostDriver();
    // Quits like "Close immediately": the window's destructor switches off and joins the
    // firmware thread. Restores the working directory and XDG_CONFIG_HOME.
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

    // Builds the window (which prepares the folder); the firmware starts on the first tick.
    MainWindow& start();
    MainWindow& window() { return *mainWindow; }
    bool started() const { return mainWindow != nullptr; }

    // Runs the event loop while the firmware's clock moves on by ms (in real time while no
    // firmware runs); false when the firmware stalled for a minute of real time.
    bool wait(int ms);
    // Runs the event loop for ms milliseconds of real time: for the window's own timing.
    void waitReal(int ms);
    // Runs the event loop until done() or timeoutMs of real time pass; true when done() held.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // The firmware's clock, in milliseconds.
    static uint32_t firmwareTime();

    // Keys through the window's handlers. Names: Enter, Esc, Menu (Space), Up, Down, Left, Right,
    // 1..5, A..J; "Shift+A" moves a switch left.
    bool press(const QString& key, bool autoRepeat = false);
    bool release(const QString& key, bool autoRepeat = false);
    // Press, hold for ms of the firmware's clock, release.
    bool key(const QString& key, int holdMs = 100);
    // An on-screen push button by object name, held for ms of the firmware's clock.
    bool button(const QString& objectName, int holdMs = 100);
    // A slider by object name, moved as the mouse would.
    bool slider(const QString& objectName, int value);
    // A switch widget "Sa".."Sj" to a slider position (-1, 0, 1); false while it is disabled.
    bool setSwitch(const QString& name, int position);

    // The LCD as the window shows it (the published layer), 480 x 480.
    QImage frame();
    bool saveFrame(const QString& path);

    // Runs a script of statements separated by ';' or line breaks (times on the firmware's clock):
    //   key NAME [MS] | press NAME | release NAME | button NAME [MS] | wait MS |
    //   slider NAME VALUE | switch NAME POSITION | png PATH
    // The error text names the first statement that failed; empty on success.
    QString runScript(const QString& script);

private:
    QTemporaryDir home;
    QByteArray previousHome;
    bool hadHome = false;
    QString previousDir;
    std::unique_ptr<QLockFile> folderLock;
    MainWindow* mainWindow = nullptr;
};
