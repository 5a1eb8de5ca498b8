// The reading rules of the model file's list records on small files: the
// timers' "Time-Reset" rule, the digital trims, flight-mode ids, the
// asymmetric sequencer's start, defaults, clamps and full lists; and what
// the writer puts down for values the reader treats specially.

#include <cstring>

#include "test_listrecords_support.h"

namespace test_modelfile_listrules {

using namespace modelfile;

namespace {

std::string num(int v)
{
    return std::to_string(v);
}

// A document of the given model type ("Model-Type" number and the
// "Type-Specific" keys) with the given members after "Common".
std::string smallDoc(int modelType, const std::string& typeKeys, const std::string& common,
                     const std::string& members)
{
    // The table is indexed by the "Model-Type" number, so that 1 gives "Aero" and 4 gives
    // "Copter". A caller must stay within 0 to 4, since nothing here checks the index.
    static const char* const kinds[] = {"", "Aero", "Heli", "General", "Copter"};
    // The pieces are pasted in as they are, so `typeKeys`, `common` and `members` must each be
    // empty or begin with a comma. For example, a `common` of ,"Time-Reset":0 gives
    // "Common":{"Type":"Common","Time-Reset":0}.
    return R"({"Global":{"Type":"Global","Model-Type":)" + num(modelType)
        + R"(},"Type-Specific":{"Type":"Type-Specific","Model-Type":")" + kinds[modelType] + "\"" + typeKeys
        + R"(},"Common":{"Type":"Common")" + common + "}" + members + "}";
}

std::string aeroDoc(const std::string& members)
{
    return smallDoc(MODEL_AERO, "", "", members);
}

// The members for one flight mode per element of `modes` (each the keys
// after "Type").
std::string flightModes(const std::vector<std::string>& modes)
{
    // The result starts with a comma so that it can be put directly after "Common" or after
    // another list. An element of `modes` is either empty, which gives a record holding nothing
    // but its Type, or starts with a comma itself.
    std::string s = R"(,"Flight-Modes":{"Type":"Flight-Modes","Data":[)";
    for (size_t i = 0; i < modes.size(); i++)
        s += std::string(i ? "," : "") + R"({"Type":"Fl-Mode")" + modes[i] + "}";
    return s + "]}";
}

// Builds the "Functions" list the same way as `flightModes`: each element holds the keys after
// "Type" with a leading comma, and the whole text begins with one, so lists can be chained with +.
std::string functions(const std::vector<std::string>& records)
{
    std::string s = R"(,"Functions":{"Type":"Functions","Data":[)";
    for (size_t i = 0; i < records.size(); i++)
        s += std::string(i ? "," : "") + R"({"Type":"Function")" + records[i] + "}";
    return s + "]}";
}

// Returns one bare record without a leading comma, so callers put the commas between timers
// themselves. `extra` goes last and needs its own leading comma. "Init-Time" is 1000 so that a
// test can tell a timer left at its initial time from one whose "Time" was restored.
std::string timer(int resetType, const std::string& extra)
{
    return R"({"Type":"Timer","Label":"T","Init-Time":1000,"Dest-Time":0,"Tim-Type":2,"Report-Type":0,)"
           R"("Reset-Type":)"
        + num(resetType) + R"(,"All-Modes":0)" + extra + "}";
}

}  // namespace

class ModelFileListRules : public ModelFileTest {};

TEST_F(ModelFileListRules, TimeResetDecidesWhetherTimeAndLapsAreRestored)
{
    struct Case {
        int timeReset;
        int resetType;
        bool restored;
    };
    // "Time-Reset" 0 restores for both reset types, 1 restores for "Reset-Type" 1 alone, and 2
    // restores for neither. The value 3 restores nothing even with "Reset-Type" 1.
    const Case cases[] = {
        {0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}, {2, 0, false}, {2, 1, false}, {3, 1, false},
    };
    for (const Case& c : cases) {
        // An ASSERT that fails leaves the whole test body, not just this round of the loop, so the
        // trace names the case at which the test stopped.
        SCOPED_TRACE("Time-Reset " + num(c.timeReset) + ", Reset-Type " + num(c.resetType));
        const std::string doc
            = smallDoc(MODEL_AERO, "", R"(,"Time-Reset":)" + num(c.timeReset),
                       R"(,"Timers":{"Type":"Timers","Data":[)"
                           + timer(c.resetType, R"(,"Time":4321,"Round-Len":9,"Round-Val":[10,20])") + "]}");
        // A new model for each case keeps the time and laps of one case from showing up in the
        // next.
        Model m(24);
        ASSERT_EQ(loadText(m, "timer.jsn", doc), 0);
        ASSERT_EQ(m.timers.count, 1);
        const Timer& t = m.timers.data[0];
        EXPECT_EQ(t.getResetType(), c.resetType);
        if (c.restored) {
            EXPECT_EQ(t.time, 4321);
            ASSERT_EQ(t.lapCount, 2);  // the laps taken, not "Round-Len"
            EXPECT_EQ(t.laps[1], 20);
        } else {
            EXPECT_EQ(t.time, 1000);  // the initial time, no laps
            EXPECT_EQ(t.lapCount, -1);
        }
    }
}

