// The servo and range test, the receiver output monitor, the output-power screen, the Rellix
// question and settings and the Bluetooth screen end to end through orva-hostdriver on emulated
// time, over a temporary user-data folder with a placed model, the start-up question answered
// with F5. Checked: frames (which rows move, what changes) and the kept Config.jsn and model file.
//
// Reviewers rerun a step by hand, for example:
//   orva-hostdriver --emulated --seed SEED --script "wait 2000; key 5 40; wait 1500; key Menu 40; ..."
//                   --png frame.png --keep kept

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/outputlabels.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

namespace test_servopower_endtoend {

using driverrun::DriverRun;
using driverrun::showsMainScreen;
using screentext::showsRow;
using screentext::showsStatus;
using screentext::showsText;
using screentext::showsTitle;

namespace {

constexpr int SA = 8;  // control index of the switch Sa
const QRect BODY(0, 80, 480, 355);
const QByteArray SEED_CONFIG = R"({"version":"6.03","model-File":"0001Test.jsn","language":"en","color":1)";

// Past the start-up question, then Menu and System (the sixth row of an aeroplane's main menu). Up
// steps to the next row.
const QString TO_MENU = "wait 2000; key 5 40; wait 1500; key Menu 40; wait 300; ";
const QString TO_SYSTEM = TO_MENU + driverrun::repeat("Up", 5) + "key Enter 40; wait 300; ";

using driverrun::pngNow;

// Soft keys held together for about 2.4 s; the window forgets keys 1 s after their last event,
// so the hold repeats the last key's press as a keyboard's auto-repeat does.
QString hold(std::initializer_list<const char*> keys)
{
    QString script;
    const char* last = nullptr;
    for (const char* k : keys) {
        script += QStringLiteral("press %1; ").arg(QLatin1String(k));
        last = k;
    }
    script += QStringLiteral("wait 400; press %1; ").arg(QLatin1String(last)).repeated(6);
    for (const char* k : keys)
        script += QStringLiteral("release %1; ").arg(QLatin1String(k));
    return script;
}

// The model: functions on outputs 1 to 4 only, 24 channels as asked; `edit` adds more.
bool seedFolder(const QString& seed, bool channels24, const QByteArray& configMore = "",
                const std::function<void(Model&)>& edit = nullptr)
{
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed,
                          [&](Model& m) {
                              const int16_t codes[4] = {257, 267, 265, 271};
                              for (int i = 0; i < m.servos.count; ++i)
                                  m.servos.data[i].servoCode = i < 4 ? codes[i] : int16_t(-1);
                              if (channels24)
                                  m.mixModeFlags |= MIXMODE_24CH;
                              else
                                  m.mixModeFlags &= uint8_t(~MIXMODE_24CH);
                              if (edit)
                                  edit(m);
                          })
        && writeFileBytes(seed + "/Config.jsn", SEED_CONFIG + configMore + "}")
        && writeFileBytes(seed + "/Calib.jsn", "{}");
}

QJsonObject json(const QString& path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).object();
}

// The monitor's name of output 1 for the run's model, as the firmware labels outputs.
std::string firstOutputName(const DriverRun& run)
{
    Model m(24);
    String name;
    if (driverrun::loadKeptModel(run.path("kept"), m))
        setServoLabel(&m, m.servos.data[0].servoCode, 0, &name);
    return name.length ? name.text : "(no model)";
}

}  // namespace

