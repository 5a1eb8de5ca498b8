// The model file's list records (servos, functions, flight modes, function
// settings, mixes, snap rolls, sequencers, timers, logical switches, device
// commands) through real files: the full-feature fixture both ways, the
// writer's key order, and the one-line changes that reject or are ignored.

#include <cstring>

#include "test_listrecords_support.h"

namespace test_modelfile_listrecords {

using namespace modelfile;
using namespace listrecords;

namespace {

void expectAero(const Model& m)
{
    ASSERT_EQ(m.functions.count, 7);
    const int16_t sorted[7] = {1, 2, 3, 4, 6, 14, 15};  // user functions last
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(m.functions.data[i].code, sorted[i]);
    const ModelFunction& ail = m.functions.data[0];
    EXPECT_EQ(text(ail.label), "Aileron");
    EXPECT_EQ(ail.control.id, 1);
    EXPECT_EQ(ail.control.controlIndex, 0);
    EXPECT_TRUE(ail.control.flags & SWITCH_PROPORTIONAL);
    EXPECT_EQ(ail.trimControl.id, 7);
    EXPECT_EQ(ail.trimMax, 31);
    EXPECT_EQ(ail.flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES),
              FUNCTION_TRAINER);  // "Trainer-Enabled" 1
    EXPECT_EQ(ail.trainerValue, 90);
    EXPECT_EQ(ail.trainerChannel, 2);
    EXPECT_EQ(ail.flags & (FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR), FUNCTION_G_TRIM);
    const ModelFunction& gear = m.functions.data[5];
    EXPECT_EQ(gear.flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES),
              FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES);  // "Trainer-Enabled" 2
    EXPECT_EQ(gear.control.sourceKind, 80);

    const ModelServo& s2 = m.servos.data[2];
    EXPECT_EQ(s2.servoCode, 261);
    EXPECT_EQ(s2.middle, 0);
    EXPECT_EQ(s2.maxPositive, 102);
    EXPECT_EQ(s2.maxNegative, -98);
    EXPECT_EQ(s2.maxPositiveLimit, 127);
    EXPECT_EQ(s2.maxNegativeLimit, -127);
    EXPECT_EQ(s2.failSafe, -16);
    EXPECT_EQ(s2.delayPositive, 2);
    EXPECT_EQ(s2.delayNegative, 2);
    EXPECT_EQ(s2.offset, 20);
    EXPECT_EQ(s2.curve[0], -90);
    EXPECT_EQ(s2.curve[12], 90);
    EXPECT_TRUE(m.servos.data[3].flags & SERVO_REVERSED);
    EXPECT_EQ(m.servos.data[23].servoCode, 256);

    ASSERT_EQ(m.mixesMain.count, 2);
    EXPECT_EQ(m.mixesMain.data[0].master, 1);
    EXPECT_EQ(m.mixesMain.data[0].slave, 3);
    EXPECT_EQ(m.mixesMain.data[0].flags, MIXDEST_THR_ASYMMETRIC);
    EXPECT_EQ(m.mixesMain.data[1].flags, MIXDEST_COMMON);

