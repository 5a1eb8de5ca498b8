#include "mainwindow.h"  // first: it takes Qt's application header before the firmware's Display

#include "devicesimulate.h"
#include "helpwindow.h"
#include "logpane.h"
#include "serialmonitor.h"
#include "startuptrace.h"
#include "sxcontrol.h"
#include "ui_mainwindow.h"

#include "../tools/audiotester.h"
#include "../tools/expressiontester.h"
#include "../tools/fontconverter.h"
#include "../tools/imageconverter.h"
#include "../tools/localeconverter.h"
#include "../tools/localedevconverter.h"
#include "../tools/test.h"
#include "../tools/toolfiles.h"
#include "../tools/voicetester.h"

#include "forms/formheader.h"
#include "forms/formload.h"
#include "forms/formmainpage.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "platform/hostfiles.h"
#include "platform/hostlog.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/resultcode.h"
#include "runtime/sdram_allocator.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <clocale>
#include <csignal>

MainWindow* window = nullptr;

namespace {

void onQuitSignal(int)
{
    hostQuitRequest.store(true, std::memory_order_relaxed);
}

}  // namespace

void installQuitSignals()
{
    static_assert(std::atomic<bool>::is_always_lock_free, "stored from a signal handler");
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A closed terminal or a dropped session hangs the program up; left to its default, that
    // ended it at once with the session's changes unsaved. Started under nohup, it is ignored
    // and stays so.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

void useCNumberFormat()
{
    if (QLocale() != QLocale::c())
        QLocale::setDefault(QLocale::c());
    // The application object sets the C library's locale from the desktop's language, whose
    // decimal comma would reach the firmware's printf and strtod: Lua's numbers, the screens'
    // texts and what the files store.
    std::setlocale(LC_NUMERIC, "C");
}

int runEmulator()
{
    installQuitSignals();
    useCNumberFormat();
    MainWindow mainWindow;
    traceStartupStep("window");
    if (const int refused = mainWindow.startupError())
        return refused;
    mainWindow.setWindowTitle(QStringLiteral("Orva TA/TB-24II Emulator"));
    window = &mainWindow;
    mainWindow.startFirmware();
    mainWindow.show();
    traceStartupStep("shown");
    return QApplication::exec();
}

namespace {

// The window's tick: the first starts the firmware, and while a keyboard key is held its watch
// runs on it. Otherwise it can be slow: new frames wake the LCD by themselves, and what is left
// (the firmware's end, its control types and file requests) can wait that long.
constexpr int TICK_MS = 20;
constexpr int HOUSEKEEPING_MS = 100;
constexpr uint32_t KEY_RELEASE_MS = 1000;  // a keyboard key without a release event is let go after this
constexpr int STATUS_MS = 3000;
constexpr unsigned long CLOSE_POWER_MS = 300;

// The exit code once the firmware has ended: a failure, told on the console, when the saves of a
// quit from the desktop failed, since no screen is left to show it.
int endOfQuit()
{
    const int saved = hostQuitSaveResult.load(std::memory_order_relaxed);
    if (saved == 0)
        return 0;
    qWarning().noquote() << Locale::get(resultMessage(saved))->text;
    return EXIT_FAILURE;
}

// The transmitter key of a keyboard key; 0 for keys that press none.
ButtonCode keyCode(const QKeyEvent* event)
{
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        return KEY_MENU;
    case Qt::Key_1:
        return keypad ? KEY_NONE : KEY_1;
    case Qt::Key_2:
        return keypad ? KEY_NONE : KEY_2;
    case Qt::Key_3:
        return keypad ? KEY_NONE : KEY_3;
    case Qt::Key_4:
        return keypad ? KEY_NONE : KEY_4;
    case Qt::Key_5:
        return keypad ? KEY_NONE : KEY_5;
    case Qt::Key_Escape:
    case Qt::Key_Left:
        return KEY_ESC;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        return KEY_ENTER;
    case Qt::Key_Up:
        return KEY_UP;
    case Qt::Key_Down:
        return KEY_DOWN;
    default:
        return KEY_NONE;
    }
}

// Switch widget index of keys A..J, else -1.
int switchIndex(const QKeyEvent* event)
{
    const int key = event->key();
    return key >= Qt::Key_A && key <= Qt::Key_J ? key - Qt::Key_A : -1;
}

// A key the window's handlers give to the transmitter; with Ctrl, Alt or Meta it stays a
// shortcut of the widget that has the focus (Ctrl+C copies from the log pane).
bool isTransmitterKey(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return keyCode(event) != KEY_NONE || switchIndex(event) >= 0;
}

// A tool window without a parent goes with the main window: closing only hides it.
void deleteWithWindow(QObject* window, QWidget* tool)
{
    QObject::connect(window, &QObject::destroyed, tool, [tool] { delete tool; });
}

FileChooser fileChooser;

QString binary(uint32_t value, int digits)
{
    return QString::number(value, 2).rightJustified(digits, QLatin1Char('0'));
}

}  // namespace

