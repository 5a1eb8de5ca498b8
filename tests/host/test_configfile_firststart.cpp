// The first start over the default ./Config.jsn the host installs: it loads
// cleanly in English, and the first save writes the program's version, after
// which the host stops reinstalling the default files.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

#include "formharness.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "sxcontrol.h"
#include "testcomponents.h"

namespace test_configfile_firststart {

namespace {

// The screen below the header, which changes only with the screen shown.
QImage body(const QImage& frame)
{
    return frame.copy(0, 45, 480, 435);
}

}  // namespace

TEST(ConfigFirstStart, DefaultFileLoadsInEnglishAndTheFirstSaveEndsTheReinstalls)
{
    HostDriver driver;
    const uint16_t flags = ConfigFlags;
    const uint8_t flags2 = ConfigFlags2;
    ASSERT_EQ(driver.prepareFolder(), 0);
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
    const QByteArray installed = readFileBytes(QStringLiteral("Config.jsn"));
    EXPECT_EQ(c->save(), 0);
    EXPECT_EQ(readFileBytes(QStringLiteral("Config.jsn")), installed);
    ASSERT_TRUE(writeFileBytes(QStringLiteral("Calib.jsn"), "[]"));
    ASSERT_EQ(driver.prepareFolder(), 0);
    EXPECT_EQ(readFileBytes(QStringLiteral("Calib.jsn")),
              readFileBytes(QStringLiteral(":/Resources/Calib.jsn")));

    // The first save rewrites the file whole with the program's version.
    c->setVibrationIntensity(1, 2);
    ASSERT_EQ(c->save(), 0);
    const QByteArray saved = readFileBytes(QStringLiteral("Config.jsn"));
    EXPECT_TRUE(saved.contains(R"("version":"6.03","build":"1949","hw":3867,)"));
    EXPECT_TRUE(saved.contains(R"("vib1":1,"vib2":2,)"));
    EXPECT_FALSE(saved.contains("warn-SignalQ"));
    ASSERT_TRUE(writeFileBytes(QStringLiteral("Calib.jsn"), "[]"));
    ASSERT_EQ(driver.prepareFolder(), 0);
    EXPECT_EQ(readFileBytes(QStringLiteral("Calib.jsn")), QByteArray("[]"));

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

TEST(ConfigFirstStart, LanguageThatCannotBeLoadedStaysTheUsersChoice)
{
    struct Case {
        const char* name;
        const char* removed;  // under the user-data folder
        const char* shown;
    };
    const Case cases[] = {
        {"no language folders at all", "Lang", "en"},
        {"no folder of the user's language", "Lang/de", "cz"},  // the first installed one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDriver driver;
        ASSERT_EQ(driver.prepareFolder(), 0);
        ASSERT_TRUE(writeFileBytes(QStringLiteral("Config.jsn"), R"({"version":"6.03","language":"de"})"));
        ASSERT_TRUE(QDir(QString::fromLatin1(c.removed)).removeRecursively());
        locale.codes.clear();  // as at start: the list is made on first use

        std::unique_ptr<Config> loaded(new Config);
        ASSERT_EQ(loaded->load(), 0);
        EXPECT_STREQ(loaded->language, c.shown);
        loaded->setVibrationIntensity(1, 2);
        ASSERT_EQ(loaded->save(), 0);
        EXPECT_TRUE(readFileBytes(QStringLiteral("Config.jsn")).contains(R"("language":"de")"));

        // Installed again, the language is back.
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("Lang/de")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/Resources/de.jsn"), QStringLiteral("Lang/de/lang.jsn")));
        locale.codes.clear();
        std::unique_ptr<Config> again(new Config);
        ASSERT_EQ(again->load(), 0);
        EXPECT_STREQ(again->language, "de");
        locale.setLocale("en", true);  // the texts of the start
        locale.codes.clear();
    }
}

TEST(ConfigFirstStart, PowerOffAfterTheFailedModelLoadKeepsTheModelFile)
{
    HostDriver driver;
    driver.setEmulatedTime(true);  // the waits below count the firmware's clock, however loaded
    StandInLog::clear();           // the firmware thread is not running yet
    MainWindow& w = driver.start();
    const QString folder = driver.userFolder();
    ASSERT_TRUE(readFileBytes(folder + "/Config.jsn").contains(R"("version":"4.24")"));

    // The configuration is loaded (the switches follow its types): the start-up screen waits.
    ASSERT_TRUE(driver.waitUntil([&w] { return w.switchWidgets()[0]->type() == CONTROL_SWITCH3; }, 10000));
    // F5 goes on; the default model file is not there, so the new-model screen comes up.
    const QImage startup = body(driver.frame());
    ASSERT_TRUE(driver.key("5"));
    ASSERT_TRUE(driver.waitUntil([&] { return body(driver.frame()) != startup; }, 5000));
    // Its rows show after its first tick: the black ink of the type pictures.
    ASSERT_TRUE(driver.waitUntil(
        [&] {
            return 460 * 100 - formharness::Harness::differing(driver.frame(), 10, 220, 460, 100, 0) > 500;
        },
        5000));
    // The power key opens the power-off form.
    const QImage newModel = body(driver.frame());
    ASSERT_TRUE(driver.button("pushButton_6"));
    ASSERT_TRUE(driver.waitUntil([&] { return body(driver.frame()) != newModel; }, 5000));
    // "Yes" (F5) counts once the form's delay is over, which its soft key shows: F5 after every
    // change of the screen until the firmware has switched off.
    QImage seen = body(driver.frame());
    const bool off = driver.waitUntil(
        [&] {
            const QImage now = body(driver.frame());
            if (!w.firmwareReturned() && now != seen) {
                seen = now;
                driver.key("5");
            }
            return w.firmwareReturned();
        },
        15000);
    ASSERT_TRUE(off);

    // The boot showed the new-model screen: its title, 45 px up in the body.
    DisplayDriver* const shown = DRIVER_INSTANCE;
    DRIVER_INSTANCE = &lcdhost::driver();  // the reference is drawn into the test LCD
    EXPECT_EQ(formharness::Harness::textMismatch(newModel, 22, 60 - 45, "New Model", Font::getFont(2),
                                                 GetColor(COLOR_BAR_TEXT), testgui::rgb(GetColor(COLOR_BAR))),
              0);
    DRIVER_INSTANCE = shown;
    const QByteArray saved = readFileBytes(folder + "/Config.jsn");
    EXPECT_TRUE(saved.contains(R"("version":"6.03")")) << saved.left(120).toStdString();
    EXPECT_TRUE(saved.contains(R"("model-File":"0001Test.jsn")")) << saved.left(120).toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/.MCU_ID"));
}

}  // namespace test_configfile_firststart
