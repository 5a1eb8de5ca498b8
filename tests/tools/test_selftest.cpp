// The self-test console run from the window's Tools menu: its lines on the debug output, compared
// line by line, and the program's end as at a power-off, with the model and the configuration
// saved and the exit code 0.

#include "driverrun.h"  // first: the window's header takes Qt's application header first

#include "debuglines.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace test_selftest {

namespace {

constexpr int EXIT_MS = 180000;  // a sanitizer build on a loaded machine switches off slowly

const char* const SIZE_LABELS[] = {
    "FormComponent",
    "Frame",
    "Row",
    "BigRow",
    "Link",
    "Lbel",
    "Spacer",
    "Selectbox",
    "CharSelectbox",
    "Intbox",
    "Datebox",
    "Timebox",
    "Inputbox",
    "InputViewbox",
    "Textbox",
    "Buttonbox",
    "Curvebox",
    "CurveSmallbox",
    "----",
    "Form",
    "Model",
    "Config",
    "Locale",
    "Display",
    "FunctionSpec",
    "FlightMode",
    "FunctionMix",
    "Timer",
    "SwitchItem",
    "ModelFunction",
    "TelemetryControl",
    "Telemetry",
    "SoundOfControl",
    "ModelServo",
    "LogicSwitch",
    "Curve",
    "ModelListItem",
    "Sequencer",
    "Timer",
    "TimerTelemList",
    "Telemetry",
    "VoiceTelemetry",
    "EventSound",
    "AlarmSound",
    "SoundOfControl",
    "LuaControl",
    "String",
    "Vector<int>",
};

// The lines every build prints; "SIZE" stands for the size lines, in SIZE_LABELS' order.
QStringList expectedLines()
{
    QStringList lines = {
        "+------ String Test --------+",
        "AbcdEfgh Test cisel: 123456 \nStribrnych strel 551\n  -12.34\n0,00000000000000001234\n"
        "000000000,0000001234\n        0,0000001234\n       -0,0000001234\n       -0,0000001234\n"
        "-0,00000000000000001234End",
        "+----- Test Passed ------+",
        "10000 FFFF 0010 00FCDA16",
        "+------ Vector Test --------+",
        "1 5 158 968754 2 10 56 12 ",
        "1 2 5 10 12 56 158 968754 ",
        "not found",
        "158 found",
        "1 found",
        "+----- Test Passed ------+",
        "+----- Sorted vector ------+",
        "123",
        "abcd",
        "Dfgh",
        "Efgh",
        "Gfgh",
        "njn",
        "test",
        "+------ Test of Form Components --------+",
    };
    for (const char* label : SIZE_LABELS)
        lines << (QString(label) == "----" ? QString("----") : QString("SIZE"));
    lines << "+----- Converter ------------+"
          << "3"
          << "328"
          << "3200"
          << "500"
          << "729"
          << "+----- ISIND ------------+";
    return lines;
}

// Compares the lines from the banner on with the expected ones; the sizes are this build's.
void expectSelfTestLines(const QStringList& all)
{
    const qsizetype start = all.indexOf("+------ String Test --------+");
    ASSERT_GE(start, 0) << all.join("\n").toStdString();
    const QStringList lines = all.mid(start);
    const QStringList expected = expectedLines();
    ASSERT_EQ(lines.size(), expected.size() + 6) << lines.join("\n").toStdString();
    int size = 0;
    for (int i = 0; i < expected.size(); ++i) {
        if (expected[i] != "SIZE") {
            EXPECT_EQ(lines[i], expected[i]) << "line " << i;
            size += expected[i] == "----";
            continue;
        }
        const QString prefix = QString("Velikost %1: ").arg(SIZE_LABELS[size++]);
        EXPECT_TRUE(lines[i].startsWith(prefix)) << lines[i].toStdString() << " / " << prefix.toStdString();
        EXPECT_TRUE(QRegularExpression("^[1-9][0-9]*$").match(lines[i].mid(prefix.size())).hasMatch())
            << lines[i].toStdString();
    }
    // The sine values: labels fixed, 90 degrees at 4000 x 10.
    const QStringList angles = lines.mid(expected.size());
    const char* labels[] = {"10deg ", "90deg ", "45deg ", "30,2deg ", "30,3deg ", "30,4deg "};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(angles[i].startsWith(labels[i])) << angles[i].toStdString();
    EXPECT_EQ(angles[1], "90deg 40000");
}

}  // namespace

TEST(SelfTest, PrintsItsLinesAndEndsTheProgramWithTheSaves)
{
    QTemporaryDir dir;
    const QString seed = dir.path() + "/seed";
    const QString modelFile = "/Model/0001Test.jsn";
    const QByteArray seedModel = driverrun::writeReformattedSeed(seed);
    ASSERT_FALSE(seedModel.isEmpty());

    HostDriver driver;
    ASSERT_TRUE(driver.seed(seed));
    MainWindow& w = driver.start();
    ASSERT_EQ(driver.runScript(driverrun::pastStartUp()), "");

    DebugLines debug;
    DebugLines::clear();
    QEventLoop loop;
    QTimer::singleShot(0, &w, [&w] { w.findChild<QAction*>("actionTests")->trigger(); });
    QTimer::singleShot(EXIT_MS, &loop, [&loop] { loop.exit(99); });
    const int code = loop.exec();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(w.firmwareReturned());
    expectSelfTestLines(debug.lines());
    driver.finish();

    const QByteArray model = readFileBytes(driver.userFolder() + modelFile);
    EXPECT_NE(model, seedModel);
    EXPECT_EQ(QJsonDocument::fromJson(model).object(), QJsonDocument::fromJson(seedModel).object());
    const QByteArray config = readFileBytes(driver.userFolder() + "/Config.jsn");
    EXPECT_TRUE(config.contains("\"transmitter-Mode-No\"")) << config.toStdString();
}

}  // namespace test_selftest
