// The switch-use index: which assignments of a model it lists, in which order, with which
// texts, and the ownership of those texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/model.h"
#include "model/switchitemtext.h"
#include "modeltest.h"
#include "runtime/stringcpp.h"
#include "test_telemetrysound_support.h"

namespace test_switchindex {

namespace {

// Makes s an assigned physical control, which is what gets it listed. The first argument is one
// less than the id: id 9 passes 8.
void assignSwitch(SwitchItem& s, int16_t id)
{
    s.setSwitchFunc(static_cast<int8_t>(id - 1), id, 4000);
}

// One expected entry. The item is compared by address, so the index must point at the model's own
// switch and not at a copy of it.
struct Expected {
    const SwitchItem* item;
    const char* text;
};

}  // namespace

// The order under test is model-wide switches, functions, timers, alarms, logical switches, then
// the flight mode with its own switch, trims, gyros, dual rates and mixes. Switches left
// unassigned here, such as those of the first two timers, must leave no entry.
TEST(SwitchIndex, ListsEveryUseInOrderWithItsText)
{
    Model m(24);
    emptyLists(m);
    assignSwitch(m.trainerSwitch, 9);
    m.fmAnnounceSwitch.setSpecialFunc(SOURCE_MAX, 0, 0);  // a derived source is kept whatever its id
    ModelFunction aileron = makeFunction(1, 1);
    aileron.label = "Aileron";
    aileron.control.setProportionalFunc(0, 1);
    ModelFunction flap = makeFunction(6);
    flap.label = "Flap";
    flap.control.setSpecialFunc(3, 0, 0);  // a logical switch as the input
    m.functions.append(aileron);
    m.functions.append(flap);
    for (int i = 0; i < 3; i++)
        m.timers.append(Timer());
    m.timers[0].id = 7;
    m.timers[2].id = 2;
    m.timers[2].label = "Flight";
    assignSwitch(m.timers[2].startSwitch, 10);
    assignSwitch(m.timers[2].resetSwitch, 11);
    m.alarms.append(AlarmSound());
    m.alarms.append(AlarmSound());
    std::strcpy(m.alarms[1].file, "Low_U.wav");
    // The alarm at index 1 is shown as Alarm2, named by its sound file.
    assignSwitch(m.alarms[1].sw, 12);
    m.logSwitches[0].label = "Gear";
    // Just the second input is assigned, so L1 appears once, with input number 2 before the label.
    assignSwitch(m.logSwitches[0].input2, 13);
    FlightMode& fm = m.flightModes[0];
    fm.label = "Normal";
    assignSwitch(fm.sw, 14);
    // The digital trims are numbered on from 5, so index 1 is shown as 6.
    assignSwitch(fm.trimControls[1], 15);
    // Gyro controls come in threes: index 4 is 1 * 3 + 1, shown as the second control of gyro 2.
    assignSwitch(fm.gyroControls[4], 16);
    for (int i = 0; i < 3; i++)
        fm.functionSpecs.append(FunctionSpec());
    assignSwitch(fm.functionSpecs[0].drSwitch, 17);
    assignSwitch(fm.functionSpecs[2].drSwitch, 18);
    fm.mixValues.append(FunctionMix());
    fm.mixValues[0].sw.setSpecialFunc(SOURCE_MAX, 0, 0);

    // The addresses are taken after the last append, so they are those of the elements
    // buildSwitches will see.
    const Expected expected[] = {
        {&m.trainerSwitch, "Trainer switch"},
        {&m.fmAnnounceSwitch, "Announce current flight mode"},
        {&m.functions[0].control, "Function|Aileron"},
        {&m.functions[1].control, "Function|Flap"},
        {&m.timers[2].startSwitch, "T03|Flight (Timer)"},
        {&m.timers[2].resetSwitch, "T03|Flight (Reset switch)"},
        {&m.alarms[1].sw, "Alarm2|Low_U.wav"},
        {&m.logSwitches[0].input2, "L1|2 Gear"},
        {&fm.sw, "Flight Modes| Normal"},
        {&fm.trimControls[1], "Digital Trim|6"},
        {&fm.gyroControls[4], "Gyro sens. 2|2"},
        {&fm.functionSpecs[0].drSwitch, "Dual Rate/Exponential|Aileron"},
        {&fm.functionSpecs[2].drSwitch, "Dual Rate/Exponential|??"},
        {&fm.mixValues[0].sw, "Mix|1"},
    };

    // The caller owns the returned list and deletes it once the checks are done.
    Vector<SwitchItemText>* index = m.buildSwitches(0);
    // This has to stop the test on a mismatch, as the loop below uses the index's count to read
    // the expected array.
    ASSERT_EQ(index->count, sizeof expected / sizeof expected[0]);
    for (unsigned i = 0; i < index->count; i++) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(index->data[i].item, expected[i].item);
        EXPECT_EQ(text(*index->data[i].text), expected[i].text);
    }
    delete index;
}

