// The model-option screens end to end through the command-line driver (orva-hostdriver) on
// emulated time, over a folder with a placed model (aileron and throttle functions, the throttle
// on output 3, a bound receiver): Other Model Options edits the throttle-cut value; Sticks/Switches
// Setup makes Sa a three-position switch; Wireless Modes/Trainer chooses Teacher, sets the first
// function's trainer to Mix, switches transmission off with F1 (the off-line picture) and on again.
// After power-off the kept model file and Config.jsn hold the edits.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "model/functioncodes.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace test_modeloptions_endtoend {

using driverrun::keys;
using driverrun::repeat;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

namespace {

const QRect BODY(0, 80, 480, 355);

constexpr uint32_t REGISTERED_RECEIVER = 0x1234A778;

bool seedModelWith(const QString& seed, uint32_t receiver)
{
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed, [receiver](Model& m) {
        for (int16_t code : {FUNC_AILERON, FUNC_THROTTLE}) {
            ModelFunction f;
            f.code = code;
            m.addFunction(f);
        }
        m.servos.data[0].servoCode = SERVO_AIL_FIRST;
        m.servos.data[2].servoCode = SERVO_THR_FIRST;
        m.receiverId1 = receiver;
    });
}

bool seedModel(const QString& seed)
{
    return seedModelWith(seed, REGISTERED_RECEIVER);
}

// The integer stored under `key` in a JSON text, or `fallback` when it is missing.
int storedInt(const QString& text, const char* key, int fallback = -99999)
{
    const QRegularExpression re(QStringLiteral(R"("%1":\s*(-?\d+))").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : fallback;
}

QString storedArray(const QString& text, const char* key)
{
    const QRegularExpression re(QStringLiteral(R"("%1":\s*\[([^\]]*)\])").arg(QLatin1String(key)));
    return re.match(text).captured(1).remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
}

}  // namespace

TEST(ModelOptionsEndToEnd, TheThreeScreensEditTheModelAndTheConfigurationByKeys)
{
    const QString script = driverrun::pastStartUp()
        // Menu, Advanced Properties (the third row), Other Model Options (its first).
        + keys({"Menu", "Up", "Up", "Enter", "Enter"})
        + "wait 300; png %DIR%/1_options.png; "
        // Down past the three switches, the mode and the cut switch; the cut value -100 % -> -90 %.
        + repeat("Up", 5) + keys({"Enter"}) + repeat("Up", 10) + keys({"Enter"})
        + "wait 300; png %DIR%/2_cut.png; "
        // Sticks/Switches Setup on Sa (the ninth control): its type from Auto to "3-pos. switch".
        + keys({"5", "Up", "Enter"}) + repeat("3", 8) + keys({"Up", "Enter", "Up", "Up", "Up", "Enter"})
        + "wait 300; png %DIR%/3_switches.png; "
        // Wireless Modes/Trainer: Teacher from the picker; into the first function's row and its
        // trainer to Mix.
        + keys({"5", "Up", "Enter", "Enter", "Up", "Up", "Enter"}) + "wait 300; png %DIR%/4_teacher.png; "
        + repeat("Up", 6) + keys({"Enter", "Enter"})
        + "wait 300; png %DIR%/5_mix.png; "
        // F1, Yes: transmission off; F1: on again.
        + keys({"1", "5"}) + "wait 300; png %DIR%/6_offline.png; " + keys({"1"})
        + "wait 300; png %DIR%/7_online.png; "
        // F5 closes the screen, Esc twice home; Power, and F5 ("Yes") saves and switches off.
        + keys({"5", "Esc", "Esc"}) + driverrun::powerOffWith(100, 3500, 1);
    const driverrun::DriverRun run("en", nullptr, script, seedModel);
    run.keepForReview("modeloptions",
                      {"1_options.png", "2_cut.png", "3_switches.png", "4_teacher.png", "5_mix.png",
                       "6_offline.png", "7_online.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    // Each screen by its title, the edited rows with their new values; off line the trainer's
    // rows give way to the off-line picture.
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("1_options.png"), MSG_OTHER_MODEL_OPTIONS));
    EXPECT_TRUE(showsRow(run.frame("1_options.png"), MSG_THROTTLE_CUT_VALUE, "-100%", BODY));
    EXPECT_TRUE(showsTitle(run.frame("2_cut.png"), MSG_OTHER_MODEL_OPTIONS));
    EXPECT_TRUE(showsRow(run.frame("2_cut.png"), MSG_THROTTLE_CUT_VALUE, "-90%", BODY));
    EXPECT_TRUE(showsTitle(run.frame("3_switches.png"), MSG_STICKS_SWITCHES_SETUP));
    EXPECT_TRUE(showsRow(run.frame("3_switches.png"), MSG_TYPE_OF_CONTROL, MSG_THREE_POS_SWITCH, BODY));
    EXPECT_TRUE(showsTitle(run.frame("4_teacher.png"), MSG_WIRELESS_MODES_TRAINER));
    EXPECT_TRUE(showsRow(run.frame("4_teacher.png"), MSG_MODE, MSG_TEACHER, BODY));
    EXPECT_FALSE(showsText(run.frame("4_teacher.png"), MSG_MIX, BODY));
    EXPECT_TRUE(showsTitle(run.frame("5_mix.png"), MSG_WIRELESS_MODES_TRAINER));
    EXPECT_TRUE(showsText(run.frame("5_mix.png"), MSG_MIX, BODY));
    EXPECT_TRUE(showsTitle(run.frame("6_offline.png"), MSG_WIRELESS_MODES_TRAINER));
    EXPECT_FALSE(showsText(run.frame("6_offline.png"), MSG_MODE, BODY));
    EXPECT_TRUE(showsTitle(run.frame("7_online.png"), MSG_WIRELESS_MODES_TRAINER));
    EXPECT_TRUE(showsRow(run.frame("7_online.png"), MSG_MODE, MSG_TEACHER, BODY));

    const QString model = QString::fromUtf8(driverrun::keptModel(run));
    ASSERT_TRUE(model.contains(QLatin1String("\"Common\""))) << model.left(400).toStdString();
    EXPECT_EQ(storedInt(model, "Throtle-Cut-Value"), -3600);
    EXPECT_EQ(storedInt(model, "HF-Double"), 0);
    EXPECT_EQ(storedInt(model, "Trainer-Enabled"), 1);  // the first function's
    const QString configFile = QString::fromUtf8(readFileBytes(run.path("kept") + "/Config.jsn"));
    EXPECT_TRUE(storedArray(configFile, "Control-T").startsWith(QLatin1String("4,")))
        << configFile.toStdString();
}

