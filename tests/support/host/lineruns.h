#pragma once
// orva-hostdriver with a scripted device on its serial line (a pseudo-terminal): the device
// answers while the driver runs, and the driver's emulated clock waits for the device's answers
// (--line-peer), however late this process gets to them.

#include "childargs.h"
#include "ptydevice.h"
#include "testpaths.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace lineruns {

struct Result {
    std::string error;   // empty when the driver ran and ended with 0; else the reason and its output's tail
    std::string output;  // all the driver wrote
};

// Runs the driver with `arguments` and the line's own (--serial, --line-peer on the file
// `progress`), the device pumping until the driver has ended; `afterPump` runs after every pump
// (to turn the device's switches as the run goes on).
inline Result run(PtyPeer& peer, PtyDevice& device, const QString& progress, const QStringList& arguments,
                  const std::function<void()>& afterPump = {})
{
    Result result;
    if (!device.shareProgress(progress.toStdString())) {
        result.error = "no file for the device's progress";
        return result;
    }
    ChildProcess driver;
    const QStringList line{"--serial", QString::fromStdString(peer.path()), "--line-peer", progress};
    if (!driver.start(testpaths::hostDriver(), childArguments(line + arguments),
                      {"QT_QPA_PLATFORM=offscreen"})) {
        result.error = "orva-hostdriver did not start";
        return result;
    }
    while (!driver.waitForFinished(0)) {
        device.waitForWrite(2);
        if (device.pump() < 0) {
            result.error = "the line does not parse";  // the driver is stopped on the way out
            return result;
        }
        if (afterPump)
            afterPump();
    }
    result.output = driver.output();
    if (device.pump() < 0)
        result.error = "the line does not parse";
    else if (driver.exitCode() != 0)
        result.error = "orva-hostdriver failed:\n" + driver.tail();
    return result;
}

}  // namespace lineruns
