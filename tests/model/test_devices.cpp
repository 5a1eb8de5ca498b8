// The model's device commands and its small services: Morse alarm slots,
// percent conversion, trainer switch, markers and the language change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeltest.h"
#include "telemetry/command.h"

namespace test_devices {

namespace {

// Builds the description overload's argument. Members not set here keep what Command's default
// construction gives them, so a test that needs size, interval, value or text sets them itself.
Command command(uint32_t deviceId, uint16_t addr, uint8_t id, uint8_t flags = 0)
{
    Command c;
    c.deviceId = deviceId;
    c.addr = addr;
    c.id = id;
    c.flags = flags;
    return c;
}

// The list as "device/addr/id" entries.
std::string commandList(const Model& m)
{
    std::string s;
    for (unsigned i = 0; i < m.commands.count; i++) {
        const DeviceControlCommand& d = m.commands.data[i];
        // The addr and id members are integers, so std::to_string prints them as decimal numbers;
        // streaming an 8-bit id could print a character instead. Device 0x20, address 4, id 1
        // becomes "32/4/1", and a space goes before each entry but the first.
        s += (i ? " " : "") + std::to_string(d.deviceId) + "/" + std::to_string(d.addr) + "/"
            + std::to_string(d.id);
    }
    return s;
}

// A record as the model file gives it, with some run-time state set.
DeviceControlCommand record(uint32_t deviceId, uint16_t addr, uint8_t id)
{
    DeviceControlCommand d;
    d.deviceId = deviceId;
    d.addr = addr;
    d.id = id;
    // The run-time members from here down are set by hand so that expectFreshRunTime can tell
    // whether addDeviceCommand reset them. A value equal to the default would hide a missing
    // reset.
    d.current = 77;
    d.intervalCount = 3;
    d.confirmRequest = true;
    d.armed = true;
    d.sendPending = true;
    d.switchWasOn = false;
    return d;
}

void expectFreshRunTime(const DeviceControlCommand& d)
{
    // The comparison is with a default-constructed record instead of literals, so a changed
    // default needs no edit here. A new run-time member must be added both here and in record().
    const DeviceControlCommand fresh;
    EXPECT_EQ(d.current, fresh.current);
    EXPECT_EQ(d.intervalCount, fresh.intervalCount);
    EXPECT_EQ(d.confirmRequest, fresh.confirmRequest);
    EXPECT_EQ(d.armed, fresh.armed);
    EXPECT_EQ(d.sendPending, fresh.sendPending);
    EXPECT_EQ(d.switchWasOn, fresh.switchWasOn);
}

}  // namespace

// ---- device commands -----------------------------------------------------------------------

TEST(DeviceCommands, AddFromADescriptionCopiesTheCommandPart)
{
    Model m(24);
    // All eight flag bits are set so that the check below shows which ones are stored: just the
    // enable-switch, proportional and confirm bits survive.
    Command c = command(0x30, 12, 5, 0xFF);
    c.size = 2;
    c.interval = 9;
    c.value = 0x12345678;
    c.text = "Gain";
    // The start value is neither a valid index nor the -1 of a refusal, so a call that leaves it
    // unwritten is noticed.
    int index = -5;
    ASSERT_EQ(m.addDeviceCommand(c, &index), 0);
    ASSERT_EQ(index, 0);
    const DeviceControlCommand& d = m.commands.data[0];
    EXPECT_EQ(d.deviceId, 0x30u);
    EXPECT_EQ(d.addr, 12);
    EXPECT_EQ(d.id, 5);
    EXPECT_EQ(d.size, 2);
    EXPECT_EQ(d.flags, COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL | COMMAND_CONFIRM);
    EXPECT_EQ(d.interval, 9);
    EXPECT_EQ(d.value, 0x12345678);
    EXPECT_EQ(text(d.text), "Gain");
    EXPECT_EQ(d.text.capacity, 41);  // still the record's fixed text: 40 bytes and the terminator
    EXPECT_EQ(d.inputType, 0);
    EXPECT_FALSE(d.control.isAssigned());
    EXPECT_TRUE(d.control.flags & SWITCH_PROP_ALLOWED);
    EXPECT_FALSE(d.control.flags & SWITCH_VOICE_EXCLUDED);
    EXPECT_EQ(d.constant, 0);
    EXPECT_EQ(d.channel, 0);
    expectFreshRunTime(d);

    // The index pointer may be null. With the proportional bit absent from the flags, the control
    // switch must not allow proportional input, unlike in the first record.
    ASSERT_EQ(m.addDeviceCommand(command(0x31, 0, 1, COMMAND_CONFIRM), nullptr), 0);
    EXPECT_FALSE(m.commands.data[1].control.flags & SWITCH_PROP_ALLOWED);
}

TEST(DeviceCommands, AddFromADescriptionKeysOnDeviceAndIdAndKeepsTheListSorted)
{
    struct Step {
        Command c;
        int index;
        const char* list;
    };
    // The steps build on one another, so their order matters. Each index is the position after
    // sorting by device, address and id: adding 32/2/2 puts it between 16/9/1 and 32/4/1, at 1.
    // The last device id, 0xFFFFFFF0, must sort last, which needs an unsigned comparison; as a
    // signed number it would be negative and come first.
    const Step steps[] = {
        {command(0x20, 4, 1), 0, "32/4/1"},
        {command(0x10, 9, 1), 0, "16/9/1 32/4/1"},
        {command(0x20, 2, 2), 1, "16/9/1 32/2/2 32/4/1"},
        // Same device and id, other address: the existing record.
        {command(0x20, 99, 1), 2, "16/9/1 32/2/2 32/4/1"},
        // Same device and address, other id: a record of its own, and its index.
        {command(0x20, 2, 3), 2, "16/9/1 32/2/2 32/2/3 32/4/1"},
        {command(0x20, 2, 4), 3, "16/9/1 32/2/2 32/2/3 32/2/4 32/4/1"},
        {command(0xFFFFFFF0u, 0, 1), 5, "16/9/1 32/2/2 32/2/3 32/2/4 32/4/1 4294967280/0/1"},
    };
    Model m(24);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.list);
        int index = -9;
        EXPECT_EQ(m.addDeviceCommand(s.c, &index), 0);
        EXPECT_EQ(index, s.index);
        EXPECT_EQ(commandList(m), s.list);
        // Stops the test before a negative index is used to read the array below.
        ASSERT_GE(index, 0);
        EXPECT_EQ(m.commands.data[index].deviceId, s.c.deviceId);
        EXPECT_EQ(m.commands.data[index].id, s.c.id);
    }
}

