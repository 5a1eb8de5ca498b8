// A model's construction, reset, deep copy and the model access.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "modeltest.h"
#include "runtime/localecpp.h"
#include "runtime/sdram_allocator.h"

namespace test_model_lifecycle {

namespace {

// Fills the list from whatever it already holds, since some lists of a new model are not empty,
// and then checks that one more element is refused with 1 and leaves the count alone.
template<class T> void expectRefusesOneMore(Vector<T>& list, uint16_t max, const char* name)
{
    SCOPED_TRACE(name);
    // ASSERT leaves the helper at the first refused append. With EXPECT the count would stop
    // rising below the maximum and the loop would never end.
    while (list.count < max)
        ASSERT_EQ(list.append(T()), 0) << "at " << list.count;
    EXPECT_EQ(list.capacity, max);
    EXPECT_EQ(list.append(T()), 1);
    EXPECT_EQ(list.count, max);
}

}  // namespace

// One row for each member, with the name used as the label of a failure. Both sides are widened to
// long long so that flags, signed values and counts fit in the same table.
TEST(ModelDefaults, MembersStartAsTheTableGivesThem)
{
    Model m(24);
    struct Case {
        const char* name;
        long long actual;
        long long expected;
    };
    // Some expected values are read from config and not written as numbers: controlK, controlL and
    // colorP2 take what the transmitter is set to when the model is made.
    const Case cases[] = {
        {"Receiver-ID1", m.receiverId1, 0},
        {"rcSwitchChannel", m.rcSwitchChannel, 0},
        {"Name capacity", m.name.capacity, 61},
        {"Desc capacity", m.desc.capacity, 97},
        {"radio flags", m.radioFlags, 0},
        {"Rx-900Sw flags", m.rx900Switch.flags,
         SWITCH_FULL_RANGE | SWITCH_PROP_ALLOWED | SWITCH_VOICE_EXCLUDED | SWITCH_PROPORTIONAL},
        {"Model-Type", m.modelType, 1},
        {"Model-Time2", static_cast<long long>(m.modelTime), 0},
        {"Time-Reset", m.timeReset, 1},
        {"modelChanged", m.modelChanged, 0},
        {"Motor-Count", m.motorCount, 1},
        {"Lever-Lengths[3]", m.leverLengths[3], 100},
        {"Swash-Collective", m.swashCollective, 50},
        {"Servo-Angle", m.servoAngle, 120},
        {"SwR-Val", m.swashRingValue, 100},
        {"gyro flags", m.gyroFlags, 0xE0},
        {"common flags", m.commonFlags, 0xFF},
        {"alarm flags", m.alarmFlags, ALARM_G_SNAPR},
        {"power-switch flags", m.powerSwitchFlags, 0},
        {"rcSwitch flags", m.rcSwitch.flags, SWITCH_FULL_RANGE},
        {"G-Trims[5]", m.gTrims[5], 1},
        {"model flags", m.modelFlags, MODEL_MOTOR_SINGLE_DIRECTION | MODEL_LOG_RX},
        {"log flags", m.logFlags, LOG_ALMS},
        {"throttleLimitValue", m.throttleLimitValue, -4000},
        {"Trainer-Switch voice-excluded", m.trainerSwitch.flags & SWITCH_VOICE_EXCLUDED,
         SWITCH_VOICE_EXCLUDED},
        {"Throtle-Cut-Value", m.throttleCutValue, -4000},
        {"Save-Ctrl[2] flags", m.saveCtrl[2].flags,
         SWITCH_FULL_RANGE | SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL},
        {"Control-K", m.controlK, config.getStickControl(false)},
        {"Control-L", m.controlL, config.getStickControl(true)},
        {"morseEnabled", m.morseEnabled, 0x03FFFFFF},
        {"ClockType", m.clockType, 2},
        {"ColorP2", m.colorP2, config.colorProfile},
        {"MPUiOpacity", m.mpUiOpacity, 217},
        {"Tr-Switches[0] flags", m.trSwitches[0].sw.flags, 0x08 | 0x10 | 0x40 | 0x02},
        {"Tr-Switches[3] enable", m.trSwitches[3].enable, 1},
        {"creation flags", m.creationFlags, 0},
        {"flightModeSoundLast", m.flightModeSoundLast, 64},
        {"runState", m.runState, 0},
        {"flightModeCount", m.flightModeCount, 1},
        {"flight mode 1 ID", m.flightModes[0].id, 1},
        {"previousFlightMode", m.previousFlightMode, -1},
        {"Accel rate", m.accel.axes[2].rate, 100},
        {"Accel filter", m.accel.axes[0].filter, 1},
        {"Audio options", m.audio.flags & 0x1F, 6},
        {"Audio path capacity", m.audio.path.capacity, 64},
        {"VoiceRec PTT voice-excluded", m.voiceRec.ptt.flags & SWITCH_VOICE_EXCLUDED, SWITCH_VOICE_EXCLUDED},
        {"Voice timeout", m.voice.timeout, 30},
        {"CtrlSound[5] rest counter", m.ctrlSound[5].restCounter, 127},
        {"CtrlSound[0] flags", m.ctrlSound[0].control.flags, 0x08 | 0x10 | 0x02},
        {"VKM slot marker", m.vkmData[15].dataMarker, 0xFF},
        {"Lua-Ctrl label capacity", m.luaCtrl[9].label.capacity, 32},
        {"Vario minimum", m.vario.settings[2].minimum, -10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    EXPECT_EQ(text(m.flightModes[0].label), "Default");
    EXPECT_STREQ(m.morseFiles[0], "Altitude.wav");
    EXPECT_STREQ(m.morseFiles[25], "LowUCell.wav");
    EXPECT_STREQ(m.filename, "");
    EXPECT_EQ(m.servos.count, 24);
    // The servo list starts full, each entry pointing at the output of its own place. Code that
    // fills servos in therefore changes entries and does not append them.
    for (unsigned i = 0; i < m.servos.count; i++)
        EXPECT_EQ(m.servos.data[i].outputIndex, i);
}

// A new model is not empty: it has one alarm, 24 logic switches and 16 telemetry controls, the
// last two with nothing but their short names filled in. The other lists start at 0.
TEST(ModelDefaults, NewModelHoldsTheLowVoltageAlarmAndNamedSwitchesOnly)
{
    Model m(24);
    ASSERT_EQ(m.alarms.count, 1);
    const AlarmSound& a = m.alarms.data[0];
    EXPECT_EQ(a.sensorId, 0u);
    EXPECT_EQ(a.sensorParam, 1);
    EXPECT_STREQ(a.file, "Low_U.wav");
    // The settings byte is packed: bits 0 to 2 hold one value and bits 3 to 4 the next, so it has
    // to be masked and shifted before it is compared.
    EXPECT_EQ(a.settings & 0x07, 2);         // SType
    EXPECT_EQ((a.settings >> 3) & 0x03, 1);  // Repeat
    EXPECT_EQ(a.state, 0x05);                // Active and the run-time bit 2
    // The threshold is an integer with its decimal places stored beside it: 450 with 2 decimals
    // reads as 4.50.
    EXPECT_EQ(a.threshold, 450);
    EXPECT_EQ(a.decimals, 2);

    ASSERT_EQ(m.logSwitches.count, 24);
    EXPECT_STREQ(m.logSwitches.data[0].shortName, "L1");
    EXPECT_STREQ(m.logSwitches.data[23].shortName, "L24");
    EXPECT_EQ(m.logSwitches.data[5].conditions, 1);
    ASSERT_EQ(m.telemControls.count, 16);
    EXPECT_STREQ(m.telemControls.data[0].shortName, "Mx1");
    // The short names stay at three characters, so the "x" is dropped once the number has two
    // digits: index 8 is "Mx9" and index 9 is "M10".
    EXPECT_STREQ(m.telemControls.data[8].shortName, "Mx9");
    EXPECT_STREQ(m.telemControls.data[9].shortName, "M10");
    EXPECT_STREQ(m.telemControls.data[15].shortName, "M16");

    for (unsigned n : {m.functions.count, m.mixesMain.count, m.timers.count, m.userMenu.count,
                       m.telemDetect.count, m.telemVoice.count, m.eventSounds.count, m.controls.count,
                       m.commands.count, m.lua.count, m.flightModes[0].functionSpecs.count,
                       m.flightModes[0].mixValues.count, m.flightModes[0].displayedItems.count})
        EXPECT_EQ(n, 0u);
}

// The lists have fixed capacities, so code that appends must be ready for a result of 1. The
// servos and logic switches are full from the start, and for them the fill loop adds nothing.
TEST(ModelDefaults, EveryListRefusesItsElementPastTheMaximum)
{
    Model m(24);
    expectRefusesOneMore(m.servos, 24, "Servos");
    expectRefusesOneMore(m.logSwitches, 24, "LogSwitch");
    expectRefusesOneMore(m.functions, 24, "Functions");
    expectRefusesOneMore(m.mixesMain, 30, "Mixes-Main");
    expectRefusesOneMore(m.timers, 10, "Timers");
    expectRefusesOneMore(m.userMenu, 57, "User-Menu");
    expectRefusesOneMore(m.telemDetect, 80, "Telem-Detect");
    expectRefusesOneMore(m.telemControls, 16, "TelemControl");
    expectRefusesOneMore(m.telemVoice, 10, "Telem-Voice");
    expectRefusesOneMore(m.alarms, 40, "Alarms");
    expectRefusesOneMore(m.eventSounds, 40, "Event-Sounds");
    expectRefusesOneMore(m.controls, 26, "Controls");
    expectRefusesOneMore(m.commands, 24, "Commands");
    expectRefusesOneMore(m.lua, 10, "Lua");
    // The slots past flightModeCount are checked as well, as a mode that is added later uses the
    // lists its slot already has.
    for (FlightMode& fm : m.flightModes) {
        expectRefusesOneMore(fm.functionSpecs, 24, "Function-Specs");
        expectRefusesOneMore(fm.mixValues, 30, "Mixes-Values");
        expectRefusesOneMore(fm.displayedItems, 40, "main-screen items");
    }
    // The constructor's argument sets the capacity of the servo list, so a model made with 3
    // refuses the fourth servo.
    Model few(3);
    expectRefusesOneMore(few.servos, 3, "Servos of 3");
}

// An index is checked against what is in use, not against the storage behind it: flight mode 1 has
// a slot but is not counted, and function 0 does not exist in an empty list. Callers have to test
// for null.
TEST(ModelDefaults, AccessorsGiveNullOutsideTheirRange)
{
    Model m(24);
    EXPECT_NE(m.getFlightMode(0), nullptr);
    EXPECT_EQ(m.getFlightMode(1), nullptr);  // flightModeCount
    EXPECT_EQ(m.getFlightMode(-1), nullptr);
    EXPECT_EQ(m.getSequencer(9), &m.sequence[9]);
    EXPECT_EQ(m.getSequencer(10), nullptr);
    EXPECT_EQ(m.getSequencer(-1), nullptr);
    EXPECT_EQ(m.getServo(23), &m.servos.data[23]);
    EXPECT_EQ(m.getServo(24), nullptr);
    EXPECT_EQ(m.getLogicSwitch(24), nullptr);
    EXPECT_EQ(m.getFunction(0), nullptr);
    EXPECT_EQ(m.getVario(), &m.vario);
    EXPECT_EQ(m.getVoiceConfig(), &m.voice);
    EXPECT_EQ(m.getDeviceStruct(), &deviceSettings);
}

// ---- init -----------------------------------------------------------------------

namespace {

// A model with something in every part init touches.
void fill(Model& m)
{
    // The values are chosen to differ from the defaults, so that a test can tell a member that was
    // reset from one that was left alone. The copy test below uses the same model as its source.
    m.name = "Glider";
    m.desc = "Two metres";
    m.img = "./Img/glider.png";
    m.receiverId1 = 0x1234;
    m.rxId900 = 0x99;
    m.modelType = MODEL_HELI;
    m.wingType = 3;
    m.mixModeFlags = MIXMODE_24CH;
    m.gyroFlags = GYRO_GOVERNOR;
    m.commonFlags = 0;
    m.alarmFlags = ALARM_MORSE | ALARM_PAIRING_RX1 | ALARM_LOG_MODE;
    // These three flags part ways later: a partial reset keeps MODEL_LOGGING_STARTED and drops the
    // other two, while a copy drops MODEL_THROTTLE_LOCK.
    m.modelFlags = MODEL_HF_DOUBLE | MODEL_LOGGING_STARTED | MODEL_THROTTLE_LOCK;
    m.morseEnabled = 1;
    m.alarms.data[0].threshold = 370;  // the receiver alarm edited, and a sensor alarm
    AlarmSound sensor;
    sensor.sensorId = 0xA821;
    m.alarms.append(sensor);
    copyTextSlot(m.filename, "0001GLID.jsn");
    copyTextSlot(m.rcSwitchText1, "On.wav");
    // Empties the name of one sound file. init has to put the default name back, whereas a copy
    // has to keep the slot empty.
    std::memset(m.morseFiles[3], 0, 15);
    m.gTrims[2] = 0;
    m.runState = 4;
    m.modelChanged = 1;
    m.colorP2 = 7;
    m.autotrimSwitch.id = 5;
    m.autotrimSwitch.flags |= SWITCH_REVERSED;
    m.saveCtrl[0].id = 3;
    ModelFunction f = makeFunction(FUNC_AILERON, 1);
    m.addFunction(f);
    m.timers.append(Timer());
    m.mixesMain.append(FunctionMixDest());
    m.logSwitches.data[2].label = "flaps";
    m.logSwitches.data[2].flags = 1;
    m.telemControls.data[1].label = "rpm";
    m.sequence[0].label = "gear";
    m.sequence[0].override = 3;
    m.servos.data[4].servoCode = 257;
    m.trSwitches[0].channel = 5;
    m.luaCtrl[0].label = "knob";
    m.luaCtrl[0].value = 0.5f;
    m.vkmData[0].deviceId = 9;
    m.ctrlSound[0].kind = 2;
    m.vario.mode = 2;
    m.voice.timeout = 5;
    m.accel.axes[0].rate = 300;
    m.audio.path = "./Audio";
    m.voiceRec.mode = 2;
}

}  // namespace

// init(false) puts the settings back to their defaults but leaves the texts, the lists, the
// switches and the servo assignments as they are. The first half of the checks covers what stays,
// the second half what is reset.
TEST(ModelInit, PartialResetKeepsNameListsAndSwitches)
{
    Model m(24);
    fill(m);
    m.init(false);

    // Unlike the constructor, init leaves no flight mode counted, so getFlightMode(0) gives null
    // until a mode is in place again.
    EXPECT_EQ(m.flightModeCount, 0);
    EXPECT_EQ(text(m.name), "Glider");
    EXPECT_EQ(text(m.desc), "Two metres");
    EXPECT_EQ(text(m.img), "./Img/glider.png");
    EXPECT_EQ(m.functions.count, 1);
    EXPECT_EQ(m.timers.count, 1);
    EXPECT_EQ(m.autotrimSwitch.id, 5);
    EXPECT_EQ(m.saveCtrl[0].id, 3);
    EXPECT_EQ(text(m.sequence[0].label), "gear");
    EXPECT_EQ(m.servos.data[4].servoCode, 257);

    EXPECT_EQ(m.receiverId1, 0u);
    EXPECT_EQ(m.rxId900, 0u);
    EXPECT_STREQ(m.filename, "");
    EXPECT_STREQ(m.rcSwitchText1, "");
    EXPECT_STREQ(m.morseFiles[3], "Distance.wav");  // message 408
    EXPECT_EQ(m.runState, 0);
    EXPECT_EQ(m.modelChanged, 0);
    EXPECT_EQ(m.modelType, MODEL_AERO);
    EXPECT_EQ(m.wingType, 0);
    EXPECT_EQ(m.mixModeFlags, 0);
    EXPECT_EQ(m.gyroFlags, 0xE0);
    EXPECT_EQ(m.commonFlags, 0xFF);
    EXPECT_EQ(m.alarmFlags, ALARM_G_SNAPR);
    // MODEL_LOGGING_STARTED is carried over from the old flags; the other two bits are the
    // defaults.
    EXPECT_EQ(m.modelFlags, MODEL_MOTOR_SINGLE_DIRECTION | MODEL_LOG_RX | MODEL_LOGGING_STARTED);
    EXPECT_EQ(m.morseEnabled, 0x03FFFFFFu);
    EXPECT_EQ(m.gTrims[2], 1);
    EXPECT_EQ(m.colorP2, config.colorProfile);
    EXPECT_EQ(m.vario.mode, 0);
    EXPECT_EQ(m.voice.timeout, 30);
    EXPECT_EQ(m.accel.axes[0].rate, 100);
    EXPECT_EQ(text(m.audio.path), "");
    EXPECT_EQ(m.voiceRec.mode, 0);
    // The timer button state is a global outside the model, and init clears it as well.
    EXPECT_EQ(timerButtonState, 0);
}

// init(true) also clears what the partial reset keeps. Lists that start empty are emptied, while
// logic switches, telemetry controls and servos keep their entries, which are set back one by one
// so that short names and output indexes remain valid.
TEST(ModelInit, FullResetEmptiesListsAndRecordsButKeepsDescAndShortNames)
{
    Model m(24);
    fill(m);
    m.init(true);

    EXPECT_EQ(text(m.name), "");
    EXPECT_EQ(text(m.desc), "Two metres");
    EXPECT_EQ(text(m.img), "");
    for (unsigned n : {m.functions.count, m.timers.count, m.mixesMain.count, m.lua.count})
        EXPECT_EQ(n, 0u);
    // The alarm list as a new model holds it: the receiver-voltage alarm alone, active.
    const Model fresh(24);
    ASSERT_EQ(fresh.alarms.count, 1u);
    // The edited alarm with 370 and the added sensor alarm are both gone; a single alarm with the
    // default 450 takes their place.
    ASSERT_EQ(m.alarms.count, 1u);
    const AlarmSound &a = m.alarms.data[0], &f = fresh.alarms.data[0];
    EXPECT_EQ(a.sensorId, 0u);
    EXPECT_EQ(a.sensorParam, 1);
    EXPECT_EQ(a.threshold, 450);
    EXPECT_STREQ(a.file, f.file);
    // The byte members are compared as int, so that a failure prints numbers and not characters.
    for (auto [got, want] :
         {std::pair<int, int>{a.settings, f.settings}, {a.state, f.state}, {a.decimals, f.decimals}})
        EXPECT_EQ(got, want);
    EXPECT_TRUE(a.state & ALARM_ACTIVE);
    EXPECT_EQ(m.logSwitches.count, 24);
    EXPECT_STREQ(m.logSwitches.data[2].shortName, "L3");
    EXPECT_EQ(text(m.logSwitches.data[2].label), "");
    EXPECT_EQ(m.logSwitches.data[2].flags, 0);
    EXPECT_STREQ(m.telemControls.data[1].shortName, "Mx2");
    EXPECT_EQ(text(m.telemControls.data[1].label), "");
    EXPECT_EQ(text(m.sequence[0].label), "");
    EXPECT_EQ(m.sequence[0].override, 0);
    EXPECT_EQ(m.sequence[0].sw.flags, SWITCH_FULL_RANGE | SWITCH_VOICE_EXCLUDED);
    EXPECT_EQ(m.servos.data[4].servoCode, -1);
    EXPECT_EQ(m.servos.data[4].outputIndex, 4);
    EXPECT_EQ(m.autotrimSwitch.id, 0);
    EXPECT_EQ(m.autotrimSwitch.flags, SWITCH_FULL_RANGE);
    EXPECT_EQ(m.saveCtrl[0].id, 0);
    EXPECT_EQ(m.trSwitches[0].channel, 0);
    EXPECT_EQ(m.trSwitches[0].sw.flags & SWITCH_PROPORTIONAL, SWITCH_PROPORTIONAL);
    EXPECT_EQ(text(m.luaCtrl[0].label), "");
    EXPECT_EQ(m.luaCtrl[0].value, 0.0f);
    EXPECT_EQ(m.vkmData[0].deviceId, 0u);
    EXPECT_EQ(m.ctrlSound[0].kind, 0);
    EXPECT_EQ(m.flightModeCount, 0);
}

// ---- deep copy --------------------------------------------------------------------

TEST(ModelCopy, CopiesPersistentMembersAndResetsRunTimeOnes)
{
    // On top of the filled model the run-time members get values that are not their defaults, and
    // several flag bytes are set to 0xFF. Each bit the copy drops then shows up exactly in the
    // masks expected below.
    Model src(24);
    fill(src);
    src.modelChanged = 1;
    src.radioFlags = RADIO_IGN_PPM | RADIO_RX900 | RADIO_PAIRING900;
    src.alarmFlags = 0xFF;
    src.powerSwitchFlags = 0xFF;
    src.trimShowCount = 5;
    src.trimAccumulators[3] = 77;
    src.trimSwitchState[1] = -1;
    src.modelFlags = 0xFF;
    src.airbrakeValue = 100;
    src.airbrakeValue2 = 200;
    src.throttleLimitValue = 300;
    src.snapRollState = 2;
    src.snapRollValue = 400;
    src.heldFunction = 4;
    src.creationFlags = CREATION_SELECT_MODEL_REQUEST;
    src.transmitterDifferent = 3867;
    src.controlDifferent = 0x100;
    src.deviceRequestState = 3;
    src.actualFlightMode = 2;
    src.previousFlightMode = 1;
    src.flightModeSoundLast = 3;
    src.runState = 4;

    Model dst(24);
    // The target's own run state must not matter: 2 here has to become 1, which follows from the
    // source's 4.
    dst.runState = 2;
    dst = src;

    EXPECT_EQ(text(dst.name), "Glider");
    EXPECT_EQ(dst.name.capacity, 61);
    EXPECT_EQ(text(dst.img), "./Img/glider.png");
    EXPECT_STREQ(dst.filename, "0001GLID.jsn");
    EXPECT_STREQ(dst.rcSwitchText1, "On.wav");
    EXPECT_STREQ(dst.morseFiles[3], "");
    EXPECT_EQ(dst.receiverId1, 0x1234u);
    EXPECT_EQ(dst.modelType, MODEL_HELI);
    EXPECT_EQ(dst.autotrimSwitch.id, 5);
    EXPECT_EQ(dst.functions.count, 1);
    EXPECT_EQ(dst.servos.data[4].servoCode, 257);
    EXPECT_EQ(text(dst.sequence[0].label), "gear");
    // The trim switch state is copied, although the trim accumulators and the trim show count are
    // reset.
    EXPECT_EQ(dst.trimSwitchState[1], -1);
    EXPECT_EQ(dst.transmitterDifferent, 3867);
    EXPECT_EQ(dst.controlDifferent, 0x100u);

    EXPECT_EQ(dst.modelChanged, 0);
    EXPECT_EQ(dst.radioFlags, RADIO_IGN_PPM | RADIO_RX900);
    EXPECT_EQ(
        dst.alarmFlags,
        0xFF & ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2 | ALARM_PAIRING_RCSWITCH | ALARM_RECEIVERS_CHANGED));
    EXPECT_EQ(dst.powerSwitchFlags, 0xFF & ~POWER_BIND_CHECK_STATE);
    EXPECT_EQ(dst.trimShowCount, 0);
    EXPECT_EQ(dst.trimAccumulators[3], 0);
    EXPECT_EQ(dst.modelFlags, 0xFF & ~(MODEL_TRIM_FORM_OPEN | MODEL_THROTTLE_LOCK));
    EXPECT_EQ(dst.airbrakeValue, 0);
    EXPECT_EQ(dst.airbrakeValue2, 0);
    // Back to its resting value, which is -4000 and not 0 as for the airbrake values.
    EXPECT_EQ(dst.throttleLimitValue, -4000);
    EXPECT_EQ(dst.snapRollState, 0);
    EXPECT_EQ(dst.snapRollValue, 0);
    EXPECT_EQ(dst.heldFunction, 0);
    EXPECT_EQ(dst.creationFlags, 0);
    EXPECT_EQ(dst.deviceRequestState, 0);
    EXPECT_EQ(dst.actualFlightMode, 0);
    EXPECT_EQ(dst.previousFlightMode, -1);
    EXPECT_EQ(dst.flightModeSoundLast, 64);
    EXPECT_EQ(dst.runState, 1);
    EXPECT_EQ(timerButtonState, 0);

    // The device list holds the copied model's receivers: link 1, link 2
    // (dual receivers) and the 900 MHz one.
    ASSERT_EQ(deviceSettings.devices.count, 2);
    EXPECT_EQ(deviceSettings.devices.data[0].id, 0x1234u);
    EXPECT_EQ(deviceSettings.devices.data[1].id, 0x99u);
    EXPECT_EQ(deviceSettings.devices.data[1].state, 2u);
}

// A source at 0 gives 0 and any other listed state gives 1, whatever the target had. A model fresh
// from the wizard gives 1 even from 0, and its mark changes from CREATION_WIZARD_NEW in the source
// to CREATION_WIZARD_CREATED in the copy.
TEST(ModelCopy, RunStateFollowsTheSourceAndTheWizardMark)
{
    struct Case {
        int32_t sourceState;
        bool wizard;
        int32_t expected;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 1}, {4, false, 1}, {0, true, 1}, {3, true, 1}};
    for (const Case& c : cases) {
        Model src(24), dst(24);
        src.runState = c.sourceState;
        src.creationFlags = c.wizard ? CREATION_WIZARD_NEW : 0;
        dst.runState = 4;
        dst = src;
        EXPECT_EQ(dst.runState, c.expected) << c.sourceState << " wizard " << c.wizard;
        EXPECT_EQ((dst.creationFlags & CREATION_WIZARD_CREATED) != 0, c.wizard);
    }
}

// The target starts with five modes and the source has two, so the copy has to lower the count as
// well as fill the slots. Label and settings list must keep the capacities of 46 and 24, or later
// edits in the copied mode would be refused too early.
TEST(ModelCopy, CopiesOnlyTheCountedFlightModes)
{
    Model src(24), dst(24);
    ModelFunction f = makeFunction(FUNC_ELEVATOR, 2);
    ASSERT_EQ(src.addFunction(f), 0);
    ASSERT_EQ(src.copyFlightMode(0), 0);
    src.flightModes[1].label = "Thermal";
    src.flightModes[1].trims[0].value = 12;
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(dst.copyFlightMode(0), 0);
    dst.flightModes[3].label = "stale";

    dst = src;
    ASSERT_EQ(dst.flightModeCount, 2);
    expectSameStructure(dst, src);
    EXPECT_EQ(dst.flightModes[1].trims[0].value, 12);
    EXPECT_EQ(dst.flightModes[1].label.capacity, 46);
    EXPECT_EQ(dst.flightModes[1].functionSpecs.capacity, 24);
    EXPECT_EQ(text(dst.flightModes[3].label), "stale");  // not counted, not touched
}

// The source's 24 servos do not fit into 8 places. The list is left empty and not cut to its first
// 8 entries, and the copy goes on with the other members. The assignment reports nothing, so the
// count is the only sign of it.
TEST(ModelCopy, TargetTooSmallForAListKeepsItEmptyAndCopiesTheRest)
{
    Model src(24), dst(8);
    src.servos.data[20].servoCode = 300;
    src.name = "Big";
    dst = src;
    EXPECT_EQ(dst.servos.count, 0);
    EXPECT_EQ(dst.servos.capacity, 8);
    EXPECT_EQ(text(dst.name), "Big");
    EXPECT_EQ(dst.logSwitches.count, 24);
    EXPECT_EQ(dst.alarms.count, 1);
}

// Assigning a model also sets up the transmitter from it: switch points and required positions of
// the controls, the trainer mode, and the 24-channel flag.
TEST(ModelCopy, AppliesControlSettingsTrainerAnd24ChannelMode)
{
    struct Case {
        uint8_t modelFlags;
        uint8_t mixModeFlags;
        int32_t trainerMode;
        bool channels24;
    };
    const Case cases[] = {
        {0, 0, TRAINER_OFF, false},
        {MODEL_HF_DOUBLE, MIXMODE_24CH, TRAINER_DOUBLE_PATH, true},
    };
    for (const Case& c : cases) {
        Model src(24), dst(24);
        ControlSuplement sup;
        // Control IDs start at 1 and the items at 0, so ID 9 is read back from items[8].
        sup.controlId = 9;  // Sa
        sup.swOn = 1000;
        sup.swOff = -1500;
        sup.flags = REQUIRED_HIGH | CONTROLSUP_BUTT_MEM;
        src.controls.append(sup);
        // A second setting with ID 40 follows, which must not disturb what the first one set.
        ControlSuplement missing;
        missing.controlId = 40;
        src.controls.append(missing);
        src.modelFlags = c.modelFlags;
        src.mixModeFlags = c.mixModeFlags;
        // The trainer starts in a mode that neither case expects, so both TRAINER_OFF and
        // TRAINER_DOUBLE_PATH must have been set by the copy.
        config.setTrainerMode(TRAINER_STUDENT);

        dst = src;
        const ControlItem& sa = config.control.items[8];
        EXPECT_EQ(sa.onThreshold, 1000);
        EXPECT_EQ(sa.offThreshold, -1500);
        EXPECT_EQ(sa.flags & CONTROL_REQUIRED_MASK, REQUIRED_HIGH);
        EXPECT_EQ(sa.flags & CONTROL_TOGGLE, CONTROL_TOGGLE);
        EXPECT_EQ(config.trainerMode, c.trainerMode);
        EXPECT_EQ((ConfigFlags & CONFIG_DOUBLE_PATH) != 0, c.trainerMode == TRAINER_DOUBLE_PATH);
        EXPECT_EQ((ConfigFlags2 & CONFIG2_24CH) != 0, c.channels24);
    }
}

// The copy without the apply step (a save's) takes the same data as operator= and leaves the
// transmitter as it is.
TEST(ModelCopy, WithoutTheApplyStepTakesTheDataAndLeavesTheTransmitterAlone)
{
    // The source asks for the double path, 24 channels and a switch point of 1000. The apply step
    // would carry these into the transmitter, so each of them would show if it ran.
    Model src(24);
    src.name = "Glider";
    src.receiverId1 = 0x1234;
    src.runState = 4;
    src.trimAccumulators[2] = 9;
    src.modelFlags |= MODEL_HF_DOUBLE | MODEL_THROTTLE_LOCK;
    src.mixModeFlags = MIXMODE_24CH;
    ControlSuplement sup;
    sup.controlId = 9;  // Sa
    sup.swOn = 1000;
    src.controls.append(sup);

    for (const bool constructed : {true, false}) {
        SCOPED_TRACE(constructed ? "copy constructor" : "copyFrom without apply");
        Model target(24);
        // The transmitter is given values that the source would change: teacher mode, switch
        // points 1 and -1, a pressed timer button and a foreign device. This is done on each pass,
        // before the copy is made.
        config.setTrainerMode(TRAINER_TEACHER);
        config.control.items[8].setSwitchOnOff(1, -1);
        // Remembered and not assumed to be 0, since the flags are global and tests that ran before
        // may have left bits set.
        const uint8_t flags2 = ConfigFlags2;
        timerButtonState = 1;
        deviceSettings.reset(true);
        deviceSettings.addDevice(0x5678, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);

        // Held by pointer because the copy constructor may run only after the transmitter has been
        // prepared, and on just one of the two passes.
        std::unique_ptr<Model> made;
        if (constructed)
            made = std::make_unique<Model>(src);
        else
            target.copyFrom(src, false);
        const Model& copy = constructed ? *made : target;

        EXPECT_EQ(text(copy.name), "Glider");
        EXPECT_EQ(copy.receiverId1, 0x1234u);
        EXPECT_EQ(copy.controls.count, 1);
        // The run-time members are reset in this kind of copy too: run state 4 becomes 1, the
        // accumulator 0, and the throttle lock is dropped. Only the effects outside the model are
        // left out.
        EXPECT_EQ(copy.runState, 1);
        EXPECT_EQ(copy.trimAccumulators[2], 0);
        EXPECT_EQ(copy.modelFlags, src.modelFlags & ~MODEL_THROTTLE_LOCK);

        EXPECT_EQ(config.trainerMode, TRAINER_TEACHER);
        EXPECT_EQ(config.control.items[8].onThreshold, 1);
        EXPECT_EQ(ConfigFlags2, flags2);
        EXPECT_EQ(timerButtonState, 1);
        ASSERT_EQ(deviceSettings.devices.count, 1);
        EXPECT_EQ(deviceSettings.devices.data[0].id, 0x5678u);
    }
    // Puts the global back for the tests that follow, as nothing in this test has cleared it.
    timerButtonState = 0;
}

namespace {

// A model the new-model wizard has built: sticks P1, P2, P4, P3 drive
// aileron, elevator, rudder and throttle.
void buildWizardModel(Model& m, int32_t type, uint8_t modelFlags, int32_t tailType)
{
    // Each pair is a function code and the ID of its control. Rudder and throttle are crossed,
    // with the rudder on 4 and the throttle on 3, which the trim and throttle stick checks below
    // depend on.
    const int16_t assignments[][2]
        = {{FUNC_AILERON, 1}, {FUNC_ELEVATOR, 2}, {FUNC_RUDDER, 4}, {FUNC_THROTTLE, 3}, {FUNC_FLAP, 5}};
    for (const auto& a : assignments) {
        ModelFunction f = makeFunction(a[0], a[1]);
        // The function has to be driven directly by a control to count as being on a stick; a
        // function with a derived source is passed over when a trim looks for its function.
        f.control.sourceKind = SOURCE_CONTROL;
        ASSERT_EQ(m.addFunction(f), 0);
    }
    ASSERT_EQ(m.copyFlightMode(0), 0);
    m.modelType = type;
    m.modelFlags = modelFlags;
    m.tailType = tailType;
    // This mark makes the assignment treat the source as a new wizard model. It is set on the
    // source, and the extra setup is then found in the copy.
    m.creationFlags = CREATION_WIZARD_NEW;
}

}  // namespace

// The copy gives trims 0 to 3 the functions on their sticks: aileron, elevator, rudder and
// throttle, codes 1 to 4. The throttle trim gets mode 2 only when the motor runs in a single
// direction, and a copter gets no trim functions at all.
TEST(ModelCopy, WizardModelsGetTheirTrimsByType)
{
    struct Case {
        const char* name;
        int32_t type;
        uint8_t modelFlags;
        int16_t codes[6];
        uint8_t throttleMode;
    };
    const Case cases[] = {
        {"Aero", MODEL_AERO, MODEL_MOTOR_SINGLE_DIRECTION, {1, 2, 3, 4, 0, 0}, 2},
        {"Copter", MODEL_COPTER, MODEL_MOTOR_SINGLE_DIRECTION, {0, 0, 0, 0, 0, 0}, 0},
        {"General, single direction", MODEL_GENERAL, MODEL_MOTOR_SINGLE_DIRECTION, {1, 2, 3, 4, 0, 0}, 2},
        {"General, both directions", MODEL_GENERAL, 0, {1, 2, 3, 4, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model src(24), dst(24);
        buildWizardModel(src, c.type, c.modelFlags, 0);
        for (FlightMode& fm : src.flightModes)
            fm.trims[5].function = 9;  // a wizard copy decides every trim
        dst = src;
        for (int m = 0; m < dst.flightModeCount; m++) {
            for (int t = 0; t < 6; t++)
                EXPECT_EQ(dst.flightModes[m].trims[t].function, c.codes[t]) << "mode " << m << " trim " << t;
            EXPECT_EQ(dst.flightModes[m].trims[3].getMode(), c.throttleMode);
            EXPECT_EQ(dst.flightModes[m].trims[0].getMode(), 0);
        }
    }
}

// For a wizard model the copy does not take over the source's control settings or its double path
// flag. It sets the controls back to their defaults and the trainer to off, and then gives the
// throttle stick switch points of its own.
TEST(ModelCopy, WizardModelResetsControlsAndSetsTheThrottleSwitchPoints)
{
    Model src(24), dst(24);
    buildWizardModel(src, MODEL_AERO, MODEL_MOTOR_SINGLE_DIRECTION | MODEL_HF_DOUBLE, 2);
    ControlSuplement sup;  // ignored for a wizard model
    sup.controlId = 9;
    sup.swOn = 100;
    src.controls.append(sup);
    // The control is first moved away from its defaults, so that 3000 and -3000 and the cleared
    // flags are seen to come from the copy, and not from the source's setting with 100.
    config.control.items[8].setSwitchOnOff(1, -1);
    config.control.items[8].setRequiredPosition(REQUIRED_LOW, true);
    // The switch types belong to the items from index 8 on: entry 10 is read back from item 18 and
    // entry 11 from item 19.
    config.switchTypes[10] = CONTROL_SWITCH3;
    config.switchTypes[11] = CONTROL_HW_DEFAULT;
    config.setTrainerMode(TRAINER_TEACHER);

    dst = src;
    const ControlItem& sa = config.control.items[8];
    EXPECT_EQ(sa.onThreshold, 3000);
    EXPECT_EQ(sa.offThreshold, -3000);
    EXPECT_EQ(sa.flags & (CONTROL_REQUIRED_MASK | CONTROL_TOGGLE), 0);
    // The wizard model has its throttle on control 3, and that item gets the narrower points of
    // 600 and -600.
    const ControlItem& throttleStick = config.control.items[2];  // id 3
    EXPECT_EQ(throttleStick.onThreshold, 600);
    EXPECT_EQ(throttleStick.offThreshold, -600);
    EXPECT_EQ(config.control.items[18].type, CONTROL_SWITCH3);
    EXPECT_EQ(config.control.items[19].type, CONTROL_NONE);  // hardware default of Sl
    EXPECT_EQ(config.trainerMode, TRAINER_OFF);
    for (int m = 0; m < dst.flightModeCount; m++) {
        // The mixing values are expected in every counted mode, not just in the first one.
        const int8_t* v = dst.flightModes[m].vtailDeltaAilv;
        const int8_t expected[8] = {100, 100, 50, 50, 0, 0, 50, 50};
        EXPECT_EQ(0, std::memcmp(v, expected, 8)) << "mode " << m;
    }
}

// A text without a terminator must not be read past the end of its slot. It is dropped as a whole
// and not shortened, and the target's old text goes too, so a wrong file name cannot remain.
TEST(ModelCopy, OverlongFixedTextsLeaveTheirSlotsEmpty)
{
    Model src(24), dst(24);
    std::memset(src.filename, 'A', sizeof src.filename);  // no terminator
    std::memset(src.rcSwitchText2, 'B', sizeof src.rcSwitchText2);
    std::memset(src.flightModes[0].audio, 'C', sizeof src.flightModes[0].audio);
    copyTextSlot(dst.filename, "old.jsn");
    dst = src;
    EXPECT_STREQ(dst.filename, "");
    EXPECT_STREQ(dst.rcSwitchText2, "");
    EXPECT_STREQ(dst.flightModes[0].audio, "");

    // A slot of 15 holds 14 characters and the terminator. The text of 14 is kept, the one of 15
    // leaves the slot empty, and so does a null pointer.
    char slot[15];
    copyTextSlot(slot, "12345678901234");
    EXPECT_STREQ(slot, "12345678901234");
    copyTextSlot(slot, "123456789012345");
    EXPECT_STREQ(slot, "");
    copyTextSlot(slot, nullptr);
    EXPECT_STREQ(slot, "");
}

namespace {

// Makes a parameter in one block of the SDRAM heap: the struct first, then `extra` bytes for its
// value, then the name. Freeing the block therefore frees all three. The elements of an array have
// no name and get a null pointer.
Lua::DynamicParam* newParam(uint8_t type, const char* name, size_t extra)
{
    size_t nameBytes = name ? std::strlen(name) + 1 : 0;
    auto* p = static_cast<Lua::DynamicParam*>(sdram_malloc(sizeof(Lua::DynamicParam) + nameBytes + extra));
    p->type = type;
    p->appID = 7;
    p->next = nullptr;
    p->name = nullptr;
    if (name) {
        // The name goes behind the value bytes, which start directly after the struct. For "title"
        // with 2 extra bytes the value "x" and its terminator take offsets 0 and 1, and the name
        // begins at 2.
        p->name = reinterpret_cast<char*>(p + 1) + extra;
        std::memcpy(p->name, name, nameBytes);
    }
    return p;
}

// {count = 3, title = "x", sw = switch 5, list = {1, "two"}}
Lua::DynamicParam* sampleList()
{
    // Text and switch values point into their own parameter's block, so a copy that took over the
    // pointers would refer to the source's memory. The caller owns the list until it is stored in
    // a model, which then releases it.
    Lua::DynamicParam* count = newParam(Lua::PARAM_INTEGER, "count", 0);
    count->value.integer = 3;
    Lua::DynamicParam* title = newParam(Lua::PARAM_STRING, "title", 2);
    title->value.text = reinterpret_cast<char*>(title + 1);
    std::memcpy(title->value.text, "x", 2);
    Lua::DynamicParam* sw = newParam(Lua::PARAM_SWITCH, "sw", sizeof(SwitchItem));
    // The switch is constructed in place in the bytes reserved behind the parameter, not allocated
    // separately.
    sw->value.sw = new (sw + 1) SwitchItem(true, false);
    sw->value.sw->id = 5;
    Lua::DynamicParam* list = newParam(Lua::PARAM_ARRAY, "list", 0);
    Lua::DynamicParam* one = newParam(Lua::PARAM_INTEGER, nullptr, 0);
    one->value.integer = 1;
    Lua::DynamicParam* two = newParam(Lua::PARAM_STRING, nullptr, 4);
    two->value.text = reinterpret_cast<char*>(two + 1);
    std::memcpy(two->value.text, "two", 4);
    // Elements of an array are chained through next like the parameters themselves, but their
    // chain hangs from the array's value.child and not from the main list.
    one->next = two;
    list->value.child = one;
    count->next = title;
    title->next = sw;
    sw->next = list;
    return count;
}

}  // namespace

TEST(ModelCopy, EachModelOwnsItsLuaValueLists)
{
    // A static, so the pool is set up once even if the test is repeated in the same process; a
    // second setup would discard what is still allocated there.
    static bool pool = init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap) > 0;
    ASSERT_TRUE(pool);
    // The usage is measured before the inner scope. The models are destroyed at the end of that
    // scope, so their release is part of the comparison after it.
    size_t before = get_used_size(sdram_heap);
    {
        Model src(24), dst(24);
        LuaAppCfg app;
        app.appID = 7;
        app.params = sampleList();
        src.lua.append(app);
        // The target starts with a list of its own. Unless the assignment frees it before taking
        // the new one, the heap usage at the end stays too high.
        LuaAppCfg old;
        old.params = sampleList();
        dst.lua.append(old);  // released by the copy

        dst = src;
        ASSERT_EQ(dst.lua.count, 1);
        Lua::DynamicParam* p = dst.lua.data[0].params;
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p, src.lua.data[0].params);
        EXPECT_STREQ(p->name, "count");
        EXPECT_EQ(p->value.integer, 3);
        p = p->next;
        EXPECT_STREQ(p->value.text, "x");
        // Beyond the parameter itself, its text must lie in the copy's memory too. Otherwise it
        // would point to freed memory once the source is gone.
        EXPECT_NE(p->value.text, src.lua.data[0].params->next->value.text);
        p = p->next;
        EXPECT_EQ(p->value.sw->id, 5);
        EXPECT_EQ(p->value.sw->flags & SWITCH_PROP_ALLOWED, SWITCH_PROP_ALLOWED);
        p = p->next;
        EXPECT_EQ(p->type, Lua::PARAM_ARRAY);
        ASSERT_NE(p->value.child, nullptr);
        EXPECT_EQ(p->value.child->value.integer, 1);
        EXPECT_EQ(p->value.child->name, nullptr);
        EXPECT_STREQ(p->value.child->next->value.text, "two");
        EXPECT_EQ(p->next, nullptr);

        // Covers the other way out of a list: a full init has to release the copied parameters,
        // not just set the count to 0.
        Model cleared(24);
        cleared = src;
        cleared.init(true);
        EXPECT_EQ(cleared.lua.count, 0);
    }
    EXPECT_EQ(get_used_size(sdram_heap), before);  // every block released
}

// ---- the model access ---------------------------------------------------------------

TEST(ModelAccess, StartAndFinishMarkTheAccessAndTheChange)
{
    // Opening the access is static, as there is one access for the whole program. Closing it
    // belongs to a model, because that is where a change is marked.
    Model m(24);
    Model::startEditing();
    EXPECT_TRUE(modelEditing);
    m.finishEditing(false);
    EXPECT_FALSE(modelEditing);
    EXPECT_EQ(m.modelChanged, 0);
    Model::startEditing();
    m.finishEditing(true);
    EXPECT_EQ(m.modelChanged, 1);
    Model::startEditing();
    m.finishEditing(false);  // ORed: the mark stays
    EXPECT_EQ(m.modelChanged, 1);
}

// For code that may run with or without the access already open. It must remember the result and
// close the access only if it was given true; closing it after false would end the outer caller's
// access too early.
TEST(ModelAccess, StartEditingIfInsideAnOpenAccessGivesFalse)
{
    Model m(24);
    ASSERT_TRUE(Model::startEditingIf());
    EXPECT_FALSE(Model::startEditingIf());  // the caller must not release it
    EXPECT_TRUE(modelEditing);
    m.finishEditing(false);  // the outer access closes it
    EXPECT_FALSE(modelEditing);
    EXPECT_TRUE(Model::startEditingIf());
    m.finishEditing(false);
}

TEST(ModelAccess, NestedOrUnmatchedAccessIsReportedAndGoesOn)
{
    Model m(24);
    // The error counter is global and goes on counting across tests, so only the increase is
    // checked.
    int errors = modelAccessErrors;
    Model::startEditing();
    Model::startEditing();
    EXPECT_EQ(modelAccessErrors, errors + 1);
    EXPECT_TRUE(modelEditing);
    // Accesses are not counted: after two starts a single finish closes the access. The next
    // finish is then the unmatched one and raises the error count to 2 above the start, without
    // taking back the change mark.
    m.finishEditing(true);
    EXPECT_FALSE(modelEditing);
    m.finishEditing(false);
    EXPECT_EQ(modelAccessErrors, errors + 2);
    EXPECT_FALSE(modelEditing);
    EXPECT_EQ(m.modelChanged, 1);
}

}  // namespace test_model_lifecycle
