// Voice Commands end to end through the command-line driver (orva-hostdriver) on emulated time:
// Menu, Advanced Properties, Voice Commands; the mode to Push-To-Talk (its information dialog),
// a label typed through the text entry, the command enabled, its learning screen with the
// sensitivity raised. Power and F5 save: the model file's "VoiceRec" holds the mode and the
// enabled bit, Config.jsn the label and the sensitivity; a restart over the kept folder shows
// them again.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "screentext.h"

namespace test_voicecommand_endtoend {

using driverrun::keys;
using driverrun::repeat;

namespace {

// Menu, Advanced Properties (the third row), Voice Commands (its eighth); Up walks down.
QString openVoiceCommands()
{
    return keys({"Menu", "Up", "Up", "Enter"}) + repeat("Up", 7) + keys({"Enter"}) + "wait 300; ";
}

QJsonObject keptConfig(const driverrun::DriverRun& run)
{
    QFile file(run.path("kept") + "/Config.jsn");
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

}  // namespace

TEST(VoiceCommandEndToEnd, ModeLabelEnabledAndSensitivityReachTheModelAndTheConfiguration)
{
    const QString script = driverrun::pastStartUp() + openVoiceCommands()
        + "png %DIR%/1_off.png; "
        // The mode: into the box, up to Push-To-Talk, which asks its information dialog; OK,
        // and Enter ends the edit.
        + keys({"Enter", "Up"}) + "wait 300; png %DIR%/2_dialog.png; " + keys({"Enter", "Enter"})
        + "wait 300; png %DIR%/3_ptt.png; "
        // On past the switch to V01's row, into it, Enter on the label: in the text entry the
        // rotary writes "B", then "c"; Ok.
        + keys({"Up", "Up", "Enter", "Enter"}) + "wait 300; " + keys({"Up", "Enter", "Up", "Enter", "5"})
        + "wait 300; "
        // On to its check box (enabled), then to "Learn >>".
        + keys({"Up", "Enter", "Up", "Enter"})
        + "wait 300; png %DIR%/4_learn.png; "
        // The learning screen: on to the sensitivity's row, into it, edit, two steps up, commit.
        + keys({"Up", "Enter", "Enter", "Up", "Up", "Enter"})
        + "wait 300; png %DIR%/5_sensitivity.png; "
        // Ok twice, home; Power, and F5 ("Yes") saves and switches off.
        + keys({"5"}) + "wait 300; png %DIR%/6_list.png; " + keys({"5", "Esc", "Esc"})
        + "button pushButton_6 100; wait 3500; " + keys({"5"}) + "off 10000";
    const driverrun::DriverRun run("en", nullptr, script);
    run.keepForReview(
        "voicecommand",
        {"1_off.png", "2_dialog.png", "3_ptt.png", "4_learn.png", "5_sensitivity.png", "6_list.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    const QRect body(0, 80, 480, 355);

    EXPECT_TRUE(screentext::showsTitle(run.frame("1_off.png"), MSG_VOICE_COMMANDS));
    EXPECT_TRUE(screentext::showsRow(run.frame("1_off.png"), MSG_MODE, MSG_OFF, body));
    EXPECT_FALSE(screentext::find(run.frame("1_off.png"), "V01", body));
    EXPECT_TRUE(screentext::showsText(run.frame("2_dialog.png"), MSG_COMMANDS_ARE_GLOBAL));
    EXPECT_TRUE(screentext::showsRow(run.frame("3_ptt.png"), MSG_MODE, MSG_PUSH_TO_TALK, body));
    EXPECT_TRUE(screentext::showsText(run.frame("3_ptt.png"), MSG_PUSH_TO_TALK_SWITCH, body));
    EXPECT_TRUE(screentext::showsText(run.frame("4_learn.png"), "[V01]  Bc", body));
    EXPECT_TRUE(screentext::showsRow(run.frame("4_learn.png"), MSG_SENSITIVITY, "50%", body));
    EXPECT_TRUE(screentext::showsRow(run.frame("5_sensitivity.png"), MSG_SENSITIVITY, "52%", body));
    EXPECT_TRUE(screentext::showsTitle(run.frame("6_list.png"), MSG_VOICE_COMMANDS));

    const QJsonObject config = keptConfig(run);
    EXPECT_EQ(config.value("VoiceSens").toInt(), 52);
    EXPECT_EQ(config.value("VoiceVol").toInt(), 50);
    EXPECT_EQ(config.value("VoiceRec").toArray().at(1).toString(), "Bc");
    const QString text = QString::fromUtf8(driverrun::keptModel(run));
    const int at = text.indexOf("\"VoiceRec\"");
    ASSERT_GE(at, 0) << text.left(300).toStdString();
    const QString section = text.mid(at, 160).simplified().remove(' ');
    EXPECT_TRUE(section.contains("\"Mode\":1")) << section.toStdString();
    EXPECT_TRUE(section.contains("\"Active\":2")) << section.toStdString();

    // Started again over the kept folder, the screen shows what was saved.
    const QString again = driverrun::pastStartUp() + openVoiceCommands() + "png %DIR%/7_again.png; ";
    const driverrun::DriverRun restart("en", nullptr, again, [&](const QString& seed) {
        for (const char* name : {"Config.jsn", "Model/0001Test.jsn"}) {
            QFile::remove(seed + "/" + name);
            if (!QFile::copy(run.path("kept") + "/" + name, seed + "/" + name))
                return false;
        }
        return true;
    });
    restart.keepForReview("voicecommand", {"7_again.png"});
    ASSERT_TRUE(restart.error.isEmpty()) << restart.error.toStdString();
    EXPECT_TRUE(screentext::showsRow(restart.frame("7_again.png"), MSG_MODE, MSG_PUSH_TO_TALK, body));
    EXPECT_TRUE(screentext::showsText(restart.frame("7_again.png"), "V01", body));
    EXPECT_TRUE(screentext::showsText(restart.frame("7_again.png"), "Bc", body));
}

}  // namespace test_voicecommand_endtoend
