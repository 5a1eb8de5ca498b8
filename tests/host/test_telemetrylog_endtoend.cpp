// The telemetry log end to end through the command-line driver (orva-hostdriver) on emulated
// time: Config.jsn with logging On, a model that logs by its logging switch (on the switch widget
// Sa) with two logged controls and the receiver's rows. Receiver 1 reports the model's receiver
// and a sensor describes itself on the link; Sa on, a wait, Sa off. The kept folder holds exactly
// one log under Log/<today>/, byte for byte the header rows, and the header's log mark shows the
// recording while Sa is on.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QRegularExpression>

#include "../model/telemetrytest.h"
#include "model/model.h"
#include "runtime/system.h"

namespace test_telemetrylog_endtoend {

using namespace telemetrytest;

namespace {

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t VARIO = 0x00120021;
constexpr int SA = 8;                  // control index of the switch Sa
const QRect LOG_MARK(300, 0, 24, 40);  // the header's log mark, left of x 322

// Pixels of the log mark's area in `colour` (0xRRGGBB).
int markPixels(const QImage& frame, uint32_t colour)
{
    const QRect& r = LOG_MARK;
    return r.width() * r.height()
        - formharness::Harness::differing(frame, r.x(), r.y(), r.width(), r.height(), colour);
}

std::string prefix(uint32_t id)
{
    String s(40);
    appendLogRowHeader(s, 0, id);
    return s.text;
}

bool seedModel(const QString& seed)
{
    return driverrun::addConfigMembers(seed, R"("logging-Status-Type":2)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.alarmFlags |= ALARM_LOG_MODE;
               m.loggingSwitch.setSwitchFunc(SA, config.control.items[SA].id, 4000);
               m.saveCtrl[0].setProportionalFunc(0, config.control.items[0].id);
               m.saveCtrl[2].setProportionalFunc(1, config.control.items[1].id);
               m.modelFlags |= MODEL_LOG_RX;
               m.receiverId1 = RECEIVER;
               m.runState = 4;
           });
}

}  // namespace

TEST(TelemetryLogEndToEnd, TheLoggingSwitchRecordsOneLogOfTheHeaderRows)
{
    const QString script = driverrun::pastStartUp() + QStringLiteral("receiver %1; wait 500; ").arg(RECEIVER)
        + driverrun::telemetry(description(VARIO, 0, "Vario", ""))
        + driverrun::telemetry(description(VARIO, 1, "Climb", "m/s"))
        + "wait 500; png %DIR%/1_before.png; switch Sa 1; wait 2000; png %DIR%/2_logging.png; "
        + "switch Sa -1; wait 1000; png %DIR%/3_after.png";
    const QDate before = QDate::currentDate();
    const driverrun::DriverRun run("en", nullptr, script, seedModel);
    const QDate after = QDate::currentDate();
    run.keepForReview("telemetrylog", {"1_before.png", "2_logging.png", "3_after.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    for (const char* shot : {"1_before.png", "2_logging.png", "3_after.png"})
        EXPECT_TRUE(driverrun::showsMainScreen(run.frame(shot))) << shot;

    // The log mark, a picture. Stopped: the stop mark. Recording: the recording mark, which blinks
    // with the clock's seconds (drawn in the alert colour, or nothing), never the stop mark.
    // Stopped again: the stop mark.
    const QImage stopped = run.frame("1_before.png"), recording = run.frame("2_logging.png");
    const uint32_t icon = testgui::roleRgb(COLOR_HEADER_ICON), alert = testgui::roleRgb(COLOR_ALERT);
    const uint32_t header = stopped.pixel(LOG_MARK.topLeft()) & 0xFFFFFF;
    EXPECT_GT(markPixels(stopped, icon), 0);
    EXPECT_EQ(markPixels(recording, icon), 0);
    EXPECT_EQ(markPixels(recording, header) + markPixels(recording, alert),
              LOG_MARK.width() * LOG_MARK.height());
    EXPECT_EQ(run.frame("3_after.png").copy(LOG_MARK), stopped.copy(LOG_MARK));

    const QDir logs(run.path("kept") + "/Log");
    const QStringList days = logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(days.size(), 1) << days.join(' ').toStdString();
    EXPECT_TRUE(days[0] == before.toString("yyyyMMdd") || days[0] == after.toString("yyyyMMdd"))
        << days[0].toStdString();
    const QDir day(logs.filePath(days[0]));
    const QStringList files = day.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d\d-\d\d-\d\d\.log$)").match(files[0]).hasMatch())
        << files[0].toStdString();
    const std::string tx = prefix(TRANSMITTER_ID), rx = prefix(RECEIVER), vario = prefix(VARIO);
    EXPECT_EQ(readFileBytes(day.filePath(files[0])).toStdString(),
              "# Test\n" + tx + "0;Tx; \n" + tx + "1;Control P1; \n" + tx + "3;Control P2; \n" + rx
                  + "0;Rx ; \n" + rx + "1;U Rx;V\n" + rx + "2;A1; \n" + rx + "3;A2; \n" + rx + "4;Q;%\n"
                  + vario + "0;Vario;\n" + vario + "1;Climb;m/s\n");
}

}  // namespace test_telemetrylog_endtoend
