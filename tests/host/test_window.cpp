// The main window offscreen: start of the firmware thread, keys, push buttons, sliders and
// switches, status-bar texts, the file-open hand-off, the log pane, the menus and screenshots.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "filesizelimit.h"
#include "keysampler.h"
#include "logpane.h"

#include "lua/luaengine.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "platform/hostfiles.h"
#include "platform/hostlog.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "sxcontrol.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace test_window {

namespace {

uint32_t mask()
{
    return buttonStates.load();
}

void sendKey(QWidget& w, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&w, &event);
}

// A keyboard key and the transmitter key bit it presses (0: none).
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    uint32_t code;
};

// Presses and lets go of the key at `target`: the mask holds the case's bit in between.
void expectKeyBit(QWidget& target, const KeyCase& c)
{
    SCOPED_TRACE(c.name);
    buttonStates.store(0);
    sendKey(target, QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(mask(), c.code);
    sendKey(target, QEvent::KeyRelease, c.key, c.modifiers);
    EXPECT_EQ(mask(), 0u);
}

QString status(MainWindow& w)
{
    return w.statusBar()->currentMessage();
}

template<class T> void answerNextModal(const std::function<void(T*)>& answer)
{
    answerNextModalWidget<T>(::window, answer);
}

// Answers the next modal file dialog: selects `name` and accepts, or cancels when it is empty.
void answerFileDialog(const QString& name)
{
    answerNextFileDialog(::window, name);
}

// Closes the next message box and keeps its text.
void answerMessageBox(QString* text)
{
    answerNextModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        box->accept();
    });
}

}  // namespace

TEST(HostWindow, FirmwareStartsOnTheFirstTickNotInTheConstructor)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    EXPECT_FALSE(w.firmwareRunning());
    EXPECT_TRUE(driver.waitUntil([&w] { return w.firmwareRunning(); }, 2000));
    EXPECT_EQ(QDir::currentPath(), QDir(driver.userFolder()).canonicalPath());
}

TEST(HostWindow, KeyboardKeysPressAndReleaseTheirBits)
{
    const KeyCase cases[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier, KEY_MENU},
        {"1", Qt::Key_1, Qt::NoModifier, KEY_1},
        {"2", Qt::Key_2, Qt::NoModifier, KEY_2},
        {"3", Qt::Key_3, Qt::NoModifier, KEY_3},
        {"4", Qt::Key_4, Qt::NoModifier, KEY_4},
        {"5", Qt::Key_5, Qt::NoModifier, KEY_5},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, KEY_ESC},
        {"Left", Qt::Key_Left, Qt::NoModifier, KEY_ESC},
        {"Return", Qt::Key_Return, Qt::NoModifier, KEY_ENTER},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, KEY_ENTER},
        {"Right", Qt::Key_Right, Qt::NoModifier, KEY_ENTER},
        {"Up", Qt::Key_Up, Qt::NoModifier, KEY_UP},
        {"Down", Qt::Key_Down, Qt::NoModifier, KEY_DOWN},
        {"keypad 1", Qt::Key_1, Qt::KeypadModifier, 0},
        {"K", Qt::Key_K, Qt::NoModifier, 0},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 0},
    };
    HostDriver driver;
    MainWindow& w = driver.start();  // no event loop runs: the firmware stays off
    for (const KeyCase& c : cases)
        expectKeyBit(w, c);
}

TEST(HostWindow, StatusBarShowsTheMaskAndTheTerminalKeys)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    sendKey(w, QEvent::KeyPress, Qt::Key_1);
    EXPECT_EQ(status(w), "Buttons: 00000000000000000001");
    sendKey(w, QEvent::KeyPress, Qt::Key_2);
    EXPECT_EQ(status(w), "Buttons: 00000000000000000011");
    sendKey(w, QEvent::KeyRelease, Qt::Key_1);
    EXPECT_EQ(mask(), uint32_t(KEY_2));
    EXPECT_EQ(status(w),
              "Buttons: 00000000000000000010, VD Buttons: "
                  + QString::number(VDButtons.load(), 2).rightJustified(8, '0'));
    EXPECT_EQ(status(w).right(8), "11110000");  // all four terminal keys released
    sendKey(w, QEvent::KeyRelease, Qt::Key_2);
}

