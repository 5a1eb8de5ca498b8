// "Function Curves" in the harness over models built in the test: delays, the flight-mode delay
// flags of linked functions (delta, V-tail, a transmitter-mixed swash, a mechanical swash, an
// external flybarless unit), making a curve common or separate, the curve editor opened from a
// row, the kind-12 curve without preview and the following of the active flight mode. No model
// access may be held while a dialog runs, and none nests.

#include "curvetest.h"
#include "forms/formfunccurvedisplay.h"
#include "forms/formfunctioncurve.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_formfunccurvedisplay {

using curvetest::Fixture;
using formharness::Harness;

namespace {

// A frame's file name of its own: `base`, the test's suite and name and, from the second frame
// of the test on, its number.
std::string frameName(const std::string& base)
{
    // The count lives as long as the test program, so several cases of one test number on. With
    // the base "funccurves", the five cases of DelaysAndTheirScope give the plain name first and
    // then the endings "_2" to "_5", and no case overwrites another's frame.
    static std::map<std::string, int> taken;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = base + "_" + test->test_suite_name() + "_" + test->name();
    const int n = ++taken[name];
    return n == 1 ? name : name + "_" + std::to_string(n);
}

constexpr int32_t HELI = 2;

// Runs the list with `keys` and closes it with F5; `atEnd` runs 100 ms after the keys while the
// list is still open.
void runList(Fixture& f, const char* keys, const std::function<void(FormFuncCurveDisplay&)>& atEnd = nullptr,
             const std::function<void(uint32_t)>& atPause = nullptr)
{
    // The form is handed to the harness's run below and is not deleted here. Callers may therefore
    // look at it only inside `atEnd`, while it is known to be open.
    auto* form = new FormFuncCurveDisplay();
    const uint32_t end = schedule(f.h, keys);
    // Must be read before the run: the list is the next form to open, so its number is the present
    // count plus one. Dialogs opened from it get higher numbers.
    const uint32_t serial = f.h.manager().formsOpened + 1;
    f.h.onPause = [&] {
        if (atPause)
            atPause(f.h.now());
        // The check of the serial comes before the form is touched, so a list that the keys have
        // already closed is never dereferenced. `atEnd` is then skipped and the caller's starting
        // values stay, which is why callers choose starting values that fail their checks.
        if (f.h.now() == end + 100 && Harness::openForm(serial) && atEnd) {
            atEnd(*form);
            f.h.saveFrame(frameName("funccurves"));
        }
    };
    // F5 comes 100 ms after the inspection above, and the run lasts another 200 ms so that the
    // list can close.
    f.h.press(KEY_5, end + 200, 40);
    f.h.run(form, ticksFor(end + 400));
    // The callback holds references to locals of this function, so it is taken off before they go
    // out of scope.
    f.h.onPause = nullptr;
}

// Reads the flag from the stored settings, not from the form, so it can be used after the list has
// closed.
bool fmDelay(int mode, int function)
{
    return (Fixture::settingsOf(mode, function).flags & SPEC_FM_DELAY) != 0;
}

}  // namespace