TEST(ServoPowerEndToEnd, ServoTestSweepsTheTwoSelectedOutputsInTheMonitorAndTheRangeTestShows)
{
    struct Case {
        const char* name;
        bool channels24;
    };
    const driverrun::Reference reference("en");
    std::vector<QImage> servoScreens;
    for (const Case& c : {Case{"24ch", true}, Case{"16ch", false}}) {
        SCOPED_TRACE(c.name);
        // System row 1: the servo test. The button row (Up twice past the range and speed rows),
        // Enter into it, buttons 1 and 2 selected, Esc out of the row, F3 starts.
        const QString select = driverrun::repeat("Up", 2)
            + "key Enter 40; key Enter 40; key Up 40; "
              "key Enter 40; key Esc 40; key 3 40; wait 200; "
            + pngNow("servotest");
        const QString monitor = "key 2 40; wait 300; " + pngNow("monitor1") + "wait 200; "
            + pngNow("monitor2") + "key 3 40; wait 200; " + pngNow("mode1") + "key 3 40; wait 200; "
            + pngNow("mode2")
            + "key 3 40; "
              "wait 200; "
            + pngNow("mode0") + "key Esc 40; wait 300; ";
        // Back at the servo test: F4 stops; the range row (Down twice) and its button.
        const QString range = "key 4 40; wait 200; " + driverrun::repeat("Down", 2)
            + "key Enter 40; wait 200; " + pngNow("range") + "key 5 40; wait 500; " + pngNow("left");
        DriverRun run("en", nullptr,
                      TO_SYSTEM + "key Up 40; key Enter 40; wait 500; " + select + monitor + range,
                      [&](const QString& seed) { return seedFolder(seed, c.channels24); });
        ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        run.keepForReview(c.name,
                          {"servotest.png", "monitor1.png", "monitor2.png", "mode1.png", "mode2.png",
                           "mode0.png", "range.png", "left.png"});
        servoScreens.push_back(run.frame("servotest.png"));
        EXPECT_TRUE(showsTitle(run.frame("servotest.png"), MSG_SERVO_RANGE_TEST));
        // Two frames 200 ms apart: only the first rows' values move, the others stay.
        const QImage a = run.frame("monitor1.png"), b = run.frame("monitor2.png");
        EXPECT_TRUE(showsTitle(a, MSG_RECEIVER_OUTPUT));
        const QRect moved = differingArea(a, b, BODY);
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_LT(moved.bottom(), BODY.top() + 2 * 30 + 10) << moved.bottom();
        // The modes change the rows: bars, the outputs' names, their pulses at rest (output 3),
        // then bars again; the title stays "Receiver Output".
        const std::string name = firstOutputName(run);
        EXPECT_FALSE(showsText(a, name.c_str(), BODY));
        EXPECT_TRUE(showsText(run.frame("mode1.png"), name.c_str(), BODY));
        EXPECT_TRUE(showsText(run.frame("mode2.png"), "1.500", BODY));
        EXPECT_FALSE(showsText(run.frame("mode0.png"), "1.500", BODY));
        for (const char* mode : {"mode1.png", "mode2.png", "mode0.png"})
            EXPECT_TRUE(showsTitle(run.frame(mode), MSG_RECEIVER_OUTPUT)) << mode;
        // The range-test button and its status message; F5 leaves for the system menu with the
        // test's end.
        EXPECT_TRUE(showsStatus(run.frame("range.png"), MSG_RANGE_TEST));
        EXPECT_TRUE(showsStatus(run.frame("left.png"), MSG_END_OF_RANGE_TEST));
        EXPECT_TRUE(showsText(run.frame("left.png"), MSG_SERVO_RANGE_TEST, BODY));
    }
    // 16 channels: two rows of buttons fewer.
    ASSERT_EQ(servoScreens.size(), 2u);
    EXPECT_TRUE(showsText(servoScreens[0], "24", BODY));
    EXPECT_TRUE(showsText(servoScreens[1], "16", BODY));
    EXPECT_FALSE(showsText(servoScreens[1], "17", BODY));
}

TEST(ServoPowerEndToEnd, OutputPowerRowChoosesThePowerKeptInTheConfiguration)
{
    // Configuration (System row 0); F1+F2: output power; F1+F2+F4: the power row, which takes the
    // focus; Enter, Down steps to "Low Power", Enter; Esc, Esc.
    const QString script = TO_SYSTEM + "key Enter 40; wait 500; " + hold({"1", "2"}) + "wait 300; "
        + pngNow("power") + hold({"1", "2", "4"}) + "wait 300; " + pngNow("row")
        + "key Enter 40; key Down 40; key Enter 40; wait 200; " + pngNow("chosen")
        + "key Esc 40; wait 300; key Esc 40; wait 500; ";
    DriverRun run("en", nullptr, script, [](const QString& seed) { return seedFolder(seed, true); });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("outputpower", {"power.png", "row.png", "chosen.png"});
    // The service screen's texts are its own, in every language; the power row shows once asked.
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsText(run.frame("power.png"), "RX:"));
    EXPECT_FALSE(showsText(run.frame("power.png"), "RF:"));
    EXPECT_TRUE(showsRow(run.frame("row.png"), "RF:", "Medium Power"));
    EXPECT_TRUE(showsRow(run.frame("chosen.png"), "RF:", "Low Power"));
    EXPECT_EQ(json(run.path("kept/Config.jsn")).value("RF-PW").toInt(-1), 0);
}

