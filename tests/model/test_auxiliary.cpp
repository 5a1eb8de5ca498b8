// The model's auxiliary step through the cycle: the radio modules by run state and receivers,
// the start-logging switch, and the device commands packed into write requests.

#include <cmath>
#include <functional>
#include <utility>

#include "cycletest.h"
#include "formharness.h"
#include "ringview.h"
#include "runtime/radiolink.h"
#include "telemetry/devicestruct.h"

namespace test_auxiliary {

namespace {

constexpr uint16_t SA = 8;  // a three-position switch in the fixture

// The table-driven tests call SetUp and TearDown by hand for each case, inside the pair that gtest
// runs itself, so two SetUps or two TearDowns can follow each other directly. That works because
// each SetUp saves the globals before a case changes them. A SetUp after a change, with no
// TearDown between, would save the changed value as the one to restore.
class AuxiliaryTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // Empties the link's ring, so that requests() shows just what the test's own cycles write.
        deviceSettings.reset(false);
        logging = config.loggingStatus;
        usb = USB_Connected.load();
    }
    void TearDown() override
    {
        deviceSettings.reset(false);
        config.loggingStatus = logging;
        USB_Connected.store(usb);
        CycleTest::TearDown();
    }

    // A continuous command: a constant in percent, sent every cycle.
    void constantCommand(uint32_t device, uint16_t addr, uint8_t size, int8_t percent)
    {
        // What goes out depends on the size: one byte carries the percent itself (-7 goes out as
        // 0xF9), two and four bytes carry it times 40, low byte first. So 10 percent in two bytes
        // is 400, sent as 0x90, 0x01, and -1 percent in four bytes is -40, sent as 0xD8, 0xFF,
        // 0xFF, 0xFF.
        DeviceControlCommand c;
        c.deviceId = device;
        c.addr = addr;
        c.size = size;
        c.flags = COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL;
        c.inputType = 2;
        c.constant = percent;
        c.interval = 1;
        c.id = static_cast<uint8_t>(m.commands.count + 1);  // (device, id) names a command
        // Zero means success, not an index: the second command of a model gets it too. A failed
        // ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_EQ(m.addDeviceCommand(c), 0);
    }

    using Request = ringview::Write;
    // The writes waiting in the link's ring, in the order it sends them.
    static std::vector<Request> requests() { return ringview::writes(); }

private:
    int32_t logging = 0;
    uint8_t usb = 0;
};

}  // namespace

// ---- radio modules -------------------------------------------------------------------------------

