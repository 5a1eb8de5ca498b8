// Command-line front end of the headless driver, for reviewers: boots the emulator over a fresh
// temporary user-data folder, plays a key script and saves the LCD frame.
//
//   orva-hostdriver [--boot MS] [--seed DIR] [--keep OUT] [--script "key Menu; wait 300; ..."]
//                   [--png frame.png] [--window window.png]
//
// --seed copies DIR's files into the user-data folder before the emulator starts; --keep waits
// (up to 10 s) for the firmware to end after the script, as a power-off does, and copies the
// user-data folder to OUT. Offscreen unless QT_QPA_PLATFORM says otherwise. Exit code 0 when
// every statement ran and every copy was made.

#include "hostdriver.h"

#include <cstdio>
#include <cstring>

namespace {

// Once the firmware has ended (the script switched the transmitter off), the folder as it left it.
bool keepFolder(HostDriver& driver, const QString& out)
{
    if (!driver.waitUntil([&driver] { return driver.window().firmwareReturned(); }, 10000)) {
        std::fprintf(stderr, "the firmware did not end; nothing kept\n");
        return false;
    }
    if (!driver.keep(out)) {
        std::fprintf(stderr, "cannot copy the user-data folder to %s\n", qPrintable(out));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int bootMs = 1000;
    QString script;
    QString png = QStringLiteral("frame.png");
    QString windowPng;  // the whole window as Qt renders it
    QString seed;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--boot") && hasValue)
            bootMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--script") && hasValue)
            script = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--png") && hasValue)
            png = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--window") && hasValue)
            windowPng = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && hasValue)
            seed = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && hasValue)
            keep = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]));
        else {
            std::fprintf(
                stderr,
                "usage: orva-hostdriver [--boot MS] [--seed DIR] [--keep OUT] [--script TEXT] [--png FILE]"
                " [--window FILE]\n");
            return 2;
        }
    }
    // The PNG goes where the caller is, not into the temporary user-data folder.
    png = QDir::current().absoluteFilePath(png);
    if (!windowPng.isEmpty())
        windowPng = QDir::current().absoluteFilePath(windowPng);

    int result = 0;
    {
        HostDriver driver;
        if (!seed.isEmpty() && !driver.seed(seed)) {
            std::fprintf(stderr, "cannot seed the user-data folder from %s\n", qPrintable(seed));
            return 1;
        }
        driver.start();
        driver.wait(bootMs);
        const QString error = driver.runScript(script);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            result = 1;
        } else if (!driver.saveFrame(png)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
            result = 1;
        } else if (!windowPng.isEmpty() && !driver.window().grab().save(windowPng, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(windowPng));
            result = 1;
        } else if (!keep.isEmpty() && !keepFolder(driver, keep)) {
            result = 1;
        } else {
            std::printf("%s\n", qPrintable(png));
        }
    }
    return result;
}
