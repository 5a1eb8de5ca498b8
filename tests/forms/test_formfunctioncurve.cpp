// The two curve editors in the harness over models built in the test: picking curve kinds, points
// moved with the soft keys, smoothing, common and separate flight modes, following the active
// flight mode, the locked kind-12 curve, the soft keys' styles and the live marker. No model
// access may be held while a dialog runs, and none nests.

#include "curvetest.h"
#include "forms/formfunctioncurve.h"
#include "forms/formmixeredit.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/model_curve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_formfunctioncurve {

using curvetest::Fixture;
using formharness::Harness;

namespace {

// A frame's file name of its own: `base`, the test's suite and name and, from the second frame
// of the test on, its number.
std::string frameName(const std::string& base)
{
    static std::map<std::string, int> taken;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = base + "_" + test->test_suite_name() + "_" + test->name();
    const int n = ++taken[name];
    return n == 1 ? name : name + "_" + std::to_string(n);
}

// What the editor shows just before the closing key.
struct Shown {
    int typeIndex = -2;
    int selected = -2;
    int count = -1;
    int32_t keys[4] = {-1, -1, -1, -1};
    bool typeFocusable = true, boxFocusable = true, toggleFocusable = true;
    bool anythingFocused = true;  // the focus on some component of the form
    const Image* smooth = nullptr;
    int8_t y1 = 0;
    bool open = false;
};

Shown read(CurveEditor& form)
{
    Shown s;
    s.typeIndex = form.typeChoice->index;
    s.selected = form.curveBox->selected;
    s.count = form.curveBox->count;
    for (int i = 0; i < 4; i++)
        s.keys[i] = form.softButtons[i].type;
    s.typeFocusable = form.typeChoice->isFocusable();
    s.boxFocusable = form.curveBox->isFocusable();
    s.toggleFocusable = form.smoothToggle->isFocusable();
    s.anythingFocused = form.getFocusedComponent() != nullptr && form.getFocusedComponent() != &form;
    s.smooth = form.smoothToggle->image;
    s.y1 = form.curveBox->y[1];
    s.open = true;
    return s;
}

// Runs `form` with `keys`, reads it 100 ms after them and then presses `closing` (0: none).
Shown runEditor(Fixture& f, CurveEditor* form, const char* keys, uint32_t closing = KEY_5,
                const std::function<void(uint32_t)>& atPause = nullptr)
{
    const uint32_t end = schedule(f.h, keys);
    Shown shown;
    const uint32_t serial = f.h.manager().formsOpened + 1;
    f.h.onPause = [&] {
        if (atPause)
            atPause(f.h.now());
        if (f.h.now() == end + 100 && Harness::openForm(serial)) {
            shown = read(*form);
            f.h.saveFrame(frameName("curveeditor"));
        }
    };
    if (closing)
        f.h.press(closing, end + 200, 40);
    f.h.run(form, ticksFor(end + 400));
    return shown;
}

}  // namespace

