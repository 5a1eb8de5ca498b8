// Basic properties, servo set-up and swash mix end to end through orva-hostdriver on emulated
// time. An aeroplane: Menu, Model, "Basic Properties": the wing type and the gear servos by keys
// (a frame of the wing preview), F5 leads through function assignment (F5) and servo assignment
// ("Auto", Yes, F5); "Servo Setup": a subtrim, a delay, a balance point held, the sticks moved (the
// live output frozen while held, then following). A helicopter: four swash servos and a longer lever (the
// heading frame), the assignment forms, "Swash Mix": roll, the ring on and its size, the sticks moving the
// dot. Power and F5 switch off; the kept model files hold the edits, the completed functions and
// the servo codes, and load back.
//
// Reviewers rerun it by hand (SEED as writeTestModel makes it, with a Config.jsn as DriverRun's):
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --png frame.png --script
//     "wait 2500; key 5 100; wait 1500; key 3 100; wait 1500; key Menu 40; key Enter 40;
//      key Up 40; key Up 40; key Enter 40; wait 1000; ..."

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "model/functioncodes.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <vector>

namespace test_basicproperties_endtoend {

using driverrun::keys;
using driverrun::powerOff;
using driverrun::repeat;
using driverrun::servoCodes;

namespace {

const QString PAUSE = QStringLiteral("wait 600; ");

// Main screen to the model menu's "Basic Properties" (its third row).
QString toBasicProperties()
{
    return keys({"Menu", "Enter"}) + repeat("Up", 2) + keys({"Enter"}) + QStringLiteral("wait 1000; ");
}

// Leaving with F5 after a change: function assignment (F5), then servo assignment ("Auto", Yes, F5).
QString throughTheAssignment()
{
    return keys({"5"}) + QStringLiteral("wait 1000; ") + keys({"5"}) + QStringLiteral("wait 1000; ")
        + keys({"3"}) + PAUSE + keys({"5"}) + PAUSE + keys({"5"}) + QStringLiteral("wait 1000; ");
}

// Every stick slider to `value`.
QString sticks(int value)
{
    QString script;
    for (int i = 1; i <= 4; ++i)
        script += QStringLiteral("slider chan%1Slider %2; ").arg(i).arg(value);
    return script + QStringLiteral("wait 500; ");
}

bool has(const std::vector<int16_t>& codes, int16_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

const QRect CONTENT(0, 40, 480, 390);
// The servo set-up's live output, right of the header row.
const QRect LIVE_OUTPUT(240, 112, 230, 32);

}  // namespace

TEST(BasicPropertiesEndToEnd, AnAeroplanesWingGearAndServoSetUpAreSavedAndLoadBack)
{
    QString script = driverrun::pastStartUp() + toBasicProperties();
    // Name, label, wing type: three up ("2 Flaps|2 Ail"); gear servos (four further) one up.
    script += repeat("Up", 2) + keys({"Enter", "Up", "Up", "Up", "Enter"}) + PAUSE;
    script += QStringLiteral("png %DIR%/wing.png; ");
    script
        += repeat("Up", 4) + keys({"Enter", "Up", "Enter"}) + PAUSE + QStringLiteral("png %DIR%/gear.png; ");
    script += throughTheAssignment();
    // Back in the model menu on "Basic Properties"; "Servo Setup" is four rows on (no swash mix).
    script += repeat("Up", 4) + keys({"Enter"}) + QStringLiteral("wait 1000; ");
    // Subtrim five up; the delays (six stops on): the first box fifteen up; the balance curve: a point.
    script += keys({"Up", "Enter"}) + repeat("Up", 5) + keys({"Enter"}) + repeat("Up", 6);
    script += keys({"Enter", "Enter"}) + repeat("Up", 15) + keys({"Enter", "Esc", "Up", "Enter"}) + PAUSE;
    // F4 holds the servo's function: the sticks move, the output stays; F4 again lets it follow.
    script += keys({"4"}) + PAUSE + QStringLiteral("png %DIR%/held.png; ") + sticks(3500);
    script += QStringLiteral("png %DIR%/stillheld.png; ") + keys({"4"}) + PAUSE;
    script += QStringLiteral("png %DIR%/live.png; ") + keys({"Esc", "5"}) + PAUSE + powerOff();
    const driverrun::DriverRun run("en", nullptr, script);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("basicproperties", {"wing.png", "gear.png", "held.png", "stillheld.png", "live.png"});

    const driverrun::Reference reference("en");
    for (const char* shot : {"wing.png", "gear.png"})
        EXPECT_TRUE(screentext::showsTitle(run.frame(shot), MSG_BASIC_PROPERTIES)) << shot;
    for (const char* shot : {"held.png", "stillheld.png", "live.png"})
        EXPECT_TRUE(screentext::showsTitle(run.frame(shot), MSG_SERVO_SETUP)) << shot;
    // The live output in the header: frozen while held, then following the moved sticks.
    EXPECT_EQ(differing(run.frame("held.png"), run.frame("stillheld.png"), LIVE_OUTPUT), 0);
    EXPECT_GT(differing(run.frame("stillheld.png"), run.frame("live.png"), LIVE_OUTPUT), 0);

    Model saved(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), saved));
    EXPECT_EQ(saved.wingType, 3);
    EXPECT_EQ(saved.gearServos, 1);
    EXPECT_NE(saved.getFunctionById(FUNC_FLAP), nullptr);  // completed for the new wing and gear
    EXPECT_NE(saved.getFunctionById(FUNC_GEAR), nullptr);
    const std::vector<int16_t> codes = servoCodes(saved);
    EXPECT_TRUE(has(codes, SERVO_FLP_FIRST)) << "flap 1";
    EXPECT_TRUE(has(codes, SERVO_FLP_FIRST + 1)) << "flap 2";
    EXPECT_TRUE(has(codes, SERVO_GEA_FIRST)) << "gear 1";
    EXPECT_EQ(saved.servos.data[0].middle, 5);
    EXPECT_EQ(saved.servos.data[0].delayPositive, 15);
    EXPECT_EQ(saved.heldFunction, 0);
}

