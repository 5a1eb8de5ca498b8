// Command-line front end of the headless driver, for reviewers: boots the emulator over a fresh
// temporary user-data folder, plays a key script and saves the LCD frame when --png asks for it.
// SIGTERM or SIGINT stops the script: the firmware switches off with its saves, the folder is
// kept when --keep asks, and the exit code is 0.
//
//   orva-hostdriver [--seed DIR] [--screen NAME] [--boot MS] [--script "key Menu; wait 300; ..."]
//                   [--png frame.png] [--window window.png] [--keep OUT] [--serial PATH] [--emulated]
//                   [--xplane RX:TX] [--joystick NAME:AXES] [--line-peer FILE]
//
// --seed copies DIR's files into the user-data folder before the window prepares it (a model
// placed as DIR/Model/0001Test.jsn is the one the default Config.jsn names); --screen shows a
// test screen in place of the main screen after the boot form; --keep stops the firmware after
// the script and copies the user-data folder to OUT.
// Offscreen unless QT_QPA_PLATFORM says otherwise. Exit code 0 when every statement ran and every
// copy was made.
// Besides keys, buttons, sliders, switches, waits and png, a script can put traffic on the
// simulated radio link: "receiver 0x1234" (receiver 1 reports its id) and "telemetry 020F..."
// (one packet, kind byte first, in hex), and "request 07570511111111..." queues a request for the
// device layer (sequence byte first, in hex) and "devices PATH" writes the device list as the link
// last published it, one entry a line; "sounds PATH" writes what would have sounded, one item a
// line ("tone 4000 200 1 vol 80 vib 0", "file warn.wav ...", "voice height.wav 1m.wav ...");
// "rxpower N" sets the receiver power-switch status byte as the radio layer reports it (bit 7
// linked, bit 0 powered). "open PATH" answers the window's next "Open json model file" dialog with
// PATH (relative to the user-data folder), "open" alone cancels it; "remove PATH" deletes a file of
// the user-data folder; "audiotest PATH" runs the window's audio tester over a WAV file of the
// user-data folder, its trace going to standard error. "off MS" waits for the firmware to end by
// itself, "running" fails once it has. --serial stores PATH as the link's port in the temporary settings
// store, so the link opens it on its first step.
// --xplane switches the flight-simulator link on towards this machine's loopback address, taking
// the simulator's datagrams on port RX and sending to port TX (stored in the temporary settings
// store). --joystick attaches a virtual joystick with that name and number of axes before the
// start; the statements "axis N VALUE" and "unplug" move and detach it, and "monitor" prints the
// link monitor's tooltip (port, counters, joystick, simulator link). "echo TEXT" prints TEXT.
// "console PATH" writes the Lua console's lines oldest first ("kind<TAB>text", kind 1 an error
// line) and "log PATH" the window's log pane.
// --emulated runs the firmware on emulated time: the boot, waits, key holds, "ready" and "off"
// move its clock on instead of waiting in real time, so a script does the same on a loaded
// machine (the tests use it); without it the firmware runs in real time, as in the window.
// --line-peer FILE: with --emulated, the test's device on the --serial line counts in FILE (4
// bytes) the link's writes it has answered, and the firmware's clock waits for it to catch up
// (HostDriver::followLinePeer).

#include "hostdriver.h"
#include "runtime/hostcontrols.h"
#include "serialparameters.h"
#include "testscreens.h"

#include <QHostAddress>
#include <QSettings>

#include <cstdio>
#include <cstring>

namespace {

// The folder as the firmware left it: the firmware is stopped first (a script that switches the
// transmitter off ends with "off MS" to let its saves finish).
bool keepFolder(HostDriver& driver, const QString& out)
{
    driver.finish();
    if (!driver.keep(out)) {
        std::fprintf(stderr, "cannot copy the user-data folder to %s\n", qPrintable(out));
        return false;
    }
    return true;
}

constexpr int QUIT_MS = 10000;  // for the saves of the switch-off after SIGTERM or SIGINT

int usage()
{
    std::fprintf(
        stderr,
        "usage: orva-hostdriver [--seed DIR] [--screen NAME] [--boot MS] [--script TEXT] [--png FILE]\n"
        "                       [--window FILE] [--keep OUT] [--serial PATH] [--emulated]\n"
        "                       [--xplane RX:TX] [--joystick NAME:AXES] [--line-peer FILE]\n"
        "screens: %s\n",
        testScreenNames().c_str());
    return 2;
}

QString absolute(const char* path)
{
    // Paths are taken where the caller is, not in the temporary user-data folder.
    return QDir::current().absoluteFilePath(QString::fromLocal8Bit(path));
}

// "RX:TX": two ports 1..65535.
bool parsePorts(const char* text, int& rx, int& tx)
{
    const QStringList parts = QString::fromLocal8Bit(text).split(QLatin1Char(':'));
    bool rxOk = false, txOk = false;
    if (parts.size() == 2) {
        rx = parts[0].toInt(&rxOk);
        tx = parts[1].toInt(&txOk);
    }
    return rxOk && txOk && rx > 0 && rx < 65536 && tx > 0 && tx < 65536;
}

// "NAME:AXES": the name may hold colons; the axis count follows the last one.
bool parseJoystick(const char* text, QString& name, int& axes)
{
    const QString all = QString::fromLocal8Bit(text);
    const int colon = all.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    if (colon > 0) {
        name = all.left(colon);
        axes = all.mid(colon + 1).toInt(&ok);
    }
    return ok && axes >= 0 && axes <= 255;
}

void storeSimulator(int rx, int tx)
{
    auto settings = serialSettings();
    settings->setValue("sim", true);
    settings->setValue("simAddr", QHostAddress(QHostAddress::LocalHost).toString());
    settings->setValue("simPortRx", rx);
    settings->setValue("simPortTx", tx);
}

}  // namespace

