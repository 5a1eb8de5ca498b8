// The first start over the default ./Config.jsn the host installs: it loads
// cleanly in English, and the first save writes the program's version, after
// which the host stops reinstalling the default files.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "gui/theme.h"
#include "model/config.h"
#include "runtime/localecpp.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(ConfigFirstStart, DefaultFileLoadsInEnglishAndTheFirstSaveEndsTheReinstalls)
{
    HostDriver driver;
    const uint16_t flags = ConfigFlags;
    const uint8_t flags2 = ConfigFlags2;
    MainWindow::prepareUserDataFolder();
    locale.getLanguages();

    std::unique_ptr<Config> c(new Config);
    ASSERT_EQ(c->load(), 0);
    EXPECT_STREQ(c->language, "en");
    EXPECT_EQ(c->languageIndex, locale.getIndexByCode("en"));
    EXPECT_FALSE(c->dirty);
    EXPECT_FALSE(c->fastStart);
    // The default names a model that is not there yet.
    EXPECT_STREQ(c->modelFile, "0001Test.jsn");
    EXPECT_FALSE(QFile::exists(QStringLiteral("Model/0001Test.jsn")));
    EXPECT_EQ(c->backlightMode, 2);
    EXPECT_EQ(c->colorProfile, 1);
    EXPECT_EQ(c->warnVoltage, 340);
    EXPECT_EQ(c->ppmType, 0);
    EXPECT_TRUE(c->reversedNavigation);
    EXPECT_STREQ(c->systemSounds[9], "T_ERROR.WAV");
    EXPECT_STREQ(c->systemSounds[10], "");
    EXPECT_EQ(c->switchTypes[10], 0);
    EXPECT_EQ(c->switchTypes[12], 7);  // the default file's array is shorter
    EXPECT_EQ(c->mainVolumeSwitch.flags, SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL);
    EXPECT_EQ(c->voiceRecognition.voiceSens, 50);

    // Nothing changed: nothing is written, and the host still sees "4.24".
    const QByteArray installed = readAll(QStringLiteral("Config.jsn"));
    EXPECT_EQ(c->save(), 0);
    EXPECT_EQ(readAll(QStringLiteral("Config.jsn")), installed);
    writeAll(QStringLiteral("Calib.jsn"), "[]");
    MainWindow::prepareUserDataFolder();
    EXPECT_EQ(readAll(QStringLiteral("Calib.jsn")), readAll(QStringLiteral(":/Resources/Calib.jsn")));

    // The first save rewrites the file whole with the program's version.
    c->setVibrationIntensity(1, 2);
    ASSERT_EQ(c->save(), 0);
    const QByteArray saved = readAll(QStringLiteral("Config.jsn"));
    EXPECT_TRUE(saved.contains(R"("version":"6.03","build":"1949","hw":3867,)"));
    EXPECT_TRUE(saved.contains(R"("vib1":1,"vib2":2,)"));
    EXPECT_FALSE(saved.contains("warn-SignalQ"));
    writeAll(QStringLiteral("Calib.jsn"), "[]");
    MainWindow::prepareUserDataFolder();
    EXPECT_EQ(readAll(QStringLiteral("Calib.jsn")), QByteArray("[]"));

    // And it loads back to the same settings.
    std::unique_ptr<Config> again(new Config);
    ASSERT_EQ(again->load(), 0);
    EXPECT_EQ(again->vibration2, 2);
    EXPECT_STREQ(again->modelFile, "0001Test.jsn");
    EXPECT_STREQ(again->language, "en");

    ConfigFlags = flags;
    ConfigFlags2 = flags2;
    SetColorProfile(config.colorProfile);
}

TEST(ConfigFirstStart, PowerOffFormSavesEverything)
{
    HostDriver driver;
    driver.start();
    driver.wait(800);
    const QString folder = driver.userFolder();
    ASSERT_TRUE(readAll(folder + "/Config.jsn").contains(R"("version":"4.24")"));

    // Ok on the start-up note that the default model file is missing, then the power key and
    // "Yes" on the power-off form.
    // "Yes" waits 2 s while a receiver may still be on.
    EXPECT_EQ(driver.runScript("key 5 60; wait 400; button pushButton_6 60; wait 2500; key 5 60"), QString());
    // The files are read once the firmware thread has ended.
    ASSERT_TRUE(driver.waitUntil([&driver] { return driver.window().firmwareReturned(); }, 10000));
    EXPECT_TRUE(config.isTurningOff());
    const QByteArray saved = readAll(folder + "/Config.jsn");
    EXPECT_TRUE(saved.contains(R"("version":"6.03")")) << saved.left(120).toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/.MCU_ID"));
}
