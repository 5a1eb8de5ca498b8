// The telemetry logs end to end through the command-line driver (orva-hostdriver) on emulated time,
// over a temporary user-data folder seeded with generated logs and a placed model: Applications ->
// Data Analyzer, Enter opens the log chooser (day folders newest first, paging, into a folder, a log
// picked), F4 the graph of the log's sensors (axes, the series colour and an alarm marker), zoomed and
// paged; and with the model locked, a log deleted after the passphrase, the kept folder having lost
// only that log.
//
// Reviewers rerun a step by hand, for example:
//   orva-hostdriver --emulated --seed SEED --script "wait 2500; key 5 100; ...; png frame.png"
//                   --png final.png --keep kept

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "loggen.h"
#include "runtime/messageids.h"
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
using screentext::showsText;
using screentext::showsTitle;

namespace {

// Applications is the fifth row of an aeroplane's main menu, the Data Analyzer its first.
const QString TO_ANALYZER = "key Menu 40; wait 300; " + driverrun::repeat("Up", 4)
    + "key Enter 40; wait 300; " + "key Enter 40; wait 500; ";
const QString TO_CHOOSER = TO_ANALYZER + "key Enter 40; wait 800; ";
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

}  // namespace

TEST(DataAnalyzerEndToEnd, PicksALogThroughTheChooserAndGraphsIt)
{
    const QString script = driverrun::pastStartUp() + TO_CHOOSER + pngNow("1_folders")
        + driverrun::repeat("Up", 10) + "key Enter 40; wait 800; " + pngNow("2_older")
        + "key Enter 40; wait 800; " + TO_NEWEST + pngNow("3_logs")
        + "key Up 40; wait 300; key Enter 40; wait 800; " + pngNow("4_picked") + "key 4 40; wait 1500; "
        + pngNow("5_graph") + "key 4 40; wait 1000; " + pngNow("6_zoomed") + "key 2 40; wait 1000; "
        + pngNow("7_paged") + "key Esc 40; wait 800; " + pngNow("8_back");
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
    EXPECT_TRUE(showsTitle(picked, "FormDataAnalyzer"));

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
    EXPECT_TRUE(showsTitle(back, "FormDataAnalyzer"));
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
