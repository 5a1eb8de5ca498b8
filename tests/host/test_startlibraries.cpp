// The emulator program itself (offscreen, over a fresh configuration home): with the main screen
// up and no joystick or simulator link in use, neither SDL nor Qt's network library is mapped.
// Both are loaded only when their feature is first used (the joystick and simulator tests run
// those paths).

#include "childprocess.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <string>

namespace test_startlibraries {

namespace {

constexpr int CHILD_MS = 120000;  // a generous bound for a loaded machine, not a timing check

std::string mappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string text, line;
    while (std::getline(maps, line))
        text += line + '\n';
    return text;
}

TEST(EmulatorStart, MapsNeitherTheJoystickNorTheNetworkLibraryOnTheMainScreen)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ChildProcess emulator;
    const std::string program = std::string(testpaths::binaryDir()) + "/host/orva-emulator";
    ASSERT_TRUE(emulator.start(
        program, {},
        {"XDG_CONFIG_HOME=" + home.path().toStdString(), "QT_QPA_PLATFORM=offscreen", "ORVA_STARTUP_TRACE=1"},
        home.path().toStdString()));
    // The first frame comes after the firmware's first steps, the link's among them.
    ASSERT_TRUE(emulator.waitForOutput("startup: first LCD frame", CHILD_MS)) << emulator.tail();
    const std::string maps = mappedFiles(emulator.processId());
    EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos) << "the map was not read";
    EXPECT_EQ(maps.find("libSDL2"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6Network"), std::string::npos);
    emulator.signal(SIGTERM);
    EXPECT_TRUE(emulator.waitForFinished(CHILD_MS)) << emulator.tail();
}

}  // namespace

}  // namespace test_startlibraries
