// The accelerometer screen end to end through the command-line driver (orva-hostdriver) over a
// folder with a placed model: Menu, Advanced Properties, Accelerometer reached by keys; a dead zone
// and the pitch offset edited by keys (the frames before and after differ in the rows). After
// power-off the model file's "Accel" holds the edits and keeps the rest.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "model/model.h"

namespace {

QImage region(const QString& png, const QRect& area)
{
    const QImage frame(png);
    return frame.isNull() ? frame : frame.copy(area).convertToFormat(QImage::Format_RGB888);
}

// The array stored under `key` in the model file's "Accel" section, blanks removed.
QString accelArray(const QString& model, const char* key)
{
    const QRegularExpression re(QStringLiteral(R"("Accel".*?"%1":\s*\[([^\]]*)\])").arg(QLatin1String(key)),
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(model).captured(1).remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
}

}  // namespace

TEST(AccelerometerEndToEnd, KeysEditTheSettingsAndTheModelFileKeepsThem)
{
    QTemporaryDir work;
    const QString seed = work.path() + "/seed";
    const QString out = work.path() + "/out";
    ASSERT_TRUE(writeTestModel(seed, [](Model& m) {
        m.accel.axes[0].neutral = 5;  // the pitch offset
        m.accel.axes[2].rate = 150;   // kept: no field of it is touched
        m.accel.axes[1].filter = 4;
    }));
    auto png = [&](const char* name) { return work.path() + "/" + name + ".png"; };
    auto shot = [&](const char* name) { return QStringLiteral("wait 1500; png ") + png(name) + "; "; };
    // One key at a time, each after the screen has settled.
    auto step = [](std::initializer_list<const char*> names) {
        QString keys;
        for (const char* name : names)
            keys += QStringLiteral("key %1 60; wait 300; ").arg(QLatin1String(name));
        return keys;
    };
    const QString script =
        // Past the start-up screen (and the controls check, if it asks).
        QStringLiteral("key 5 100; wait 1500; key 3 100; wait 1500; ")
        // Menu, Advanced Properties (the third row), Accelerometer (its tenth).
        + "key Menu 60; key Down 60; key Down 60; key Enter 60; wait 500; "
        + "key Down 60; key Down 60; key Down 60; key Down 60; key Down 60; key Down 60; key Down 60; "
        + "key Down 60; key Down 60; " + shot("1_advanced") + "key Enter 60; "
        + shot("2_form")
        // Down the rows to the pitch offset, 5 -> 3; up to the dead-zone row, into it, to y, 0 -> 3,
        // out of the row (between fields and in a field Up steps forward).
        + step({"Down", "Down", "Down", "Enter", "Down", "Down", "Enter"}) + shot("3_pitch")
        + step({"Up", "Enter", "Up", "Enter", "Up", "Up", "Up", "Enter", "Esc"})
        + shot("3_edited")
        // F5 closes the form, Esc twice home; power off with "Yes".
        + "key 5 60; key Esc 60; key Esc 60; wait 500; "
        + "button pushButton_6 100; wait 3500; key 5 100; wait 1500; key 5 100; off 10000";

    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
    driver.start(QStringLiteral(ORVA_HOSTDRIVER),
                 {"--boot", "2500", "--seed", seed, "--keep", out, "--script", script});
    ASSERT_TRUE(driver.waitForFinished(180000));
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();

    const QImage full = region(png("3_edited"), QRect(0, 0, 480, 480));
    ASSERT_FALSE(full.isNull());
    EXPECT_NE(region(png("2_form"), QRect(0, 40, 312, 400)), region(png("3_edited"), QRect(0, 40, 312, 400)));
    EXPECT_NE(region(png("1_advanced"), QRect(0, 40, 480, 400)),
              region(png("2_form"), QRect(0, 40, 480, 400)));

    const QString model = QString::fromUtf8(readFileBytes(out + "/Model/0001Test.jsn"));
    ASSERT_TRUE(model.contains(QLatin1String("\"Accel\""))) << model.left(400).toStdString();
    EXPECT_EQ(accelArray(model, "DeadZ"), QStringLiteral("0,3,0"));
    EXPECT_EQ(accelArray(model, "NeutrZ"), QStringLiteral("3,0,0"));
    EXPECT_EQ(accelArray(model, "Rate"), QStringLiteral("100,100,150"));
    EXPECT_EQ(accelArray(model, "Filter"), QStringLiteral("1,4,1"));
}