void setFileChooser(FileChooser chooser)
{
    fileChooser = std::move(chooser);
}

namespace {

// How often an open file dialog looks for Ctrl+C, a TERM or a hang-up.
constexpr int DIALOG_QUIT_POLL_MS = 100;

// Qt's file dialog, cancelled when the desktop ends the program: the firmware then switches off
// without its answer, and the tick that asked could not end the program while it stayed open.
QString askWithDialog(QWidget* parent, const QString& caption, const QString& filter, bool save)
{
    QFileDialog dialog(parent, caption, save ? QString() : QDir::currentPath(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, &dialog, [&dialog] {
        if (hostQuitRequested())
            dialog.reject();
    });
    quit.start(DIALOG_QUIT_POLL_MS);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString chooseFile(QWidget* parent, const QString& caption, const QString& filter, bool save)
{
    // A copy: a chooser may replace itself while it answers.
    if (FileChooser chooser = fileChooser)
        return chooser(parent, caption, filter, save);
    return askWithDialog(parent, caption, filter, save);
}

// ---- the firmware thread --------------------------------------------------------------------

namespace {

// Raises its thread's exit flag from the thread's C++ clean-up, which runs after the QThread's
// own finishing step has woken its waiters and emitted finished().
class ThreadExitMark {
public:
    void arm(std::atomic<bool>* exited) { flag = exited; }
    ~ThreadExitMark()
    {
        if (flag)
            flag->store(true, std::memory_order_release);
    }

private:
    std::atomic<bool>* flag = nullptr;
};

thread_local ThreadExitMark threadExitMark;

}  // namespace

MyThread::MyThread(Display* display) : display(display)
{
}

void MyThread::join()
{
    wait();
    // After wait() the thread either never ran or has left run(); its exit follows at once.
    if (!entered.load(std::memory_order_acquire))
        return;
    while (!exited.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
}

MyThread::~MyThread() = default;

void MyThread::run()
{
    threadExitMark.arm(&exited);
    entered.store(true, std::memory_order_release);
    // The link, with its port, belongs to this thread.
    auto* link = new DeviceSimulate();
    formManager = FormManager::instance(display);
    formManager->setHeader(new FormHeader());
    formManager->addForm(new FormLoad(), true);
    // Returns only once the transmitter is switched off.
    formManager->addForm(mainScreen(), true);
    // Every modal loop has returned; the forms still stacked and the header go with the thread,
    // so nothing of the firmware's screens outlives it.
    while (formVec.count > 0)
        formManager->removeForm();
    Form* installedHeader = formManager->getHeader();
    formManager->setHeader(nullptr);
    delete installedHeader;
    delete link;
    returned.store(true, std::memory_order_release);
}

Form* MyThread::newMainPage()
{
    return new FormMainPage();
}

bool ScreenChangeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        emit screenChanged();
    return QObject::eventFilter(watched, event);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // The large-buffer heap comes first: firmware objects allocate from it. It is made once per
    // process, since pictures and fonts keep their buffers in it.
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);

    // The first Font starts FreeType and its caches; that has to happen here, on the GUI thread.
    {
        Font first(Font::getFont(1));
    }

    ui->setupUi(this);
    traceStartupStep("widgets");

    auto* scene = new QGraphicsScene(this);
    auto* filter = new ScreenChangeFilter(this);
    display = new Display();
    lcd = new DisplayDriver(nullptr);
    lcd->setFixedSize(DisplayDriver::WIDTH, DisplayDriver::HEIGHT);
    traceFirstFrame(lcd);

    ui->graphicsView->setScene(scene);
    ui->graphicsView->installEventFilter(filter);
    ui->graphicsView->setFixedSize(lcd->size());
    lcdProxy = scene->addWidget(lcd);
    fitDisplay();
    connect(filter, &ScreenChangeFilter::screenChanged, this, &MainWindow::fitDisplay);

    for (char letter = 'a'; letter <= 'j'; ++letter) {
        auto* sx = new SxControl(QStringLiteral("S") + QLatin1Char(letter), this);
        switches.append(sx);
        ui->horizontalLayoutA->addWidget(sx);
    }

    startupCode = prepareUserDataFolder(folderLock);

    tickTimer = new QTimer(this);
    tickTimer->setObjectName(QStringLiteral("tickTimer"));
    thread = new MyThread(display);
    connect(tickTimer, &QTimer::timeout, this, &MainWindow::tickEvent);
    // Without its folder the firmware never starts: it would write wherever the program was started.
    if (startupCode == 0)
        tickTimer->start(TICK_MS);

    statusBar()->addPermanentWidget(new SerialMonitor(this));

    // The firmware reads the controls through the position table, never the widgets.
    for (int n = 0; n < HOST_POSITION_COUNT; ++n) {
        if (QSlider* slider = positionSlider(n))
            connect(slider, &QSlider::valueChanged, this, [n](int v) { setHostPosition(n, int16_t(v)); });
    }
    for (int i = 0; i < switches.size(); ++i) {
        SxControl* sx = switches[i];
        connect(sx, &SxControl::positionChanged, this,
                [sx, i] { setHostPosition(HOST_FIRST_SWITCH + i, int16_t(sx->getPos())); });
    }
    mirrorPositions();

    // A click gives the log pane the focus; the transmitter's keys must still reach the LCD.
    ui->dbgText->installEventFilter(this);
    // A bounded pane, which also keeps no undo history of the inserted text.
    ui->dbgText->document()->setMaximumBlockCount(LOG_PANE_LINES);
    // Printed Lua text reaches the log pane through queued calls of appendLog.
    hostSetLogWindow(this);

    lcd->setFocus();
    setMaximumSize(minimumSizeHint());
}

MainWindow::~MainWindow()
{
    config.setTurnOff();
    // Returns at once when the thread never started or has ended.
    thread->join();
    hostSetLogWindow(nullptr);
    delete thread;
    delete display;
    // The scene's proxy owns the LCD widget and deletes it with the scene.
    delete ui;
    switches.clear();
    resetHostPositions();
    if (::window == this)
        ::window = nullptr;
}

void MainWindow::fitDisplay()
{
    // One LCD pixel on one physical pixel, whatever the desktop scaling.
    lcdProxy->setScale(1.0 / devicePixelRatioF());
    ui->graphicsView->scene()->setSceneRect(lcdProxy->sceneBoundingRect());
}

QSlider* MainWindow::positionSlider(int n) const
{
    QSlider* const sliders[] = {ui->chan1Slider, ui->chan2Slider, ui->chan4Slider, ui->chan3Slider,
                                ui->chan5Slider, ui->chan6Slider, ui->chan7Slider, ui->chan8Slider};
    if (n >= 0 && n < 8)
        return sliders[n];
    if (n == 18)
        return ui->skSlider;
    return n == 19 ? ui->slSlider : nullptr;
}

void MainWindow::mirrorPositions()
{
    for (int n = 0; n < HOST_POSITION_COUNT; ++n) {
        if (QSlider* slider = positionSlider(n))
            setHostPosition(n, int16_t(slider->value()));
    }
    for (int i = 0; i < switches.size(); ++i)
        setHostPosition(HOST_FIRST_SWITCH + i, int16_t(switches[i]->getPos()));
}

void MainWindow::followControlTypes()
{
    for (int i = 0; i < switches.size() && i < HOST_SWITCH_COUNT; ++i)
        switches[i]->setType(
            ControlType(hostControlTypes[HOST_FIRST_SWITCH + i].load(std::memory_order_relaxed)));
    // A slider stands for a control this transmitter may not have.
    for (int n = 0; n < HOST_POSITION_COUNT; ++n) {
        if (QSlider* slider = positionSlider(n))
            slider->setEnabled(hostControlTypes[n].load(std::memory_order_relaxed) != CONTROL_ABSENT);
    }
}

bool MainWindow::firmwareRunning() const
{
    return thread && thread->isRunning();
}

int MainWindow::getValue(int n)
{
    return getHostPosition(n);
}

// ---- the GUI tick --------------------------------------------------------------------------

void MainWindow::tickEvent()
{
    if (firstTick) {
        startFirmware();
    } else if (thread->hasExited()) {
        // The transmitter switched itself off: the program ends with it. The tick asks, rather
        // than a queued finished() signal, so that nothing of the ended thread is handed over
        // through Qt's event queue, whose lock the thread checker cannot see.
        tickTimer->stop();
        thread->join();
        config.setTurnOff();
        QCoreApplication::exit(endOfQuit());
        return;
    }

    followControlTypes();
    lcd->updateOnNewFrame();
    releaseReadKeys();

    // On the firmware's clock, which a test's emulated time also drives, so a slow machine
    // cannot cut a hold short.
    if ((keyboardKeys || keyboardSwitches) && txTimeReached(txGetTime(), lastKeyPress + KEY_RELEASE_MS)) {
        buttonStates.fetch_and(~keyboardKeys);
        keyboardKeys = 0;
        heldKeys.clear();
        releaseSwitches(keyboardSwitches);
        keyboardSwitches = 0;
    }
    paceTick();

    // A tick inside the open dialog's loop (Qt takes the timer that paceTick restarted for a new
    // one) would open a second dialog over it for the same request.
    if (!fileOpenRequest.load(std::memory_order_acquire) || askingForFile)
        return;
    askingForFile = true;
    fileName
        = chooseFile(nullptr, tr("Open json model file"), tr("Json files (*.jsn);;All files(*.*)"), false);
    askingForFile = false;
    buttonStates.store(0);
    pendingReleases = 0;
    fileOpenRequest.store(false, std::memory_order_release);
}

void MainWindow::startFirmware()
{
    if (!firstTick || startupCode != 0)
        return;
    firstTick = false;
    thread->start(QThread::InheritPriority);
}

void MainWindow::paceTick()
{
    const bool watching = keyboardKeys || keyboardSwitches || pendingReleases || pendingSwitchReleases;
    const int interval = watching ? TICK_MS : HOUSEKEEPING_MS;
    if (tickTimer->interval() != interval)
        tickTimer->setInterval(interval);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (config.isTurningOff()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The firmware decides: a press of its power key normally offers to switch off.
    setButton(KEY_POWER);
    QThread::msleep(CLOSE_POWER_MS);
    clrButton(KEY_POWER);
    event->ignore();
}

// ---- keys ----------------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != ui->dbgText || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isTransmitterKey(key))
        return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::KeyPress)
        keyPressEvent(key);
    else
        keyReleaseEvent(key);
    return true;
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    lastKeyPress = txGetTime();
    if (event->isAutoRepeat())
        return;
    if (const ButtonCode code = keyCode(event)) {
        keyboardKeys |= code;
        rememberKey(event, code);
        setButton(code);
        paceTick();
        return;
    }
    const int index = switchIndex(event);
    if (index < 0 || index >= switches.size())
        return;
    SxControl* sx = switches[index];
    sx->move(!(event->modifiers() & Qt::ShiftModifier));
    if (sx->type() == CONTROL_BUTTON && sx->getPos() > 0) {
        const uint16_t bit = uint16_t(1u << index);
        keyboardSwitches |= bit;
        pendingSwitchReleases &= ~bit;
        pressPauses = txPauseCount();  // after the position went in
        paceTick();
    }
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    if (const ButtonCode code = releasedKey(event)) {
        keyboardKeys &= ~uint32_t(code);
        clrButton(code);
        return;
    }
    const int index = switchIndex(event);
    if (index < 0 || index >= switches.size())
        return;
    const uint16_t bit = uint16_t(1u << index);
    keyboardSwitches &= ~bit;
    if (firmwareReadPresses()) {
        switches[index]->release();
    } else {
        pendingSwitchReleases |= bit;
        paceTick();
    }
}

// Without a scan code (a key a program made) the key's own name is all there is.
void MainWindow::rememberKey(const QKeyEvent* event, ButtonCode code)
{
    const quint32 scanCode = event->nativeScanCode();
    if (scanCode == 0)
        return;
    heldKeys.removeIf([scanCode](const HeldKey& key) { return key.scanCode == scanCode; });
    heldKeys.append({scanCode, code});
}

ButtonCode MainWindow::releasedKey(const QKeyEvent* event)
{
    const quint32 scanCode = event->nativeScanCode();
    for (qsizetype i = 0; scanCode != 0 && i < heldKeys.size(); ++i) {
        if (heldKeys[i].scanCode == scanCode)
            return heldKeys.takeAt(i).code;
    }
    return keyCode(event);
}

void MainWindow::setButton(ButtonCode code)
{
    buttonStates.fetch_or(code);
    pressPauses = txPauseCount();  // after the press went in
    pendingReleases &= ~uint32_t(code);
    showButtonStates(false);
}

void MainWindow::clrButton(ButtonCode code)
{
    if (firmwareReadPresses()) {
        buttonStates.fetch_and(~code);
    } else {
        pendingReleases |= code;
        paceTick();
    }
    showButtonStates(true);
}

bool MainWindow::firmwareReadPresses() const
{
    // A firmware that does not run reads nothing, now or later.
    return !firmwareRunning() || firmwareReturned() || txPauseCount() - pressPauses >= 2;
}

void MainWindow::releaseReadKeys()
{
    if ((pendingReleases || pendingSwitchReleases) && firmwareReadPresses()) {
        buttonStates.fetch_and(~pendingReleases);
        pendingReleases = 0;
        releaseSwitches(pendingSwitchReleases);
        pendingSwitchReleases = 0;
    }
}

void MainWindow::releaseSwitches(uint16_t which)
{
    for (int i = 0; i < switches.size(); ++i) {
        if (which & (1u << i))
            switches[i]->release();
    }
}

void MainWindow::showButtonStates(bool withTerminalKeys)
{
    // The keys the user holds: one let go is shown so at once, whether or not the firmware has read it.
    QString text = QStringLiteral("Buttons: ") + binary(buttonStates.load() & ~pendingReleases, 20);
    if (withTerminalKeys)
        text += QStringLiteral(", VD Buttons: ") + binary(VDButtons.load(), 8);
    statusBar()->showMessage(text, STATUS_MS);
}

// ---- push buttons, sliders -----------------------------------------------------------------

void MainWindow::on_pushButton_clicked()
{
}
void MainWindow::on_pushButton_pressed()
{
    setButton(KEY_1);
}
void MainWindow::on_pushButton_released()
{
    clrButton(KEY_1);
}
void MainWindow::on_pushButton_2_pressed()
{
    setButton(KEY_2);
}
void MainWindow::on_pushButton_2_released()
{
    clrButton(KEY_2);
}
void MainWindow::on_pushButton_3_pressed()
{
    setButton(KEY_3);
}
void MainWindow::on_pushButton_3_released()
{
    clrButton(KEY_3);
}
void MainWindow::on_pushButton_4_pressed()
{
    setButton(KEY_4);
}
void MainWindow::on_pushButton_4_released()
{
    clrButton(KEY_4);
}
void MainWindow::on_pushButton_5_pressed()
{
    setButton(KEY_5);
}
void MainWindow::on_pushButton_5_released()
{
    clrButton(KEY_5);
}
void MainWindow::on_pushButton_6_pressed()
{
    setButton(KEY_POWER);
}
void MainWindow::on_pushButton_6_released()
{
    clrButton(KEY_POWER);
}
void MainWindow::on_pushButton_19_pressed()
{
    setButton(KEY_MENU);
}
void MainWindow::on_pushButton_19_released()
{
    clrButton(KEY_MENU);
}
void MainWindow::on_pushButton_7_pressed()
{
    setButton(KEY_DOWN);
}  // "<< left" turns the selector down
void MainWindow::on_pushButton_7_released()
{
    clrButton(KEY_DOWN);
}
void MainWindow::on_pushButton_9_pressed()
{
    setButton(KEY_ENTER);
}
void MainWindow::on_pushButton_9_released()
{
    clrButton(KEY_ENTER);
}
void MainWindow::on_pushButton_8_pressed()
{
    setButton(KEY_UP);
}
void MainWindow::on_pushButton_8_released()
{
    clrButton(KEY_UP);
}
void MainWindow::on_pushButton_10_pressed()
{
    setButton(KEY_ESC);
}
void MainWindow::on_pushButton_10_released()
{
    clrButton(KEY_ESC);
}
void MainWindow::on_pushButton_13_pressed()
{
    setButton(KEY_TRIM1_UP);
}
void MainWindow::on_pushButton_13_released()
{
    clrButton(KEY_TRIM1_UP);
}
void MainWindow::on_pushButton_12_pressed()
{
    setButton(KEY_TRIM1_DOWN);
}
void MainWindow::on_pushButton_12_released()
{
    clrButton(KEY_TRIM1_DOWN);
}
void MainWindow::on_pushButton_11_pressed()
{
    setButton(KEY_TRIM2_UP);
}
void MainWindow::on_pushButton_11_released()
{
    clrButton(KEY_TRIM2_UP);
}
void MainWindow::on_pushButton_14_pressed()
{
    setButton(KEY_TRIM2_DOWN);
}
void MainWindow::on_pushButton_14_released()
{
    clrButton(KEY_TRIM2_DOWN);
}
void MainWindow::on_pushButton_17_pressed()
{
    setButton(KEY_TRIM3_UP);
}
void MainWindow::on_pushButton_17_released()
{
    clrButton(KEY_TRIM3_UP);
}
void MainWindow::on_pushButton_16_pressed()
{
    setButton(KEY_TRIM3_DOWN);
}
void MainWindow::on_pushButton_16_released()
{
    clrButton(KEY_TRIM3_DOWN);
}
void MainWindow::on_pushButton_15_pressed()
{
    setButton(KEY_TRIM4_UP);
}
void MainWindow::on_pushButton_15_released()
{
    clrButton(KEY_TRIM4_UP);
}
void MainWindow::on_pushButton_18_pressed()
{
    setButton(KEY_TRIM4_DOWN);
}
void MainWindow::on_pushButton_18_released()
{
    clrButton(KEY_TRIM4_DOWN);
}

void MainWindow::on_chan1Slider_valueChanged(int value)
{
    ui->Chan1LBL->setText(QString::number(value));
}
void MainWindow::on_chan2Slider_valueChanged(int value)
{
    ui->Chan2LBL->setText(QString::number(value));
}
void MainWindow::on_chan3Slider_valueChanged(int value)
{
    ui->Chan3LBL->setText(QString::number(value));
}
void MainWindow::on_chan4Slider_valueChanged(int value)
{
    ui->Chan4LBL->setText(QString::number(value));
}
void MainWindow::on_chan6Slider_valueChanged(int)
{
}
void MainWindow::on_toolButton_clicked()
{
    ui->chan1Slider->setValue(0);
}
void MainWindow::on_Chan2Reset_clicked()
{
    ui->chan2Slider->setValue(0);
}
void MainWindow::on_Chan3Reset_clicked()
{
    ui->chan3Slider->setValue(0);
}
void MainWindow::on_Chan4Reset_clicked()
{
    ui->chan4Slider->setValue(0);
}

// ---- menus, log pane -----------------------------------------------------------------------

void MainWindow::on_actionSave_screenshot_triggered()
{
    QString name = chooseFile(this, tr("Save screenshot"), tr("PNG files (*.png)"), true);
    if (name.isEmpty())
        return;
    // The suffix picks the format: without one nothing would be written.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".png");
    QPixmap pixmap(lcd->size());
    lcd->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Encoded in memory, then written whole or not at all: saved straight to the file, a full
    // disk left a cut-off picture behind and still counted as saved.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    const bool saved = buffer.open(QIODevice::WriteOnly) && pixmap.save(&buffer, format.constData())
        && saveToolFile(name, encoded) == 0;
    if (!saved) {
        QMessageBox::warning(
            this, tr("Save screenshot"),
            tr("The screenshot could not be saved as %1.").arg(QDir::toNativeSeparators(name)));
    }
}

void MainWindow::on_actionClose_triggered()
{
    // exit, not quit: quit first asks every window to close, and this window's close request
    // only presses the power key.
    QCoreApplication::exit(0);
}

void MainWindow::on_actionOpen_data_folder_triggered()
{
    const QString folder = userDataFolder();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return;
    // No file manager to hand it to: the user can still go there.
    QMessageBox::information(this, tr("Open data folder"),
                             tr("The user data folder is:\n%1").arg(QDir::toNativeSeparators(folder)));
}

void MainWindow::on_actionAbout_triggered()
{
    auto* about = new HelpWindow(nullptr);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

void MainWindow::on_actionLocalization_triggered()
{
    auto* tool = new Localeconverter(nullptr);
    deleteWithWindow(this, tool);
    tool->setWindowModality(Qt::ApplicationModal);
    tool->show();
}

void MainWindow::on_actionDevice_Localization_triggered()
{
    auto* tool = new localeDevConverter(nullptr);
    deleteWithWindow(this, tool);
    tool->show();
}

void MainWindow::on_actionVoice_Tester_triggered()
{
    auto* tool = new Voicetester(this);
    tool->show();
}

// Each action makes a new tool window; closing one only hides it.
void MainWindow::on_actionBMP_converter_triggered()
{
    auto* tool = new ImageConverter(this);
    tool->setModal(true);
    tool->show();
}

void MainWindow::on_actionFont_converter_triggered()
{
    auto* tool = new FontConverter(this);
    tool->show();
}

void MainWindow::on_actionAudio_tester_triggered()
{
    auto* tool = new AudioTester(this);
    tool->show();
}

void MainWindow::on_actionExpression_evaluator_triggered()
{
    auto* tool = new ExpressionTester(this);
    tool->show();
}

void MainWindow::on_actionTests_triggered()
{
    Test test;
    test.testString();
    test.testVector();
    test.testComponents();
    // The program ends as at a power-off, once the firmware's saves have run; without a firmware
    // thread there is nothing to save.
    if (firmwareRunning() && !firmwareReturned())
        hostQuitRequest.store(true, std::memory_order_relaxed);
    else
        QCoreApplication::exit(0);
}

void MainWindow::on_btnReload_clicked()
{
    Lua::setReloadRequest();
}

void MainWindow::on_pushButton_20_clicked()
{
    ui->dbgText->clear();
}

void MainWindow::appendLog(const QString& text)
{
    QTextCursor cursor = ui->dbgText->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui->dbgText->setTextCursor(cursor);
    ui->dbgText->insertPlainText(logPaneText(text, cursor.positionInBlock(), LOG_PANE_LINES));
    QScrollBar* bar = ui->dbgText->verticalScrollBar();
    bar->setValue(bar->maximum());
}
