// End to end through orva-hostdriver on emulated time: a model on the simulated radio link with a
// device of two values (an altitude in metres, a temperature), a configuration in Fahrenheit with
// the debug setting on. Through the menus: the sensors screen (the fed value live, the altitude's
// unit changed, the temperature's logging off, the device renamed by keys, the temperature deleted
// and described again while open), then the displayed-telemetry screen (F3, the altitude from the
// picker as a double tile, moved up). The main screen shows the altitude, a further data frame
// changes it, and after power-off the model file holds what was edited.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include "../model/telemetrytest.h"
#include "hostdriver.h"
#include "model/model.h"
#include "runtime/messageids.h"

#include <string>

namespace test_telemetrysetup_endtoend {

using driverrun::DriverRun;
using driverrun::steps;
using driverrun::telemetry;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

namespace {

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t DEVICE = 0xA821;  // 43041: parameter 1 an altitude, 2 a temperature
const QRect BODY(0, 80, 480, 355);
// The first tile of the main screen, the altitude's.
const QRect FIRST_TILE(10, 50, 225, 180);

using driverrun::png;

// The model shows the receiver voltage tile; Config.jsn asks for Fahrenheit and the debug setting.
bool seed(const QString& folder)
{
    QFile::remove(folder + "/Model/0001Test.jsn");
    return writeTestModel(folder,
                          [](Model& m) {
                              m.receiverId1 = RECEIVER;
                              for (FlightMode& fm : m.flightModes)
                                  fm.displayedItems.clear();
                              m.flightModes[0].displayedItems.append(displayed(DISPLAYED_TILE, 4));
                          })
        && driverrun::addConfigMembers(folder, R"("temperature-Fahrenheit":1,"Dbg":1)");
}

QString describe()
{
    using namespace telemetrytest;
    return telemetry(description(DEVICE, 0, "Vario", "")) + telemetry(description(DEVICE, 1, "Altitude", "m"))
        + telemetry(description(DEVICE, 2, "Temp",
                                "\xB0"
                                "C"));
}

// Menu, Timers/Sensors (the fourth row), then row `row` of the submenu (Up steps to the next row).
QString openTimersRow(int row)
{
    return "key Menu 60; wait 400; " + driverrun::repeat("Down", 3) + "wait 400; key Enter 60; wait 400; "
        + steps("Up", row) + "wait 400; key Enter 60; ";
}

QString script()
{
    using namespace telemetrytest;
    return "wait 1000; " + QStringLiteral("receiver %1; wait 800; ").arg(RECEIVER) + describe()
        + telemetry(data(DEVICE, {0x11, 0xE8, 0x03}))
        + "wait 600; "
        // Sensors: Up steps over the receiver row and the link to the device's and the altitude's rows.
        // A row of two choices takes Enter to step into it and Esc to leave it; a row of one edits at once.
        + openTimersRow(5) + png("sensors") + steps("Up", 4) + png("live") + steps("Enter", 2)
        + steps("Up", 1) + steps("Enter", 1) + steps("Esc", 1)  // the altitude's unit: m -> km
        + steps("Up", 1) + steps("Enter", 1) + steps("Down", 1)
        + steps("Enter", 1)  // the temperature not logged
        + png("edited") + "key 4 60; wait 400; " + png("deleted") + describe() + "wait 800; "
        + png("stillgone") + steps("Down", 1) + "key Enter 60; wait 500; "
        + png("editor")  // the device row's edit button
        // Two backspaces at the end of "Vario" take its last letter.
        + "key 4 60; wait 200; key 4 60; wait 200; key 5 60; wait 500; " + png("renamed")
        + "key 5 60; wait 500; "
        // Displayed Telemetry: F3, the telemetry category, the altitude, double size Yes, moved up.
        + steps("Up", 1) + "key Enter 60; wait 500; " + png("displayed") + "key 3 60; wait 500; "
        + png("picker") + "key Down 60; wait 200; key Enter 60; wait 500; " + png("category")
        + "key Up 60; wait 200; key Enter 60; " + "wait 500; " + png("double") + "key 5 60; wait 500; "
        + "key 2 60; wait 300; " + png("moved")
        + "key 5 60; wait 400; key Esc 60; wait 300; key Esc 60; wait 800; " + png("home")
        + telemetry(data(DEVICE, {0x11, 0xD0, 0x07})) + "wait 800; " + png("home2")
        + driverrun::powerOffSaving();
}

// The objects of the model file that hold every one of `parts`, in file order.
QList<QByteArray> objectsWith(const QByteArray& file, std::initializer_list<const char*> parts)
{
    QList<QByteArray> found;
    // Innermost objects only: from each '}' back to its '{'.
    for (int close = file.indexOf('}'); close >= 0; close = file.indexOf('}', close + 1)) {
        const int open = file.lastIndexOf('{', close);
        if (file.indexOf('}', open) != close)
            continue;  // an outer object's end
        const QByteArray object = file.mid(open, close - open + 1);
        bool all = true;
        for (const char* part : parts)
            all = all && object.contains(part);
        if (all)
            found << object;
    }
    return found;
}

}  // namespace

TEST(TelemetrySetupEndToEnd, SensorsAndDisplayedItemsEditedThroughTheMenus)
{
    DriverRun run("en", nullptr, script(), seed);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const char* const frames[]
        = {"sensors.png", "live.png",    "edited.png",    "deleted.png", "stillgone.png",
           "editor.png",  "renamed.png", "displayed.png", "picker.png",  "category.png",
           "double.png",  "moved.png",   "home.png",      "home2.png"};
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    run.keepForReview("telemetrysetup",
                      {"sensors.png", "live.png", "edited.png", "deleted.png", "stillgone.png", "editor.png",
                       "renamed.png", "displayed.png", "picker.png", "category.png", "double.png",
                       "moved.png", "home.png", "home2.png"});
    // The sensor form (its title under the link's status box at times: its header row tells it
    // then): the live value, the edits and the deletion; the temperature described again stays
    // deleted. The device's and its values' names are the device's own.
    const driverrun::Reference reference("en");
    for (const char* shot :
         {"sensors.png", "live.png", "edited.png", "deleted.png", "stillgone.png", "renamed.png"})
        EXPECT_TRUE(showsRow(run.frame(shot), MSG_SENSOR, MSG_LOGGING, BODY)) << shot;
    for (const char* shot : {"live.png", "edited.png", "deleted.png", "stillgone.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_SENSORS_LOGGING_SETUP)) << shot;
    EXPECT_TRUE(showsRow(run.frame("sensors.png"), "Altitude", "m", BODY));
    EXPECT_TRUE(showsRow(run.frame("sensors.png"), "Temp", MSG_YES, BODY));
    // The live value's box beside the device's row. The value has aged by then: it blinks with the
    // clock's seconds ("1000m" or "-"), so only its box is checked.
    EXPECT_GT(differing(run.frame("sensors.png"), run.frame("live.png"), QRect(220, 215, 100, 35)), 100);
    EXPECT_TRUE(showsRow(run.frame("edited.png"), "Altitude", "km", BODY));
    EXPECT_TRUE(showsRow(run.frame("edited.png"), "Temp", MSG_NO, BODY));
    EXPECT_FALSE(showsText(run.frame("deleted.png"), "Temp", BODY));
    EXPECT_FALSE(showsText(run.frame("stillgone.png"), "Temp", BODY));
    // The device's name in the entry form, one letter shorter in its row afterwards.
    EXPECT_TRUE(showsText(run.frame("editor.png"), "Vario", QRect(10, 110, 460, 60)));
    EXPECT_TRUE(showsText(run.frame("renamed.png"), "Vari", BODY));
    EXPECT_FALSE(showsText(run.frame("renamed.png"), "Vario", BODY));
    // The picker and its telemetry category, the question and the moved row, double sized.
    const std::string category
        = std::string(screentext::text(MSG_SELECT_OPTION)) + ": " + screentext::text(MSG_TELEMETRY);
    EXPECT_TRUE(showsTitle(run.frame("displayed.png"), MSG_DISPLAYED_TELEMETRY));
    EXPECT_TRUE(showsTitle(run.frame("picker.png"), MSG_SELECT_OPTION));
    EXPECT_TRUE(showsTitle(run.frame("category.png"), category.c_str()));
    EXPECT_TRUE(showsText(run.frame("category.png"), "Vari: Altitude [km]", BODY));
    EXPECT_TRUE(showsText(run.frame("double.png"), MSG_USE_DOUBLE_SIZE, BODY));
    EXPECT_TRUE(showsTitle(run.frame("moved.png"), MSG_DISPLAYED_TELEMETRY));
    EXPECT_TRUE(showsRow(run.frame("moved.png"), "Vari: Altitude [km]", MSG_YES, BODY));
    // The main screen's tile follows a data frame: its highest value 1 km, then 2 km.
    EXPECT_TRUE(showsText(run.frame("home.png"), "Vari: Altitude", FIRST_TILE));
    EXPECT_FALSE(showsText(run.frame("home.png"), "2km", FIRST_TILE));
    EXPECT_TRUE(showsText(run.frame("home2.png"), "2km", FIRST_TILE));

    const QByteArray model = driverrun::keptModel(run);
    ASSERT_FALSE(model.isEmpty());
    const QList<QByteArray> device = objectsWith(model, {"\"Telem-Dx\"", "\"ID\":43041,", "\"Param\":0,"});
    ASSERT_EQ(device.size(), 1);
    EXPECT_TRUE(device[0].contains("\"Label\":\"Vari\"")) << device[0].toStdString();
    const QList<QByteArray> altitude = objectsWith(model, {"\"Telem-Dx\"", "\"ID\":43041,", "\"Param\":1,"});
    ASSERT_EQ(altitude.size(), 1);
    EXPECT_TRUE(altitude[0].contains("\"UnitIDX\":1,")) << altitude[0].toStdString();
    EXPECT_TRUE(altitude[0].contains("\"Saving\":1")) << altitude[0].toStdString();
    EXPECT_TRUE(objectsWith(model, {"\"Telem-Dx\"", "\"Param\":2,"}).isEmpty());
    EXPECT_FALSE(model.contains("\"Temp\""));
    const QList<QByteArray> items = objectsWith(model, {"\"Item-Type\""});
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].contains("\"Item-Type\":2,\"ID\":43041,\"Param\":1,\"DblSize\":1"))
        << items[0].toStdString();
    EXPECT_TRUE(items[1].contains("\"Item-Type\":3,\"ID\":4,")) << items[1].toStdString();
    EXPECT_TRUE(model.contains("\"Log-RX\":1"));
}

}  // namespace test_telemetrysetup_endtoend