// A record's Type is its name in any ASCII case; a longer, shorter or
// other name is an unknown Type, whose record is skipped.
TEST_F(ModelFileListRules, RecordsAreReadByTheirTypeInAnyCase)
{
    struct Case {
        const char* global;
        const char* timer;
        int loaded;  // 0 loaded, else refused
        int timers;
    };
    const Case cases[] = {
        {"Global", "Timer", 0, 1},    {"GLOBAL", "timer", 0, 1},       {"gLoBaL", "TiMeR", 0, 1},
        {"Global", "Timers", 0, 0},   {"Global", "Time", 0, 0},        {"Global", "Timer ", 0, 0},
        {"Global", "Timex", 0, 0},    {"Global", "Rimer", 0, 0},       {"Global", "", 0, 0},
        {"Globals", "Timer", 1, 0},   {"Globa", "Timer", 1, 0},        {"Glob\\u0061l", "Timer", 1, 0},
        {"Global", "Timer\\t", 0, 0}, {"Global", "Telem-Voicf", 0, 0}, {"Global", "T\\\\mer", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.global) + " / " + c.timer);
        std::string doc
            = smallDoc(MODEL_AERO, "", "", R"(,"Timers":{"Type":"Timers","Data":[)" + timer(0, "") + "]}");
        // The 7 skips the characters of "Type": and the 8 covers "Global" with its quotes, so just
        // the value is exchanged.
        doc.replace(doc.find(R"("Type":"Global")") + 7, 8, std::string("\"") + c.global + "\"");
        // The closing quote in the searched text matters: the list's own "Type":"Timers" comes
        // earlier in the document and would match without it. The search runs after the first
        // replacement, so a "Global" of another length does no harm.
        doc.replace(doc.find(R"("Type":"Timer")") + 7, 7, std::string("\"") + c.timer + "\"");
        Model m(24);
        // Both sides are reduced to zero or not zero, so the test does not depend on which error
        // code a refused file gives.
        EXPECT_EQ(loadText(m, "types.jsn", doc) != 0, c.loaded != 0);
        EXPECT_EQ(m.timers.count, c.timers);
    }
}

