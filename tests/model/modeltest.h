#pragma once
// Helpers shared by the model tests: a function builder and a structural model comparison.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/config.h"
#include "model/model.h"
#include "telemetry/devicestruct.h"

// A function with a code, driven by a physical control when controlId > 0.
inline ModelFunction makeFunction(int16_t code, int16_t controlId = 0, int8_t trainerChannel = 0)
{
    ModelFunction f;
    f.code = code;
    f.control.id = controlId;
    f.trainerChannel = trainerChannel;
    return f;
}

inline std::string text(const String& s)
{
    return std::string(s.text, s.length);
}

// The structure the structure operations change: functions, flight modes and
// their lists, trainer entries, timers' bindings and the common flags.
inline void expectSameStructure(const Model& a, const Model& b)
{
    ASSERT_EQ(a.functions.count, b.functions.count);
    for (unsigned i = 0; i < a.functions.count; i++) {
        SCOPED_TRACE("function " + std::to_string(i));
        EXPECT_EQ(a.functions.data[i].code, b.functions.data[i].code);
        EXPECT_EQ(a.functions.data[i].trainerChannel, b.functions.data[i].trainerChannel);
        EXPECT_EQ(a.functions.data[i].flags, b.functions.data[i].flags);
    }
    ASSERT_EQ(a.flightModeCount, b.flightModeCount);
    for (int m = 0; m < a.flightModeCount; m++) {
        SCOPED_TRACE("flight mode " + std::to_string(m));
        const FlightMode& x = a.flightModes[m];
        const FlightMode& y = b.flightModes[m];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(text(x.label), text(y.label));
        ASSERT_EQ(x.functionSpecs.count, y.functionSpecs.count);
        for (unsigned i = 0; i < x.functionSpecs.count; i++) {
            const FunctionSpec& s = x.functionSpecs.data[i];
            const FunctionSpec& t = y.functionSpecs.data[i];
            EXPECT_EQ(s.functionId, t.functionId);
            EXPECT_EQ(s.flags, t.flags);
            EXPECT_EQ(s.curveType, t.curveType);
            EXPECT_EQ(0, std::memcmp(s.pointsOut, t.pointsOut, sizeof s.pointsOut));
        }
        EXPECT_EQ(x.mixValues.count, y.mixValues.count);
        EXPECT_EQ(x.displayedItems.count, y.displayedItems.count);
        for (int t = 0; t < 6; t++) {
            EXPECT_EQ(x.trims[t].function, y.trims[t].function);
            EXPECT_EQ(x.trims[t].modeGroup, y.trims[t].modeGroup);
        }
    }
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(a.trSwitches[i].channel, b.trSwitches[i].channel) << "trainer entry " << i;
    ASSERT_EQ(a.timers.count, b.timers.count);
    for (unsigned i = 0; i < a.timers.count; i++)
        EXPECT_EQ(a.timers.data[i].modeBinding, b.timers.data[i].modeBinding);
    EXPECT_EQ(a.mixesMain.count, b.mixesMain.count);
    EXPECT_EQ(a.commonFlags, b.commonFlags);
    EXPECT_EQ(a.gyroFlags, b.gyroFlags);
    EXPECT_EQ(0, std::memcmp(a.gTrims, b.gTrims, sizeof a.gTrims));
}

// A model with its lists of uses empty: no functions, timers, alarms, event sounds or voice
// outputs, and nothing in the first flight mode's lists.
inline void emptyLists(Model& m)
{
    m.functions.clear();
    m.timers.clear();
    m.alarms.clear();
    m.eventSounds.clear();
    m.telemVoice.clear();
    m.flightModes[0].functionSpecs.clear();
    m.flightModes[0].mixValues.clear();
}