    ASSERT_EQ(m.flightModeCount, 3);
    const FlightMode& fm = m.flightModes[1];
    EXPECT_EQ(fm.id, 2);
    EXPECT_EQ(text(fm.label), "Speed");
    EXPECT_STREQ(fm.audio, "speed.wav");
    EXPECT_EQ(fm.delay, 5);
    EXPECT_EQ(fm.sw.id, 9);
    EXPECT_EQ(fm.trims[0].function, FUNC_AILERON);
    EXPECT_EQ(fm.trims[0].value, 2);
    EXPECT_EQ(fm.trims[1].stored, -1);
    EXPECT_EQ(fm.trims[2].step, 3);
    EXPECT_EQ(fm.trims[2].getMode(), 2);
    EXPECT_EQ(fm.trims[3].maxPos, 83);
    EXPECT_EQ(fm.trims[3].maxNeg, 93);
    EXPECT_EQ(fm.trims[4].getGroup(), 4);
    EXPECT_EQ(fm.trims[5].function, FUNC_TRIM_ZERO);
    EXPECT_EQ(fm.trimControls[0].id, 6);
    EXPECT_EQ(fm.trimControls[1].id, 11);
    EXPECT_EQ(fm.aDiffNeg[2], 81);
    EXPECT_EQ(fm.aDiffVal, 10);
    EXPECT_EQ(fm.aDiffSwitch.id, 8);
    EXPECT_EQ(fm.vtailDeltaAilv[7], 79);
    EXPECT_EQ(fm.brakeMix[0], -200);
    EXPECT_EQ(fm.brakeMix[5], 1);
    EXPECT_EQ(fm.brakeSwitch.id, 10);
    EXPECT_EQ(fm.brakeDelayN, 250);
    EXPECT_EQ(fm.brakeOffset, 10);
    EXPECT_EQ(fm.brakeSmooth, 1);
    EXPECT_EQ(fm.brakeDiff[3], 100);
    EXPECT_EQ(fm.brakeElevCurve.type, 8);
    EXPECT_EQ(fm.brakeElevCurve.pointsOut[1], 1);
    EXPECT_EQ(fm.brakeAdjustSwitch.id, 7);
    // Second, third, fourth, first.
    const int8_t adjust[4] = {5, 1, 2, 3};
    EXPECT_EQ(0, std::memcmp(fm.brakeAdjust, adjust, 4));
    EXPECT_EQ(fm.gyroControls[2].id, 2);
    EXPECT_TRUE(fm.gyroControls[2].flags & SWITCH_REVERSED);
    EXPECT_EQ(fm.gyroControls[8].id, 3);
    EXPECT_EQ(m.flightModes[2].id, 5);
    EXPECT_STREQ(m.flightModes[2].audio, "");

    // Settings sorted with their functions, index-parallel.
    for (int mode = 0; mode < 3; mode++) {
        const Vector<FunctionSpec>& specs = m.flightModes[mode].functionSpecs;
        ASSERT_EQ(specs.count, 7);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(specs.data[i].functionId, sorted[i]);
        ASSERT_EQ(m.flightModes[mode].mixValues.count, 2);
    }
    const FunctionSpec& shaping = m.flightModes[2].functionSpecs.data[0];  // aileron, file position 1
    EXPECT_EQ(shaping.flags, SPEC_FM_DELAY | SPEC_SYM);
    EXPECT_EQ(shaping.phTrim[0], 2);
    EXPECT_EQ(shaping.phTrim[1], -1);
    const int8_t expos[6] = {20, -5, 20, 0, -30, 40};  // positive, negative per position
    const int8_t rates[6] = {80, 91, 80, 60, 125, 0};
    EXPECT_EQ(0, std::memcmp(shaping.expos, expos, 6));
    EXPECT_EQ(0, std::memcmp(shaping.dualRate, rates, 6));
    EXPECT_EQ(shaping.delayPos, 3);
    EXPECT_EQ(shaping.delayNeg, 14);
    EXPECT_EQ(shaping.drSwitch.id, 0);
    EXPECT_EQ(shaping.curveType, 3);
    EXPECT_EQ(shaping.pointsIn[2], -50);
    EXPECT_EQ(shaping.pointsOut[2], -48);
    EXPECT_EQ(m.flightModes[0].functionSpecs.data[3].drSwitch.id, 11);  // the throttle's

    const FunctionMix& mix = m.flightModes[2].mixValues.data[1];
    EXPECT_EQ(mix.intensity, 20);
    EXPECT_EQ(mix.delayP, 2);
    EXPECT_EQ(mix.delayN, 1);
    EXPECT_EQ(mix.delaySwP, 4);
    EXPECT_EQ(mix.delaySwN, 3);
    EXPECT_EQ(mix.smoothCurve, 1);
    EXPECT_EQ(mix.sw.id, 11);
    EXPECT_EQ(mix.sOutput[1], 88);
    EXPECT_EQ(mix.sOutputN[2], 71);
    EXPECT_EQ(mix.bits, (2 << 1) | (0 << 3) | MIX_M_TRIM | MIX_S_DIFF);
    EXPECT_EQ(mix.curveType, 5);
    EXPECT_EQ(mix.pointsOut[1], -38);

    const SnapRoll& snap = m.flightModes[1].snapRoll;
    EXPECT_EQ(snap.mode, 1);
    EXPECT_EQ(snap.masterSwitch.id, 11);
    EXPECT_EQ(snap.aileron[1], 89);
    EXPECT_EQ(snap.elevator[3], 101);
    EXPECT_EQ(snap.rudder[0], 125);
    EXPECT_EQ(snap.delayPos[2], 21);
    EXPECT_EQ(snap.delayNeg[0], 5);
    EXPECT_EQ(snap.directionSwitches[2].id, 10);
    EXPECT_TRUE(snap.directionSwitches[2].flags & SWITCH_REVERSED);

