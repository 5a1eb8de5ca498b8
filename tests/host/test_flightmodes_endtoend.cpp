// The flight modes end to end through orva-hostdriver on emulated time, over a seed whose aeroplane
// has two flight modes: the second ("Climb", no switch yet) adds a flight-mode trim to every
// function, so its channels stand apart from the default's. Through Menu, Fine Tuning, Flight
// Modes the second flight mode gets a name, a delay of 1.0 s and Sa as its switch through the
// switch-source picker; flipping Sa moves the channels over the delay (the outputs before, during
// and after). Then a fresh flight mode is added (F3, No), moved up, made the default from its
// options (where the announcement switch becomes Sb), and the former default is deleted (No,
// then Yes). After power-off the kept model file equals the placed one except in the flight
// modes' ids, names, delays, switches and the announcement switch.
//
// Reviewers rerun it by hand with the script of fullScript() over a seed made by seedModel.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace test_flightmodes_endtoend {

namespace {

using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);
const QRect ROW_NUMBERS(10, 110, 50, 315);

constexpr int8_t CLIMB_TRIM = 50;  // steps of 20 value units: 1000 on every channel of a function

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        // Ailerons on channel 1, elevator on channel 2.
        for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR}) {
            ModelFunction f;
            f.code = code;
            m.addFunction(f);
        }
        m.servos.data[0].servoCode = 257;
        m.servos.data[1].servoCode = 265;
        FlightMode climb(m.flightModes[0]);
        climb.label.assign("Climb");
        for (unsigned i = 0; i < climb.functionSpecs.count; i++)
            climb.functionSpecs.data[i].phTrim[0] = CLIMB_TRIM;
        m.addFlightMode(climb);
    });
}

// Fine Tuning, Flight Modes (its first row).
const QString OPEN_LIST = driverrun::openFineTuning(0);

QString fullScript()
{
    return driverrun::pastStartUp() + OPEN_LIST
        + png("list")
        // Row 1 is the placed "Climb": into the row, the name's entry form: two letters, accept.
        + key("Enter") + key("Enter") + png("entry") + key("Enter") + key("Up") + key("Enter")
        + key("5")
        // The delay box: 1.0 s.
        + key("Up") + key("Enter") + key("Up", 10)
        + key("Enter")
        // The switch box: the picker, Sa moved, Ok.
        + key("Up") + key("Enter") + png("picker") + "switch Sa 1; wait 300; " + key("5") + png("edited")
        + key("Esc")
        // Sa flipped: the outputs before, half-way through the delay and after it.
        + "switch Sa -1; wait 2000; " + outputs("before") + "switch Sa 1; wait 500; " + outputs("during")
        + "wait 1500; " + outputs("after") + "switch Sa -1; wait 1500; "
        + outputs("back")
        // F3 on row 1, No: a fresh flight mode (index 2, focused); F2 moves it up to row 1.
        + key("3") + png("question") + key("3") + png("added") + key("2")
        + png("moved")
        // Its options: the announcement switch Sb through the picker; Set as default, Yes.
        + key("4") + png("options") + key("Enter") + key("Up") + key("Enter") + "switch Sb 1; wait 300; "
        + key("5") + key("Esc") + key("Up") + key("Enter") + png("setdefault") + key("5")
        + png("newdefault")
        // Row 1 is the former default now: delete, No, then Yes.
        + key("4") + key("Up", 2) + key("Enter") + png("delete") + key("1") + png("kept") + key("Enter")
        + key("5") + png("deleted") + key("5") + driverrun::powerOffSaving();
}

}  // namespace

