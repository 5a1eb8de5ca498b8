// End to end through the command-line driver (orva-hostdriver): a user-data folder whose
// Config.jsn counts in feet and Fahrenheit, and whose model shows a sensor as the header's centre
// item. Once receiver 1 has reported the model's own receiver, a sensor's description and data
// frames go onto the simulated link; the header shows the value in the display unit, and a second
// data frame updates it. The centre of each frame is compared with a reviewed reference.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <utility>

#include "../model/telemetrytest.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model.h"
#include "testpaths.h"

namespace test_telemetry_endtoend {

using namespace telemetrytest;

namespace {

constexpr uint32_t RECEIVER = 0x1234;
const QRect CENTRE(152, 0, 130, 40);  // where the header writes its centre item

// ./Model/telem.jsn showing sensor (id, param) in the header, and Config.jsn naming it.
void seedFolder(const QString& folder, uint32_t id, uint8_t param)
{
    ASSERT_TRUE(QDir().mkpath(folder + "/Model"));
    const QString previous = QDir::currentPath();
    const uint8_t profile = config.colorProfile;
    ASSERT_TRUE(QDir::setCurrent(folder));
    {
        Model m(24);
        std::strcpy(m.filename, "telem.jsn");
        m.receiverId1 = RECEIVER;
        m.clockId = id;
        m.clockPar = param;
        m.clockType = 2;
        m.runState = 4;  // a model that never ran has nothing to save
        EXPECT_EQ(m.save(true), 0);
    }
    QDir::setCurrent(previous);
    config.colorProfile = profile;
    SetColorProfile(profile);

    QByteArray settings = readFileBytes(QStringLiteral(":/Resources/Config.jsn"));
    for (auto [from, to] : {std::pair<const char*, const char*>{R"("model-File":"0001Test.jsn")",
                                                                R"("model-File":"telem.jsn")"},
                            {R"("distance-Feet":0)", R"("distance-Feet":1)"},
                            {R"("temperature-Fahrenheit":0)", R"("temperature-Fahrenheit":1)"}}) {
        ASSERT_TRUE(settings.contains(from)) << from;
        settings.replace(from, to);
    }
    ASSERT_TRUE(writeFileBytes(folder + "/Config.jsn", settings));
}

// The header's centre of a saved frame; null when the file is missing.
QImage centreOf(const QString& png)
{
    QImage frame(png);
    return frame.isNull() ? frame : frame.copy(CENTRE).convertToFormat(QImage::Format_RGB32);
}

// Compares with the reviewed reference; a missing reference is written beside the build for
// review (ORVA_TEST_FRAMES names the folder) and fails the check.
void expectReference(const QImage& centre, const QString& name)
{
    const QString reference = QString(testpaths::sourceDir()) + "/tests/host/references/" + name + ".png";
    const QImage expected(reference);
    if (expected.isNull()) {
        const QString out = qEnvironmentVariable("ORVA_TEST_FRAMES", QDir::tempPath());
        centre.save(out + "/" + name + ".png");
        ADD_FAILURE() << "no reference " << reference.toStdString() << "; written to " << out.toStdString();
        return;
    }
    EXPECT_EQ(centre, expected.convertToFormat(QImage::Format_RGB32)) << name.toStdString();
}

struct Case {
    const char* name;
    uint32_t id;
    uint8_t param;
    const char* label;
    const char* unit;
    Bytes first;  // data items of the first and the second data frame
    Bytes second;
};

}  // namespace

TEST(TelemetryEndToEnd, TheHeaderShowsASensorInTheConfiguredUnits)
{
    const Case cases[] = {
        // 1000 m shows as 3281 ft., then 2000 m as 6562 ft.
        {"altitude_feet", 0xA821, 2, "Altitude", "m", {0x21, 0xE8, 0x03}, {0x21, 0xD0, 0x07}},
        // 25.0 and 30.5 degrees Celsius show as 77.0 and 86.9 F.
        {"temperature_fahrenheit",
         0xA881,
         1,
         "Temp",
         "\xB0"
         "C",
         {0x11, 0xFA, 0x20},
         {0x11, 0x31, 0x21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        const QString seed = work.path() + "/seed";
        seedFolder(seed, c.id, c.param);
        // F5 past the start-up screen, F3 to take the controls as they stand (the file comes
        // from another process); receiver 1 reports the model's receiver, which ends the
        // pairing that drops every frame.
        const QString script
            = QStringLiteral("key 5 100; wait 1500; key 3 100; wait 1500; receiver %1; wait 800; ")
                  .arg(RECEIVER)
            + driverrun::telemetry(description(c.id, 0, "Sensor", ""))
            + driverrun::telemetry(description(c.id, c.param, c.label, c.unit))
            + "wait 600; png %DIR%/before.png; " + driverrun::telemetry(data(c.id, c.first))
            + "wait 800; png %DIR%/first.png; " + driverrun::telemetry(data(c.id, c.second))
            + "wait 800; png %DIR%/second.png";
        const driverrun::DriverRun run(2500, script, seed);
        ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

        const QImage a = centreOf(run.path("before.png")), b = centreOf(run.path("first.png")),
                     d = centreOf(run.path("second.png"));
        ASSERT_FALSE(a.isNull() || b.isNull() || d.isNull());
        EXPECT_NE(a, b);  // described but no value yet: " - "
        EXPECT_NE(b, d);
        expectReference(a, QString::fromLatin1(c.name) + "_0");
        expectReference(b, QString::fromLatin1(c.name) + "_1");
        expectReference(d, QString::fromLatin1(c.name) + "_2");
    }
}

}  // namespace test_telemetry_endtoend
