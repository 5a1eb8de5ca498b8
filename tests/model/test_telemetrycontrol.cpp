// Telemetry controls through the model cycle: a sensor value (or the link's own values) mapped
// to a proportional input with smoothing, or to a switch with hysteresis and a minimum on-time.

#include <functional>

#include "cycletest.h"
#include "runtime/radiolink.h"

namespace test_telemetrycontrol {

namespace {

constexpr uint32_t SENSOR = 0x00A10002;

// Tests drive the control in slot 0 and read its output after model cycles. The receiver voltage
// and packet timeout are globals that outlive the model, so SetUp saves them and TearDown puts
// them back. Table tests call both again for each row, which gives every row a new model.
class TelemetryControlTest : public CycleTest {
protected:
    // Read afresh: SetUp replaces the model.
    TelemetryControl& tc() { return m.telemControls.data[0]; }

    void SetUp() override
    {
        // The base set-up has to come first: it replaces the model, so settings written to the
        // control earlier would be lost.
        CycleTest::SetUp();
        voltage = rxVoltage1.load();
        timeout = packetTimeout1.load();
        // With this flag alone the control works as a switch; proportional() adds TELCTRL_PROP.
        tc().flags = TELCTRL_ENABLED;
        tc().sensorId = SENSOR;
        tc().param = 1;
    }
    void TearDown() override
    {
        rxVoltage1.store(voltage);
        packetTimeout1.store(timeout);
        CycleTest::TearDown();
    }

