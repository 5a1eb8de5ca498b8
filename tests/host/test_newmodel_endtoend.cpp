// The new-model wizard end to end through orva-hostdriver on emulated time. A new user's first
// start over the host's default files: the start-up question is answered, the configured model is
// not there, so "New Model" comes up; the name is typed through the text entry, Aero is chosen
// (F5 turns active), and F5 walks the steps: image settings, basic properties (the wing type one
// up), function assignment, servo assignment ("Auto", Yes), "Create and activate model?" Yes, the
// servo set-up, and the main screen. Power and F5 switch off; the kept folder holds the model
// file and Config.jsn names it, and a second boot over it comes up with that model and no wizard.
// From the model menu a helicopter with a mixed swash goes through the swash-mix step; the main
// screen's follow-up for a new helicopter is answered, and the saved model has its autorotation
// flight mode.
//
// Reviewers rerun the first start by hand:
//   orva-hostdriver --emulated --boot 2500 --keep kept --png frame.png --script
//     "key 5 100; wait 1500; key Enter 40; wait 500; key Up 40; key Enter 40; key Up 40; ..."

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "forms/formfunctionassignment.h"
#include "forms/formservoassignment.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace test_newmodel_endtoend {

using driverrun::keys;
using driverrun::powerOff;
using driverrun::repeat;
using driverrun::servoCodes;
using screentext::showsText;
using screentext::showsTitle;

namespace {

const QString PAUSE = QStringLiteral("wait 800; ");

QString frameAfter(const QString& script, const char* name)
{
    return script + PAUSE + QStringLiteral("png %DIR%/") + name + ".png; ";
}

// On the new-model screen: Enter opens the text entry, where the rotary writes "B", Enter, "c",
// Enter and Ok; then down to the types, into the row, Enter on `type` (0 Aero .. 3 X-Copter).
QString nameAndType(int type)
{
    QString script = keys({"Enter"}) + PAUSE + keys({"Up", "Enter", "Up", "Enter"});
    script = frameAfter(script, "entry") + keys({"5"}) + PAUSE;
    script += keys({"Up", "Enter"}) + repeat("Up", type) + keys({"Enter"});
    return frameAfter(script, "named");
}

const QRect F5_KEY(382, 436, 88, 44);
const QRect BODY(0, 80, 480, 355);
const QRect MODEL_TILE(10, 240, 225, 185);  // the model's name, picture and flight mode

// "Create and activate model?" on the question's line (needs a Reference).
testing::AssertionResult questionShown(const QImage& frame)
{
    return screentext::showsText(frame, MSG_CREATE_AND_ACTIVATE_MODEL, QRect(10, 140, 460, 70));
}

// The model file as the model writer writes it again, in a folder of its own.
QByteArray resaved(Model& m)
{
    QTemporaryDir out;
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(out.path()))
        return QByteArray();
    const bool written = m.save(true) == 0;
    QDir::setCurrent(previous);
    return written ? readFileBytes(out.path() + "/Model/" + m.filename) : QByteArray();
}

}  // namespace