// The desktop names a key by the modifiers held at each event: the digit 1 pressed alone and let
// go after Shift went down comes back as "!". Its key is let go all the same.
TEST(HostWindow, ADigitLetGoAfterShiftWentDownLetsGoOfItsKey)
{
    HostDriver driver;
    MainWindow& w = driver.start();  // no event loop runs: the firmware stays off
    buttonStates.store(0);
    constexpr quint32 SCAN_CODE_1 = 10;  // the key "1" of a PC keyboard
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, SCAN_CODE_1, '1', 0, "1");
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_EQ(mask(), uint32_t(KEY_1));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, SCAN_CODE_1, '!', 1, "!");
    QCoreApplication::sendEvent(&w, &release);
    EXPECT_EQ(mask(), 0u);
}

TEST(HostWindow, AutoRepeatRestartsTheKeyWatchButChangesNoBit)
{
    HostDriver driver;
    driver.setEmulatedTime(true);  // the watch counts the firmware's clock, however loaded the machine
    MainWindow& w = driver.start();
    sendKey(w, QEvent::KeyPress, Qt::Key_1);
    // A repeated release is not the end of the press.
    sendKey(w, QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, true);
    EXPECT_EQ(mask(), uint32_t(KEY_1));
    // A repeated press of a key not held sets nothing.
    sendKey(w, QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, true);
    EXPECT_EQ(mask(), uint32_t(KEY_1));

    // Held with auto-repeat: each repeat restarts the watch, so the mask stays past 1000 ms.
    driver.wait(600);
    sendKey(w, QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, true);
    driver.wait(600);
    EXPECT_EQ(mask(), uint32_t(KEY_1));
    // No more events (focus lost): 1000 ms after the last one the tick lets go of the key.
    EXPECT_TRUE(driver.waitUntil([] { return mask() == 0; }, 5000));
}

TEST(HostWindow, TheKeyWatchLetsGoOfHeldKeyboardKeysOnly)
{
    HostDriver driver;
    driver.setEmulatedTime(true);
    MainWindow& w = driver.start();
    auto* menu = w.findChild<QAbstractButton*>("pushButton_19");  // not Power: that would switch off
    ASSERT_NE(menu, nullptr);
    // A key pressed and released, then a push button held: the key's watch leaves the button.
    sendKey(w, QEvent::KeyPress, Qt::Key_1);
    sendKey(w, QEvent::KeyRelease, Qt::Key_1);
    emit menu->pressed();
    driver.wait(1500);
    EXPECT_EQ(mask(), uint32_t(KEY_MENU));
    // A key held without its release goes 1000 ms after its press; the button stays.
    sendKey(w, QEvent::KeyPress, Qt::Key_2);
    driver.wait(900);
    EXPECT_EQ(mask(), uint32_t(KEY_2 | KEY_MENU));
    EXPECT_TRUE(driver.waitUntil([] { return mask() == KEY_MENU; }, 5000));
    emit menu->released();
    EXPECT_EQ(mask(), 0u);
}

TEST(HostWindow, MousePressesDoNotRestartTheKeyWatch)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* power = w.findChild<QAbstractButton*>("pushButton_6");
    ASSERT_NE(power, nullptr);
    emit power->pressed();
    driver.wait(1200);  // past the window's 1000 ms key watch
    EXPECT_EQ(mask() & KEY_POWER, uint32_t(KEY_POWER));
    emit power->released();
    EXPECT_EQ(mask(), 0u);
}

// A tap whose press and release come in one turn of the event loop (a busy window, a quick click, a
// tool that types) is held until the firmware has read it: the start-up screen goes on at F5.
TEST(HostWindow, AKeyLetGoBeforeTheFirmwareReadItStillReachesIt)
{
    const std::function<void(MainWindow&)> taps[] = {
        [](MainWindow& w) {
            sendKey(w, QEvent::KeyPress, Qt::Key_5);
            sendKey(w, QEvent::KeyRelease, Qt::Key_5);
        },
        [](MainWindow& w) {
            auto* f5 = w.findChild<QAbstractButton*>("pushButton_5");
            emit f5->pressed();
            emit f5->released();
        },
    };
    for (const auto& tap : taps) {
        HostDriver driver;
        driver.setEmulatedTime(true);  // the firmware moves only when the driver waits
        MainWindow& w = driver.start();
        driver.wait(800);
        const QImage startup = driver.frame();
        tap(w);
        EXPECT_EQ(status(w).left(29), "Buttons: 00000000000000000000");  // let go, as the user sees it
        driver.wait(600);
        EXPECT_NE(driver.frame(), startup);
        // Then let go by the window's tick, which runs on real time.
        EXPECT_TRUE(QTest::qWaitFor([] { return mask() == 0; }, 5000));
    }
}