TEST(DeviceCommands, FullListRefusesWithIndexMinusOne)
{
    Model m(24);
    // Address and id both rise with i, so the sorted position equals the id. That is why id 7 is
    // later expected at index 7.
    for (int i = 0; i < 24; i++)
        ASSERT_EQ(
            m.addDeviceCommand(command(0x40, static_cast<uint16_t>(i), static_cast<uint8_t>(i)), nullptr), 0);
    std::string before = commandList(m);
    int index = 3;
    // Device 0x41 is not in the list, so this needs a 25th place. The call returns 1 and
    // overwrites the 3 in index with -1.
    EXPECT_EQ(m.addDeviceCommand(command(0x41, 0, 0), &index), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(m.addDeviceCommand(record(0x41, 0, 0)), 1);
    EXPECT_EQ(commandList(m), before);
    // A command already held is still found.
    EXPECT_EQ(m.addDeviceCommand(command(0x40, 500, 7), &index), 0);
    EXPECT_EQ(index, 7);
}

TEST(DeviceCommands, AddFromTheModelFileAppendsUnsortedWithFreshRunTime)
{
    Model m(24);
    EXPECT_EQ(m.addDeviceCommand(record(0x20, 1, 1)), 0);
    EXPECT_EQ(m.addDeviceCommand(record(0x10, 1, 1)), 0);
    // The duplicate is reported as success but not stored: the first record stays, with address 1
    // and not 7.
    EXPECT_EQ(m.addDeviceCommand(record(0x20, 7, 1)), 0);  // same device and id
    EXPECT_EQ(commandList(m), "32/1/1 16/1/1");
    expectFreshRunTime(m.commands.data[0]);
    expectFreshRunTime(m.commands.data[1]);
    // Adding from records leaves the order as given, so sorting is a separate step after loading.
    m.sortFunctions();
    EXPECT_EQ(commandList(m), "16/1/1 32/1/1");
}

TEST(DeviceCommands, LookupByCommandIdComparesDeviceAddressAndId)
{
    Model m(24);
    m.addDeviceCommand(record(0x20, 1, 1));
    m.addDeviceCommand(record(0x20, 2, 2));
    // The result points into the model's own list, not to a copy.
    EXPECT_EQ(m.getDeviceCommandByCommandId(command(0x20, 2, 2)), &m.commands.data[1]);
    // Address 1 and id 2 both occur under this device, but in different records, so a partial
    // match must not count.
    EXPECT_EQ(m.getDeviceCommandByCommandId(command(0x20, 1, 2)), nullptr);
    EXPECT_EQ(m.getDeviceCommandByCommandId(command(0x20, 2, 1)), nullptr);
    EXPECT_EQ(m.getDeviceCommandByCommandId(command(0x21, 1, 1)), nullptr);
}

TEST(DeviceCommands, IndexesOutsideTheListGiveNullAndFour)
{
    Model m(24);
    // Fills the list, so that 23 is the last valid index and 24 is the first one past the end.
    for (int i = 0; i < 24; i++)
        m.addDeviceCommand(record(0x40, static_cast<uint16_t>(i), static_cast<uint8_t>(i)));
    EXPECT_EQ(m.getDeviceCommand(-1), nullptr);
    EXPECT_EQ(m.getDeviceCommand(24), nullptr);
    EXPECT_EQ(m.getDeviceCommand(23), &m.commands.data[23]);
    EXPECT_EQ(m.deleteDeviceCommand(24), 4);
    EXPECT_EQ(m.deleteDeviceCommand(-1), 4);
    EXPECT_EQ(m.commands.count, 24);
    EXPECT_EQ(m.deleteDeviceCommand(0), 0);
    ASSERT_EQ(m.commands.count, 23);
    // Deleting the first record moves the others down by one: ids 1 to 23 now sit at indexes 0 to
    // 22.
    EXPECT_EQ(m.commands.data[0].id, 1);
    EXPECT_EQ(m.commands.data[22].id, 23);
}

// ---- small services -----------------------------------------------------------------------

TEST(ModelServices, MorseSlotsIgnoreLettersOutsideAToZ)
{
    Model m(24);
    m.setSingleMorseAlarmStatus(3, false);
    EXPECT_FALSE(m.getSingleMorseAlarmStatus(3));
    // Letters count from 0 and each has one bit, with all 26 set in a new model. Clearing letter 3
    // removes the value 8 from the mask.
    EXPECT_EQ(m.morseEnabled, 0x03FFFFFFu & ~(1u << 3));
    m.setSingleMorseAlarmStatus(3, true);
    m.setSingleMorseAlarmStatus(25, false);
    EXPECT_EQ(m.morseEnabled, 0x01FFFFFFu);
    // 26 is the first number past Z, and 31 still names a bit in a 32-bit word though no letter.
    // For -1 and 32 a shift of a 32-bit value would be undefined in C++, so the range must be
    // checked before shifting.
    for (int letter : {26, -1, 31, 32}) {
        m.setSingleMorseAlarmStatus(letter, true);
        EXPECT_FALSE(m.getSingleMorseAlarmStatus(letter));
        EXPECT_EQ(m.getMorseAlarm(letter), nullptr);
        m.setMorseAlarm(letter, "x.wav");
    }
    EXPECT_EQ(m.morseEnabled, 0x01FFFFFFu);
}

TEST(ModelServices, MorseFileNamesOfMoreThan14BytesAreRefused)
{
    Model m(24);
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Alpha.wav", "Alpha.wav"},
        {"12345678901234", "12345678901234"},
        {"123456789012345", "12345678901234"},  // refused: the slot keeps its name
        {"", ""},
    };
    // The cases share slot 4 and must run in order, since the third expects the name stored by the
    // second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.setMorseAlarm(4, c.name);
        ASSERT_NE(m.getMorseAlarm(4), nullptr);
        EXPECT_STREQ(m.getMorseAlarm(4), c.expected);
    }
    // A null name is accepted, and the slot then reads as an empty string, not as null.
    m.setMorseAlarm(4, nullptr);
    EXPECT_STREQ(m.getMorseAlarm(4), "");
}