// Other Model Options: Sa picked as the cut switch by moving it in the picker, the cut value set
// to -90 %; the throttle's output (the third) sits at the cut value while Sa is on and follows
// the throttle stick again while it is off.
TEST(ModelOptionsEndToEnd, TheCutSwitchPickedInThePickerHoldsTheThrottleAtTheCutValue)
{
    using driverrun::key;
    using driverrun::outputs;
    using driverrun::png;
    const QString script = driverrun::pastStartUp() + keys({"Menu", "Up", "Up", "Enter", "Enter"})
        + "switch Sa -1; wait 300; "
        // Down past the three switches and the mode; the cut switch's picker, Sa moved, Ok.
        + repeat("Up", 4) + key("Enter") + "switch Sa 1; wait 300; " + png("picker") + key("5")
        + png("picked")
        // The cut value -100 % -> -90 %.
        + key("Up") + key("Enter") + repeat("Up", 10) + key("Enter")
        + png("value")
        // Sa off, then on: the outputs in both positions.
        + "switch Sa -1; wait 400; " + outputs("off") + "switch Sa 1; wait 400; " + outputs("on");
    const driverrun::DriverRun run("en", nullptr, script, seedModel);
    run.keepForReview("cutswitch", {"picker.png", "picked.png", "value.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const std::vector<int> off = driverrun::readOutputs(run, "off");
    std::vector<int> on = driverrun::readOutputs(run, "on");
    ASSERT_GE(off.size(), 3u);
    ASSERT_GE(on.size(), 3u);
    EXPECT_EQ(on[2], -3600);  // -90 % in the output stage's units
    EXPECT_EQ(off[2], 0);     // the throttle stick at its centre
    // Only the throttle's output is cut.
    on[2] = off[2];
    EXPECT_EQ(on, off);

    // The picker, then the cut switch and value in their rows.
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("picker.png"), MSG_SELECT_INPUT_CONTROL));
    EXPECT_TRUE(showsTitle(run.frame("picked.png"), MSG_OTHER_MODEL_OPTIONS));
    EXPECT_TRUE(showsRow(run.frame("picked.png"), MSG_THROTTLE_CUT_SWITCH, "Sa", BODY));
    EXPECT_TRUE(showsRow(run.frame("picked.png"), MSG_THROTTLE_CUT_VALUE, "-100%", BODY));
    EXPECT_TRUE(showsTitle(run.frame("value.png"), MSG_OTHER_MODEL_OPTIONS));
    EXPECT_TRUE(showsRow(run.frame("value.png"), MSG_THROTTLE_CUT_VALUE, "-90%", BODY));
}

