// The switch-use index: which assignments of a model it lists, in which order, with which
// texts, and the ownership of those texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/model.h"
#include "model/switchitemtext.h"
#include "modeltest.h"
#include "runtime/stringcpp.h"

namespace {

void assignSwitch(SwitchItem& s, int16_t id)
{
    s.setSwitchFunc(static_cast<int8_t>(id - 1), id, 4000);
}

struct Expected {
    const SwitchItem* item;
    const char* text;
};

}  // namespace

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
    assignSwitch(m.alarms[1].sw, 12);
    m.logSwitches[0].label = "Gear";
    assignSwitch(m.logSwitches[0].input2, 13);
    FlightMode& fm = m.flightModes[0];
    fm.label = "Normal";
    assignSwitch(fm.sw, 14);
    assignSwitch(fm.trimControls[1], 15);
    assignSwitch(fm.gyroControls[4], 16);
    for (int i = 0; i < 3; i++)
        fm.functionSpecs.append(FunctionSpec());
    assignSwitch(fm.functionSpecs[0].drSwitch, 17);
    assignSwitch(fm.functionSpecs[2].drSwitch, 18);
    fm.mixValues.append(FunctionMix());
    fm.mixValues[0].sw.setSpecialFunc(SOURCE_MAX, 0, 0);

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

    Vector<SwitchItemText>* index = m.buildSwitches(0);
    ASSERT_EQ(index->count, sizeof expected / sizeof expected[0]);
    for (unsigned i = 0; i < index->count; i++) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(index->data[i].item, expected[i].item);
        EXPECT_EQ(text(*index->data[i].text), expected[i].text);
    }
    delete index;
}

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
    String message("Trainer switch");
    SwitchItemText owned(&item, new String("Function|Aileron"), true);
    SwitchItemText shared(&item, &message, false);

    SwitchItemText ownedCopy(owned);
    EXPECT_NE(ownedCopy.text, owned.text);
    EXPECT_TRUE(ownedCopy.ownsText);
    EXPECT_EQ(text(*ownedCopy.text), "Function|Aileron");

    ownedCopy = shared;  // frees its clone, then shares
    EXPECT_EQ(ownedCopy.text, &message);
    EXPECT_FALSE(ownedCopy.ownsText);

    SwitchItemText sharedCopy(shared);
    sharedCopy = owned;
    EXPECT_NE(sharedCopy.text, owned.text);
    EXPECT_EQ(sharedCopy.item, &item);
}

TEST(SwitchItemText, AddSkipsOnlyUnassignedControlsAndDropsARefusedEntry)
{
    SwitchItem control;
    SwitchItem unassignedDerived;
    unassignedDerived.setSpecialFunc(SOURCE_TIMER, 0, 0);
    Vector<SwitchItemText> index;

    addSwitchItem(index, SwitchItemText(&control, new String("a"), true));
    EXPECT_EQ(index.count, 0);
    addSwitchItem(index, SwitchItemText(&unassignedDerived, new String("b"), true));
    EXPECT_EQ(index.count, 1);

    Vector<SwitchItemText> full(1, true);
    addSwitchItem(full, SwitchItemText(&unassignedDerived, new String("c"), true));
    addSwitchItem(full, SwitchItemText(&unassignedDerived, new String("d"), true));
    ASSERT_EQ(full.count, 1);  // the refused entry is dropped, its text freed with it
    EXPECT_EQ(text(*full.data[0].text), "c");
}

