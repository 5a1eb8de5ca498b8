// Output labels by servo code over models of every type built here, and switch assignments
// carried from a transmitter's layout to the reference layout with the real switch tables.

#include "model/config.h"
#include "model/control.h"
#include "model/model.h"
#include "model/model_switches.h"
#include "model/outputlabels.h"
#include "runtime/stringcpp.h"

#include <gtest/gtest.h>

#include <string>

namespace test_outputlabels {

namespace {

// Pairs a function number with its name for the model under test. The numbers are not servo codes:
// in the rows below, servo codes 265 and 266 both read function 3, and 290 reads function 16.
struct Function {
    short code;
    const char* label;
};

// Builds a new model on each call, so functions added for one row cannot show up in the next. The
// text comes from setServoLabel, which reads the type, swash type, Heli value and functions set
// here.
std::string label(int type, short code, int output, std::initializer_list<Function> functions = {},
                  int swashType = 0, int heli = 0)
{
    Model m(24);
    m.modelType = type;
    m.swashType = swashType;
    m.heli = uint8_t(heli);
    for (const Function& f : functions) {
        ModelFunction fn;
        fn.code = f.code;
        fn.label.assign(f.label);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // this helper returns a string. After a failed add, the label is still computed.
        EXPECT_EQ(m.addFunction(fn), 0);
    }
    String out;
    setServoLabel(&m, code, output, &out);
    // The conversion to std::string copies the characters, so the result outlives `out`.
    return out.text;
}

}  // namespace

TEST(SetServoLabel, NamesOutputsByFunctionAndModelType)
{
    struct Case {
        const char* what;
        int type;
        short code;
        // Counted from zero, while the label shows it from one: output 2 gives "(3)".
        int output;
        // Only a view of the braced list. Its backing array lives as long as `cases` because the
        // rows are initialised in place; a row copied somewhere longer-lived would dangle.
        std::initializer_list<Function> functions;
        int swash, heli;
        const char* text;
    };
    // The expected text is a name, for some codes a number, then a blank and the output in
    // brackets. Code 266 with function 3 named "Rud" on output 4 gives "Rud", a blank, "2" and "
    // (5)". Where no name applies, the bracketed part still appears with its leading blank, as in
    // " (4)".
    const Case cases[] = {
        {"aileron 2 on an aeroplane", MODEL_AERO, 258, 2, {}, 0, 0, "Aileron 2 (3)"},
        {"roll on a copter without function 1", MODEL_COPTER, 258, 2, {}, 0, 0, "Roll (3)"},
        {"a copter's function 1 by its name",
         MODEL_COPTER,
         257,
         0,
         {{1, "Querruder"}},
         0,
         0,
         "Querruder (1)"},
        {"a 12-character rudder name takes its number without a blank",
         MODEL_AERO,
         265,
         0,
         {{3, "RudderLeftXY"}},
         0,
         0,
         "RudderLeftXY1 (1)"},
        {"a short name takes a blank", MODEL_AERO, 266, 4, {{3, "Rud"}}, 0, 0, "Rud 2 (5)"},
        {"yaw on a copter, not numbered", MODEL_COPTER, 266, 0, {}, 0, 0, "Yaw (1)"},
        {"pitch on a copter", MODEL_COPTER, 268, 0, {}, 0, 0, "Pitch (1)"},
        {"throttle on a helicopter, not numbered", MODEL_HELI, 272, 0, {}, 0, 0, "Throttle (1)"},
        {"engine on an aeroplane, numbered", MODEL_AERO, 272, 0, {}, 0, 0, "Engine 2 (1)"},
        {"gear", MODEL_GENERAL, 275, 6, {}, 0, 0, "Gear 1 (7)"},
        {"airbrake", MODEL_AERO, 280, 6, {}, 0, 0, "Airbrake 2 (7)"},
        {"swash with type 1 and Heli 0", MODEL_HELI, 283, 3, {}, 1, 0, "Swash 3 (4)"},
        {"collective with swash type 2", MODEL_HELI, 283, 3, {}, 2, 0, "Collective (4)"},
        {"roll with Heli 1", MODEL_HELI, 281, 3, {}, 1, 1, "Roll (4)"},
        {"284 with swash type 2: empty", MODEL_HELI, 284, 3, {}, 2, 0, " (4)"},
        {"a swash code off a helicopter: empty", MODEL_AERO, 283, 3, {}, 0, 0, " (4)"},
        {"tail yaw", MODEL_HELI, 285, 0, {}, 0, 0, "Yaw (1)"},
        {"a user function by its name", MODEL_AERO, 290, 0, {{16, "Smoke"}}, 0, 0, "Smoke (1)"},
        {"a user function the model lacks: empty", MODEL_AERO, 290, 0, {}, 0, 0, " (1)"},
        {"second gyro: the name at 10 characters and 2", MODEL_HELI, 305, 0, {}, 0, 0, "Gyro sens.2 (1)"},
        {"gimbal roll", MODEL_COPTER, 307, 0, {}, 0, 0, "Gimbal R (1)"},
        {"gimbal yaw by its function", MODEL_COPTER, 309, 0, {{40, "Pan"}}, 0, 0, "Pan (1)"},
        {"mode", MODEL_COPTER, 310, 0, {}, 0, 0, "Mode (1)"},
        {"code 100", MODEL_AERO, 100, 0, {}, 0, 0, "... (1)"},
        {"304 and above 310: empty", MODEL_AERO, 304, 0, {}, 0, 0, " (1)"},
        {"311", MODEL_AERO, 311, 9, {}, 0, 0, " (10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(label(c.type, c.code, c.output, c.functions, c.swash, c.heli), c.text);
    }
    // The label is appended to what the caller's text holds.
    Model m(24);
    String out("O1 ");
    setServoLabel(&m, 100, 0, &out);
    EXPECT_STREQ(out.text, "O1 ... (1)");
}

TEST(GetConvertedId, MapsALayoutsControlToTheReferenceLayout)
{
    struct Case {
        short id;
        unsigned short layout;
        short result;
    };
    // Id 17 of layout 652 becomes 15, while layouts 0 and 1 leave 17 as it is. Ids 0, -3 and 99
    // also come back unchanged, so a result of 0 can mean either no counterpart or an input of 0.
    const Case cases[] = {
        {9, 652, 9},   {17, 652, 15}, {13, 652, 0},    // slot 4 is empty in the reference layout
        {11, 680, 10}, {12, 680, 15}, {17, 3867, 17},  // the reference layout itself
        {17, 1, 17},   {17, 0, 17},   {0, 652, 0},    {-3, 652, -3}, {99, 652, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " of " + std::to_string(c.layout));
        EXPECT_EQ(getConvertedId(c.id, c.layout), c.result);
    }
}

// A control reversed in just one of the two layouts must have its sense flipped to act as before:
// a switching function negates its threshold, 3000 to -3000, and a proportional one toggles
// SWITCH_REVERSED.
TEST(ConvertSwitch, KeepsTheSenseAcrossLayouts)
{
    // Layout 653 mounts controls 10, 11 and 13 reversed; the reference layout none.
    struct Case {
        const char* what;
        int8_t kind;
        bool proportional;
        short id;
        unsigned short layout;
        short newId;
        // The id expected afterwards. It differs from newId when the transmitter lacks the control
        // (200 becomes 0) or the source is no control (3 stays 3 although 10 is passed).
        short id2;
        int16_t threshold2;
        bool reversed2;
    };
    const Case cases[] = {
        {"reversed only in the source layout: threshold negated", SOURCE_CONTROL, false, 10, 653, 10, 10,
         -3000, false},
        {"mounted alike: threshold kept", SOURCE_CONTROL, false, 12, 653, 12, 12, 3000, false},
        {"proportional: the reverse flag toggles", SOURCE_CONTROL, true, 13, 653, 14, 14, 0, true},
        {"layout 0 is the reference layout", SOURCE_CONTROL, false, 10, 0, 10, 10, 3000, false},
        {"an unknown layout too", SOURCE_CONTROL, false, 10, 1, 10, 10, 3000, false},
        {"to no control: switching keeps its threshold", SOURCE_CONTROL, false, 10, 653, 0, 0, 3000, false},
        {"to no control: proportional keeps its sense", SOURCE_CONTROL, true, 13, 653, 0, 0, 0, false},
        {"a control the transmitter lacks is recorded as none", SOURCE_CONTROL, false, 12, 652, 200, 0, 3000,
         false},
        {"not a control: left alone", SOURCE_TIMER, false, 3, 653, 10, 3, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchItem s(true, false);
        if (c.kind == SOURCE_CONTROL) {
            int index = -1;
            // The switch takes both the control's index and its id, so the index is looked up
            // before either setter runs.
            config.control.getItemById(c.id, &index);
            if (c.proportional)
                s.setProportionalFunc(int8_t(index), c.id);
            else
                s.setSwitchFunc(int8_t(index), c.id, 3000);
        } else {
            // Here the threshold comes before the id, the reverse of setSwitchFunc.
            s.setSpecialFunc(c.kind, 3000, c.id);
        }
        // The result is 1 in every row, including those that leave the switch unchanged, so it
        // does not tell whether anything was converted.
        EXPECT_EQ(ConvertSwitch(s, c.layout, c.newId), 1);
        EXPECT_EQ(s.id, c.id2);
        EXPECT_EQ(s.threshold, c.threshold2);
        EXPECT_EQ((s.flags & SWITCH_REVERSED) != 0, c.reversed2);
        EXPECT_EQ((s.flags & SWITCH_PROPORTIONAL) != 0, c.proportional);
        int index = -1;
        if (c.kind == SOURCE_CONTROL) {
            // The index has to follow the new id. Id 0 skips the lookup and expects 0xFF, as does
            // an id that is not found; otherwise `index` is read only after getItemById has filled
            // it.
            EXPECT_EQ(s.controlIndex, c.id2 && config.control.getItemById(c.id2, &index) ? index : 0xFF);
        }
    }
}

}  // namespace test_outputlabels
