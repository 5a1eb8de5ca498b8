// "Tuning" of the butterfly in the harness over aeroplanes built in the test: the five values
// stored together into the flight modes of the scope, "Apply" by the active flight mode's
// adjustment, and the column names. Keys go through the form manager.

#include "forms/formairbrtuning.h"
#include "gui/intbox32.h"
#include "keyschedule.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "symsetmodel.h"

#include <gtest/gtest.h>

#include <array>

namespace test_formairbrtuning {

using formharness::Harness;
using symset::AeroModel;

namespace {

constexpr int P1 = 0;
constexpr int WING = 5;

using Amounts = std::array<int, 4>;  // as the flight mode keeps them: differential, aileron, flap, elevator

Amounts amounts(int mode)
{
    const int8_t* a = AeroModel::mode(mode).brakeAdjust;
    return {a[0], a[1], a[2], a[3]};
}

void setAmounts(int mode, const Amounts& a)
{
    for (int i = 0; i < 4; i++)
        AeroModel::mode(mode).brakeAdjust[i] = int8_t(a[size_t(i)]);
}

}  // namespace

TEST(FormAirbrTuning, AnEditStoresAllFiveIntoTheFlightModesOfTheScope)
{
    struct Case {
        const char* name;
        bool common;
        Amounts mode0, mode1;
        bool control1;  // flight mode 1 has the shown control afterwards
    };
    // The elevator amount +3: the last row's third box. Flight mode 0 (shown) starts at 1/2/3/4
    // with P1, flight mode 1 at 5/6/7/8 without a control.
    const Case cases[] = {
        {"separate: the shown flight mode", false, {1, 2, 3, 7}, {5, 6, 7, 8}, false},
        {"common: every flight mode takes all five", true, {1, 2, 3, 7}, {1, 2, 3, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING, 1);
        Model& m = config.model;
        m.commonFlags
            = uint8_t(c.common ? m.commonFlags | COMMON_G_ABRAKE : m.commonFlags & ~COMMON_G_ABRAKE);
        setAmounts(0, {1, 2, 3, 4});
        setAmounts(1, {5, 6, 7, 8});
        AeroModel::mode(0).brakeAdjustSwitch = proportionalControl(P1);
        auto* form = new FormAirbrTuning(nullptr);
        f.h.run(form, ticksFor(schedule(f.h, "UU E U U E UUU E 5")));
        EXPECT_EQ(amounts(0), c.mode0);
        EXPECT_EQ(amounts(1), c.mode1);
        EXPECT_EQ(AeroModel::mode(1).brakeAdjustSwitch.isAssigned(), c.control1);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FormAirbrTuning, ApplyIsOfferedByTheActiveAdjustmentAndClearsTheAmounts)
{
    struct Case {
        const char* name;
        bool assigned;
        int16_t position;
        Amounts before;
        int styleBefore;
        int16_t aileronAfter;
        Amounts after;
    };
    // Aileron entries 40/50; P1 at `position`.
    const Case cases[] = {
        {"every amount 0: greyed, nothing", true, 4000, {0, 0, 0, 0}, SOFTKEY_TEXT, 40, {0, 0, 0, 0}},
        {"no control: greyed, nothing", false, 4000, {0, 20, 0, 0}, SOFTKEY_TEXT, 40, {0, 20, 0, 0}},
        {"control at 0: greyed, nothing", true, 0, {0, 20, 0, 0}, SOFTKEY_TEXT, 40, {0, 20, 0, 0}},
        {"deflected: folded and cleared", true, 4000, {0, 20, 0, 0}, SOFTKEY_TEXT_ALT, 60, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING, 1);
        config.control.items[P1].type = CONTROL_PROPORTIONAL;
        setHostPosition(P1, c.position);
        AeroModel::mode(0).brakeMix[0] = 40;
        AeroModel::mode(0).brakeMix[1] = 50;
        AeroModel::mode(0).brakeAdjustSwitch = c.assigned ? proportionalControl(P1) : SwitchItem(true, false);
        setAmounts(0, c.before);
        auto* form = new FormAirbrTuning(nullptr);
        int styleBefore = -1, styleAfter = -1, shownAileron = -1;
        QImage frame;
        f.h.onPause = [&] {
            if (f.h.now() == 200) {
                styleBefore = form->softButtons[2].type;
                frame = f.h.frame();
            }
            if (f.h.now() == 400) {
                styleAfter = form->softButtons[2].type;
                shownAileron = form->ailAdjustBox->value;
            }
        };
        schedule(f.h, "3", 300);
        f.h.run(form, ticksFor(schedule(f.h, "5", 500)));
        EXPECT_EQ(styleBefore, c.styleBefore);
        EXPECT_EQ(styleAfter, SOFTKEY_TEXT);  // after "Apply" there is nothing (left) to apply
        EXPECT_EQ(shownAileron, c.after[1]);
        EXPECT_EQ(AeroModel::mode(0).brakeMix[0], c.aileronAfter);
        EXPECT_EQ(AeroModel::mode(0).brakeMix[1], c.aileronAfter + 10);
        EXPECT_EQ(amounts(0), c.after);
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_TUNING));
        // No flap function in the model: its column takes the generic name.
        EXPECT_TRUE(screentext::showsText(frame, MSG_FLAPS, screentext::FORM_BODY));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formairbrtuning
