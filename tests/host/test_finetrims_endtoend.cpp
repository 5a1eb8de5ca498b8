// Digital trims, butterfly and throttle limit end to end through orva-hostdriver on emulated time.
//
// An aeroplane with two ailerons (channels 1, 2), two flaps (3, 4) and a butterfly mix: through
// Menu, Fine Tuning, Digital Trim the aileron trim's step goes from 2 to 10 on page 2, and the
// trim-up button then moves channel 1 and leaves the flaps. Through Butterfly the control becomes
// P5 through the switch-source picker, with delays of 1.0 s: moving P5 moves the aileron and flap
// channels, half-way a quarter of the delay after the control moved. After power-off the kept model file
// equals the placed one except in "DigiTrim" and the butterfly's keys.
//
// A helicopter with its throttle on channel 1: Throttle Limit, limiter control P5 through the
// picker and a positive range of 50 %, the bar graph drawn; the throttle channel follows its
// slider up to the limit with the limiter open and stays at idle with it closed. After power-off
// only the limiter keys changed.
//
// Reviewers rerun each by hand with the script of aeroScript() or heliScript() over a seed made by
// seedAero or seedHeli.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace test_finetrims_endtoend {

namespace {

using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;

bool seedAero(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        m.wingType = 4;  // two ailerons, two flaps
        for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR, FUNC_FLAP}) {
            ModelFunction f;
            f.code = code;
            m.addFunction(f);
        }
        const int16_t servos[4] = {257, 258, 261, 262};
        for (int i = 0; i < m.servos.count; i++)
            m.servos.data[i].servoCode = i < 4 ? servos[i] : int16_t(0);
        FlightMode& fm = m.flightModes[0];
        fm.trims[0] = TrimParams();
        fm.trims[0].function = FUNC_AILERON;
        fm.trims[0].step = 2;
        for (int i : {0, 1})
            fm.brakeMix[i] = -60;  // ailerons up
        for (int i : {4, 5})
            fm.brakeMix[i] = 80;  // flaps down
    });
}

bool seedHeli(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_HELI;
        ModelFunction f;
        f.code = FUNC_THROTTLE;
        f.control = SwitchItem(true, false);
        // P3: the window's chan3Slider is control 3 (control 2, chan4Slider, is P4).
        f.control.setProportionalFunc(3, 4);
        m.addFunction(f);
        for (int i = 0; i < m.servos.count; i++)
            m.servos.data[i].servoCode = i == 0 ? int16_t(271) : int16_t(0);
    });
}

using driverrun::openFineTuning;

QString aeroScript()
{
    return driverrun::pastStartUp() + "slider chan5Slider -4096; wait 300; " + openFineTuning(1)
        + png("digitrim")
        // Page 2, trim 1: into the row, the step box, +8.
        + key("2") + png("page2") + key("Enter") + key("Up") + key("Enter") + key("Up", 8) + key("Enter")
        + key("Esc") + key("1") + outputs("untrimmed") + "button pushButton_13 60; wait 500; "
        + outputs("trimmed") + png("trimmed")
        + key("5")
        // Butterfly: Digital Trim, Flight Mode Trim, Dual Rate, Curves, Differential, Butterfly.
        + key("Up", 5) + key("Enter")
        + png("butterfly")
        // Into the control row (focused first): the picker on the switch box, P5 moved, Ok.
        + key("Enter") + key("Enter") + png("picker") + "slider chan5Slider 4096; wait 300; "
        + "slider chan5Slider -4096; wait 300; "
        + key("5")
        // Both delays: 1.0 s.
        + key("Up", 2) + key("Enter") + key("Up", 10) + key("Enter") + key("Up") + key("Enter")
        + key("Up", 10) + key("Enter") + png("butterflyset") + key("Esc") + key("5") + "wait 500; "
        + outputs("brakeoff") + "slider chan5Slider 4096; wait 250; " + outputs("brakemid") + "wait 1750; "
        + outputs("brakeon") + "slider chan5Slider -4096; wait 300; " + driverrun::powerOffSaving();
}

// The throttle slider from idle to full in five steps, the outputs saved at each as
// "<name>0".."<name>4".
const int SWEEP_STEPS = 5;
QString throttleSweep(const char* name)
{
    QString script;
    for (int i = 0; i < SWEEP_STEPS; i++) {
        const std::string file = name + std::to_string(i);
        script += QStringLiteral("slider chan3Slider %1; wait 300; ").arg(-4096 + i * 2048)
            + outputs(file.c_str());
    }
    return script;
}

QString heliScript()
{
    // Fine Tuning of a helicopter: Flight Modes, Digital Trim, Flight Mode Trim, Dual Rate, Curves,
    // Gyro, Throttle Limit.
    return driverrun::pastStartUp()
        + "slider chan5Slider -4096; wait 300; slider chan3Slider 4096; wait 300; " + outputs("free")
        + openFineTuning(6, true)
        + png("throttlelimit")
        // Into the control row (focused first): the picker, P5 moved, Ok.
        + key("Enter") + key("Enter") + png("heli_picker") + "slider chan5Slider 4096; wait 300; "
        + "slider chan5Slider -4096; wait 300; " + key("5")
        + key("Esc")
        // The values row: the positive range 120 -> 50.
        + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Down", 70) + key("Enter") + key("Esc")
        + png("limited") + "slider chan5Slider 4096; wait 1000; " + throttleSweep("open")
        + "slider chan5Slider -4096; wait 1000; " + throttleSweep("closed") + key("5")
        + driverrun::powerOffSaving();
}

}  // namespace

