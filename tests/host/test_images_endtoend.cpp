// The image viewer and the image settings end to end through orva-hostdriver on emulated time,
// over a folder with a placed model, pictures in ./Img and ./Images.jsn naming one of them:
// Applications, Image Slideshow, one step with the rotary, F5 twice: ./Images.jsn holds exactly
// the shown picture. Then Model, Model Image & Colors: the main-screen transparency, the next
// colour profile and a background picture chosen by keys; power off: the saved model holds them.
//
// Reviewers rerun it by hand:
//   orva-hostdriver --emulated --seed SEED --boot 0 --script "wait 3000; key Menu; ..." --png frame.png
//                   --keep kept

#include "driverrun.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <string>

#include "gui/theme.h"
#include "picturefiles.h"
#include "runtime/messageids.h"

namespace test_images_endtoend {

namespace {

using driverrun::DriverRun;

constexpr LocaleMessages APPLICATIONS = 549;  // "Applications", the title of the applications menu

QString steps(const char* key, int times)
{
    return QString(QStringLiteral("key %1 60; wait 200; ").arg(QLatin1String(key))).repeated(times);
}

uint32_t at(const QImage& frame, int x, int y)
{
    return frame.pixel(x, y) & 0xFFFFFF;
}

// The integer stored under `key` in the model file; -1 when there is none.
int modelInt(const QString& model, const char* key)
{
    const QRegularExpression re(QStringLiteral(R"("%1":(-?\d+))").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(model);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool seedPictures(const QString& seed)
{
    auto write = [&](const char* name, const std::string& bytes) {
        return writeFileBytes(seed + "/Img/" + name, QByteArray(bytes.data(), int(bytes.size())));
    };
    return QDir().mkpath(seed + "/Img") && write("a.png", solidPng(200, 120, 255, 0, 0))
        && write("b.jpg", encodeJpeg(160, 100, 0, 255, 0)) && write("c.png", solidPng(100, 100, 0, 0, 255))
        && writeFileBytes(seed + "/Images.jsn", R"({"Path":"Img/a.png"})");
}

}  // namespace

TEST(ImagesEndToEnd, TheSlideshowRemembersThePictureAndTheSettingsReachTheModelFile)
{
    const QString script =
        // Past the start-up screen to the main screen.
        QStringLiteral("wait 3000; key 5 100; wait 1500; ")
        + driverrun::png("0_home", 1500)
        // Menu, Applications (the fifth row of an aeroplane), Image Slideshow (its fourth).
        + "key Menu 60; wait 500; " + steps("Up", 4) + "key Enter 60; " + driverrun::png("1_apps", 1500)
        + steps("Up", 3) + "key Enter 60; "
        + driverrun::png("2_viewer", 1500)
        // The rotary steps without bringing the keys back; F5 shows them, F5 closes.
        + "key Up 60; " + driverrun::png("3_step", 1500)
        + "key 5 60; wait 300; png %DIR%/4_keys.png; key 5 60; "
        + driverrun::png("5_closed", 1500)
        // Back to the main menu, up to Model, its fourth row.
        + "key Esc 60; wait 500; " + steps("Down", 4) + "key Enter 60; wait 500; " + steps("Up", 3)
        + "key Enter 60; "
        + driverrun::png("6_settings", 1500)
        // The transparency five steps up; the next colour profile.
        + "key Enter 60; wait 200; " + steps("Up", 5) + "key Enter 60; wait 200; " + steps("Up", 2)
        + "key Enter 60; wait 200; key Up 60; wait 200; key Enter 60; "
        + driverrun::png("7_profile", 1500)
        // The background on; its link; in the chooser past "None" and "..", the first picture.
        + steps("Up", 1) + "key Enter 60; " + driverrun::png("8_background", 1500) + steps("Up", 1)
        + "key Enter 60; " + driverrun::png("9_chooser", 1500) + steps("Up", 2) + "key Enter 60; "
        + driverrun::png("10_chosen", 1500)
        // Power off with "Yes": the model is saved.
        + driverrun::powerOffTwice();
    DriverRun run("en", nullptr, script, seedPictures);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("images",
                      {"0_home.png", "1_apps.png", "2_viewer.png", "3_step.png", "4_keys.png", "5_closed.png",
                       "6_settings.png", "7_profile.png", "8_background.png", "9_chooser.png",
                       "10_chosen.png"});

    // The viewer: the red picture centred on the whole screen, no status bar, no keys; the step
    // shows the green one; F5 brings the keys back; the second F5 returns to the menu.
    const QImage viewer = run.frame("2_viewer.png");
    ASSERT_FALSE(viewer.isNull());
    EXPECT_EQ(at(viewer, 240, 240), 0xFF0000u);
    EXPECT_EQ(at(viewer, 240 - 100, 240 - 60), 0xFF0000u);
    EXPECT_NE(at(viewer, 240 - 101, 240), 0xFF0000u);
    const QImage stepped = run.frame("3_step.png");
    EXPECT_GT(int((at(stepped, 240, 240) >> 8) & 0xFF), 200);  // green, as the JPEG decodes it
    EXPECT_LT(int(at(stepped, 240, 240) >> 16), 40);
    EXPECT_GT(differing(run.frame("4_keys.png"), stepped, QRect(0, 430, 480, 50)), 1000);
    const driverrun::Reference reference("en");
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("0_home.png")));
    EXPECT_TRUE(screentext::showsTitle(run.frame("1_apps.png"), APPLICATIONS));
    EXPECT_TRUE(screentext::showsTitle(run.frame("5_closed.png"), APPLICATIONS));
    EXPECT_EQ(readFileBytes(run.path("kept/Images.jsn")), QByteArray(R"({"Path":"Img/b.jpg"})"));