int main(int argc, char** argv)
{
    int bootMs = 1000;
    QString script;
    QString png;        // no frame unless asked for
    QString windowPng;  // the whole window as Qt renders it
    QString seed;
    QString keep;
    QString serial;  // the link's port, stored before the window starts
    QString linePeer;
    MainScreenFactory screen = nullptr;
    bool emulated = false;
    int simRx = 0, simTx = 0;  // the simulator link's ports; 0 leaves it as stored
    QString joystickName;
    int joystickAxes = -1;  // no virtual joystick
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--boot") && hasValue)
            bootMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--script") && hasValue)
            script = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--png") && hasValue)
            png = absolute(argv[++i]);
        else if (!std::strcmp(argv[i], "--window") && hasValue)
            windowPng = absolute(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && hasValue)
            seed = absolute(argv[++i]);
        else if (!std::strcmp(argv[i], "--serial") && hasValue)
            serial = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--line-peer") && hasValue)
            linePeer = absolute(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && hasValue)
            keep = absolute(argv[++i]);
        else if (!std::strcmp(argv[i], "--xplane") && hasValue) {
            if (!parsePorts(argv[++i], simRx, simTx))
                return usage();
        } else if (!std::strcmp(argv[i], "--joystick") && hasValue) {
            if (!parseJoystick(argv[++i], joystickName, joystickAxes))
                return usage();
        } else if (!std::strcmp(argv[i], "--emulated"))
            emulated = true;
        else if (!std::strcmp(argv[i], "--screen") && hasValue && (screen = testScreenFactory(argv[i + 1])))
            ++i;
        else
            return usage();
    }

    int result = 0;
    {
        HostDriver driver;
        if (!seed.isEmpty() && !driver.seed(seed)) {
            std::fprintf(stderr, "cannot seed the user-data folder from %s\n", qPrintable(seed));
            return 1;
        }
        if (!serial.isEmpty())
            serialSettings()->setValue("port", serial);
        if (simRx)
            storeSimulator(simRx, simTx);
        if (joystickAxes >= 0 && !driver.attachJoystick(joystickName, joystickAxes)) {
            std::fprintf(stderr, "cannot attach a virtual joystick\n");
            return 1;
        }
        driver.setMainScreen(screen);
        driver.setEmulatedTime(emulated);
        if (!linePeer.isEmpty() && !driver.followLinePeer(linePeer)) {
            std::fprintf(stderr, "cannot follow the line's device through %s\n", qPrintable(linePeer));
            return 1;
        }
        installQuitSignals();
        driver.start();
        driver.wait(bootMs);
        const QString error = driver.runScript(script);
        if (hostQuitRequested()) {
            // Ended from outside: the firmware switches off with its saves; no frame is written.
            const bool off
                = driver.waitUntil([&driver] { return driver.window().firmwareReturned(); }, QUIT_MS);
            if (!off)
                std::fprintf(stderr, "the firmware did not switch off\n");
            result = off && (keep.isEmpty() || keepFolder(driver, keep)) ? 0 : 1;
        } else if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            result = 1;
        } else if (!png.isEmpty() && !driver.saveFrame(png)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
            result = 1;
        } else if (!windowPng.isEmpty() && !driver.window().grab().save(windowPng, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(windowPng));
            result = 1;
        } else if (!keep.isEmpty() && !keepFolder(driver, keep)) {
            result = 1;
        } else if (!png.isEmpty()) {
            std::printf("%s\n", qPrintable(png));
        }
    }
    return result;
}
