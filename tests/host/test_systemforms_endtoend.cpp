// The configuration, stick-mode, info and input-view screens end to end through orva-hostdriver on
// emulated time, over a temporary user-data folder with a placed model that holds receiver ids,
// the start-up question answered with F5. Checked: the kept Config.jsn and Calib.jsn, the
// language switch and the way home, the stick mode, screenshots by the switch assigned to the
// screenshot row, the hidden combinations, a folder in the way of the settings' temporary file,
// and the screens the boot opens for a bad configuration or a missing calibration.
//
// Reviewers rerun a step by hand, for example:
//   orva-hostdriver --emulated --seed SEED --script "wait 2000; key 5 40; wait 1500; key Menu 40; ..."
//                   --png frame.png --keep kept

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <set>
#include <string>
#include <vector>

namespace test_systemforms_endtoend {

using driverrun::DriverRun;
using driverrun::showsMainScreen;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

namespace {

const QRect BODY(0, 80, 480, 355);
const QByteArray SEED_CONFIG = R"({"version":"6.03","model-File":"0001Test.jsn","language":"en","color":1})";
// The fixture language: its own name, the configuration's title and the first caption.
const QByteArray FIXTURE_LANGUAGE
    = R"([{"id":1,"text":"Qtest"},{"id":75,"text":"QQ-Konfiguration"},{"id":185,"text":"QQ-Sprache"}])";

// Past the start-up question, then Menu and System (the sixth row of an aeroplane's main menu). Up
// steps to the next row, Down to the one before.
const QString TO_SYSTEM = "wait 2000; key 5 40; wait 1500; key Menu 40; wait 300; "
    + driverrun::repeat("Up", 5) + "key Enter 40; wait 300; ";
// From the system menu: Configuration (row 0), View Inputs (row 2), Info (row 9).
const QString TO_CONFIG = TO_SYSTEM + "key Enter 40; wait 500; ";
const QString TO_INPUTS = TO_SYSTEM + driverrun::repeat("Up", 2) + "key Enter 40; wait 500; ";
const QString TO_INFO = TO_SYSTEM + driverrun::repeat("Up", 9) + "key Enter 40; wait 500; ";

// F1 and F2 held for about 2.4 s. The window forgets keys 1 s after their last event, so the
// hold repeats F2's press as a keyboard's auto-repeat does.
const QString HOLD_F1_F2
    = "press 1; press 2; " + QString("wait 400; press 2; ").repeated(6) + "release 2; release 1; ";

using driverrun::pngNow;

// The seed: the configuration without fast start, a calibration, English and the fixture
// language, the model with receiver ids (receiver 1 bound, a 900 MHz receiver too).
bool seedFolder(const QString& seed, const QByteArray& config = SEED_CONFIG, bool calibration = true)
{
    // In place of the run's own model, which would take the file name first.
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed,
                          [](Model& m) {
                              m.receiverId1 = (2u << 16) | 1u;
                              m.rxId900 = (6u << 16) | 5u;
                              m.radioFlags |= RADIO_RX900;
                          })
        && QDir().mkpath(seed + "/Lang/en") && QDir().mkpath(seed + "/Lang/qq")
        && writeFileBytes(seed + "/Config.jsn", config)
        && (!calibration || writeFileBytes(seed + "/Calib.jsn", "{}"))
        && writeFileBytes(seed + "/Lang/en/lang.jsn", R"([{"id":1,"text":"English"}])")
        && writeFileBytes(seed + "/Lang/qq/lang.jsn", FIXTURE_LANGUAGE);
}

QJsonObject json(const QString& path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).object();
}

std::set<std::string> differingKeys(const QJsonObject& a, const QJsonObject& b)
{
    std::set<std::string> out;
    for (const QString& key : a.keys() + b.keys())
        if (a.value(key) != b.value(key))
            out.insert(key.toStdString());
    return out;
}

}  // namespace

