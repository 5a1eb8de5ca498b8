// A Morse alarm end to end through the command-line driver (orva-hostdriver) on emulated time: a
// model with Morse alarms enabled for one letter; once receiver 1 has reported the model's
// receiver, an alarm packet carrying another letter shows nothing, and one carrying the enabled
// letter shows "Alarm: " and the letter in the status box.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include "model/model.h"

namespace test_morsealarm_endtoend {

namespace {

constexpr uint32_t RECEIVER = 0x1234;

// No low-signal warning (the simulated receiver reports no signal strength) over the alarm.
bool seedModel(const QString& seed)
{
    return driverrun::addConfigMembers(seed, R"("warn-Signal":0)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.alarmFlags |= ALARM_MORSE;
               for (int letter = 0; letter < MORSE_LETTERS; letter++)  // a new model has every letter on
                   m.setSingleMorseAlarmStatus(letter, letter == 'K' - 'A');
               m.receiverId1 = RECEIVER;
               m.runState = 4;
           });
}

}  // namespace

TEST(MorseAlarmEndToEnd, AnEnabledLetterOnTheLinkShowsAsAnAlarm)
{
    // 02 00 23 4A / 4B: telemetry packets whose third byte marks a Morse letter, "J" and "K".
    const QString script = driverrun::pastStartUp()
        + QStringLiteral("receiver %1; wait 1000; telemetry 0200234A; wait 300; png %DIR%/1_other.png; "
                         "telemetry 0200234B; wait 300; png %DIR%/2_alarm.png")
              .arg(RECEIVER);
    const driverrun::DriverRun run("en", nullptr, script, seedModel);
    run.keepForReview("morse", {"1_other.png", "2_alarm.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    EXPECT_NE(driverrun::statusTextMismatch(run.frame("1_other.png"), "Alarm: J"), 0);
    EXPECT_EQ(driverrun::statusTextMismatch(run.frame("2_alarm.png"), "Alarm: K"), 0);
}

}  // namespace test_morsealarm_endtoend
