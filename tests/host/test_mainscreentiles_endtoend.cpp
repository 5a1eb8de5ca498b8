// The main screen's tiles, the trim pop-up and the main screen settings end to end through
// orva-hostdriver on emulated time: a placed model with a timer, a sensor and fixed tiles, the
// sensor's values fed as radio packets, the timers started, the pages walked, the trim pop-up
// opened and left, the settings changed through the menu, and the model file saved at power-off.
//
// Reviewers rerun it by hand (the test's folder holds the seed):
//   orva-hostdriver --emulated --seed SEED --boot 0 --script "key 5 100; ..." --png frame.png --keep kept

#include "driverrun.h"

#include "../model/telemetrytest.h"
#include "runtime/displayeditem.h"
#include "runtime/messageids.h"

#include <string>

#include <gtest/gtest.h>

namespace test_mainscreentiles_endtoend {

using driverrun::DriverRun;

namespace {

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t ALTITUDE = 0xA821;  // parameter 2: an altitude in metres

QString hex(const telemetrytest::Bytes& packet)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(packet.data()), int(packet.size())).toHex());
}

// Page 1: the timer, the receiver voltage, the altitude as a double tile, the trims and the model
// time; page 2: the flight mode and the antennas as a double tile.
bool seedModel(const QString& seed)
{
    // In place of the plain model the run wrote.
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed, [](Model& m) {
        m.receiverId1 = RECEIVER;
        Timer t;
        t.id = 1;
        t.label.assign("Flight");
        t.type = 1;
        m.timers.append(t);
        for (const TimerTelemList& i :
             {displayed(DISPLAYED_TIMER, 1), displayed(DISPLAYED_TILE, 4),
              displayed(DISPLAYED_TELEMETRY | DISPLAYED_DBL_SIZE, int32_t(ALTITUDE), 2),
              displayed(DISPLAYED_TILE, 8), displayed(DISPLAYED_TILE, 10), displayed(DISPLAYED_TILE, 1),
              displayed(DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 2)})
            m.flightModes[0].displayedItems.append(i);
    });
}

using driverrun::png;

// The receiver paired and the altitude described and given a value (the configuration starts the
// main screen at once, without the start-up question).
QString startUp()
{
    using namespace telemetrytest;
    return QStringLiteral("receiver %1; wait 800; telemetry %2; telemetry %3; telemetry %4; wait 600; ")
        .arg(RECEIVER)
        .arg(hex(description(ALTITUDE, 0, "Vario", "")), hex(description(ALTITUDE, 2, "Altitude", "m")),
             hex(data(ALTITUDE, {0x21, 0xE8, 0x03})));
}

// Menu, Timers/Sensors (the fourth row of an aeroplane), Main Screen (its eighth row; Up steps to the
// next row of a submenu).
QString openSettings()
{
    return "key Menu 60; wait 400; " + driverrun::repeat("Down", 3) + "wait 400; key Enter 60; wait 400; "
        + driverrun::steps("Up", 7) + "wait 400; key Enter 60; ";
}

// The settings first (Up steps to the next row): the following-page switch through the switch-source
// picker (Sa moved, then Ok), the top bar's "Time" through the telemetry picker; then home, the
// link, the timers started, the pages, the trim pop-up, and power off.
QString fullScript()
{
    return "wait 1000; " + openSettings() + png("settings") + "key Up 60; key Enter 60; "
        + png("switchpicker") + "switch Sa 1; wait 300; " + png("switchmoved") + "key 5 60; "
        + png("switchset") + driverrun::steps("Up", 1) + "key Enter 60; " + png("picker")
        + "key Up 60; key Enter 60; " + png("system") + "key Up 60; key Enter 60; " + png("chosen")
        + "key 5 60; wait 300; key Esc 60; wait 300; key Esc 60; " + png("home") + startUp()
        + "key 4 100; wait 3000; " + png("page1") + "key 3 100; " + png("page2")
        + "key 2 100; key Enter 100; " + png("trim") + "key Esc 100; " + png("back")
        + driverrun::powerOffSaving();
}

