// The sound and voice settings end to end through orva-hostdriver on emulated time. Past the
// start-up question, System Sound: the warning voltage up one step and the inactivity alarm "Off"
// by keys; on Esc Config.jsn holds both. Sound Volume: the beep volume follows its control, the
// P1 slider. Then a placed model with a lap timer, a standard timer and sensors through the audio
// player's options, event and control sounds, voice output and its two lists; after power-off the
// kept model differs from the placed one only in the members those screens own.

#include "host/modelrun.h"

#include "model/model_timer.h"
#include "runtime/telemetry.h"

#include "screentext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace test_soundsettings_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;
using driverrun::pngNow;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);
const QRect F1_KEY(10, 435, 88, 40);

// A row of an aeroplane's main menu, then a row of that submenu; Up steps to the next row. The
// main menu keeps the row it showed last (`fromRow`).
QString openScreen(int fromRow, int menuRow, int row)
{
    const QString toMenuRow
        = menuRow >= fromRow ? key("Up", menuRow - fromRow) : key("Down", fromRow - menuRow);
    return "key Menu 60; wait 400; " + toMenuRow + key("Enter") + "wait 300; " + key("Up", row) + key("Enter")
        + "wait 400; ";
}

// The beep volume's control: P1.
bool seedSystem(const QString& seed)
{
    return driverrun::addConfigMembers(seed, R"("B-Vol-Ctrl":"1,0,1,1,0,4000,-1,0")");
}

Telemetry value(uint32_t id, uint8_t param, const char* label)
{
    Telemetry t(id, param);
    std::strncpy(t.label, label, sizeof t.label - 1);
    t.dataType = 1;
    return t;
}

bool seedModel(const QString& seed)
{
    QDir().mkpath(seed + "/Audio");
    return writeFileBytes(seed + "/Audio/song.wav", "RIFF")
        && driverrun::seedStartUpModel(seed, [](Model& m) {
               m.modelType = MODEL_AERO;
               Timer standard, laps;
               standard.label.assign("Motor");
               laps.label.assign("Laps");
               laps.type = TIMER_LAPS;
               m.addTimer(standard);
               m.addTimer(laps);
               m.voice.timerId = m.timers.data[1].id;
               m.telemDetect.append(value(0x3000, 0, "MSpeed"));
               m.telemDetect.append(value(0x3000, 1, "Speed"));
               m.telemDetect.append(value(0x3000, 2, "Height"));
               m.addEventSound();
               m.eventSounds.data[0].delay = 7;
           });
}

}  // namespace

