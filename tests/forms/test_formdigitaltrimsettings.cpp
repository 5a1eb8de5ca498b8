// The "Digital Trim" actions dialog in the harness over an aeroplane with two flight modes: the
// rows shown for a highlighted trim or none, the title row with the trim's function following the
// active flight mode, and storing and clearing after "Apply changes?" in every flight mode.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formdigitaltrimsettings.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formdigitaltrimsettings {

using formharness::Harness;

namespace {

// One number serves three places: the control handed to addFlightModeOnSwitch, the one
// setHostPosition moves, and the entry of config.control.items that the destructor resets.
constexpr int SA = 8;

// Trims 1..4 on aileron, elevator, throttle and rudder (trim 3 on the rudder in flight mode 1),
// 5 and 6 unassigned; trim t of flight mode m holds value 10 + t and memory 20 + 10 x m.
struct Fixture {
    // As a member it is constructed before the constructor body fills config.model and destroyed
    // after the destructor body has run.
    Harness h;

    Fixture()
    {
        Model& m = config.model;
        m.modelType = MODEL_AERO;
        m.functions.clear();
        const char* names[4] = {"Ail", "Ele", "Thr", "Rud"};
        const int16_t codes[4] = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_THROTTLE, FUNC_RUDDER};
        // The labels matter as well as the codes: "Thr" and "Rud" are the texts the title row is
        // later compared with.
        for (int i = 0; i < 4; i++) {
            ModelFunction f;
            f.code = codes[i];
            f.label.assign(names[i]);
            m.addFunction(f);
        }
        // Called before the loop below, so the trims written there stand whatever the helper puts
        // into the flight modes.
        addFlightModeOnSwitch(m, SA);
        const int16_t functions[6] = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_THROTTLE, FUNC_RUDDER, 0, 0};
        for (int mode = 0; mode < 2; mode++)
            for (int t = 0; t < 6; t++) {
                TrimParams& trim = m.flightModes[mode].trims[t];
                // Starts from a default record, so a field not set below cannot keep a setting
                // from an earlier test.
                trim = TrimParams();
                // Trim index 2 is the one whose function differs between the modes: throttle in
                // flight mode 0, rudder in flight mode 1. That lets the title row show whether it
                // follows the active mode.
                trim.function = mode == 1 && t == 2 ? int16_t(FUNC_RUDDER) : functions[t];
                // Value and memory are chosen so that their sums tell trims and modes apart: trim
                // index 2 gives 12 + 20 = 32 in flight mode 0 and 12 + 30 = 42 in flight mode 1.
                trim.value = int8_t(10 + t);
                trim.stored = int8_t(20 + 10 * mode);
            }
        m.actualFlightMode = 0;
        // The counter is global, so it is zeroed last; what the setup itself may have counted does
        // not reach the test's check.
        modelAccessErrors = 0;
    }
    // config outlives the fixture, so the control is set back to none here and does not remain a
    // switch for the next case.
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    // Collects the values as int, which lets a whole flight mode be compared in one check and
    // printed as numbers on failure.
    static std::vector<int> values(int mode)
    {
        std::vector<int> out;
        for (const TrimParams& t : config.model.flightModes[mode].trims)
            out.push_back(t.value);
        return out;
    }
    static std::vector<int> memories(int mode)
    {
        std::vector<int> out;
        for (const TrimParams& t : config.model.flightModes[mode].trims)
            out.push_back(t.stored);
        return out;
    }
};

}  // namespace