TEST(BasicPropertiesEndToEnd, AHelicoptersSwashAndSwashMixAreSavedAndLoadBack)
{
    QString script = driverrun::pastStartUp() + toBasicProperties();
    // Name, label, flybarless, swash type: one up (four servos); the rotation, then the levers:
    // the first lever ten up.
    script += repeat("Up", 3) + keys({"Enter", "Up", "Enter"}) + PAUSE;
    script += repeat("Up", 2) + keys({"Enter", "Enter"}) + repeat("Up", 10) + keys({"Enter", "Esc"}) + PAUSE;
    script += QStringLiteral("png %DIR%/heading.png; ") + throughTheAssignment();
    // "Swash Mix" is four rows on from "Basic Properties" now.
    script += repeat("Up", 4) + keys({"Enter"}) + QStringLiteral("wait 1000; ");
    // Roll ten up; the ring (three stops on) on; its size ten down.
    script += keys({"Enter"}) + repeat("Up", 10) + keys({"Enter", "Up", "Up", "Up", "Enter", "Up", "Enter"});
    script += repeat("Down", 10) + keys({"Enter"}) + PAUSE + QStringLiteral("png %DIR%/ring.png; ");
    script += sticks(3500) + QStringLiteral("png %DIR%/dot1.png; ") + sticks(-2500);
    script += QStringLiteral("png %DIR%/dot2.png; ") + keys({"5"}) + PAUSE + powerOff();
    const driverrun::DriverRun run("en", nullptr, script, [](const QString& seed) {
        QFile::remove(seed + "/Model/0001Test.jsn");  // the aeroplane seeded first
        return writeTestModel(seed, [](Model& m) {
            m.modelType = MODEL_HELI;
            m.swashType = 0;
            m.heli = 0;
        });
    });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("swashmix", {"heading.png", "ring.png", "dot1.png", "dot2.png"});

    const driverrun::Reference reference("en");
    EXPECT_TRUE(screentext::showsTitle(run.frame("heading.png"), MSG_BASIC_PROPERTIES));
    for (const char* shot : {"ring.png", "dot1.png", "dot2.png"})
        EXPECT_TRUE(screentext::showsTitle(run.frame(shot), MSG_SWASH_MIX)) << shot;
    // The dot moved with the sticks, in the picture on the right.
    const QRect moved = differingArea(run.frame("dot1.png"), run.frame("dot2.png"), CONTENT);
    EXPECT_FALSE(moved.isEmpty());
    EXPECT_GT(moved.left(), 340);

    Model saved(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), saved));
    EXPECT_EQ(saved.modelType, MODEL_HELI);
    EXPECT_EQ(saved.swashType, 1);
    EXPECT_EQ(saved.leverLengths[0], 110);
    EXPECT_EQ(saved.motorCount, 1);
    EXPECT_EQ(saved.swashAileron, 60);
    EXPECT_NE(saved.gyroFlags & GYRO_SW_RING, 0);
    EXPECT_EQ(saved.swashRingValue, 90);
    EXPECT_NE(saved.getFunctionById(FUNC_ROLL), nullptr);
    EXPECT_NE(saved.getFunctionById(FUNC_COLLECTIVE), nullptr);
    const std::vector<int16_t> codes = servoCodes(saved);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(has(codes, int16_t(SERVO_PIT_FIRST + i))) << "swash servo " << i + 1;
}

}  // namespace test_basicproperties_endtoend
