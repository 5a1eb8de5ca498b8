// "Gyro Settings" and "Governor Settings" in the harness over helicopters built in the test with
// two flight modes (the second switched by Sa): the blocks per present function, the position a
// control selects at its thresholds, an edit written into one or every flight mode by the scope
// flag, the scope made global with Yes and No (only the function's own values travel), the
// governor's stored and shown values at the box limits, bytes the boxes cannot show kept through
// an edit of another box, short setting lists, the drawn outputs.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formgovernor.h"
#include "forms/formgyro2.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/inputviewbox.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formgyro2 {

using formharness::Harness;

namespace {

constexpr int SA = 8;
constexpr int SLIDER = 5;  // the gyros' position control

int8_t* points(int mode, int function)
{
    return config.model.flightModes[mode].functionSpecs.data[function].pointsOut;
}

// A helicopter with the given gyro/governor functions (labels "G<code>"), the first one's control
// proportional on SLIDER, and a second flight mode on Sa; every position value differs by flight
// mode, position and function.
struct Fixture {
    Harness h;

    explicit Fixture(std::initializer_list<int16_t> codes, bool global = false)
    {
        Model& m = config.model;
        m.modelType = MODEL_HELI;
        bool first = true;
        for (int16_t code : codes) {
            ModelFunction f;
            f.code = code;
            f.label.assign(("G" + std::to_string(code)).c_str());
            if (first)
                f.control = proportionalControl(SLIDER);
            first = false;
            m.addFunction(f);
        }
        setHostPosition(SLIDER, 0);
        setControl(SLIDER, 0);
        addFlightModeOnSwitch(m, SA);
        for (int fm = 0; fm < 2; fm++)
            for (unsigned i = 0; i < m.functions.count; i++)
                for (int b = 0; b < 6; b++)
                    points(fm, int(i))[b] = int8_t(10 * fm + b + 20 * int(i));
        m.gyroFlags = global ? uint8_t(m.gyroFlags | GYRO_G_GYRO | GYRO_G_GYRO2 | GYRO_G_GOVERNOR)
                             : uint8_t(m.gyroFlags & ~(GYRO_G_GYRO | GYRO_G_GYRO2 | GYRO_G_GOVERNOR));
        m.commonFlags
            = global ? uint8_t(m.commonFlags | COMMON_G_GYRO3) : uint8_t(m.commonFlags & ~COMMON_G_GYRO3);
        modelAccessErrors = 0;
    }
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    static int index(int16_t code) { return config.model.getFunctionIndexById(code); }
};

int rows(Form& form)
{
    return int(form.children.count);
}

}  // namespace

TEST(GyroSettings, OneBlockPerPresentGyroLabelledAfterItsFunction)
{
    struct Case {
        const char* name;
        std::initializer_list<int16_t> codes;
        int rows;  // two per block, a line before the second and third
        const char* lastLabel;
    };
    const Case cases[] = {
        {"none", {FUNC_THROTTLE}, 0, nullptr},
        {"gyros 12 and 34", {FUNC_GYRO1, FUNC_GYRO3}, 5, "[G34]"},
        {"all three", {FUNC_GYRO1, FUNC_GYRO2, FUNC_GYRO3}, 8, "[G34]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.codes);
        auto* form = new FormGyro2();
        QImage shown;
        playAndProbe(f.h, form, "", [&] { shown = f.h.frame(); });
        EXPECT_EQ(rows(*form), c.rows);
        EXPECT_TRUE(screentext::showsTitle(shown, MSG_GYRO_SETTINGS));
        if (c.lastLabel) {
            EXPECT_TRUE(screentext::showsText(shown, c.lastLabel));
            EXPECT_TRUE(screentext::showsText(shown, "(   0)"));
        }
        EXPECT_FALSE(form->blocks[1].present && c.rows == 5);
    }
}

TEST(GyroSettings, TheControlSelectsThePositionAtItsThresholds)
{
    struct Case {
        int16_t value;
        bool control;
        int position;  // 0-based
    };
    const Case cases[]
        = {{-1501, true, 0}, {-1500, true, 1}, {1500, true, 1}, {1501, true, 2}, {-4000, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.control ? "" : " without control"));
        Fixture f({FUNC_GYRO1});
        if (!c.control)
            config.model.functions.data[0].control = SwitchItem(true, true);
        setControl(SLIDER, c.value);
        config.model.flightModes[0].gyroControls[c.position] = controlSwitch(SA + 1, 4000);
        FormGyro2 form;
        const std::string label = std::string("Position ") + std::to_string(c.position + 1);
        EXPECT_EQ(std::string(form.blocks[0].positionLabel->text.text), label);
        EXPECT_EQ(form.blocks[0].valueBox->value, points(0, 0)[c.position]);
        EXPECT_EQ(form.blocks[0].rangeBox->value, points(0, 0)[3 + c.position]);
        EXPECT_EQ(form.blocks[0].controlBox->item.controlIndex, SA + 1);
        EXPECT_EQ(form.blocks[0].bar->value, c.control ? c.value : 0);
    }
}

