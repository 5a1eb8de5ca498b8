// The configuration's start, the parts of it the model uses, the control set
// and the device list the model registers its receivers in.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modeltest.h"
#include "runtime/standinlog.h"

namespace test_config {

// Reads the shared global config, not a fresh object, so an earlier test in the same process that
// changed one of these fields and left it changed would make this one fail.
TEST(Config, StartsWithItsDefaultsAndTheCurrentModel)
{
    EXPECT_STREQ(config.language, "en");
    EXPECT_EQ(config.languageIndex, -1);
    EXPECT_FALSE(config.reversedNavigation);
    EXPECT_TRUE(config.rolloverNavigation);
    EXPECT_EQ(config.trainerMode, TRAINER_OFF);
    EXPECT_EQ(config.channelCount, 24);
    EXPECT_EQ(config.colorProfile, 0);
    EXPECT_EQ(config.lockCode, 255);
    EXPECT_EQ(config.userName.capacity, 49);
    // The check is a raw memcmp over all 18 slots, so the expected array needs the same element
    // type and order as the field. Two wrong slots cannot cancel out.
    const int32_t switchTypes[18] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 7, 7, 3, 3, 4, 4};
    EXPECT_EQ(0, std::memcmp(config.switchTypes, switchTypes, sizeof switchTypes));
    EXPECT_EQ(config.getStickControl(false), 0);
    EXPECT_EQ(config.getStickControl(true), 0);
    EXPECT_EQ(config.mainVolumeSwitch.flags & SWITCH_PROP_ALLOWED, SWITCH_PROP_ALLOWED);
    EXPECT_EQ(config.screenshotSwitch.flags & SWITCH_PROP_ALLOWED, 0);
    EXPECT_FALSE(config.dirty);
    // The mask keeps only the power field and the shift moves it down to bit 0, so the result
    // compares directly with the level, here 1.
    EXPECT_EQ((ConfigFlags & CONFIG_OUTPUT_POWER) >> CONFIG_OUTPUT_POWER_SHIFT, 1);
    EXPECT_EQ(ConfigFlags900 & CONFIG900_HIGH_POWER, 0);

    EXPECT_EQ(config.model.servos.count, 24);
    EXPECT_EQ(config.model.flightModeCount, 1);
    EXPECT_EQ(config.model.runState, 0);
    EXPECT_EQ(text(config.model.flightModes[0].label), "Default");
}

