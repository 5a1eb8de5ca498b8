// A Morse alarm end to end through the command-line driver (orva-hostdriver): a model with Morse
// alarms enabled for one letter; once receiver 1 has reported the model's receiver, an alarm
// packet carrying the letter shows "Alarm: " and the letter in the status bar.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "model/model.h"

namespace {

constexpr uint32_t RECEIVER = 0x1234;
const QRect STATUS(10, 50, 460, 50);  // where the main screen shows its status messages

QImage area(const QString& png, const QRect& r)
{
    const QImage frame(png);
    return frame.isNull() ? frame : frame.copy(r).convertToFormat(QImage::Format_RGB888);
}

}  // namespace

TEST(MorseAlarmEndToEnd, AnEnabledLetterOnTheLinkShowsAsAnAlarm)
{
    QTemporaryDir work;

    const QString seed = work.path() + "/seed";
    ASSERT_TRUE(writeTestModel(seed, [&](Model& m) {
        m.alarmFlags |= ALARM_MORSE;
        m.setSingleMorseAlarmStatus('K' - 'A', true);
        m.receiverId1 = RECEIVER;
        m.runState = 4;
    }));
    auto png = [&](const char* name) { return work.path() + "/" + name + ".png"; };
    // 02 00 23 4B: a telemetry packet whose third byte marks a Morse letter, "K".
    const QString script
        = QStringLiteral("key 5 100; wait 1500; key 3 100; wait 1500; receiver %1; wait 5000; "
                         "png %2; telemetry 0200234B; wait 800; png %3")
              .arg(RECEIVER)
              .arg(png("1_before"), png("2_alarm"));
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
    driver.start(QStringLiteral(ORVA_HOSTDRIVER), {"--boot", "2500", "--seed", seed, "--script", script});
    ASSERT_TRUE(driver.waitForFinished(180000));
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();

    const QImage before = area(png("1_before"), STATUS);
    ASSERT_FALSE(before.isNull());
    EXPECT_NE(area(png("2_alarm"), STATUS), before);
}