// Keys: a row is entered with E (focus on its preview); U steps to the negative delay, the
// positive delay, the flight-mode delay flag and the scope toggle; X leaves the row.
TEST(FunctionCurvesList, DelaysAndTheirScope)
{
    // `start` is put into both delays of row 0 in both modes. The four numbers are the values
    // expected afterwards, negative and positive, first for the active mode 0 and then for mode 1.
    struct Case {
        const char* name;
        bool common;
        uint8_t start;
        const char* keys;
        int neg0, pos0, neg1, pos1;
    };
    // Delays count in tenths of a second. Five steps up from 248 would give 253 and stop at 250,
    // which is 25.0 s; five steps down from 2 would give -3 and stop at 0. In "E U E UUUUU E X"
    // the second E starts changing the value and the third ends it, so the steps between them
    // alter the delay and not the focus.
    const Case cases[] = {
        {"separate: the negative delay in the active mode", false, 0, "E U E UUUUU E X", 5, 0, 0, 0},
        {"separate: the positive delay, the negative written too", false, 3, "E UU E UU E X", 3, 5, 3, 3},
        {"common: every mode", true, 0, "E U E UUUUU E X", 5, 0, 5, 0},
        {"stops at 25.0 s", false, 248, "E U E UUUUU E X", 250, 248, 248, 248},
        {"stops at 0.0 s", false, 2, "E UU E DDDDD E X", 2, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}}, 2, c.common);
        // Equal values everywhere before the list opens, so any later difference between the modes
        // or between the two delays comes from the keys.
        for (int m = 0; m < 2; m++)
            Fixture::settingsOf(m, 0).delayNeg = Fixture::settingsOf(m, 0).delayPos = c.start;
        runList(f, c.keys);
        EXPECT_EQ(Fixture::settingsOf(0, 0).delayNeg, c.neg0);
        EXPECT_EQ(Fixture::settingsOf(0, 0).delayPos, c.pos0);
        EXPECT_EQ(Fixture::settingsOf(1, 0).delayNeg, c.neg1);
        EXPECT_EQ(Fixture::settingsOf(1, 0).delayPos, c.pos1);
        EXPECT_EQ(Fixture::settingsOf(0, 1).delayNeg, 0);  // the other row untouched
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Each case switches one row's flag and then checks every row in both modes. The checks rest on
// the flag being on for a freshly added function, so a row that was not reached must still show it
// on.
TEST(FunctionCurvesList, TheFlightModeDelayFlagMovesWithItsLinkedFunctions)
{
    // `everyMode` tells whether the flags of the switched rows must also go off in the second
    // mode, which the list does not show.
    struct Case {
        const char* name;
        int32_t modelType, tailType, swashType;
        uint8_t heli;
        std::vector<std::pair<int16_t, const char*>> functions;
        int commonRow;  // the one function with "G-Curve" set, -1 none
        const char* keys;
        std::vector<int> switched;  // rows whose flag went off in the active mode
        bool everyMode;
    };
    // The order gives the row numbers: Ail 0, Ele 1, Rud 2. The U steps before the first E choose
    // the row, so "U E UUU E X" works on Ele.
    const std::vector<std::pair<int16_t, const char*>> aero{
        {FUNC_AILERON, "Ail"}, {FUNC_ELEVATOR, "Ele"}, {FUNC_RUDDER, "Rud"}};
    // Rows 0 to 3. "UU E UUU E X" goes down to Pit in row 2, enters it, takes three steps to the
    // flag and switches it. With the mixed swash, rows 0, 1 and 2 go off and Yaw in row 3 stays
    // on.
    const std::vector<std::pair<int16_t, const char*>> heli{
        {FUNC_ROLL, "Rol"}, {FUNC_NICK, "Ele"}, {FUNC_COLLECTIVE, "Pit"}, {FUNC_YAW, "Yaw"}};
    // The last case presses the flag of Ail, which is separate, while its partner Ele is common.
    // One common member is enough to carry the change to both rows in both modes, since the linked
    // flags must not drift apart.
    const Case cases[] = {
        {"delta: Ail takes Ele along", 1, 4, 0, 0, aero, -1, "E UUU E X", {0, 1}, false},
        {"delta: Ele takes Ail along", 1, 4, 0, 0, aero, -1, "U E UUU E X", {0, 1}, false},
        {"delta without Ele: Ail alone",
         1,
         4,
         0,
         0,
         {{FUNC_AILERON, "Ail"}, {FUNC_RUDDER, "Rud"}},
         -1,
         "E UUU E X",
         {0},
         false},
        {"V-tail: Ele takes Rud along", 1, 1, 0, 0, aero, -1, "U E UUU E X", {1, 2}, false},
        {"V-tail: Ail alone", 1, 1, 0, 0, aero, -1, "E UUU E X", {0}, false},
        {"normal tail: Ele alone", 1, 0, 0, 0, aero, -1, "U E UUU E X", {1}, false},
        {"helicopter, mixed swash: Pit takes Rol and Ele",
         2,
         0,
         1,
         0,
         heli,
         -1,
         "UU E UUU E X",
         {0, 1, 2},
         false},
        {"helicopter: Yaw alone", 2, 0, 1, 0, heli, -1, "UUU E UUU E X", {3}, false},
        {"helicopter, mechanical swash: Pit alone", 2, 0, 2, 0, heli, -1, "UU E UUU E X", {2}, false},
        {"helicopter, external unit: Pit alone", 2, 0, 1, 1, heli, -1, "UU E UUU E X", {2}, false},
        {"delta, Ele common: the whole set in every mode", 1, 4, 0, 0, aero, 1, "E UUU E X", {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture starts without functions; they are added below, after the fields that decide
        // the linking are set.
        Fixture f({}, 2, false);
        Model& m = config.model;
        m.modelType = c.modelType;
        m.tailType = c.tailType;
        m.swashType = c.swashType;
        m.heli = c.heli;
        // `commonRow` and `switched` index the model's own list, so the functions of a case must
        // be written in the order in which the model holds them.
        for (const auto& fn : c.functions) {
            ModelFunction added;
            added.code = fn.first;
            added.label.assign(fn.second);
            // Makes the function separate per flight mode whatever its default is. The cast is
            // needed because ~ works on an int.
            added.flags &= uint8_t(~FUNCTION_G_CURVE);
            m.addFunction(added);
        }
        if (c.commonRow >= 0)
            m.functions.data[c.commonRow].flags |= FUNCTION_G_CURVE;
        // The image pointers are collected while the list is open, because the toggles are part of
        // the form. Comparing them afterwards touches only the shared images.
        std::vector<const Image*> images;
        runList(f, c.keys, [&](FormFuncCurveDisplay& form) {
            for (unsigned r = 0; r < form.delayToggles.count; r++)
                images.push_back(form.delayToggles.data[r]->image);
        });
        // Also shows that the inspection took place, and keeps the index into `images` below
        // within range.
        ASSERT_EQ(images.size(), c.functions.size());
        for (int r = 0; r < int(c.functions.size()); r++) {
            SCOPED_TRACE("row " + std::to_string(r));
            const bool switched = std::count(c.switched.begin(), c.switched.end(), r) > 0;
            EXPECT_EQ(fmDelay(0, r), !switched);
            // Mode 1 may change only when a member of the set is common; otherwise its flag must
            // still be on, even for the switched rows.
            EXPECT_EQ(fmDelay(1, r), !(switched && c.everyMode));
            EXPECT_EQ(images[size_t(r)], switched ? &Images::RejectSmall : &Images::ConfirmSmall);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Calls the lookup directly, without a harness or a form. Each case sets all four model fields it
// depends on, so nothing carries over from the case before.
TEST(FunctionCurvesList, LinkedSetLookup)
{
    struct Case {
        const char* name;
        int32_t modelType, tailType, swashType;
        uint8_t heli;
        int16_t code;
        std::vector<int16_t> codes;
    };
    // The expected codes are in order, with the code asked for first: Ele on a mixed swash gives
    // Ele, Pit, Rol. A tail type left at 4 must not link anything on a helicopter, because the
    // model type decides first.
    const Case cases[] = {
        {"delta Ail", 1, 4, 0, 0, FUNC_AILERON, {FUNC_AILERON, FUNC_ELEVATOR}},
        {"delta Rud", 1, 4, 0, 0, FUNC_RUDDER, {FUNC_RUDDER}},
        {"V-tail Rud", 1, 1, 0, 0, FUNC_RUDDER, {FUNC_RUDDER, FUNC_ELEVATOR}},
        {"V-tail Ail", 1, 1, 0, 0, FUNC_AILERON, {FUNC_AILERON}},
        {"heli Rol", 2, 0, 1, 0, FUNC_ROLL, {FUNC_ROLL, FUNC_NICK, FUNC_COLLECTIVE}},
        {"heli Ele", 2, 0, 1, 0, FUNC_NICK, {FUNC_NICK, FUNC_COLLECTIVE, FUNC_ROLL}},
        {"heli mechanical", 2, 0, 2, 0, FUNC_ROLL, {FUNC_ROLL}},
        {"heli Spirit", 2, 0, 1, 1, FUNC_COLLECTIVE, {FUNC_COLLECTIVE}},
        {"heli with a delta tail type left over", 2, 4, 1, 0, FUNC_ELEVATOR, {FUNC_ELEVATOR}},
        {"general model", 3, 0, 0, 0, FUNC_ELEVATOR, {FUNC_ELEVATOR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model& m = config.model;
        m.modelType = c.modelType;
        m.tailType = c.tailType;
        m.swashType = c.swashType;
        m.heli = c.heli;
        // Room for the largest linked set. Only the first `n` entries, the returned count, are
        // compared.
        int16_t codes[FormFuncCurveDisplay::MAX_LINKED] = {};
        const int n = FormFuncCurveDisplay::linkedCodes(m, c.code, codes);
        EXPECT_EQ(std::vector<int16_t>(codes, codes + n), c.codes);
    }
}

TEST(FunctionCurvesList, MakingACurveCommonCopiesFromTheActiveModeAndSeparateCopiesNothing)
{
    // `asked` says whether a question opens on top of the list, `commonAfter` is the state of the
    // "G-Curve" flag at the end, and `copied` says whether the second mode took over the first
    // one's settings.
    struct Case {
        const char* name;
        bool common;
        int16_t firstCode;
        int32_t firstType;
        const char* keys;
        bool asked;
        bool commonAfter;
        bool copied;
    };
    // After E enters the row, four steps lead to the scope toggle and E presses it. The last key
    // answers the question: 5 for Yes, 1 for No, X to leave it. Making a curve separate has no
    // such key, as nothing is asked.
    const Case cases[] = {
        {"separate -> common, Yes", false, FUNC_AILERON, CURVE_3_POINT, "E UUUU E 5", true, true, true},
        {"separate -> common, No", false, FUNC_AILERON, CURVE_3_POINT, "E UUUU E 1", true, false, false},
        {"separate -> common, Esc", false, FUNC_AILERON, CURVE_3_POINT, "E UUUU E X", true, false, false},
        {"common -> separate asks and copies nothing", true, FUNC_AILERON, CURVE_3_POINT, "E UUUU E", false,
         false, false},
        {"kind 12: all but the curve", false, FUNC_AILERON, CURVE_GYRO, "E UUUU E 5", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A delta: Ail and Ele share their flight-mode delay flag.
        Fixture f({{c.firstCode, "Ail"}, {FUNC_ELEVATOR, "Ele"}}, 2, c.common);
        config.model.tailType = 4;
        // A reference into the active mode's settings, changed before the list opens. The delays 7
        // and 9 differ from each other, so a copy that mixes them up is noticed.
        FunctionSpec& shown = Fixture::settingsOf(0, 0);
        shown.curveType = c.firstType;
        shown.delayNeg = 7;
        shown.delayPos = 9;
        shown.flags = uint8_t((shown.flags | SPEC_SMOOTH_CURVE) & ~SPEC_FM_DELAY);
        // Row 1 is never pressed. Its flag in the second mode can go off only if the copy also
        // reaches the linked function.
        Fixture::settingsOf(1, 1).flags |= SPEC_FM_DELAY;
        // A copy by value, taken before the run, to compare with when nothing may have changed.
        const FunctionSpec second = Fixture::settingsOf(1, 0);
        const uint32_t opened = f.h.manager().formsOpened;
        const Image* scope = nullptr;
        runList(f, c.keys, [&](FormFuncCurveDisplay& form) { scope = form.scopeToggles.data[0]->image; });
        // Two forms are the list and its question; one means that the list asked nothing.
        EXPECT_EQ(f.h.manager().formsOpened - opened, c.asked ? 2u : 1u);
        EXPECT_EQ((config.model.functions.data[0].flags & FUNCTION_G_CURVE) != 0, c.commonAfter);
        EXPECT_EQ(scope, c.commonAfter ? &Images::Global : &Images::Single);
        const FunctionSpec& after = Fixture::settingsOf(1, 0);
        if (c.copied) {
            EXPECT_EQ(after.delayNeg, 7);
            EXPECT_EQ(after.delayPos, 9);
            EXPECT_TRUE(after.flags & SPEC_SMOOTH_CURVE);
            // For kind 12 the second mode keeps its own curve type and points, while delays and
            // flags are still taken over. The output of point 1 tells the curves apart: 0 comes
            // from the first mode, 10 is the second mode's own.
            EXPECT_EQ(after.curveType, c.firstType == CURVE_GYRO ? second.curveType : c.firstType);
            EXPECT_EQ(after.pointsOut[1], c.firstType == CURVE_GYRO ? 10 : 0);
            // The set's flight-mode delay flags are the shown one's (off) everywhere.
            for (int m = 0; m < 2; m++)
                for (int r = 0; r < 2; r++)
                    EXPECT_FALSE(fmDelay(m, r)) << m << " " << r;
        } else {
            // Refusing the question or making the curve separate must leave the whole second mode
            // alone, including the linked row's flag.
            EXPECT_TRUE(Fixture::sameSettings(after, second));
            EXPECT_TRUE(fmDelay(1, 1));
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FunctionCurvesList, WithoutFunctionsTheListIsEmptyAndF4DoesNothing)
{
    Fixture f({}, 1, false);
    const uint32_t opened = f.h.manager().formsOpened;
    // Neither -1 can be a real result here, so the checks also fail if the list was never
    // inspected.
    int rows = -1;
    int32_t f4 = -1;
    // F4 is pressed before and after Enter, and neither press may open an editor. The count of
    // opened forms below must therefore grow by one, the list itself.
    runList(f, "4 E 4", [&](FormFuncCurveDisplay& form) {
        rows = form.list->componentCount();
        f4 = form.softButtons[3].type;
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(f4, SOFTKEY_IMAGE);
    EXPECT_EQ(f.h.manager().formsOpened - opened, 1u);
}

TEST(FunctionCurvesList, TheEditorOpensFromARowAndItsPreviewShowsTheEdit)
{
    struct Case {
        const char* name;
        int32_t type;
        const char* keys;  // opening the editor of row 1 and what is done there
        bool previewShown;
        int8_t y1;
    };
    // The second case needs a fourth X, because the row was entered before the editor opened. Five
    // steps up on the point give 5 and three give 3; for kind 12 the same steps must leave 0.
    const Case cases[] = {
        {"F4, a point raised", CURVE_3_POINT, "U 4 UU E E UUUUU X X X", true, 5},
        {"Enter on the preview, a point raised", CURVE_3_POINT, "U E E UU E E UUU X X X X", true, 3},
        {"kind 12: no preview, F4 opens it locked", CURVE_GYRO, "U 4 UU E E UUUUU X", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Ail"}, {FUNC_ELEVATOR, "Ele"}}, 1, false);
        Fixture::settingsOf(0, 1).curveType = c.type;
        // Starts as the opposite of what is expected, so a missed inspection fails the check.
        bool visible = !c.previewShown;
        int8_t shownY1 = -1;
        // -2 differs from both expected results: 2 for the three-point curve and -1 when the
        // choice shows no entry for kind 12.
        int editorType = -2;
        const uint32_t opened = f.h.manager().formsOpened;
        runList(
            f, c.keys,
            [&](FormFuncCurveDisplay& form) {
                visible = form.previews.data[1]->isVisible();
                shownY1 = form.curves[1].ys[1];
            },
            [&](uint32_t) {
                // The editor is the screen laid out as a column beside its curve box.
                Form* top = Harness::top();
                // The cast below is unchecked, so this layout test is what ensures that the top
                // form is the editor and not the list.
                if (top && top->layout == FRAME_LAYOUT_LIST_PANEL)
                    editorType = static_cast<FormFunctionCurve*>(top)->typeChoice->index;
            });
        EXPECT_EQ(f.h.manager().formsOpened - opened, 2u);
        EXPECT_EQ(visible, c.previewShown);
        EXPECT_EQ(editorType, c.previewShown ? 2 : -1);
        EXPECT_EQ(Fixture::settingsOf(0, 1).pointsOut[1], c.y1);
        if (c.previewShown) {
            EXPECT_EQ(shownY1, c.y1);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FunctionCurvesList, FollowsTheActiveFlightModeAndSurvivesItsListsBeingMoved)
{
    Fixture f({{FUNC_AILERON, "Ail"}, {FUNC_ELEVATOR, "Ele"}}, 2, false);
    // The second mode differs from the first in this delay, so 42 can appear in row 0 only after
    // the list has followed the switch.
    Fixture::settingsOf(1, 0).delayNeg = 42;
    auto* form = new FormFuncCurveDisplay();
    int shownDelay = -1;
    int8_t shownY1 = -1;
    const uint32_t flip = 300;
    f.h.onPause = [&] {
        const uint32_t now = f.h.now();
        if (now == flip)
            Fixture::switchToSecond();
        // 120 ms after the switch the list must have reread its rows. This also comes before the
        // lists are emptied at flip + 200, so the values read are the second mode's real ones.
        if (now == flip + 120) {
            shownDelay = form->negativeDelays.data[0]->value;
            shownY1 = form->curves[0].ys[1];
            f.h.saveFrame("funccurves_second");
        }
        // The flight modes' lists copied and moved about through the model while the list is
        // drawn: the previews keep their own copies.
        if (now == flip + 200) {
            Model::startEditing();
            config.model.copyFlightMode(1);
            config.model.swapFlightModes(1, 2);
            config.model.deleteFlightMode(2);
            // Empties the settings that the previews were filled from. The list stays open for
            // another 400 ms until F5, so a preview still pointing into these lists would read
            // freed or missing entries.
            for (int m = 0; m < config.model.flightModeCount; m++)
                config.model.flightModes[m].functionSpecs.clear();
            config.model.finishEditing(true);
        }
    };
    f.h.press(KEY_5, flip + 600, 40);
    f.h.run(form, ticksFor(flip + 800));
    EXPECT_EQ(shownDelay, 42);
    EXPECT_EQ(shownY1, 10);
    EXPECT_EQ(modelAccessErrors, 0);
}

}  // namespace test_formfunccurvedisplay
