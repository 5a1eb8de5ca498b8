// "Dual Rate/Exponential" and its editor in the harness, over aeroplanes built in the test
// (ailerons, elevator, rudder, throttle on P1..P4; one or two flight modes): the position in force
// following two- and three-position switches, "Sym." partners at their limits, side following by
// the stick, Clr and Apply, "Prop.", "Symmetric DR", the scope, the one-sided throttle, and the
// graph's pixels computed here from the shaping formulas. Positions go in through the host seam,
// keys through the form manager, on virtual time. No model access may be held across a dialog.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formdrexpo.h"
#include "forms/formdrexpoedit.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_formdrexpo {

using formharness::Harness;

namespace {

// One index reaches the same control in three places: the host position, the entry in
// config.control.items and the control index of a SwitchItem.
constexpr int SA = 8;
constexpr int SB = 9;
// The constructor ties function i to proportional control i, so these numbers also serve as the
// host position index of the stick that drives the function.
constexpr int AIL = 0, ELE = 1, RUD = 2, THR = 3;  // function indexes (sorted by code)

// The model, the control table and the counters are globals, so a Fixture is built afresh for each
// case and puts back what the previous case changed. The helpers are static because they reach
// straight into that global model; call them after the constructor, which clears the functions.
struct Fixture {
    Harness h;

    // Ailerons, elevator, rudder and throttle driven by P1..P4; Sa a two-position and Sb a
    // three-position switch; `modes` flight modes, the second switched on by Sa's upper position
    // only when `secondOnSa`.
    explicit Fixture(int modes = 1, bool oneWayMotor = false)
    {
        Model& m = config.model;
        m.clearFunctions();
        m.modelType = MODEL_AERO;
        // The motor flag is set or cleared explicitly because modelFlags is not reset here
        // otherwise, and a one-way case would leak into the next one.
        m.modelFlags = uint8_t(oneWayMotor ? m.modelFlags | MODEL_MOTOR_SINGLE_DIRECTION
                                           : m.modelFlags & ~MODEL_MOTOR_SINGLE_DIRECTION);
        const char* labels[] = {"Ail", "Ele", "Rud", "Thr"};
        for (int i = 0; i < 4; i++) {
            ModelFunction f;
            f.code = int16_t(FUNC_AILERON + i);
            f.label.assign(labels[i]);
            f.control = proportionalControl(i);
            // Without this flag each function keeps separate dual rate settings for each flight
            // mode; tests of the common scope set it again themselves.
            f.flags = uint8_t(f.flags & ~FUNCTION_G_DR);
            m.addFunction(f);
            config.control.items[i].type = CONTROL_PROPORTIONAL;
        }
        config.control.items[SA].type = CONTROL_SWITCH2;
        config.control.items[SB].type = CONTROL_SWITCH3;
        // Cutting the count back to one first makes the loop append after flight mode 0. The
        // copies are taken once the four functions exist, and their switch is cleared so that no
        // copy is tied to a control.
        m.flightModeCount = 1;
        for (int i = 1; i < modes; i++) {
            FlightMode copy(m.flightModes[0]);
            copy.sw = SwitchItem();
            m.addFlightMode(copy);
        }
        m.actualFlightMode = 0;
        m.runState = 4;  // running: the function stage shapes the inputs
        for (int i = 0; i < HOST_POSITION_COUNT; i++)
            setHostPosition(i, 0);
        // Host positions run from -4000 to 4000. Sticks start centred and both switches at the low
        // end, which is where the tests expect position 1 to be in force.
        setHostPosition(SA, -4000);
        setHostPosition(SB, -4000);
        // Both are globals that outlive a case. A test that wants the partners uncoupled must turn
        // SymmetricDisplay off after building the fixture, and zeroing the error count lets the
        // closing check speak for this case alone.
        SymmetricDisplay = true;
        modelAccessErrors = 0;
    }

    // Returns a reference into the model, so assigning through it changes the stored settings at
    // once, without going through any form.
    static FunctionSpec& shaping(int function, int mode = 0)
    {
        return config.model.flightModes[mode].functionSpecs[unsigned(function)];
    }

