// Free mixes: connections in mixesMain and their index-parallel settings in
// every flight mode.

#include <gtest/gtest.h>

#include <string>

#include "modeltest.h"

namespace test_mixes {

namespace {

// A model with `modes` flight modes and `mixes` free mixes; mix i has
// intensity i + 1 in flight mode 0, + 10 per further mode.
void build(Model& m, int modes, int mixes)
{
    // Flight modes come first, so that each `addMix` below finds all of them and gives every one a
    // setting. A failed ASSERT here leaves only `build`; the calling test runs on.
    for (int i = 1; i < modes; i++)
        ASSERT_EQ(m.copyFlightMode(0), 0);
    // Mix 2 in a model with three modes gets intensity 3, 13 and 23. The largest value the tests
    // build is 29 + 1 + 20 = 50, well within int8_t.
    for (int i = 0; i < mixes; i++) {
        FunctionMix s;
        s.intensity = static_cast<int8_t>(i + 1);
        // The slave tells the mixes apart after a delete. It repeats from the 17th mix on: mix 16
        // has the slave of mix 0.
        ASSERT_EQ(m.addMix(s, FUNC_AILERON, static_cast<short>(FUNC_USER_FIRST + i % 16), false), 0);
        // `addMix` has put the same setting in every mode; from mode 1 on it is overwritten so
        // that a value taken from the wrong mode shows.
        for (int k = 1; k < modes; k++)
            m.flightModes[k].mixValues.data[i].intensity = static_cast<int8_t>(i + 1 + 10 * k);
    }
}

// Everything the mix operations may change, as text.
std::string mixState(const Model& m)
{
    // Each entry adds its own group, so even an appended default setting or a removed one changes
    // the text.
    std::string s;
    for (unsigned i = 0; i < m.mixesMain.count; i++) {
        const FunctionMixDest& d = m.mixesMain.data[i];
        s += "c" + std::to_string(d.master) + "/" + std::to_string(d.slave) + "/" + std::to_string(d.flags)
            + "/" + std::to_string(d.result) + " ";
    }
    for (int k = 0; k < m.flightModeCount; k++) {
        // The bar keeps the modes apart: a setting that ends up in a neighbouring mode's list
        // gives a different text.
        s += "| ";
        const Vector<FunctionMix>& v = m.flightModes[k].mixValues;
        for (unsigned i = 0; i < v.count; i++)
            s += std::to_string(v.data[i].intensity) + "/" + std::to_string(v.data[i].bits) + " ";
    }
    return s;
}

}  // namespace

TEST(FreeMixes, AddSetsTheFlagsAndGivesEveryFlightModeTheSettings)
{
    struct Case {
        short master;
        bool b;
        // Whether MIXDEST_THR_ASYMMETRIC is expected: clear only for the throttle master with `b`
        // false, set for the other three.
        bool secondFlag;
    };
    const Case cases[] = {
        {FUNC_THROTTLE, false, false},
        {FUNC_THROTTLE, true, true},
        {FUNC_AILERON, false, true},
        {FUNC_USER_FIRST, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("master " + std::to_string(c.master) + " b " + std::to_string(c.b));
        Model m(24);
        // One mix is already there, so the new one must land at index 1 in the connections and in
        // each mode's list.
        build(m, 3, 1);
        FunctionMix s;
        s.intensity = -42;
        s.delayP = 7;
        ASSERT_EQ(m.addMix(s, c.master, FUNC_FLAP, c.b), 0);
        ASSERT_EQ(m.mixesMain.count, 2);
        const FunctionMixDest& d = m.mixesMain.data[1];
        EXPECT_EQ(d.master, c.master);
        EXPECT_EQ(d.slave, FUNC_FLAP);
        EXPECT_TRUE(d.flags & MIXDEST_COMMON);
        EXPECT_EQ((d.flags & MIXDEST_THR_ASYMMETRIC) != 0, c.secondFlag);
        // With the two known flags masked out, a stray bit in any other place fails here.
        EXPECT_EQ(d.flags & ~(MIXDEST_COMMON | MIXDEST_THR_ASYMMETRIC), 0);
        // The OR is 0 only if all five fields are 0.
        EXPECT_EQ(d.switchState | d.masterState | d.mirrorState | d.result | d.mirrorResult, 0);
        for (int k = 0; k < 3; k++) {
            ASSERT_EQ(m.flightModes[k].mixValues.count, 2) << "flight mode " << k;
            EXPECT_EQ(m.flightModes[k].mixValues.data[1].intensity, -42);
            EXPECT_EQ(m.flightModes[k].mixValues.data[1].delayP, 7);
        }
    }
}

TEST(FreeMixes, RefusalsLeaveConnectionsAndSettingsAsTheyWere)
{
    struct Case {
        const char* name;
        int mixes;
        // Runs after `build`, to bring the modes' lists out of step with the connections; null
        // where the built model will do.
        void (*prepare)(Model&);
        int (*op)(Model&);
        // 1 stands for a full list or lists of unequal length, 4 for an index outside the list.
        // Fullness is decided first: index 40 with 30 mixes gives 1, not 4.
        int expected;
    };
    const Case cases[] = {
        {"add with 30 mixes", 30, nullptr,
         [](Model& m) { return m.addMix(FunctionMix(), FUNC_AILERON, FUNC_FLAP, false); }, 1},
        {"copy with 30 mixes", 30, nullptr, [](Model& m) { return m.copyMix(0); }, 1},
        {"copy with 30 mixes and a bad index", 30, nullptr, [](Model& m) { return m.copyMix(40); }, 1},
        {"copy(5) of 5 mixes", 5, nullptr, [](Model& m) { return m.copyMix(5); }, 4},
        {"copy(-1)", 5, nullptr, [](Model& m) { return m.copyMix(-1); }, 4},
        {"copy on an empty list", 0, nullptr, [](Model& m) { return m.copyMix(0); }, 4},
        {"add while the third mode's list is full", 2,
         [](Model& m) {
             // Only the third mode is full; the connections and the first two modes still have
             // room. An add that appended before checking every mode would leave traces there.
             while (m.flightModes[2].mixValues.count < MAX_MIXES)
                 m.flightModes[2].mixValues.append(FunctionMix());
         },
         [](Model& m) { return m.addMix(FunctionMix(), FUNC_AILERON, FUNC_FLAP, true); }, 1},
        {"copy while the second mode has a setting too many", 2,
         [](Model& m) { m.flightModes[1].mixValues.append(FunctionMix()); },
         [](Model& m) { return m.copyMix(1); }, 1},
        {"copy while the third mode has a setting too few", 2,
         [](Model& m) { m.flightModes[2].mixValues.removeLast(); }, [](Model& m) { return m.copyMix(0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        build(m, 3, c.mixes);
        if (c.prepare)
            c.prepare(m);
        // Taken after `prepare`, so the uneven lists are part of the state that must survive.
        std::string before = mixState(m);
        EXPECT_EQ(c.op(m), c.expected);
        EXPECT_EQ(mixState(m), before);
    }
}

TEST(FreeMixes, CopyAppendsTheWholeConnectionAndEachModesOwnSetting)
{
    Model m(24);
    build(m, 3, 3);
    FunctionMixDest& source = m.mixesMain.data[1];
    // `addMix` would also set MIXDEST_COMMON; without it here, a copy that was built anew instead
    // of taken over whole is noticed.
    source.flags = MIXDEST_THR_ASYMMETRIC;
    source.result = 1234;
    source.masterState = -99;
    ASSERT_EQ(m.copyMix(1), 0);
    ASSERT_EQ(m.mixesMain.count, 4);
    const FunctionMixDest& copy = m.mixesMain.data[3];
    EXPECT_EQ(copy.master, source.master);
    EXPECT_EQ(copy.slave, source.slave);
    EXPECT_EQ(copy.flags, MIXDEST_THR_ASYMMETRIC);
    EXPECT_EQ(copy.result, 1234);
    EXPECT_EQ(copy.masterState, -99);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(m.flightModes[k].mixValues.data[3].intensity, 2 + 10 * k) << "flight mode " << k;
}

TEST(FreeMixes, DeleteMovesLaterMixesDownInEveryFlightMode)
{
    Model m(24);
    build(m, 3, 3);
    std::string before = mixState(m);
    // With three mixes, 3 is the first index past the end; it and -1 must both do nothing.
    m.deleteMix(3);
    m.deleteMix(-1);
    EXPECT_EQ(mixState(m), before);

    m.deleteMix(0);
    ASSERT_EQ(m.mixesMain.count, 2);
    EXPECT_EQ(m.mixesMain.data[0].slave, FUNC_USER_FIRST + 1);
    EXPECT_EQ(m.mixesMain.data[1].slave, FUNC_USER_FIRST + 2);
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(m.flightModes[k].mixValues.count, 2);
        EXPECT_EQ(m.flightModes[k].mixValues.data[0].intensity, 2 + 10 * k);
        EXPECT_EQ(m.flightModes[k].mixValues.data[1].intensity, 3 + 10 * k);
    }

    // A flight mode whose list is shorter than the index keeps its settings.
    m.flightModes[2].mixValues.removeLast();
    // The third mode now holds one setting, so index 1 exists in the connections and the first
    // mode but not there.
    m.deleteMix(1);
    EXPECT_EQ(m.mixesMain.count, 1);
    EXPECT_EQ(m.flightModes[0].mixValues.count, 1);
    ASSERT_EQ(m.flightModes[2].mixValues.count, 1);
    // 22 = 1 + 1 + 10 * 2: the setting built as mix 1, moved to index 0 by the first delete.
    EXPECT_EQ(m.flightModes[2].mixValues.data[0].intensity, 22);
}

TEST(FreeMixes, ConnectionPastTheEndIsTheFirstAndNeverExtendsTheList)
{
    Model m(24);
    // Even with no mixes the result can be read: it is not null and its master and slave are 0.
    FunctionMixDest* none = m.getMixConnection(3);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->master, 0);
    EXPECT_EQ(none->slave, 0);
    EXPECT_EQ(m.mixesMain.count, 0);

    build(m, 1, 2);
    EXPECT_EQ(m.getMixConnection(1), &m.mixesMain.data[1]);
    // Addresses are compared, not contents: index 2, equal to the count, must give the first entry
    // itself, not a copy of it.
    EXPECT_EQ(m.getMixConnection(2), &m.mixesMain.data[0]);
    EXPECT_EQ(m.getMixConnection(-1), &m.mixesMain.data[0]);
    EXPECT_EQ(m.mixesMain.count, 2);
}

}  // namespace test_mixes