TEST(ModelServices, PercentConversionTruncatesTowardZero)
{
    struct Case {
        short value;
        short percent;
    };
    // The expected values fit (value + 4000) / 40 - 100 in integer division, so the truncation
    // applies to the shifted value. For -39 that is 3961 / 40 = 99, giving -1; for -4100 it is
    // -100 / 40 = -2, giving -102.
    const Case cases[] = {
        {-4000, -100}, {0, 0},    {39, 0},   {40, 1},   {2000, 50},
        {4000, 100},   {-39, -1}, {-40, -1}, {-41, -2}, {-4100, -102},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Model::toRelative(c.value), c.percent) << c.value;
    // One percent is 40 units, so -25 gives -1000.
    EXPECT_EQ(Model::toAbsolute(-25), -1000);
    EXPECT_EQ(Model::toAbsolute(100), 4000);
}

TEST(ModelServices, LocaleChangeClearsLabelMarksOfValuesButNotOfNames)
{
    Model m(24);
    // The two entries differ in their second argument: 0 stands for the name entry and 3 for a
    // value of the same sensor.
    m.telemDetect.append(Telemetry(0x1234, 0));
    m.telemDetect.append(Telemetry(0x1234, 3));
    for (unsigned i = 0; i < 2; i++)
        m.telemDetect.data[i].flags = 0xFF;
    m.localeChanged();
    EXPECT_EQ(m.telemDetect.data[0].flags, 0xFF);
    // The two top bits are cleared, 0xFF to 0x3F, and the six lower ones must stay.
    EXPECT_EQ(m.telemDetect.data[1].flags, 0x3F);
}

TEST(ModelServices, TrainerSwitchAndMarkers)
{
    Model m(24);
    SwitchItem s(true, false);
    s.id = 14;
    s.threshold = -1200;
    m.setTrainerSwitch(s);
    EXPECT_EQ(m.trainerSwitch.id, 14);
    EXPECT_EQ(m.trainerSwitch.threshold, -1200);
    EXPECT_EQ(m.trainerSwitch.flags, s.flags);
    // Both markers are set before either is cleared, to show that clearing one leaves the other
    // alone.
    m.controlDifferent = 0x55;
    m.transmitterDifferent = 3;
    m.clearControlDifferent();
    EXPECT_EQ(m.controlDifferent, 0u);
    EXPECT_EQ(m.transmitterDifferent, 3);
    m.clearTransmitterDifferent();
    EXPECT_EQ(m.transmitterDifferent, 0);
}

}  // namespace test_devices