TEST(HostWindow, PushButtonsPressTheirKeys)
{
    struct Case {
        const char* name;
        const char* text;
        uint32_t code;
    };
    const Case cases[] = {
        {"pushButton", "1", KEY_1},
        {"pushButton_2", "2", KEY_2},
        {"pushButton_3", "3", KEY_3},
        {"pushButton_4", "4", KEY_4},
        {"pushButton_5", "5", KEY_5},
        {"pushButton_6", "Power", KEY_POWER},
        {"pushButton_19", "Menu", KEY_MENU},
        {"pushButton_7", "<< left", KEY_DOWN},
        {"pushButton_9", "Enter", KEY_ENTER},
        {"pushButton_8", "Right>>", KEY_UP},
        {"pushButton_10", "Esc", KEY_ESC},
        {"pushButton_13", "→", KEY_TRIM1_UP},
        {"pushButton_12", "←", KEY_TRIM1_DOWN},
        {"pushButton_11", "↑", KEY_TRIM2_UP},
        {"pushButton_14", "↓", KEY_TRIM2_DOWN},
        {"pushButton_17", "→", KEY_TRIM3_UP},
        {"pushButton_16", "←", KEY_TRIM3_DOWN},
        {"pushButton_15", "↑", KEY_TRIM4_UP},
        {"pushButton_18", "↓", KEY_TRIM4_DOWN},
    };
    HostDriver driver;
    MainWindow& w = driver.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = w.findChild<QAbstractButton*>(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
        emit b->pressed();
        EXPECT_EQ(mask(), c.code);
        emit b->released();
        EXPECT_EQ(mask(), 0u);
    }
}

TEST(HostWindow, NoButtonOrSliderTakesKeyboardFocus)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    int checked = 0;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
        ++checked;
    }
    for (QAbstractSlider* s : w.findChildren<QAbstractSlider*>()) {
        if (qobject_cast<QScrollBar*>(s))
            continue;
        EXPECT_EQ(s->focusPolicy(), Qt::NoFocus) << s->objectName().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 19 + 4 + 2 + 10 + 10);
}