TEST(SystemFormsEndToEnd, ConfigurationEditsReachTheKeptFileInExactlyTheirKeys)
{
    // Baseline: the distance unit changed and changed back, so the screen saves on Esc.
    const QString toggle = "key Enter 40; key Up 40; key Enter 40; key Enter 40; key Down 40; key Enter 40; ";
    DriverRun before("en", nullptr,
                     TO_CONFIG + driverrun::repeat("Up", 6) + toggle + "key Esc 40; wait 500; ",
                     [](const QString& seed) { return seedFolder(seed); });
    ASSERT_TRUE(before.error.isEmpty()) << before.error.toStdString();
    // The sound profile (row 3), the distance unit (row 6) and the left vibration box (row 18).
    const QString edits = driverrun::repeat("Up", 3) + "key Enter 40; key Up 40; key Enter 40; "
        + driverrun::repeat("Up", 3) + "key Enter 40; key Up 40; key Enter 40; " + driverrun::repeat("Up", 11)
        + "key Enter 40; key Enter 40; key Up 40; key Enter 40; key Esc 40; " + pngNow("edited")
        + "key Esc 40; wait 500; " + pngNow("home");
    DriverRun after("en", nullptr, TO_CONFIG + pngNow("config") + edits,
                    [](const QString& seed) { return seedFolder(seed); });
    ASSERT_TRUE(after.error.isEmpty()) << after.error.toStdString();
    after.keepForReview("sysforms_edits", {"config.png", "edited.png", "home.png"});

    const QJsonObject a = json(before.path("kept/Config.jsn"));
    const QJsonObject b = json(after.path("kept/Config.jsn"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(differingKeys(a, b), (std::set<std::string>{"sound-Profile", "distance-Feet", "vib1"}));
    // The rows show the edits; Esc leaves for the system menu.
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(after.frame("config.png"), MSG_CONFIGURATION));
    EXPECT_TRUE(showsRow(after.frame("config.png"), MSG_DISTANCE_UNITS, MSG_METERS, BODY));
    EXPECT_TRUE(showsTitle(after.frame("edited.png"), MSG_CONFIGURATION));
    EXPECT_TRUE(showsRow(after.frame("edited.png"), MSG_LEFT, MSG_MEDIUM, BODY));
    EXPECT_TRUE(showsTitle(after.frame("home.png"), MSG_SYSTEM));
}

TEST(SystemFormsEndToEnd, LanguageStickModeCombinationAndAFolderInTheWay)
{
    // Row 0's picker: the fixture language is the second listed ("en", "qq"). Its frame, then Esc
    // lands on the main screen and Menu opens the main menu.
    const QString language = "key Enter 40; wait 300; key Up 40; key Enter 40; wait 300; "
        + pngNow("language") + "key Esc 40; wait 800; " + pngNow("home") + "key Menu 40; wait 500; "
        + pngNow("menu") + "key Esc 40; wait 300; ";
    // Back into the configuration (System is remembered no more): F3, mode 3, Enter; the row
    // shows it. F1 and F2 held: the output-power screen, once.
    const QString stick = "key 3 40; wait 300; " + pngNow("stickmode") + "key 3 40; key Enter 40; wait 300; "
        + pngNow("stickrow") + "press 1; press 2; " + QString("wait 400; press 2; ").repeated(6)
        + pngNow("power") + "release 2; release 1; wait 300; key Esc 40; wait 300; " + pngNow("afterpower");
    // A folder in the way of the temporary file: the close shows the failure, the old file stays.
    const QString blocked = "mkdir Config.jsn.tmp.%PID%/x; key Esc 40; wait 300; " + pngNow("failed");
    DriverRun run("en", nullptr, TO_CONFIG + pngNow("config") + language + TO_CONFIG + stick + blocked,
                  [](const QString& seed) { return seedFolder(seed); });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("sysforms_language",
                      {"config.png", "language.png", "home.png", "menu.png", "stickmode.png", "stickrow.png",
                       "power.png", "afterpower.png", "failed.png"});

    // From the language's choice on, the configuration's title is the fixture language's own text.
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("config.png"), MSG_CONFIGURATION));
    EXPECT_TRUE(showsTitle(run.frame("language.png"), "QQ-Konfiguration"));
    EXPECT_TRUE(showsMainScreen(run.frame("home.png")));
    // The main menu opens on its first row: the focus bar's colour there, not on the second.
    const QImage menu = run.frame("menu.png");
    EXPECT_TRUE(showsText(menu, MSG_ADVANCED_PROPERTIES));
    EXPECT_NE(menu.pixel(300, 62), menu.pixel(300, 140));
    EXPECT_EQ(menu.pixel(300, 62), menu.pixel(300, 100));
    // The stick mode screen, the chosen mode in its row; the output-power screen's own texts.
    EXPECT_TRUE(showsTitle(run.frame("stickmode.png"), MSG_STICK_MODE));
    EXPECT_TRUE(showsTitle(run.frame("stickrow.png"), "QQ-Konfiguration"));
    EXPECT_TRUE(
        showsRow(run.frame("stickrow.png"), MSG_STICK_MODE, LocaleMessages(MSG_STICK_MODE_1 + 2), BODY));
    EXPECT_TRUE(showsText(run.frame("power.png"), "RX:"));
    EXPECT_TRUE(showsTitle(run.frame("afterpower.png"), "QQ-Konfiguration"));
    EXPECT_TRUE(showsText(run.frame("failed.png"), MSG_UNABLE_TO_SAVE_CONFIG, driverrun::STATUS_BOX));
    // The language stayed (written by the first close); the stick mode's file was kept as it was.
    const QJsonObject kept = json(run.path("kept/Config.jsn"));
    EXPECT_EQ(kept.value("language").toString(), QStringLiteral("qq"));
    EXPECT_EQ(kept.value("transmitter-Mode-No").toInt(-1), 0);
}