    ASSERT_EQ(m.timers.count, 2);
    const Timer& laps = m.timers.data[1];
    EXPECT_EQ(text(laps.label), "Laps");
    EXPECT_EQ(laps.id, 4);
    EXPECT_EQ(laps.destTime, 300000);
    EXPECT_EQ(laps.getType(), TIMER_LAPS);
    EXPECT_EQ(laps.type >> TIMER_REPORT_SHIFT, 1);
    EXPECT_EQ((laps.flags & TIMER_VIB_MASK) >> TIMER_VIB_SHIFT, 2);
    EXPECT_EQ(laps.getResetType(), RESET_LONG);
    EXPECT_EQ(laps.modeBinding, 2);
    EXPECT_EQ(laps.startSwitch.id, 9);
    EXPECT_EQ(laps.resetSwitch.id, 10);
    EXPECT_EQ(laps.time, 12345);
    ASSERT_EQ(laps.lapCount, 3);
    EXPECT_EQ(laps.laps[2], 789);
    EXPECT_EQ(m.timers.data[0].time, 543210);
    EXPECT_EQ(m.timers.data[0].lapCount, 0);

    const LogicSwitch& l2 = m.logSwitches.data[1];
    EXPECT_EQ(l2.flags & LOGIC_ENABLED, LOGIC_ENABLED);
    EXPECT_EQ(text(l2.label), "P1 and Sb");
    EXPECT_EQ(l2.input2.id, 10);
    EXPECT_EQ(l2.conditions, 4 | 1 << 4);
    EXPECT_EQ(l2.value1, 2000);
    EXPECT_EQ(l2.logicType, LOGSW_AND);
    EXPECT_EQ(l2.delayTypes, 1);
    EXPECT_EQ(l2.upTime, 5);
    EXPECT_EQ(l2.downTime, 3);
    const LogicSwitch& l24 = m.logSwitches.data[23];
    EXPECT_STREQ(l24.shortName, "L24");
    EXPECT_EQ(l24.value2, 32000);
    EXPECT_EQ(l24.upTime, -20);
    EXPECT_EQ(l24.delayTypes, 1 << 4);
    EXPECT_EQ(m.logSwitches.data[2].flags, 0);  // not in the file

    const Sequencer& door = m.sequence[0];
    EXPECT_EQ(text(door.label), "Gear door");
    EXPECT_EQ(door.sw.id, 11);
    EXPECT_EQ(door.override, 7);
    EXPECT_EQ(door.flags & SEQ_STORED_FLAGS, SEQ_ASYMM | SEQ_FINISH);
    ASSERT_EQ(door.forward.count, 2);
    EXPECT_EQ(door.forward.times[1], 10);
    EXPECT_EQ(door.forward.values[1], -50);
    ASSERT_EQ(door.back.count, 2);
    EXPECT_EQ(door.time, 800);  // at rest at the end of the way back
    EXPECT_EQ(m.sequence[1].forward.count, 3);
    EXPECT_EQ(m.sequence[1].flags, SEQ_CYCLE);

    // Sorted by device, then address; the non-proportional source lost its
    // proportional bits.
    ASSERT_EQ(m.commands.count, 3);
    EXPECT_EQ(m.commands.data[0].addr, 20);
    EXPECT_EQ(m.commands.data[1].addr, 40);
    EXPECT_EQ(m.commands.data[2].deviceId, 32u);
    const DeviceControlCommand& mode = m.commands.data[0];
    EXPECT_EQ(mode.inputType, 2);
    EXPECT_EQ(mode.constant, -50);
    EXPECT_EQ(mode.channel, 3);
    EXPECT_EQ(mode.size, 4);
    EXPECT_EQ(mode.interval, 255);
    EXPECT_EQ(mode.value, -7);
    EXPECT_EQ(text(mode.text), "Mode");
    EXPECT_EQ(mode.control.id, 9);
    EXPECT_EQ(mode.control.flags & (SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED), 0);
    const DeviceControlCommand& volume = m.commands.data[1];
    EXPECT_EQ(volume.flags, COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL);
    EXPECT_EQ(volume.control.flags & (SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED),
              SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED);
    EXPECT_EQ(m.commands.data[2].flags, COMMAND_CONFIRM);
}