TEST(SoundSettingsEndToEnd, SystemSoundAndVolumesReachTheConfiguration)
{
    const QString script = driverrun::pastStartUp() + openScreen(0, 5, 4)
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

TEST(SoundSettingsEndToEnd, ModelSoundAndVoiceSettingsAreKeptMemberByMember)
{
    const QString script = driverrun::pastStartUp()
        // Applications, Audio Player, F1: the song through the chooser (it opens in ./Audio), "next"
        // on Sa, continue playback; Ok, then back to the main screen.
        + openScreen(0, 4, 1) + key("1") + "wait 300; " + pngNow("options") + key("Enter") + "wait 400; "
        + key("Up", 2) + key("Enter") + "wait 400; " + key("Up") + key("Enter") + "wait 300; "
        + "switch Sa 1; wait 300; " + key("5") + "switch Sa -1; " + key("Up", 2) + key("Enter")
        + png("optionsset") + key("5")
        + key("Esc", 3)
        // Advanced Properties, Sounds on Event: F3, its switch Sb, delay 25.0, "Yes"; F4 on the
        // seeded row.
        + openScreen(4, 2, 4) + key("3") + key("Enter") + key("Enter") + "wait 300; switch Sb 1; wait 300; "
        + key("5") + "switch Sb -1; " + key("Up", 2) + key("Enter") + driverrun::repeat("Up", 250)
        + key("Enter") + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Esc") + png("events")
        + key("Down") + key("4") + png("deleted")
        + key("5")
        // Sound of Prop. Controls, the next row: the first slot's mode "Voice".
        + key("Up") + key("Enter") + "wait 300; " + key("Enter") + key("Up") + key("Enter") + "wait 300; "
        + key("Up", 2) + key("Enter") + "wait 300; " + key("Esc") + png("control") + key("5")
        + key("Esc")
        // Timers/Sensors, Voice Output. Sensors & Variables first, so that a repeat mark lets the
        // period count: "Speed" (after the three fixed rows) repeat, trigger, priority High.
        + openScreen(2, 3, 3) + pngNow("voice") + key("Up", 4) + key("Enter") + "wait 400; " + key("Up", 3)
        + key("Enter") + key("Enter") + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Up", 2)
        + key("Enter") + key("Esc") + png("sensors") + key("5")
        + "wait 300; "
        // The period 35 s and its switch Sc, on: soft key 1 counts the seconds; the trigger switch
        // Sd, an edit, restarts the count.
        + key("Down", 2) + key("Enter") + key("Enter") + driverrun::repeat("Up", 5) + key("Enter") + key("Up")
        + key("Enter") + "wait 300; switch Sc 1; wait 300; " + key("5") + key("Esc") + png("period")
        + "wait 3000; " + pngNow("counted") + key("Up") + key("Enter") + "wait 300; switch Sd 1; wait 300; "
        + key("5")
        + pngNow("restarted")
        // Single voice announcements: two added, the second deleted.
        + key("Up", 2) + key("Enter") + "wait 400; " + key("3") + key("3") + png("single2") + key("4")
        + png("single1") + key("5") + key("5") + "wait 400; " + driverrun::powerOffSaving();
    DriverRun run("en", nullptr, script, seedModel);
    const char* const shots[]
        = {"options.png", "optionsset.png", "events.png",  "deleted.png",   "control.png", "voice.png",
           "sensors.png", "period.png",     "counted.png", "restarted.png", "single2.png", "single1.png"};
    run.keepForReview("soundsettings", shots);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("options.png"), MSG_AUDIO_PLAYER));
    EXPECT_TRUE(showsText(run.frame("optionsset.png"), "./Audio/song.wav", BODY));
    EXPECT_TRUE(showsRow(run.frame("optionsset.png"), MSG_PLAY_NEXT, "Sa", BODY));
    EXPECT_TRUE(showsTitle(run.frame("events.png"), MSG_SOUNDS_ON_EVENT));
    EXPECT_TRUE(showsText(run.frame("events.png"), "25.0s", BODY));
    EXPECT_TRUE(showsText(run.frame("events.png"), "0.7s", BODY));
    EXPECT_FALSE(showsText(run.frame("deleted.png"), "0.7s", BODY));
    EXPECT_TRUE(showsRow(run.frame("deleted.png"), "Sb", "25.0s", BODY));
    EXPECT_TRUE(showsTitle(run.frame("control.png"), MSG_SOUND_OF_PROP_CONTROLS));
    EXPECT_TRUE(showsText(run.frame("control.png"), MSG_VOICE, BODY));
    EXPECT_TRUE(showsTitle(run.frame("voice.png"), MSG_VOICE_OUTPUT));
    EXPECT_TRUE(showsText(run.frame("voice.png"), MSG_VOICE_OUTPUT_REPORT_PREVIOUS_LAP, BODY));
    EXPECT_TRUE(showsTitle(run.frame("sensors.png"), MSG_SENSORS_VARIABLES));
    EXPECT_TRUE(showsRow(run.frame("sensors.png"), "Speed", MSG_HIGH, BODY));
    EXPECT_TRUE(showsText(run.frame("period.png"), "35s", BODY));
    // Soft key 1 draws its count in translucent ink, which the text reader cannot pin down: the
    // restarted count is compared with the "0" the screen opened with.
    EXPECT_TRUE(showsRow(run.frame("counted.png"), "35s", "Sc", BODY));
    EXPECT_GT(differing(run.frame("counted.png"), run.frame("voice.png"), F1_KEY), 20);
    EXPECT_EQ(differing(run.frame("restarted.png"), run.frame("voice.png"), F1_KEY), 0);
    EXPECT_TRUE(showsRow(run.frame("restarted.png"), MSG_TRIGGER_SWITCH, "Sd", BODY));
    EXPECT_TRUE(showsRow(run.frame("single2.png"), "2)", "...", BODY));
    EXPECT_FALSE(showsText(run.frame("single1.png"), "2)", BODY));

    driverrun::expectSameExceptFor(driverrun::keptModel(run), driverrun::placedModel(run),
                                   {"Event-Sounds", "CtrlSound", "Voice", "Telem-Voice", "Audio",
                                    "Telem-Detect/Data/*/Rep", "Telem-Detect/Data/*/Trig",
                                    "Telem-Detect/Data/*/Prio"});
}

}  // namespace test_soundsettings_endtoend