TEST(HostWindow, GetValueReadsTheControlsInTheFirmwaresOrder)
{
    HostDriver driver;
    EXPECT_EQ(getHostPosition(7), 0);  // nothing before the window exists
    MainWindow& w = driver.start();
    struct Case {
        int n;
        int start;
        const char* slider;  // null: not a slider
        int moved;
    };
    const Case cases[] = {
        {0, 0, "chan1Slider", 4096},  {1, 0, "chan2Slider", -4096}, {2, 0, "chan4Slider", 1234},
        {3, 0, "chan3Slider", -1234}, {4, 0, "chan5Slider", 2015},  {5, 0, "chan6Slider", -1000},
        {6, 0, "chan7Slider", 4000},  {7, 500, "chan8Slider", 200}, {8, -4000, nullptr, 0},
        {17, -4000, nullptr, 0},      {18, 0, "skSlider", 3400},    {19, 0, "slSlider", -3600},
        {20, 0, nullptr, 0},          {25, 0, nullptr, 0},          {-1, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(w.getValue(c.n), c.start);
        if (c.slider) {
            ASSERT_TRUE(driver.slider(c.slider, c.moved));
            EXPECT_EQ(w.getValue(c.n), c.moved);
        }
    }
    // Ranges clamp, labels follow, reset buttons centre their stick.
    ASSERT_TRUE(driver.slider("chan1Slider", 9000));
    EXPECT_EQ(w.getValue(0), 4096);
    EXPECT_EQ(w.findChild<QLabel*>("Chan1LBL")->text(), "4096");
    EXPECT_EQ(w.findChild<QLabel*>("Chan3LBL")->text(), "-1234");
    for (const char* reset : {"toolButton", "Chan2Reset", "Chan3Reset", "Chan4Reset"})
        w.findChild<QAbstractButton*>(reset)->click();
    for (int n : {0, 1, 2, 3})
        EXPECT_EQ(w.getValue(n), 0) << n;
    EXPECT_EQ(w.findChild<QLabel*>("Chan4LBL")->text(), "0");
}

TEST(HostWindow, SwitchKeysAndSlidersFollowThePublishedTypes)
{
    HostDriver driver;
    MainWindow& w = driver.start();  // no event loop runs: the firmware stays off and publishes nothing
    SxControl* sa = w.switchWidgets().at(0);
    ASSERT_EQ(w.switchWidgets().size(), 10);
    EXPECT_EQ(w.switchWidgets().at(9)->findChild<QLabel*>()->text(), "Sj");

    // Disabled (no type yet): A moves nothing.
    sendKey(w, QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(sa->slider()->value(), 0);

    hostControlTypes[HOST_FIRST_SWITCH].store(CONTROL_SWITCH3);
    hostControlTypes[HOST_FIRST_SWITCH + 1].store(CONTROL_BUTTON);
    hostControlTypes[18].store(CONTROL_ABSENT);  // Sk
    w.followControlTypes();                      // what every tick does
    ASSERT_TRUE(sa->isEnabled());
    sendKey(w, QEvent::KeyPress, Qt::Key_A);
    sendKey(w, QEvent::KeyRelease, Qt::Key_A);
    EXPECT_EQ(w.getValue(8), 4000);
    for (int expected : {0, -4000, -4000}) {
        sendKey(w, QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
        EXPECT_EQ(w.getValue(8), expected);
    }
    sendKey(w, QEvent::KeyPress, Qt::Key_B);
    EXPECT_EQ(w.getValue(9), 4000);
    sendKey(w, QEvent::KeyRelease, Qt::Key_B);
    EXPECT_EQ(w.getValue(9), -4000);

    // A control the transmitter does not have leaves its slider disabled, the others usable.
    EXPECT_FALSE(w.findChild<QSlider*>("skSlider")->isEnabled());
    for (const char* name : {"slSlider", "chan1Slider", "chan8Slider"})
        EXPECT_TRUE(w.findChild<QSlider*>(name)->isEnabled()) << name;
    hostControlTypes[18].store(CONTROL_SWITCH3);
    w.followControlTypes();
    EXPECT_TRUE(w.findChild<QSlider*>("skSlider")->isEnabled());
}

// A momentary switch pressed through its key is let go as a key is: held until the firmware has
// read a tap, and let go by the key watch when its release never comes (the focus went elsewhere).
TEST(HostWindow, AMomentarySwitchHeldByItsKeyIsLetGoLikeAKey)
{
    HostDriver driver;
    driver.setEmulatedTime(true);  // the firmware moves only when the driver waits
    MainWindow& w = driver.start();
    const QString configFile = driver.userFolder() + "/Config.jsn";
    QByteArray configText = readFileBytes(configFile);
    ASSERT_TRUE(configText.contains("\"Control-T\":[8,8,"));
    configText.replace("\"Control-T\":[8,8,", "\"Control-T\":[8,5,");  // Sb momentary
    ASSERT_TRUE(writeFileBytes(configFile, configText));
    SxControl* sb = w.switchWidgets().at(1);
    ASSERT_TRUE(driver.waitUntil([sb] { return sb->type() == CONTROL_BUTTON; }, 10000));

    sendKey(w, QEvent::KeyPress, Qt::Key_B);
    sendKey(w, QEvent::KeyRelease, Qt::Key_B);
    EXPECT_EQ(w.getValue(9), 4000);  // the firmware waits for the driver: it has not read it yet
    EXPECT_TRUE(driver.waitUntil([&w] { return w.getValue(9) == -4000; }, 1000));

    sendKey(w, QEvent::KeyPress, Qt::Key_B);
    driver.wait(900);
    EXPECT_EQ(w.getValue(9), 4000);
    driver.wait(300);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.getValue(9) == -4000; }, 5000));  // on the window's tick
}

TEST(HostWindow, SwitchWidgetsFollowTheFirmwareWhileItBoots)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    const auto& switches = w.switchWidgets();
    // The start-up screen waits for a key, so the boot is still running here: the configuration
    // has made Sa..Sh three-position switches; Si and Sj are not on this transmitter.
    const bool following = driver.waitUntil(
        [&switches] {
            for (int i = 0; i < 8; ++i)
                if (switches[i]->type() != CONTROL_SWITCH3)
                    return false;
            return true;
        },
        10000);
    ASSERT_TRUE(following);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(switches[i]->isEnabled()) << i;
        EXPECT_EQ(switches[i]->slider()->minimum(), -1) << i;
    }
    for (int i : {8, 9}) {
        EXPECT_EQ(switches[i]->type(), CONTROL_ABSENT) << i;
        EXPECT_FALSE(switches[i]->isEnabled()) << i;
    }
    for (const char* name : {"skSlider", "slSlider", "chan7Slider"})
        EXPECT_TRUE(w.findChild<QSlider*>(name)->isEnabled()) << name;
    EXPECT_TRUE(w.firmwareRunning());
}