void expectHeli(const Model& m)
{
    ASSERT_EQ(m.flightModeCount, 3);
    const FlightMode& fm = m.flightModes[2];
    EXPECT_EQ(fm.brakeSwitch.id, 8);  // "ThrLimSw"
    EXPECT_EQ(fm.thrLim.delayP, 12);
    EXPECT_EQ(fm.thrLim.delayN, 200);
    EXPECT_EQ(fm.thrLim.rangeP, 120);
    EXPECT_EQ(fm.thrLim.rangeN, 32);
    EXPECT_EQ(fm.thrLim.expo, -40);
    EXPECT_EQ(fm.gyroControls[0].id, 6);
    EXPECT_EQ(fm.governorControls[0].id, 7);
    EXPECT_EQ(fm.governorControls[2].id, 11);
    // Aeroplane keys are not in a helicopter's file: their defaults stay.
    EXPECT_EQ(fm.aDiffPos[0], 100);
    EXPECT_EQ(fm.vtailDeltaAilv[0], 50);
    ASSERT_EQ(m.functions.count, 7);
    EXPECT_EQ(m.functions.data[4].code, 10);
    EXPECT_EQ(m.mixesMain.data[1].flags, MIXDEST_COMMON | MIXDEST_THR_ASYMMETRIC);
}

struct VariantCase {
    const char* file;
    Variant variant;
    void (*check)(const Model& m);
};

const VariantCase VARIANTS[] = {
    {"aero.jsn", Variant::Aero, expectAero},
    {"heli.jsn", Variant::Heli, expectHeli},
};

}  // namespace

class ModelFileListRecords : public ModelFileTest {};

TEST_F(ModelFileListRecords, FullFixtureLoadsSavesAndReloadsByteIdentically)
{
    for (const VariantCase& c : VARIANTS) {
        SCOPED_TRACE(c.file);
        Model m(24);
        ASSERT_EQ(loadText(m, c.file, fullDocument(c.variant)), 0);
        c.check(m);
        EXPECT_TRUE(m.checkIntegrity());
        ASSERT_EQ(m.save(true), 0);
        const std::string first = modelFile(c.file);

        Model again(24);
        ASSERT_EQ(again.load(c.file, false), 0);
        c.check(again);
        ASSERT_EQ(again.save(true), 0);
        EXPECT_EQ(modelFile(c.file), first);
    }
}

TEST_F(ModelFileListRecords, WritesEveryRecordWithItsKeysInWriterOrder)
{
    // The fixture's records are in writer order with values the reader keeps:
    // each comes back verbatim.
    for (const VariantCase& c : VARIANTS) {
        SCOPED_TRACE(c.file);
        const std::string doc = fullDocument(c.variant);
        Model m(24);
        ASSERT_EQ(loadText(m, c.file, doc), 0);
        ASSERT_EQ(m.save(true), 0);
        const std::string saved = modelFile(c.file);
        const std::vector<std::string> records = recordsOf(doc, listRecordTypes());
        EXPECT_EQ(records.size(), 3u + 24 + 3 + 7 + 1 + 2 + 3 + 21 + 6 + 3 + 10);
        for (const std::string& r : records)
            EXPECT_NE(saved.find(r), std::string::npos) << "not written as read: " << r;
    }
}

