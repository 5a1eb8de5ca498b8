// The model's device commands through its per-cycle step: which sources are written when, with
// what value, as the device link's request ring shows the 'T' writes; and the overview's texts
// and live values of a command.

#include "../model/cycletest.h"
#include "ringview.h"
#include "telemetry/devicestruct.h"

#include <string>
#include <vector>

namespace test_devicecommands {

namespace {

constexpr int SA = 8;  // a three-position switch in the fixture
constexpr int P1 = 0;  // a proportional control
constexpr uint32_t DEVICE = 7;
constexpr uint16_t ADDR = 10;

enum : uint8_t { CONTROL = 0, CHANNEL = 1, CONSTANT = 2 };

class DeviceCommandTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        deviceSettings.reset(false);
    }
    void TearDown() override
    {
        deviceSettings.reset(false);
        CycleTest::TearDown();
    }

    DeviceControlCommand& add(uint8_t flags, uint8_t inputType, uint8_t interval, uint8_t size = 1)
    {
        DeviceControlCommand c;
        c.deviceId = DEVICE;
        c.addr = ADDR;
        c.size = size;
        c.flags = flags;
        c.inputType = inputType;
        c.interval = interval;
        c.value = 0x1234;
        c.id = 1;
        EXPECT_EQ(m.addDeviceCommand(c), 0);
        return m.commands.data[0];
    }

    // The value bytes of each write of the command this cycle queued (the ring is emptied).
    std::vector<std::vector<int>> written()
    {
        std::vector<std::vector<int>> out;
        for (const ringview::Write& w : ringview::writes())
            out.push_back(std::vector<int>(w.items.begin() + 3, w.items.end()));
        deviceSettings.reset(false);
        return out;
    }

    // Over `cycles` cycles, the cycles (1-based) in which the command was written.
    std::vector<int> writtenIn(int cycles, const std::function<void(int)>& before = nullptr)
    {
        std::vector<int> out;
        for (int i = 1; i <= cycles; i++) {
            if (before)
                before(i);
            cycle();
            if (!written().empty())
                out.push_back(i);
        }
        return out;
    }
};

using Cycles = std::vector<int>;

}  // namespace

