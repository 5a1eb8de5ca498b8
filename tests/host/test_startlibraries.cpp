// The emulator program itself (offscreen, over a fresh configuration home): with the main screen
// up and no joystick, simulator link or page in use, neither SDL nor Qt's network library nor the
// page viewer's engine is mapped. Each is loaded only when its feature is first used (the
// joystick, simulator and help tests run those paths). And the start-up trace the start-up
// benchmark reads names the start's steps.

#include "childprocess.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Starts the program with the start-up trace on and waits for its first frame; false (with the
// reason added to the test) when it does not come.
bool startToFirstFrame(ChildProcess& emulator, const QTemporaryDir& home)
{
    const std::string program = std::string(testpaths::binaryDir()) + "/host/orva-emulator";
    if (!emulator.start(program, {},
                        {"XDG_CONFIG_HOME=" + home.path().toStdString(), "QT_QPA_PLATFORM=offscreen",
                         "ORVA_STARTUP_TRACE=1"},
                        home.path().toStdString())) {
        ADD_FAILURE() << "could not start " << program;
        return false;
    }
    if (!emulator.waitForOutput("startup: first LCD frame", CHILD_MS)) {
        ADD_FAILURE() << emulator.tail();
        return false;
    }
    return true;
}

void stop(ChildProcess& emulator)
{
    emulator.signal(SIGTERM);
    EXPECT_TRUE(emulator.waitForFinished(CHILD_MS)) << emulator.tail();
}

// The text after `key` up to the end of its line.
std::string lineAfter(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The page viewer's HTML engine and parser come with its module, loaded when a page first opens
// (the help end-to-end runs open pages through it), so a start maps none of them either; nor Qt's
// serial library and the device database, which come with the serial module at the first port
// opened or listed (the link's tests open theirs through it).
TEST(EmulatorStart, MapsNeitherTheJoystickNorTheNetworkLibraryNorThePageEngineOnTheMainScreen)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ChildProcess emulator;
    // The first frame comes after the firmware's first steps, the link's among them.
    ASSERT_TRUE(startToFirstFrame(emulator, home));
    const std::string maps = mappedFiles(emulator.processId());
    EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos) << "the map was not read";
    for (const char* unused : {"libSDL2", "libQt6Network", "liblitehtml", "libgumbo", "orva-pageviewer",
                               "libQt6SerialPort", "libudev", "orva-serial"})
        EXPECT_EQ(maps.find(unused), std::string::npos) << unused;
    stop(emulator);
}

// Everything each module takes from the program is there: the module loaded with the program,
// every reference bound at once, the program still comes to its first frame.
TEST(EmulatorStart, EachModuleFindsAllItNeedsInTheProgram)
{
    const std::string folder = std::string(testpaths::binaryDir()) + "/host/";
    std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        sanitizer += std::string(":") + options;
    for (const char* module : {"orva-pageviewer.so", "orva-serial.so"}) {
        SCOPED_TRACE(module);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ChildProcess emulator;
        ASSERT_TRUE(emulator.start(folder + "orva-emulator", {},
                                   {"XDG_CONFIG_HOME=" + home.path().toStdString(),
                                    "QT_QPA_PLATFORM=offscreen", "ORVA_STARTUP_TRACE=1",
                                    "LD_PRELOAD=" + folder + module, "LD_BIND_NOW=1", sanitizer},
                                   home.path().toStdString()));
        ASSERT_TRUE(emulator.waitForOutput("startup: first LCD frame", CHILD_MS)) << emulator.tail();
        EXPECT_NE(mappedFiles(emulator.processId()).find(module), std::string::npos);
        stop(emulator);
    }
}

// The benchmark splits the time to the first frame by these steps: each is there once, in the
// order the start takes them, with its clock and CPU time moving forward, and all before the frame.
TEST(EmulatorStart, TraceNamesTheStepsOfTheStartInOrderBeforeTheFirstFrame)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ChildProcess emulator;
    ASSERT_TRUE(startToFirstFrame(emulator, home));
    // The frame's line ends with the page faults; the steps' line is written before it.
    ASSERT_TRUE(emulator.waitForOutput(" page faults\n", CHILD_MS)) << emulator.tail();
    std::istringstream steps(lineAfter(emulator.output(), "startup: steps (monotonic ms, CPU ms):"));
    std::vector<std::string> names;
    double lastAt = 0, lastCpu = 0;
    std::string item;
    while (std::getline(steps, item, ',')) {
        std::istringstream fields(item);
        std::string name;
        double at = -1, cpu = -1;
        ASSERT_TRUE(fields >> name >> at >> cpu) << item;
        EXPECT_GE(at, lastAt) << name;
        EXPECT_GE(cpu, lastCpu) << name;
        names.push_back(name);
        lastAt = at;
        lastCpu = cpu;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"main", "application", "widgets", "window", "shown"}))
        << emulator.tail();
    const std::string frame
        = lineAfter(lineAfter(emulator.output(), "startup: first LCD frame"), "(monotonic ");
    EXPECT_GE(std::strtod(frame.c_str(), nullptr), lastAt) << frame;
    stop(emulator);
}

}  // namespace

}  // namespace test_startlibraries