// The frame count of the LCD at each of its paints.
class FramePaints : public QObject {
public:
    explicit FramePaints(DisplayDriver* lcd) : lcd(lcd) { lcd->installEventFilter(this); }
    ~FramePaints() override { lcd->removeEventFilter(this); }
    std::vector<uint32_t> frames;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            frames.push_back(lcd->frameCount());
        return QObject::eventFilter(object, event);
    }

private:
    DisplayDriver* lcd;
};

TEST(HostWindow, TheLcdIsRepaintedOnlyWhenTheFirmwarePublishedANewFrame)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    DisplayDriver* lcd = w.lcdWidget();
    auto* tickTimer = w.findChild<QTimer*>("tickTimer");
    ASSERT_NE(tickTimer, nullptr);
    int ticks = 0;
    QObject::connect(tickTimer, &QTimer::timeout, tickTimer, [&ticks] { ++ticks; });
    // The boot has drawn its first screens; the start-up screen then waits for a key. The window
    // is on screen first: its exposure paints once whatever the firmware drew.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
    ASSERT_TRUE(driver.waitUntil([lcd] { return lcd->frameCount() > 1; }, 10000));
    QCoreApplication::processEvents();  // paints already due go before the count starts

    FramePaints paints(lcd);
    const uint32_t firstFrame = lcd->frameCount();
    const int firstTick = ticks;
    ASSERT_TRUE(driver.waitUntil([&] { return ticks - firstTick >= 50; }, 20000));
    const uint32_t newFrames = lcd->frameCount() - firstFrame;
    // Every paint shows a frame the one before did not; a still screen is not painted again.
    for (size_t i = 1; i < paints.frames.size(); ++i)
        EXPECT_NE(paints.frames[i], paints.frames[i - 1]) << "paint " << i;
    EXPECT_LE(paints.frames.size(), size_t(newFrames) + 1);
    EXPECT_LT(paints.frames.size(), size_t(ticks - firstTick) / 2) << newFrames << " new frames";
}

TEST(HostWindow, FileOpenCancelledGivesAnEmptyNameAndClearsTheKeys)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    sendKey(w, QEvent::KeyPress, Qt::Key_3);
    fileName = QStringLiteral("stale");
    std::atomic<int> answered{-1};
    std::thread firmware([&answered] { answered = hostRequestFileName() ? 1 : 0; });
    answerFileDialog(QString());
    const bool inTime = driver.waitUntil([&answered] { return answered.load() >= 0; }, 5000);
    EXPECT_TRUE(inTime);
    if (!inTime)
        config.setTurnOff();  // ends the request's wait: the test fails instead of hanging
    firmware.join();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_TRUE(fileName.isEmpty());
    EXPECT_EQ(mask(), 0u);
    EXPECT_FALSE(fileOpenRequest.load());
}

TEST(HostWindow, FileOpenHandsTheChosenPathOver)
{
    HostDriver driver;
    driver.start();
    driver.wait(100);
    const QString model = QDir::current().absoluteFilePath("Model/0002Glider.jsn");
    {
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    std::atomic<int> answered{-1};
    std::thread firmware([&answered] { answered = hostRequestFileName() ? 1 : 0; });
    answerFileDialog(model);
    const bool inTime = driver.waitUntil([&answered] { return answered.load() >= 0; }, 5000);
    EXPECT_TRUE(inTime);
    if (!inTime)
        config.setTurnOff();  // ends the request's wait: the test fails instead of hanging
    firmware.join();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(fileName, model);
}

TEST(HostWindow, FileOpenWaitEndsOnTurnOffWithoutAWindow)
{
    HostDriver driver;  // no window: nobody answers
    std::atomic<int> answered{-1};
    std::thread firmware([&answered] { answered = hostRequestFileName() ? 1 : 0; });
    EXPECT_TRUE(driver.waitUntil([] { return fileOpenRequest.load(); }, 5000));  // it asks, then waits
    EXPECT_EQ(answered.load(), -1);
    config.setTurnOff();
    firmware.join();
    EXPECT_EQ(answered.load(), 0);
    EXPECT_FALSE(fileOpenRequest.load());
}

TEST(HostWindow, LogPaneAppendsQueuedTextInOrderAndClears)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* pane = w.findChild<QTextBrowser*>("dbgText");
    ASSERT_NE(pane, nullptr);
    std::thread firmware([&w] {
        QString lines;
        QMetaObject::invokeMethod(&w, "appendLog", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("a")));
        QMetaObject::invokeMethod(&w, "appendLog", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("b\n")));
        for (int i = 0; i < 60; ++i)
            QMetaObject::invokeMethod(&w, "appendLog", Qt::QueuedConnection,
                                      Q_ARG(QString, QStringLiteral("line %1\n").arg(i)));
    });
    firmware.join();
    EXPECT_TRUE(driver.waitUntil([pane] { return pane->toPlainText().endsWith("line 59\n"); }, 5000));
    EXPECT_TRUE(pane->toPlainText().startsWith("ab\nline 0\nline 1\n"));
    EXPECT_TRUE(pane->toPlainText().endsWith("line 59\n"));
    EXPECT_EQ(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
    EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);

    w.findChild<QAbstractButton*>("pushButton_20")->click();
    EXPECT_TRUE(pane->toPlainText().isEmpty());
}