TEST_F(ModelFileListRules, LapsAreClampedAndAtMostForty)
{
    // The list gets 45 elements, five more than are kept. From index 2 on, element i is i * 100,
    // so a kept lap tells its place: laps[39] must be 3900, and 4000 to 4400 are dropped. The
    // first two lie outside the range and should become 36000 and 0.
    std::string laps = "[40000,-5";
    for (int i = 2; i < 45; i++)
        laps += "," + num(i * 100);
    laps += "]";
    // Three timers share the document: one with too many laps and no "Time", one with a "Time" and
    // no laps, and one whose lap list is broken by a string after its first element.
    const std::string doc
        = smallDoc(MODEL_AERO, "", R"(,"Time-Reset":0)",
                   R"(,"Timers":{"Type":"Timers","Data":[)" + timer(0, R"(,"Round-Val":)" + laps) + ","
                       + timer(0, R"(,"Time":77)") + "," + timer(0, R"(,"Round-Val":[1,"x",3])") + "]}");
    Model m(24);
    ASSERT_EQ(loadText(m, "laps.jsn", doc), 0);
    ASSERT_EQ(m.timers.count, 3);
    const Timer& t = m.timers.data[0];
    EXPECT_EQ(t.lapCount, 40);
    EXPECT_EQ(t.laps[0], 36000);
    EXPECT_EQ(t.laps[1], 0);
    EXPECT_EQ(t.laps[39], 3900);
    EXPECT_EQ(t.time, 1000);  // no "Time": the initial time stays
    // Without "Round-Val" the lap list stays unopened; it stops at the first non-integer.
    EXPECT_EQ(m.timers.data[1].time, 77);
    EXPECT_EQ(m.timers.data[1].lapCount, -1);
    EXPECT_EQ(m.timers.data[2].lapCount, 1);

    // An unopened list is written without "Round-Val", an opened one with it.
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = modelFile("laps.jsn");
    // The brace directly after -1 is part of the searched text, so a match proves that no
    // "Round-Val" follows the length.
    EXPECT_NE(saved.find(R"("Time":77,"Round-Len":-1})"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("Round-Len":1,"Round-Val":[1]})"), std::string::npos);
}

TEST_F(ModelFileListRules, DigitalTrimsTakeTheirFunctionAndDefaults)
{
    struct Case {
        const char* name;
        int modelType;
        const char* typeKeys;
        int trim;  // element 0..5 of "DigiTrim"
        const char* object;
        int16_t function;
        int8_t value, stored, step;
        uint8_t maxPos, maxNeg, mode, group;
    };
    // The key tells whether the motor turns one way: 0 is used for the two-way motor and 1 for the
    // one-way motor in the cases below.
    const char* const general2 = R"(,"Motor-Single-Direction":0)";
    const char* const general1 = R"(,"Motor-Single-Direction":1)";
    // Without a "FuncID" the trim takes the function on its stick, and a throttle found this way
    // gets mode 2 whatever "Mode" says, unless the motor runs both ways. A given "FuncID" keeps
    // the mode. Function 42 forces the value to -100, while 36 and 41 set it to 0 and leave
    // "Stored" alone. Missing keys give a step of 2 and limits of 100.
    const Case cases[] = {
        {"all keys", 1, "", 1,
         R"({"Value":-7,"Stored":9,"Step":5,"Max-Pos":60,"Max-Neg":70,"Mode":3,"Group":4,"FuncID":2})", 2, -7,
         9, 5, 60, 70, 3, 4},
        {"clamped", 1, "", 0,
         R"({"Value":300,"Stored":-300,"Step":0,"Max-Pos":200,"Max-Neg":-1,"Mode":9,"Group":9,"FuncID":50})",
         43, 100, -100, 1, 150, 0, 5, 7},
        {"only FuncID 42", 1, "", 0, R"({"FuncID":42})", 42, -100, 0, 2, 100, 100, 0, 0},
        {"FuncID 42 whatever the value", 1, "", 0, R"({"Value":50,"FuncID":42})", 42, -100, 0, 2, 100, 100, 0,
         0},
        {"FuncID 36 clears the value", 1, "", 3, R"({"Value":50,"FuncID":36})", 36, 0, 0, 2, 100, 100, 0, 0},
        {"FuncID 41 clears the value", 1, "", 3, R"({"Value":-30,"Stored":4,"FuncID":41})", 41, 0, 4, 2, 100,
         100, 0, 0},
        {"empty object", 1, "", 2, "{}", 4, 0, 0, 2, 100, 100, 2, 0},
        {"no FuncID: the trim's stick function", 1, "", 0, R"({"Value":12,"Mode":1})", 1, 12, 0, 2, 100, 100,
         1, 0},
        {"no FuncID: throttle in an aeroplane", 1, "", 2, R"({"Mode":1})", 4, 0, 0, 2, 100, 100, 2, 0},
        {"no FuncID: throttle of a two-way motor", 3, general2, 2, R"({"Mode":1})", 4, 0, 0, 2, 100, 100, 1,
         0},
        {"no FuncID: throttle of a one-way motor", 3, general1, 2, R"({"Mode":1})", 4, 0, 0, 2, 100, 100, 2,
         0},
        {"no FuncID: FuncID 4 given keeps the mode", 1, "", 2, R"({"Mode":1,"FuncID":4})", 4, 0, 0, 2, 100,
         100, 1, 0},
        {"no FuncID: no function on the stick", 1, "", 1, R"({"Value":5})", 0, 5, 0, 2, 100, 100, 0, 0},
        {"no FuncID: trims 5 and 6 have no stick", 1, "", 4, R"({"Value":5})", 0, 5, 0, 2, 100, 100, 0, 0},
    };
    // Aileron on P1 (trim 1's stick), throttle on P4 (trim 3's).
    const std::string fns
        = functions({R"(,"ID":1,"Control":"1,0,1,1,1,0,-1,0")", R"(,"ID":4,"Control":"4,0,1,1,1,0,-1,0")"});
    // Both functions also get a setting in flight mode 0, the one mode that the document defines
    // and whose trims are checked.
    const std::string specs
        = R"(,"Function-Specs":[{"Type":"Function-Spec","Flight-Mode":0,"Function-Id":1},)"
          R"({"Type":"Function-Spec","Flight-Mode":0,"Function-Id":4}])";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A trim is known by its place in the array, so empty objects fill the places before the
        // one under test. For `c.trim` 2 the text is {},{}, followed by the object.
        std::string trims;
        for (int i = 0; i < c.trim; i++)
            trims += "{},";
        trims += c.object;
        const std::string doc = smallDoc(c.modelType, c.typeKeys, "",
                                         fns + flightModes({R"(,"DigiTrim":[)" + trims + "]"}) + specs);
        Model m(24);
        ASSERT_EQ(loadText(m, "trims.jsn", doc), 0);
        ASSERT_EQ(m.flightModeCount, 1);
        const TrimParams& t = m.flightModes[0].trims[c.trim];
        EXPECT_EQ(t.function, c.function);
        EXPECT_EQ(t.value, c.value);
        EXPECT_EQ(t.stored, c.stored);
        EXPECT_EQ(t.step, c.step);
        EXPECT_EQ(t.maxPos, c.maxPos);
        EXPECT_EQ(t.maxNeg, c.maxNeg);
        // Mode and group are read through their getters, and the "clamped" case shows their upper
        // limits: 9 becomes 5 for the mode and 7 for the group.
        EXPECT_EQ(t.getMode(), c.mode);
        EXPECT_EQ(t.getGroup(), c.group);
    }
}