TEST_F(ModelFileListRecords, WritesWholeListsInTheirOrder)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "aero.jsn", fullDocument(Variant::Aero)), 0);
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = modelFile("aero.jsn");

    // All 24 logical switches and all 24 outputs, the ten sequencers.
    EXPECT_EQ(recordsOf(saved, {"Log-Sw"}).size(), 24u);
    EXPECT_EQ(recordsOf(saved, {"Servo"}).size(), 24u);
    EXPECT_EQ(recordsOf(saved, {"Seq"}).size(), 10u);
    EXPECT_NE(
        saved.find(R"({"Type":"Log-Sw","Index":2,"Enabled":0,"Label":"","Switch1":"0,0,0,1,1,4000,-1,0",)"
                   R"("Switch2":"0,0,0,1,1,4000,-1,0","Cond1":1,"Cond2":0,)"),
        std::string::npos);

    // Records in list order: commands by device and address, functions by
    // code, settings flight mode by flight mode.
    auto order = [&saved](const std::vector<std::string>& texts) {
        size_t at = 0;
        for (const std::string& t : texts) {
            const size_t found = saved.find(t, at);
            if (found == std::string::npos)
                return false;
            at = found + t.size();
        }
        return true;
    };
    EXPECT_TRUE(order({R"("Cmd":[16,20,)", R"("Cmd":[16,40,)", R"("Cmd":[32,100,)"}));
    EXPECT_TRUE(
        order({R"("Type":"Function","ID":1,)", R"("Type":"Function","ID":2,)", R"("Type":"Function","ID":6,)",
               R"("Type":"Function","ID":14,)", R"("Type":"Function","ID":15,)"}));
    std::vector<std::string> specs;
    for (int mode = 0; mode < 3; mode++) {
        for (int code : {1, 2, 3, 4, 6, 14, 15})
            specs.push_back("\"Flight-Mode\":" + std::to_string(mode)
                            + ",\"Function-Id\":" + std::to_string(code) + ",");
    }
    EXPECT_TRUE(order(specs));
    EXPECT_TRUE(order({R"("SnapRolls":[{"Type":"SnapRoll","Flight-Mode":0,)", R"("Flight-Mode":1,"Mode":1,)",
                       R"("Flight-Mode":2,"Mode":0,)", R"(],"Accel":)"}));
}

namespace {

// The flight modes moved behind the records that name them.
std::string flightModesLast(const std::string& doc)
{
    const size_t begin = doc.find(R"(,"Flight-Modes":)");
    const size_t end = doc.find(R"(,"Function-Specs":)");
    return doc.substr(0, begin) + doc.substr(end, doc.size() - 1 - end) + doc.substr(begin, end - begin)
        + "}";
}

}  // namespace

