// The menu tree end to end through the command-line driver (orva-hostdriver) over a folder with a
// placed model: Menu, System, Info; a long Menu back to the main screen; Menu reopens System on
// the Info row at once, while Esc steps forget it. Then the user menu: switched on with F3, two
// rows added in the set-up and their codes chosen through the list picker; the main menu lists
// them and one opens its screen. After power-off the model file holds the codes and the
// configuration the user-menu mode.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace test_menu_endtoend {

namespace {

// The frame below the header bar, whose clock may move between two shots.
QImage body(const QString& png)
{
    const QImage frame(png);
    return frame.isNull() ? frame : frame.copy(0, 40, 480, 440).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(MenuEndToEnd, RemembersTheSubmenuRowAndKeepsTheUserMenuInTheModel)
{
    QTemporaryDir seedDir;
    const QString seed = seedDir.path() + "/seed";
    ASSERT_TRUE(writeTestModel(seed));
    auto shot = [](const char* name) { return QStringLiteral("wait 500; png %DIR%/") + name + ".png; "; };
    // The two shots compared for equality wait until the list has surely glided to its focus.
    auto still = [](const char* name) { return QStringLiteral("wait 2500; png %DIR%/") + name + ".png; "; };
    // Down steps to the next row (the rotary runs the other way round on the transmitter).
    const QString down5 = "key Down 60; key Down 60; key Down 60; key Down 60; key Down 60; ";
    QString script =
        // Past the start-up screen (and the controls check, if it asks).
        "key 5 100; wait 1500; key 3 100; wait 1500; "
        // Menu, to System (the sixth row of an aeroplane), Enter, to Info (the tenth), Enter.
        "key Menu 60; "
        + shot("1_main") + down5 + "key Enter 60; " + shot("2_system") + down5
        + "key Down 60; key Down 60; key Down 60; key Down 60; " + still("3_system_info") + "key Enter 60; "
        + shot("4_info")
        // A long Menu returns to the main screen; Menu reopens System on Info before the main menu.
        + "key Menu 1500; " + shot("5_home") + "key Menu 60; "
        + still("6_reopened")
        // Esc twice (System, the main menu), then Menu opens the main menu alone.
        + "key Esc 60; " + shot("7_main_system") + "key Esc 60; " + shot("8_home") + "key Menu 60; "
        + shot("9_main_again")
        // F3: the user menu (empty); F5 its set-up; two rows; codes through the picker.
        + "key 3 60; " + shot("10_user_empty") + "key 5 60; key 3 60; key 3 60; " + shot("11_setup")
        + "key Enter 60; " + shot("12_picker")
        + "key Down 60; key Down 60; key 5 60; key Up 60; key Enter 60; " + "key Down 60; key 5 60; "
        + shot("13_setup_chosen") + "key Esc 60; "
        + shot("14_user_rows")
        // The second row opens its screen; Esc back, Esc home, and power off with "Yes".
        + "key Down 60; key Enter 60; " + shot("15_opened") + "key Esc 60; key Esc 60; wait 500; "
        + driverrun::powerOffTwice();

    const driverrun::DriverRun run(2500, script, seed);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    auto png = [&](const char* name) { return run.path(name) + ".png"; };
    const QString out = run.path("kept");

    // Each step changed the screen; the reopened submenu is the one left, on the same row.
    const char* steps[] = {"1_main",     "2_system",      "3_system_info",   "4_info",       "5_home",
                           "6_reopened", "7_main_system", "8_home",          "9_main_again", "10_user_empty",
                           "11_setup",   "12_picker",     "13_setup_chosen", "14_user_rows", "15_opened"};
    for (size_t i = 1; i < std::size(steps); ++i) {
        ASSERT_FALSE(body(png(steps[i])).isNull()) << steps[i];
        if (std::string(steps[i]) != "8_home") {
            EXPECT_NE(body(png(steps[i])), body(png(steps[i - 1]))) << steps[i];
        }
    }
    EXPECT_EQ(body(png("6_reopened")), body(png("3_system_info")));
    EXPECT_EQ(body(png("8_home")), body(png("5_home")));
    EXPECT_NE(body(png("9_main_again")), body(png("1_main")));  // the focus stays on System
    EXPECT_NE(body(png("15_opened")), body(png("4_info")));     // another screen's title

    const QString model = QString::fromUtf8(readFileBytes(out + "/Model/0001Test.jsn"));
    const QRegularExpressionMatch codes = QRegularExpression(R"("User-Menu".*?"Data":\s*\[([^\]]*)\])",
                                                             QRegularExpression::DotMatchesEverythingOption)
                                              .match(model);
    ASSERT_TRUE(codes.hasMatch()) << model.left(400).toStdString();
    EXPECT_EQ(codes.captured(1).remove(' '), QStringLiteral("1,2"));
    EXPECT_TRUE(readFileBytes(out + "/Config.jsn").contains(R"("use-User-Menu":1)"));
}

}  // namespace test_menu_endtoend