TEST_F(ModelFileListRules, FlightModeIdsAreRenumberedWhenZeroTakenOrAbsent)
{
    struct Case {
        const char* name;
        std::vector<std::string> ids;  // the "ID" member of each flight mode, or ""
        std::vector<int16_t> expected;
    };
    // A positive id that is still free is kept; any other mode gets the highest id so far plus
    // one. So 4, 2, 2 becomes 4, 2, 5, and 2, 2, 0 becomes 2, 3, 4. A quoted "5" counts as absent,
    // which leaves 5 free for the next mode. 70000 is clamped to 32767, not wrapped.
    const Case cases[] = {
        {"as read", {R"(,"ID":3)", R"(,"ID":1)", R"(,"ID":7)"}, {3, 1, 7}},
        {"repeated and zero", {R"(,"ID":2)", R"(,"ID":2)", R"(,"ID":0)"}, {2, 3, 4}},
        {"first zero", {R"(,"ID":0)"}, {1}},
        {"first negative", {R"(,"ID":-5)", R"(,"ID":3)"}, {1, 3}},
        {"absent", {"", "", ""}, {1, 2, 3}},
        {"absent after a high one", {R"(,"ID":9)", ""}, {9, 10}},
        {"repeated past the highest", {R"(,"ID":4)", R"(,"ID":2)", R"(,"ID":2)"}, {4, 2, 5}},
        {"not an integer", {R"(,"ID":"5")", R"(,"ID":5)"}, {1, 5}},
        {"beyond 16 bits", {R"(,"ID":70000)"}, {32767}},
        {"an eleventh is ignored", std::vector<std::string>(11, ""), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> modes;
        // Each label carries the mode's place in the file, so the check below shows that
        // renumbering changes the ids without moving or mixing up the records.
        for (size_t i = 0; i < c.ids.size(); i++)
            modes.push_back(c.ids[i] + R"(,"Label":"M)" + num(static_cast<int>(i)) + "\"");
        Model m(24);
        ASSERT_EQ(loadText(m, "modes.jsn", aeroDoc(flightModes(modes))), 0);
        // The count must be settled first, because the loop below indexes the modes by the
        // expected length.
        ASSERT_EQ(m.flightModeCount, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); i++) {
            EXPECT_EQ(m.flightModes[i].id, c.expected[i]);
            EXPECT_EQ(text(m.flightModes[i].label), "M" + num(static_cast<int>(i)));
        }
    }
}

TEST_F(ModelFileListRules, AnAsymmetricSequencerStartsAtTheEndOfItsWayBack)
{
    struct Case {
        const char* name;
        const char* keys;
        int32_t time;
    };
    // The expected time is the latest time on the way back times 100: points at 3 and 12 give
    // 1200, and 40 before 7 gives 4000, because the points are sorted first. A point at 10000 is
    // not taken, so that way back is empty and the start is 0.
    const Case cases[] = {
        {"asymmetric with a way back", R"("Asymm":1,"Points":[[5,50]],"PointsB":[[3,20],[12,-10]])", 1200},
        {"way back given out of order", R"("Asymm":1,"PointsB":[[40,20],[7,-10]])", 4000},
        {"way back without points", R"("Asymm":1,"Points":[[5,50]],"PointsB":[])", 0},
        {"symmetric", R"("Asymm":0,"Points":[[5,50]],"PointsB":[[3,20]])", 0},
        {"way back of times beyond 9999 only", R"("Asymm":1,"PointsB":[[10000,20]])", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        // "ID" counts from 1, so record 3 fills `sequence[2]`. The flags are set before loading so
        // that the check below proves the reader clears them, and does not just find them zero in
        // a new model.
        m.sequence[2].flags = SEQ_FORWARD | SEQ_RUNNING;  // as a run would leave them
        const std::string doc = aeroDoc(std::string(R"(,"Sequence":[{"Type":"Seq","ID":3,)") + c.keys + "}]");
        ASSERT_EQ(loadText(m, "seq.jsn", doc), 0);
        const Sequencer& s = m.sequence[2];
        EXPECT_EQ(s.time, c.time);
        EXPECT_EQ(s.flags & (SEQ_FORWARD | SEQ_RUNNING), 0);
    }
}

TEST_F(ModelFileListRules, SequencerPointsAreInsertedSortedAndClamped)
{
    // Of the first record's forward points, just 500 and 100 survive: [1000] has no value, the
    // second 500 is a repeat, and ["2",3] has no integer time. The second record for the same ID
    // then adds 50, which sorts to the front. Values are clamped to 125 either way.
    const std::string doc = aeroDoc(
        R"(,"Sequence":[{"Type":"Seq","ID":1,"Override":30,"Label":"S","Points":[[500,200],[1000],[100,-200],)"
        R"([500,7],[65636,9],[10000,1],["2",3]],"PointsB":[[2,1]]},{"Type":"Seq","ID":1,"Points":[[50,5]]}])");
    Model m(24);
    ASSERT_EQ(loadText(m, "seq.jsn", doc), 0);
    const Sequencer& s = m.sequence[0];
    EXPECT_EQ(s.override, 24);
    // 65636 is time 100 as a 16-bit value: already present, ignored like the
    // repeated 500; 10000 is beyond the last time a point may have.
    ASSERT_EQ(s.forward.count, 3);
    EXPECT_EQ(s.forward.times[0], 50);  // the second record adds, it does not replace
    EXPECT_EQ(s.forward.times[1], 100);
    EXPECT_EQ(s.forward.values[1], -125);
    EXPECT_EQ(s.forward.times[2], 500);
    EXPECT_EQ(s.forward.values[2], 125);
    EXPECT_EQ(s.back.count, 1);
}

TEST_F(ModelFileListRules, MixConnectionsAndValuesTakeTheirDefaults)
{
    const std::string doc = aeroDoc(
        R"(,"Mixes-Main":{"Type":"Mixes-Main","Data":[[5],[5,7],[50,7,1,0],[1,2,0,1,9]]})" + flightModes({""})
        + R"(,"Mixes-Values":[{"Type":"Mix","Flight-Mode":0},)"
          R"({"Type":"Mix","Flight-Mode":0,"S-Output":[10,20,30,40],"S-OutputN":[1]},)"
          R"({"Type":"Mix","Flight-Mode":0,"Intensity":-300,"DelayP":101,"S-Output":[200,-5,"x"],"Direction":0,)"
          R"("M-Link":5,"S-Link":2,"M-Trim":3,"S-DR":1,"S-Diff":0,"SmthCrv":2,"Switch":"5,1,1,0,1,0,-1,0"}])");
    Model m(24);
    ASSERT_EQ(loadText(m, "mix.jsn", doc), 0);
    // Four connections are given and three remain, since [5] names no slave and is dropped. In
    // [50,7,1,0] the master is clamped to 43, and the fifth element of the last connection is
    // ignored.
    ASSERT_EQ(m.mixesMain.count, 3);
    EXPECT_EQ(m.mixesMain.data[0].master, 5);
    EXPECT_EQ(m.mixesMain.data[0].slave, 7);
    EXPECT_EQ(m.mixesMain.data[0].flags, MIXDEST_THR_ASYMMETRIC);  // third false, fourth true
    EXPECT_EQ(m.mixesMain.data[1].master, 43);
    EXPECT_EQ(m.mixesMain.data[1].flags, MIXDEST_COMMON);
    EXPECT_EQ(m.mixesMain.data[2].flags, MIXDEST_THR_ASYMMETRIC);

    const Vector<FunctionMix>& v = m.flightModes[0].mixValues;
    ASSERT_EQ(v.count, 3);
    // This record has no keys but its flight mode, so it shows the defaults: no intensity, full
    // outputs, and the direction and "S-Diff" bits set.
    const FunctionMix& plain = v.data[0];
    EXPECT_EQ(plain.intensity, 0);
    EXPECT_EQ(plain.bits, MIX_DIRECTION | MIX_S_DIFF);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(plain.sOutput[i], 100);
        EXPECT_EQ(plain.sOutputN[i], 100);
    }
    EXPECT_FALSE(plain.sw.isAssigned());
    // Even an unassigned mix switch carries the permission for proportional use, so it comes from
    // the kind of record and not from the text of a switch.
    EXPECT_TRUE(plain.sw.flags & SWITCH_PROP_ALLOWED);
    const int8_t negatives[4] = {1, 20, 30, 40};  // missing elements copy "S-Output"
    EXPECT_EQ(0, std::memcmp(v.data[1].sOutputN, negatives, 4));
    const FunctionMix& clamped = v.data[2];
    EXPECT_EQ(clamped.intensity, -100);
    EXPECT_EQ(clamped.delayP, 100);
    // From [200,-5,"x"] the first is clamped to 125 and the second to 0; the string and the
    // missing fourth element fall back to 100. There is no "S-OutputN" here, so the negative side
    // takes all four from the positive one.
    const int8_t outputs[4] = {125, 0, 100, 100};
    EXPECT_EQ(0, std::memcmp(clamped.sOutput, outputs, 4));
    EXPECT_EQ(0, std::memcmp(clamped.sOutputN, outputs, 4));
    // "M-Link" 5 is clamped to 2 and sits from bit 1 up, "S-Link" 2 from bit 3 up. "Direction" and
    // "S-Diff" are given as 0, which clears the two bits that are set by default.
    EXPECT_EQ(clamped.bits, (2 << 1) | (2 << 3) | MIX_M_TRIM | MIX_S_DR);
    EXPECT_EQ(clamped.smoothCurve, 1);
    // The mix switch allows proportional use.
    EXPECT_EQ(clamped.sw.flags & (SWITCH_PROPORTIONAL | SWITCH_REVERSED),
              SWITCH_PROPORTIONAL | SWITCH_REVERSED);
}

