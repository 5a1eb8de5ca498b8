// The model's device commands end to end through orva-hostdriver on emulated time. The seeded
// model is bound to two of the receivers the host simulates and holds commands of three devices:
// "Gear" (a switch-type command of the first receiver), "Flaps" (proportional, on P1, of the
// second) and "Spare" (proportional, of a device nobody lists). Through Menu, Device Explorer
// and F4 the "Command Overview" shows them under "...", "K5 ZT" and "NOLK ZT"; the gauge of
// "Flaps" follows the slider; the edit form of "Gear" offers only "Control", that of "Flaps" all
// three modes, where Constant and a value are set; F3 with Yes deletes "Spare". After power-off
// the kept model file is the placed one with exactly these edits.
//
// With --serial and a scripted fake device on a pseudo-terminal, a proportional command of that
// device set to Constant through the same forms is written on the line at its interval.
//
// Reviewers rerun them by hand with the script of editScript() over a seed made by seedModel:
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --script "<editScript()>"

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "commandrecord.h"
#include "lineruns.h"
#include "model/config.h"
#include "ptydevice.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <string>
#include <vector>

namespace test_commandoverview_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;

constexpr uint32_t RX1 = 0x11111111;       // "K5 ZT"
constexpr uint32_t RX2 = 0xFF00FF00;       // "NOLK ZT"
constexpr uint32_t UNLISTED = 0x00330033;  // sorts first
constexpr int CONSTANT = 60;               // percent, set through the edit form

using commandrecord::make;
using commandrecord::PROPORTIONAL;
using commandrecord::SWITCHED;

// The seeded model, and with `edited` the model as the run should leave it.
void model(Model& m, bool edited)
{
    m.receiverId1 = RX1;
    m.modelFlags |= MODEL_HF_DOUBLE;
    m.receiverId2 = RX2;
    DeviceControlCommand gear = make(RX1, 0x10, 1, SWITCHED, "Gear");
    gear.control.setSwitchFunc(8, 9, 4000);  // Sa up
    gear.control.flags &= uint8_t(~(SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED));
    DeviceControlCommand flaps = make(RX2, 0x20, 1, PROPORTIONAL, "Flaps");
    flaps.control.setProportionalFunc(0, 1);  // P1
    if (edited) {
        flaps.inputType = 2;
        flaps.constant = CONSTANT;
        m.rxId900 = 0x99009900;  // the Device Explorer binds the model to the simulated receivers
    }
    DeviceControlCommand spare = make(UNLISTED, 0x30, 2, PROPORTIONAL, "Spare");
    for (DeviceControlCommand* c : {&gear, &flaps, &spare})
        c->interval = 10;  // leaves the link room for the receivers' identification
    m.addDeviceCommand(gear);
    m.addDeviceCommand(flaps);
    if (!edited)
        m.addDeviceCommand(spare);
    m.commands.sort();
}

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) { model(m, false); });
}

// From the main screen, once the receivers answer: Menu, F5 (Device Explorer), F4.
QString openOverview()
{
    return "wait 14000; key Menu 60; wait 400; key 5 60; wait 400; key 4 60; wait 400; ";
}

// In the edit form of a proportional command (the Mode row focused): Constant through the option
// picker, then the value up from 0 to CONSTANT.
QString setConstant()
{
    return key("Enter") + key("Up", 2) + key("Enter") + "wait 300; " + key("Up") + key("Enter")
        + driverrun::repeat("Up", CONSTANT) + key("Enter");
}

// Rows: "...", Spare, "K5 ZT", Gear, "NOLK ZT", Flaps; the focus starts on the first.
QString editScript()
{
    return driverrun::pastStartUp() + openOverview() + png("overview") + "slider chan1Slider 4000; "
        + png("moved")
        + "slider chan1Slider 0; "
        // Gear: one mode.
        + key("Up", 3) + key("4") + png("gear")
        + key("Esc")
        // Flaps: three modes; Constant and its value.
        + key("Up", 2) + key("4") + png("flaps") + setConstant() + png("constant") + key("Esc")
        + png("after")
        // Spare: F3, Yes.
        + key("Down", 4) + key("3") + png("question") + key("5") + png("deleted") + key("Esc") + key("Esc")
        + driverrun::powerOffSaving();
}

}  // namespace