TEST(Config, TrainerModeSetsItsFlagsOnce)
{
    // What one mode must leave behind: the two mode bits, the jack type, and whether the student
    // inputs are set back to zero.
    struct Case {
        TrainerMode mode;
        bool teacher, doublePath;
        int32_t jack;
        bool clearsStudents;
    };
    const Case cases[] = {
        {TRAINER_TEACHER, true, false, 0, true},   {TRAINER_DOUBLE_PATH, false, true, 0, false},
        {TRAINER_STUDENT, false, false, 0, false}, {TRAINER_TEACHER_PPM, false, false, 4, true},
        {TRAINER_OFF, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        config.ppmJackType = 0;
        config.dirty = false;
        studentInputs[5] = 123;
        // Raises a bit that has nothing to do with the trainer mode beside the two mode bits. It
        // has to survive both mode changes below.
        ConfigFlags.fetch_or(CONFIG_TURNING_OFF | CONFIG_TEACHER | CONFIG_DOUBLE_PATH);
        // setTrainerMode ignores the mode that is already current, so each case first moves to
        // another one: student, or off when student itself is tested. Both of these leave the jack
        // type at 0 and the student inputs alone, so the 123 set above is still there for the call
        // under test.
        config.setTrainerMode(TRAINER_STUDENT == c.mode ? TRAINER_OFF : TRAINER_STUDENT);
        config.dirty = false;
        config.setTrainerMode(c.mode);
        EXPECT_EQ(config.trainerMode, c.mode);
        EXPECT_TRUE(config.dirty);
        EXPECT_EQ((ConfigFlags & CONFIG_TEACHER) != 0, c.teacher);
        EXPECT_EQ((ConfigFlags & CONFIG_DOUBLE_PATH) != 0, c.doublePath);
        EXPECT_TRUE(ConfigFlags & CONFIG_TURNING_OFF);  // other bits stay
        EXPECT_EQ(config.ppmJackType, c.jack);
        EXPECT_EQ(studentInputs[5], c.clearsStudents ? 0 : 123);

        config.dirty = false;
        // 1 is neither of the jack types in the table (0 and 4), so a repeated call that wrote the
        // jack type again would show.
        config.ppmJackType = 1;
        config.setTrainerMode(c.mode);  // the same mode again: nothing
        EXPECT_FALSE(config.dirty);
        EXPECT_EQ(config.ppmJackType, 1);
    }
    // The student inputs are shared with other tests. The table ends with TRAINER_OFF, so the mode
    // is back at its default as well.
    studentInputs[5] = 0;
}

TEST(Config, TwentyFourChannelBit)
{
    // Assigns the whole word, so the equality checks see any stray bit. With the LED bit already
    // set, they also show that both calls leave their neighbours alone.
    ConfigFlags2 = CONFIG2_LED;
    config.set24ChanEnabled();
    EXPECT_EQ(ConfigFlags2, CONFIG2_LED | CONFIG2_24CH);
    config.set24ChanDisabled();
    EXPECT_EQ(ConfigFlags2, CONFIG2_LED);
}

TEST(Control, TwentySixItemsOfTheHandheldVariant)
{
    Control c;
    struct Case {
        int index;
        const char* name;
        int32_t type;
        int16_t value;
    };
    // Samples 18 of the 26 items. P4 comes before P3, so an index cannot be worked out from the
    // number in a name. Type -1 marks an absent item, and Sm and Sn start at -4000, the bottom of
    // their range, where the other rows start at 0.
    const Case cases[] = {
        {0, "P1", 1, 0},      {2, "P4", 1, 0},  {3, "P3", 1, 0},   {4, "P5", 7, 0},    {6, "P7", 2, 0},
        {7, "P8", 2, 0},      {8, "Sa", 0, 0},  {15, "Sh", 0, 0},  {16, "Si", -1, 0},  {17, "Sj", -1, 0},
        {18, "Sk", 0, 0},     {19, "Sl", 0, 0}, {20, "P9", -1, 0}, {21, "P10", -1, 0}, {22, "Sm", 3, -4000},
        {23, "Sn", 3, -4000}, {24, "So", 4, 0}, {25, "Sp", 4, 0},
    };
    for (const Case& k : cases) {
        const ControlItem& item = c.items[k.index];
        SCOPED_TRACE(k.name);
        // Ids count from 1 and indexes from 0: So at index 24 has id 25.
        EXPECT_EQ(item.id, k.index + 1);
        EXPECT_STREQ(item.name, k.name);
        EXPECT_EQ(item.type, k.type);
        EXPECT_EQ(item.value, k.value);
        EXPECT_EQ(item.flags, CONTROL_STATE);
        EXPECT_EQ(item.onThreshold, 3000);
        EXPECT_EQ(item.offThreshold, -3000);
        EXPECT_EQ(item.switchValue, -4000);
        EXPECT_EQ(item.calMin, -4000);
        EXPECT_EQ(item.calMax, 4000);
    }
    int index = 0;
    EXPECT_EQ(c.getItemById(26, &index), &c.items[25]);
    EXPECT_EQ(index, 25);
    // Valid ids are 1 to 26. The three values lie below, far below and just past that range, and
    // each must give null and also set the index to -1, so a caller never keeps the index of an
    // earlier hit.
    for (int16_t bad : {0, -3, 27}) {
        EXPECT_EQ(c.getItemById(bad, &index), nullptr);
        EXPECT_EQ(index, -1);
    }
}

TEST(Control, SettersIgnoreAbsentItems)
{
    Control c;
    ControlItem& si = c.items[16];  // absent
    // The arguments all differ from the defaults, so a setter that wrote to the absent item would
    // be noticed in the checks below.
    si.setSwitchOnOff(1, 2);
    si.setRequiredPosition(REQUIRED_CENTRE, true);
    si.setCalibrationData(1, 2, 3);
    EXPECT_EQ(si.onThreshold, 3000);
    EXPECT_EQ(si.flags, CONTROL_STATE);
    EXPECT_EQ(si.calMin, -4000);

    ControlItem& sa = c.items[8];
    sa.setSwitchOnOff(100, -200);
    sa.setRequiredPosition(REQUIRED_LOW, true);
    EXPECT_EQ(sa.flags, CONTROL_STATE | CONTROL_TOGGLE | REQUIRED_LOW);
    // Takes the state bit away before the reset. The final equality then proves that
    // resetUserValues puts it back, besides dropping the toggle and position bits.
    sa.flags &= ~CONTROL_STATE;
    sa.resetUserValues();
    EXPECT_EQ(sa.onThreshold, 3000);
    EXPECT_EQ(sa.offThreshold, -3000);
    EXPECT_EQ(sa.flags, CONTROL_STATE);
}

TEST(Control, SetControlTypeWithTheHardwareDefault)
{
    Control c;
    // Every hardware slot starts at 4, then slots 8 and 9 get 2 and 0, so the results below tell
    // which slot was read and what an empty one does.
    for (int i = 0; i < 12; i++)
        inputTypes[i] = 4;
    inputTypes[8] = 2;
    inputTypes[9] = 0;
    struct Case {
        int index;
        ControlType type;
        ControlType result;
        int32_t stored;
    };
    // The returned type and the stored type can differ: an absent item returns the type asked for
    // or found but keeps -1. For P8, slot 9 holds 0, so the item's own type 2 is used instead. All
    // rows share one Control, and index 16 is still absent when it comes up again.
    const Case cases[] = {
        {26, CONTROL_SWITCH2, CONTROL_NONE, 0},               // past the items
        {8, CONTROL_SWITCH2, CONTROL_SWITCH2, 3},             // stored as given
        {16, CONTROL_SWITCH2, CONTROL_SWITCH2, -1},           // absent: kept absent
        {9, CONTROL_HW_DEFAULT, CONTROL_SWITCH3, 4},          // inputTypes[1]
        {16, CONTROL_HW_DEFAULT, CONTROL_PROPORTIONAL2, -1},  // absent: inputTypes[8] given back
        {18, CONTROL_HW_DEFAULT, CONTROL_NONE, 0},
        {23, CONTROL_HW_DEFAULT, CONTROL_SWITCH2, 3},  // Sn's own type
        {21, CONTROL_HW_DEFAULT, CONTROL_NONE, -1},
        {4, CONTROL_HW_DEFAULT, CONTROL_PROPORTIONAL_DEAD, 7},
        {6, CONTROL_HW_DEFAULT, CONTROL_PROPORTIONAL2, 2},  // P7 from inputTypes[8]
        {7, CONTROL_HW_DEFAULT, CONTROL_PROPORTIONAL2, 2},  // P8: inputTypes[9] is 0
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.setControlType(k.index, k.type), k.result) << "index " << k.index;
        // Index 26 lies one past the last item, so only its return value may be checked.
        if (k.index < CONTROL_COUNT) {
            EXPECT_EQ(c.items[k.index].type, k.stored) << "index " << k.index;
        }
    }
    std::memset(inputTypes, 0, sizeof inputTypes);
}