TEST_F(ModelFileListRules, RecordsClampTheirValues)
{
    const std::string doc = aeroDoc(
        R"(,"Servos":{"Type":"Servos","Data":[{"Type":"Servo","Index":1,"Servo-Code":400,"Middle":-300,)"
        R"("Max-Positive":-1,"Max-Negative":20,"Offset":-5000,"Delay-Positive":101,"Servo-Reverse":5,)"
        R"("Curve":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,200]},)"
        R"({"Type":"Servo","Index":2,"Servo-Code":100,"Curve":[-300,"x",5]}]})"
        R"(,"LogSwitch":{"Type":"LogSwitch","Data":[{"Type":"Log-Sw","Index":4,"Cond1":9,"Cond2":-1,)"
        R"("Value1":70000,"Log-Type":12,"Up-Type":3,"Up-Time":300,"Dn-Time":-300}]})"
        + functions(
            {R"(,"ID":3,"Trainer-Channel":30,"Trainer-Enabled":2,"Trim-Max":-120,"Trainer-Value":101)"})
        + R"(,"Sequence":[{"Type":"Seq","ID":10,"Override":-3}])");
    Model m(24);
    ASSERT_EQ(loadText(m, "clamp.jsn", doc), 0);
    // "Index" counts from 0, unlike the sequencer's "ID", so this record lands in `data[1]`.
    const ModelServo& s = m.servos.data[1];
    EXPECT_EQ(s.servoCode, 311);
    EXPECT_EQ(s.middle, -200);
    EXPECT_EQ(s.maxPositive, 0);
    // The negative limit may not be above zero: 20 becomes 0, just as the positive limit of -1
    // does.
    EXPECT_EQ(s.maxNegative, 0);
    EXPECT_EQ(s.offset, -4000);
    EXPECT_EQ(s.delayPositive, 100);
    EXPECT_TRUE(s.flags & SERVO_REVERSED);
    EXPECT_EQ(s.curve[12], 13);  // 20 elements: the first 13
    // The servo code is held between 256 and 311: 100 is raised to the lower end here, and 400 was
    // lowered to the upper end above.
    EXPECT_EQ(m.servos.data[2].servoCode, 256);
    EXPECT_EQ(m.servos.data[2].curve[0], -100);
    EXPECT_EQ(m.servos.data[2].curve[2], 0);  // stops at the first non-integer

    const LogicSwitch& l = m.logSwitches.data[4];
    EXPECT_EQ(l.conditions, 6);
    // Some values are cut to the width of their field instead of clamped. 70000 keeps its low 16
    // bits, 70000 - 65536 = 4464, and the times below keep their low byte: 300 - 256 = 44, and
    // -300 becomes -44.
    EXPECT_EQ(l.value1, static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(l.logicType, 8);
    EXPECT_EQ(l.delayTypes, 1);
    EXPECT_EQ(l.upTime, 44);  // the low byte of 300
    EXPECT_EQ(l.downTime, -44);

    ASSERT_EQ(m.functions.count, 1);
    const ModelFunction& f = m.functions.data[0];
    EXPECT_EQ(f.trainerChannel, 24);
    EXPECT_EQ(f.trimMax, -100);
    EXPECT_EQ(f.trainerValue, 100);
    // "Trainer-Enabled" is not a plain yes or no: 2 sets both the trainer flag and the one for
    // replacing.
    EXPECT_EQ(f.flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES),
              FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES);
    EXPECT_EQ(m.sequence[9].override, 0);
}