// Sticks/Switches Setup on P5 (a slider, the fifth control): its Switch On lowered to 35 % and
// its Switch Off raised to -35 % by keys; the slider moved across them flips the state image, and
// a run seeded with the kept folder shows the thresholds.
TEST(ModelOptionsEndToEnd, ASlidersThresholdsSetByKeysFlipItsStateAndAreKept)
{
    using driverrun::key;
    using driverrun::png;
    const QString open
        = driverrun::pastStartUp() + keys({"Menu", "Up", "Up", "Enter", "Up", "Enter"}) + repeat("3", 4);
    const QString script = open
        + png("before")
        // Switch On 75 % -> 35 %, Switch Off -75 % -> -35 %.
        + key("Up") + key("Enter") + repeat("Down", 40) + key("Enter") + key("Up") + key("Enter")
        + repeat("Up", 40) + key("Enter")
        + png("set")
        // P5 above Switch On, then below Switch Off.
        + "slider chan5Slider 2000; " + png("high") + "slider chan5Slider -2000; " + png("low")
        + keys({"5", "Esc", "Esc"}) + driverrun::powerOffWith(100, 3500, 1);
    const driverrun::DriverRun run("en", nullptr, script, seedModel);
    run.keepForReview("thresholds", {"before.png", "set.png", "high.png", "low.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    for (const char* shot : {"before.png", "set.png", "high.png", "low.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_STICKS_SWITCHES_SETUP)) << shot;
    EXPECT_TRUE(showsRow(run.frame("before.png"), MSG_SWITCH_ON, "75%", BODY));
    EXPECT_TRUE(showsRow(run.frame("before.png"), MSG_SWITCH_OFF, "-75%", BODY));
    EXPECT_TRUE(showsRow(run.frame("set.png"), MSG_SWITCH_ON, "35%", BODY));
    EXPECT_TRUE(showsRow(run.frame("set.png"), MSG_SWITCH_OFF, "-35%", BODY));
    // The state image right of the bar flips as P5 passes the thresholds (a picture, no text).
    const QRect status(440, 292, 26, 26);
    EXPECT_GT(differing(run.frame("set.png"), run.frame("high.png"), status), 0);
    EXPECT_GT(differing(run.frame("high.png"), run.frame("low.png"), status), 0);

    // A run over the kept folder shows the thresholds as set.
    const QString kept = run.path("kept");
    const driverrun::DriverRun again("en", nullptr, open + png("kept"), [&kept](const QString& seed) {
        return QFile::remove(seed + "/Config.jsn") && QFile::copy(kept + "/Config.jsn", seed + "/Config.jsn")
            && QFile::remove(seed + "/Model/0001Test.jsn")
            && QFile::copy(kept + "/Model/0001Test.jsn", seed + "/Model/0001Test.jsn");
    });
    again.keepForReview("thresholds", {"kept.png"});
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_TRUE(showsTitle(again.frame("kept.png"), MSG_STICKS_SWITCHES_SETUP));
    EXPECT_TRUE(showsRow(again.frame("kept.png"), MSG_SWITCH_ON, "35%", BODY));
    EXPECT_TRUE(showsRow(again.frame("kept.png"), MSG_SWITCH_OFF, "-35%", BODY));
}

// Wireless Modes/Trainer over a live link (the model's receiver on the simulated radio): Student
// over an unregistered receiver id shows the message and keeps the mode; a registered id is
// accepted and the screen turns to the student's rows.
TEST(ModelOptionsEndToEnd, StudentOverALiveLinkNeedsARegisteredReceiver)
{
    using driverrun::key;
    using driverrun::png;
    struct Case {
        uint32_t receiver;
        bool accepted;
    };
    for (const Case& c : {Case{0x12340078, false}, Case{REGISTERED_RECEIVER, true}}) {
        SCOPED_TRACE(c.receiver);
        const QString script = driverrun::pastStartUp()
            + QStringLiteral("receiver %1; wait 800; ").arg(c.receiver)
            + keys({"Menu", "Up", "Up", "Enter", "Up", "Up", "Enter"})
            + png("before")
            // The link kept live (its packets stop counting after two seconds); the mode picker:
            // Student, the second entry.
            + QStringLiteral("receiver %1; wait 200; ").arg(c.receiver) + key("Enter") + key("Up")
            + key("Enter") + "wait 300; png %DIR%/after.png; ";
        const driverrun::DriverRun run("en", nullptr, script,
                                       [&c](const QString& seed) { return seedModelWith(seed, c.receiver); });
        run.keepForReview(c.accepted ? "student_registered" : "student_unregistered",
                          {"before.png", "after.png"});
        ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

        const driverrun::Reference reference("en");
        // The link's status box covers the title; the mode row tells the screen.
        const QImage after = run.frame("after.png");
        EXPECT_TRUE(showsRow(run.frame("before.png"), MSG_MODE, MSG_DEFAULT_CHOICE, BODY));
        EXPECT_EQ(screentext::showsStatus(after, MSG_UNREGISTERED_RX), !c.accepted);
        EXPECT_TRUE(showsRow(after, MSG_MODE, c.accepted ? MSG_STUDENT : MSG_DEFAULT_CHOICE, BODY));
        EXPECT_EQ(showsText(after, MSG_FUNCTION, BODY), c.accepted);  // the student's rows
    }
}

}  // namespace test_modeloptions_endtoend