const QRect HEADER_CENTRE(152, 0, 130, 40);  // the top bar's item

// The value of a string member of the model file ("" when missing).
QByteArray member(const QByteArray& file, const char* key)
{
    const QByteArray head = QByteArray("\"") + key + "\":\"";
    const int at = file.indexOf(head);
    if (at < 0)
        return QByteArray();
    const int from = at + head.size();
    return file.mid(from, file.indexOf('"', from) - from);
}

}  // namespace

TEST(MainScreenTilesEndToEnd, TilesPopUpAndTopBarThroughTheMenus)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const char* const frames[]
        = {"settings.png", "switchpicker.png", "picker.png", "system.png", "chosen.png",
           "home.png",     "page1.png",        "page2.png",  "trim.png",   "back.png"};
    run.keepForReview("mainscreentiles", frames);
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;

    // The settings, the pickers and their system category; the top bar shows the clock once
    // "Time" is chosen (the time of day: a pixel check).
    using screentext::showsText;
    using screentext::showsTitle;
    const driverrun::Reference reference("en");
    for (const char* shot : {"settings.png", "chosen.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_MAIN_SCREEN)) << shot;
    EXPECT_TRUE(showsTitle(run.frame("switchpicker.png"), MSG_SELECT_INPUT_CONTROL));
    EXPECT_TRUE(showsTitle(run.frame("picker.png"), MSG_SELECT_OPTION));
    const std::string system
        = std::string(screentext::text(MSG_SELECT_OPTION)) + ": " + screentext::text(MSG_SYSTEM);
    EXPECT_TRUE(showsTitle(run.frame("system.png"), system.c_str()));
    EXPECT_GT(differing(run.frame("settings.png"), run.frame("chosen.png"), HEADER_CENTRE), 100);
    // Two pages; Sa, the following-page switch, turned on in the picker, so home shows the
    // second already (and F3 keeps it). The trim pop-up over the page, and the page again after Esc.
    const QRect pageNumber(170, 380, 60, 40);
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("home.png")));
    for (const char* shot : {"home.png", "page1.png", "page2.png"})
        EXPECT_TRUE(showsText(run.frame(shot), "2/2", pageNumber)) << shot;
    EXPECT_TRUE(showsText(run.frame("trim.png"), MSG_TRIM, QRect(10, 50, 460, 40)));
    EXPECT_TRUE(showsText(run.frame("back.png"), "2/2", pageNumber));

    const QByteArray model = driverrun::keptModel(run);
    ASSERT_FALSE(model.isEmpty());
    for (const char* key : {"\"Mnu-lft\"", "\"Mnu-rgt\"", "\"ClockID\"", "\"ClockPar\"", "\"ClockType\""})
        EXPECT_TRUE(model.contains(key)) << key;
    EXPECT_TRUE(model.contains("\"ClockID\":0,"));
    EXPECT_TRUE(model.contains("\"ClockPar\":15"));
    EXPECT_TRUE(model.contains("\"ClockType\":3"));
}

// Through the switch-source picker: moving Sa in it assigns the following-page switch, while the
// previous-page switch stays unassigned.
TEST(MainScreenTilesEndToEnd, PageSwitchAssignedThroughThePicker)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("mainscreentiles_picker", {"switchpicker.png", "switchmoved.png", "switchset.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(screentext::showsTitle(run.frame("switchmoved.png"), MSG_SELECT_INPUT_CONTROL));
    EXPECT_TRUE(screentext::showsTitle(run.frame("switchset.png"), MSG_MAIN_SCREEN));
    const QByteArray model = driverrun::keptModel(run);
    const QByteArray left = member(model, "Mnu-lft");
    const QByteArray right = member(model, "Mnu-rgt");
    ASSERT_FALSE(left.isEmpty());
    ASSERT_FALSE(right.isEmpty());
    EXPECT_NE(left, right) << right.toStdString();
}

}  // namespace test_mainscreentiles_endtoend