// Focus on opening: the type row; U: the smoothing row; UU: the curve box. E on the type row opens
// the picker (U/D move, E picks); E on the curve box selects the next point.
TEST(FunctionCurveEditor, PicksPointsAndSmoothingGoWhereTheScopeSays)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;
        int type;                // stored in flight mode 0 afterwards
        std::vector<int8_t> y0;  // flight mode 0's first y points
        bool secondChanged;      // flight mode 1 got the same curve
        bool smooth0, smooth1;
    };
    const Case cases[] = {
        {"the shown type picked: nothing changes", false, "E E", 8, {-100, 0, 100}, false, false, false},
        {"another type lays out its points", false, "E U E", 9, {-100, -50, 0, 50, 100}, false, false, false},
        {"back to the first type brings its edited points back",
         false,
         "UU E E UUUUU X X DD E U E E D E",
         8,
         {-100, 5, 100},
         false,
         false,
         false},
        {"separate: a point moved stays in the shown mode",
         false,
         "UU E E UUUUU",
         8,
         {-100, 5, 100},
         false,
         false,
         false},
        {"common: a point moved reaches every mode",
         true,
         "UU E E UUUUU",
         8,
         {-100, 5, 100},
         true,
         false,
         false},
        {"common: a pick reaches every mode",
         true,
         "E UU E",
         10,
         {-100, -67, -34, 0, 33, 66, 100},
         true,
         false,
         false},
        {"separate: smoothing only in the shown mode", false, "U E", 8, {-100, 0, 100}, false, true, false},
        {"common: smoothing in every mode", true, "U E", 8, {-100, 0, 100}, false, true, true},
        {"smoothing twice: off again", true, "U E E", 8, {-100, 0, 100}, false, false, false},
        {"y stops at 125", false, "UU E E M UUUUUUUUUUUUUU", 8, {-100, 125, 100}, false, false, false},
        {"x stops at its neighbour", false, "UU E E M 2222222222222", 8, {-100, 0, 100}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}}, 2, c.common);
        const FunctionSpec second = Fixture::settingsOf(1, 0);
        runEditor(f, new FormFunctionCurve(nullptr, 0), c.keys);
        const FunctionSpec& first = Fixture::settingsOf(0, 0);
        EXPECT_EQ(first.curveType, c.type);
        EXPECT_EQ(std::vector<int8_t>(first.pointsOut, first.pointsOut + c.y0.size()), c.y0);
        const FunctionSpec& after = Fixture::settingsOf(1, 0);
        if (c.secondChanged) {
            EXPECT_EQ(after.curveType, first.curveType);
            EXPECT_EQ(0, std::memcmp(after.pointsOut, first.pointsOut, sizeof after.pointsOut));
            EXPECT_EQ(0, std::memcmp(after.pointsIn, first.pointsIn, sizeof after.pointsIn));
        } else {
            EXPECT_EQ(after.curveType, second.curveType);
            EXPECT_EQ(0, std::memcmp(after.pointsOut, second.pointsOut, sizeof after.pointsOut));
        }
        EXPECT_EQ((first.flags & SPEC_SMOOTH_CURVE) != 0, c.smooth0);
        EXPECT_EQ((after.flags & SPEC_SMOOTH_CURVE) != 0, c.smooth1);
        if (std::string(c.keys).find('2') != std::string::npos) {
            EXPECT_EQ(first.pointsIn[1], 100);  // equal x values are allowed
        }
        EXPECT_EQ(Fixture::settingsOf(0, 1).curveType, CURVE_3_POINT);  // the other function untouched
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FunctionCurveEditor, ArrowKeysFollowTheSelectedPointAndF5ClosesAnyway)
{
    constexpr int32_t ON = SOFTKEY_ICON_ALT, OFF = SOFTKEY_IMAGE;
    struct Case {
        const char* name;
        const char* keys;
        uint32_t closing;
        bool open;  // still open after the closing key
        int selected;
        std::vector<int32_t> keyStyles;
        int8_t x0;
    };
    const Case cases[] = {
        {"no point: all four inactive", "", 0, true, -1, {OFF, OFF, OFF, OFF}, -100},
        {"first point: F1 and F2 inactive", "UU E", 0, true, 0, {OFF, OFF, ON, ON}, -100},
        {"inner point: all four", "UU E E", 0, true, 1, {ON, ON, ON, ON}, -100},
        {"last point: F1 and F2 inactive", "UU E E E", 0, true, 2, {OFF, OFF, ON, ON}, -100},
        {"F1 on the first point moves nothing", "UU E 1 1", 0, true, 0, {OFF, OFF, ON, ON}, -100},
        {"Esc with a point selected steps back only", "UU E E", KEY_ESC, true, 0, {ON, ON, ON, ON}, -100},
        {"F5 with a point selected closes", "UU E E", KEY_5, false, 1, {ON, ON, ON, ON}, -100},
        {"Esc with no point selected closes", "", KEY_ESC, false, -1, {OFF, OFF, OFF, OFF}, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Aileron"}}, 1, false);
        auto* form = new FormFunctionCurve(nullptr, 0);
        const uint32_t serial = f.h.manager().formsOpened + 1;
        const uint32_t end = schedule(f.h, c.keys);
        Shown before;
        bool openAfter = false;
        f.h.onPause = [&] {
            if (f.h.now() == end + 100)
                before = read(*form);
            if (f.h.now() == end + 400) {
                openAfter = Harness::openForm(serial) != nullptr;
                if (openAfter)
                    before.selected = form->curveBox->selected;
            }
        };
        if (c.closing)
            f.h.press(c.closing, end + 200, 40);
        f.h.press(KEY_5, end + 500, 40);
        f.h.press(KEY_5, end + 700, 40);
        f.h.run(form, ticksFor(end + 900));
        EXPECT_EQ(openAfter, c.open);
        if (c.open) {
            EXPECT_EQ(before.selected, c.selected);
        }
        EXPECT_EQ(std::vector<int32_t>(before.keys, before.keys + 4), c.keyStyles);
        EXPECT_EQ(Fixture::settingsOf(0, 0).pointsIn[0], c.x0);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FunctionCurveEditor, AKind12CurveIsShownLockedAndNeverRewritten)
{
    for (const char* keys : {"E U E", "U E", "UU E U", "D E E U"}) {
        SCOPED_TRACE(keys);
        Fixture f({{FUNC_AILERON, "Aileron"}}, 2, true);
        Fixture::setCurve(Fixture::settingsOf(0, 0), CURVE_GYRO, 33);
        const FunctionSpec before = Fixture::settingsOf(0, 0);
        auto* form = new FormFunctionCurve(nullptr, 0);
        const Shown s = runEditor(f, form, keys, KEY_ESC);
        EXPECT_EQ(s.typeIndex, -1);
        EXPECT_FALSE(s.typeFocusable);
        EXPECT_FALSE(s.boxFocusable);
        EXPECT_FALSE(s.toggleFocusable);
        EXPECT_FALSE(s.anythingFocused);
        EXPECT_TRUE(Fixture::sameSettings(before, Fixture::settingsOf(0, 0)));
        EXPECT_NE(Fixture::settingsOf(1, 0).curveType, CURVE_GYRO);
        EXPECT_EQ(Harness::top(), nullptr);  // Esc closed it
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FunctionCurveEditor, FollowsTheActiveFlightModeAndAnEarlierEditStaysInTheShownOne)
{
    Fixture f({{FUNC_AILERON, "Aileron"}}, 2, false);
    auto* form = new FormFunctionCurve(nullptr, 0);
    // Point 1 selected; Sa moves in the same pause as the Up key arrives.
    const uint32_t selected = schedule(f.h, "UU E E");
    const uint32_t edit = selected + 100;
    f.h.press(KEY_UP, edit, 40);
    int8_t shownAfter = 0;
    int selectedAfter = -2;
    f.h.onPause = [&] {
        if (f.h.now() == edit)
            Fixture::switchToSecond();
        if (f.h.now() == edit + 120) {
            shownAfter = form->curveBox->y[1];
            selectedAfter = form->curveBox->selected;
        }
    };
    f.h.press(KEY_5, edit + 300, 40);
    f.h.run(form, ticksFor(edit + 500));
    EXPECT_EQ(Fixture::settingsOf(0, 0).pointsOut[1], 1);   // the edit went into the mode shown then
    EXPECT_EQ(Fixture::settingsOf(1, 0).pointsOut[1], 10);  // the second mode's own curve ...
    EXPECT_EQ(shownAfter, 10);                              // ... is shown within 100 ms
    EXPECT_EQ(selectedAfter, 1);                            // the new curve has that point too
    EXPECT_EQ(modelAccessErrors, 0);
}

// Coarse steps belong to one spell of point editing: when a flight-mode change ends it (the new
// curve lacks the point, or is a locked kind-12 one), the next point picked moves in fine steps.
TEST(FunctionCurveEditor, AFlightModeChangeThatEndsPointEditingEndsCoarseSteps)
{
    struct Case {
        const char* name;
        CurveType second;       // the second flight mode's curve
        bool back;              // return to the first flight mode before picking again
        int mode;               // the flight mode edited afterwards
        std::vector<int8_t> y;  // its points after point 2 got one Up
    };
    const Case cases[] = {
        {"the new curve lacks the point", CURVE_3_POINT, false, 1, {-100, 11, 100}},
        {"the new curve is locked, then the first comes back", CURVE_GYRO, true, 0, {-100, -49, 0, 50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Aileron"}}, 2, false);
        FunctionSpec& first = Fixture::settingsOf(0, 0);
        first.curveType = CURVE_5_POINT;
        const int8_t five[9] = {-100, -50, 0, 50, 100};
        std::memcpy(first.pointsIn, five, sizeof five);
        std::memcpy(first.pointsOut, five, sizeof five);
        Fixture::settingsOf(1, 0).curveType = c.second;
        auto* form = new FormFunctionCurve(nullptr, 0);
        // Point 5 selected, coarse steps on; then the second flight mode comes in (and goes).
        const uint32_t coarse = schedule(f.h, "UU EEEEE M");
        bool backSent = false;
        f.h.onPause = [&] {
            if (f.h.now() >= coarse + 100 && f.h.now() < coarse + 300)
                Fixture::switchToSecond();
            if (c.back && f.h.now() >= coarse + 300 && !backSent) {
                setHostPosition(curvetest::SA, -4000);
                backSent = true;
            }
        };
        // Point 2 picked afresh (after a lock nothing has the focus: Down reaches the curve box).
        const uint32_t end = schedule(f.h, c.back ? "D E E U" : "E E U", coarse + 500);
        f.h.press(KEY_5, end + 100, 40);
        f.h.run(form, ticksFor(end + 300));
        const int8_t* y = Fixture::settingsOf(c.mode, 0).pointsOut;
        EXPECT_EQ(std::vector<int8_t>(y, y + c.y.size()), c.y);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// A gyro keeps its gains in output points 4 to 6; a 3-point curve read for it from a file is
// editable, and an edit of its points must leave the gains alone in every flight mode it reaches.
TEST(FunctionCurveEditor, AnEditKeepsThePointsPastTheCurvesOwn)
{
    for (bool common : {false, true}) {
        SCOPED_TRACE(common ? "common" : "separate");
        Fixture f({{FUNC_GYRO1, "Gyro"}}, 2, common);
        for (int mode = 0; mode < 2; mode++) {
            int8_t* gains = Fixture::settingsOf(mode, 0).pointsOut + 3;
            gains[0] = 40;
            gains[1] = 50;
            gains[2] = 60;
        }
        runEditor(f, new FormFunctionCurve(nullptr, 0), "UU E E U");
        for (int mode = 0; mode < 2; mode++) {
            const int8_t* y = Fixture::settingsOf(mode, 0).pointsOut;
            EXPECT_EQ(std::vector<int8_t>(y, y + 6),
                      (std::vector<int8_t>{-100, int8_t(mode == 0 || common ? 1 : 10), 100, 40, 50, 60}))
                << mode;
        }
    }
}

TEST(FunctionCurveEditor, TheThrottleCurveIsShownInThrottlePercentAndStoredAsItIs)
{
    for (int16_t code : {FUNC_THROTTLE, FUNC_AILERON}) {
        Fixture f({{code, "F"}}, 1, false);
        auto* form = new FormFunctionCurve(nullptr, 0);
        EXPECT_EQ((form->curveBox->flags & Curvebox::FLAG_THROTTLE) != 0, code == FUNC_THROTTLE);
        runEditor(f, form, "UU E E E");
        EXPECT_EQ(
            std::vector<int8_t>(Fixture::settingsOf(0, 0).pointsOut, Fixture::settingsOf(0, 0).pointsOut + 3),
            (std::vector<int8_t>{-100, 0, 100}));
    }
}

TEST(CurveEditorMarker, StandsAtTheInputAndTheOutputAsIfTheSwitchWereOn)
{
    struct Case {
        const char* name;
        bool mix;
        int16_t input, value, factor;  // function: delay state, output percent; mix: master, result, switch
        int16_t markerInput, markerOutput;
    };
    const Case cases[] = {
        {"function: output percent x 40", false, 2000, 50, 0, 2000, 2000},
        {"function: negative", false, -4000, -125, 0, -4000, -5000},
        {"mix: switch fully on", true, 1000, 800, 4000, 1000, 800},
        {"mix: switch half on shows the full output", true, -1000, 400, 2000, -1000, 800},
        {"mix: switch off stands on the zero line", true, 3000, 0, 0, 3000, 0},
        {"mix: a factor of 0 never divides", true, 3000, 1200, 0, 3000, 0},
        {"mix: a full result, the switch half on, stays at the top", true, 4000, 32767, 2000, 4000, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}}, 1, false);
        Model& m = config.model;
        FunctionMixDest dest;
        dest.master = FUNC_AILERON;
        dest.slave = FUNC_ELEVATOR;
        m.mixesMain.append(dest);
        m.flightModes[0].mixValues.append(FunctionMix());
        std::unique_ptr<CurveEditor> form;
        if (c.mix) {
            form.reset(new FormMixerEdit(nullptr, 0));
            FunctionMixDest& d = m.mixesMain.data[0];
            d.masterState = c.input;
            d.result = c.value;
            d.switchState = c.factor;
        } else {
            form.reset(new FormFunctionCurve(nullptr, 0));
            m.functions.data[0].delayState = c.input;
            m.functions.data[0].outputPercent = c.value;
        }
        form->timerCallback();
        Curvebox expected(Font::getFont(0));
        expected.setPoint(c.markerInput, c.markerOutput);
        EXPECT_EQ(form->curveBox->markerX, expected.markerX);
        EXPECT_EQ(form->curveBox->markerY, expected.markerY);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(MixerCurveEditor, ShowsItsConnectionAndWritesWhereItsCommonFlagSays)
{
    struct Case {
        const char* name;
        int16_t master, slave;
        bool common;
        std::string firstLine, thirdLine;
    };
    const Case cases[] = {
        {"a mix between two functions, separate", FUNC_AILERON, FUNC_ELEVATOR, false, "Aileron", "Elevator"},
        {"the butterfly master: an empty first line", FUNC_BUTTERFLY, FUNC_ELEVATOR, true, "", "Elevator"},
        {"no slave function: ...", FUNC_AILERON, FUNC_FLAP, true, "Aileron", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}}, 2, false);
        Model& m = config.model;
        FunctionMixDest dest;
        dest.master = c.master;
        dest.slave = c.slave;
        dest.flags = uint8_t(c.common ? MIXDEST_COMMON : 0);
        m.mixesMain.append(dest);
        for (int i = 0; i < 2; i++) {
            m.flightModes[i].mixValues.append(FunctionMix());
            Fixture::setCurve(m.flightModes[i].mixValues[0], CURVE_3_POINT, int8_t(10 * i));
        }
        auto* form = new FormMixerEdit(nullptr, 0);
        EXPECT_STREQ(form->title->text, "Mixer Curve");
        EXPECT_EQ(form->helpPage, 30);
        EXPECT_EQ(static_cast<Label*>(form->getComponent(0))->text.text, c.firstLine);
        EXPECT_GT(form->getComponent(0)->layoutHeight(), 0);
        EXPECT_EQ(static_cast<Label*>(form->getComponent(2))->text.text, c.thirdLine);
        // The smoothing toggle is the first row after the type rows; then a point raised.
        runEditor(f, form, "U E U E E UUU");
        const FunctionMix& first = m.flightModes[0].mixValues[0];
        const FunctionMix& second = m.flightModes[1].mixValues[0];
        EXPECT_EQ(first.smoothCurve, 1);
        EXPECT_EQ(second.smoothCurve, c.common ? 1 : 0);
        EXPECT_EQ(first.pointsOut[1], 3);
        EXPECT_EQ(second.pointsOut[1], c.common ? 3 : 10);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(MixerCurveEditor, AKind12MixCurveIsLockedAndNeverRewritten)
{
    Fixture f({{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}}, 1, false);
    FunctionMixDest dest;
    dest.master = FUNC_AILERON;
    dest.slave = FUNC_ELEVATOR;
    config.model.mixesMain.append(dest);
    config.model.flightModes[0].mixValues.append(FunctionMix());
    FunctionMix& mix = config.model.flightModes[0].mixValues[0];
    Fixture::setCurve(mix, CURVE_GYRO, 40);
    const FunctionMix before = mix;
    const Shown s = runEditor(f, new FormMixerEdit(nullptr, 0), "E U E U E");
    EXPECT_EQ(s.typeIndex, -1);
    EXPECT_FALSE(s.boxFocusable);
    EXPECT_FALSE(s.anythingFocused);
    EXPECT_TRUE(Fixture::sameMix(before, config.model.flightModes[0].mixValues[0]));
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(CurveEditor, AFunctionOrMixTheModelLacksGetsNothingWritten)
{
    for (bool mix : {false, true}) {
        SCOPED_TRACE(mix ? "mix 3 of none" : "function 5 of 2");
        Fixture f({{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}}, 1, false);
        config.model.flightModes[0].mixValues.append(FunctionMix());
        const FlightMode before = config.model.flightModes[0];
        CurveEditor* form = mix ? static_cast<CurveEditor*>(new FormMixerEdit(nullptr, 3))
                                : static_cast<CurveEditor*>(new FormFunctionCurve(nullptr, 5));
        runEditor(f, form, "U E UU E E UUU E U E");
        const FlightMode& after = config.model.flightModes[0];
        for (int i = 0; i < 2; i++)
            EXPECT_TRUE(Fixture::sameSettings(before.functionSpecs.data[i], after.functionSpecs.data[i]));
        EXPECT_TRUE(Fixture::sameMix(before.mixValues.data[0], after.mixValues.data[0]));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formfunctioncurve
