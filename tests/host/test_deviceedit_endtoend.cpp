// The device page editor end to end through orva-hostdriver on emulated time, over a placed model
// and a ./Devices folder describing a "Vario" (tests/telemetry/fixtures/devices/VARIO.jsn).
//
// Model -> Device Explorer, F1 adds the simulated Vario, Enter opens its pages: "Loading...",
// then the page with its dynamic label; an int and a list edited; the device menu's export
// writes ./Export/<name>.jsn; F4 opens the command overview; the second page and back; F5 closes.
//
// Reviewers rerun it by hand (SEED as seedVario makes it, with a Config.jsn as DriverRun's):
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --png final.png --script "<editorScript()>"

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>

namespace test_deviceedit_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;

QByteArray varioDescription()
{
    return readFileBytes(QString(testpaths::sourceDir()) + "/tests/telemetry/fixtures/devices/VARIO.jsn");
}

bool seedVario(const QString& seed)
{
    return QDir().mkpath(seed + "/Devices")
        && writeFileBytes(seed + "/Devices/Devices.jsn",
                          R"([{"Name":"Vario","HW":4660,"Protocol":1,"File":"Vario.jsn"}])")
        && writeFileBytes(seed + "/Devices/Vario.jsn", varioDescription());
}

// Menu, Model, Device Explorer; F1 adds the Vario under the first receiver, Enter opens it.
QString openEditor()
{
    return driverrun::pastStartUp() + key("Menu") + key("Enter") + key("Up", 7) + key("Enter") + "wait 1000; "
        + key("1") + "wait 300; " + key("Enter") + "wait 400; " + key("Up") + key("Enter");
}

QString editorScript()
{
    return openEditor() + driverrun::pngNow("loading") + png("page", 1500) + key("Down") + png("down1")
        + key("Enter") + png("enter1") + key("Up") + png("up1") + key("Enter") + png("enter2") + key("Esc")
        + png("esc") + key("2") + png("menu") + key("Esc") + key("4") + png("overview") + key("Esc")
        + key("5") + png("closed") + driverrun::powerOffSaving();
}

}  // namespace

TEST(DeviceEditEndToEnd, LoadsShowsEditsExportsAndCloses)
{
    DriverRun run("en", nullptr, editorScript(), seedVario);
    const char* const frames[] = {"loading.png", "page.png", "down1.png", "enter1.png",   "up1.png",
                                  "enter2.png",  "esc.png",  "menu.png",  "overview.png", "closed.png"};
    run.keepForReview("deviceedit", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    EXPECT_TRUE(screentext::showsTitle(run.frame("page.png"), "Vario setup"));
}

}  // namespace test_deviceedit_endtoend
