// The system sound settings end to end through orva-hostdriver on emulated time. Past the
// start-up question, System Sound: the warning voltage up one step and the inactivity alarm "Off"
// by keys; on Esc Config.jsn holds both. Sound Volume: the beep volume follows its control, the
// P1 slider.

#include "host/modelrun.h"

#include "screentext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace test_soundsettings_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;
using driverrun::pngNow;
using screentext::showsRow;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);

// Main-menu rows of an aeroplane, then a row of that submenu; Up steps to the next row.
QString openScreen(int menuRow, int row)
{
    return "key Menu 60; wait 400; " + key("Up", menuRow) + key("Enter") + "wait 300; " + key("Up", row)
        + key("Enter") + "wait 400; ";
}

// The beep volume's control: P1.
bool seedSystem(const QString& seed)
{
    return driverrun::addConfigMembers(seed, R"("B-Vol-Ctrl":"1,0,1,1,0,4000,-1,0")");
}

}  // namespace

TEST(SoundSettingsEndToEnd, SystemSoundAndVolumesReachTheConfiguration)
{
    const QString script = driverrun::pastStartUp() + openScreen(5, 4)
        + pngNow("syssnd")
        // Low TX Voltage (the third row): its number one step up.
        + key("Up", 2) + key("Enter") + key("Up") + key("Enter") + key("Up") + key("Enter")
        + key("Esc")
        // Inactivity alarm (the tenth row): five steps down to "Off".
        + key("Up", 7) + key("Enter") + key("Up") + key("Enter") + key("Down", 5) + key("Enter") + key("Esc")
        + png("edited") + key("Esc")
        + "wait 400; "
        // Sound Volume, the next row of the system menu: the beep volume follows P1.
        + key("Up") + key("Enter") + "slider chan1Slider -4000; " + png("low") + "slider chan1Slider 4000; "
        + png("high") + key("Esc") + "wait 400; ";
    DriverRun run("en", nullptr, script, seedSystem);
    run.keepForReview("soundsettings", {"syssnd.png", "edited.png", "low.png", "high.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("syssnd.png"), MSG_SYSTEM_SOUND));
    EXPECT_TRUE(showsRow(run.frame("syssnd.png"), MSG_LOW_TX_VOLTAGE, "3.30V", BODY));
    EXPECT_TRUE(showsRow(run.frame("edited.png"), MSG_INACTIVITY_ALARM, MSG_OFF, BODY));
    for (const char* shot : {"low.png", "high.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_SOUND_VOLUME)) << shot;
    EXPECT_TRUE(showsRow(run.frame("low.png"), MSG_BEEP_VOLUME, "0%", BODY));
    // The slider's full travel passes the window's calibration, which may leave it a step short.
    const QImage high = run.frame("high.png");
    EXPECT_TRUE(showsRow(high, MSG_BEEP_VOLUME, "100%", BODY)
                || showsRow(high, MSG_BEEP_VOLUME, "99%", BODY));
    EXPECT_TRUE(showsRow(run.frame("edited.png"), MSG_LOW_TX_VOLTAGE, "3.35V", BODY));

    QFile file(run.path("kept") + "/Config.jsn");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(kept.value("warn-Voltage").toInt(), 335);
    EXPECT_EQ(kept.value("inact").toInt(), 0);
    EXPECT_EQ(kept.value("B-Vol-Ctrl").toString(), "1,0,1,1,0,4000,-1,0");
}

}  // namespace test_soundsettings_endtoend