// Each case reads the dialog at 100 ms in flight mode 0, moves the switch, and reads the function
// label again at 400 ms. Index 6 is one past the last trim, and there no form is expected to open.
TEST(DigitalTrimSettings, TheRowsFollowTheHighlightedTrim)
{
    struct Case {
        int trim;
        bool open;
        std::vector<bool> visible;  // rows 0..5
        const Image* picture;       // in the title row; null: a text
        const char* caption;        // the title row's text before the function
        const char* function;       // in flight mode 0, then 1
        const char* function1;
    };
    // Without a highlighted trim, rows 0, 2 and 4 are hidden. The caption counts from one, so
    // index 5 reads "Trim 6: ", and with no function assigned the text after it is empty.
    const Case cases[] = {
        {-1, true, {false, true, false, true, false, true}, nullptr, nullptr, "", ""},
        {2, true, {true, true, true, true, true, true}, &Images::Trim3, nullptr, "Thr", "Rud"},
        {5, true, {true, true, true, true, true, true}, nullptr, "Trim 6: ", "", ""},
        {6, false, {}, nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trim);
        Fixture f;
        auto* form = new FormDigitalTrimSettings(nullptr, c.trim);
        uint32_t open = 0;
        std::vector<bool> visible;
        std::string function0, function1;
        const Image* picture = nullptr;
        QImage frame;
        f.h.onPause = [&] {
            if (f.h.now() == 100) {
                open = Harness::topSerial();
                frame = f.h.frame();
                for (int r = 0; r < 6; r++)
                    visible.push_back(form->getComponent(r)->isVisible());
                function0 = form->functionLabel->text.text;
                auto* title = static_cast<Row*>(form->getComponent(0));
                // The title row starts with either a picture button or a text. The cast gives null
                // for a text, so picture stays null in that case.
                auto* button = dynamic_cast<Buttonbox*>(title->children[0]);
                picture = button ? button->image : nullptr;
                // Moved only after the first label has been read; the 300 ms up to the next
                // reading leave the dialog time to notice the new flight mode.
                setHostPosition(SA, 4000);  // flight mode 1 becomes active
            }
            if (f.h.now() == 400 && open)
                function1 = form->functionLabel->text.text;
        };
        // Esc comes at 500 ms, after the last reading at 400 ms, and the time schedule returns
        // sets how long the harness runs.
        f.h.run(form, ticksFor(schedule(f.h, "X", 500)));
        EXPECT_EQ(open != 0, c.open);
        // A dialog that did not open has no rows or texts to compare.
        if (!c.open)
            continue;
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(function0, c.function);
        EXPECT_EQ(function1, c.function1);
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_DIGITAL_TRIM));
        EXPECT_TRUE(screentext::showsText(frame, MSG_CLEAR_ALL_TRIMS, screentext::FORM_BODY));
        EXPECT_EQ(bool(screentext::showsText(frame, MSG_CLEAR_HIGHLIGHTED_TRIM, screentext::FORM_BODY)),
                  c.trim >= 0);
        if (c.caption) {
            EXPECT_TRUE(screentext::showsText(frame, c.caption, screentext::FORM_BODY));
        }
        if (c.picture) {
            EXPECT_EQ(picture, c.picture);
        }
    }
}

// Both flight modes are compared although only one is active, because an action has to reach the
// trims of the inactive one too.
TEST(DigitalTrimSettings, ActionsAskFirstAndReachEveryFlightMode)
{
    struct Case {
        const char* name;
        int trim;
        const char* keys;  // from the first row shown, then the answer: 5 Yes, 1 No
        bool closed;
        std::vector<int> values0, memories0, values1, memories1;
    };
    const std::vector<int> values = {10, 11, 12, 13, 14, 15};
    const std::vector<int> memories0 = {20, 20, 20, 20, 20, 20}, memories1 = {30, 30, 30, 30, 30, 30};
    // Storing adds the value to the memory and zeroes the value: trim index 5 goes from 15 and 20
    // to 0 and 35 in flight mode 0, and from 15 and 30 to 0 and 45 in flight mode 1. Clearing
    // zeroes both. With no trim highlighted a single step leads from store all to clear all, as
    // the rows between are hidden.
    const Case cases[] = {
        {"store highlighted, No: nothing, still open", 2, "E 1", false, values, memories0, values, memories1},
        {"store highlighted, Yes",
         2,
         "E 5",
         true,
         {10, 11, 0, 13, 14, 15},
         {20, 20, 32, 20, 20, 20},
         {10, 11, 0, 13, 14, 15},
         {30, 30, 42, 30, 30, 30}},
        {"store all with F5, Yes",
         2,
         "U 5 5",
         true,
         {0, 0, 0, 0, 0, 0},
         {30, 31, 32, 33, 34, 35},
         {0, 0, 0, 0, 0, 0},
         {40, 41, 42, 43, 44, 45}},
        {"clear highlighted, Yes",
         5,
         "UU E 5",
         true,
         {10, 11, 12, 13, 14, 0},
         {20, 20, 20, 20, 20, 0},
         {10, 11, 12, 13, 14, 0},
         {30, 30, 30, 30, 30, 0}},
        {"no trim: clear all, Yes",
         -1,
         "U E 5",
         true,
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0}},
        {"no trim: store all, Esc closes the question only", -1, "E X", false, values, memories0, values,
         memories1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto* form = new FormDigitalTrimSettings(nullptr, c.trim);
        const uint32_t end = schedule(f.h, c.keys);
        bool open = false;
        f.h.onPause = [&] {
            if (f.h.now() == end + 100)
                open = Harness::topSerial() == form->openSerial;
        };
        // This Esc closes a dialog that a No or an Esc left open. It comes 100 ms after the check
        // above, so it cannot influence the result.
        f.h.run(form, ticksFor(schedule(f.h, "X", end + 200)));
        EXPECT_EQ(open, !c.closed);
        EXPECT_EQ(Fixture::values(0), c.values0);
        EXPECT_EQ(Fixture::memories(0), c.memories0);
        EXPECT_EQ(Fixture::values(1), c.values1);
        EXPECT_EQ(Fixture::memories(1), c.memories1);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formdigitaltrimsettings