TEST_F(DeviceCommandTest, ContinuousSourcesAreWrittenEveryIntervalOnlyWhenEnabledAndProportional)
{
    constexpr uint8_t ON = COMMAND_ENABLE_SWITCH, PROP = COMMAND_PROPORTIONAL;
    struct Case {
        const char* what;
        uint8_t flags, inputType, interval;
        Cycles written;
    };
    const Case cases[] = {
        {"constant, interval 1", ON | PROP, CONSTANT, 1, {1, 2, 3, 4, 5, 6}},
        {"constant, interval 3", ON | PROP, CONSTANT, 3, {3, 6}},
        {"constant, interval 0", ON | PROP, CONSTANT, 0, {}},
        {"constant, not proportional", ON, CONSTANT, 1, {}},
        {"channel, not proportional", ON, CHANNEL, 1, {}},
        {"constant, not enabled", PROP, CONSTANT, 1, {}},
        {"control, not enabled", PROP, CONTROL, 1, {}},
        {"switch, not enabled", 0, CONTROL, 0, {}},
        {"control, interval 2", ON | PROP, CONTROL, 2, {2, 4, 6}},
        {"channel, interval 1", ON | PROP, CHANNEL, 1, {1, 2, 3, 4, 5, 6}},
        {"input type 3", ON | PROP, 3, 1, {}},
        {"input type 10", ON | PROP, 10, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        DeviceControlCommand& cmd = add(c.flags, c.inputType, c.interval);
        cmd.constant = 50;
        cmd.control = c.flags & PROP ? proportionalControl(P1) : controlSwitch(SA, 4000);
        setHostPosition(P1, 2000);
        setHostPosition(SA, 4000);  // a switch that goes on in the first cycle
        cmd.switchWasOn = false;
        EXPECT_EQ(writtenIn(6), c.written);
        const bool noSource
            = !(c.flags & ON) || c.inputType > CONSTANT || (!(c.flags & PROP) && c.inputType != CONTROL);
        if (noSource) {
            EXPECT_EQ(m.commands.data[0].current, 0);
        }
        TearDown();
    }
}

TEST_F(DeviceCommandTest, ValueWrittenBySizeAndSource)
{
    constexpr uint8_t PROP = COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL;
    struct Case {
        const char* what;
        uint8_t flags, inputType, size;
        int8_t constant;
        int16_t servo;  // the last output of channel 1
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"constant -125, one byte", PROP, CONSTANT, 1, -125, 0, {0x83}},
        {"constant -125, two bytes", PROP, CONSTANT, 2, -125, 0, {0x78, 0xEC}},  // -5000
        {"channel +5200: clamped", PROP, CHANNEL, 1, 0, 5200, {125}},
        {"channel 5039: truncated", PROP, CHANNEL, 1, 0, 5039, {125}},
        {"channel -5040: clamped", PROP, CHANNEL, 1, 0, -5040, {0x83}},
        {"channel -39: toward zero", PROP, CHANNEL, 1, 0, -39, {0}},
        {"channel -41", PROP, CHANNEL, 1, 0, -41, {0xFF}},
        {"channel 4000, four bytes", PROP, CHANNEL, 4, 0, 4000, {0xA0, 0x0F, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        DeviceControlCommand& cmd = add(c.flags, c.inputType, 1, c.size);
        cmd.constant = c.constant;
        cmd.channel = 1;
        m.getServo(0)->lastValue = c.servo;
        cycle();
        EXPECT_EQ(written(), (std::vector<std::vector<int>>{c.bytes}));
        TearDown();
    }
}

TEST_F(DeviceCommandTest, ASwitchEventIsWrittenTwiceRawAtItsEdge)
{
    for (uint8_t size : {1, 2}) {
        SCOPED_TRACE(size);
        SetUp();
        DeviceControlCommand& cmd = add(COMMAND_ENABLE_SWITCH, CONTROL, 0, size);
        cmd.control = controlSwitch(SA, 4000);
        setHostPosition(SA, -4000);
        // Off, then on from cycle 3 to 6, off again, on in cycle 9.
        const Cycles cycles
            = writtenIn(10, [](int i) { setHostPosition(SA, (i >= 3 && i <= 6) || i == 9 ? 4000 : -4000); });
        EXPECT_EQ(cycles, (Cycles{3, 4, 9, 10}));
        // Raw at every size: the low bytes of 0x1234.
        setHostPosition(SA, -4000);
        cycle();
        setHostPosition(SA, 4000);
        cycle();
        EXPECT_EQ(written(),
                  (std::vector<std::vector<int>>{size == 1 ? std::vector<int>{0x34}
                                                           : std::vector<int>{0x34, 0x12}}));
        TearDown();
    }
}

TEST_F(DeviceCommandTest, SwitchWithAnIntervalRepeatsWhileOnAndOnceWhenOff)
{
    DeviceControlCommand& cmd = add(COMMAND_ENABLE_SWITCH, CONTROL, 3);
    cmd.control = controlSwitch(SA, 4000);
    setHostPosition(SA, -4000);
    // On in cycles 2..8, off from 9: the edge, every third cycle while on, once more when off
    // on a due cycle.
    const Cycles cycles = writtenIn(14, [](int i) { setHostPosition(SA, i >= 2 && i <= 8 ? 4000 : -4000); });
    EXPECT_EQ(cycles, (Cycles{2, 3, 6, 9}));
}

TEST_F(DeviceCommandTest, ConfirmedSwitchWaitsAndAFreshCommandWaitsForTheSwitchToGoOff)
{
    DeviceControlCommand& cmd = add(COMMAND_ENABLE_SWITCH | COMMAND_CONFIRM, CONTROL, 0);
    cmd.control = controlSwitch(SA, 4000);
    cmd.switchWasOn = false;
    setHostPosition(SA, 4000);
    EXPECT_EQ(writtenIn(3), Cycles{});
    EXPECT_TRUE(m.commands.data[0].confirmRequest);

    // Commands enter the list with the switch taken as on: one that is on does not fire.
    for (bool fromDescription : {false, true}) {
        SCOPED_TRACE(fromDescription);
        SetUp();
        if (fromDescription) {
            Command d;
            d.deviceId = DEVICE;
            d.addr = ADDR;
            d.size = 1;
            d.flags = COMMAND_ENABLE_SWITCH;
            d.value = 5;
            int index = -1;
            ASSERT_EQ(m.addDeviceCommand(d, &index), 0);
        } else {
            DeviceControlCommand c;
            c.deviceId = DEVICE;
            c.addr = ADDR;
            c.size = 1;
            c.flags = COMMAND_ENABLE_SWITCH;
            c.switchWasOn = false;  // a record's run-time state does not carry over
            ASSERT_EQ(m.addDeviceCommand(c), 0);
        }
        EXPECT_TRUE(m.commands.data[0].switchWasOn);
        m.commands.data[0].control = controlSwitch(SA, 4000);
        setHostPosition(SA, 4000);
        // On in cycles 1 and 2 (no edge), off in 3, on again: written in 4 and 5.
        EXPECT_EQ(writtenIn(6, [](int i) { setHostPosition(SA, i == 3 ? -4000 : 4000); }), (Cycles{4, 5}));
        TearDown();
    }
}

TEST_F(DeviceCommandTest, DescriptionAndRawValueOfEachSource)
{
    DeviceControlCommand& cmd = add(COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL, CONTROL, 1);
    struct Case {
        uint8_t inputType;
        int8_t constant;
        uint8_t channel;
        const char* text;
    };
    const Case cases[] = {
        {CONSTANT, -125, 0, "X:-125%"},
        {CONSTANT, 5, 0, "X:   5%"},
        {CONSTANT, 0, 0, "X:   0%"},
        {CHANNEL, 0, 3, "Ch  3"},
        {CHANNEL, 0, 12, "Ch 12"},
        {CHANNEL, 0, 0, "Ch  0"},
        {4, 0, 0, "?"},
        {CONTROL, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cmd.inputType = c.inputType;
        cmd.constant = c.constant;
        cmd.channel = c.channel;
        cmd.control = SwitchItem(true, false);  // unassigned: no label
        char text[DeviceControlCommand::DESCRIPTION_SIZE];
        cmd.getDescription(text);
        EXPECT_STREQ(text, c.text);
    }
    // A control shows its label and its live position, whatever the flags; others `current`.
    cmd.inputType = CONTROL;
    cmd.control = proportionalControl(P1);
    setHostPosition(P1, -1234);
    cycle();
    char text[DeviceControlCommand::DESCRIPTION_SIZE];
    cmd.getDescription(text);
    EXPECT_STREQ(text, cmd.control.getLabel());
    EXPECT_GT(std::string(text).size(), 0u);
    EXPECT_EQ(cmd.getRawValue(), cmd.control.getValue());
    EXPECT_NEAR(cmd.getRawValue(), -1234, 40);
    cmd.flags = 0;  // not enabled: the control still shows live
    EXPECT_NEAR(cmd.getRawValue(), -1234, 40);
    cmd.inputType = CONSTANT;
    cmd.current = 321;
    EXPECT_EQ(cmd.getRawValue(), 321);
}

}  // namespace test_devicecommands