TEST_F(ModelFileListRules, DeviceCommandsKeepProportionalSourcesOnlyForProportionalCommands)
{
    // The place in "Cmd" decides the meaning: first the device, then the address, the command id,
    // the size, and in sixth place whether the command is proportional. The out-of-range numbers
    // are the same in each command, so the commands differ just in the arguments.
    auto command = [](int deviceId, int id, int proportional, const char* control) {
        return R"({"Type":"Command","InputType":12,"Ch":260,"Const":200,"Control":")" + std::string(control)
            + R"(","Cmd":[)" + num(deviceId) + ",70000," + num(id) + ",9,1," + num(proportional)
            + R"(,0,300,-1,"T"]})";
    };
    const std::string doc
        = aeroDoc(R"(,"Commands":{"Type":"Commands","Data":[)" + command(7, 1, 0, "5,1,1,1,1,0,-1,0") + ","
                  + command(7, 2, 1, "5,1,1,1,1,0,-1,0") + "," + command(7, 1, 1, "6,0,0,0,1,0,-1,0") + "]}");
    Model m(24);
    ASSERT_EQ(loadText(m, "cmd.jsn", doc), 0);
    // A command is identified by device and command id together, so 7/1 and 7/2 can both stay. On
    // a repeat the first one wins: its control is 5, not the 6 of the third record.
    ASSERT_EQ(m.commands.count, 2);  // the third has the first's device and command id
    const DeviceControlCommand& c = m.commands.data[0];
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(c.inputType, 10);
    EXPECT_EQ(c.channel, 4);  // the low byte of 260
    EXPECT_EQ(c.constant, 125);
    // The address wraps at 16 bits, 70000 becoming 4464, and the interval at 8 bits, 300 becoming
    // 44. The constant and the input type are clamped instead, to 125 and 10.
    EXPECT_EQ(c.addr, static_cast<uint16_t>(70000));
    EXPECT_EQ(c.size, 4);
    EXPECT_EQ(c.interval, static_cast<uint8_t>(300));
    EXPECT_EQ(c.value, -1);
    EXPECT_EQ(c.control.id, 5);
    EXPECT_TRUE(c.control.flags & SWITCH_REVERSED);
    // The first two commands have the same "Control" text, so the difference between these flags
    // and those of the second command comes from the proportional element of "Cmd" alone.
    EXPECT_EQ(c.control.flags & (SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED), 0);
    EXPECT_EQ(m.commands.data[1].control.flags & (SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED),
              SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED);
}

