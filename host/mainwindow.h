#pragma once
// The emulator's main window: the LCD, the transmitter's keys, sliders and switches, the
// menus and the Lua log pane. It owns the 20 ms GUI tick and the firmware thread.

#include "qtapplication.h"  // first: keeps X11's Display typedef out of the firmware's way

#include <QList>
#include <QMainWindow>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "gui/bformcomponent.h"

class Display;
class DisplayDriver;
class FormManager;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QKeyEvent;
class QLockFile;
class QSlider;
class QTimer;
class SxControl;

namespace Ui {
class MainWindow;
}

class Form;

// Makes the screen the firmware thread shows after the boot form.
using MainScreenFactory = Form* (*)();

// Asks the user for a file: a name to open, or with `save` one to write. Empty when cancelled.
using FileChooser
    = std::function<QString(QWidget* parent, const QString& caption, const QString& filter, bool save)>;
// The window's choosers go through `chooser`; an empty one restores Qt's file dialog. Tests under
// the thread checker answer here: Qt's dialog lists folders on a thread of Qt's own whose
// hand-offs the checker cannot see.
void setFileChooser(FileChooser chooser);
// Asks through the window's chooser (Qt's file dialog unless replaced); the desktop tools ask here.
QString chooseFile(QWidget* parent, const QString& caption, const QString& filter, bool save);

// The firmware's thread: boot form, then the main screen until the transmitter turns off.
class MyThread : public QThread {
    Q_OBJECT

public:
    explicit MyThread(Display* display);
    ~MyThread() override;

    // Another main screen (tests show theirs); set before the thread starts.
    void setMainScreenFactory(MainScreenFactory factory) { mainScreen = factory; }

    // True once run() has returned.
    bool hasReturned() const { return returned.load(std::memory_order_acquire); }
    // True once the thread has exited, after Qt's finishing step.
    bool hasExited() const { return exited.load(std::memory_order_acquire); }

    // Waits until the thread has exited, Qt's own finishing step included. wait() alone returns
    // under a lock of Qt's that the thread checker cannot see, so the thread's last writes would
    // look unordered with what the caller does next (deleting the thread object).
    void join();

protected:
    void run() override;

private:
    static Form* newMainPage();

    Display* display;
    FormManager* formManager = nullptr;
    MainScreenFactory mainScreen = newMainPage;
    std::atomic<bool> returned{false};
    std::atomic<bool> entered{false};  // run() has begun
    std::atomic<bool> exited{false};   // set at the thread's exit, after Qt's finishing step
};

// Tells when the watched widget's window moved to another screen.
class ScreenChangeFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void screenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Raw position of host input n (sliders P1..P8, switches Sa..Sj, sliders Sk and Sl);
    // called on the firmware thread, so it reads the positions the GUI thread mirrored.
    int getValue(int n);

    // Presses or releases transmitter keys in the shared key mask and shows the mask.
    void setButton(ButtonCode code);
    void clrButton(ButtonCode code);

    // The user-data folder; the firmware's relative paths resolve in it.
    static QString userDataFolder();
    // Makes the folder ready and the current directory: creates it, takes its lock into `lock`
    // (to be kept while the emulator runs), installs the default files when the folder is new or
    // holds a configuration of another version. 0, or the program's exit code when the folder
    // cannot be made or another emulator holds it; a message box has then told the user.
    static int prepareUserDataFolder(std::unique_ptr<QLockFile>& lock);
    // Starts the file work of prepareUserDataFolder on a thread of its own, so that it runs while
    // the application object is made (no Qt application is needed for it); the next
    // prepareUserDataFolder waits for it and takes its result.
    static void startUserDataFolder();
    // Copies `source` to `destination` (owner read and write) through a temporary file and one
    // rename, so a copy is never seen half-written; an existing file stays unless `overwrite`.
    // True when a file was written. Nothing is synced here: the installer syncs once at its end.
    static bool copyFile(const QString& source, const QString& destination, bool overwrite);
    // The built-in help pages missing from <folder>/Help: copied, owner read and write. A page
    // that exists is never touched, so the user's own pages and edits stay; a deleted one comes
    // back. The number of pages copied.
    static int installHelpPages(const QString& folder);
    // The shipped voice rules and message sounds (./Voice/<lang>), never over a file or a link.
    // The number of files copied.
    static int installVoiceFiles(const QString& folder);

    // 0 when the window can run; otherwise the exit code (the user has been told why).
    int startupError() const { return startupCode; }

    DisplayDriver* lcdWidget() const { return lcd; }
    const QList<SxControl*>& switchWidgets() const { return switches; }
    bool firmwareRunning() const;
    // Gives the switch widgets and sliders the control types the firmware published last; the
    // tick calls it.
    void followControlTypes();
    // Lets go of the keys and momentary switches released before the firmware had read them,
    // once it has; the tick calls it.
    void releaseReadKeys();
    // The firmware thread's run() has returned; its state may be read from here on.
    bool firmwareReturned() const { return thread && thread->hasReturned(); }
    // Starts on the first tick, or earlier through startFirmware.
    MyThread* firmwareThread() const { return thread; }
    // Starts the firmware thread unless it runs already (or the folder was refused). The
    // program calls it before showing the window, so the firmware's own start overlaps the
    // window's; the first tick calls it otherwise.
    void startFirmware();

    // Lines the log pane keeps: an application that prints every step would otherwise fill the
    // pane (and the memory) for as long as the program runs. The oldest lines go first.
    static constexpr int LOG_PANE_LINES = 2000;

