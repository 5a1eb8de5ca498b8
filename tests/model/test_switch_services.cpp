// The model services behind the switch sources: the active flight mode, a
// trim's raw value, the timer and sequencer readings and the pairing requests.

#include <gtest/gtest.h>

#include "switchtest.h"

namespace test_switch_services {

// The expected column is an index into flightModes. Modes from index 1 up are tried in order and
// the lowest one that is on wins; mode 0 is the fallback. The index found is also stored in
// actualFlightMode, which the calls without evaluation read back.
TEST(ModelServices, ActiveFlightModeIsTheFirstWhoseSwitchIsOn)
{
    Model& m = config.model;
    // These three join the mode already present, so flightModes[3] exists below.
    for (int i = 0; i < 3; i++) {
        FlightMode fm;
        ASSERT_EQ(m.addFlightMode(fm), 0);
    }
    // Mode 2 on Sa up, mode 3 unassigned, mode 4 on Sb up; mode 1 has a
    // switch that is never looked at.
    m.flightModes[0].sw = controlSwitch(8, 4000);
    m.flightModes[1].sw = controlSwitch(8, 4000);
    m.flightModes[3].sw = controlSwitch(9, 4000);
    struct Case {
        int16_t sa, sb;
        int expected;
    };
    // Mode 0 has the same switch as mode 1, so {4000, -4000} would give 0 if that switch were
    // looked at. With both controls up, modes 1 and 3 are on and the lower index wins.
    const Case cases[] = {{-4000, -4000, 0}, {4000, -4000, 1}, {-4000, 4000, 3}, {4000, 4000, 1}};
    for (const Case& c : cases) {
        setControl(8, c.sa);
        setControl(9, c.sb);
        EXPECT_EQ(m.getActualFlightMode(true), &m.flightModes[c.expected]) << c.sa << " " << c.sb;
        EXPECT_EQ(m.actualFlightMode, c.expected);
    }
    // Without evaluating, the stored mode stays whatever the switches say.
    setControl(8, -4000);
    setControl(9, -4000);
    EXPECT_EQ(m.getActualFlightMode(false), &m.flightModes[1]);
    m.actualFlightMode = 4;
    EXPECT_EQ(m.getActualFlightMode(false), nullptr);  // past the four modes
    m.actualFlightMode = -1;
    EXPECT_EQ(m.getActualFlightMode(false), nullptr);
    // Evaluating replaces the invalid -1: both controls are still down, so mode 0 is found.
    EXPECT_EQ(m.getActualFlightMode(true), &m.flightModes[0]);
}

TEST(ModelServices, TrimGivesTheRawValueOfAnAssignedTrim)
{
    Model& m = config.model;
    TrimParams* trims = m.flightModes[0].trims;
    trims[0].function = FUNC_AILERON;
    trims[0].value = -37;
    trims[1].function = 0;
    trims[1].value = 12;
    // 99 is preset before the calls so that the zeros expected below prove getTrim writes the code
    // even when it finds no trim.
    short code = 99;
    EXPECT_EQ(m.getTrim(0, false, &code), -37);
    EXPECT_EQ(code, FUNC_AILERON);
    EXPECT_EQ(m.getTrim(0, true, nullptr), -37);
    code = 99;
    EXPECT_EQ(m.getTrim(1, false, &code), 0);
    EXPECT_EQ(code, 0);
    code = 99;
    EXPECT_EQ(m.getTrim(6, false, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m.getTrim(-1, false, nullptr), 0);
    // getTrim works on the stored mode, so an index with no mode behind it gives 0 and not the -37
    // of trim 0.
    m.actualFlightMode = 5;
    EXPECT_EQ(m.getTrim(0, false, &code), 0);
}

TEST(ModelServices, TimerAsASourceRunsFromInitialToBeyondTheDestination)
{
    struct Case {
        int32_t initial, destination, time;
        int16_t expected;
    };
    // The reading is 4000 * (destination - time) / (destination - initial), limited to +-4000: for
    // 60000 down to 0 at 15000 that is a quarter, 1000. When both ends are equal the span is zero
    // and cannot divide; then 100000 ms away from the common value is full scale, and 950 against
    // 1000 reads 0. The 536870 ms limit comes from the factor 4000, since 536871 * 4000 no longer
    // fits in 32 signed bits.
    const Case cases[] = {
        {0, 60000, 0, 4000},
        {0, 60000, 30000, 2000},
        {0, 60000, 60000, 0},
        {0, 60000, 90000, -2000},
        {0, 60000, 120000, -4000},
        {0, 60000, 130000, -4000},
        {0, 60000, -1, 4000},
        {60000, 0, 60001, 4000},
        {60000, 0, 15000, 1000},
        {60000, 0, -60001, -4000},
        {1000, 1000, 101000, 4000},
        {1000, 1000, 51000, 2000},
        {1000, 1000, 950, 0},
        {1000, 1000, -99000, -4000},
        // A span beyond 536870 ms is halved until the product fits.
        {0, 3600000, 1800000, 2000},
        {-356400000, 356400000, 0, 2000},
    };
    for (const Case& c : cases) {
        Timer t;
        t.initTime = c.initial;
        t.destTime = c.destination;
        t.time = c.time;
        EXPECT_EQ(t.getPropControlTime(), c.expected) << c.initial << " " << c.destination << " " << c.time;
    }
}

TEST(ModelServices, SequencerReadingAsValueOrSwitch)
{
    Sequencer q;
    q.value = -1234;
    EXPECT_EQ(q.getValue(true), -1234);

    struct Case {
        const char* name;
        uint8_t flags;
        int16_t expected;
        bool memory;
    };
    // At rest, the direction decides the reading and is copied into the memory bit; while running,
    // the bit is returned and the direction ignored. A cycling sequencer is on just while it runs
    // and leaves the bit alone.
    const Case cases[] = {
        {"cycle, running", SEQ_CYCLE | SEQ_RUNNING, 4000, false},
        {"cycle, at rest forward", SEQ_CYCLE | SEQ_FORWARD, -4000, false},
        {"at rest forward", SEQ_FORWARD, 4000, true},
        {"at rest backward", SEQ_SWITCH_MEMORY, -4000, false},
        {"running keeps the last end (on)", SEQ_RUNNING | SEQ_SWITCH_MEMORY, 4000, true},
        {"running keeps the last end (off)", SEQ_RUNNING | SEQ_FORWARD, -4000, false},
    };
    for (const Case& c : cases) {
        q.flags = c.flags;
        EXPECT_EQ(q.getValue(false), c.expected) << c.name;
        EXPECT_EQ((q.flags & SEQ_SWITCH_MEMORY) != 0, c.memory) << c.name;
    }
}

TEST(ModelServices, StartPairingAndThePowerSwitchCheck)
{
    Model& m = config.model;
    // The power check changes these globals, so they are put back at the end for the tests that
    // follow.
    const uint8_t rxPowerFlagsBefore = rxPowerFlags;
    const uint8_t rxPowerTimeoutBefore = rxPowerTimeout;
    struct Case {
        const char* name;
        bool dual;
        bool switchEnabled;
        uint32_t switchId;
        bool pairing2, discovery;
    };
    const Case cases[] = {
        {"single receiver", false, false, 5, false, false},
        {"dual receivers", true, false, 0, true, false},
        {"power switch enabled and paired", false, true, 5, false, true},
        {"power switch enabled, not paired", false, true, 0, false, false},
    };
    // Pairing requests are bits that stay set, so each case first clears them, along with the
    // receiver ids and the power flags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFlags.fetch_and(uint16_t(~(CONFIG_PAIRING_TX1 | CONFIG_PAIRING_TX2)));
        rxIdentifier1 = rxIdentifier2 = 77;
        rxPowerFlags = 0;
        m.alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2 | ALARM_RCSWITCH_ENABLED);
        m.modelFlags = c.dual ? (m.modelFlags | MODEL_HF_DOUBLE) : (m.modelFlags & ~MODEL_HF_DOUBLE);
        if (c.switchEnabled)
            m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
        m.rcSwitchId = c.switchId;

        m.startPairing();
        EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RX1);
        EXPECT_TRUE(ConfigFlags & CONFIG_PAIRING_TX1);
        EXPECT_EQ(rxIdentifier1, 0u);
        EXPECT_EQ((m.alarmFlags & ALARM_PAIRING_RX2) != 0, c.pairing2);
        EXPECT_EQ((ConfigFlags & CONFIG_PAIRING_TX2) != 0, c.pairing2);
        // 77 survives unless the second receiver is being paired too.
        EXPECT_EQ(rxIdentifier2, c.pairing2 ? 0u : 77u);

        m.checkRCSwitchStatus();
        // The check needs both the enable bit and a nonzero switch id. The first case has id 5
        // without the bit, the last the bit without an id, and neither raises the flag.
        EXPECT_EQ(rxPowerFlags, c.discovery ? 8 : 0);
    }
    rxIdentifier1 = rxIdentifier2 = 0;
    rxPowerFlags = rxPowerFlagsBefore;
    rxPowerTimeout = rxPowerTimeoutBefore;
}

}  // namespace test_switch_services