TEST(NewModelEndToEnd, ANewUsersFirstStartMakesAnAeroplaneThatTheNextStartLoads)
{
    QString script = QStringLiteral("key 5 100; wait 1500; png %DIR%/newmodel.png; ") + nameAndType(0);
    script = frameAfter(script + keys({"5"}), "images");
    // Basic properties: the wing type (the first row in the wizard) one up.
    script = frameAfter(script + keys({"5"}), "basic");
    script = frameAfter(script + keys({"Enter", "Up", "Enter"}), "basicchanged");
    script = frameAfter(script + keys({"5"}), "functions");
    script = frameAfter(script + keys({"5"}) + PAUSE + keys({"3"}) + PAUSE + keys({"5"}), "servos");
    script = frameAfter(script + keys({"5"}), "question");
    script = frameAfter(script + keys({"5"}), "servosetup");
    script = frameAfter(script + keys({"5"}) + PAUSE, "main");
    script += powerOff();
    const driverrun::DriverRun run(2500, script);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("newmodel",
                      {"newmodel.png", "entry.png", "named.png", "images.png", "basic.png",
                       "basicchanged.png", "functions.png", "servos.png", "question.png", "servosetup.png",
                       "main.png"});
    const QString kept = run.path("kept");

    // A second boot over the kept folder: the start-up question, then the main screen.
    const driverrun::DriverRun second(2500, QStringLiteral("key 5 100; wait 1500; png %DIR%/second.png; "),
                                      kept);
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    second.keepForReview("newmodel", {"second.png"});

    const driverrun::Reference reference("en");
    // A frame at each step, by its title; F5 turned active with the name and the type.
    struct Step {
        const char* frame;
        LocaleMessages title;
    };
    const Step steps[] = {
        {"newmodel.png", MSG_NEW_MODEL},
        {"entry.png", MSG_EDIT},
        {"named.png", MSG_NEW_MODEL},
        {"images.png", MSG_MODEL_IMAGE_COLORS},
        {"basic.png", MSG_BASIC_PROPERTIES},
        {"basicchanged.png", MSG_BASIC_PROPERTIES},
        {"functions.png", MSG_FUNCTIONS_ASSIGNMENT},
        {"servos.png", MSG_SERVO_ASSIGNMENT},
        {"servosetup.png", MSG_SERVO_SETUP},
    };
    for (const Step& s : steps)
        EXPECT_TRUE(showsTitle(run.frame(s.frame), s.title)) << s.frame;
    EXPECT_FALSE(showsText(run.frame("newmodel.png"), "Bc", BODY));
    EXPECT_TRUE(showsText(run.frame("named.png"), "Bc", BODY));
    EXPECT_GT(differing(run.frame("newmodel.png"), run.frame("named.png"), F5_KEY), 0);
    EXPECT_TRUE(questionShown(run.frame("question.png")));
    // The main screen with the new model, the same in the second start, where no wizard came up.
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("main.png"), "Bc"));
    EXPECT_TRUE(driverrun::showsMainScreen(second.frame("second.png"), "Bc"));
    EXPECT_EQ(differing(run.frame("main.png"), second.frame("second.png"), MODEL_TILE), 0);

    // The kept folder: Config.jsn names the new file.
    EXPECT_TRUE(readFileBytes(kept + "/Config.jsn").contains(R"("model-File":"0001Bc.jsn")"));
    Model saved(24);
    ASSERT_TRUE(driverrun::loadKeptModel(kept, saved, "0001Bc.jsn"));
    EXPECT_STREQ(saved.name.text, "Bc");
    EXPECT_EQ(saved.modelType, MODEL_AERO);
    EXPECT_EQ(saved.wingType, 1);
    EXPECT_EQ(resaved(saved), readFileBytes(kept + "/Model/0001Bc.jsn"));

    // Functions and servo codes as the rules give them for an aeroplane of that wing.
    config.control.detectControls();
    Model expected(24);
    expected.wingType = 1;
    FormFunctionAssignment::assignDefault(&expected);
    ASSERT_EQ(saved.functions.count, expected.functions.count);
    for (unsigned i = 0; i < saved.functions.count; i++) {
        EXPECT_EQ(saved.functions.data[i].code, expected.functions.data[i].code) << i;
        EXPECT_EQ(saved.functions.data[i].control.id, expected.functions.data[i].control.id) << i;
    }
    const FormServoAssignment automatic(&expected);  // "Auto": output i takes entry i + 1
    const std::vector<int16_t> codes = servoCodes(saved);
    ASSERT_GT(automatic.labelCount(), 1);
    for (int i = 0; i + 1 < automatic.labelCount() && i < 24; ++i)
        EXPECT_EQ(codes[size_t(i)], automatic.labelCode(i + 1)) << "output " << i + 1;
}

TEST(NewModelEndToEnd, FromTheModelMenuAHelicopterWithAMixedSwash)
{
    // Menu, Model, "New Model" (the second row).
    QString script
        = driverrun::pastStartUp() + keys({"Menu", "Enter", "Up", "Enter"}) + PAUSE + nameAndType(1);
    script = frameAfter(script + keys({"5"}), "images") + keys({"5"}) + PAUSE + keys({"5"}) + PAUSE;
    script = frameAfter(script + keys({"5"}) + PAUSE + keys({"3"}) + PAUSE + keys({"5"}), "servos");
    script = frameAfter(script + keys({"5"}), "swash");
    script = frameAfter(script + keys({"5"}), "question");
    script = frameAfter(script + keys({"5"}), "servosetup");
    // Back on the main screen, which follows a new helicopter up; answered with F5.
    script = frameAfter(script + keys({"5"}), "followup") + keys({"5"}) + PAUSE;
    script = frameAfter(script, "main") + powerOff();
    const driverrun::DriverRun run("en", nullptr, script);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("newheli",
                      {"images.png", "servos.png", "swash.png", "question.png", "servosetup.png",
                       "followup.png", "main.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("images.png"), MSG_MODEL_IMAGE_COLORS));
    EXPECT_TRUE(showsTitle(run.frame("servos.png"), MSG_SERVO_ASSIGNMENT));
    EXPECT_TRUE(showsTitle(run.frame("swash.png"), MSG_SWASH_MIX));
    EXPECT_TRUE(questionShown(run.frame("question.png")));
    EXPECT_TRUE(showsTitle(run.frame("servosetup.png"), MSG_SERVO_SETUP));
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("main.png"), "Bc"));

    const QString kept = run.path("kept");
    EXPECT_TRUE(readFileBytes(kept + "/Config.jsn").contains(R"("model-File":"0001Bc.jsn")"));
    Model saved(24);
    ASSERT_TRUE(driverrun::loadKeptModel(kept, saved, "0001Bc.jsn"));
    EXPECT_EQ(saved.modelType, MODEL_HELI);
    ASSERT_EQ(saved.flightModeCount, 2);
    EXPECT_STREQ(saved.flightModes[1].label.text, Locale::get(MSG_AUTOROTATION)->text);
    Model first(24);  // the seeded model stays as it was
    ASSERT_TRUE(driverrun::loadKeptModel(kept, first));
    EXPECT_STREQ(first.name.text, "Test");
}

}  // namespace test_newmodel_endtoend
