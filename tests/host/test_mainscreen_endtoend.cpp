// The main screen end to end through orva-hostdriver: the real boot over a temporary user-data
// folder seeded with the main-screen fixture model, the start-up question answered, the quick
// settings changed and saved (and their save failing with a folder in the way), the pages walked
// and the main menu opened and left. Frames are checked at the slot geometry.
//
// Reviewers rerun it by hand:
//   orva-hostdriver --seed tests/host/fixtures/mainscreen --script "wait 2000; key 5; ..."
//                   --png frame.png --keep kept

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "runtime/messageids.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace test_mainscreen_endtoend {

namespace {

const QString FIXTURE = QString(testpaths::sourceDir()) + "/tests/host/fixtures/mainscreen";

// Slot centres on the screen: the content area is 460 x 375 at (10, 50), tiles 225 x 86 every
// 96 pixels, the right column at 245.
QPoint slotCentre(int slot)
{
    return QPoint(slot < 2 ? 122 : 357, 50 + (slot < 2 ? slot : slot - 2) * 96 + 43);
}
const QPoint COLUMN_GAP(240, 93);  // between the columns of the first row
const QRect PAGE_NUMBER(170, 380, 60, 40);

uint32_t at(const QImage& frame, QPoint p)
{
    return frame.pixel(p) & 0xFFFFFF;
}

// The keys named (blank-separated), each with the pause a gliding list needs.
QString keys(const char* names)
{
    QString script;
    for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        script += driverrun::key(name.toLatin1().constData());
    return script;
}

}  // namespace

TEST(MainScreenEndToEnd, TheFixtureIsWhatTheModelWriterWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeMainScreenModel(dir.path()));
    const QByteArray written = readFileBytes(dir.path() + "/Model/0001Test.jsn");
    ASSERT_FALSE(written.isEmpty());
    // ORVA_WRITE_FIXTURES=1 writes it anew, after a change of the model file's format.
    if (qEnvironmentVariableIntValue("ORVA_WRITE_FIXTURES") == 1) {
        ASSERT_TRUE(QDir().mkpath(FIXTURE + "/Model")
                    && writeFileBytes(FIXTURE + "/Model/0001Test.jsn", written));
    }
    EXPECT_EQ(readFileBytes(FIXTURE + "/Model/0001Test.jsn"), written);
}