TEST(CommandOverviewEndToEnd, ListEditDeleteAndSave)
{
    DriverRun run("en", nullptr, editScript(), seedModel);
    const char* const frames[] = {"overview.png", "moved.png", "gear.png",     "flaps.png",
                                  "constant.png", "after.png", "question.png", "deleted.png"};
    run.keepForReview("commandoverview", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    driverrun::Reference reference("en");

    const QImage overview = run.frame("overview.png");
    EXPECT_TRUE(screentext::showsTitle(overview, MSG_COMMAND_OVERVIEW));
    for (const char* text : {"...", "K5 ZT", "NOLK ZT", "Gear", "Flaps", "Spare", "Sa"})
        EXPECT_TRUE(screentext::showsText(overview, text, screentext::FORM_BODY)) << text;
    // The gauge of "Flaps" follows P1: its row changes, the others do not.
    const QImage moved = run.frame("moved.png");
    EXPECT_TRUE(screentext::showsTitle(moved, MSG_COMMAND_OVERVIEW));
    EXPECT_TRUE(screentext::showsText(moved, "Flaps", screentext::FORM_BODY));
    EXPECT_GT(differing(overview, moved, QRect(0, 80, 480, 355)), 20);

    const QImage gear = run.frame("gear.png");
    EXPECT_TRUE(screentext::showsTitle(gear, "Gear"));
    EXPECT_TRUE(screentext::showsRow(gear, MSG_MODE, MSG_CONTROL, screentext::FORM_BODY));
    const QImage flaps = run.frame("flaps.png");
    EXPECT_TRUE(screentext::showsTitle(flaps, "Flaps"));
    const QImage constant = run.frame("constant.png");
    EXPECT_TRUE(screentext::showsRow(constant, MSG_MODE, MSG_CURVE_CONSTANT, screentext::FORM_BODY));
    EXPECT_TRUE(
        screentext::showsText(constant, (std::to_string(CONSTANT) + " %").c_str(), screentext::FORM_BODY)
        || screentext::showsText(constant, (std::to_string(CONSTANT) + "%").c_str(), screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(run.frame("after.png"), "X:  60%", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(run.frame("question.png"), MSG_REALLY_DELETE));
    const QImage deleted = run.frame("deleted.png");
    EXPECT_TRUE(screentext::showsTitle(deleted, MSG_COMMAND_OVERVIEW));
    EXPECT_FALSE(screentext::showsText(deleted, "Spare", screentext::FORM_BODY));

    // The kept model file: the placed one with Flaps' constant and without Spare, member for member.
    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    QTemporaryDir expected;
    ASSERT_TRUE(writeTestModel(expected.path(), [](Model& m) { model(m, true); }));
    driverrun::expectSameText(QString::fromUtf8(kept),
                              QString::fromUtf8(readFileBytes(expected.path() + "/Model/0001Test.jsn")));
}

TEST(CommandOverviewEndToEnd, AConstantSetInTheFormIsWrittenOnTheLineAtItsInterval)
{
    constexpr uint32_t HUB = 0x00E10001;
    constexpr uint8_t INTERVAL = 10;
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    PtyDevice device(peer);
    device.self.id = HUB;
    device.self.name = "Fake hub";

    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(writeTestModel(seed, [](Model& m) {
        DeviceControlCommand c = make(HUB, 0x40, 1, PROPORTIONAL, "Pump");
        c.interval = INTERVAL;  // its control unassigned: 0 until the constant is set
        m.addDeviceCommand(c);
    }));
    ASSERT_TRUE(driverrun::writeSeedConfig(seed, "en"));
    // Rows: the hub's header, then its command.
    const QString script = openOverview() + key("Up") + key("4") + setConstant() + key("Esc") + key("Esc")
        + key("Esc") + "wait 4000";
    const lineruns::Result run = lineruns::run(
        peer, device, dir.filePath("progress"),
        {"--emulated", "--seed", seed, "--boot", "1000", "--keep", dir.filePath("kept"), "--script", script});
    ASSERT_TRUE(run.error.empty()) << run.error;

    // The command's writes, by the write (tick) of the line they went out in, and their values.
    std::vector<uint32_t> before, after;
    for (const PtyDevice::Request& r : device.requests()) {
        const LinkBytes& p = r.packet;
        if (p.size() < 12 || p[1] != 'T' || p[3] != 0x01 || p[6] != 0x00 || p[5] != 0xE1)
            continue;
        ASSERT_EQ(LinkBytes(p.begin() + 7, p.end() - 1), LinkBytes({0, 0x40, 0x00, 1}));  // mode 0, one byte
        // 0 before, the value as it is stepped up (each step is stored at once), then the constant.
        const int value = int8_t(p.back());
        ASSERT_TRUE(value >= 0 && value <= CONSTANT) << value;
        if (value == CONSTANT)
            after.push_back(r.write);
        else if (!after.empty())
            ADD_FAILURE() << "a write of " << value << " after the constant was set";
        else if (value == 0)
            before.push_back(r.write);
    }
    EXPECT_GE(before.size(), 10u);
    ASSERT_GE(after.size(), 10u);
    for (size_t i = 1; i < after.size(); i++) {
        EXPECT_GE(after[i] - after[i - 1], INTERVAL - 3u) << i;
        EXPECT_LE(after[i] - after[i - 1], INTERVAL + 3u) << i;
    }
    EXPECT_EQ(device.memory[0x40], CONSTANT);
}

}  // namespace test_commandoverview_endtoend
