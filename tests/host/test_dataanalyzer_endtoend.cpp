// The telemetry logs end to end through the command-line driver (orva-hostdriver) on emulated time,
// over a temporary user-data folder seeded with generated logs and a placed model: Applications ->
// Data Analyzer, Enter opens the log chooser (day folders newest first, paging, into a folder, a log
// picked), F4 the graph of the log's sensors (axes, the series colour and an alarm marker), zoomed and
// paged; and with the model locked, a log deleted after the passphrase, the kept folder having lost
// only that log. The model's log options set through the menus head the next log it records.
//
// Reviewers rerun a step by hand, for example:
//   orva-hostdriver --emulated --seed SEED --script "wait 2500; key 5 100; ...; png frame.png"
//                   --png final.png --keep kept

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "loggen.h"
#include "modelrun.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "telemetry/formdatagraph.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <optional>
#include <string>

namespace test_dataanalyzer_endtoend {

using driverrun::DriverRun;
using driverrun::pngNow;
using loggen::Log;
using loggen::SENSOR;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

namespace {

// Applications is the fifth row of an aeroplane's main menu, the Data Analyzer its first.
const QString TO_ANALYZER = "key Menu 40; wait 300; " + driverrun::repeat("Up", 4)
    + "key Enter 40; wait 300; " + "key Enter 40; wait 500; ";
const QString TO_CHOOSER = TO_ANALYZER + "key Enter 40; wait 800; ";
// Once a log is open: its model name (a second), then slot `slot` (1..3) on the sensor `choice`
// places down the picker's list.
const QString NAME_GONE = "wait 1200; ";
QString chooseSensor(int slot, int choice)
{
    return driverrun::repeat("Up", slot == 1 ? 1 : 0) + "key Enter 40; wait 400; "
        + driverrun::repeat("Up", choice) + "key Enter 40; wait 400; "
        + (slot < 3 ? "key Up 40; wait 200; " : "");
}
// From the first page's Next row: Back, then to the newest day and into it.
const QString TO_NEWEST = driverrun::repeat("Down", 10) + "key Enter 40; wait 800; ";
const QString CODE_57 = "key 2 40; key 2 40; wait 1000; key 3 40; key 5 40; wait 300; ";
const QString LOCK_57 = "key Menu 40; wait 300; key 4 40; wait 300; " + CODE_57 + "key 5 40; wait 500; ";

// Altitude rising 1 m a second for 120 s, an alarm "Low battery" 10.5 s in.
std::string flight()
{
    Log log;
    log.header("Glider").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Altitude", "m");
    for (uint32_t s = 0; s <= 120; ++s) {
        log.row(1000 + s * 1000, SENSOR, {{1, 1, 0, int32_t(s)}});
        if (s == 10)
            log.alarm(11500, "Low battery");
    }
    return log.text();
}

bool writeSeedFile(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Twelve day folders 20260301..20260312; the newest holds the flight and a second log.
bool seedLogs(const QString& seed)
{
    bool ok = true;
    for (int d = 1; d <= 11; ++d)
        ok = ok && writeSeedFile(seed + QString::asprintf("/Log/202603%02d/09-00-00.log", d), "# Day\n");
    ok = ok && writeSeedFile(seed + "/Log/20260312/10-00-00.log", flight());
    return ok && writeSeedFile(seed + "/Log/20260312/10-30-00.log", "# Glider\n");
}

// The graph's origin on the frame: where its vertical axis (75 px in) and its time axis (280 px
// down) stand, found as the longest runs of the text colour.
std::optional<QPoint> graphOrigin(const QImage& frame)
{
    const QRgb ink = QRgb(testgui::rgb(GetColor(COLOR_TEXT))) | 0xFF000000u;
    int axisX = -1, axisY = -1, best = 0;
    for (int x = 0; x < frame.width(); ++x) {
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            n += frame.pixel(x, y) == ink;
        if (n > best)
            best = n, axisX = x;
    }
    best = 0;
    for (int y = 0; y < frame.height(); ++y) {
        int n = 0;
        for (int x = 0; x < frame.width(); ++x)
            n += frame.pixel(x, y) == ink;
        if (n > best)
            best = n, axisY = y;
    }
    if (axisX < 75 || axisY < 280)
        return std::nullopt;
    return QPoint(axisX - 75, axisY - 280);
}

// Pixels of the area within a small distance of the colour (0xAABBGGRR): the cores of
// anti-aliased lines.
int nearColour(const QImage& frame, uint32_t colour, const QRect& area)
{
    return formharness::Harness::closeTo(frame, area.x(), area.y(), area.width(), area.height(),
                                         testgui::rgb(colour));
}

// A log of three GPS values over a minute, the only log of one day.
bool seedThreeSensors(const QString& seed)
{
    Log log;
    log.header("Glider")
        .deviceName(SENSOR, "GPS")
        .describe(SENSOR, 1, "Altitude", "m")
        .describe(SENSOR, 2, "Speed", "m/s")
        .describe(SENSOR, 3, "Volume", "ml");
    for (uint32_t s = 0; s <= 60; ++s)
        log.row(1000 + s * 1000, SENSOR, {{1, 1, 0, int32_t(s)}, {2, 1, 0, 5}, {3, 1, 0, int32_t(100 - s)}});
    return writeSeedFile(seed + "/Log/20260312/10-00-00.log", log.text());
}

const char* const ANALYZER_FILE = R"({"Path":"./Log/20260312/10-00-00.log","Dist":2,"Speed":0,"Temp":0,)"
                                  R"("Press":0,"Vol":0,"Flow":0,"Data":[["Glider",10747921,1,10747921,2,)"
                                  R"(10747921,3]]})";

// A model that logs by its logging switch (Sa) while receiver RECEIVER is on the link, alarms
// and messages not logged, no control logged; logging On in Config.jsn.
constexpr uint32_t RECEIVER = 0x1234;
constexpr int SA = 8;  // control index of the switch Sa

bool seedLoggingModel(const QString& seed)
{
    return driverrun::addConfigMembers(seed, R"("logging-Status-Type":2)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.alarmFlags |= ALARM_LOG_MODE;
               m.loggingSwitch.setSwitchFunc(SA, config.control.items[SA].id, 4000);
               m.logFlags &= uint8_t(~LOG_ALMS);
               m.modelFlags |= MODEL_LOG_RX;
               m.receiverId1 = RECEIVER;
               m.runState = 4;
           });
}

// The log files under the kept folder's ./Log, day folder by day folder.
QStringList keptLogs(const QString& kept)
{
    QStringList files;
    const QDir logs(kept + "/Log");
    for (const QString& day : logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(logs.filePath(day));
        for (const QString& name : folder.entryList(QDir::Files))
            files << folder.filePath(name);
    }
    return files;
}

}  // namespace

TEST(DataAnalyzerEndToEnd, TransmitterLogOptionsChangeOnlyTheirEntriesAndHeadTheNextLog)
{
    // Menu, Timers/Sensors, Sensors/Logging Setup, the "Transmitter status info" link; Yes, row 2
    // by moving P1 in the picker, Ok twice. Home, the receiver on the link, a log recorded by the
    // logging switch Sa, then power off saving the model.
    const QString script = driverrun::pastStartUp() + "key Menu 60; wait 400; " + driverrun::repeat("Down", 3)
        + "wait 400; key Enter 60; wait 400; " + driverrun::steps("Up", 5)
        + "wait 400; key Enter 60; wait 600; "
        + "key Up 60; wait 200; key Up 60; wait 200; key Enter 60; wait 600; " + pngNow("1_options")
        + "key Enter 60; wait 200; key Up 60; wait 200; key Enter 60; wait 300; "
        + "key Up 60; wait 200; key Up 60; wait 200; key Enter 60; wait 600; "
        + "slider chan1Slider 4000; wait 800; key 5 60; wait 600; slider chan1Slider 0; wait 300; "
        + pngNow("2_assigned") + "key 5 60; wait 500; key Menu 1500; wait 500; "
        + QStringLiteral("receiver %1; wait 500; ").arg(RECEIVER) + "switch Sa 1; wait 2000; "
        + pngNow("3_logging") + "switch Sa -1; wait 1000; " + driverrun::powerOffTwice();
    DriverRun run("en", nullptr, script, seedLoggingModel);
    run.keepForReview("sensortransmitter", {"1_options.png", "2_assigned.png", "3_logging.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    const QImage options = run.frame("1_options.png"), assigned = run.frame("2_assigned.png");
    EXPECT_TRUE(showsTitle(options, MSG_TRANSMITTER_STATUS_INFO));
    EXPECT_TRUE(showsText(options, MSG_LOG_INPUT_CONTROLS));
    EXPECT_TRUE(showsRow(options, MSG_LOG_ALARMS_MESSAGES, MSG_NO));
    EXPECT_TRUE(showsTitle(assigned, MSG_TRANSMITTER_STATUS_INFO));
    EXPECT_TRUE(showsRow(assigned, MSG_LOG_ALARMS_MESSAGES, MSG_YES));
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("3_logging.png")));

    const QByteArray placed = driverrun::placedModel(run), kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_NE(placed, kept);
    // The model's time counts the seconds the receiver was on the link.
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Common/Log-Alms", "Common/Save-Ctrl", "Common/Model-Time2"});
    Model model(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), model));
    EXPECT_TRUE(model.logFlags & LOG_ALMS);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.saveCtrl[i].isAssigned(), i == 1) << i;

    // The one log of the run: its header holds the control of row 2 as the transmitter's
    // parameter 2, between the transmitter's name and the receiver's rows.
    const QStringList logs = keptLogs(run.path("kept"));
    ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
    const std::string tx = loggen::prefix(0, TRANSMITTER_ID), rx = loggen::prefix(0, RECEIVER);
    EXPECT_EQ(readFileBytes(logs[0]).toStdString(),
              "# Test\n" + tx + "0;Tx; \n" + tx + "2;Control P1; \n" + rx + "0;Rx ; \n" + rx + "1;U Rx;V\n"
                  + rx + "2;A1; \n" + rx + "3;A2; \n" + rx + "4;Q;%\n");
}

