// Function and servo assignment end to end through orva-hostdriver on emulated time, over a seed
// with the plain aero model "Test" (no functions yet). Menu, Model, "Functions Assignment": the
// default set is completed, F3 adds a user function named "A" through the text entry, "Auto" is
// confirmed, F5. "Servo Assignment": "Auto" is confirmed, output 17 gets the first entry through
// the picker (the multimode message shows), F5. Power and F5 switch off, saving the model: its
// functions, trims, servo codes and "24ch" are what the rules give. A boot over the kept folder
// shows the same function rows.
//
// Reviewers rerun it by hand (SEED as writeTestModel makes it, with a Config.jsn as DriverRun's):
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --png frame.png --script
//     "wait 2500; key 5 100; wait 1500; key 3 100; wait 1500; key Menu 40; key Enter 40;
//      key Up 40; key Up 40; key Up 40; key Up 40; key Enter 40; wait 1000; ..."

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "forms/formfunctionassignment.h"
#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <string>
#include <vector>

namespace test_assignment_endtoend {

using driverrun::keys;
using driverrun::repeat;

namespace {

// Main screen to the model menu's "Functions Assignment" (its fifth row); the next row is
// "Servo Assignment".
QString toFunctions()
{
    return keys({"Menu", "Enter"}) + repeat("Up", 4) + keys({"Enter"}) + QStringLiteral("wait 1000; ");
}

std::string text(const String& s)
{
    return std::string(s.text, s.length);
}

// The content between the header and the soft keys.
const QRect CONTENT(0, 40, 480, 390);

}  // namespace

TEST(AssignmentEndToEnd, FunctionsAndServosAreAssignedByKeysAndSaved)
{
    QString script = driverrun::pastStartUp() + toFunctions();
    // F3: the text entry; Enter types "A"; F5 takes it. F2 "Auto", F5 Yes.
    script
        += keys({"3"}) + QStringLiteral("wait 500; ") + keys({"Enter", "5"}) + QStringLiteral("wait 500; ");
    script += keys({"2"}) + QStringLiteral("wait 500; png %DIR%/autoquestion.png; ") + keys({"5"});
    script
        += QStringLiteral("wait 500; png %DIR%/functions.png; ") + keys({"5"}) + QStringLiteral("wait 800; ");
    // Servo Assignment: F3 "Auto", F5 Yes; output 17 through the picker; the message; F5.
    script
        += keys({"Up", "Enter"}) + QStringLiteral("wait 1000; ") + keys({"3"}) + QStringLiteral("wait 500; ");
    script += keys({"5"}) + QStringLiteral("wait 500; png %DIR%/servos.png; ") + repeat("Up", 16);
    script += keys({"Enter"}) + QStringLiteral("wait 500; ") + keys({"Up", "5"});
    script
        += QStringLiteral("wait 800; png %DIR%/multimode.png; ") + keys({"5"}) + QStringLiteral("wait 500; ");
    script += keys({"5"}) + QStringLiteral("wait 800; ");
    // The power button; the power-off form takes its keys after 2 s.
    script += driverrun::powerOff();
    const driverrun::DriverRun run("en", nullptr, script);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("assignment", {"autoquestion.png", "functions.png", "servos.png", "multimode.png"});
    {
        // The question, both lists, and the message that output 17 switched the multimode on.
        const driverrun::Reference reference("en");
        EXPECT_TRUE(screentext::showsText(run.frame("autoquestion.png"), MSG_ASSIGN_AUTOMATICALLY));
        EXPECT_TRUE(screentext::showsTitle(run.frame("functions.png"), MSG_FUNCTIONS_ASSIGNMENT));
        EXPECT_TRUE(screentext::showsTitle(run.frame("servos.png"), MSG_SERVO_ASSIGNMENT));
        EXPECT_TRUE(screentext::showsText(run.frame("multimode.png"), MSG_MULTIMODE_24CH_ACTIVE));
    }

    // What the rules give for the seeded model: the aero default set, U1 "A", then "Auto".
    config.control.detectControls();
    Model expected(24);
    FormFunctionAssignment::assignDefault(&expected);
    ModelFunction u1;
    u1.code = FUNC_USER_FIRST;
    u1.control.setProportionalWhenAllowed();
    u1.label.assign("A");
    ASSERT_EQ(expected.addFunction(u1), 0);
    FormFunctionAssignment::reAssignDefault(&expected);

    Model saved(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), saved));
    ASSERT_EQ(saved.functions.count, expected.functions.count);
    for (unsigned i = 0; i < saved.functions.count; i++) {
        const ModelFunction& s = saved.functions.data[i];
        const ModelFunction& e = expected.functions.data[i];
        SCOPED_TRACE("function " + std::to_string(e.code));
        EXPECT_EQ(s.code, e.code);
        EXPECT_EQ(text(s.label), text(e.label));
        EXPECT_EQ(s.control.id, e.control.id);
        if (e.control.isAssigned()) {  // the file keeps no reading of an unassigned control
            EXPECT_EQ(s.control.flags & (SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE),
                      e.control.flags & (SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE));
        }
        EXPECT_EQ(s.control.threshold, e.control.threshold);
        EXPECT_EQ(s.trainerChannel, e.trainerChannel);
    }
    for (int t = 0; t < 6; t++) {
        const TrimParams& s = saved.flightModes[0].trims[t];
        const TrimParams& e = expected.flightModes[0].trims[t];
        EXPECT_EQ(s.function, e.function) << t;
        EXPECT_EQ(s.modeGroup, e.modeGroup) << t;
        EXPECT_EQ(s.step, 2) << t;
    }
    // "...", Throttle 1, Ailerons, Elevator, Rudder, A in list order; output 17 the first entry.
    // An unused output reads back as the file's lowest code, which drives nothing either.
    std::vector<int16_t> servos(24, SERVO_CODE_FIRST);
    const int16_t automatic[] = {271, 257, 267, 265, 288};
    for (int i = 0; i < 5; i++)
        servos[size_t(i)] = automatic[i];
    servos[16] = 271;
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(saved.servos.data[i].servoCode, servos[size_t(i)]) << "output " << i + 1;
    EXPECT_NE(saved.mixModeFlags & MIXMODE_24CH, 0);

    // A boot over the kept folder shows the same rows.
    const QString kept = run.path("kept");
    // The focus on the last row, as the added function left it.
    const QString again = driverrun::pastStartUp() + toFunctions() + repeat("Up", 4)
        + QStringLiteral("png %DIR%/again.png; ");
    const driverrun::DriverRun second("en", nullptr, again, [&](const QString& seed) {
        const QString file = seed + "/Model/0001Test.jsn";
        QFile::remove(file);
        return QFile::copy(kept + "/Model/0001Test.jsn", file);
    });
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    second.keepForReview("assignment", {"again.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(screentext::showsTitle(second.frame("again.png"), MSG_FUNCTIONS_ASSIGNMENT));
    EXPECT_EQ(differing(run.frame("functions.png"), second.frame("again.png"), CONTENT), 0);
}

}  // namespace test_assignment_endtoend
