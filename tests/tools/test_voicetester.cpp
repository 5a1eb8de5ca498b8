// The voice tester opened from the window's Tools menu: a rules file loaded into the tester's own
// voice, its labels listed, values composed into fragment lists, and broken files reported with
// the line where the reader stopped.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/voicetester.h"
#include "audio/voice.h"
#include "voicerules.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTextEdit>

namespace test_voicetester {

namespace {

class VoiceTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = session.open<Voicetester>("actionVoice_Tester");
        ASSERT_NE(tool, nullptr);
        QDir().mkpath(session.path(""));
    }

    template<class T> T* control(const char* name) { return tool->findChild<T*>(name); }

    void load(const QByteArray& rules)
    {
        ASSERT_TRUE(writeFileBytes(session.path("numbers.jsn"), rules));
        session.answer(session.path("numbers.jsn"));
        control<QPushButton>("pushButton_2")->click();
    }

    QStringList parameters()
    {
        QStringList items;
        for (int i = 0; i < control<QComboBox>("comboBox")->count(); ++i)
            items << control<QComboBox>("comboBox")->itemText(i);
        return items;
    }

    QString compose(const QString& label, double value, int decimals, const QString& unit)
    {
        control<QComboBox>("comboBox")->setCurrentText(label);
        control<QDoubleSpinBox>("doubleSpinBox")->setValue(value);
        control<QComboBox>("comboBox_2")->setCurrentIndex(decimals);
        control<QComboBox>("comboBox_3")->setCurrentText(unit);
        control<QPushButton>("pushButton")->click();
        return control<QTextEdit>("textEdit")->toPlainText();
    }

    ToolSession session;
    Voicetester* tool = nullptr;
};

// The example rules with the test label "Teplota" (in another case) and the degree unit.
QByteArray rulesWithTemperature()
{
    QByteArray rules = EXAMPLE_VOICE_RULES;
    rules.insert(rules.lastIndexOf(']'), R"(, {"Type":2, "File":"temp.wav", "Label":"tEPLOTA"})");
    return rules;
}

}  // namespace

TEST_F(VoiceTool, OpensNonModalWithTheDriveButtonHidden)
{
    EXPECT_EQ(tool->parent(), session.window);
    EXPECT_FALSE(tool->isModal());
    EXPECT_EQ(tool->windowTitle(), "Voice Tester");
    EXPECT_TRUE(control<QPushButton>("pushButton_3")->isHidden());
    EXPECT_TRUE(control<QPushButton>("pushButton")->isDefault());
    // Hidden, but its handler lists the drives holding Config/Config.jsn: none here.
    control<QPushButton>("pushButton_3")->click();
    EXPECT_EQ(session.boxes, QStringList({"Available drives: "}));
    control<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(tool->isHidden());
}

TEST_F(VoiceTool, ComposesTheFragmentsOfTheChosenValue)
{
    load(rulesWithTemperature());
    EXPECT_EQ(parameters(), QStringList({"Test", "Height", "tEPLOTA"}));
    EXPECT_EQ(session.captions, QStringList({"Open json voice file (open)"}));
    struct Case {
        const char* label;
        double value;
        int decimals;
        const char* unit;
        const char* text;
    };
    const Case cases[] = {
        {"Height", 1234, 0, "m",
         "< 1234 >[height.wav][1m.wav][1000.wav][2.wav][100.wav][4.wav][and.wav][30.wav][meters.wav]"},
        // Rounded half away from zero; ',' as the decimal mark.
        {"Height", -0.05, 2, "m", "< -0,05 >"},
        {"Height", 2.25, 1, "m", "< 2,3 >"},
        {"Height", -2.25, 1, "m", "< -2,3 >"},
        // The test label's own unit wins over the combo box: no meters.
        {"tEPLOTA", 5, 0, "m", "< 5 >[temp.wav][5.wav]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(compose(c.label, c.value, c.decimals, c.unit).startsWith(c.text))
            << compose(c.label, c.value, c.decimals, c.unit).toStdString();
    }
    EXPECT_FALSE(compose("tEPLOTA", 5, 0, "m").contains("meter"));
    // No unit and no test label: no unit form, the rules' silence ends the list.
    EXPECT_TRUE(compose("Test", 5, 0, "").endsWith("[5.wav][pause.wav]"))
        << compose("Test", 5, 0, "").toStdString();
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
}

TEST_F(VoiceTool, ABrokenRulesFileShowsItsLineAndLeavesTheVoiceUnloaded)
{
    load(EXAMPLE_VOICE_RULES);
    ASSERT_EQ(parameters().size(), 2);
    // Entry of Type 7 on line 40, written on one line.
    QByteArray broken = "[\n";
    for (int line = 2; line < 40; ++line)
        broken += "  {\"Type\":1, \"From\":" + QByteArray::number(line)
            + ", \"To\":" + QByteArray::number(line) + ", \"File\":\"n.wav\", \"Gender\":\"111\"},\n";
    broken += "  {\"Type\":7, \"File\":\"x.wav\"}\n]\n";
    struct Case {
        const char* name;
        QByteArray rules;
        const char* box;
    };
    const Case cases[] = {
        {"type 7 on line 40", broken, "Error loading file: Error loading voice file. Line:40"},
        {"not JSON", "[\n\n!", "Error loading file: Error loading voice file. Line:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.boxes.clear();
        load(c.rules);
        EXPECT_EQ(session.boxes, QStringList({c.box}));
        EXPECT_TRUE(parameters().isEmpty());
        // Without a loaded voice only the value is shown.
        EXPECT_EQ(compose("", 12, 0, "m").toStdString(), "< 12 >");
    }
}

TEST(VoiceTestUnit, TheSixTestLabelsHaveFixedUnitsInAnyCase)
{
    struct Case {
        const char* label;
        QByteArray unit;
    };
    const Case cases[] = {
        {"Vyska", "m"},
        {"NAPETI", "V"},
        {"kapacita", "Ah"},
        {"Tlak", "hPa"},
        {"proud", "A"},
        {"TePlOtA",
         "\xB0"
         "C"},
        {"Height", "chosen"},
        {"Teplota2", "chosen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voiceTestUnit(c.label, "chosen"), c.unit) << c.label;
}

}  // namespace test_voicetester