    // The settings: the transparency raised, the next profile (which recolours the screen: the
    // titles are read in any colours), the background image on, the chooser and the chosen file.
    using screentext::showsRow;
    using screentext::showsText;
    const QRect title(10, 50, 460, 52), body(0, 80, 480, 355);
    const std::string percent = screentext::text(MSG_PERCENT);
    EXPECT_TRUE(screentext::showsTitle(run.frame("6_settings.png"), MSG_MODEL_IMAGE_COLORS));
    EXPECT_TRUE(showsRow(run.frame("6_settings.png"), MSG_TRANSPARENCY, ("15" + percent).c_str(), body));
    for (const char* shot : {"7_profile.png", "8_background.png", "10_chosen.png"})
        EXPECT_TRUE(showsText(run.frame(shot), MSG_MODEL_IMAGE_COLORS, title)) << shot;
    EXPECT_TRUE(showsRow(run.frame("7_profile.png"), MSG_TRANSPARENCY, ("20" + percent).c_str(), body));
    EXPECT_TRUE(showsText(run.frame("7_profile.png"), MSG_DARK_BLUE, body));
    EXPECT_TRUE(showsText(run.frame("8_background.png"), MSG_BACKGROUND_IMAGE, body));
    EXPECT_TRUE(showsText(run.frame("9_chooser.png"), MSG_SELECT_FILE, title));
    EXPECT_TRUE(showsText(run.frame("9_chooser.png"), "a.png", body));
    EXPECT_TRUE(showsText(run.frame("10_chosen.png"), "./Img/a.png", body));
    EXPECT_NE(at(run.frame("7_profile.png"), 3, 300), at(run.frame("6_settings.png"), 3, 300));

    const QString model = QString::fromUtf8(readFileBytes(run.path("kept/Model/0001Test.jsn")));
    ASSERT_FALSE(model.isEmpty());
    EXPECT_EQ(modelInt(model, "MPUiOpacity"), 204);  // 15 % + 5 = 20 %
    EXPECT_EQ(modelInt(model, "ImgBg"), 1);
    // The test model names no profile (0): the choice starts on the first; one option on.
    EXPECT_EQ(modelInt(model, "ColorP2"), int(uint8_t(COLOR_PROFILES[1].id)));
    EXPECT_TRUE(model.contains(QLatin1String(R"("ImgBgPth":"./Img/a.png")")))
        << model.left(300).toStdString();
}

}  // namespace test_images_endtoend