TEST(SystemFormsEndToEnd, StickModeIsKeptAndTheScreenshotSwitchTakesOnePicturePerFlip)
{
    // Sa as the screenshot switch, through the configuration file.
    QByteArray config = SEED_CONFIG;
    config.chop(1);
    config += R"(,"Screen":"9,0,0,0,1,0,-1,-1"})";
    const QString stick = "key 3 40; key 3 40; key Enter 40; wait 300; " + pngNow("stickrow");
    const QString flips = "switch Sa 1; wait 300; switch Sa -1; wait 300; " + pngNow("shot1")
        + "switch Sa 1; wait 300; switch Sa -1; wait 300; "
        // A folder in the way of the next screenshot's name: the failure shows.
        + "mkdir Screen003.png; switch Sa 1; wait 300; " + pngNow("shotfailed") + "switch Sa -1; wait 300; ";
    DriverRun run("en", nullptr, TO_CONFIG + stick + "key Esc 40; wait 500; " + flips,
                  [&config](const QString& seed) { return seedFolder(seed, config); });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("sysforms_stickmode", {"stickrow.png", "shot1.png", "shotfailed.png"});
    EXPECT_EQ(json(run.path("kept/Config.jsn")).value("transmitter-Mode-No").toInt(-1), 2);
    const QStringList shots = QDir(run.path("kept")).entryList({"Screen*.png"}, QDir::Files);
    EXPECT_EQ(shots, (QStringList{"Screen001.png", "Screen002.png"}));
    const driverrun::Reference reference("en");
    EXPECT_FALSE(showsText(run.frame("shot1.png"), MSG_FILE_CORRUPTED, driverrun::STATUS_BOX));
    EXPECT_TRUE(showsText(run.frame("shotfailed.png"), MSG_FILE_CORRUPTED, driverrun::STATUS_BOX));
}