// An application printing every step for hours: the pane keeps its newest lines only, with no
// undo history of them, before and after a Clear.
TEST(HostWindow, LogPaneKeepsABoundedNumberOfTheNewestLines)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* pane = w.findChild<QTextBrowser*>("dbgText");
    ASSERT_NE(pane, nullptr);
    const int lines = MainWindow::LOG_PANE_LINES + MainWindow::LOG_PANE_LINES / 4;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < lines; ++i)
            w.appendLog(QStringLiteral("line %1\n").arg(i));
        // The last line break leaves an empty block after the newest line.
        EXPECT_LE(pane->document()->blockCount(), MainWindow::LOG_PANE_LINES + 1);
        EXPECT_GE(pane->document()->blockCount(), MainWindow::LOG_PANE_LINES - 1);
        EXPECT_TRUE(pane->toPlainText().endsWith(QStringLiteral("line %1\n").arg(lines - 1)));
        EXPECT_FALSE(pane->toPlainText().startsWith(QStringLiteral("line 0\n")));
        EXPECT_FALSE(pane->document()->isUndoAvailable());
        w.findChild<QAbstractButton*>("pushButton_20")->click();
        EXPECT_TRUE(pane->toPlainText().isEmpty());
    }
}

// A line without a blank, printed whole (a hex dump, a string.rep): laid out in one piece it froze
// the window for over a minute per megabyte. The pane shows it in pieces of a bounded length, every
// character kept and in order, a line printed in parts as well as one printed at once.
TEST(HostWindow, LogPaneShowsALongLineInPiecesWithEveryCharacter)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* pane = w.findChild<QTextBrowser*>("dbgText");
    ASSERT_NE(pane, nullptr);
    QString word;
    for (int i = 0; word.size() < 40 * LOG_PANE_LINE_CHARS; ++i)
        word += QString::number(i, 16);
    // A character outside the basic plane at every piece boundary is never cut in two.
    QString wide = QString(LOG_PANE_LINE_CHARS - 1, QLatin1Char('w'));
    for (int i = 0; i < 8; ++i)
        wide += QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* name;
        QStringList parts;
        QString line;
    };
    const Case cases[] = {
        {"at once", {word + "\n"}, word},
        {"in parts", {word.left(100), word.mid(100, 3000), word.mid(3100) + "\r\n"}, word},
        {"wide characters", {wide + "\n"}, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.findChild<QAbstractButton*>("pushButton_20")->click();
        for (const QString& part : c.parts)
            w.appendLog(part);
        const QStringList shown = pane->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(shown.mid(0, shown.size() - 1).join(QString()), c.line);
        EXPECT_TRUE(shown.last().isEmpty());
        for (const QString& piece : shown)
            EXPECT_LE(piece.size(), LOG_PANE_LINE_CHARS + 1);
        EXPECT_GT(shown.size(), 2);
    }
    // More lines in one piece of text than the pane keeps: the newest of them, broken as above.
    w.findChild<QAbstractButton*>("pushButton_20")->click();
    QString many;
    for (int i = 0; i < MainWindow::LOG_PANE_LINES * 2; ++i)
        many += QStringLiteral("line %1\n").arg(i);
    w.appendLog(many + word + "\n");
    const QStringList shown = pane->toPlainText().split(QLatin1Char('\n'));
    EXPECT_LE(shown.size(), MainWindow::LOG_PANE_LINES + 1);
    EXPECT_TRUE(pane->toPlainText().endsWith(word.right(LOG_PANE_LINE_CHARS / 2) + "\n"));
    EXPECT_TRUE(shown.contains(QStringLiteral("line %1").arg(MainWindow::LOG_PANE_LINES * 2 - 1)));
}