TEST(MainScreenEndToEnd, QuickSettingsPagesAndTheMainMenu)
{
    QTemporaryDir dir;
    const QString seed = dir.path() + "/seed";
    ASSERT_TRUE(QDir().mkpath(seed + "/Model"));
    ASSERT_TRUE(QFile::copy(FIXTURE + "/Model/0001Test.jsn", seed + "/Model/0001Test.jsn"));
    ASSERT_TRUE(writeFileBytes(seed + "/Config.jsn",
                               R"({"version":"4.24","model-File":"0001Test.jsn","language":"en","color":0,)"
                               R"("sound-Volume":10})"));
    auto png = [](const char* name) { return QStringLiteral("%DIR%/") + name + ".png"; };

    // The start-up question first (F5 goes on; a second F5 on the main screen only clears the
    // flight), then the page with the cleared message gone.
    QString script
        = QStringLiteral("wait 2000; key 5 100; wait 1500; key 5 100; wait 3500; png %1; ").arg(png("page1"));
    // F1: the quick settings; the next colour profile; down to the volume, two steps down; F1 saves.
    script += keys("1") + QStringLiteral("png %1; ").arg(png("quick"));
    script += keys("Enter Up Enter") + QStringLiteral("png %1; ").arg(png("colour"));
    script += keys("Up Up Enter Down Down Enter 1") + QStringLiteral("wait 300; png %1; ").arg(png("saved"));
    // A folder in the way of the settings' temporary file: the next save fails.
    script += QStringLiteral("mkdir Config.jsn.tmp.%PID%; ");
    script += keys("1 Enter Down Enter 1") + QStringLiteral("wait 200; png %1; ").arg(png("failed"));
    script += QStringLiteral("wait 3500; ");
    // F3 twice to the box page, F2 back to page 2.
    script += keys("3") + QStringLiteral("png %1; ").arg(png("page2"));
    script += keys("3") + QStringLiteral("png %1; ").arg(png("page3"));
    script += keys("2");
    // Menu opens the main menu; Esc comes back.
    script += keys("Menu") + QStringLiteral("png %1; ").arg(png("menu"));
    script += keys("Esc") + QStringLiteral("png %1; ").arg(png("back"));

    const driverrun::DriverRun run(0, script, seed);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("mainscreen",
                      {"page1.png", "quick.png", "colour.png", "saved.png", "failed.png", "page2.png",
                       "page3.png", "menu.png", "back.png"});
    auto frame = [&run](const char* name) { return run.frame((std::string(name) + ".png").c_str()); };

    using screentext::showsRow;
    using screentext::showsText;
    const driverrun::Reference reference("en");
    const QRect quickSettings(10, 200, 360, 225);
    EXPECT_TRUE(driverrun::showsMainScreen(frame("page1")));
    EXPECT_TRUE(showsText(frame("page1"), "1/3", PAGE_NUMBER));
    EXPECT_TRUE(showsRow(frame("quick"), MSG_COLOR_PROFILE, MSG_BLUE, quickSettings));
    EXPECT_TRUE(showsRow(frame("colour"), MSG_COLOR_PROFILE, MSG_DARK_BLUE, quickSettings));

    // Page 1: tiles in slots 0, 1, 2, the double over 3 and 4, slot 5; the columns' gap is bare.
    const QImage page1 = frame("page1");
    const uint32_t background = at(page1, COLUMN_GAP);
    for (int slot : {0, 1, 2, 3, 4, 5})
        EXPECT_NE(at(page1, slotCentre(slot)), background) << slot;
    EXPECT_NE(at(page1, QPoint(357, 50 + 96 + 86 + 5)), background);  // the double spans the rows' gap

    // The colour profile follows at once: the next frame's background is another colour.
    EXPECT_NE(at(frame("colour"), COLUMN_GAP), background);
    EXPECT_EQ(at(frame("colour"), COLUMN_GAP), at(frame("saved"), COLUMN_GAP));

    // The first save wrote the volume; the failed one left that file as it was.
    const QByteArray settings = readFileBytes(run.path("kept") + "/Config.jsn");
    EXPECT_TRUE(settings.contains("\"sound-Volume\":8")) << settings.left(400).toStdString();
    EXPECT_FALSE(showsText(frame("saved"), MSG_UNABLE_TO_SAVE_CONFIG, driverrun::STATUS_BOX));
    EXPECT_TRUE(showsText(frame("failed"), MSG_UNABLE_TO_SAVE_CONFIG, driverrun::STATUS_BOX));

    // Page 2 has one tile and another page number; page 3's box spans both columns.
    const QImage page2 = frame("page2");
    const QImage page3 = frame("page3");
    EXPECT_NE(at(page2, slotCentre(0)), at(page2, COLUMN_GAP));
    EXPECT_EQ(at(page2, slotCentre(2)), at(page2, COLUMN_GAP));
    EXPECT_TRUE(showsText(page2, "2/3", PAGE_NUMBER));
    EXPECT_NE(at(page3, COLUMN_GAP), at(page2, COLUMN_GAP));
    EXPECT_TRUE(showsText(page3, "3/3", PAGE_NUMBER));

    // The main menu's screen covers the page. The first menu after a model load resets the main
    // screen: Esc comes back to page 1 as it was after the save.
    EXPECT_TRUE(showsText(frame("menu"), MSG_ADVANCED_PROPERTIES));
    EXPECT_EQ(differing(frame("back"), frame("saved"), QRect(0, 40, 480, 380)), 0);
}

}  // namespace test_mainscreen_endtoend