TEST(DeviceStruct, ModelRegistersItsReceivers)
{
    struct Case {
        const char* name;
        uint32_t id1, id2, id900;
        uint8_t modelFlags, radioFlags;
        unsigned count;
    };
    // The second id counts only with MODEL_HF_DOUBLE and the third only with RADIO_RX900. In the
    // first row all three ids are set, yet one device is listed. In the last row both flags are
    // set, but zero ids are not registered.
    const Case cases[] = {
        {"link 1 only", 0x1111, 0x2222, 0x9999, 0, 0, 1},
        {"dual receivers", 0x1111, 0x2222, 0x9999, MODEL_HF_DOUBLE, 0, 2},
        {"with 900 MHz", 0x1111, 0, 0x9999, 0, RADIO_RX900, 2},
        {"none bound", 0, 0, 0, MODEL_HF_DOUBLE, RADIO_RX900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(4);
        m.receiverId1 = c.id1;
        m.receiverId2 = c.id2;
        m.rxId900 = c.id900;
        m.modelFlags = c.modelFlags;
        m.radioFlags = c.radioFlags;
        // Leaves a foreign device in the shared list. The counts, above all the 0 of the last row,
        // hold only if resetDevices empties the list before registering.
        deviceSettings.addDevice(0x5555, 0, 7, 0, 0, 0, 0, "old", 0, 0, 0);
        m.resetDevices();
        ASSERT_EQ(deviceSettings.devices.count, c.count);
        for (unsigned i = 0; i < c.count; i++) {
            EXPECT_EQ(deviceSettings.devices.data[i].state, 2u);
            EXPECT_EQ(deviceSettings.devices.data[i].presenceCount, 4000);
        }
        m.setBasicDevices();  // already listed: nothing added
        EXPECT_EQ(deviceSettings.devices.count, c.count);
    }
}

TEST(DeviceStruct, AddDeviceUpdatesKnownIdsAndRefusesPastSixteen)
{
    DeviceStruct d;
    // An id of 0 without a parent is refused with code 6. The same id is accepted further down,
    // where a parent id and port are given.
    EXPECT_EQ(d.addDevice(0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), 6);
    EXPECT_EQ(d.addDevice(0x10, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), 0);
    // A known id is updated in place, so the count stays 1. The name is cut to 12 characters.
    EXPECT_EQ(d.addDevice(0x10, 3, 0x0501, 0, 0, 2, 1, "Receiver name long", 4, 5, 6), 0);
    ASSERT_EQ(d.devices.count, 1);
    const Device& dev = d.devices.data[0];
    EXPECT_EQ(dev.state, 1u);
    EXPECT_EQ(dev.hw, 0x0501);
    EXPECT_EQ(dev.handle, 3u);
    EXPECT_EQ(dev.presenceCount, 0);
    EXPECT_STREQ(dev.name, "Receiver nam");
    EXPECT_EQ(d.addDevice(0, 0, 0, 0x10, 1, 0, 0, nullptr, 0, 0, 0), 0);  // port placeholder
    EXPECT_EQ(d.devices.data[1].state, 0u);
    // The same parent 0x10 and port 1 as the placeholder, now with a real id: the entry is taken
    // over, and the count stays 2.
    EXPECT_EQ(d.addDevice(0x20, 0, 0x0700, 0x10, 1, 0, 0, "servo", 0, 0, 0), 0);  // fills it
    EXPECT_EQ(d.devices.count, 2);
    EXPECT_EQ(d.devices.data[1].id, 0x20u);
    // The count is the loop's only end condition, so the ASSERT is needed: if an add were refused
    // early, the loop would never stop. It adds 14 devices, ids 0x100 to 0x10D.
    for (uint32_t id = 0x100; d.devices.count < 16; id++)
        ASSERT_EQ(d.addDevice(id, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(d.addDevice(0x999, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), 1);
    // With false the entries stay listed; only true empties the list.
    d.reset(false);
    EXPECT_EQ(d.devices.count, 16);
    d.reset(true);
    EXPECT_EQ(d.devices.count, 0);
}

}  // namespace test_config
