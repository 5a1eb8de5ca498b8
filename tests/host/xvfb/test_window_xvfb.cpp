// The real window on an X server (run under xvfb-run, CTest label "xvfb"): the title the window
// system sees, the menus, a key through the X11 platform, a window-system close request, and
// Ctrl+X ending the whole process.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "childprocess.h"
#include "firmwarestate.h"
#include "keysampler.h"
#include "platform/firmware_clock.h"
#include "sxcontrol.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace test_window_xvfb {

namespace {

const char* const CHILD_MODE = "ORVA_XVFB_CHILD";

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// What a window manager sends when the user clicks the title bar's close button.
void sendDeleteWindow(QWidget& w)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(w.winId());
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// The emulator's own start-up, then Ctrl+X once the firmware runs (after opening a nested dialog
// with Menu when asked). Prints how long the exit took after the key.
int runChild(int argc, char** argv, bool nested)
{
    QElapsedTimer sinceKey;
    int result;
    {
        QApplication application(argc, argv);
        QLocale::setDefault(QLocale::c());
        MainWindow mainWindow;
        mainWindow.setWindowTitle(QStringLiteral("Orva TA/TB-24II Emulator"));
        window = &mainWindow;
        mainWindow.show();
        QTimer::singleShot(600, &mainWindow, [&mainWindow, &sinceKey, nested] {
            mainWindow.activateWindow();
            if (!QTest::qWaitForWindowActive(&mainWindow, 3000))
                std::printf("window not active\n");
            std::fflush(stdout);
            if (nested) {
                QTest::keyPress(&mainWindow, Qt::Key_Space);
                QTest::qWait(100);
                QTest::keyRelease(&mainWindow, Qt::Key_Space);
                QTest::qWait(400);
            }
            std::printf("firmware %s\n", mainWindow.firmwareRunning() ? "running" : "stopped");
            std::fflush(stdout);
            sinceKey.start();
            QTest::keyClick(&mainWindow, Qt::Key_X, Qt::ControlModifier);
        });
        result = application.exec();
    }
    std::printf("window gone after %lld ms\n", static_cast<long long>(sinceKey.elapsed()));
    std::fflush(stdout);
    return result;
}

}  // namespace

TEST(WindowOnX11, TitleMenusAndKeysAsTheUserSeesThem)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 5000));
    driver.wait(100);

    ChildProcess tree;
    tree.start("xwininfo", {"-root", "-tree"});
    ASSERT_TRUE(tree.waitForFinished(5000));
    EXPECT_NE(tree.output().find("\"Orva TA/TB-24II Emulator\""), std::string::npos);

    QStringList tools;
    for (QAction* a : w.findChild<QMenu*>("menuTools")->actions())
        tools << a->text();
    EXPECT_EQ(tools,
              QStringList({"BMP converter", "Font converter", "Localization", "Device Localization",
                           "Tests (debug console)", "Audio tester", "Voice Tester", "Expression evaluator"}));

    QTest::keyPress(&w, Qt::Key_4);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Buttons: 00000000000000001000");
    QTest::keyRelease(&w, Qt::Key_4);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Buttons: 00000000000000000000, VD Buttons: "));
}

TEST(WindowOnX11, CloseRequestOfTheWindowSystemHoldsPowerAndTheWindowStays)
{
    HostDriver driver;
    MainWindow& w = driver.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 5000));
    driver.wait(300);

    KeySampler power(KEY_POWER);
    sendDeleteWindow(w);
    ASSERT_TRUE(driver.waitUntil([&power] { return power.released(); }, 5000));
    power.stop();
    // Held for the window's press time at least; a loaded machine may only lengthen it.
    EXPECT_GE(power.heldAtMost(), 280);
    driver.wait(300);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.firmwareRunning());
}

TEST(WindowOnX11, CtrlXEndsTheProcessPromptlyWithExitCodeZero)
{
    for (const char* mode : {"plain", "nested"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir home;
        ChildProcess child;
        // This program itself, read from the kernel: the test may run before any application object.
        child.start(std::filesystem::read_symlink("/proc/self/exe").string(), {},
                    {std::string(CHILD_MODE) + "=" + mode, "XDG_CONFIG_HOME=" + home.path().toStdString()});
        // A bound for a heavily loaded machine; the exit itself is timed inside the child.
        ASSERT_TRUE(child.waitForFinished(60000)) << child.output();
        const QString out = QString::fromStdString(child.output());
        EXPECT_TRUE(child.normalExit());
        EXPECT_EQ(child.exitCode(), 0) << child.tail();
        EXPECT_TRUE(out.contains("firmware running")) << out.toStdString();
        // The window's destructor waited for the firmware thread before this line.
        const QRegularExpressionMatch m = QRegularExpression("window gone after (\\d+) ms").match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        EXPECT_LT(m.captured(1).toInt(), 2000);
    }
}

}  // namespace test_window_xvfb

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv(test_window_xvfb::CHILD_MODE);
    if (!mode.isEmpty())
        return test_window_xvfb::runChild(argc, argv, mode == "nested");
    testing::InitGoogleTest(&argc, argv);
    firmwarestate::capture();
    testing::UnitTest::GetInstance()->listeners().Append(new firmwarestate::RestoreAfterEachTest);
    return RUN_ALL_TESTS();
}