    // Position p of a function: rates and expos (negative, positive).
    static void set(int function, int p, int dn, int dp, int en, int ep, int mode = 0)
    {
        // Positions count from 0 here while the editor's caption counts from 1, so p = 1 is shown
        // as "Position 2". The narrowing to int8_t holds -128 to 127, which leaves room for values
        // outside the boxes' range.
        shaping(function, mode).setRawDrExpo(int8_t(dn), int8_t(dp), int8_t(en), int8_t(ep), p);
    }
    static std::vector<int> get(int function, int p, int mode = 0)
    {
        int8_t dn, dp, en, ep;
        shaping(function, mode).getRawDrExpo(&dn, &dp, &en, &ep, p);
        return {dn, dp, en, ep};
    }
};

// What the editor shows, read while it runs.
struct EditorView {
    std::string caption;
    std::vector<int> values;  // rate neg, rate pos, expo neg, expo pos
    bool negFocusable = true;
    std::string focused;  // "rateNeg", "ratePos", "expoNeg", "expoPos" or ""
    bool editing = false;
    int32_t clear = -1, apply = -1;
};

// Copies everything into plain values, so the expectations can run after the editor has closed
// without touching the form. The focus name stays empty and editing false when none of the four
// boxes has the focus. Buttons 2 and 3 are the ones F3 and F4 work, Clr and Apply.
EditorView view(FormDrExpoEdit& form)
{
    EditorView v;
    v.caption = form.positionCaption->text.text;
    v.values = {form.rateNeg->value, form.ratePos->value, form.expoNeg->value, form.expoPos->value};
    v.negFocusable = form.rateNeg->isFocusable();
    const std::pair<Intbox32*, const char*> boxes[] = {{form.rateNeg, "rateNeg"},
                                                       {form.ratePos, "ratePos"},
                                                       {form.expoNeg, "expoNeg"},
                                                       {form.expoPos, "expoPos"}};
    for (const auto& [box, name] : boxes)
        if (box->hasFocus()) {
            v.focused = name;
            v.editing = box->isEditing();
        }
    v.clear = form.softButtons[2].type;
    v.apply = form.softButtons[3].type;
    return v;
}

// Things done at given harness times while a screen runs.
struct At {
    uint32_t at;
    std::function<void()> act;
};

// Runs the editor of `function` with `keys` from 100 ms; `events` run at their times (on the
// first pause at or after them); F5 closes it at `closeAt` (after the keys when 0).
void runEditor(Fixture& f, int function, const char* keys, std::vector<At> events, uint32_t closeAt = 0,
               FormDrExpoEdit** shown = nullptr)
{
    // The pointer is handed out before the run starts, since the events read the form through it
    // while run() is still going. Callers use it inside events and keep only the copied results
    // afterwards.
    auto* form = new FormDrExpoEdit(nullptr, function);
    if (shown)
        *shown = form;
    const uint32_t end = schedule(f.h, keys);
    const uint32_t close = closeAt ? closeAt : end + 200;
    // Events are taken strictly in list order, so they must be sorted by time: an early one placed
    // behind a late one would wait for it. The index has already moved on when act() is called, so
    // an act that pauses in turn cannot start itself again.
    size_t next = 0;
    f.h.onPause = [&] {
        while (next < events.size() && f.h.now() >= events[next].at)
            events[next++].act();
    };
    f.h.press(KEY_5, close, 40);
    // Running 200 ms past the F5 press leaves time for the key to be handled and the form to
    // close.
    f.h.run(form, ticksFor(close + 200));
    // The handler holds references to this function's locals, so it has to go before they do.
    f.h.onPause = nullptr;
}

void setSwitch(int index, int16_t position)
{
    setHostPosition(index, position);
}

}  // namespace

