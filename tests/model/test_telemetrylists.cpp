// The picker lists: each source in its order and with its label over models built here (timers,
// sensors of a device, VKM slots, the debug setting on and off), display units, the two lists in
// step when one of them refuses growth, and the refusal inside the model access.

#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "model/telemetrylists.h"
#include "runtime/standinlog.h"
#include "runtime/stringcpp.h"
#include "telemetry/devicestruct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace test_telemetrylists {

namespace {

// Receives what appendTelemetry produces: two parallel lists in which label i belongs to entry i.
// The label strings are heap objects that the destructor deletes; the entries are held by value.
struct Lists {
    Vector<String*> labels;
    Vector<TimerTelemList> entries;
    Lists() = default;
    // A limit of 0 means no limit, as the growth test uses it for the list that is not meant to
    // fill up.
    Lists(uint16_t labelLimit, uint16_t entryLimit) : labels(labelLimit), entries(entryLimit) {}
    ~Lists()
    {
        for (unsigned i = 0; i < labels.count; ++i)
            delete labels.data[i];
    }
    std::string text() const
    {
        std::string s;
        for (unsigned i = 0; i < labels.count; ++i)
            s += (i ? "|" : "") + std::string(labels.data[i]->text);
        return s;
    }
    // kind:id:param of each entry.
    std::string keys() const
    {
        std::string s;
        for (unsigned i = 0; i < entries.count; ++i) {
            const TimerTelemList& e = entries.data[i];
            // The low four bits of the flags are the kind. Ids are printed in decimal, so sensor
            // 0x1234 appears as 4660.
            s += (i ? " " : "") + std::to_string(e.flags & 0x0F) + ":" + std::to_string(e.id) + ":"
                + std::to_string(e.param);
        }
        return s;
    }
};

Telemetry sensor(uint32_t id, uint8_t param, const char* label, const char* unit, uint8_t type = 1)
{
    Telemetry t(id, param);
    std::strncpy(t.label, label, sizeof t.label);
    std::strncpy(t.unit, unit, sizeof t.unit);  // five bytes, not terminated when full
    t.dataType = type;
    return t;
}

// A model with two timers (one unnamed), a device with a name record and three values (one of
// data type 9), and two VKM slots (a known device and an unknown one) beside a slot without pin.
struct TestModel {
    Model model{24};
    // Saved while the object is being built, so a test must change config.debugMode only after
    // creating its TestModel.
    uint8_t debugWas = config.debugMode;

    TestModel()
    {
        // The timers receive the ids 1 and 2 from addTimer, which the expected keys 1:1 and 1:2
        // rely on.
        Timer lap;
        lap.label.assign("Lap");
        model.addTimer(lap);
        Timer unnamed;
        model.addTimer(unnamed);
        // The record with param 0 carries the device's name. It is not listed itself; its label
        // becomes the prefix "Rx: " of the other values with the same id.
        model.telemDetect.append(sensor(0x1234, 0, "Rx", ""));
        model.telemDetect.append(sensor(0x1234, 1, "Volt", "V"));
        // The literal is split because C would otherwise be read as another hex digit of the
        // escape. The single byte B0 is the Latin-1 degree sign; the lists are expected to show it
        // as the UTF-8 pair C2 B0.
        model.telemDetect.append(sensor(0x1234, 2, "Temp",
                                        "\xB0"
                                        "C"));
        model.telemDetect.append(sensor(0x1234, 3, "GPS", "", 9));
        model.telemDetect.append(sensor(0x2000, 1, "Height", "m"));  // no name record
        model.telemDetect.data[4].unitIndex = 1;                     // shown in km
        deviceSettings.addDevice(0x77, 0, 0, 0, 0, 0, 0, "Servo1", 0, 0, 0);
        // The slot's position goes into the key as param, counted from 1: slot 1 appears as 3:14:2
        // and slot 4 as 3:14:5.
        VKMParam& known = model.vkmData[1];
        known.deviceId = 0x77;
        known.pin = 3;
        std::strcpy(known.label, "Pos");
        std::strcpy(known.unit, "deg");
        VKMParam& unknown = model.vkmData[4];
        unknown.deviceId = 0x99;
        unknown.pin = 1;
        std::strcpy(unknown.label, "Load");
        std::strcpy(unknown.unit, "%");
        model.vkmData[7].deviceId = 0x77;  // pin 0: not listed
    }
    // The debug setting and the device table are globals, so they have to be put back or the next
    // TestModel would start with this one's changes.
    ~TestModel()
    {
        config.debugMode = debugWas;
        deviceSettings.reset(true);
    }
};

// Labels and keys pair up by position: "Voltage Rx" is the second label and 3:4:0 the second key.
// The order is a fixed one and does not follow the ids.
const char* const TX = "Flight Modes|Voltage Rx|Tx Battery|Antenna|Antenna 900MHz|User Name|Vandrel|Model "
                       "Time|Trim|Model image";
const char* const TX_KEYS = "3:1:0 3:4:0 3:9:0 3:2:0 3:13:0 3:5:0 3:7:0 3:10:0 3:8:0 3:11:0";

}  // namespace