TEST(HostWindow, PrintedLuaTextAndEngineErrorsReachTheLogPane)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* pane = w.findChild<QTextBrowser*>("dbgText");
    ASSERT_NE(pane, nullptr);
    // Written where the firmware writes them: off the GUI thread.
    std::thread firmware([] {
        Lua::writestring("printed ", false);
        Lua::writestring("text\n", false);
        Lua::writeError("Error in %s: ", "app");
        Lua::writeError("%s\n", "broken");
    });
    firmware.join();
    const QString expect = QStringLiteral("printed text\nError in app: broken\n");
    EXPECT_TRUE(driver.waitUntil([pane, &expect] { return pane->toPlainText().endsWith(expect); }, 5000))
        << pane->toPlainText().toStdString();
    Lua::clearTextLines();
}

// Counts the queued calls the watched object receives.
class QueuedCalls : public QObject {
public:
    explicit QueuedCalls(QObject* watched) : watched(watched) { watched->installEventFilter(this); }
    ~QueuedCalls() override { watched->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        count += event->type() == QEvent::MetaCall;
        return QObject::eventFilter(object, event);
    }

private:
    QObject* watched;
};

// A full pane drops its oldest line on every insert, which costs the window's thread about a
// millisecond: an application printing line by line faster than that must not get one insert
// per line, or the window falls behind and its event queue grows without end.
TEST(HostWindow, PrintedLinesReachTheLogPaneInOrderAndTogether)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* pane = w.findChild<QTextBrowser*>("dbgText");
    ASSERT_NE(pane, nullptr);
    QueuedCalls calls(&w);
    const int lines = 1000;
    std::thread firmware([] {
        for (int i = 0; i < lines; i++)
            hostAppendLog(QStringLiteral("line %1\n").arg(i).toUtf8().constData());
    });
    firmware.join();
    const QString last = QStringLiteral("line %1\n").arg(lines - 1);
    ASSERT_TRUE(driver.waitUntil([pane, &last] { return pane->toPlainText().endsWith(last); }, 5000));
    const QStringList shown = pane->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), lines);
    for (int i = 0; i < lines; i += 111)
        EXPECT_EQ(shown[i], QStringLiteral("line %1").arg(i));
    EXPECT_LT(calls.count, 10);  // one per pass of the window's loop, not one per line
}

TEST(HostWindow, TransmitterKeysReachTheLcdAfterAClickIntoTheLogPane)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    auto* pane = w.findChild<QTextBrowser*>("dbgText");
    ASSERT_NE(pane, nullptr);
    w.appendLog(QStringLiteral("some output\nto select\n"));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    ASSERT_EQ(QApplication::focusWidget(), pane);

    const KeyCase cases[] = {
        {"Up", Qt::Key_Up, Qt::NoModifier, KEY_UP},
        {"Down", Qt::Key_Down, Qt::NoModifier, KEY_DOWN},
        {"Space", Qt::Key_Space, Qt::NoModifier, KEY_MENU},
        {"Left", Qt::Key_Left, Qt::NoModifier, KEY_ESC},
        {"Return", Qt::Key_Return, Qt::NoModifier, KEY_ENTER},
        {"5", Qt::Key_5, Qt::NoModifier, KEY_5},
        {"Ctrl+C copies from the pane", Qt::Key_C, Qt::ControlModifier, 0},
        {"Ctrl+Up stays with the pane", Qt::Key_Up, Qt::ControlModifier, 0},
    };
    for (const KeyCase& c : cases)
        expectKeyBit(*QApplication::focusWidget(), c);
    // A switch key moves the switch as from the LCD.
    hostControlTypes[HOST_FIRST_SWITCH].store(CONTROL_SWITCH2);
    w.followControlTypes();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(QApplication::focusWidget(), &a);
    EXPECT_EQ(w.getValue(HOST_FIRST_SWITCH), 4000);
}

TEST(HostWindow, OpenDataFolderWithoutALauncherShowsWhereTheFolderIs)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    QString shown;
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        poll->deleteLater();
        box->accept();
    });
    poll->start(10);
    // The offscreen platform has no desktop services, like a desktop without a file manager.
    w.findChild<QAction*>("actionOpen_data_folder")->trigger();
    EXPECT_TRUE(shown.contains(driver.userFolder())) << shown.toStdString();
}

