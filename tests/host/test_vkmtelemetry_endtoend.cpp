// Servo telemetry end to end through orva-hostdriver on emulated time, over a placed model with a
// main-screen tile of VKM slot 1 and our own ./Devices/TELEM.jsn: Menu, Timers/Sensors, Servo
// Telemetry; Enter on slot 1 lists the model's built-in sample servos; Enter on the first shows
// its values, which follow the reports; its voltage is picked into the slot, which the slot list
// and the main-screen tile show; after power-off the kept model file differs from the placed one
// only in "VKMData". A second run puts servo reports on the link in the status watch: a status
// bit shows its text, a train of empty reports "Device disconnected".

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/model.h"
#include "runtime/displayeditem.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <vector>

namespace test_vkmtelemetry_endtoend {

using driverrun::keys;
using driverrun::pngNow;
using screentext::FORM_BODY;

namespace {

const char TELEM[] = R"([
  {"Type": "Lang", "Data": ["en"]},
  {"Type": "Telem", "Protocol": 1, "Name": "Servo X", "Data": [
    {"addr": 0, "size": 2, "decimals": 2, "label": "Voltage", "unit": "V"},
    {"addr": 2, "size": 2, "label": "Current", "unit": "mA"}]},
  {"Type": "Status", "Protocol": 1, "Data": [
    {"bit": 7, "label": "Overload", "file": "", "meaning": 0}]}
])";

// The sample servos' device; the reports the run puts on the link are kind 6 telemetry frames.
std::vector<uint8_t> report(uint8_t pin, uint8_t status, uint16_t voltage, bool empty = false)
{
    std::vector<uint8_t> p = {6, 0, 'j', 0, 0x11, 0x22, 0x33, 0x44, pin, 1};
    if (!empty) {
        p.push_back(status);
        p.push_back(uint8_t(voltage));
        p.push_back(uint8_t(voltage >> 8));
    }
    p[3] = uint8_t(p.size() - 4);
    return p;
}

constexpr uint32_t RECEIVER = 0x1234;

// A VKM tile of slot 1 on the first page, and the description file. The model's receiver, once
// the link reports it, ends the pairing that drops every frame; no signal is low enough to warn
// about, so that no alarm takes the status line.
bool seed(const QString& seed)
{
    return QFile::remove(seed + "/Model/0001Test.jsn")
        && writeTestModel(seed,
                          [](Model& m) {
                              m.receiverId1 = RECEIVER;
                              m.flightModes[0].displayedItems.append(displayed(DISPLAYED_TILE, 14, 1));
                          })
        && QDir().mkpath(seed + "/Devices") && writeFileBytes(seed + "/Devices/TELEM.jsn", TELEM)
        && driverrun::addConfigMembers(seed, R"("warn-Signal":0)");
}

// The receiver reports, and its "bound" message has gone.
QString receiver(int settleMs)
{
    return QStringLiteral("receiver %1; wait %2; ").arg(RECEIVER).arg(settleMs);
}

// Reports of the first servo every 100 ms for `times` times, the png `name` after the last.
QString reports(int times, uint16_t voltage, const char* name)
{
    QString script;
    for (int i = 0; i < times; i++)
        script += driverrun::telemetry(report(1, 0, voltage)) + "wait 100; ";
    return script + driverrun::telemetry(report(1, 0, voltage)) + "wait 40; " + pngNow(name);
}

}  // namespace