TEST_F(AuxiliaryTest, RadioModulesFollowTheReceiversRunStateAndUsb)
{
    struct Case {
        const char* name;
        std::function<void(Model&)> setup;
        bool tx1Stopped, tx2Stopped, enabled900, active900;
    };
    // Without RADIO_RX900 the 900 MHz module is never enabled, yet its active flag still varies
    // with the 2.4 GHz receivers. With RADIO_RX900 a missing 900 MHz receiver stops both 2.4 GHz
    // transmitters as well, though their own receivers are bound, while the 900 MHz module stays
    // enabled but inactive.
    const Case cases[] = {
        {"both receivers bound", [](Model&) {}, false, false, false, true},
        {"receiver 2 missing", [](Model& m) { m.receiverId2 = 0; }, false, true, false, true},
        {"receiver 2 missing with two 2.4 GHz receivers",
         [](Model& m) {
             m.receiverId2 = 0;
             m.modelFlags |= MODEL_HF_DOUBLE;
             m.mixModeFlags = 1;  // either receiver will do
         },
         false, true, false, false},
        {"receiver 1 missing", [](Model& m) { m.receiverId1 = 0; }, true, false, false, false},
        {"none bound",
         [](Model& m) {
             m.receiverId1 = 0;
             m.receiverId2 = 0;
         },
         true, true, false, false},
        {"900 MHz receiver missing", [](Model& m) { m.radioFlags |= RADIO_RX900; }, true, true, true, false},
        {"900 MHz receiver bound",
         [](Model& m) {
             m.radioFlags |= RADIO_RX900;
             m.rxId900 = 0x900;
         },
         false, false, true, true},
        {"USB connected",
         [](Model& m) {
             m.radioFlags |= RADIO_RX900;
             // The 900 MHz id is left unset here, which by itself would still leave that module
             // enabled, as in the missing-receiver case above. It is the USB connection that turns
             // it off.
             USB_Connected.store(1);
         },
         true, true, false, false},
        {"model not running yet", [](Model& m) { m.runState = 2; }, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m.runState = 4;
        m.receiverId1 = 0x101;
        m.receiverId2 = 0x102;
        // Runs after the defaults above, so a case can take back the run state or either receiver
        // id.
        c.setup(m);
        ConfigFlags.store(CONFIG_TX1_STOPPED);  // the opposite of what a bound model gets
        // Set although most cases expect it cleared, so the cycle has to clear the flag itself
        // rather than find it clear.
        ConfigFlags900 = CONFIG900_ENABLED;
        cycle();
        EXPECT_EQ((ConfigFlags.load() & CONFIG_TX1_STOPPED) != 0, c.tx1Stopped);
        EXPECT_EQ((ConfigFlags.load() & CONFIG_TX2_STOPPED) != 0, c.tx2Stopped);
        EXPECT_EQ((ConfigFlags900 & CONFIG900_ENABLED) != 0, c.enabled900);
        // The flag has the opposite sense: the module counts as active while the bit is clear.
        EXPECT_EQ((ConfigFlags900 & CONFIG900_NOT_SECOND) == 0, c.active900);
        TearDown();
    }
}

// ---- start-logging switch ------------------------------------------------------------------------

TEST_F(AuxiliaryTest, StartLoggingSwitchStartsTheTimersOnItsEdge)
{
    struct Case {
        const char* name;
        int32_t logging;
        int16_t before;  // Sa before the model runs normally
        bool timersAlready;
        bool assigned;
        int started;  // timerButtonState afterwards
    };
    // Just an off-to-on change seen while the model runs starts the timers. In the second case the
    // pre-flight cycle has already stored the switch as on, so the running cycle finds no edge and
    // the state stays 0.
    const Case cases[] = {
        {"off to on with logging On", LOGGING_ON, -4000, false, true, 1},
        {"already on when the model started", LOGGING_ON, 4000, false, true, 0},
        {"logging only on receive", LOGGING_RECEIVE, -4000, false, true, 0},
        {"no switch assigned", LOGGING_ON, -4000, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        config.loggingStatus = c.logging;
        if (c.assigned)
            m.loggingSwitch = controlSwitch(SA, 4000);
        m.runState = 2;  // the pre-flight check remembers the switch
        setHostPosition(SA, c.before);
        cycle();
        // Holds for the case whose switch is already on as well: the pre-flight cycle stores the
        // position but starts nothing.
        EXPECT_EQ(timerButtonState, 0);
        m.runState = 4;
        setHostPosition(SA, 4000);
        cycle();
        EXPECT_EQ(timerButtonState, c.started);
        TearDown();
    }
}

// ---- device requests -----------------------------------------------------------------------------

TEST_F(AuxiliaryTest, DueCommandsArePackedPerDeviceIntoGroupsOfAdjacentAddresses)
{
    struct Cmd {
        uint32_t device;
        uint16_t addr;
        uint8_t size;
        int8_t percent;
    };
    struct Case {
        const char* name;
        std::vector<Cmd> commands;
        // Each request holds the device, then its groups as address low byte, address high byte,
        // data length and data, then two numbers that are 1 and 0 when nothing but continuous
        // commands are in it.
        std::vector<Request> expected;
    };
    // A command joins the open group when its address follows the group's last byte: 0x0102 with
    // four bytes and 0x0106 with three give one group of length 7. Space limits both cases at the
    // end. Four separate words take 4 * (3 + 2) = 20 bytes, and a fifth would make 25. Four
    // adjacent 4-byte values take 3 + 16 = 19, and a fifth would make 23, over the 22 allowed, so
    // it opens a new request.
    const Case cases[] = {
        {"three adjacent bytes: one group",
         {{1, 10, 1, 5}, {1, 11, 1, 6}, {1, 12, 1, -7}},
         {{1, {10, 0, 3, 5, 6, 0xF9}, 1, 0}}},
        {"two groups in one request",
         {{1, 10, 2, 10}, {1, 20, 1, 3}},
         {{1, {10, 0, 2, 0x90, 0x01, 20, 0, 1, 3}, 1, 0}}},
        {"a second device starts its own request",
         {{1, 10, 1, 1}, {2, 10, 1, 2}},
         {{1, {10, 0, 1, 1}, 1, 0}, {2, {10, 0, 1, 2}, 1, 0}}},
        {"four bytes little-endian, odd sizes as zeros",
         {{1, 0x0102, 4, -1}, {1, 0x0106, 3, 50}},
         {{1, {2, 1, 7, 0xD8, 0xFF, 0xFF, 0xFF, 0, 0, 0}, 1, 0}}},
        {"four bytes of a positive word", {{1, 0x0110, 4, 127}}, {{1, {0x10, 1, 4, 0xD8, 0x13, 0, 0}, 1, 0}}},
        {"eight spread words: four to a request",
         {{1, 0, 2, 1},
          {1, 4, 2, 1},
          {1, 8, 2, 1},
          {1, 12, 2, 1},
          {1, 16, 2, 1},
          {1, 20, 2, 1},
          {1, 24, 2, 1},
          {1, 28, 2, 1}},
         {{1, {0, 0, 2, 40, 0, 4, 0, 2, 40, 0, 8, 0, 2, 40, 0, 12, 0, 2, 40, 0}, 1, 0},
          {1, {16, 0, 2, 40, 0, 20, 0, 2, 40, 0, 24, 0, 2, 40, 0, 28, 0, 2, 40, 0}, 1, 0}}},
        {"a group grows up to 22 bytes",
         {{1, 0, 4, 1}, {1, 4, 4, 1}, {1, 8, 4, 1}, {1, 12, 4, 1}, {1, 16, 4, 1}},
         {{1, {0, 0, 16, 40, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0}, 1, 0},
          {1, {16, 0, 4, 40, 0, 0, 0}, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Cmd& k : c.commands)
            constantCommand(k.device, k.addr, k.size, k.percent);
        // The visiting order decides the order of the bytes, so the start has to be fixed for the
        // expected requests to hold. Each case adds at least one command, so the subtraction can't
        // go below zero.
        m.deviceRequestState = static_cast<uint8_t>(m.commands.count - 1);  // the visit starts at 0
        cycle();
        EXPECT_EQ(requests(), c.expected);
        for (unsigned i = 0; i < m.commands.count; i++)
            EXPECT_FALSE(m.commands.data[i].sendPending) << i;
        TearDown();
    }
}

// One switch event changes the closing numbers of the request from 1 and 0 to 15 and 1, and the
// constant that shares the request goes out under them too. The two addresses are adjacent but
// stay separate groups, because the event at 11 is visited before the constant at 10.
TEST_F(AuxiliaryTest, ASwitchEventAsksTheDeviceToConfirmTheWholeRequest)
{
    constantCommand(1, 10, 1, 5);
    DeviceControlCommand event;
    event.deviceId = 1;
    event.addr = 11;
    event.size = 1;
    event.value = 0x42;
    event.flags = COMMAND_ENABLE_SWITCH;
    event.control = controlSwitch(SA, 4000);
    ASSERT_EQ(m.addDeviceCommand(event), 0);
    setHostPosition(SA, -4000);
    // This cycle sees the switch off, which gives the later move to 4000 an edge to be measured
    // against. Just the constant goes out.
    cycle();
    EXPECT_EQ(requests(), (std::vector<Request>{{1, {10, 0, 1, 5}, 1, 0}}));
    deviceSettings.reset(false);
    // The edge: written in this cycle and the next. The visit starts after the first command:
    // the event, then the constant.
    setHostPosition(SA, 4000);
    cycle();
    cycle();
    cycle();
    EXPECT_EQ(requests(),
              (std::vector<Request>{{1, {11, 0, 1, 0x42, 10, 0, 1, 5}, 15, 1},
                                    {1, {11, 0, 1, 0x42, 10, 0, 1, 5}, 15, 1},
                                    {1, {10, 0, 1, 5}, 1, 0}}));
}

TEST_F(AuxiliaryTest, AFullQueueKeepsTheCommandsPendingForTheNextCycle)
{
    constantCommand(1, 10, 1, 5);
    constantCommand(2, 10, 1, 6);
    // At the interval of 1 set by the helper, both commands would come due again in every cycle,
    // and the pending marks would no longer show what is still waiting for room.
    m.commands.data[0].interval = 0;  // sent only while it is pending
    m.commands.data[1].interval = 0;
    m.commands.data[0].sendPending = true;
    m.commands.data[1].sendPending = true;
    const ringview::Bytes fillers = ringview::fillRing();
    cycle();
    // The fillers occupy the ring but are not listed by requests(), so an empty list means that
    // neither command got in.
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(m.commands.data[0].sendPending);
    EXPECT_TRUE(m.commands.data[1].sendPending);
    // One more request fits: the second device's, visited first; the first device waits.
    ringview::freeBySequence(fillers[0]);
    cycle();
    EXPECT_EQ(requests(), (std::vector<Request>{{2, {10, 0, 1, 6}, 1, 0}}));
    EXPECT_TRUE(m.commands.data[0].sendPending);
    EXPECT_FALSE(m.commands.data[1].sendPending);
    // The next visit therefore starts after index 1, wraps to index 0 and reaches the first
    // device, which was left waiting.
    EXPECT_EQ(m.deviceRequestState, 1);
    ringview::freeBySequence(fillers[1]);
    cycle();
    // The second device's request is still in the ring, since only filler slots were freed, so the
    // new one comes behind it.
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[1], (Request{1, {10, 0, 1, 5}, 1, 0}));
    EXPECT_FALSE(m.commands.data[0].sendPending);
}

TEST_F(AuxiliaryTest, TheVisitStartsAfterTheCommandHandledLast)
{
    struct Case {
        const char* name;
        uint8_t position;
        std::vector<int> order;  // addresses in the request
    };
    // Starting after index 0 visits 11, 12 and then 10: the first two merge into one group, and 10
    // follows as its own because it doesn't continue from 12. The other two positions both start
    // at index 0 and give a single group of three bytes. Position 30 must wrap to the start and
    // not be used as an index into the three commands.
    const Case cases[] = {
        {"after the first", 0, {11, 0, 2, 2, 3, 10, 0, 1, 1}},
        {"after the last", 2, {10, 0, 3, 1, 2, 3}},
        {"past the list (commands deleted)", 30, {10, 0, 3, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        constantCommand(1, 10, 1, 1);
        constantCommand(1, 11, 1, 2);
        constantCommand(1, 12, 1, 3);
        m.deviceRequestState = c.position;
        cycle();
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_EQ(requests()[0].items, c.order);
        EXPECT_EQ(m.deviceRequestState, 0);
        TearDown();
    }
}

// ---- app controls --------------------------------------------------------------------------------

TEST_F(AuxiliaryTest, EveryDrivenAppControlStepsOnceACycleAndTheOthersStay)
{
    // Controls 1, 4 and 7 are not driven: they hold a target they would move to if they were
    // stepped. The others go from -1 to 1 over 100 ms.
    const auto driven = [](unsigned i) { return i % 3 != 1; };
    for (unsigned i = 0; i < 10; i++) {
        LuaControl& c = m.luaCtrl[i];
        c.flags = driven(i) ? LUACTRL_ACTIVE : 0;
        // A time of 0 puts the value at -1 at once, which gives the second call a known start for
        // its ramp.
        c.setValue(-1.0f, 0, 0);
        c.setValue(1.0f, 100, 0);
    }
    // One cycle covers 20 ms of the 100 ms ramp, so a driven control moves by 2 * 20 / 100 = 0.4,
    // from -1 to -0.6. Stepping it twice would give -0.2.
    cycle();
    for (unsigned i = 0; i < 10; i++)
        EXPECT_FLOAT_EQ(m.luaCtrl[i].value, driven(i) ? -0.6f : -1.0f) << i;
}

// ---- through the form manager's ticks ------------------------------------------------------------

TEST(AuxiliaryThroughTheTick, RunsAfterTheTimersAndBeforeTheOutputs)
{
    // This test doesn't use the fixture, so it sets up the model, the switch type and the host
    // positions itself and puts the shared settings back at the end.
    Model& m = config.model;
    const int32_t logging = config.loggingStatus;
    {
        formharness::Harness h;
        Model fresh(24);
        m = fresh;
        config.control.items[SA].type = CONTROL_SWITCH3;
        resetHostPositions();
        config.loggingStatus = LOGGING_ON;
        m.loggingSwitch = controlSwitch(SA, 4000);
        Timer t;
        ASSERT_EQ(m.addTimer(t), 0);
        // An aileron on app control 1, which glides half way to 1.0 in every auxiliary step.
        ModelFunction f = makeFunction(FUNC_AILERON);
        f.control = derivedSource(SOURCE_APP_FIRST, 0, 0, SWITCH_PROPORTIONAL);
        ASSERT_EQ(m.addFunction(f), 0);
        m.luaCtrl[0].flags = LUACTRL_ACTIVE;
        m.luaCtrl[0].setValue(1.0f, 20, 1);
        m.runState = 4;
        timerButtonState = 0;
        // The first ticks must see the switch off, or the later move to 4000 would be no edge.
        setHostPosition(SA, -4000);
        // Starts at -1 so that timers which never start fail the comparison with 0 below.
        int32_t timerAtStart = -1;
        uint32_t startedAt = 0;
        std::vector<std::pair<float, int16_t>> seen;  // app control and aileron after each tick
        h.onPause = [&] {
            seen.emplace_back(m.luaCtrl[0].value, m.functions.data[0].output);
            // The comparison is exact, so the harness clock has to pause at 100. Otherwise the
            // switch never moves and startedAt stays 0.
            if (h.now() == 100)
                setHostPosition(SA, 4000);  // the switch moves between ticks
            // Takes just the first pause after the start, because startedAt is no longer 0 from
            // then on.
            if (timerButtonState == 1 && startedAt == 0) {
                startedAt = h.now();
                timerAtStart = m.timers.data[0].time;
            }
        };
        h.run(new formharness::ProbeForm(), 10);
        // Started by the first tick after the move; the timers had run before the switch was
        // read in that cycle, so they count from the next one.
        EXPECT_GT(startedAt, 100u);
        EXPECT_LE(startedAt, 140u);
        EXPECT_EQ(timerAtStart, 0);
        EXPECT_GT(m.timers.data[0].time, 0);
        // Every cycle's outputs saw that cycle's app control.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_FLOAT_EQ(seen[0].first, 0.5f);
        // Outputs computed before the app control's step would lag one tick behind: the first
        // pause would pair 0.5 with an output from the earlier value instead of 2000. Halves round
        // away from zero, so 0.984375 gives 3937.5 and an output of 3938.
        for (const auto& v : seen)
            EXPECT_EQ(v.second, static_cast<int16_t>(std::lround(4000.0f * v.first))) << v.first;
    }
    config.loggingStatus = logging;
    timerButtonState = 0;
    resetHostPositions();
}

}  // namespace test_auxiliary