// Entries stand for uses and not for controls: both switches have id 9, and neither use may be
// merged into the other.
TEST(SwitchIndex, OneControlUsedTwiceIsListedTwice)
{
    Model m(24);
    emptyLists(m);
    assignSwitch(m.autotrimSwitch, 9);
    assignSwitch(m.loggingSwitch, 9);
    Vector<SwitchItemText>* index = m.buildSwitches(0);
    ASSERT_EQ(index->count, 2);
    EXPECT_EQ(text(*index->data[0].text), "Auto-Trim switch");
    EXPECT_EQ(text(*index->data[1].text), "Start-Logging switch");
    delete index;
}

TEST(SwitchItemText, CopyClonesAnOwnedTextAndSharesAMessage)
{
    SwitchItem item;
    // This text lives on the stack and is declared before the entries that share it, so it
    // outlives them. An entry with ownsText false must never delete it.
    String message("Trainer switch");
    SwitchItemText owned(&item, new String("Function|Aileron"), true);
    SwitchItemText shared(&item, &message, false);

    SwitchItemText ownedCopy(owned);
    // Each owning entry deletes its own text, so a copy that kept the same pointer would free the
    // string twice.
    EXPECT_NE(ownedCopy.text, owned.text);
    EXPECT_TRUE(ownedCopy.ownsText);
    EXPECT_EQ(text(*ownedCopy.text), "Function|Aileron");

    ownedCopy = shared;  // frees its clone, then shares
    EXPECT_EQ(ownedCopy.text, &message);
    EXPECT_FALSE(ownedCopy.ownsText);

    SwitchItemText sharedCopy(shared);
    // The target shared the message until now, so the assignment must drop that pointer without
    // freeing it, then clone the owned text.
    sharedCopy = owned;
    EXPECT_NE(sharedCopy.text, owned.text);
    EXPECT_EQ(sharedCopy.item, &item);
}

// A default SwitchItem counts as unassigned and is left out. A derived source is kept even with
// number 0, because its kind already makes it assigned.
TEST(SwitchItemText, AddSkipsOnlyUnassignedControlsAndDropsARefusedEntry)
{
    SwitchItem control;
    SwitchItem unassignedDerived;
    unassignedDerived.setSpecialFunc(SOURCE_TIMER, 0, 0);
    Vector<SwitchItemText> index;

    // The temporary entry owns "a", so the text goes with it when nothing is added.
    addSwitchItem(index, SwitchItemText(&control, new String("a"), true));
    EXPECT_EQ(index.count, 0);
    addSwitchItem(index, SwitchItemText(&unassignedDerived, new String("b"), true));
    EXPECT_EQ(index.count, 1);

    // A list with room for one entry that does not grow, so the second add below is refused.
    Vector<SwitchItemText> full(1, true);
    addSwitchItem(full, SwitchItemText(&unassignedDerived, new String("c"), true));
    addSwitchItem(full, SwitchItemText(&unassignedDerived, new String("d"), true));
    ASSERT_EQ(full.count, 1);  // the refused entry is dropped, its text freed with it
    EXPECT_EQ(text(*full.data[0].text), "c");
}