TEST_F(ModelFileListRules, FullListsIgnoreFurtherRecords)
{
    std::vector<std::string> fns;
    // The codes run in order, so a missing function 25 shows that the last record was dropped and
    // no earlier one was pushed out.
    for (int code = 1; code <= 25; code++)
        fns.push_back(R"(,"ID":)" + num(code));
    std::string mixes, timers, commands;
    // 31 mixes and 11 timers are each one more than their list holds. The mixes are all the same
    // pair, and 30 of them are still counted, so repeated connections are not merged.
    for (int i = 0; i < 31; i++)
        mixes += std::string(i ? "," : "") + "[1,2]";
    for (int i = 0; i < 11; i++)
        timers += std::string(i ? "," : "") + timer(0, R"(,"ID":)" + num(i + 1));
    // The device id differs in each command; with the same device and command id they would be
    // dropped as repeats and the list would never fill up.
    for (int i = 0; i < 24; i++) {
        commands += std::string(i ? "," : "")
            + R"({"Type":"Command","InputType":0,"Ch":0,"Const":0,)"
              R"("Control":"0,0,0,0,1,4000,-1,0","Cmd":[)"
            + num(i) + R"(,0,1,1,0,0,0,0,0,""]})";
    }
    const std::string lists = functions(fns) + R"(,"Mixes-Main":{"Type":"Mixes-Main","Data":[)" + mixes + "]}"
        + R"(,"Timers":{"Type":"Timers","Data":[)" + timers + "]}";
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn",
                       aeroDoc(lists + R"(,"Commands":{"Type":"Commands","Data":[)" + commands + "]}")),
              0);
    EXPECT_EQ(m.functions.count, 24);
    EXPECT_FALSE(m.hasFunction(25));
    EXPECT_EQ(m.mixesMain.count, 30);
    ASSERT_EQ(m.timers.count, 10);
    EXPECT_EQ(m.timers.data[9].id, 10);
    // The 24 commands fill the list exactly; the overflow is tried separately below.
    EXPECT_EQ(m.commands.count, 24);
    // The default flight mode gets a setting per function and mix: the model can be saved.
    EXPECT_EQ(m.flightModes[0].functionSpecs.count, 24);
    EXPECT_TRUE(m.checkIntegrity());

    // A 25th command is ignored like a further timer: the user's model still loads.
    const std::string oneMore = commands
        + R"(,{"Type":"Command","InputType":0,"Ch":0,"Const":0,)"
          R"("Control":"0,0,0,0,1,4000,-1,0","Cmd":[99,0,1,1,0,0,0,0,0,""]})";
    Model more(24);
    ASSERT_EQ(loadText(more, "full.jsn",
                       aeroDoc(lists + R"(,"Commands":{"Type":"Commands","Data":[)" + oneMore + "]}")),
              0);
    ASSERT_EQ(more.commands.count, 24);
    // The extra command has device id 99, so finding 23 in the last place shows that it replaced
    // nothing.
    EXPECT_EQ(more.commands.data[23].deviceId, 23u);
}

TEST_F(ModelFileListRules, TextsLongerThanTheirFieldsAreNotTaken)
{
    // 60 characters are more than any of the text fields here takes. The label of 48 characters
    // and the command text of 40 are the counterparts that must be taken whole.
    const std::string tooLong(60, 'x');
    const std::string doc = aeroDoc(
        functions(
            {R"(,"ID":1,"Label":")" + tooLong + "\"", R"(,"ID":2,"Label":")" + std::string(48, 'y') + "\""})
        + flightModes({R"(,"Label":")" + tooLong + R"(","Audio":")" + tooLong + "\""})
        + R"(,"Function-Specs":[{"Type":"Function-Spec","Flight-Mode":0,"Function-Id":1},)"
          R"({"Type":"Function-Spec","Flight-Mode":0,"Function-Id":2}])"
          R"(,"LogSwitch":{"Type":"LogSwitch","Data":[{"Type":"Log-Sw","Index":0,"Label":")"
        + tooLong + R"("}]})" + R"(,"Sequence":[{"Type":"Seq","ID":1,"Label":")" + tooLong + R"("}])"
        + R"(,"Timers":{"Type":"Timers","Data":[)" + R"({"Type":"Timer","Label":")" + tooLong
        + R"(","Init-Time":0,"Dest-Time":0,"Tim-Type":0,"Report-Type":0,)"
          R"("Reset-Type":0,"All-Modes":0}]})"
        + R"(,"Commands":{"Type":"Commands","Data":[{"Type":"Command","InputType":0,"Ch":0,"Const":0,)"
          R"("Control":"0,0,0,0,1,4000,-1,0","Cmd":[1,0,1,1,0,0,0,0,0,")"
        + tooLong
        + R"("]},{"Type":"Command","InputType":0,"Ch":0,"Const":0,)"
          R"("Control":"0,0,0,0,1,4000,-1,0","Cmd":[2,0,1,1,0,0,0,0,0,")"
        + std::string(40, 'z') + R"("]}]})");
    Model m(24);
    ASSERT_EQ(loadText(m, "texts.jsn", doc), 0);
    // A text that does not fit leaves its field empty and is not cut short. The record around it
    // is still taken, as the counts of timers and commands below show.
    EXPECT_EQ(m.functions.data[0].label.length, 0);
    EXPECT_EQ(m.functions.data[1].label.length, 48);
    EXPECT_EQ(m.flightModes[0].label.length, 0);
    EXPECT_STREQ(m.flightModes[0].audio, "");
    EXPECT_EQ(m.logSwitches.data[0].label.length, 0);
    EXPECT_EQ(m.sequence[0].label.length, 0);
    ASSERT_EQ(m.timers.count, 1);
    EXPECT_EQ(m.timers.data[0].label.length, 0);
    ASSERT_EQ(m.commands.count, 2);
    EXPECT_EQ(m.commands.data[0].text.length, 0);
    EXPECT_EQ(text(m.commands.data[1].text), std::string(40, 'z'));  // the writer allows 40
}