TEST(ServoPowerEndToEnd, RellixSwitchAsksToTurnTheModelOnAndTimesOut)
{
    // The Rellix on Sa, enabled and paired; the radio reports it linked and off (128). Sa up: the
    // question; F5 sends the command and closes it. Sa down and up again: unanswered, it counts
    // down and closes after 5 s.
    const QString script = "wait 2000; key 5 40; wait 1500; rxpower 128; wait 300; " + pngNow("home")
        + "switch Sa 1; wait 600; " + pngNow("question") + "key 5 40; wait 300; " + pngNow("answered")
        + "switch Sa -1; wait 600; switch Sa 1; wait 2500; " + pngNow("count3") + "wait 1000; "
        + pngNow("count2") + "wait 2000; " + pngNow("closed");
    DriverRun run("en", nullptr, script, [](const QString& seed) {
        return seedFolder(seed, true, "", [](Model& m) {
            m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
            m.rcSwitchId = 0x00020003;
            m.rcSwitch.setSwitchFunc(SA, config.control.items[SA].id, 4000);
        });
    });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("rellixquestion",
                      {"home.png", "question.png", "answered.png", "count3.png", "count2.png", "closed.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsMainScreen(run.frame("home.png")));
    EXPECT_TRUE(showsText(run.frame("question.png"), MSG_TURN_MODEL_ON, BODY));
    EXPECT_TRUE(showsMainScreen(run.frame("answered.png")));
    // The countdown right of the question, 3 then 2; the question closes itself.
    const QRect countdown(400, 80, 70, 150);
    EXPECT_TRUE(showsText(run.frame("count3.png"), MSG_TURN_MODEL_ON, BODY));
    EXPECT_TRUE(showsText(run.frame("count3.png"), "3", countdown));
    EXPECT_TRUE(showsText(run.frame("count2.png"), "2", countdown));
    EXPECT_TRUE(showsMainScreen(run.frame("closed.png")));
    EXPECT_FALSE(showsText(run.frame("closed.png"), MSG_TURN_MODEL_ON, BODY));
}

TEST(ServoPowerEndToEnd, RellixSettingsReachTheModelFile)
{
    // Through the user menu (its one row, Rellix): enable, pair (searching, then given up), invert
    // with Yes; F5; power off with F5, which saves the model.
    const QString script = TO_MENU + "key Enter 40; wait 500; " + pngNow("disabled")
        + "key Enter 40; wait 300; " + pngNow("enabled") + "key Up 40; key Enter 40; wait 300; "
        + pngNow("searching") + "wait 1500; " + pngNow("blink1") + "wait 1000; " + pngNow("blink2")
        + "wait 4000; " + pngNow("givenup") + driverrun::repeat("Up", 2) + "key Enter 40; wait 300; "
        + pngNow("question") + "key 5 40; wait 300; " + pngNow("inverted") + "key 5 40; wait 500; "
        + driverrun::powerOff() + "; ";
    DriverRun run("en", nullptr, script, [](const QString& seed) {
        return seedFolder(seed, true, R"(,"use-User-Menu":1)", [](Model& m) { m.userMenu.append(49); });
    });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("rellixsettings",
                      {"disabled.png", "enabled.png", "searching.png", "blink1.png", "blink2.png",
                       "givenup.png", "question.png", "inverted.png"});
    const driverrun::Reference reference("en");
    // Enabled, the settings' rows show; pairing searches with a blinking mark, then gives up.
    EXPECT_TRUE(showsTitle(run.frame("disabled.png"), MSG_RELLIX));
    EXPECT_FALSE(showsText(run.frame("disabled.png"), MSG_PAIR_RELLIX, BODY));
    EXPECT_TRUE(showsTitle(run.frame("enabled.png"), MSG_RELLIX));
    EXPECT_TRUE(showsText(run.frame("enabled.png"), MSG_PAIR_RELLIX, BODY));
    EXPECT_TRUE(showsStatus(run.frame("searching.png"), MSG_SEARCHING));
    EXPECT_GT(differing(run.frame("blink2.png"), run.frame("blink1.png"), BODY), 20);
    EXPECT_TRUE(showsTitle(run.frame("givenup.png"), MSG_RELLIX));
    EXPECT_TRUE(showsText(run.frame("question.png"), MSG_APPLY_CHANGES, BODY));
    EXPECT_TRUE(showsTitle(run.frame("inverted.png"), MSG_RELLIX));
    const QJsonArray rellix
        = json(run.path("kept/Model/0001Test.jsn")).value("Common").toObject().value("Rellix").toArray();
    ASSERT_GE(rellix.size(), 4);
    EXPECT_EQ(rellix.at(1).toInt(-1), 1);  // enabled
    EXPECT_EQ(rellix.at(2).toInt(-1), 0);  // not paired: nobody answered
    EXPECT_EQ(rellix.at(3).toInt(-1), 1);  // inverted
}

TEST(ServoPowerEndToEnd, BluetoothSearchPairPowersAndTheConfigurationKeepsItOn)
{
    // System row 7: Bluetooth. Enter switches on, F3 searches, the found device (Up past the two
    // known rows) paired with Enter; F1: the power page, the minimum raised (Enter, Up x6, Enter);
    // F5 back, F5 out; the configuration opened and left saves "BT".
    const QString script = TO_SYSTEM + driverrun::repeat("Up", 7) + "key Enter 40; wait 500; " + pngNow("off")
        + "key Enter 40; wait 300; " + pngNow("on") + "key 3 40; wait 200; " + pngNow("search1")
        + "wait 400; " + pngNow("search2") + "wait 1500; " + pngNow("found") + driverrun::repeat("Up", 3)
        + "key Enter 40; wait 300; " + pngNow("paired") + "key 1 40; wait 300; " + pngNow("powerpage")
        + "key Enter 40; " + driverrun::repeat("Up", 6) + "key Enter 40; wait 300; " + pngNow("raised")
        + "key 5 40; wait 300; " + "key 5 40; wait 300; " + driverrun::repeat("Down", 7)
        + "key Enter 40; wait 500; key Esc 40; wait 500; ";
    DriverRun run("en", nullptr, script, [](const QString& seed) { return seedFolder(seed, true); });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("bluetooth",
                      {"off.png", "on.png", "search1.png", "search2.png", "found.png", "paired.png",
                       "powerpage.png", "raised.png"});
    // The simulated module finds one device by this name; the power page's values are the
    // module's own, in every language.
    const char* found = "Desktop headset";
    const driverrun::Reference reference("en");
    for (const char* shot : {"off.png", "on.png", "found.png", "paired.png", "powerpage.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_BLUETOOTH)) << shot;
    EXPECT_FALSE(showsText(run.frame("off.png"), MSG_STATUS, BODY));
    EXPECT_TRUE(showsRow(run.frame("on.png"), MSG_STATUS, screentext::text(MSG_IDLE), BODY));
    EXPECT_TRUE(showsText(run.frame("search1.png"), MSG_SEARCHING, BODY));
    EXPECT_FALSE(showsText(run.frame("search2.png"), found, BODY));
    EXPECT_TRUE(showsText(run.frame("found.png"), found, BODY));
    EXPECT_TRUE(showsRow(run.frame("paired.png"), MSG_STATUS, screentext::text(MSG_CONNECTED), BODY));
    EXPECT_TRUE(showsRow(run.frame("powerpage.png"), "Audio minimal Tx power", "-12dbm", BODY));
    EXPECT_TRUE(showsRow(run.frame("raised.png"), "Audio minimal Tx power", "+6dbm", BODY));
    EXPECT_EQ(json(run.path("kept/Config.jsn")).value("BT").toInt(-1), 1);
}

}  // namespace test_servopower_endtoend