namespace {

// One expected entry of the full fixture, checked by content because the items come out of a
// loaded file. {-1, 7, ...} stands for physical control 7, {80, 0, ...} for number 0 of derived
// source kind 80.
struct FixtureEntry {
    int8_t kind;  // the item's source kind
    int16_t id;   // and its control id or source number
    const char* text;
};

// The telemetry and sound fixture's aeroplane: no model-wide switch is assigned; functions in code
// order, each with its trim control when it has one; the telemetry controls by short name; the
// three flight modes, the first without a switch. Kind -1 is a physical control by id; others are
// derived sources.
const FixtureEntry FULL_FIXTURE_INDEX[] = {
    {-1, 1, "Function|Aileron"},
    {-1, 7, "Trim|Aileron"},
    {-1, 2, "Function|Elevator"},
    {-1, 4, "Function|Rudder"},
    {-1, 3, "Function|Throttle"},
    {-1, 5, "Function|Flap"},
    {80, 0, "Function|Gear seq"},
    {1, 0, "Function|Logic"},
    {-1, 11, "Sequencer|Gear door"},
    {-1, 9, "Sequencer|Wave"},
    {-1, 3, "T01|Flight (Timer)"},
    {-1, 9, "T02|Laps (Timer)"},
    {-1, 10, "T02|Laps (Reset switch)"},
    {-1, 9, "Voice Output|1"},
    {-1, 10, "Voice Output|2"},
    {-1, 11, "Voice Output|4"},
    {5, 0, "Voice Output|5"},
    {-1, 9, "Mx1|Ctrl 0 (Telemetry Controls)"},
    {-1, 9, "Mx5|Ctrl 4 (Telemetry Controls)"},
    {-1, 9, "Mx9|Ctrl 8 (Telemetry Controls)"},
    {-1, 9, "M13|Ctrl 12 (Telemetry Controls)"},
    {-1, 9, "Sounds on Event|horn.wav"},
    {-1, 10, "Sounds on Event|gear_up.wav"},
    {3, 0, "Sounds on Event|"},
    {-1, 1, "Sound of Prop. Controls|beep.wav"},
    {-1, 2, "Sound of Prop. Controls|position.wav"},
    {-1, 3, "Sound of Prop. Controls|buzz.wav"},
    {-1, 4, "Sound of Prop. Controls|"},
    {-1, 5, "Sound of Prop. Controls|flaps.wav"},
    {-1, 6, "Sound of Prop. Controls|knob.wav"},
    {-1, 9, "Alarm2|altitude.wav"},
    {-1, 9, "L1|1 Sa up"},
    {-1, 1, "L2|1 P1 and Sb"},
    {-1, 10, "L2|2 P1 and Sb"},
    {-1, 5, "L24|1 spare"},
    {-1, 3, "L24|2 spare"},
    {-1, 8, "Aileron Differential"},
    {-1, 10, "Butterfly"},
    {-1, 6, "Digital Trim|5"},
    {-1, 11, "Digital Trim|6"},
    {-1, 1, "Gyro sens. 1|1"},
    {-1, 2, "Gyro sens. 1|3"},
    {-1, 3, "Gyro sens. 3|3"},
    {-1, 11, "Dual Rate/Exponential|Throttle"},
    {-1, 11, "Mix|2"},
    {-1, 9, "Flight Modes| Speed"},
    {-1, 8, "Aileron Differential"},
    {-1, 10, "Butterfly"},
    {-1, 6, "Digital Trim|5"},
    {-1, 11, "Digital Trim|6"},
    {-1, 1, "Gyro sens. 1|1"},
    {-1, 2, "Gyro sens. 1|3"},
    {-1, 3, "Gyro sens. 3|3"},
    {-1, 11, "Dual Rate/Exponential|Throttle"},
    {-1, 11, "Mix|2"},
    {-1, 10, "Flight Modes| Thermal"},
    {-1, 8, "Aileron Differential"},
    {-1, 10, "Butterfly"},
    {-1, 6, "Digital Trim|5"},
    {-1, 11, "Digital Trim|6"},
    {-1, 1, "Gyro sens. 1|1"},
    {-1, 2, "Gyro sens. 1|3"},
    {-1, 3, "Gyro sens. 3|3"},
    {-1, 11, "Dual Rate/Exponential|Throttle"},
    {-1, 11, "Mix|2"},
};

}  // namespace

class SwitchIndexOfTheFullFixture : public modelfile::ModelFileTest {};

// The fixture class supplies loadText, which returns 0 on success. The index is built inside an
// open edit access and read after it is closed, so its entries must stay valid beyond that access.
TEST_F(SwitchIndexOfTheFullFixture, ListsEveryAssignmentOfTheFileInOrder)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn", telemetrysound::fullDocument()), 0);
    Model::startEditing();
    Vector<SwitchItemText>* index = m.buildSwitches(0);
    m.finishEditing(false);
    // A count mismatch ends the test here, before the loop could run past the table.
    ASSERT_EQ(index->count, sizeof FULL_FIXTURE_INDEX / sizeof FULL_FIXTURE_INDEX[0]);
    for (unsigned i = 0; i < index->count; i++) {
        const FixtureEntry& e = FULL_FIXTURE_INDEX[i];
        // The position is part of the trace because texts repeat: "Butterfly" appears once for
        // each of the three flight modes.
        SCOPED_TRACE(std::to_string(i) + " " + e.text);
        EXPECT_EQ(index->data[i].item->sourceKind, e.kind);
        EXPECT_EQ(index->data[i].item->id, e.id);
        EXPECT_EQ(text(*index->data[i].text), e.text);
    }
    delete index;
}

}  // namespace test_switchindex