TEST(DataAnalyzerEndToEnd, ChoosesSensorsAndUnitsAndKeepsThemForTheNextRun)
{
    // The log, three sensors, feet for distances, the power key (nothing happens), the graph, back,
    // and the analyzer closed.
    const QString script = driverrun::pastStartUp() + TO_CHOOSER
        + "key Enter 40; wait 800; key Enter 40; wait 800; " + NAME_GONE + chooseSensor(1, 1)
        + chooseSensor(2, 2) + chooseSensor(3, 3) + pngNow("1_chosen")
        + "key 3 40; wait 500; key Enter 40; wait 200; key Up 40; wait 200; key Up 40; wait 200; "
          "key Enter 40; wait 400; "
        + pngNow("2_units") + "key 5 40; wait 1500; " + pngNow("3_feet")
        + "button pushButton_6 40; wait 1500; " + pngNow("4_power") + "key 4 40; wait 1500; "
        + pngNow("5_graph") + "key Esc 40; wait 800; key Esc 40; wait 800; " + pngNow("6_closed");
    DriverRun run("en", nullptr, script, seedThreeSensors);
    const char* const shots[]
        = {"1_chosen.png", "2_units.png", "3_feet.png", "4_power.png", "5_graph.png", "6_closed.png"};
    run.keepForReview("dataanalyzer_choices", shots);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    const QImage chosen = run.frame("1_chosen.png"), units = run.frame("2_units.png"),
                 feet = run.frame("3_feet.png"), power = run.frame("4_power.png"),
                 graph = run.frame("5_graph.png"), closed = run.frame("6_closed.png");
    EXPECT_TRUE(showsTitle(chosen, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(chosen, "GPS: Altitude  [m]"));
    EXPECT_TRUE(showsText(chosen, "GPS: Speed  [m/s]"));
    EXPECT_TRUE(showsText(chosen, "GPS: Volume  [ml]"));
    EXPECT_TRUE(showsTitle(units, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsRow(units, "[m]", "ft."));
    EXPECT_TRUE(showsText(feet, "GPS: Altitude  [ft.]"));
    EXPECT_TRUE(showsText(feet, "GPS: Speed  [m/s]"));
    EXPECT_TRUE(showsTitle(power, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(power, "GPS: Altitude  [ft.]"));
    EXPECT_TRUE(showsTitle(graph, MSG_DISPLAY_GRAPH));
    EXPECT_TRUE(showsText(graph, "Altitude"));
    EXPECT_FALSE(showsTitle(closed, MSG_DATA_ANALYZER));

    const QString kept = run.path("kept");
    EXPECT_EQ(readFileBytes(kept + "/Analyzer.jsn").toStdString(), ANALYZER_FILE);

    // A run over what the first one kept shows the same choices in the same units.
    const QString again = driverrun::pastStartUp() + TO_ANALYZER + NAME_GONE + pngNow("7_again");
    DriverRun second("en", nullptr, again, [&](const QString& seed) {
        return seedThreeSensors(seed) && writeSeedFile(seed + "/Analyzer.jsn", ANALYZER_FILE);
    });
    second.keepForReview("dataanalyzer_again", {"7_again.png"});
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    const QImage shown = second.frame("7_again.png");
    EXPECT_TRUE(showsTitle(shown, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(shown, "GPS: Altitude  [ft.]"));
    EXPECT_TRUE(showsText(shown, "GPS: Speed  [m/s]"));
    EXPECT_TRUE(showsText(shown, "GPS: Volume  [ml]"));
}

TEST(DataAnalyzerEndToEnd, PicksALogThroughTheChooserAndGraphsIt)
{
    const QString script = driverrun::pastStartUp() + TO_CHOOSER + pngNow("1_folders")
        + driverrun::repeat("Up", 10) + "key Enter 40; wait 800; " + pngNow("2_older")
        + "key Enter 40; wait 800; " + TO_NEWEST + pngNow("3_logs")
        + "key Up 40; wait 300; key Enter 40; wait 800; " + NAME_GONE + pngNow("4_picked")
        + chooseSensor(1, 1) + "key 4 40; wait 1500; " + pngNow("5_graph") + "key 4 40; wait 1000; "
        + pngNow("6_zoomed") + "key 2 40; wait 1000; " + pngNow("7_paged") + "key Esc 40; wait 800; "
        + pngNow("8_back");
    DriverRun run("en", nullptr, script, seedLogs);
    const char* const shots[] = {"1_folders.png", "2_older.png",  "3_logs.png",  "4_picked.png",
                                 "5_graph.png",   "6_zoomed.png", "7_paged.png", "8_back.png"};
    run.keepForReview("dataanalyzer", shots);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    const QImage folders = run.frame("1_folders.png"), older = run.frame("2_older.png"),
                 logs = run.frame("3_logs.png"), picked = run.frame("4_picked.png"),
                 graph = run.frame("5_graph.png"), zoomed = run.frame("6_zoomed.png"),
                 paged = run.frame("7_paged.png"), back = run.frame("8_back.png");
    EXPECT_TRUE(showsTitle(folders, MSG_SELECT_FILE));
    EXPECT_TRUE(showsText(folders, "2026/03/12"));
    EXPECT_TRUE(showsText(folders, "2026/03/04"));
    EXPECT_FALSE(showsText(folders, "2026/03/02"));
    EXPECT_TRUE(showsText(older, "2026/03/01"));
    EXPECT_FALSE(showsText(older, "2026/03/12"));
    EXPECT_TRUE(showsTitle(logs, MSG_SELECT_FILE));
    EXPECT_TRUE(showsText(logs, "10:30:00  Glider"));
    EXPECT_TRUE(showsText(logs, "10:00:00  Glider"));
    EXPECT_TRUE(showsTitle(picked, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(picked, "./Log/20260312/10-00-00.log"));

    EXPECT_TRUE(showsTitle(graph, MSG_DISPLAY_GRAPH));
    EXPECT_TRUE(showsText(graph, "Altitude"));
    const std::optional<QPoint> o = graphOrigin(graph);
    ASSERT_TRUE(o.has_value());
    EXPECT_GT(nearColour(graph, GetGRaphColor(0), QRect(o->x() + 76, o->y() + 40, 360, 240)), 300);
    // The alarm's marker: the tip at y 56 and a 15-pixel base below it, 10.5 s into the 60 s window.
    const uint32_t ink = testgui::rgb(GetColor(COLOR_TEXT));
    const int x = o->x() + 75 + int(10.5f / 60 * 360);
    EXPECT_EQ(formharness::Harness::matching(graph, x, o->y() + 56, 1, 1, ink), 1);
    EXPECT_EQ(formharness::Harness::matching(graph, x - 7, o->y() + 63, 15, 1, ink), 15);
    // Zoomed in to 30 s: the time axis counts in tens up to 30; paged on, it starts at 30.
    const QRect labels(o->x() + 40, o->y() + 284, 420, 30);
    EXPECT_TRUE(showsTitle(zoomed, MSG_DISPLAY_GRAPH));
    EXPECT_TRUE(showsText(zoomed, "30", labels));
    EXPECT_FALSE(showsText(zoomed, "60", labels));
    EXPECT_TRUE(showsText(paged, "60", labels));
    EXPECT_TRUE(showsText(paged, "40", labels));
    EXPECT_TRUE(showsTitle(back, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(back, "GPS: Altitude  [m]"));
}

TEST(DataAnalyzerEndToEnd, ALockedModelDeletesALogOnlyAfterThePassphrase)
{
    // Locked with 57; F3 on the newest log asks the passphrase, keeps the changes (Yes), asks
    // "Really delete?" (Yes).
    const QString script = driverrun::pastStartUp() + LOCK_57 + "key Esc 40; wait 500; " + TO_CHOOSER
        + "key Enter 40; wait 800; " + pngNow("1_logs") + "key 3 40; wait 800; " + pngNow("2_password")
        + CODE_57 + "wait 500; key 5 40; wait 800; " + pngNow("3_question") + "key 5 40; wait 1000; "
        + pngNow("4_deleted");
    DriverRun run("en", nullptr, script, seedLogs);
    const char* const shots[] = {"1_logs.png", "2_password.png", "3_question.png", "4_deleted.png"};
    run.keepForReview("dataanalyzer_delete", shots);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsText(run.frame("1_logs.png"), "10:30:00  Glider"));
    EXPECT_FALSE(showsTitle(run.frame("2_password.png"), MSG_SELECT_FILE));
    EXPECT_TRUE(showsText(run.frame("3_question.png"), MSG_REALLY_DELETE));
    const QImage deleted = run.frame("4_deleted.png");
    EXPECT_TRUE(showsTitle(deleted, MSG_SELECT_FILE));
    EXPECT_FALSE(showsText(deleted, "10:30:00  Glider"));
    EXPECT_TRUE(showsText(deleted, "10:00:00  Glider"));

    // The kept folder lost only that log.
    const QString kept = run.path("kept") + "/Log";
    EXPECT_FALSE(QFile::exists(kept + "/20260312/10-30-00.log"));
    EXPECT_TRUE(QFile::exists(kept + "/20260312/10-00-00.log"));
    for (int d = 1; d <= 11; ++d)
        EXPECT_TRUE(QFile::exists(kept + QString::asprintf("/202603%02d/09-00-00.log", d))) << d;
}

}  // namespace test_dataanalyzer_endtoend