public slots:
    void tickEvent();
    void appendLog(const QString& text);

protected:
    // Keys that reach the log pane, which takes the focus when clicked, go to the transmitter.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_pressed();
    void on_pushButton_released();
    void on_pushButton_2_pressed();
    void on_pushButton_2_released();
    void on_pushButton_3_pressed();
    void on_pushButton_3_released();
    void on_pushButton_4_pressed();
    void on_pushButton_4_released();
    void on_pushButton_5_pressed();
    void on_pushButton_5_released();
    void on_pushButton_6_pressed();
    void on_pushButton_6_released();
    void on_pushButton_7_pressed();
    void on_pushButton_7_released();
    void on_pushButton_8_pressed();
    void on_pushButton_8_released();
    void on_pushButton_9_pressed();
    void on_pushButton_9_released();
    void on_pushButton_10_pressed();
    void on_pushButton_10_released();
    void on_pushButton_11_pressed();
    void on_pushButton_11_released();
    void on_pushButton_12_pressed();
    void on_pushButton_12_released();
    void on_pushButton_13_pressed();
    void on_pushButton_13_released();
    void on_pushButton_14_pressed();
    void on_pushButton_14_released();
    void on_pushButton_15_pressed();
    void on_pushButton_15_released();
    void on_pushButton_16_pressed();
    void on_pushButton_16_released();
    void on_pushButton_17_pressed();
    void on_pushButton_17_released();
    void on_pushButton_18_pressed();
    void on_pushButton_18_released();
    void on_pushButton_19_pressed();
    void on_pushButton_19_released();

    void on_chan1Slider_valueChanged(int value);
    void on_chan2Slider_valueChanged(int value);
    void on_chan3Slider_valueChanged(int value);
    void on_chan4Slider_valueChanged(int value);
    void on_chan6Slider_valueChanged(int value);
    void on_toolButton_clicked();
    void on_Chan2Reset_clicked();
    void on_Chan3Reset_clicked();
    void on_Chan4Reset_clicked();

    void on_actionSave_screenshot_triggered();
    void on_actionClose_triggered();
    void on_actionOpen_data_folder_triggered();
    void on_actionAbout_triggered();
    void on_actionLocalization_triggered();
    void on_actionDevice_Localization_triggered();
    void on_actionVoice_Tester_triggered();
    void on_actionBMP_converter_triggered();
    void on_actionFont_converter_triggered();
    void on_actionAudio_tester_triggered();
    void on_actionExpression_evaluator_triggered();
    void on_actionTests_triggered();
    void on_btnReload_clicked();
    void on_pushButton_20_clicked();

private:
    void fitDisplay();
    // The slider of host input n, null for the switches and inputs without one.
    QSlider* positionSlider(int n) const;
    void mirrorPositions();
    void showButtonStates(bool withTerminalKeys);

    Ui::MainWindow* ui;
    QTimer* tickTimer = nullptr;
    // Keys held through the keyboard, and the firmware clock's time of the last key press: a
    // window that loses the focus gets no release, so the tick lets go of them after a while. Push
    // buttons always get their release and are not watched.
    uint32_t keyboardKeys = 0;
    // The transmitter key each held keyboard key pressed, by the key's scan code: a key let go
    // after Shift went down names its shifted sign (the digit 1 comes back as "!"), and would
    // leave its transmitter key held.
    struct HeldKey {
        quint32 scanCode;
        ButtonCode code;
    };
    QList<HeldKey> heldKeys;
    void rememberKey(const QKeyEvent* event, ButtonCode code);
    ButtonCode releasedKey(const QKeyEvent* event);
    // The tick's pace: fine while a keyboard key is held, for its watch; slow otherwise.
    void paceTick();
    uint32_t lastKeyPress = 0;
    // Keys let go before the firmware had read their press stay in the mask until it has (a tap
    // whose press and release came between two of its reads was lost); the tick lets go of them.
    uint32_t pendingReleases = 0;
    uint32_t pressPauses = 0;  // the firmware's pause count at the last press
    // Momentary switches (bit i: switch i) held down through their keys, which the key watch lets
    // go of like keyboardKeys, and those let go before the firmware had read them.
    uint16_t keyboardSwitches = 0;
    uint16_t pendingSwitchReleases = 0;
    void releaseSwitches(uint16_t which);
    bool firmwareReadPresses() const;
    Display* display = nullptr;
    DisplayDriver* lcd = nullptr;
    MyThread* thread = nullptr;
    QList<SxControl*> switches;
    QGraphicsProxyWidget* lcdProxy = nullptr;
    bool firstTick = true;
    bool askingForFile = false;             // the tick's file dialog is open
    std::unique_ptr<QLockFile> folderLock;  // held until the window is gone
    int startupCode = 0;
};

// The one main window, set by main before the event loop starts.
extern MainWindow* window;

// The program after its application object: the window over the user-data folder and the event
// loop. The exit code; non-zero without a folder of its own.
int runEmulator();

// Number formatting never uses a national decimal separator, neither the toolkit's nor the C
// library's. Qt's default locale is not guarded against threads that read it, so this comes before
// the host starts its first thread (startUserDataFolder calls it); a later call with the C locale
// in place changes nothing of it. The application object sets the C library's from the desktop,
// so runEmulator calls this again after it is made, before the firmware's thread starts.
void useCNumberFormat();

// SIGTERM, SIGINT and SIGHUP (unless ignored) become the firmware's power-off with its saves,
// after which the window ends the program with exit code 0, or a failure when the saves failed
// (runEmulator installs them; so does the headless driver).
void installQuitSignals();