TEST(FlightModesEndToEnd, EditMoveAddSetDefaultAndDeleteThroughTheList)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[]
        = {"list.png",   "entry.png", "picker.png",  "edited.png",     "question.png",
           "added.png",  "moved.png", "options.png", "setdefault.png", "newdefault.png",
           "delete.png", "kept.png",  "deleted.png"};
    run.keepForReview("flightmodes", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    // The list and its rows by number, the entry form, the picker and the questions.
    const driverrun::Reference reference("en");
    for (const char* shot : {"list.png", "edited.png", "question.png", "added.png", "moved.png",
                             "options.png", "newdefault.png", "kept.png", "deleted.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_FLIGHT_MODES)) << shot;
    const std::string delay = std::string("1.0") + screentext::text(MSG_SECONDS);
    EXPECT_TRUE(showsRow(run.frame("list.png"), "1", "Climb", BODY));
    EXPECT_TRUE(showsTitle(run.frame("entry.png"), MSG_EDIT));
    EXPECT_TRUE(showsTitle(run.frame("picker.png"), MSG_SELECT_INPUT_CONTROL));
    EXPECT_TRUE(showsRow(run.frame("edited.png"), "Climbab", delay.c_str(), BODY));
    EXPECT_TRUE(showsRow(run.frame("edited.png"), "Climbab", "Sa", BODY));
    EXPECT_FALSE(showsText(run.frame("edited.png"), "3", ROW_NUMBERS));
    EXPECT_TRUE(showsText(run.frame("added.png"), "3", ROW_NUMBERS));  // a third flight mode
    EXPECT_TRUE(
        showsText(run.frame("moved.png"), "Climbab", QRect(0, 180, 480, 33)));  // the new one above it
    // The options, the announcement switch picked; No on the deletion keeps them open.
    EXPECT_TRUE(showsText(run.frame("options.png"), MSG_ANNOUNCE_FLIGHT_MODE, BODY));
    EXPECT_TRUE(showsText(run.frame("setdefault.png"), MSG_SET_DEFAULT_FLIGHT_MODE, BODY));
    EXPECT_TRUE(showsText(run.frame("setdefault.png"), MSG_APPLY_CHANGES, BODY));
    EXPECT_TRUE(showsText(run.frame("delete.png"), MSG_REALLY_DELETE, BODY));
    EXPECT_TRUE(showsText(run.frame("kept.png"), MSG_DELETE_FLIGHT_MODE, BODY));
    // The deletion's row, where the focus stayed, shows the focus bar behind its caption.
    const QImage keptFrame = run.frame("kept.png");
    const std::optional<QPoint> deleteAt
        = screentext::find(keptFrame, screentext::text(MSG_DELETE_FLIGHT_MODE), BODY);
    const int lineHeight = Font::getFontHeight(Font::getFont(0));
    EXPECT_GT(deleteAt ? formharness::Harness::matching(keptFrame, 0, deleteAt->y(), 480, lineHeight,
                                                        testgui::roleRgb(COLOR_FOCUS))
                       : -1,
              200 * lineHeight);
    EXPECT_TRUE(showsRow(run.frame("kept.png"), MSG_SWITCH, "Sb", BODY));
    EXPECT_FALSE(showsText(run.frame("deleted.png"), "3", ROW_NUMBERS));
    EXPECT_TRUE(showsText(run.frame("deleted.png"), "Climbab", QRect(0, 145, 480, 33)));  // now the first

    // The trimmed channels: the default's values, between them, the second flight mode's.
    const std::vector<int> before = readOutputs(run, "before");
    const std::vector<int> during = readOutputs(run, "during");
    const std::vector<int> after = readOutputs(run, "after");
    const std::vector<int> back = readOutputs(run, "back");
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.size(), after.size());
    ASSERT_EQ(before.size(), during.size());
    int moved = 0;
    for (size_t i = 0; i < before.size(); i++) {
        SCOPED_TRACE("channel " + std::to_string(i + 1));
        EXPECT_EQ(back[i], before[i]);
        if (after[i] == before[i])
            continue;
        moved++;
        EXPECT_GT(std::abs(after[i] - before[i]), 500);
        EXPECT_NE(during[i], before[i]);  // under way after half the delay
        EXPECT_NE(during[i], after[i]);
        EXPECT_EQ(during[i] > before[i], after[i] > before[i]);
    }
    EXPECT_GT(moved, 0);

    // The kept file: the same settings in the same order (the fresh flight mode, a copy of the
    // former default, is the default now, and the former default is gone).
    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    // The keys the flight-mode list edits; "Model-Time2" is the model's running time, which the run adds to.
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Flight-Modes/Data/0/ID", "Flight-Modes/Data/0/Label",
                                    "Flight-Modes/Data/1/Label", "Flight-Modes/Data/1/Delay",
                                    "Flight-Modes/Data/1/Switch", "Common/FM-Annonc", "Common/Model-Time2"});
    EXPECT_TRUE(kept.contains("\"Label\":\"Climbab\""));  // two letters typed after the placed name
    EXPECT_TRUE(kept.contains("\"Delay\":10"));
    // The announcement switch (Sb) and the flight mode's switch (Sa) were assigned through the picker.
    EXPECT_TRUE(placed.contains("\"FM-Annonc\":\"0,0,0,0,"));
    EXPECT_FALSE(kept.contains("\"FM-Annonc\":\"0,0,0,0,"));
}

}  // namespace test_flightmodes_endtoend