TEST(SystemFormsEndToEnd, InfoChangesOnlyItsIconsAndTheCombinationAddsTheBuildLines)
{
    const QString script = TO_INFO + pngNow("info1") + "wait 1000; " + pngNow("info2") + HOLD_F1_F2
        + "wait 300; " + pngNow("build");
    DriverRun run("en", nullptr, script, [](const QString& seed) { return seedFolder(seed); });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("sysforms_info", {"info1.png", "info2.png", "build.png"});
    const QImage one = run.frame("info1.png");
    const QImage two = run.frame("info2.png");
    // Below the header (whose clock moves): only the wait icons change, inside the module rows.
    const QImage body1 = one.copy(0, 40, 480, 440), body2 = two.copy(0, 40, 480, 440);
    const QRect changed = differingArea(body1, body2, body1.rect());
    EXPECT_FALSE(changed.isEmpty());  // no receiver answers: the icons blink
    EXPECT_LE(changed.width(), 40) << changed.x() << "," << changed.y();
    const driverrun::Reference reference("en");
    for (const char* shot : {"info1.png", "info2.png", "build.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_INFO)) << shot;
    EXPECT_GT(differing(run.frame("build.png"), two, BODY), 1000);  // the build lines
}

TEST(SystemFormsEndToEnd, CalibrationAndTheSecondPage)
{
    // F1, Yes; P1 swept from -3000 to 3000 and back to the centre, P2 over less than 500; F1.
    const QString calibrate
        = "key 1 40; wait 300; key 5 40; wait 300; slider chan1Slider -3000; wait 300; "
          "slider chan1Slider 3000; wait 300; slider chan1Slider 0; slider chan2Slider 200; "
          "wait 300; slider chan2Slider 400; wait 300; slider chan2Slider 300; wait 300; "
        + pngNow("calibrating") + "key 1 40; wait 300; " + pngNow("calibrated");
    // Page 2 follows the switches; F5 closes both pages.
    const QString second = "key 3 40; wait 300; switch Sa 0; wait 300; " + pngNow("page2a")
        + "switch Sa 1; wait 300; " + pngNow("page2b") + "key 5 40; wait 500; " + pngNow("home");
    DriverRun run("en", nullptr, TO_INPUTS + pngNow("view") + calibrate + second,
                  [](const QString& seed) { return seedFolder(seed); });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview(
        "sysforms_inputs",
        {"view.png", "calibrating.png", "calibrated.png", "page2a.png", "page2b.png", "home.png"});

    // P1 (id 1): both ends 1 % inwards around the centre; P2 (id 2) keeps what it had.
    struct Stored {
        int min, max, centre;
        bool operator==(const Stored& o) const { return min == o.min && max == o.max && centre == o.centre; }
    };
    auto stored = [&](int id) {
        const QJsonArray items = QJsonDocument::fromJson(readFileBytes(run.path("kept/Calib.jsn"))).array();
        for (const QJsonValue& v : items)
            if (v.toObject().value("control-Id").toInt() == id)
                return Stored{v.toObject().value("Min").toInt(), v.toObject().value("Max").toInt(),
                              v.toObject().value("Center").toInt()};
        return Stored{0, 0, -1};
    };
    const int min = -3000, max = 3000, centre = 0;
    EXPECT_TRUE(stored(1) == (Stored{min - (min - centre) / 100, max - (max - centre) / 100, centre}));
    EXPECT_TRUE(stored(2) == (Stored{-4000, 4000, 0}));
    // The sliders move the bars; page 2 follows the switch; F5 closes both pages for the system menu.
    const driverrun::Reference reference("en");
    for (const char* shot : {"view.png", "calibrating.png", "calibrated.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_VIEW_INPUTS_1)) << shot;
    EXPECT_GT(differing(run.frame("calibrating.png"), run.frame("view.png"), BODY), 200);
    EXPECT_TRUE(showsTitle(run.frame("page2a.png"), MSG_VIEW_INPUTS_2));
    EXPECT_TRUE(showsTitle(run.frame("page2b.png"), MSG_VIEW_INPUTS_2));
    EXPECT_GT(differing(run.frame("page2b.png"), run.frame("page2a.png"), BODY), 10);
    EXPECT_TRUE(showsTitle(run.frame("home.png"), MSG_SYSTEM));
}

TEST(SystemFormsEndToEnd, BootOpensConfigurationOrInputsForBadFiles)
{
    // The screen after the start-up question, once its status message has gone; closed with Ok
    // (and whatever the boot opens next with Esc), then opened again from the system menu.
    struct Case {
        const char* name;
        QByteArray config;
        bool calibration;
        int row;  // of the same screen in the system menu
        LocaleMessages title;
    };
    const Case cases[] = {
        {"configuration unreadable", "this is not JSON", true, 0, MSG_CONFIGURATION},
        {"no calibration", SEED_CONFIG, false, 2, MSG_VIEW_INPUTS_1},
    };
    const driverrun::Reference reference("en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = "wait 2000; key 5 40; wait 4000; " + pngNow("boot")
            + "key 5 40; wait 1500; key Esc 40; " + "wait 1000; key Menu 40; wait 300; "
            + driverrun::repeat("Up", 5) + "key Enter 40; wait 300; " + driverrun::repeat("Up", c.row)
            + "key Enter 40; wait 4000; " + pngNow("menu");
        DriverRun run("en", nullptr, script,
                      [&c](const QString& seed) { return seedFolder(seed, c.config, c.calibration); });
        ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        run.keepForReview(c.name, {"boot.png", "menu.png"});
        EXPECT_TRUE(showsTitle(run.frame("boot.png"), c.title));
        EXPECT_TRUE(showsTitle(run.frame("menu.png"), c.title));
    }
}

}  // namespace test_systemforms_endtoend