TEST(VKMTelemetryEndToEnd, APickedServoValueFillsTheSlotTheTileAndTheModelFile)
{
    const QString script = driverrun::pastStartUp()
        + receiver(800)
        // Menu, Timers/Sensors (the fourth row), Servo Telemetry (its fifth); Up walks down.
        + "key Menu 60; wait 400; " + driverrun::key("Up", 3) + "key Enter 60; wait 400; "
        + driverrun::key("Up", 4) + "key Enter 60; "
        + driverrun::png("1_slots")
        // Slot 1: the sample servos report every half second.
        + keys({"Enter"})
        + driverrun::png("2_servos", 1500)
        // The first servo's values, as the samples give them and then as our reports do.
        + keys({"Enter"}) + driverrun::png("3_values", 1500)
        + reports(5, 0x0300, "4_live")
        // On to the voltage and pick it; the slot list, then home to the tile.
        + driverrun::key("Up") + keys({"Enter"}) + reports(5, 0x0301, "5_slot") + "key Menu 1500; wait 500; "
        + reports(5, 0x0302, "6_main")
        // Power, and "Yes" saves and switches off.
        + driverrun::powerOffTwice();
    const driverrun::DriverRun run("en", nullptr, script, seed);
    const char* const frames[]
        = {"1_slots.png", "2_servos.png", "3_values.png", "4_live.png", "5_slot.png", "6_main.png"};
    run.keepForReview("vkm", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    const QImage slotList = run.frame("1_slots.png");
    EXPECT_TRUE(screentext::showsTitle(slotList, MSG_SERVO_TELEMETRY));
    EXPECT_TRUE(screentext::showsRow(slotList, MSG_SENSOR, MSG_VALUE));
    EXPECT_TRUE(screentext::showsText(slotList, "8)", FORM_BODY));

    const QImage servos = run.frame("2_servos.png");
    EXPECT_TRUE(screentext::showsTitle(servos, MSG_SERVO_TELEMETRY));
    EXPECT_TRUE(screentext::showsRow(servos, " ... : 1", "Servo X  >>", FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(servos, " ... : 2", "Servo X  >>", FORM_BODY));

    const QImage values = run.frame("3_values.png");
    EXPECT_TRUE(screentext::showsRow(values, " ... : 1", "Servo X", FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(values, "Voltage", "4.08", FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(run.frame("4_live.png"), "Voltage", "7.68", FORM_BODY));

    // The slot list: the servo, its pin and the value the model decodes from the reports.
    const QImage slot = run.frame("5_slot.png");
    EXPECT_TRUE(screentext::showsTitle(slot, MSG_SERVO_TELEMETRY));
    EXPECT_TRUE(screentext::showsRow(slot, " ...  Pin 1", "Voltage", FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(slot, "Voltage", "7.69V", FORM_BODY));
    // The main screen's tile of slot 1.
    const QImage home = run.frame("6_main.png");
    EXPECT_TRUE(driverrun::showsMainScreen(home));
    const QRect tile(10, 50, 225, 86);  // the first slot of the page
    EXPECT_TRUE(screentext::showsText(home, "Pin 1: Voltage", tile));
    const std::vector<Font_Enum> big{Font::getFont(4), Font::getFont(5), Font::getFont(6)};
    EXPECT_TRUE(screentext::find(home, "7.70", tile, big).has_value());

    driverrun::expectSameExceptFor(driverrun::keptModel(run), driverrun::placedModel(run), {"VKMData"});
    Model kept(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), kept));
    const VKMParam& s = kept.vkmData[0];
    EXPECT_EQ(s.deviceId, 0x44332211u);
    EXPECT_EQ(s.pin, 1);
    EXPECT_EQ(s.protocol, 1);
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.address, 0);
    EXPECT_EQ(s.flags & VKM_SIZE_MASK, 2);
    EXPECT_STREQ(s.label, "Voltage");
    EXPECT_STREQ(s.unit, "V");
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(kept.vkmData[1].deviceId, 0u);
}

TEST(VKMTelemetryEndToEnd, TheStatusWatchShowsStatusTextsAndSilentServos)
{
    QString script = driverrun::pastStartUp() + receiver(3500) + driverrun::telemetry(report(1, 0x80, 0x0100))
        + "wait 60; " + pngNow("1_status");
    // Past the hold-off, empty reports every tick for four seconds.
    script += "wait 4500; ";
    for (int i = 0; i < 200; i++)
        script += driverrun::telemetry(report(2, 0, 0, true)) + "wait 20; ";
    script += pngNow("2_silent");
    const driverrun::DriverRun run("en", nullptr, script, seed);
    run.keepForReview("vkm_watch", {"1_status.png", "2_silent.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    const QImage status = run.frame("1_status.png");
    EXPECT_TRUE(driverrun::showsMainScreen(status));
    EXPECT_TRUE(screentext::showsStatus(status, "Overload"));
    EXPECT_TRUE(screentext::showsStatus(status, "Pin 1", 1));
    const QImage silent = run.frame("2_silent.png");
    EXPECT_TRUE(screentext::showsStatus(silent, MSG_DEVICE_DISCONNECTED));
    EXPECT_TRUE(screentext::showsStatus(silent, "Pin 2", 1));
}

}  // namespace test_vkmtelemetry_endtoend