TEST(GyroSettings, AnEditGoesToTheShownFlightModeOrToAllWhenGlobal)
{
    for (bool global : {false, true}) {
        SCOPED_TRACE(global ? "global" : "per flight mode");
        Fixture f({FUNC_GYRO1, FUNC_GYRO2}, global);
        setHostPosition(SA, 4000);
        config.model.actualFlightMode = 1;
        // The first gain +2 in flight mode 1 (position 2 shown: bytes 1 and 4).
        f.h.run(new FormGyro2(), ticksFor(schedule(f.h, "E E UU E X")));
        EXPECT_EQ(points(1, 0)[1], 11 + 2);
        EXPECT_EQ(points(0, 0)[1], global ? 13 : 1);
        EXPECT_EQ(points(0, 0)[4], global ? 14 : 4);  // the range box is written with it
        // Every box is written back: the second gyro's shows flight mode 1's value.
        EXPECT_EQ(points(0, 1)[1], global ? 31 : 21);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(GyroSettings, TheBoxesFollowTheActiveFlightModeAndThePosition)
{
    Fixture f({FUNC_GYRO1});
    auto* form = new FormGyro2();
    int shown[3] = {-1, -1, -1};
    f.h.onPause = [&] {
        if (f.h.now() == 200)
            shown[0] = form->blocks[0].valueBox->value;
        if (f.h.now() == 300)
            setHostPosition(SA, 4000);
        if (f.h.now() == 500)
            shown[1] = form->blocks[0].valueBox->value;
        if (f.h.now() == 520) {
            setHostPosition(SLIDER, 4000);
            setControl(SLIDER, 4000);
        }
        if (f.h.now() == 700)
            shown[2] = form->blocks[0].valueBox->value;
    };
    f.h.run(form, ticksFor(800));
    EXPECT_EQ(shown[0], 1);   // flight mode 0, position 2
    EXPECT_EQ(shown[1], 11);  // flight mode 1
    EXPECT_EQ(shown[2], 12);  // position 3
}

TEST(GyroSettings, GoingGlobalAsksAndCopiesOnlyThatGyrosValuesAndControls)
{
    struct Case {
        const char* name;
        bool global;
        const char* keys;  // into the value row, to the scope button, Enter, the answer
        bool globalAfter, copied;
    };
    const Case cases[] = {
        {"Yes copies", false, "E UUU E 5", true, true},
        {"No keeps", false, "E UUU E 1", false, false},
        {"global -> single asks nothing", true, "E UUU E", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({FUNC_GYRO1, FUNC_GYRO2}, c.global);
        Model& m = config.model;
        m.flightModes[0].gyroControls[2] = controlSwitch(SA + 2, 4000);
        m.flightModes[0].gyroControls[3] = controlSwitch(SA + 3, 4000);
        auto* form = new FormGyro2();
        const Image* image = nullptr;
        playAndProbe(f.h, form, c.keys, [&] { image = form->blocks[0].globalButton->image; });
        EXPECT_EQ((m.gyroFlags & GYRO_G_GYRO) != 0, c.globalAfter);
        EXPECT_EQ(image, c.globalAfter ? &Images::Global : &Images::Single);
        EXPECT_EQ(points(1, 0)[5], c.copied ? 5 : 15);
        EXPECT_EQ(m.flightModes[1].gyroControls[2].controlIndex, c.copied ? SA + 2 : NO_CONTROL_INDEX);
        // The second gyro keeps its own values and controls.
        EXPECT_EQ(points(1, 1)[0], 30);
        EXPECT_EQ(m.flightModes[1].gyroControls[3].controlIndex, NO_CONTROL_INDEX);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(GyroSettings, AShortSettingListIsLengthenedWhenWrittenAndKeepsTheBoxesWhenRead)
{
    Fixture f({FUNC_GYRO1, FUNC_GYRO3});
    const int gyro3 = Fixture::index(FUNC_GYRO3);
    Vector<FunctionSpec>& specs = config.model.flightModes[0].functionSpecs;
    specs.count = unsigned(gyro3);  // flight mode 0 lacks the second gyro's setting
    auto* form = new FormGyro2();
    int before = -1;
    // The second block's gain +1.
    playAndProbe(f.h, form, "UUU E E U E", [&] { before = form->blocks[2].valueBox->value; });
    ASSERT_EQ(specs.count, unsigned(gyro3 + 1));
    EXPECT_EQ(specs.data[gyro3].functionId, FUNC_GYRO3);  // so the file keeps it
    EXPECT_EQ(specs.data[gyro3].pointsOut[1], 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(GovernorSettings, StoredAndShownValuesConvertAtTheBoxLimits)
{
    struct Case {
        const char* name;
        int box;  // 0 value, 1 range
        int shown;
        int8_t stored;
    };
    const Case cases[] = {
        {"value -10", 0, -10, -120}, {"value 110", 0, 110, 120}, {"value 50", 0, 50, 0},
        {"range -50", 1, -50, -100}, {"range 50", 1, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({FUNC_GOVERNOR});
        points(0, 0)[1 + 3 * c.box] = 40;  // shown as none of the cases: each is an edit
        auto* form = new FormGovernor();
        Intbox32* box = c.box == 0 ? form->blocks[0].valueBox : form->blocks[0].rangeBox;
        f.h.onPause = [&] {
            if (f.h.now() == 200) {
                box->setValue(c.shown, false);
                form->selectedIndexChanged(box);
            }
        };
        f.h.run(form, ticksFor(300));
        EXPECT_EQ(points(0, 0)[1 + 3 * c.box], c.stored);
    }
    // Shown truncated towards zero.
    const Case read[]
        = {{"121", 0, 110, 121}, {"-121", 0, -10, -121}, {"range 1", 1, 0, 1}, {"range -3", 1, -1, -3}};
    for (const Case& c : read) {
        SCOPED_TRACE(c.name);
        Fixture f({FUNC_GOVERNOR});
        points(0, 0)[1 + 3 * c.box] = c.stored;
        FormGovernor form;
        EXPECT_EQ((c.box == 0 ? form.blocks[0].valueBox : form.blocks[0].rangeBox)->value, c.shown);
    }
}

TEST(GyroSettings, AnEditKeepsTheBytesOfTheBoxesItDidNotChange)
{
    // Bytes the screen cannot show exactly (an odd governor byte, a gain past the box's limits, as a
    // model file may hold them) stay as they are when the other box of the same position is edited.
    struct Case {
        const char* name;
        int16_t code;
        const char* keys;  // edits the value box (E E U E) or the range box (E UU E U E)
        int keptByte, edited, editedStored, kept;
    };
    const Case cases[] = {
        {"governor value -113, range edited", FUNC_GOVERNOR, "E UU E U E X", 1, 4, 6, -113},  // 2% -> 3%
        {"governor range 7, value edited", FUNC_GOVERNOR, "E E U E X", 4, 1, 2, 7},           // 50% -> 51%
        {"gyro gain 120, range edited", FUNC_GYRO1, "E UU E U E X", 1, 4, 5, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({c.code});
        points(0, 0)[1] = 0;  // position 2: value byte 1, range byte 4
        points(0, 0)[4] = 4;
        points(0, 0)[c.keptByte] = c.kept;
        f.h.run(c.code == FUNC_GOVERNOR ? static_cast<Form*>(new FormGovernor()) : new FormGyro2(),
                ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ(int(points(0, 0)[c.keptByte]), c.kept);
        EXPECT_EQ(int(points(0, 0)[c.edited]), c.editedStored);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(GovernorSettings, GoingGlobalCopiesTheGovernorControlsOnly)
{
    Fixture f({FUNC_GYRO1, FUNC_GOVERNOR});
    Model& m = config.model;
    for (int p = 0; p < 3; p++)
        m.flightModes[0].governorControls[p] = controlSwitch(SA + 1 + p, 4000);
    m.flightModes[0].gyroControls[0] = controlSwitch(SA + 1, 4000);
    const int governor = Fixture::index(FUNC_GOVERNOR);
    f.h.run(new FormGovernor(), ticksFor(schedule(f.h, "E UUU E 5 X")));
    EXPECT_NE(m.gyroFlags & GYRO_G_GOVERNOR, 0);
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(m.flightModes[1].governorControls[p].controlIndex, SA + 1 + p);
    EXPECT_EQ(points(1, governor)[0], points(0, governor)[0]);
    EXPECT_EQ(m.flightModes[1].gyroControls[0].controlIndex, NO_CONTROL_INDEX);
    EXPECT_EQ(points(1, Fixture::index(FUNC_GYRO1))[0], 10);
}

TEST(GovernorSettings, WithoutAGovernorFunctionTheScreenShowsNoRows)
{
    Fixture f({FUNC_GYRO1});
    auto* form = new FormGovernor();
    QImage shown;
    playAndProbe(f.h, form, "", [&] { shown = f.h.frame(); });
    EXPECT_EQ(rows(*form), 0);
    EXPECT_TRUE(screentext::showsTitle(shown, MSG_GOVERNOR_SETTINGS));
    EXPECT_FALSE(screentext::showsText(shown, "Position"));
}

TEST(GyroSettings, AShortMenuPressAsksForTheGyroHelpPage)
{
    for (Form* (*make)(void*) : {FormGyro2::instance, FormGovernor::instance}) {
        Fixture f({FUNC_GYRO1, FUNC_GOVERNOR});
        formharness::tap(f.h, 100, {KEY_MENU});
        formharness::tap(f.h, 500, {KEY_ESC});
        f.h.run(make(nullptr), 60);
        EXPECT_EQ(formharness::helpPageAsked(), 32);
    }
}

}  // namespace test_formgyro2
