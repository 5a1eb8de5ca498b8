// "Throttle Limit (Heli)" in the harness over helicopters built in the test with two flight modes
// (the second switched by Sa): the screen of other model types, the defaults of a never-set range
// stored on the first edit, the scope "G-THRLim" (separate, common, Yes, No, Esc), the butterfly
// block that shares the limiter's storage, and the bar graph's pixels for several ranges and
// outputs beyond 100 %.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formthrottlelimit.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formthrottlelimit {

using formharness::Harness;
using testgui::rgb;

namespace {

constexpr int SA = 8;

struct Fixture {
    Harness h;

    explicit Fixture(int32_t type = MODEL_HELI, bool common = false)
    {
        Model& m = config.model;
        m.modelType = type;
        addFlightModeOnSwitch(m, SA);
        for (FlightMode* fm : {&m.flightModes[0], &m.flightModes[1]}) {
            fm->thrLim.rangeP = 0;  // never set
            fm->thrLim.rangeN = 0;
            fm->thrLim.delayP = 0;
            fm->thrLim.delayN = 0;
            fm->thrLim.expo = 0;
        }
        m.flightModes[1].thrLim.expo = -7;  // tells the second flight mode apart
        m.commonFlags = uint8_t(common ? m.commonFlags | COMMON_G_THRLIM : m.commonFlags & ~COMMON_G_THRLIM);
        modelAccessErrors = 0;
    }
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    static const FlightMode& mode(int i) { return config.model.flightModes[i]; }
};

}  // namespace

TEST(ThrottleLimit, OnlyAHelicopterShowsTheScreen)
{
    for (int32_t type : {int32_t(MODEL_AERO), int32_t(MODEL_GENERAL), int32_t(MODEL_COPTER), int32_t(9)}) {
        SCOPED_TRACE("type " + std::to_string(type));
        Fixture f(type);
        const Model before(config.model);
        auto* form = new FormThrottleLimit();
        f.h.run(form, 20);
        EXPECT_EQ(Harness::topSerial(), 0u);  // closed before any key
        EXPECT_EQ(config.model.flightModes[0].thrLim.rangeP, before.flightModes[0].thrLim.rangeP);
    }
    Fixture f;
    auto* form = new FormThrottleLimit();
    uint32_t open = 0;
    f.h.onPause = [&] { open = Harness::topSerial(); };
    f.h.run(form, 20);
    EXPECT_NE(open, 0u);
}

TEST(ThrottleLimit, EditsStoreEveryShownValueIntoTheFlightModesOfTheScope)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;
        int expo0, expo1;  // after
        int rangeP1;       // flight mode 1's positive range after
    };
    const Case cases[] = {
        // Expo +2: the shown defaults 120 and 100 are stored with it.
        {"separate: only the shown flight mode", false, "UU E UU E 5", 2, -7, 0},
        {"common: every flight mode", true, "UU E UU E 5", 2, 2, 120},
        {"Esc in the box restores and stores the value before", false, "UU E UU X 5", 0, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(MODEL_HELI, c.common);
        auto* form = new FormThrottleLimit();
        EXPECT_EQ(form->rangePBox->value, 120);
        EXPECT_EQ(form->rangeNBox->value, 100);
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ(Fixture::mode(0).thrLim.expo, c.expo0);
        EXPECT_EQ(Fixture::mode(1).thrLim.expo, c.expo1);
        EXPECT_EQ(Fixture::mode(0).thrLim.rangeP, 120);
        EXPECT_EQ(Fixture::mode(0).thrLim.rangeN, 100);
        EXPECT_EQ(Fixture::mode(1).thrLim.rangeP, c.rangeP1);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(ThrottleLimit, ScopeChangesAskBeforeCommonAndCopyTheStoredValues)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;  // into the control row (focused first), the scope button, Enter, the answer
        bool commonAfter;
        int expo1;
    };
    const Case cases[] = {
        {"separate -> common, Yes", false, "E U E 5 5", true, 3},
        {"separate -> common, No", false, "E U E 1 5", false, -7},
        {"separate -> common, Esc", false, "E U E X X 5", false, -7},
        {"common -> separate asks nothing", true, "E U E 5", false, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(MODEL_HELI, c.common);
        config.model.flightModes[0].thrLim.expo = 3;
        config.model.flightModes[0].thrLim.rangeP = 0;  // never set: stays 0 in every copy
        config.model.flightModes[0].brakeOffset = 44;   // the butterfly's, untouched
        config.model.flightModes[1].brakeOffset = 11;
        auto* form = new FormThrottleLimit();
        const Image* image = nullptr;
        f.h.onPause = [&] {
            if (Harness::topSerial() == form->openSerial)
                image = form->scopeButton->image;
        };
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ((config.model.commonFlags & COMMON_G_THRLIM) != 0, c.commonAfter);
        EXPECT_EQ(image, c.commonAfter ? &Images::Global : &Images::Single);
        EXPECT_EQ(Fixture::mode(1).thrLim.expo, c.expo1);
        EXPECT_EQ(Fixture::mode(1).thrLim.rangeP, 0);
        EXPECT_EQ(Fixture::mode(1).brakeOffset, 11);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(ThrottleLimit, BarGraphFollowsTheRangesAndTheLiveOutput)
{
    constexpr int W = 460, H = 343, X = 10, Y = 82;
    struct Case {
        int rangeN, rangeP;
        int16_t output, control;
    };
    const Case cases[] = {
        {100, 120, 0, 0},       {1, 1, -4000, -4000},  {150, 150, 4000, 4000},
        {100, 100, 6000, 2000}, {60, 30, -1234, 3999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rangeN) + "/" + std::to_string(c.rangeP) + " at "
                     + std::to_string(c.output));
        Fixture f;
        auto* form = new FormThrottleLimit();
        form->rangeNBox->value = c.rangeN;
        form->rangePBox->value = c.rangeP;
        form->throttleOutput = c.output;
        form->throttleControl = c.control;
        const QImage frame = Harness::printInto(*form, X, Y, W, H);
        auto at = [&](int x, int y) { return frame.pixel(X + x, Y + y) & 0xFFFFFF; };
        const uint32_t text = rgb(GetColor(COLOR_TEXT));
        const uint32_t fill = rgb(GetColor(COLOR_EDIT));
        // The range lines and the stem between them, truncated toward zero.
        const int yN = 145 + c.rangeN * 190 / 200;
        const int yP = 145 - c.rangeP * 190 / 200;
        EXPECT_EQ(at(W - 55, yN), text);
        EXPECT_EQ(at(W - 16, yP), text);
        EXPECT_EQ(at(W - 75, 10), text);  // the separator
        // The bar's fill: down from 50 + h, none above.
        const int h = 95 - c.output * 190 / 8000;
        for (int y = 51; y < 240; y++) {
            const bool filled = y >= 50 + h;
            EXPECT_EQ(at(W - 35, y) == fill, filled) << "y " << y;
        }
        if (h < 0) {
            EXPECT_EQ(at(W - 35, 50 + h), fill);  // beyond 100 %: above the bar
        }
        // The arrow's vertical centre.
        const int arrowY = 145 - c.control * 190 / 8000;
        EXPECT_GT(Harness::differing(frame, X + W - 20, Y + arrowY - 2, 12, 4, rgb(GetColor(COLOR_PANEL))),
                  0);
        delete form;
    }
}

}  // namespace test_formthrottlelimit