TEST_F(ModelFileListRecords, RejectedFilesGive21AndADefaultModel)
{
    struct Case {
        const char* name;
        std::string doc;
    };
    const std::string aero = fullDocument(Variant::Aero);
    auto change
        = [&aero](const std::string& from, const std::string& to) { return replaceOnce(aero, from, to); };
    const Case cases[] = {
        {"servo without index", change(R"("Type":"Servo","Index":5,)", R"("Type":"Servo",)")},
        {"servo with a negative index",
         change(R"("Type":"Servo","Index":5,)", R"("Type":"Servo","Index":-1,)")},
        {"function without id", change(R"("Type":"Function","ID":3,)", R"("Type":"Function",)")},
        {"function id 0", change(R"("Type":"Function","ID":3,)", R"("Type":"Function","ID":0,)")},
        {"function id 43", change(R"("Type":"Function","ID":3,)", R"("Type":"Function","ID":43,)")},
        {"repeated function id", change(R"("Type":"Function","ID":3,)", R"("Type":"Function","ID":2,)")},
        {"setting without flight mode", change(R"("Flight-Mode":1,"Function-Id":3,)", R"("Function-Id":3,)")},
        {"setting without function", change(R"("Flight-Mode":1,"Function-Id":3,)", R"("Flight-Mode":1,)")},
        {"setting of a negative flight mode",
         change(R"("Flight-Mode":1,"Function-Id":3,)", R"("Flight-Mode":-1,"Function-Id":3,)")},
        {"setting of code 43",
         change(R"("Flight-Mode":1,"Function-Id":3,)", R"("Flight-Mode":1,"Function-Id":43,)")},
        {"repeated setting",
         change(R"("Flight-Mode":1,"Function-Id":3,)", R"("Flight-Mode":1,"Function-Id":2,)")},
        {"setting of a function the model does not have",
         change(R"("Flight-Mode":1,"Function-Id":3,)", R"("Flight-Mode":1,"Function-Id":30,)")},
        {"setting missing in a flight mode",
         change(R"({"Type":"Function-Spec","Flight-Mode":1,"Function-Id":3,)",
                R"({"Type":"Function-Spec-Old","Flight-Mode":1,"Function-Id":3,)")},
        {"mix without flight mode",
         change(R"({"Type":"Mix","Flight-Mode":1,"Intensity":30,)", R"({"Type":"Mix","Intensity":30,)")},
        {"mix of a negative flight mode",
         change(R"({"Type":"Mix","Flight-Mode":1,"Intensity":30,)",
                R"({"Type":"Mix","Flight-Mode":-1,"Intensity":30,)")},
        {"mix missing in a flight mode",
         change(R"({"Type":"Mix","Flight-Mode":1,"Intensity":30,)",
                R"({"Type":"Mix-Old","Flight-Mode":1,"Intensity":30,)")},
        {"snap roll without flight mode",
         change(R"("Type":"SnapRoll","Flight-Mode":2,)", R"("Type":"SnapRoll",)")},
        {"snap roll of a flight mode that does not exist",
         change(R"("Type":"SnapRoll","Flight-Mode":2,)", R"("Type":"SnapRoll","Flight-Mode":3,)")},
        {"snap roll of a negative flight mode",
         change(R"("Type":"SnapRoll","Flight-Mode":2,)", R"("Type":"SnapRoll","Flight-Mode":-1,)")},
        {"sequencer without id", change(R"({"Type":"Seq","ID":4,)", R"({"Type":"Seq",)")},
        {"logical switch without index", change(R"("Type":"Log-Sw","Index":23,)", R"("Type":"Log-Sw",)")},
        {"logical switch with a negative index",
         change(R"("Type":"Log-Sw","Index":23,)", R"("Type":"Log-Sw","Index":-2,)")},
        {"command without input type", change(R"("InputType":1,"Ch":5,)", R"("Ch":5,)")},
        {"command without channel", change(R"("InputType":1,"Ch":5,)", R"("InputType":1,)")},
        {"command without constant", change(R"("Const":-50,)", "")},
        {"command without control", change(R"("Control":"6,0,1,1,1,0,-1,0",)", "")},
        {"command without description", change(R"(,"Cmd":[16,40,2,1,1,1,0,0,0,"Volume"])", "")},
        {"command description of nine items", change(R"(,0,0,0,"Volume"])", R"(,0,0,"Volume"])")},
        {"command description without its text", change(R"(,0,0,0,"Volume"])", R"(,0,0,0,0])")},
        {"command description with a number missing", change(R"([16,40,2,1,)", R"([16,"40",2,1,)")},
        {"flight modes after their settings", flightModesLast(aero)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        EXPECT_EQ(loadText(m, "reject.jsn", c.doc), MODEL_LOAD_FAILED);
        expectRejected(m);
    }
}

TEST_F(ModelFileListRecords, IgnoredRecordsKeepTheRestOfTheFile)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        void (*check)(const Model& m);
    };
    const Case cases[] = {
        {"servo index past the outputs", R"({"Type":"Servo","Index":23,)", R"({"Type":"Servo","Index":30,)",
         [](const Model& m) { EXPECT_EQ(m.servos.data[23].servoCode, -1); }},
        {"servo without code", R"({"Type":"Servo","Index":23,"Servo-Code":256,)",
         R"({"Type":"Servo","Index":23,)", [](const Model& m) { EXPECT_EQ(m.servos.data[23].middle, 0); }},
        {"function setting of a flight mode not read", R"("Function-Specs":[)",
         R"("Function-Specs":[{"Type":"Function-Spec","Flight-Mode":3,"Function-Id":99},)",
         [](const Model& m) { EXPECT_EQ(m.flightModes[0].functionSpecs.count, 7); }},
        {"mix of a flight mode not read", R"("Mixes-Values":[)",
         R"("Mixes-Values":[{"Type":"Mix","Flight-Mode":4},)",
         [](const Model& m) { EXPECT_EQ(m.flightModes[0].mixValues.data[0].intensity, 10); }},
        {"mix connection without slave", R"("Data":[[1,3,0,1],)", R"("Data":[[5],"x",[1,3,0,1],)",
         [](const Model& m) { EXPECT_EQ(m.mixesMain.count, 2); }},
        {"sequencer id 11", R"({"Type":"Seq","ID":2,)", R"({"Type":"Seq","ID":11,)",
         [](const Model& m) { EXPECT_EQ(m.sequence[1].forward.count, 0); }},
        {"sequencer id 0", R"({"Type":"Seq","ID":2,)", R"({"Type":"Seq","ID":0,)",
         [](const Model& m) { EXPECT_EQ(m.sequence[1].forward.count, 0); }},
        {"point without value", "[[5,100],[10,-50]]", "[[5,100],[10]]",
         [](const Model& m) { EXPECT_EQ(m.sequence[0].forward.count, 1); }},
        {"points stop at a non-array", "[[2,100],[4,0],[6,-60]]", "[[2,100],7,[6,-60]]",
         [](const Model& m) { EXPECT_EQ(m.sequence[1].forward.count, 1); }},
        {"logical switch index 24", R"("Type":"Log-Sw","Index":23,)", R"("Type":"Log-Sw","Index":24,)",
         [](const Model& m) { EXPECT_EQ(m.logSwitches.data[23].label.length, 0); }},
        {"timer without label", R"("Label":"Laps",)", "",
         [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without initial time", R"("Init-Time":0,)", "",
         [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without destination", R"("Dest-Time":300000,)", "",
         [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without type", R"("Tim-Type":2,)", "", [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without report type", R"("Report-Type":1,)", "",
         [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without reset type", R"("Reset-Type":1,)", "",
         [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without flight-mode binding", R"("All-Modes":2,)", "",
         [](const Model& m) { EXPECT_EQ(m.timers.count, 1); }},
        {"timer without vibration type", R"("Vib":2,)", "",
         [](const Model& m) {
             ASSERT_EQ(m.timers.count, 2);
             EXPECT_EQ(m.timers.data[1].flags & TIMER_VIB_MASK, 0);
         }},
        {"flight-mode sound of 14 bytes", R"("speed.wav")", R"("speed-long.wav")",
         [](const Model& m) { EXPECT_STREQ(m.flightModes[1].audio, ""); }},
        {"flight-mode sound of 13 bytes", R"("speed.wav")", R"("speed-lon.wav")",
         [](const Model& m) { EXPECT_STREQ(m.flightModes[1].audio, "speed-lon.wav"); }},
        {"gyro sources stop at a non-string", R"("Gyro":["1,0,1,1,1,0,-1,0",)", R"("Gyro":[5,)",
         [](const Model& m) {
             EXPECT_FALSE(m.flightModes[0].gyroControls[2].isAssigned());
             EXPECT_TRUE(m.flightModes[1].gyroControls[2].isAssigned());
         }},
        {"a snap-roll switch that is no string", R"(,"Switch":["9,0,0,0,1,4000,-1,0",)", R"(,"Switch":[0,)",
         [](const Model& m) {
             EXPECT_FALSE(m.flightModes[0].snapRoll.directionSwitches[0].isAssigned());
             EXPECT_EQ(m.flightModes[0].snapRoll.directionSwitches[2].id, 10);
         }},
        {"helicopter keys in an aeroplane", R"("BkDelayP":5,)",
         R"("ThrLimRangeP":77,"ThrLimSw":"3,0,0,0,1,0,-1,0","BkDelayP":5,)",
         [](const Model& m) {
             EXPECT_EQ(m.flightModes[0].brakeMix[0], -200);
             EXPECT_EQ(m.flightModes[0].brakeSwitch.id, 10);
         }},
        {"a general model reads no type keys", R"("Model-Type":1})", R"("Model-Type":3})",
         [](const Model& m) {
             EXPECT_EQ(m.modelType, MODEL_GENERAL);
             EXPECT_FALSE(m.flightModes[0].gyroControls[0].isAssigned());
             EXPECT_EQ(m.flightModes[0].aDiffPos[0], 100);
             EXPECT_EQ(m.flightModes[0].brakeMix[0], 0);
         }},
        {"a digital trim of another kind", R"("DigiTrim":[{)", R"("DigiTrim":[7,{)",
         [](const Model& m) {
             EXPECT_EQ(m.flightModes[0].trims[0].function, 0);
             EXPECT_EQ(m.flightModes[0].trims[0].step, 2);
             EXPECT_EQ(m.flightModes[0].trims[1].function, FUNC_AILERON);  // element 1 is trim 1's now
         }},
    };
    const std::string aero = fullDocument(Variant::Aero);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        ASSERT_EQ(loadText(m, "ignore.jsn", replaceOnce(aero, c.from, c.to)), 0);
        c.check(m);
        // The rest of the file loaded.
        EXPECT_EQ(m.runState, 1);
        EXPECT_EQ(m.flightModeCount, 3);
        EXPECT_EQ(m.functions.count, 7);
        EXPECT_EQ(m.commands.count, 3);
        EXPECT_EQ(m.servos.data[22].maxPositive, 122);
        EXPECT_EQ(m.logSwitches.data[1].upTime, 5);
        EXPECT_EQ(m.sequence[0].back.count, 2);
        EXPECT_TRUE(m.checkIntegrity());
    }
}

}  // namespace test_modelfile_listrecords