    // The sensor's value (with its decimals); a fresh reading.
    void sensor(int32_t value, uint8_t decimals = 0)
    {
        // The lookup uses the id and param that SetUp gives the control. The first call in a model
        // appends the record and later calls overwrite it, so one sensor does not end up with two
        // records.
        Telemetry* t = m.getTelemetryByIdPtr(SENSOR, 1, nullptr);
        if (!t) {
            ASSERT_EQ(m.telemDetect.append(Telemetry(SENSOR, 1)), 0);
            t = m.getTelemetryByIdPtr(SENSOR, 1, nullptr);
            ASSERT_NE(t, nullptr);
        }
        t->value = value;
        t->decimals = decimals;
        t->age = 0;
    }
    void proportional(int32_t low, int32_t centre, int32_t high, uint8_t smoothing = 0)
    {
        // The flag is added with |= so that TELCTRL_ENABLED from SetUp survives.
        tc().flags |= TELCTRL_PROP;
        tc().prop.low = low;
        tc().prop.centre = centre;
        tc().prop.high = high;
        tc().prop.smoothing = smoothing;
    }
    void cycles(int n)
    {
        for (int i = 0; i < n; i++)
            cycle();
    }

private:
    int16_t voltage = 0;
    uint16_t timeout = 0;
};

}  // namespace

// The distance from the centre is scaled by the span on its own side, with 4000 as full travel: 75
// lies 25 of 50 above the centre, so 2000. A value of 120 would give 5600 and is clamped. Where a
// span is zero, any value beyond the centre on that side gives the full end value.
TEST_F(TelemetryControlTest, ProportionalMapsThroughTheThreeReferencePoints)
{
    struct Case {
        const char* name;
        int32_t low, centre, high, value;
        int16_t expected;
    };
    // In the two wide rows the span is 4,000,000,000, more than a signed 32-bit number holds, and
    // the product with 4000 is larger still. Half of that span must still come out as 2000 or
    // -2000.
    const Case cases[] = {
        {"above the centre", 0, 50, 100, 75, 2000},
        {"at the low end", 0, 50, 100, 0, -4000},
        {"past the high end, clamped", 0, 50, 100, 120, 4000},
        {"at the centre", 0, 50, 100, 50, 0},
        {"below the centre, truncated toward zero", 0, 50, 100, 49, -80},
        {"high equal to the centre", 0, 50, 50, 60, 4000},
        {"low equal to the centre", 50, 50, 100, 40, -4000},
        {"falling scale", 100, 50, 0, 75, -2000},
        // Reference points as far apart as a model file can set them: spans past 32 bits.
        {"span above the centre past 32 bits", -2100000000, -2000000000, 2000000000, 0, 2000},
        {"span below the centre past 32 bits", -2000000000, 2000000000, 2100000000, 0, -2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's result, so an output left unwritten by the cycle cannot pass
        // for this row's.
        tc().output = 0;
        proportional(c.low, c.centre, c.high);
        sensor(c.value);
        cycle();
        EXPECT_EQ(tc().output, c.expected);
    }
}

// Reading and reference points are compared as real values. Taken raw, 7500 against a high point
// of 1000 would clamp to 4000 instead of giving 2000.
TEST_F(TelemetryControlTest, ReferenceValuesCarryTheControlsDecimals)
{
    tc().decimals = 1;
    proportional(0, 500, 1000);  // 0.0, 50.0, 100.0
    sensor(7500, 2);             // 75.00
    cycle();
    EXPECT_EQ(tc().output, 2000);
}

TEST_F(TelemetryControlTest, SmoothingMovesAOneTwentyFirstOfTheWayPerCycle)
{
    proportional(0, 50, 100, 10);
    sensor(100);
    // Each step is the remaining distance divided by 21, with the fraction dropped: 4000 / 21
    // gives 190, then 3810 / 21 adds 181 for 371, then 3629 / 21 adds 172 for 543.
    const int16_t expected[] = {190, 371, 543};
    for (int16_t e : expected) {
        cycle();
        EXPECT_EQ(tc().output, e);
    }
}

TEST_F(TelemetryControlTest, DisabledControlGlidesToItsDefaultAndSettlesExactlyOnIt)
{
    proportional(0, 50, 100, 10);
    sensor(100);
    tc().defaultValue = 25;
    tc().sw = controlSwitch(8, 4000);  // Sa up enables the control
    setHostPosition(8, 4000);
    cycles(300);
    EXPECT_GT(tc().output, 3950);  // truncation keeps it just short of the value
    setHostPosition(8, -4000);
    int16_t last = tc().output;
    int n = 0;
    // The default of 25 percent is 1000 on the output scale. The limit of 300 cycles ends the loop
    // if the output never arrives, and the check on n below proves a glide and not a jump.
    while (tc().output != 1000 && n < 300) {
        cycle();
        EXPECT_LE(tc().output, last);
        last = tc().output;
        n++;
    }
    EXPECT_EQ(tc().output, 1000);
    EXPECT_GT(n, 50);
    cycles(10);
    EXPECT_EQ(tc().output, 1000);
}

TEST_F(TelemetryControlTest, MissingOrDisabledGivesTheDefault)
{
    struct Case {
        const char* name;
        // A std::function is needed because most of these lambdas capture the fixture, which a
        // plain function pointer cannot hold.
        std::function<void()> setup;
        int16_t expected;
    };
    const Case cases[] = {
        {"no such sensor", [] {}, -1200},
        {"aged out",
         [this] {
             sensor(75);
             m.getTelemetryByIdPtr(SENSOR, 1, nullptr)->age = 255;
         },
         -1200},
        {"switch off",
         [this] {
             sensor(75);
             tc().sw = derivedSource(SOURCE_MAX, 0, 0, SWITCH_REVERSED);
         },
         -1200},
        {"not enabled",
         [this] {
             sensor(75);
             tc().flags = TELCTRL_PROP;
         },
         0},
        {"link value without receiver voltage",
         [this] {
             tc().sensorId = 0;
             tc().param = 4;
             rxVoltage1.store(0);
         },
         -1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        proportional(0, 50, 100);
        tc().defaultValue = -30;
        // A stale value that no row expects, so both -1200 (-30 percent times 40) and 0 must have
        // been written by the cycle.
        tc().output = 123;
        // Runs after the common settings because some rows overwrite them: "not enabled" replaces
        // the flags and thereby drops TELCTRL_ENABLED.
        c.setup();
        cycle();
        EXPECT_EQ(tc().output, c.expected);
        TearDown();
    }
}

TEST_F(TelemetryControlTest, TheOneEnabledControlStepsAtEveryPlaceInTheList)
{
    // Idle slots are passed over several at a time: whichever slot alone is enabled (here without
    // a sensor, so at its default), it steps, and every other one goes from its stale output to 0.
    Vector<TelemetryControl>& list = m.telemControls;
    for (unsigned on = 0; on < list.count; on++) {
        SCOPED_TRACE(on);
        for (unsigned i = 0; i < list.count; i++) {
            list.data[i].reset();
            list.data[i].output = 123;
        }
        list.data[on].flags = TELCTRL_ENABLED;
        list.data[on].defaultValue = -30;
        cycle();
        for (unsigned i = 0; i < list.count; i++)
            EXPECT_EQ(list.data[i].output, i == on ? -1200 : 0) << "slot " << i;
    }
}

// The voltage is in hundredths of a volt: 750 is 7.5 V, halfway from 5 to 10, so 2000. After the
// timeout the stored voltage is still 750, yet the output must go to the default, 10 percent or
// 400.
TEST_F(TelemetryControlTest, LinkValuesNeedTheLinkUp)
{
    tc().sensorId = 0;
    tc().param = 4;  // receiver voltage in volts
    proportional(0, 5, 10);
    tc().defaultValue = 10;
    rxVoltage1.store(750);
    packetTimeout1.store(100);
    m.runState = 4;
    cycle();
    EXPECT_EQ(tc().output, 2000);  // 7.5 V
    packetTimeout1.store(5000);    // the link is lost
    cycle();
    EXPECT_EQ(tc().output, 400);
}

TEST_F(TelemetryControlTest, SwitchBelowTurnsOnAtOnceAndOffOnlyAfterItsDelay)
{
    tc().decimals = 1;
    tc().bin.condition = 0;  // below
    tc().bin.threshold = 100;
    tc().bin.hysteresis = 2;
    // At 20 ms a cycle this is 100 cycles, counted from the one after the switch-on. The 50 cycles
    // inside the band count too, so 50 more hold the output and the next one turns it off.
    tc().bin.delay = 20;  // 2.0 s
    sensor(97, 1);
    cycle();
    EXPECT_EQ(tc().output, 4000);
    sensor(101, 1);  // inside the hysteresis: holds
    cycles(50);
    EXPECT_EQ(tc().output, 4000);
    sensor(103, 1);  // off once the output has been on for 2 s (50 cycles already counted)
    cycles(50);
    EXPECT_EQ(tc().output, 4000);
    cycle();
    EXPECT_EQ(tc().output, -4000);
    sensor(97, 1);  // on again at once, the delay restarts
    cycle();
    EXPECT_EQ(tc().output, 4000);
    sensor(103, 1);
    cycles(100);
    EXPECT_EQ(tc().output, 4000);
    cycle();
    EXPECT_EQ(tc().output, -4000);
}

TEST_F(TelemetryControlTest, SwitchConditionsAndHysteresis)
{
    struct Case {
        const char* name;
        int32_t condition, hysteresis;
        int16_t start;
        int32_t value;  // decimals 2, threshold 10.0 V
        int16_t expected;
    };
    const Case cases[] = {
        {"above, past the band", 1, 2, -4000, 1021, 4000},
        {"above, inside the band holds on", 1, 2, 4000, 1000, 4000},
        {"above, inside the band holds off", 1, 2, -4000, 1019, -4000},
        {"above, below the band", 1, 2, 4000, 980, -4000},
        {"below, at the upper band edge", 0, 2, 4000, 1020, -4000},
        {"equal within half a step", 2, 0, -4000, 1004, 4000},
        {"equal just outside", 2, 0, 4000, 1006, -4000},
        {"equal with hysteresis", 2, 3, -4000, 1034, 4000},
        {"missing value gives the default", 0, 0, 4000, -1, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tc().decimals = 1;
        tc().defaultValue = 20;
        tc().bin.condition = c.condition;
        tc().bin.threshold = 100;
        tc().bin.hysteresis = c.hysteresis;
        tc().output = c.start;
        // A negative value means that no record is made, which leads to the default: 20 percent,
        // or 800.
        if (c.value >= 0)
            sensor(c.value, 2);
        cycle();
        EXPECT_EQ(tc().output, c.expected);
        TearDown();
    }
}

// Decimal fractions such as 0.7 have no exact binary form, so a floating-point comparison could
// fall on either side of an edge. In the third row 0.4 is exactly 0.7 - 0.3 and must switch off;
// in the fourth 0.098 is exactly 0.100 - 0.002 and must not yet switch on.
TEST_F(TelemetryControlTest, SwitchDecidesExactlyOnTheBandEdges)
{
    // A reading exactly on an edge of the band decides as that edge says, whatever the decimal
    // places of the reading and of the control.
    struct Case {
        const char* name;
        int32_t condition;
        uint8_t decimals;  // the control's
        int32_t threshold, hysteresis;
        int32_t value;
        uint8_t valueDecimals;
        int16_t start, expected;
    };
    const Case cases[] = {
        {"equal, half a step above", 2, 1, 100, 0, 1005, 2, -4000, 4000},
        {"equal, half a step below", 2, 1, 100, 0, 995, 2, -4000, 4000},
        {"above, on the lower edge", 1, 1, 7, 3, 4, 1, 4000, -4000},
        {"below, on the lower edge", 0, 3, 100, 2, 98, 3, -4000, -4000},
        {"below, on the upper edge", 0, 2, 1005, 2, 1007, 2, 4000, -4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tc().decimals = c.decimals;
        tc().bin.condition = c.condition;
        tc().bin.threshold = c.threshold;
        tc().bin.hysteresis = c.hysteresis;
        tc().output = c.start;
        sensor(c.value, c.valueDecimals);
        cycle();
        EXPECT_EQ(tc().output, c.expected);
        TearDown();
    }
}

}  // namespace test_telemetrycontrol
