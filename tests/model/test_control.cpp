// The transmitter controls: conversion of raw positions by type, the switch
// reading, required positions, the host positions and channel inputs, the
// layout tables and the calibration file.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "model/config.h"
#include "modeltest.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"
#include "tempuserdir.h"

namespace test_control {

namespace {

// One reading in a sequence: the number put in and the reading that must come out. Steps run on
// the same item, so an expectation can depend on the steps before it.
struct Step {
    int16_t raw, expected;
};

// The toggle flag travels with setRequiredPosition, so the call is needed even with REQUIRED_NONE:
// it is what makes a button latch. The defaults give a calibration of -4000 to 4000 around 0,
// where a plain proportional control's value equals its raw position.
ControlItem makeItem(ControlType type, int16_t min = -4000, int16_t max = 4000, int16_t center = 0,
                     bool toggle = false)
{
    ControlItem item(type);
    item.setCalibrationData(min, max, center);
    item.setRequiredPosition(REQUIRED_NONE, toggle);
    return item;
}

}  // namespace

TEST(ControlItem, ConvertsRawPositionsByType)
{
    // A case's steps are in a fixed order because switches and buttons remember their state;
    // reordering them changes the expected values.
    struct Case {
        const char* name;
        ControlItem item;
        std::vector<Step> steps;
    };
    // Each side of the centre is scaled on its own: with -1980, 7, 1995, raw 1001 gives (1001 - 7)
    // / (1995 - 7) x 4000 = 2000, and -993 gives -1000 / 1987 x 4000 = -2013. The dead band takes
    // 400 off each side, so 2200 gives 1800 / 3600 x 4000 = 2000. A raw position past the
    // calibrated end gives full deflection even inside the band: 775 is only 287 from centre 488,
    // but above the maximum 774. Buttons engage above 3000 and let go at 2499, but not yet at
    // 2600.
    const Case cases[] = {
        {"proportional, uneven calibration",
         makeItem(CONTROL_PROPORTIONAL, -1980, 1995, 7),
         {{7, 0}, {1001, 2000}, {1995, 4000}, {1996, 4000}, {-1980, -4000}, {-1981, -4000}, {-993, -2013}}},
        {"proportional, centre at the top",
         makeItem(CONTROL_PROPORTIONAL2, -4000, 0, 0),
         {{0, 0}, {1, 4000}, {-2000, -2000}}},
        {"dead band around the centre",
         makeItem(CONTROL_PROPORTIONAL_DEAD),
         {{-400, 0},
          {0, 0},
          {400, 0},
          {401, 1},
          {-401, -1},
          {2200, 2000},
          {4000, 4000},
          {-4000, -4000},
          {4001, 4000}}},
        {"dead band, calibration as wide as the band",
         makeItem(CONTROL_PROPORTIONAL_DEAD, -400, 400, 0),
         {{-400, 0}, {400, 0}, {-401, -4000}, {401, 4000}}},
        {"dead band, off-centre calibration",
         makeItem(CONTROL_PROPORTIONAL_DEAD, 202, 774, 488),
         {{488, 0}, {774, 0}, {775, 4000}, {87, -4000}}},
        {"two-position switch keeps its state between the thresholds",
         makeItem(CONTROL_SWITCH2),
         {{3001, 4000},
          {2000, 4000},
          {-3000, 4000},
          {-3001, -4000},
          {2000, -4000},
          {3000, -4000},
          {3001, 4000}}},
        {"three-position switch",
         makeItem(CONTROL_SWITCH3),
         {{3001, 4000}, {3000, 0}, {-3000, 0}, {-3001, -4000}, {0, 0}}},
        {"momentary button",
         makeItem(CONTROL_BUTTON),
         {{3001, 4000}, {2600, 4000}, {2499, -4000}, {2600, -4000}, {3001, 4000}, {-4000, -4000}}},
        {"latching button flips once per press",
         makeItem(CONTROL_BUTTON, -4000, 4000, 0, true),
         {{3001, 4000},
          {4000, 4000},
          {2600, 4000},
          {3500, 4000},
          {2499, 4000},
          {3001, -4000},
          {0, -4000},
          {3001, 4000}}},
        {"no type", makeItem(CONTROL_NONE), {{4000, 0}, {-4000, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and setValue changes the item, so each case works on its own copy,
        // starting from the state makeItem left.
        ControlItem item = c.item;
        for (const Step& s : c.steps) {
            EXPECT_TRUE(item.setValue(s.raw, false));
            EXPECT_EQ(item.raw, s.raw);
            EXPECT_EQ(item.value, s.expected) << "raw " << s.raw;
        }
    }

    // An absent control ignores the position: raw stays 0 and value keeps whatever it held. It
    // still reports true with the check on, so a missing control cannot hold up the
    // required-position check.
    ControlItem absent(CONTROL_ABSENT);
    absent.value = 123;
    EXPECT_TRUE(absent.setValue(4000, true));
    EXPECT_EQ(absent.raw, 0);
    EXPECT_EQ(absent.value, 123);
}

TEST(ControlItem, SwitchReadingHasAHysteresisOfAHundred)
{
    ControlItem item(CONTROL_PROPORTIONAL);
    // Each threshold has a margin of 100 on both sides. The reading goes to 4000 above 3100 and
    // falls back to 0 below 2900; in between it keeps its last state, so 2950 reads 4000 on the
    // way down and 0 on the way up. The low side mirrors this around -3000.
    item.setSwitchOnOff(3000, -3000);
    const Step steps[] = {
        {3101, 4000}, {3050, 4000}, {2900, 4000},   {2899, 0},      {2950, 0},  {3100, 0},
        {3101, 4000}, {0, 0},       {-3101, -4000}, {-2900, -4000}, {-2899, 0}, {-3100, 0},
    };
    for (const Step& s : steps) {
        // The value is written directly, without setValue, so no calibration takes part and s.raw
        // here is an already converted value.
        item.value = s.raw;
        // getValue(false) gives the switch reading and stores it in switchValue, which is the
        // memory the next step relies on. getValue(true) gives the proportional value and leaves
        // the switch state out of it.
        EXPECT_EQ(item.getValue(false), s.expected) << "value " << s.raw;
        EXPECT_EQ(item.switchValue, s.expected);
        EXPECT_EQ(item.getValue(true), s.raw);
    }
}

TEST(ControlItem, RequiredPositionForcesTheReading)
{
    // The result is what setValue returns with the check on, and value is the reading it leaves
    // behind: the real one when in position, the required one when not.
    struct Case {
        const char* name;
        ControlType type;
        ControlRequired required;
        bool toggle;
        int16_t raw;
        bool result;
        int16_t value;
    };
    // The thresholds themselves count as in position: 3000 satisfies high and -3000 satisfies low.
    // A two-position switch has no centre, so a required centre forces it to -4000 instead of 0.
    // The dead-band stick at 3500 converts to 3100 / 3600 x 4000 = 3444, too far out for centre,
    // and is forced to 0.
    const Case cases[] = {
        {"high, stick low", CONTROL_PROPORTIONAL, REQUIRED_HIGH, false, -4000, false, 4000},
        {"high, at the threshold", CONTROL_PROPORTIONAL, REQUIRED_HIGH, false, 3000, true, 3000},
        {"low, switch up", CONTROL_SWITCH2, REQUIRED_LOW, false, 4000, false, -4000},
        {"low, at the threshold", CONTROL_PROPORTIONAL, REQUIRED_LOW, false, -3000, true, -3000},
        {"centre, three-position up", CONTROL_SWITCH3, REQUIRED_CENTRE, false, 4000, false, 0},
        {"centre, two-position", CONTROL_SWITCH2, REQUIRED_CENTRE, false, 4000, false, -4000},
        {"centre, dead-band stick off", CONTROL_PROPORTIONAL_DEAD, REQUIRED_CENTRE, false, 3500, false, 0},
        {"centre, stick in", CONTROL_PROPORTIONAL, REQUIRED_CENTRE, false, 2999, true, 2999},
        {"latching button still passes", CONTROL_BUTTON, REQUIRED_HIGH, true, 0, true, 4000},
        {"momentary button", CONTROL_BUTTON, REQUIRED_HIGH, false, 0, false, 4000},
        {"no type is always in position", CONTROL_NONE, REQUIRED_HIGH, false, -4000, true, 0},
        {"nothing required", CONTROL_PROPORTIONAL, REQUIRED_NONE, false, -4000, true, -4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlItem item(c.type);
        item.setRequiredPosition(c.required, c.toggle);
        EXPECT_EQ(item.setValue(c.raw, true), c.result);
        EXPECT_EQ(item.value, c.value);
        // The latching button is the exception: at raw 0 with high required, setValue returns
        // true, yet the reading is forced to 4000 and violated is set. The return value and the
        // flag therefore can't stand in for each other.
        EXPECT_EQ(item.violated, (c.result && !(c.type == CONTROL_BUTTON && c.toggle)) ? 0 : 1);

        // Unchecked, the control reads where it is.
        ControlItem free(c.type);
        free.setRequiredPosition(c.required, c.toggle);
        EXPECT_TRUE(free.setValue(c.raw, false));
    }
}

TEST(Control, GetValuesReadsTheHostPositions)
{
    Control c;
    // P1 must start high; the switch Sa is a three-position switch.
    c.items[0].setRequiredPosition(REQUIRED_HIGH, false);
    c.items[8].type = CONTROL_SWITCH3;
    // The table is indexed like the control items, so position 0 drives P1 and position 8 drives
    // Sa. The sensor inputs checked below follow from these positions too.
    const int16_t positions[HOST_POSITION_COUNT]
        = {-4000, 100, 200, 300, 400, 500, 600, 700, 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1900, -1900};
    for (int i = 0; i < HOST_POSITION_COUNT; i++)
        setHostPosition(i, positions[i]);

    // The sense is the reverse of setValue: getValues returns true when a control is off its
    // required position, while setValue returns false for it.
    EXPECT_TRUE(c.getValues(true));  // P1 is off its required position
    EXPECT_EQ(c.items[0].value, 4000);
    EXPECT_EQ(c.items[0].violated, 1);
    EXPECT_EQ(c.items[1].value, 100);
    EXPECT_EQ(c.items[8].value, 4000);
    EXPECT_EQ(c.items[24].raw, 0);    // past the host table: position 0
    EXPECT_EQ(c.items[24].value, 0);  // "So", a three-position switch
    // The first two acceleration axes read the positions at indexes 0 and 1, and the first two
    // gyro axes those at 2 and 3.
    const int16_t accel[3] = {-4000, 100, -2000};
    const int16_t gyro[3] = {200, 300, 600};
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(Control::getAccelInput(uint8_t(a)), accel[a]);
        EXPECT_EQ(Control::getGyroInput(uint8_t(a)), gyro[a]);
    }

    // Without the check the same stick reads its real -4000 and nothing is reported, although the
    // required position is still set.
    EXPECT_FALSE(c.getValues(false));
    EXPECT_EQ(c.items[0].value, -4000);
    // Moving the stick to the required end is enough: the next checked call clears violated by
    // itself.
    setHostPosition(0, 4000);
    EXPECT_FALSE(c.getValues(true));  // moved: in position now
    EXPECT_EQ(c.items[0].violated, 0);
    // The host positions are global, so they are reset before another test reads them.
    resetHostPositions();
}

// Both forms of getValues (the cycle's and the pre-flight check's) take every control, the
// last window position and the controls past the window too.
TEST(Control, GetValuesConvertsEveryControlInBothForms)
{
    for (const bool check : {false, true}) {
        Control c;
        // The positions are 5, 15, 25 and so on: distinct and not zero, so a control that takes
        // its neighbour's position or none at all shows up.
        for (int i = 0; i < HOST_POSITION_COUNT; i++)
            setHostPosition(i, static_cast<int16_t>(i * 10 + 5));
        for (ControlItem& item : c.items) {
            item.type = CONTROL_PROPORTIONAL;
            // 1234 is a marker that can't be an expected result, since those end in 5 or are 0. A
            // control the loop leaves out would keep it.
            item.raw = item.value = 1234;
        }
        c.getValues(check);
        for (int i = 0; i < CONTROL_COUNT; i++) {
            // With the default calibration the conversion changes nothing, so raw and value must
            // both equal the position, or 0 for controls past the host table.
            const int16_t raw = i < HOST_POSITION_COUNT ? static_cast<int16_t>(i * 10 + 5) : 0;
            EXPECT_EQ(c.items[i].raw, raw) << "check " << check << " control " << i;
            EXPECT_EQ(c.items[i].value, raw) << "check " << check << " control " << i;
            if (i < HOST_POSITION_COUNT) {
                // getValues also passes each control's type to the host side, for the indexes the
                // host table covers.
                EXPECT_EQ(hostControlTypes[i].load(), CONTROL_PROPORTIONAL) << "control " << i;
            }
        }
        resetHostPositions();
    }
}

TEST(Control, DetectControlsTakesTheHardwareTypesOnce)
{
    // inputTypes is global and detectControls overwrites it, so the test keeps a copy and puts it
    // back at the end.
    int32_t savedTypes[12];
    std::memcpy(savedTypes, inputTypes, sizeof savedTypes);
    Control c;
    c.detectControls();
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(inputTypes[i], i == 8 || i == 9 ? 2 : 4) << "slot " << i;
    for (int i = 8; i < 20; i++) {
        const bool absent = i == 16 || i == 17;  // Si, Sj
        EXPECT_EQ(c.items[i].type, absent ? CONTROL_ABSENT : CONTROL_SWITCH3) << c.items[i].name;
    }
    EXPECT_EQ(c.items[6].type, CONTROL_PROPORTIONAL2);  // P7 and P8 from slots 8 and 9
    EXPECT_EQ(c.items[7].type, CONTROL_PROPORTIONAL2);
    EXPECT_EQ(c.items[20].type, CONTROL_ABSENT);  // P9, P10
    EXPECT_EQ(c.items[21].type, CONTROL_ABSENT);
    EXPECT_EQ(c.items[22].type, CONTROL_SWITCH2);  // Sm

    // Both the slot and the item are changed to types detection did not give them. If the second
    // call detected again, it would overwrite them.
    inputTypes[0] = CONTROL_SWITCH2;
    c.items[8].type = CONTROL_BUTTON;
    c.detectControls();  // only once
    EXPECT_EQ(inputTypes[0], CONTROL_SWITCH2);
    EXPECT_EQ(c.items[8].type, CONTROL_BUTTON);
    std::memcpy(inputTypes, savedTypes, sizeof savedTypes);
}

TEST(Control, ChannelInputsAndTheirLimits)
{
    // The timeouts are globals shared with the rest of the program, so their values are kept for
    // the end of the test.
    const uint16_t ppmTimeout = PPMInputsTimeout;
    const uint16_t studentTimeout = packetTimeout2.load();
    PPMInputs[3] = 1234;
    studentInputs[31] = -2222;
    studentInputs[3] = 555;
    // Both counters are set to their last live value: PPM inputs read 0 from 50 on, student inputs
    // from 2000 on.
    PPMInputsTimeout = 49;
    packetTimeout2 = 1999;
    config.setTrainerMode(TRAINER_TEACHER);
    studentInputs[31] = -2222;  // the teacher mode cleared them
    studentInputs[3] = 555;
    EXPECT_EQ(Control::getPPMInput(3), 1234);
    // Index 8 is just past the PPM channels and 32 just past the student channels; both read 0
    // instead of memory beyond the array.
    EXPECT_EQ(Control::getPPMInput(8), 0);
    EXPECT_EQ(Control::getStudentInput(31), -2222);
    EXPECT_EQ(Control::getStudentInput(32), 0);
    EXPECT_EQ(Control::getStudentInput(3), 555);
    packetTimeout2 = 2000;
    EXPECT_EQ(Control::getStudentInput(31), 0);
    // In this mode getStudentInput takes its channels from PPMInputs and its timeout from
    // PPMInputsTimeout. The packet timeout is still expired at 2000, yet channel 3 reads 1234
    // until the PPM counter reaches 50.
    config.setTrainerMode(TRAINER_TEACHER_PPM);  // the student comes through the PPM input
    EXPECT_EQ(Control::getStudentInput(3), 1234);
    PPMInputsTimeout = 50;
    EXPECT_EQ(Control::getPPMInput(3), 0);
    EXPECT_EQ(Control::getStudentInput(3), 0);

    EXPECT_EQ(Control::getAccelInput(3), 0);
    EXPECT_EQ(Control::getGyroInput(3), 0);
    struct Gyro {
        int16_t stored, read;
    };
    // Small gyro readings, below 60 either way, count as rest and read 0. From 60 on the value
    // passes unreduced: 60 reads 60, not 0.
    const Gyro gyro[] = {{59, 0}, {60, 60}, {-59, 0}, {-60, -60}, {0, 0}, {4000, 4000}};
    for (const Gyro& g : gyro) {
        gyroInputs[1] = g.stored;
        EXPECT_EQ(Control::getGyroInput(1), g.read) << g.stored;
    }
    gyroInputs[1] = 0;
    PPMInputs[3] = 0;
    std::memset(studentInputs, 0, sizeof studentInputs);
    PPMInputsTimeout = ppmTimeout;
    packetTimeout2 = studentTimeout;
}

TEST(Control, SwitchTableByHardwareId)
{
    struct Case {
        uint16_t id;
        const uint16_t* table;
        uint32_t mask;
    };
    // Several ids share a table, and just one table comes with a mask: 0x2C00 has bits 10, 11 and
    // 13 set. Ids next to the known ones, such as 654 and 3868, must give no table.
    const Case cases[] = {
        {3867, TB24II_SWITCH_IDS, 0},
        {652, TA16_24_SWITCH_IDS, 0},
        {678, TA16_24_SWITCH_IDS, 0},
        {3866, TA16_24_SWITCH_IDS, 0},
        {653, TB16_24_SWITCH_IDS, 0x2C00},
        {3864, TB16_24_SWITCH_IDS, 0x2C00},
        {680, TB12_SWITCH_IDS, 0},
        {3865, TB12_SWITCH_IDS, 0},
        {654, nullptr, 0},
        {0, nullptr, 0},
        {3868, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The mask starts with a marker value to prove that getSwitchTable writes it in each case,
        // setting it to 0 even when the id is unknown.
        uint32_t mask = 0xDEADBEEF;
        EXPECT_EQ(Control::getSwitchTable(c.id, &mask), c.table) << c.id;
        EXPECT_EQ(mask, c.mask) << c.id;
    }
    // The mask pointer may be null when the caller needs just the table.
    EXPECT_EQ(Control::getSwitchTable(3867, nullptr), TB24II_SWITCH_IDS);
    EXPECT_EQ(TB24II_SWITCH_IDS[17], 26);
    EXPECT_EQ(TB12_SWITCH_IDS[1], 11);
    EXPECT_EQ(TB16_24_SWITCH_IDS[12], 21);
}

// ---- ./Calib.jsn ----------------------------------------------------------------------

TEST(Calibration, MissingOrBrokenFileGives19AndKeepsTheRest)
{
    TempUserDir dir;
    Control c;
    // A minimum of -1 differs from the default -4000, so a failed load that reset the item would
    // be noticed.
    c.items[0].setCalibrationData(-1, 1, 0);
    EXPECT_EQ(c.load(), CALIB_LOAD_FAILED);
    EXPECT_EQ(c.items[0].calMin, -1);

    // What came before the fault is applied.
    dir.writeFile("Calib.jsn", "[{\"control-Id\":2,\"Min\":-5,\"Max\":6,\"Center\":1},{\"control-Id\":3,");
    EXPECT_EQ(c.load(), CALIB_LOAD_FAILED);
    // Ids in the file count from 1: id 2 is items[1]. The object for id 3 is cut off, so items[2]
    // keeps its default.
    EXPECT_EQ(c.items[1].calMin, -5);
    EXPECT_EQ(c.items[2].calMin, -4000);
}

TEST(Calibration, LoadAppliesCompleteObjectsAndSkipsTheOthers)
{
    TempUserDir dir;
    dir.writeFile("Calib.jsn",
                  "// calibration\n"
                  "[{\"control-Id\":1,\"Min\":-4056,\"Max\":4056,\"Center\":0},\n"
                  " {\"control-Id\":2,\"Max\":9,\"Center\":1},\n"             // no "Min": skipped
                  " 7, \"text\", [1, 2], {},\n"                               // not objects: tolerated
                  " {\"control-Id\":0,\"Min\":1,\"Max\":2,\"Center\":1},\n"   // id 0: skipped
                  " {\"control-Id\":17,\"Min\":1,\"Max\":2,\"Center\":1},\n"  // Si is absent
                  " {\"CONTROL-ID\":5,\"min\":-1980,\"max\":1995,\"center\":7},\n"
                  " {\"control-Id\":8,\"Min\":202,\"Max\":774,\"Center\":488,\"extra\":\"x\"},\n"
                  " {\"control-Id\":6,\"Min\":-99999,\"Max\":99999,\"Center\":0},\n"
                  " {\"control-Id\":99,\"Min\":1,\"Max\":2,\"Center\":1}]");
    Control c;
    // Skipped entries are not an error: load returns 0 as long as the text itself can be parsed.
    ASSERT_EQ(c.load(), 0);
    struct Expect {
        int index;
        int16_t min, max, center;
    };
    // Keys match in either case, so id 5 is applied, and the unknown key in id 8 is ignored. Id 6
    // has limits beyond 16 bits, which are clamped to -32768 and 32767 rather than wrapped. Index
    // 2 does not occur in the file and keeps its defaults.
    const Expect expected[] = {
        {0, -4056, 4056, 0},   {1, -4000, 4000, 0},  {4, -1980, 1995, 7}, {7, 202, 774, 488},
        {5, -32768, 32767, 0}, {16, -4000, 4000, 0}, {2, -4000, 4000, 0},
    };
    for (const Expect& e : expected) {
        const ControlItem& item = c.items[e.index];
        EXPECT_EQ(item.calMin, e.min) << item.name;
        EXPECT_EQ(item.calMax, e.max) << item.name;
        EXPECT_EQ(item.calCenter, e.center) << item.name;
    }
}

TEST(Calibration, SaveWritesAll26InOrderAndLoadsBack)
{
    TempUserDir dir;
    Control c;
    for (int i = 0; i < CONTROL_COUNT; i++) {
        // Each item gets its own numbers, so two items swapped in saving or loading can't go
        // unnoticed.
        c.items[i].calMin = int16_t(-100 - i);
        c.items[i].calMax = int16_t(100 + i);
        c.items[i].calCenter = int16_t(i);
    }
    ASSERT_EQ(c.save(), 0);
    const std::string text = dir.readFile("Calib.jsn");
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);  // compact
    // A search from the end limited to position 0 can match just at the start, so this tests how
    // the text begins.
    EXPECT_EQ(text.rfind("[{\"control-Id\":1,\"Min\":-100,\"Max\":100,\"Center\":0},", 0), 0u);
    size_t at = 0;
    for (int id = 1; id <= CONTROL_COUNT; id++) {
        // Each search starts where the last one matched, which proves the ids are in ascending
        // order. The comma after the number keeps id 1 from matching 10.
        at = text.find("\"control-Id\":" + std::to_string(id) + ",", at);
        ASSERT_NE(at, std::string::npos) << id;
    }
    // A finished save leaves nothing behind under the temporary name.
    EXPECT_EQ(dir.readFile(tempFileName("Calib.jsn.tmp")), "");

    Control back;
    ASSERT_EQ(back.load(), 0);
    for (int i = 0; i < CONTROL_COUNT; i++) {
        const ControlItem& item = back.items[i];
        // save writes absent items too, but load passes over them, so for these the two controls
        // differ on purpose.
        if (item.isAbsent()) {
            EXPECT_EQ(item.calMin, -4000) << item.name;  // absent items take no calibration
            continue;
        }
        EXPECT_EQ(item.calMin, c.items[i].calMin) << item.name;
        EXPECT_EQ(item.calMax, c.items[i].calMax) << item.name;
        EXPECT_EQ(item.calCenter, c.items[i].calCenter) << item.name;
    }
}

TEST(Calibration, FailedSaveGives18AndKeepsTheOldFile)
{
    TempUserDir dir;
    // The old text differs from what c would write, since c holds the default calibration. An
    // overwritten file is therefore recognisable.
    const std::string old = "[{\"control-Id\":1,\"Min\":-1,\"Max\":1,\"Center\":0}]";
    Control c;

    // The temporary file cannot be created (a folder has its name); permissions
    // would not stop a test running as root.
    dir.writeFile("Calib.jsn", old);
    ASSERT_EQ(mkdir(tempFileName("Calib.jsn.tmp").c_str(), 0755), 0);
    EXPECT_EQ(c.save(), CALIB_SAVE_FAILED);
    EXPECT_EQ(dir.readFile("Calib.jsn"), old);
    // The folder has to go before the next part, or that save would fail for this same reason and
    // not for the size limit.
    ASSERT_EQ(rmdir(tempFileName("Calib.jsn.tmp").c_str()), 0);

    // A short write: the file-size limit cuts the temporary file.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that save can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 26 entries take far more than 100 bytes, so the write is cut. Lowering just the soft limit
    // lets the process raise it again without privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked after the limit and the signal handler are restored, so the test's own
    // output can't run into the limit.
    const int result = c.save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, CALIB_SAVE_FAILED);
    EXPECT_EQ(dir.readFile("Calib.jsn"), old);
    struct stat st;
    EXPECT_NE(stat(tempFileName("Calib.jsn.tmp").c_str(), &st), 0);  // the partial file is gone

    // And a save that can write replaces it.
    EXPECT_EQ(c.save(), 0);
    EXPECT_NE(dir.readFile("Calib.jsn"), old);
}

}  // namespace test_control