TEST(FineTrimsEndToEnd, DigitalTrimStepAndButterflyDelayThroughTheMenus)
{
    DriverRun run("en", nullptr, aeroScript(), seedAero);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[]
        = {"digitrim.png", "page2.png", "trimmed.png", "butterfly.png", "picker.png", "butterflyset.png"};
    run.keepForReview("finetrims", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    const QRect content(0, 40, 480, 440);
    EXPECT_GT(differing(run.frame("digitrim.png"), run.frame("page2.png"), content), 100);
    EXPECT_GT(differing(run.frame("digitrim.png"), run.frame("butterfly.png"), content), 100);

    // One trim step moves channel 1 and leaves the flaps.
    const std::vector<int> untrimmed = readOutputs(run, "untrimmed");
    const std::vector<int> trimmed = readOutputs(run, "trimmed");
    ASSERT_GE(untrimmed.size(), 4u);
    ASSERT_EQ(untrimmed.size(), trimmed.size());
    EXPECT_NE(trimmed[0], untrimmed[0]);
    for (size_t i = 2; i < trimmed.size(); i++)
        EXPECT_EQ(trimmed[i], untrimmed[i]) << "channel " << i + 1;

    // The brake control moves ailerons and flaps. The delay is the time for the control's whole
    // travel; the brake only uses its upper half, so it is full after half the delay and about
    // half-way after a quarter of it.
    const std::vector<int> off = readOutputs(run, "brakeoff");
    const std::vector<int> mid = readOutputs(run, "brakemid");
    const std::vector<int> on = readOutputs(run, "brakeon");
    SCOPED_TRACE("off " + ::testing::PrintToString(off) + " mid " + ::testing::PrintToString(mid) + " on "
                 + ::testing::PrintToString(on));
    ASSERT_EQ(off.size(), on.size());
    ASSERT_EQ(mid.size(), on.size());
    for (size_t i = 0; i < 4; i++) {
        EXPECT_GT(std::abs(on[i] - off[i]), 200) << "channel " << i + 1;
        const double share = double(mid[i] - off[i]) / (on[i] - off[i]);
        EXPECT_GT(share, 0.25) << "channel " << i + 1;
        EXPECT_LT(share, 0.75) << "channel " << i + 1;
    }

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Flight-Modes/Data/0/DigiTrim/0", "Flight-Modes/Data/0/BrakeSw",
                                    "Flight-Modes/Data/0/BkDelayP", "Flight-Modes/Data/0/BkDelayN",
                                    "Common/Model-Time2"});
    EXPECT_TRUE(kept.contains("\"BkDelayP\":10"));
}

TEST(FineTrimsEndToEnd, ThrottleLimitHoldsTheThrottleChannel)
{
    DriverRun run("en", nullptr, heliScript(), seedHeli);
    const QByteArray placed = driverrun::placedModel(run);
    run.keepForReview("throttlelimit", {"throttlelimit.png", "heli_picker.png", "limited.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : {"throttlelimit.png", "heli_picker.png", "limited.png"})
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    EXPECT_GT(differing(run.frame("throttlelimit.png"), run.frame("limited.png"), QRect(0, 40, 480, 440)),
              100);

    // Channel 1 is the throttle. With the limiter open it follows the slider up to the limit of
    // 50 % and stays there; closed, it stays at idle wherever the slider is.
    const std::vector<int> free = readOutputs(run, "free");
    std::vector<int> open, closed;
    for (int i = 0; i < SWEEP_STEPS; i++) {
        const std::vector<int> o = readOutputs(run, "open" + std::to_string(i));
        const std::vector<int> c = readOutputs(run, "closed" + std::to_string(i));
        ASSERT_FALSE(o.empty());
        ASSERT_FALSE(c.empty());
        open.push_back(o[0]);
        closed.push_back(c[0]);
    }
    ASSERT_FALSE(free.empty());
    SCOPED_TRACE("free " + std::to_string(free[0]) + " open " + ::testing::PrintToString(open) + " closed "
                 + ::testing::PrintToString(closed));
    const int limit = open[SWEEP_STEPS - 1];
    EXPECT_LT(limit, free[0] - 200);  // the full-throttle output is held back
    EXPECT_LT(open[0], open[1]);
    EXPECT_LT(open[1], open[2]);
    for (int i = 0; i < SWEEP_STEPS; i++) {
        EXPECT_LE(open[i], limit) << "step " << i;
        EXPECT_EQ(closed[i], open[0]) << "step " << i;
    }

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Flight-Modes/Data/0/ThrLimSw", "Flight-Modes/Data/0/ThrLimRangeP",
                                    "Flight-Modes/Data/0/ThrLimRangeN", "Common/Model-Time2"});
    EXPECT_TRUE(kept.contains("\"ThrLimRangeP\":50"));
}

}  // namespace test_finetrims_endtoend