// Each flag bit adds a source or changes how one is shown: 0x20 adds the type 9 values and 0x80
// switches to display units. The last row sets every bit and shows that the order of the sources
// is not the order of the bits. Its debug setting is off, so Memory is missing there.
TEST(AppendTelemetry, ListsEachSourceInItsOrder)
{
    struct Case {
        const char* what;
        uint8_t flags;
        bool debug;
        std::string labels;
        std::string keys;
    };
    const Case cases[] = {
        {"empty entry and transmitter values", 0x18, false, std::string("...|") + TX,
         std::string("0:0:0 ") + TX_KEYS},
        {"Memory only with Dbg on", 0x18, true, std::string("...|") + TX + "|Memory",
         std::string("0:0:0 ") + TX_KEYS + " 3:6:0"},
        {"timers, the unnamed one as ...", 0x02, false, "Timer: Lap|Timer: ...", "1:1:0 1:2:0"},
        {"sensors with their device name; type 9 left out", 0x01, false,
         "Rx: Volt [V]|Rx: Temp [\xC2\xB0"
         "C]|Height [m]",
         "2:4660:1 2:4660:2 2:8192:1"},
        {"type 9 with 0x20", 0x21, false,
         "Rx: Volt [V]|Rx: Temp [\xC2\xB0"
         "C]|Rx: GPS []|Height [m]",
         "2:4660:1 2:4660:2 2:4660:3 2:8192:1"},
        {"display units with 0x80", 0x81, false,
         "Rx: Volt [V]|Rx: Temp [\xC2\xB0"
         "C]|Height [km]",
         "2:4660:1 2:4660:2 2:8192:1"},
        {"VKM slots by pin, unknown devices as ...", 0x04, false,
         "Servo1 Pin 3: Pos [deg]| ... Pin 1: Load [%]", "3:14:2 3:14:5"},
        {"Lua values: none yet", 0x40, false, "", ""},
        {"every source in order", 0xFF, false,
         std::string("...|") + TX + "|Timer: Lap|Timer: ...|Rx: Volt [V]|Rx: Temp [\xC2\xB0" + "C]|Rx: GPS "
             + "[]|Height [km]|Servo1 Pin 3: Pos [deg]| ... Pin 1: Load [%]",
         std::string("0:0:0 ") + TX_KEYS + " 1:1:0 1:2:0 2:4660:1 2:4660:2 2:4660:3 2:8192:1 3:14:2 3:14:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m;
        // Set after TestModel has saved the old value, which its destructor restores at the end of
        // each row.
        config.debugMode = c.debug;
        Lists l;
        StandInLog::clear();
        EXPECT_EQ(appendTelemetry(&m.model, l.labels, l.entries, c.flags), 0);
        EXPECT_EQ(l.text(), c.labels);
        EXPECT_EQ(l.keys(), c.keys);
        // The model access must be closed again after a successful call.
        EXPECT_FALSE(modelEditing);
    }
}

TEST(AppendTelemetry, KeepsTheListsInStepWhenOneRefusesGrowth)
{
    struct Case {
        const char* what;
        uint16_t labelLimit, entryLimit;
        int refuseAt;  // the n-th next heap call fails; 0 none
        // Expected length of both lists; 0 means that only their equality is checked.
        unsigned count;
    };
    const Case cases[] = {
        {"entries full at 3", 0, 3, 0, 3},
        {"labels full at 5", 5, 0, 0, 5},
        {"the heap refuses once", 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m;
        Lists l(c.labelLimit, c.entryLimit);
        // Armed only after the model and the lists are built, so that their own allocations do not
        // use up the count. It is disarmed straight after the call, before the checks below
        // allocate strings.
        fwRefuseAllocation(c.refuseAt);
        appendTelemetry(&m.model, l.labels, l.entries, 0xFF);
        fwRefuseAllocation(0);
        EXPECT_EQ(l.labels.count, l.entries.count);
        if (c.count) {
            EXPECT_EQ(l.labels.count, c.count);
        }
        // Each label still names its entry.
        for (unsigned i = 0; i < l.entries.count; ++i)
            if (l.entries.data[i].flags == 1) {
                // Equal counts would not reveal a label that slipped by one place, so the prefix
                // is compared as well. Timers come after the empty entry and the ten transmitter
                // values, so only the heap row can reach them.
                EXPECT_EQ(std::string(l.labels.data[i]->text).rfind("Timer: ", 0), 0u);
            }
    }
}

TEST(AppendTelemetry, RefusesInsideTheModelAccess)
{
    TestModel m;
    Lists l;
    // The error counter is global and may already be above zero, so the test compares with its
    // value before the call.
    const int errors = modelAccessErrors;
    Model::startEditing();
    EXPECT_EQ(appendTelemetry(&m.model, l.labels, l.entries, 0xFF), 1);
    EXPECT_TRUE(modelEditing);  // the caller's access stays open
    m.model.finishEditing(false);
    EXPECT_EQ(modelAccessErrors, errors + 1);
    EXPECT_EQ(l.labels.count, 0);
    EXPECT_EQ(l.entries.count, 0);
}

}  // namespace test_telemetrylists
