// The main screen settings: the top-bar choices offered, the choice shown for the stored item,
// what every change writes into the model, and the keys that close the form.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formmainscreensettings.h"
#include "gui/formmanager.h"
#include "gui/telemetryselectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formmainscreensettings {

using formharness::Harness;

namespace {

// Serves as the id of both telemetry records below, so only their parameter, 0 or 1, tells them
// apart.
constexpr uint32_t SENSOR = 0x00A40001;

// Stops at the shorter of n and the list's count, so a list that is too short fails the comparison
// instead of being read past its end.
std::vector<std::string> labels(const FormMainScreenSettings& form, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n && i < int(form.itemLabels.count); ++i)
        out.push_back(form.itemLabels.data[i]->text);
    return out;
}

// Writes the global model directly; call it before constructing the form, which picks its shown
// choice from these three fields.
void storeTopBar(uint32_t id, uint8_t par, uint8_t type)
{
    config.model.clockId = id;
    config.model.clockPar = par;
    config.model.clockType = type;
}

// Parameter 0 carries the device's name and parameter 1 the value's. The list is cleared first, so
// it ends with exactly these two records however often this runs.
void addSensor()
{
    Telemetry device(SENSOR, 0);
    std::strncpy(device.label, "Rx", sizeof device.label - 1);
    Telemetry value(SENSOR, 1);
    std::strncpy(value.label, "Volt", sizeof value.label - 1);
    config.model.telemDetect.clear();
    config.model.telemDetect.append(device);
    config.model.telemDetect.append(value);
}

}  // namespace

TEST(MainScreenSettings, FixedChoicesThenTheModelsValuesAndMemoryOnlyWithDbg)
{
    for (uint8_t dbg : {0, 1}) {
        SCOPED_TRACE(int(dbg));
        Harness h;
        config.debugMode = dbg;
        addSensor();
        FormMainScreenSettings form;
        std::vector<std::string> expected{"Default (Flight Modes)", "Time", "Voltage Rx", "Antenna",
                                          "Model Time"};
        if (dbg)
            expected.push_back("Memory");
        EXPECT_EQ(labels(form, int(expected.size())), expected);
        // The two lists run in parallel: a label's index is also the index of the item it stands
        // for.
        ASSERT_EQ(form.itemLabels.count, form.topBarItems.count);
        // Has to stop the test on failure, because the next line reads the entry at that index: 5
        // without debug mode, 6 when "Memory" comes before it.
        ASSERT_GT(form.topBarItems.count, expected.size());  // the sensor value follows
        const TimerTelemList& sensor = form.topBarItems.data[expected.size()];
        EXPECT_EQ(uint32_t(sensor.id), SENSOR);
        EXPECT_EQ(sensor.param, 1);
        const TimerTelemList& time = form.topBarItems.data[1];
        EXPECT_EQ(time.flags, DISPLAYED_TILE);
        EXPECT_EQ(time.id, 0);
        EXPECT_EQ(time.param, 15);
    }
}

TEST(MainScreenSettings, OpensOnTheStoredChoiceOrTheDefault)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint8_t par;
        uint8_t type;
        int shown;
    };
    // The sensor sits at 5 only because debug mode is off. Parameter 7 is not among the detected
    // records, so that case falls back to entry 0.
    const Case cases[] = {
        {"time", 0, 15, 3, 1},
        {"model time", 0, 10, 3, 4},
        {"the sensor", SENSOR, 1, 2, 5},
        {"a removed sensor", SENSOR, 7, 2, 0},
        {"the file's default (type 2)", 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.debugMode = 0;
        addSensor();
        storeTopBar(c.id, c.par, c.type);
        FormMainScreenSettings form;
        EXPECT_EQ(form.topBarBox->index, c.shown);
        // A count left above zero would make later changes write nothing.
        EXPECT_EQ(form.updatingWidgets, 0);
    }
}

TEST(MainScreenSettings, EveryChangeRewritesBothSwitchesAndTheTopBarItem)
{
    Harness h;
    config.debugMode = 0;
    // Gives the default written below something to replace; an item that was already zero would
    // prove nothing.
    storeTopBar(0x1234, 9, 2);  // matches no choice
    FormMainScreenSettings form;
    const SwitchItem next = controlSwitch(9, 4000);
    form.nextPageBox->item = next;
    // Only the page switch changed, yet this one call also rewrites the left switch and the
    // top-bar item.
    form.selectedIndexChanged(form.nextPageBox);
    Model& m = config.model;
    EXPECT_EQ(m.menuRightSwitch.id, next.id);
    EXPECT_EQ(m.menuRightSwitch.sourceKind, next.sourceKind);
    EXPECT_FALSE(m.menuLeftSwitch.isAssigned());
    // The unmatched item became the default.
    EXPECT_EQ(m.clockId, 0u);
    EXPECT_EQ(m.clockPar, 0);
    EXPECT_EQ(m.clockType, 0);

    form.topBarBox->setIndex(1);  // "Time"
    form.selectedIndexChanged(form.topBarBox);
    EXPECT_EQ(m.clockId, 0u);
    EXPECT_EQ(m.clockPar, 15);
    EXPECT_EQ(m.clockType, 3);

    // No selection stores type 2, unlike the default entry picked from the list, which stores type
    // 0.
    form.topBarBox->setIndex(-1);  // no selection
    form.selectedIndexChanged(form.topBarBox);
    EXPECT_EQ(m.clockType, 2);
    EXPECT_EQ(m.clockPar, 0);

    // The form filling its widgets: nothing is written.
    m.clockType = 9;
    // The index is still -1, so a call that ignored this counter would replace the 9 with 2.
    form.updatingWidgets = 1;
    form.selectedIndexChanged(form.topBarBox);
    EXPECT_EQ(m.clockType, 9);
}

TEST(MainScreenSettings, F5OrEscCloseWithoutWritingAnything)
{
    for (ButtonCode key : {KEY_5, KEY_ESC}) {
        SCOPED_TRACE(int(key));
        Harness h;
        // An item matching no choice reveals any write, since a change would turn it into the
        // default.
        storeTopBar(0x1234, 9, 2);
        // Queued before the form runs, since run() returns only once its ticks are used up.
        h.press(key, 200, 40);
        // Allocated on the heap because run() hands it to the form manager; it is not touched
        // again after closing.
        auto* form = new FormMainScreenSettings();
        EXPECT_EQ(form->helpPage, 45);
        h.run(form, 100);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_EQ(config.model.clockId, 0x1234u);
        EXPECT_EQ(config.model.clockType, 2);
    }
}

}  // namespace test_formmainscreensettings