// In the key strings U and D move between rows, or change the value while a box is being edited; E
// is Enter, X is Esc and digits are the F keys. The editor starts on the scope row, so "U" reaches
// the rates, "UU" the expos, "UUU" the switch row and "UUUU" the symmetric row. In the first case
// "U E UUU E" therefore adds 3 to the positive rate, and the coupled negative one follows: 70/70
// becomes 73/73.
TEST(DrExpoEdit, TheRowsFollowTheSwitchPositionInForceAndEditsGoThere)
{
    struct Case {
        const char* name;
        SwitchItem drSwitch;
        int16_t moveTo;    // the switch's host input after 400 ms
        const char* keys;  // from 1000 ms, after the move
        std::string before, after;
        std::vector<int> afterValues;
        int editedPosition;       // whose bytes the keys change (-1: none)
        std::vector<int> edited;  // its values afterwards
    };
    const Case cases[] = {
        {"two positions: edit after the move goes into position 2",
         controlSwitch(SA, 4000),
         4000,
         "U E UUU E",
         "Position 1",
         "Position 2",
         {70, 70, 0, 0},
         1,
         {73, 73, 0, 0}},
        {"three positions: the middle shows position 2",
         proportionalControl(SB),
         0,
         "",
         "Position 1",
         "Position 2",
         {70, 70, 0, 0},
         -1,
         {}},
        {"three positions: the top shows position 3 and Clr resets only it",
         proportionalControl(SB),
         4000,
         "U 3",
         "Position 1",
         "Position 3",
         {50, 60, 0, 0},
         2,
         {100, 100, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The three positions hold different rates, so a value shown from, or written to, the
        // wrong position cannot pass unnoticed.
        Fixture::set(AIL, 0, 100, 100, 0, 0);
        Fixture::set(AIL, 1, 70, 70, 0, 0);
        Fixture::set(AIL, 2, 50, 60, 0, 0);
        Fixture::shaping(AIL).drSwitch = c.drSwitch;
        // The host input to move is taken from the switch itself, so the same steps serve the
        // two-position and the three-position cases.
        const int input = c.drSwitch.controlIndex;
        FormDrExpoEdit* form = nullptr;
        EditorView before, after;
        // Keys scheduled from 1000 ms: the schedule starts at 100, so offset them by blanks of time.
        runEditor(f, AIL, "",
                  {{300, [&] { before = view(*form); }},
                   {400,
                    [&] {
                        setSwitch(input, c.moveTo);
                        // The keys start 600 ms after the move, at about 1000 ms. The second view
                        // at 600 ms thus shows the new position before any key has changed it, and
                        // the edits are judged from the model afterwards. The close time is given
                        // outright because runEditor knows nothing of these keys.
                        schedule(f.h, c.keys, f.h.now() + 600);
                    }},
                   {600, [&] { after = view(*form); }}},
                  3500, &form);
        EXPECT_EQ(before.caption, c.before);
        EXPECT_EQ(before.values, (std::vector<int>{100, 100, 0, 0}));
        EXPECT_EQ(after.caption, c.after);
        EXPECT_EQ(after.values, c.afterValues);
        std::vector<std::vector<int>> expected = {{100, 100, 0, 0}, {70, 70, 0, 0}, {50, 60, 0, 0}};
        if (c.editedPosition >= 0)
            expected[size_t(c.editedPosition)] = c.edited;
        // All three positions are compared, not just the edited one, which proves that the edit or
        // the reset left the others as they were.
        for (int p = 0; p < 3; p++)
            EXPECT_EQ(Fixture::get(AIL, p), expected[size_t(p)]) << "position " << p;
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Under "Sym." the partner takes the same change as the edited box, not the same value, and each
// stops at its own limit: rates at 0 and 125, expos at -100. From 5/30, ten steps down give 20 for
// the positive rate, while the negative one would reach -5 and is held at 0.
TEST(DrExpoEdit, SymMovesThePartnerByTheChangeWithinItsRange)
{
    struct Case {
        const char* name;
        bool sym;
        int row;  // 3 rate, 4 expo
        std::vector<int> start;
        const char* keys;  // inside the row's focused box
        std::vector<int> stored;
    };
    // The Esc cases start close to a limit on purpose. Undoing by the opposite change would be
    // wrong there: 5 - 10 is held at 0, and adding 10 again gives 10 instead of 5. Likewise -95 is
    // held at -100 and would come back as -90. The partner's starting value has to be remembered.
    const Case cases[] = {
        {"rate +10 moves the negative rate too", true, 3, {80, 100, 0, 0}, "UUUUUUUUUU", {90, 110, 0, 0}},
        {"both at 120: +5 and more stops both at 125",
         true,
         3,
         {120, 120, 0, 0},
         "UUUUUUUU",
         {125, 125, 0, 0}},
        {"partner held at 0 while the positive moves on",
         true,
         3,
         {5, 30, 0, 0},
         "DDDDDDDDDD",
         {0, 20, 0, 0}},
        {"expo partner clamps at -100", true, 4, {100, 100, -95, -50}, "DDDDDDDDDD", {100, 100, -100, -60}},
        {"Esc puts back a partner that 0 held", true, 3, {5, 30, 0, 0}, "DDDDDDDDDD X", {5, 30, 0, 0}},
        {"Esc puts back a partner that -100 held",
         true,
         4,
         {100, 100, -95, -50},
         "DDDDDDDDDD X",
         {100, 100, -95, -50}},
        {"Sym. off: the negative box alone", false, 3, {80, 100, 0, 0}, "UUU", {83, 100, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        SymmetricDisplay = c.sym;
        Fixture::set(AIL, 0, c.start[0], c.start[1], c.start[2], c.start[3]);
        // A row with one editor (the positive box under "Sym.") edits at the first Enter.
        const std::string keys
            = std::string(c.row == 3 ? "U" : "UU") + (c.sym ? " E " : " E E ") + c.keys + " E";
        runEditor(f, AIL, keys.c_str(), {});
        EXPECT_EQ(Fixture::get(AIL, 0), c.stored);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Two things move the focus between the paired boxes: "Sym.", which makes the negative box
// unfocusable, and the side the stick is on. In both cases editing in progress must continue in
// the box that takes over, and with "Sym." on the stick may not send the focus to the negative
// side.
TEST(DrExpoEdit, NegativeBoxesHandTheirFocusOnToThePositiveOnes)
{
    struct Case {
        const char* name;
        bool sym;
        const char* keys;
        std::vector<std::pair<int16_t, uint32_t>> stick;  // P1 positions and when
        std::string focused;
        bool editing;
        bool negFocusable;
    };
    const Case cases[] = {
        {"Sym. on: entering the rate row lands on the positive box", true, "U E", {}, "ratePos", true, false},
        {"Sym. turned on while editing the negative box moves the editing",
         false,
         "U E E U 1",
         {},
         "ratePos",
         true,
         false},
        {"stick to the positive side: focus from negative to positive",
         false,
         "U E",
         {{3000, 1200}},
         "ratePos",
         false,
         true},
        {"and back to the negative side",
         false,
         "U E",
         {{3000, 1200}, {-3000, 1600}},
         "rateNeg",
         false,
         true},
        {"editing goes on across the hand-over", false, "U E E", {{3000, 1200}}, "ratePos", true, true},
        {"Sym. on: the stick cannot move the focus to a negative box",
         true,
         "U E",
         {{-3000, 1200}},
         "ratePos",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        SymmetricDisplay = c.sym;
        FormDrExpoEdit* form = nullptr;
        EditorView seen;
        std::vector<At> events;
        // The position is copied into a capture of its own, since C++17 does not let a lambda
        // capture a structured binding directly.
        for (const auto& [position, at] : c.stick)
            events.push_back({at, [position = position] { setHostPosition(0, position); }});
        // The reading goes in last because runEditor needs its events in time order; the latest
        // stick move is at 1600 ms.
        events.push_back({2000, [&] { seen = view(*form); }});
        runEditor(f, AIL, c.keys, events, 2200, &form);
        EXPECT_EQ(seen.focused, c.focused);
        EXPECT_EQ(seen.editing, c.editing);
        EXPECT_EQ(seen.negFocusable, c.negFocusable);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Apply replaces the blend in force by fixed values: it writes the blend to all three positions
// and then drops the switch. The "Prop." flag stays, so the F4 button goes back to its plain look
// because no switch is assigned any more.
TEST(DrExpoEdit, ApplyBlendsAlongAProportionalSwitchIntoEveryPosition)
{
    Fixture f;
    Fixture::set(AIL, 0, 100, 100, 0, 0);
    Fixture::set(AIL, 1, 51, 61, 20, 30);
    Fixture::set(AIL, 2, 10, 10, 10, 10);
    Fixture::shaping(AIL).drSwitch = proportionalControl(4);  // P5, half-way down its travel
    Fixture::shaping(AIL).flags |= SPEC_SMOOTH_DR;
    // The fixture gives types to the first four controls and the two switches only, so P5 needs
    // its own.
    config.control.items[4].type = CONTROL_PROPORTIONAL;
    // Positions 0, 1 and 2 sit at -4000, 0 and 4000 along the travel, so -2000 is half-way between
    // the first two.
    setHostPosition(4, -2000);
    FormDrExpoEdit* form = nullptr;
    EditorView before, after;
    // The first view is taken at 40 ms, before F4 is pressed at 100 ms.
    runEditor(f, AIL, "4", {{40, [&] { before = view(*form); }}, {1200, [&] { after = view(*form); }}}, 1400,
              &form);
    EXPECT_EQ(before.apply, SOFTKEY_TEXT_ALT);
    // Half-way between positions 0 and 1: (100 + 51) / 2 = 75.5 -> 76 (half away from zero).
    const std::vector<int> blended{76, 81, 10, 15};
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(Fixture::get(AIL, p), blended) << p;
    EXPECT_FALSE(Fixture::shaping(AIL).drSwitch.isAssigned());
    EXPECT_TRUE(Fixture::shaping(AIL).flags & SPEC_SMOOTH_DR);
    EXPECT_EQ(after.apply, SOFTKEY_TEXT);
    EXPECT_EQ(after.caption, "Position 1");
    EXPECT_EQ(after.values, blended);
    EXPECT_EQ(modelAccessErrors, 0);
}

// F4 needs both an assigned switch and "Prop.", so each of the first two cases takes one of them
// away. The third has both, but F3 on the switch row has no rates or expos to reset.
TEST(DrExpoEdit, ApplyAndClrDoNothingWithoutTheirConditions)
{
    struct Case {
        const char* name;
        bool assigned, prop;
        const char* keys;
    };
    const Case cases[] = {
        {"F4 without a switch", false, true, "4"},
        {"F4 without Prop.", true, false, "4"},
        {"F3 on the switch row", true, true, "UUU 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // None of these values is a default of 100 or 0 and the two positions differ throughout,
        // so a stray reset or a stray blend would both show.
        Fixture::set(AIL, 0, 90, 80, 10, 20);
        Fixture::set(AIL, 1, 70, 60, 30, 40);
        if (c.assigned)
            Fixture::shaping(AIL).drSwitch = proportionalControl(4);
        if (c.prop)
            Fixture::shaping(AIL).flags |= SPEC_SMOOTH_DR;
        runEditor(f, AIL, c.keys, {});
        EXPECT_EQ(Fixture::get(AIL, 0), (std::vector<int>{90, 80, 10, 20}));
        EXPECT_EQ(Fixture::get(AIL, 1), (std::vector<int>{70, 60, 30, 40}));
        EXPECT_EQ(Fixture::shaping(AIL).drSwitch.isAssigned(), c.assigned);
    }
}

// Switching "Prop." on also marks the switch itself as proportional, provided the switch allows
// it. Switching it off clears the function's flag but leaves the mark on the switch, as the third
// case expects.
TEST(DrExpoEdit, PropAndSymmetricDrFollowTheirFlagsAndTheScope)
{
    struct Case {
        const char* name;
        int function;
        bool common;
        SwitchItem drSwitch;
        const char* keys;
        uint8_t flagsAfter;      // SPEC_SYM | SPEC_SMOOTH_DR bits in both flight modes
        bool proportionalAfter;  // the switch's proportional flag in flight mode 0
    };
    const SwitchItem allowed = controlSwitch(SA, 0);
    SwitchItem refused = controlSwitch(SA, 0);
    refused.flags &= ~SWITCH_PROP_ALLOWED;
    const Case cases[] = {
        {"Prop. on sets the proportional flag where allowed", AIL, false, allowed, "UUU E U E",
         SPEC_SYM | SPEC_SMOOTH_DR, true},
        {"Prop. on leaves a slot that refuses it", AIL, false, refused, "UUU E U E",
         SPEC_SYM | SPEC_SMOOTH_DR, false},
        {"Prop. on and off again leaves the flag", AIL, false, allowed, "UUU E U E E", SPEC_SYM, true},
        {"Symmetric DR off", RUD, false, allowed, "UUUU E", 0, false},
        {"common: both flight modes", AIL, true, allowed, "UUU E U E", SPEC_SYM | SPEC_SMOOTH_DR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(2);
        // Both flight modes begin with the same switch, so a difference in their flags afterwards
        // can only come from the scope.
        for (int m = 0; m < 2; m++)
            Fixture::shaping(c.function, m).drSwitch = c.drSwitch;
        if (c.common)
            config.model.functions.data[c.function].flags |= FUNCTION_G_DR;
        runEditor(f, c.function, c.keys, {});
        constexpr uint8_t BITS = SPEC_SYM | SPEC_SMOOTH_DR;
        EXPECT_EQ(Fixture::shaping(c.function, 0).flags & BITS, c.flagsAfter);
        // With a separate scope flight mode 1 must keep its starting flags, SPEC_SYM alone,
        // whatever the keys did in flight mode 0.
        EXPECT_EQ(Fixture::shaping(c.function, 1).flags & BITS, c.common ? c.flagsAfter : uint8_t(SPEC_SYM));
        EXPECT_EQ((Fixture::shaping(c.function, 0).drSwitch.flags & SWITCH_PROPORTIONAL) != 0,
                  c.proportionalAfter);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(DrExpoEdit, TheSymmetricRowBelongsToAileronsAndRudderOnly)
{
    const struct {
        int function;
        bool row;
    } cases[] = {{AIL, true}, {ELE, false}, {RUD, true}, {THR, false}};
    for (const auto& c : cases) {
        Fixture f;
        // Building the form is enough to create its rows, so it is neither shown nor run. The
        // symmetric row counts as one component, hence 7 against 6.
        FormDrExpoEdit form(nullptr, c.function);
        EXPECT_EQ(form.symBox != nullptr, c.row) << c.function;
        EXPECT_EQ(form.componentCount(), c.row ? 7 : 6) << c.function;
    }
}

// Enter on the scope row asks first; F5 answers Yes and F1 No. In the last case the keys after the
// answer go to the rates, step from the negative to the positive box and add 2, so 80 becomes 82
// in flight mode 1 as well, while the negative rate stays at 90.
TEST(DrExpoEdit, MakingTheScopeCommonCopiesTheWholeSetAndEditsReachEveryFlightMode)
{
    struct Case {
        const char* name;
        const char* keys;
        bool common;
        std::vector<int> mode1;  // flight mode 1's position 0 afterwards
    };
    const Case cases[] = {
        {"Yes: common, flight mode 1 gets the shown set", "E 5", true, {90, 80, 10, 20}},
        {"No: nothing changes", "E 1", false, {100, 100, 0, 0}},
        {"common, then a rate edit reaches flight mode 1", "E 5 U E U E UU E", true, {90, 82, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(2);
        SymmetricDisplay = false;
        Fixture::set(AIL, 0, 90, 80, 10, 20);
        Fixture::set(AIL, 1, 40, 40, 0, 0);
        // Flight mode 1 was copied before these settings were made, so it has no switch, full
        // rates and the default flags. Giving flight mode 0 a switch, a second position and
        // different flags shows that the whole set is copied, not just the position on display.
        Fixture::shaping(AIL).drSwitch = controlSwitch(SA, 0);
        Fixture::shaping(AIL).flags = uint8_t(Fixture::shaping(AIL).flags & ~SPEC_SYM) | SPEC_SMOOTH_DR;
        runEditor(f, AIL, c.keys, {});
        EXPECT_EQ(bool(config.model.functions.data[AIL].flags & FUNCTION_G_DR), c.common);
        EXPECT_EQ(Fixture::get(AIL, 0, 1), c.mode1);
        if (c.common) {
            EXPECT_EQ(Fixture::get(AIL, 1, 1), (std::vector<int>{40, 40, 0, 0}));
            EXPECT_TRUE(Fixture::shaping(AIL, 1).drSwitch.isAssigned());
            EXPECT_EQ(Fixture::shaping(AIL, 1).flags & (SPEC_SYM | SPEC_SMOOTH_DR), SPEC_SMOOTH_DR);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// ---- the graph -------------------------------------------------------------------------------------

namespace {

using testgui::rgb;

// Distance of two colours, the largest channel difference.
int colourDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// The graph's expo and rate, as fractions, for one side's values (percent).
float shaped(float x, bool symmetric, int dn, int dp, int en, int ep)
{
    // Blends a straight line with a cubic and leaves 0 and 1 fixed. A positive expo flattens the
    // centre: v = 0.5 with e = 0.4 gives 0.4 * 0.125 + 0.6 * 0.5 = 0.35. A negative one uses the
    // curve mirrored from the far end and steepens the centre: e = -0.3 gives 1 - (0.3 * 0.125 +
    // 0.7 * 0.5) = 0.6125. The sign is taken off first and put back last.
    auto expo = [](float v, float e) {
        if (e == 0 || v <= -1 || v >= 1)
            return std::clamp(v, -1.0f, 1.0f);
        const float a = std::fabs(v);
        float r;
        if (e > 0) {
            r = e * a * a * a + (1 - e) * a;
        } else {
            const float d = 1 - a;
            r = 1 - (-e * d * d * d + (1 + e) * d);
        }
        return v < 0 ? -r : r;
    };
    float y;
    // A centred function picks its expo by the side of the input. A one-sided one stretches a
    // single curve over the full travel and ignores the negative expo: x = 0 with expo 50 becomes
    // 2 * 0.3125 - 1 = -0.375.
    if (symmetric)
        y = expo(x, (x > 0 ? ep : en) / 100.0f);
    else
        y = ep == 0 ? x : 2 * expo((x + 1) / 2, ep / 100.0f) - 1;
    if (symmetric)
        return y > 0 ? y * dp / 100.0f : y * dn / 100.0f;
    // For a one-sided function the two rates are the ends of the output: 50/100 gives 0.25 + 0.75
    // * y, which runs from -0.5 at the bottom to 1 at the top.
    return (dp - dn) / 200.0f + y * (dn + dp) / 200.0f;
}

}  // namespace

// The expected pixels are worked out here and not read from the form, apart from the live input
// and output that place the marker. The graph's centre is at (78, 130) from its origin, and 78
// pixels stand for 100 percent in both directions.
TEST(DrExpoEdit, TheGraphDrawsTheCurveRatesAndMarkerWhereTheFormulasPutThem)
{
    struct Case {
        const char* name;
        int function;
        bool oneWay;
        int dn, dp, en, ep;
        int16_t stick;
        bool rateLines;  // the curve leaves the rate lines' middles free
    };
    const Case cases[] = {
        {"symmetric 100/100, no expo, stick left", AIL, false, 100, 100, 0, 0, -2000, false},
        {"symmetric 60/120 with expo 40/-30, stick a little left", AIL, false, 60, 120, 40, -30, -1000, true},
        {"one-sided throttle 50/100, expo 50, stick low", THR, true, 50, 100, -40, 50, -3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1, c.oneWay);
        Fixture::set(c.function, 0, c.dn, c.dp, c.en, c.ep);
        setHostPosition(c.function, c.stick);
        FormDrExpoEdit* form = nullptr;
        QImage frame;
        int16_t liveIn = 0, liveOut = 0;
        runEditor(f, c.function, "",
                  {{600,
                    [&] {
                        // Picture and live values are taken in the same event, so the marker in
                        // the frame belongs to exactly these numbers.
                        frame = Harness::printInto(*form, 10, 50, 460, 375);
                        liveIn = form->liveInput;
                        liveOut = form->liveOutput;
                        // The loop variable is a reference into the array, so the pointer
                        // difference is the case's index and gives each case its own picture name.
                        f.h.saveFrame(std::string("drexpo_graph_") + std::to_string(&c - cases));
                    }}},
                  700, &form);
        ASSERT_FALSE(frame.isNull());
        // The form drawn 460 x 375 at (10, 50): the graph's origin.
        const int gx = 10 + 460 - 160, gy = 50 + 10;
        const bool symmetric = !c.oneWay;
        const uint32_t curve = rgb(GetColor(COLOR_EDIT));
        // Searches a small square and accepts a colour difference below 40 in each channel, so a
        // pixel of rounding or a slightly blended edge does not fail the test.
        auto near = [&](int x, int y, uint32_t colour, int radius) {
            for (int dy = -radius; dy <= radius; dy++)
                for (int dx = -radius; dx <= radius; dx++)
                    if (colourDistance(frame.pixel(gx + x + dx, gy + y + dy) & 0xFFFFFF, colour) < 40)
                        return true;
            return false;
        };
        // Curve: both ends and the middle point (k = 16).
        for (int k : {0, 16, 31}) {
            // The curve has 32 points 5 pixels apart, with x running evenly from -1 at k = 0 to 1
            // at k = 31. An even count has no point at exactly zero; k = 16 is the nearest on the
            // positive side, at 1/31.
            const float x = float(2 * k - 31) / 31.0f;
            const float y = 130 - 78 * shaped(x, symmetric, c.dn, c.dp, c.en, c.ep);
            EXPECT_TRUE(near(5 * k, int(std::lround(y)), curve, 1)) << "curve point " << k;
        }
        // The rate lines' middles, in the text colour.
        if (c.rateLines) {
            const uint32_t text = rgb(GetColor(COLOR_TEXT));
            // Each line runs from the centre to its rate at the graph's edge. For 60/120 the
            // integer division gives ends at 130 - 93 = 37 and 130 + 46 = 176, so the middles
            // tested are at heights 85 and 153.
            const int posEnd = 130 - c.dp * 156 / 200, negEnd = 130 + c.dn * 156 / 200;
            EXPECT_TRUE(near(116, 130 + (posEnd - 130) * (116 - 78) / 77, text, 1));
            EXPECT_TRUE(near(39, 130 + (negEnd - 130) * (78 - 39) / 78, text, 1));
        }
        // The marker: the circle's right edge in the focus colour, its centre square in the
        // background colour.
        const int dx = liveIn * 156 / 8000, dy = liveOut * 156 / 8000;
        EXPECT_TRUE(near(78 + dx + 5, 130 - dy, rgb(GetColor(COLOR_FOCUS)), 1));
        EXPECT_EQ(frame.pixel(gx + 78 + dx + 1, gy + 130 - dy + 1) & 0xFFFFFF,
                  rgb(GetColor(COLOR_BACKGROUND)));
        // The lower "Expo:" text only for a centred function.
        const int lh = Font::getFontHeight(Font::getFont(3) | FONT_OR);
        // Counts the pixels that differ from the panel colour in the strip where the text would
        // stand; none may differ when the function is one-sided.
        const int inked
            = Harness::differing(frame, gx + 3, gy + 257 - lh, 60, lh, rgb(GetColor(COLOR_PANEL)));
        EXPECT_EQ(inked > 0, symmetric) << inked;
        // The live values are the function's own.
        EXPECT_EQ(liveIn, config.model.functions.data[c.function].delayState);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// "Sym." is off and the stick centred, a state in which the focus goes to the negative box where
// there is one. Landing on the positive expo therefore shows that the one-way throttle has no
// negative box to enter.
TEST(DrExpoEdit, TheOneSidedThrottleHasNoNegativeExpo)
{
    for (bool oneWay : {true, false}) {
        SCOPED_TRACE(oneWay ? "one-way motor" : "two-way motor");
        Fixture f(1, oneWay);
        SymmetricDisplay = false;
        FormDrExpoEdit* form = nullptr;
        EditorView seen;
        runEditor(f, THR, "UU E", {{800, [&] { seen = view(*form); }}}, 900, &form);
        EXPECT_EQ(form == nullptr, false);
        EXPECT_EQ(seen.focused, oneWay ? "expoPos" : "expoNeg");
    }
}

TEST(DrExpoEdit, TheMarkerStaysInsideTheGraphAt125Percent)
{
    Fixture f;
    Fixture::set(AIL, 0, 125, 125, 0, 0);
    setHostPosition(0, 4000);
    FormDrExpoEdit* form = nullptr;
    int16_t out = 0;
    runEditor(f, AIL, "", {{600, [&] { out = form->liveOutput; }}}, 700, &form);
    const int dy = out * 156 / 8000;
    // Full stick at 125 percent gives an output of 5000, and 5000 * 156 / 8000 = 97.5 is cut to
    // 97. The marker reaches 9 pixels above its centre, so its top is at 130 - 97 - 9 = 24, still
    // inside.
    EXPECT_EQ(dy, 97);
    EXPECT_GE(130 - dy - 9, 0);  // the square's top edge
}

// ---- the list --------------------------------------------------------------------------------------

namespace {

struct ListView {
    std::vector<std::vector<int>> values;
    std::vector<const Image*> scopes;
    int focused = -2;
    int32_t edit = -1;
    int rows = 0;
};

// The box and icon arrays run in parallel, with the function's index as the row. A negative expo
// box is read for every row, so this is used with the two-way motor, the fixture's default.
ListView listView(FormDrExpo& form)
{
    ListView v;
    for (unsigned i = 0; i < form.rateNegBoxes.count; i++) {
        v.values.push_back({form.rateNegBoxes.data[i]->value, form.ratePosBoxes.data[i]->value,
                            form.expoNegBoxes.data[i]->value, form.expoPosBoxes.data[i]->value});
        v.scopes.push_back(form.scopeIcons.data[i]->image);
    }
    v.focused = form.list->focusedIndex;
    v.edit = form.softButtons[3].type;
    v.rows = form.list->componentCount();
    return v;
}

}  // namespace

TEST(DrExpoList, RowsShowTheValuesInForceAndFollowTheSwitch)
{
    Fixture f;
    Fixture::set(ELE, 0, 100, 100, 0, 0);
    Fixture::set(ELE, 1, 60, 70, 20, 30);
    Fixture::set(RUD, 0, -128, 127, 0, 0);  // from a damaged file: shown clamped
    // The lower end of the switch selects the first set and the upper end the second, so moving it
    // at 500 ms, between the two views, must change the elevator's row while the list stays open.
    Fixture::shaping(ELE).drSwitch = controlSwitch(SA, 4000);
    config.model.functions.data[AIL].flags |= FUNCTION_G_DR;
    auto* form = new FormDrExpo();
    ListView before, after;
    size_t next = 0;
    const std::vector<At> events = {{400, [&] { before = listView(*form); }},
                                    {500, [&] { setHostPosition(SA, 4000); }},
                                    {700, [&] { after = listView(*form); }}};
    f.h.onPause = [&] {
        while (next < events.size() && f.h.now() >= events[next].at)
            events[next++].act();
    };
    f.h.press(KEY_5, 900, 40);
    f.h.run(form, ticksFor(1100));
    ASSERT_EQ(before.values.size(), 4u);
    EXPECT_EQ(before.values[ELE], (std::vector<int>{100, 100, 0, 0}));
    EXPECT_EQ(after.values[ELE], (std::vector<int>{60, 70, 20, 30}));
    // Only the display is limited, to 125 either way; the values set above lie just outside that
    // range.
    EXPECT_EQ(before.values[RUD], (std::vector<int>{-125, 125, 0, 0}));
    EXPECT_EQ(before.scopes[AIL], &Images::Global);
    EXPECT_EQ(before.scopes[ELE], &Images::Single);
    EXPECT_EQ(before.focused, 0);
    EXPECT_EQ(before.edit, SOFTKEY_TEXT_ALT);
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(DrExpoList, TheOneWayThrottleRowShowsNoNegativeExpo)
{
    for (bool oneWay : {true, false}) {
        Fixture f(1, oneWay);
        FormDrExpo form;
        auto* row = static_cast<Row*>(form.list->getComponent(THR));
        // Name, two rates, the negative expo or its spacer, the positive expo, the scope.
        EXPECT_EQ(row->childCount, 6);
        // The row keeps six children with either motor, so the later columns stay in place; what
        // changes is whether the fourth child is the negative expo box or something else.
        EXPECT_EQ(row->children[3] == form.expoNegBoxes.data[THR], !oneWay) << oneWay;
        auto* ail = static_cast<Row*>(form.list->getComponent(AIL));
        EXPECT_EQ(ail->children[3], form.expoNegBoxes.data[AIL]);
    }
}

// The editor is opened over the list, which stays alive below it. After the keys the list's scope
// icon must show what the editor stored, without the list being opened again.
TEST(DrExpoList, EnterOpensTheEditorAndTheRowFollowsItsScope)
{
    struct Case {
        const char* name;
        bool functions;
        const char* keys;
        bool opened;
        const Image* scope;  // of the ailerons after the keys
    };
    const Case cases[] = {
        {"Enter on the ailerons: scope made separate in the editor", true, "E E 5", true, &Images::Single},
        {"F4 opens it too", true, "4 5", true, &Images::Global},
        {"no functions: Enter and F4 do nothing", false, "E 4", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(2);
        if (!c.functions)
            config.model.clearFunctions();
        else
            config.model.functions.data[AIL].flags |= FUNCTION_G_DR;
        auto* form = new FormDrExpo();
        // The list will be the next form opened, so this is its serial in advance. A higher serial
        // on top then means that another form, here the editor, has been opened over it.
        const uint32_t firstSerial = f.h.manager().formsOpened + 1;
        bool editorSeen = false;
        ListView after;
        const uint32_t end = schedule(f.h, c.keys);
        f.h.onPause = [&] {
            if (Harness::topSerial() > firstSerial)
                editorSeen = true;
            // The list is read 100 ms after the last key and 100 ms before F5 closes it, and only
            // if it is still open, since the pointer is of no use after that.
            if (f.h.now() == end + 100 && Harness::openForm(firstSerial))
                after = listView(*form);
        };
        f.h.press(KEY_5, end + 200, 40);
        f.h.run(form, ticksFor(end + 400));
        EXPECT_EQ(editorSeen, c.opened);
        if (c.scope) {
            EXPECT_EQ(after.scopes[AIL], c.scope);
        } else {
            EXPECT_EQ(after.rows, 0);
            EXPECT_EQ(after.edit, SOFTKEY_TEXT);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// The page is read at 400 ms, while the box that names it is up. Esc then closes that box, and the
// later F5 closes the screen itself.
TEST(DrExpo, MenuAsksForTheDualRatePageOnBothScreens)
{
    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "list");
        Fixture f;
        Form* form = editor ? static_cast<Form*>(new FormDrExpoEdit(nullptr, AIL)) : new FormDrExpo();
        int page = 0;
        f.h.press(KEY_MENU, 100, 40);
        f.h.onPause = [&] {
            if (f.h.now() == 400)
                page = formharness::helpPageAsked();  // no page in the folder: the status box names it
        };
        f.h.press(KEY_ESC, 500, 40);
        f.h.press(KEY_5, 700, 40);
        f.h.run(form, 60);
        EXPECT_EQ(page, 23);
    }
}

}  // namespace test_formdrexpo
