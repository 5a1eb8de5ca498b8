#pragma once
// Helpers of the tests of the model file's telemetry and sound records: the
// state a rejected file leaves in these sections, and the checks that the
// rest of a file with one ignored record still loaded.

#include "fixtures/telemetrysound_full.h"
#include "test_listrecords_support.h"

namespace telemetrysound {

// `piece` n times over.
inline std::string repeat(const std::string& piece, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += piece;
    return s;
}

// A rejected file leaves the model's default telemetry and sounds: empty
// lists, the built-in receiver alarm, free slots.
inline void expectRejected(const Model& m)
{
    listrecords::expectRejected(m);
    EXPECT_EQ(m.telemDetect.count, 0);
    EXPECT_EQ(m.telemVoice.count, 0);
    EXPECT_EQ(m.eventSounds.count, 0);
    EXPECT_EQ(m.flightModes[0].displayedItems.count, 0);
    ASSERT_EQ(m.alarms.count, 1);
    EXPECT_EQ(m.alarms.data[0].sensorParam, 1);
    EXPECT_EQ(m.alarms.data[0].threshold, 450);
    EXPECT_EQ(m.telemControls.data[0].flags, 0);
    EXPECT_EQ(m.telemControls.data[0].label.length, 0);
    EXPECT_EQ(m.vkmData[0].deviceId, 0u);
    EXPECT_EQ(m.luaCtrl[0].appId, 0u);
    EXPECT_EQ(m.ctrlSound[0].kind, 0);
    EXPECT_EQ(m.voice.timeout, 30);
    EXPECT_EQ(m.vario.mode, 0);
    EXPECT_EQ(m.vario.settings[0].sensorId, 0u);
}

// What every ignore case keeps: the other sections of the file.
inline void expectRestLoaded(Model& m)
{
    EXPECT_EQ(m.runState, 1);
    EXPECT_EQ(m.flightModeCount, 3);
    EXPECT_EQ(m.functions.count, 7);
    EXPECT_EQ(m.commands.count, 3);
    EXPECT_EQ(m.flightModes[1].displayedItems.count, 2);
    EXPECT_EQ(m.telemControls.data[3].defaultValue, -29);
    EXPECT_EQ(m.voice.timerId, 4);
    EXPECT_EQ(m.luaCtrl[0].appId, 305419896u);
    EXPECT_TRUE(m.checkIntegrity());
}

}  // namespace telemetrysound