TEST_F(ModelFileListRules, WriterPutsDownWhatTheReaderReadsBack)
{
    // The model is loaded from a file first and then changed in memory, because some of these
    // values, such as a servo code of -1, could not get past the reader's clamps.
    Model m(24);
    ASSERT_EQ(loadText(m, "heli.jsn", smallDoc(MODEL_HELI, "", "", flightModes({""}))), 0);
    FlightMode& fm = m.flightModes[0];
    fm.trims[0].value = 7;  // no function: written as 0
    fm.trims[1].function = FUNC_ELEVATOR;
    fm.trims[1].value = -9;
    fm.thrLim.rangeP = 77;
    fm.brakeMix[11] = 123;  // beyond the throttle limiter: an aeroplane's value
    m.servos.data[0].servoCode = -1;
    ModelFunction f = makeFunction(FUNC_AILERON);
    f.flags |= FUNCTION_TRAINER_REPLACES;  // without "trainer enabled": off
    ASSERT_EQ(m.addFunction(f), 0);
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = modelFile("heli.jsn");
    // The value 7 set on the first trim must not reach the file, while the second trim, which has
    // a function, keeps its -9.
    EXPECT_NE(saved.find(R"("DigiTrim":[{"Value":0,"Stored":0,)"), std::string::npos);
    EXPECT_NE(
        saved.find(
            R"({"Value":-9,"Stored":0,"Step":2,"Max-Pos":100,"Max-Neg":100,"Mode":0,"Group":0,"FuncID":2})"),
        std::string::npos);
    EXPECT_NE(saved.find(R"({"Control":"0,0,0,1,1,4000,-1,0","Value":0,)"), std::string::npos);
    EXPECT_NE(saved.find(R"("ThrLimRangeP":77,)"), std::string::npos);
    EXPECT_EQ(saved.find("BrakeMix"), std::string::npos);
    EXPECT_EQ(saved.find("ADiffPos"), std::string::npos);
    EXPECT_NE(saved.find(R"("Governor":["0,0,0,1,1,4000,-1,0",)"), std::string::npos);
    // The code of -1 is written as 256, the lowest code the reader lets through, so the file reads
    // back without a change.
    EXPECT_NE(saved.find(R"({"Type":"Servo","Index":0,"Servo-Code":256,)"), std::string::npos);
    EXPECT_NE(saved.find(R"("Trainer-Enabled":0,)"), std::string::npos);

    // A general model writes no keys of a model type.
    Model general(24);
    ASSERT_EQ(loadText(general, "general.jsn", smallDoc(MODEL_GENERAL, "", "", flightModes({""}))), 0);
    ASSERT_EQ(general.save(true), 0);
    const std::string plain = modelFile("general.jsn");
    // The brackets close the last trim, the trims, the flight mode and the list in turn. A match
    // proves that "DigiTrim" is the last key of the mode and nothing for a model type comes after
    // it.
    EXPECT_NE(plain.find(R"("FuncID":0}]}]})"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Gyro\":["), std::string::npos);
}

TEST_F(ModelFileListRules, FlightModesReadTheKeysOfTheirModelTypeOnly)
{
    struct Case {
        int modelType;
        bool aero, heli, gyro, governor;
    };
    const Case cases[] = {
        {MODEL_AERO, true, false, true, false},
        {MODEL_HELI, false, true, true, true},
        {MODEL_GENERAL, false, false, false, false},
        {MODEL_COPTER, false, false, true, false},
    };
    // Every model type is given the same full set of keys, so a field that keeps its 0 shows that
    // the reader passed over the key and not that it was absent.
    const std::string keys
        = R"(,"ADiffVal":-30,"BkOffset":40,"ThrLimExpo":-20,"ThrLimSw":"3,0,1,1,1,0,-1,0",)"
          R"("Gyro":["1,0,1,1,1,0,-1,0","2,0,1,1,1,0,-1,0"],"Governor":["4,0,1,1,1,0,-1,0"])";
    for (const Case& c : cases) {
        SCOPED_TRACE("model type " + num(c.modelType));
        Model m(24);
        ASSERT_EQ(loadText(m, "type.jsn", smallDoc(c.modelType, "", "", flightModes({keys}))), 0);
        const FlightMode& fm = m.flightModes[0];
        EXPECT_EQ(fm.aDiffVal, c.aero ? -30 : 0);
        EXPECT_EQ(fm.brakeOffset, c.aero ? 40 : 0);
        EXPECT_EQ(fm.thrLim.expo, c.heli ? -20 : 0);
        // The helicopter's "ThrLimSw" is read into `brakeSwitch`; there is no separate field for
        // it in this check.
        EXPECT_EQ(fm.brakeSwitch.id, c.heli ? 3 : 0);
        EXPECT_EQ(fm.gyroControls[1].id, c.gyro ? 2 : 0);
        EXPECT_EQ(fm.governorControls[0].id, c.governor ? 4 : 0);

        // Written back by the same type: the file reads the same again.
        ASSERT_EQ(m.save(true), 0);
        // The text is kept before the second save, which overwrites the same file.
        const std::string first = modelFile("type.jsn");
        EXPECT_EQ(first.find("\"Gyro\":[") != std::string::npos, c.gyro);
        EXPECT_EQ(first.find("\"Governor\":[") != std::string::npos, c.governor);
        Model again(24);
        ASSERT_EQ(again.load("type.jsn", false), 0);
        ASSERT_EQ(again.save(true), 0);
        // Comparing whole texts also catches a key that is lost, added or moved on the second
        // pass, even where no check above looks at its field.
        EXPECT_EQ(modelFile("type.jsn"), first);
    }
}

}  // namespace test_modelfile_listrules