TEST(HostWindow, ToolsMenuListsTheToolsItOffers)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    QStringList entries;
    for (QAction* a : w.findChild<QMenu*>("menuTools")->actions())
        entries << a->text();
    EXPECT_EQ(entries,
              QStringList({"BMP converter", "Font converter", "Localization", "Device Localization",
                           "Tests (debug console)", "Audio tester", "Voice Tester", "Expression evaluator"}));
}

TEST(HostWindow, ReloadButtonRaisesTheLuaReloadRequest)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    Lua::clearReloadRequest();
    w.findChild<QAbstractButton*>("btnReload")->click();
    EXPECT_TRUE(Lua::isReloadRequest());
    Lua::clearReloadRequest();
}

TEST(HostWindow, ScreenshotWritesA480SquarePngAndReportsAFailure)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    driver.wait(300);
    QAction* save = w.findChild<QAction*>("actionSave_screenshot");
    ASSERT_NE(save, nullptr);

    const QString png = driver.configHome() + "/shot.png";
    answerFileDialog(png);
    save->trigger();
    EXPECT_EQ(QImage(png).size(), QSize(480, 480));

    // A name without a suffix gets ".png".
    const QString bare = driver.configHome() + "/bare";
    answerFileDialog(bare);
    save->trigger();
    EXPECT_FALSE(QFile::exists(bare));
    EXPECT_EQ(QImage(bare + ".png").size(), QSize(480, 480));

    // A format nothing can write: the failure is shown, not swallowed.
    const QString unknown = driver.configHome() + "/shot.xyz";
    QString warning;
    answerFileDialog(unknown);
    answerMessageBox(&warning);
    save->trigger();
    EXPECT_TRUE(warning.contains("shot.xyz")) << warning.toStdString();
    EXPECT_FALSE(QFile::exists(unknown));

    // A full disk, at the first bytes or half-way: the failure is shown, and no cut-off picture is left
    // under the name.
    const qint64 whole = QFileInfo(png).size();
    for (const qint64 room : {qint64(100), whole / 2}) {
        SCOPED_TRACE(room);
        const QString full = driver.configHome() + "/full.png";
        warning.clear();
        answerFileDialog(full);
        answerMessageBox(&warning);
        {
            FileSizeLimit limit{rlim_t(room)};
            save->trigger();
        }
        EXPECT_TRUE(warning.contains("full.png")) << warning.toStdString();
        EXPECT_FALSE(QFile::exists(full));
        QFile::remove(full);
    }
}

TEST(HostWindow, AboutWindowShowsAllOfItsText)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    w.findChild<QAction*>("actionAbout")->trigger();
    QDialog* about = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "HelpWindow" && top->isVisible())
            about = qobject_cast<QDialog*>(top);
    ASSERT_NE(about, nullptr);
    const QByteArray frames = qgetenv("ORVA_TEST_FRAMES");
    if (!frames.isEmpty())
        about->grab().save(QString::fromLocal8Bit(frames) + "/about.png");
    for (QLabel* label : about->findChildren<QLabel*>())
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->objectName().toStdString();
    auto* box = about->findChild<QTextEdit*>("textEdit");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << "the last lines of the controls are cut";
    // Shrunk as far as it goes, everything still fits and the button stays below the controls.
    about->resize(1, 1);
    HostDriver::settleLayouts();
    for (QLabel* label : about->findChildren<QLabel*>())
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "shrunk: " << label->objectName().toStdString();
    auto* buttons = about->findChild<QWidget*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    EXPECT_LE(box->geometry().bottom(), buttons->geometry().top()) << "shrunk";
    EXPECT_LE(buttons->geometry().bottom(), about->height()) << "shrunk";
    about->close();
}

TEST(HostWindow, CloseRequestHoldsPowerAndTheWindowStays)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    driver.wait(300);
    KeySampler power(KEY_POWER);
    EXPECT_FALSE(w.close());
    ASSERT_TRUE(driver.waitUntil([&power] { return power.released(); }, 5000));
    power.stop();
    // Held for the window's press time at least; a loaded machine may only lengthen it, and the
    // release itself is what the wait above checks.
    EXPECT_GE(power.heldAtMost(), 280);
    EXPECT_EQ(mask(), 0u);
    EXPECT_TRUE(w.isVisible());
    driver.wait(200);
    EXPECT_TRUE(w.firmwareRunning());
}

}  // namespace test_window
