// The configuration's per-tick services driven by ticks of chosen length: the
// system alarm rotation, the flat-battery shutdown, the vibration patterns,
// the inactivity alarm on an injected clock, the volume switches, and the
// default stick of a new function.

#include <gtest/gtest.h>

#include "audio/soundrecord.h"
#include "audio/voice.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmwarestate.h"
#include "formharness.h"
#include "gui/form.h"
#include "modeltest.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "tempuserdir.h"

namespace test_alarms {

namespace {

// The time that the injected clock returns; the inactivity tests move it forwards and back at
// will.
uint32_t fakeNow = 0;
uint32_t fakeClock()
{
    return fakeNow;
}

// Starts each test, or each case of a loop, from a quiet transmitter: the program-start state
// (no alarm held, full battery, model not running) with the alarms' first call already made.
// Puts the program-start state back at its end.
class AlarmGuard {
public:
    AlarmGuard() { alarmFirstCall = false; }
    // The restoring at the end belongs to one object, so copies are ruled out.
    AlarmGuard(const AlarmGuard&) = delete;
    AlarmGuard& operator=(const AlarmGuard&) = delete;

private:
    // Members are set up before the constructor body, so this is in place before alarmFirstCall is
    // changed.
    firmwarestate::Scope restoreAtEnd;
};

std::string status()
{
    return Form::statusMessage.text;
}

// The slot taken at each tick where the rotation took one.
struct Taken {
    int tick;
    int slot;
    bool operator==(const Taken& o) const { return tick == o.tick && slot == o.slot; }
};

// Steps the alarms and notes each new slot. A take is known by the hold timer: it had run out
// before the call and stands at exactly 1000 after it, which a hold in progress cannot show.
std::vector<Taken> runAlarms(int ticks, short dt)
{
    std::vector<Taken> taken;
    for (int t = 1; t <= ticks; t++) {
        const int16_t before = config.alarmHoldTimer;
        config.checkSystemAlarms(dt);
        if (config.alarmHoldTimer == 1000 && before <= 0)
            taken.push_back({t, config.alarmSlot});
    }
    return taken;
}

}  // namespace

TEST(SystemAlarms, TwoAlarmsAlternateEachHeldOneSecond)
{
    AlarmGuard keep;
    config.warnVoltage = 400;  // 3.80 V is low now
    config.setLowPower();      // slot 5: holds the rotation without a message
    // The take leaves 1000 on the timer and ten more ticks of 100 ms bring it to 0, so takes lie
    // eleven ticks apart: 1, 12, 23.
    const std::vector<Taken> taken = runAlarms(45, 100);
    // Held for 1000 ms; the tick after the hold runs out takes the next slot.
    const std::vector<Taken> expected = {{1, 2}, {12, 5}, {23, 2}, {34, 5}, {45, 2}};
    EXPECT_EQ(taken.size(), expected.size());
    // Bounded by both lists, because the size check before it does not stop the test when the
    // lengths differ.
    for (size_t i = 0; i < taken.size() && i < expected.size(); i++) {
        EXPECT_EQ(taken[i].tick, expected[i].tick) << i;
        EXPECT_EQ(taken[i].slot, expected[i].slot) << i;
    }
    EXPECT_EQ(status(), "Low TX Voltage");
}

TEST(SystemAlarms, LowVoltageWithAndWithoutCharging)
{
    struct Case {
        uint16_t voltage;
        bool charging;
        int16_t warn;
        bool alarm;
    };
    // Without charging, the alarm comes at the warning level itself: 330 yes, 331 no. While
    // charging, the warning level plays no part and the limit is 325, so 326 is quiet even with a
    // warning level of 400. A voltage of 0 gives no alarm.
    const Case cases[] = {
        {330, false, 330, true}, {331, false, 330, false}, {326, true, 400, false},
        {325, true, 400, true},  {360, true, 330, false},  {0, false, 330, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.voltage) + (c.charging ? " charging" : ""));
        // A new guard per case, since a slot still held from the case before would block this one.
        AlarmGuard keep;
        txVoltage = c.voltage;
        txPowerStatus = c.charging ? 0x08 : 0;
        config.warnVoltage = c.warn;
        config.checkSystemAlarms(20);
        EXPECT_EQ(config.alarmSlot, c.alarm ? 2 : 0);
        EXPECT_EQ(status(), c.alarm ? "Low TX Voltage" : "");
    }
}

TEST(SystemAlarms, ReceiverBoundAndLowSignal)
{
    AlarmGuard keep;
    packetTimeout1 = 0;
    packetTimeout2 = 0;
    config.model.runState = 4;
    config.model.alarmFlags |= ALARM_RECEIVERS_CHANGED;
    config.lowSignalReported = 1;
    rxVoltStatus = 3;
    config.checkSystemAlarms(100);
    EXPECT_EQ(config.alarmSlot, 1);
    EXPECT_EQ(status(), "Receiver Bound");
    // The flag is used up by the announcement, so the alarm is not given again on the next turn.
    EXPECT_EQ(config.model.alarmFlags & ALARM_RECEIVERS_CHANGED, 0);
    EXPECT_EQ(config.bindCountdown, 199);
    EXPECT_EQ(rxVoltStatus, 0);
    EXPECT_EQ(config.lowSignalReported, 0);
    EXPECT_FALSE(modelEditing);

    // A weak link (antennas at 0, below the warning level 1) counts only
    // after 1.4 s of it.
    const std::vector<Taken> taken = runAlarms(14, 100);
    // Slot 1 has run out its hold by tick 10, so what delays slot 3 is the time the signal must
    // stay weak, not the rotation.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].tick, 13);  // lowSignalTmr 1400 on the 13th tick after the first
    EXPECT_EQ(taken[0].slot, 3);
    EXPECT_EQ(status(), "Low Signal: A1/A2");

    // With a 900 MHz pairing pending the bind countdown is left alone.
    config.alarmHoldTimer = 0;
    // Together with the cleared hold timer this frees the rotation, so the very next call can take
    // a slot.
    config.alarmSlot = 0;
    config.model.radioFlags |= RADIO_PAIRING900;
    config.model.alarmFlags |= ALARM_RECEIVERS_CHANGED;
    config.checkSystemAlarms(100);
    EXPECT_EQ(config.alarmSlot, 1);
    EXPECT_EQ(config.bindCountdown, 199);
}

TEST(SystemAlarms, StoppedTimersRearmTheBindCheck)
{
    AlarmGuard keep;
    timerButtonState = 1;
    // One pass with the timers running, so that the next call is the one that finds them stopped.
    config.checkSystemAlarms(20);
    // Both fields get values that the following call has to overwrite.
    config.receiverBoundShown = 1;
    config.bindCountdown = 0;
    timerButtonState = 0;
    config.checkSystemAlarms(20);
    EXPECT_EQ(config.receiverBoundShown, 0);
    EXPECT_EQ(config.bindCountdown, 199);
}

TEST(SystemAlarms, DeviceVoiceMessageTakesTheTurn)
{
    struct Case {
        bool voiceLoaded;
        bool played;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.voiceLoaded);
        AlarmGuard keep;
        TempUserDir dir;
        dir.writeFile("Voice/xx/numbers.jsn", R"([{"Type":0,"Groups":"21"}])");
        // Class 3 and ID 7 are the pair given to setStatusMessage further on; that is how the
        // message finds its sound file.
        dir.writeFile("Voice/xx/msg.jsn", R"([{"Class":3,"ID":7,"Type":2,"File":"device.wav"}])");
        ASSERT_EQ(globalVoice.setLocale("xx"), 0);
        // Set after setLocale, so the same files serve both cases and only this flag differs.
        globalVoice.loaded = c.voiceLoaded ? 1 : 0;
        // Makes the voltage alarm due as well: it takes slot 2 when no message is played, and has
        // to wait when one is.
        config.warnVoltage = 400;
        Form::setStatusMessage("Device says", 3, 7, 3);
        // Only sounds from the single call that follows may be counted.
        SoundRecord::clear();
        config.checkSystemAlarms(20);
        ASSERT_EQ(SoundRecord::size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(SoundRecord::at(0).kind, SOUNDREC_FILE);
            EXPECT_STREQ(SoundRecord::at(0).text, "device.wav");
        }
        // The request is dropped even when it could not be played, so it does not come up again
        // later.
        EXPECT_EQ(Form::messageVoiceWaiting, 0);
        // A played message holds the rotation for the rest of the second.
        EXPECT_EQ(config.alarmHoldTimer, c.played ? 980 : 1000);
        EXPECT_EQ(config.alarmSlot, c.played ? 0 : 2);
    }
}

TEST(SystemAlarms, FlatBatteryShutsDownAfterFiveSeconds)
{
    // Code 255 means not locked; any other code, here 37, stands for a locked transmitter.
    for (const uint8_t lock : {uint8_t(255), uint8_t(37)}) {
        SCOPED_TRACE(lock == 255 ? "unlocked" : "locked");
        AlarmGuard keep;
        TempUserDir dir;
        config.lockCode = lock;
        config.dirty = true;
        // 315 is the highest voltage that still counts as flat, as 316 resets the countdown.
        txVoltage = 315;
        int warnedAt = 0;
        int offAt = 0;
        for (int t = 1; t <= 60 && !offAt; t++) {
            config.checkSystemAlarms(100);
            if (!warnedAt && status() == "Shutting down...")
                warnedAt = t;
            if (config.isTurningOff())
                offAt = t;
        }
        EXPECT_EQ(warnedAt, 12);  // from the second second on
        // Fifty ticks make exactly 5000 ms, which is not yet enough; the switch-off comes on the
        // next one.
        EXPECT_EQ(offAt, 51);     // after five seconds
        EXPECT_FALSE(config.isOnline());
        // Only an unlocked transmitter saves everything on the way out.
        EXPECT_EQ(access("Config.jsn", F_OK) == 0, lock == 255);
        EXPECT_EQ(access(".MCU_ID", F_OK) == 0, lock == 255);
        config.dirty = false;
    }
}

TEST(SystemAlarms, BatteryAboveTheLimitResetsTheCountdown)
{
    AlarmGuard keep;
    txVoltage = 300;
    for (int t = 0; t < 40; t++)
        config.checkSystemAlarms(100);
    // Each tick adds its length to the counter: 40 * 100 ms, one second short of the switch-off.
    EXPECT_EQ(lowTxVoltageCounter, 4000);
    txVoltage = 316;
    config.checkSystemAlarms(100);
    // One good reading clears the whole count, so a brief dip never adds up with a later one.
    EXPECT_EQ(lowTxVoltageCounter, 0);
    EXPECT_FALSE(config.isTurningOff());
}

TEST(Vibration, PatternsRunAsPulsesAndGaps)
{
    struct Case {
        uint8_t pattern;
        const char* timeline;  // after each 100 ms: '#' motor on
    };
    // The motor is on from startVibration itself, before the first 100 ms. Pattern 1 is a pulse of
    // 500 ms, seen at four marks and off at the fifth; patterns 2 to 4 are one to three pulses of
    // 200 ms with gaps of 200 ms.
    const Case cases[] = {
        {1, "####........"}, {2, "#..........."}, {3, "#..##......."},
        {4, "#..##..##..."}, {5, "####........"}, {8, "#..##..##..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pattern));
        AlarmGuard keep;
        config.vibration1 = 2;
        config.vibration2 = 1;
        // Patterns from 5 up repeat the first four on the other motor, so 5 has the timeline of 1,
        // and 8 that of 4.
        const bool right = c.pattern >= 5;
        const uint8_t bits = right ? 0x0C : 0x03;
        // Each motor has two bits that hold its strength setting plus one: 2 + 1 = 3 gives 0x03,
        // and 1 + 1 = 2, moved up two bits, gives 0x08.
        const uint8_t on = right ? 0x08 : 0x03;
        config.startVibration(c.pattern);
        EXPECT_EQ(VibrationPWM, on);
        std::string timeline;
        for (size_t i = 0; i < std::strlen(c.timeline); i++) {
            config.checkVibrations(100);
            // The motor that was not started must stay off throughout.
            EXPECT_EQ(VibrationPWM & ~bits, 0);
            // A strength that is neither the set one nor off becomes '?', which no expected
            // timeline contains.
            timeline += (VibrationPWM & bits) == on ? '#' : (VibrationPWM & bits) == 0 ? '.' : '?';
        }
        EXPECT_EQ(timeline, c.timeline);
        EXPECT_EQ(right ? vibrationState2 : vibrationState1, 0);
    }
}

TEST(Vibration, MotorsRunTogetherAndStopAtOnce)
{
    AlarmGuard keep;
    config.vibration1 = 0;
    config.vibration2 = 0;
    config.startVibration(1);
    config.startVibration(7);
    // Both strengths are 0, which still drives a motor at 1: 0x01 for the left and 0x04 for the
    // right.
    EXPECT_EQ(VibrationPWM, 0x05);
    config.checkVibrations(100);
    config.checkVibrations(100);  // the right motor's first gap
    EXPECT_EQ(VibrationPWM, 0x01);
    config.checkVibrations(100);
    config.startVibration(0);
    EXPECT_EQ(VibrationPWM, 0);
    EXPECT_EQ(vibrationState1 | vibrationState2, 0);
    EXPECT_EQ(vibrationTimer1 | vibrationTimer2, 0);
    // Runs on for a second to show that no pulse left over from the stopped patterns starts a
    // motor again.
    for (int i = 0; i < 10; i++)
        config.checkVibrations(100);
    EXPECT_EQ(VibrationPWM, 0);
}

TEST(Inactivity, AlarmAfterTheDeadlineThenEveryTwentySeconds)
{
    AlarmGuard keep;
    Config::setTimestampSource(fakeClock);
    fakeNow = 1000000;
    config.inactivity = 5;
    EXPECT_FALSE(config.checkInactivity());  // not started: nothing
    EXPECT_EQ(inactivityTimeout, 0);

    startCaught = true;
    EXPECT_FALSE(config.checkInactivity());  // arms the deadline
    // Five minutes are 300 s, counted from the time of this first call after the start.
    EXPECT_EQ(inactivityTimeout, 1000300);
    struct Step {
        uint32_t now;
        int16_t stick;
        bool alarm;
    };
    // An alarm sets the next deadline 20 s ahead, so 1000300 is followed by 1000320 and not by
    // 1000319. A stick that moved more than 10 % sets the full 300 s again: -400 is 21 % away from
    // the stored 11 %, and so 1000640 leads to 1000940.
    const Step steps[] = {
        {1000299, 0, false},   {1000300, 0, true},     {1000319, 0, false},
        {1000320, 0, true},    {1000330, 440, false},  // 11 %: moved, re-armed to 1000630
        {1000629, 800, false},                         // 20 % is within 10 % of the stored 11 %
        {1000630, 800, true},  {1000640, -400, false}, {1000940, -400, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        fakeNow = s.now;
        config.control.items[3].value = s.stick;
        EXPECT_EQ(config.checkInactivity(), s.alarm);
    }

    // The rotation holds slot 7 for it.
    fakeNow = 1000960;
    // It is 20 s since the last alarm, so the deadline is due again when the rotation asks for it.
    config.checkSystemAlarms(20);
    EXPECT_EQ(config.alarmSlot, 7);

    // Switched off while a deadline is armed: the setter re-arms to no deadline.
    config.setInactivityValue(0);
    EXPECT_EQ(inactivityTimeout, 0);
    fakeNow = 2000000;
    // Far past any earlier deadline, and still quiet, because 0 stands for no deadline.
    EXPECT_FALSE(config.checkInactivity());
    EXPECT_EQ(inactivityTimeout, 0);
}

TEST(Inactivity, ClockSetBackStillGivesTheAlarmAfterTheWait)
{
    struct Case {
        const char* what;
        uint32_t back;  // seconds the clock is set back, 200 s after the sticks were last moved
    };
    const Case cases[] = {
        {"ten seconds", 10},
        {"end of summer time", 3600},
        {"a year", 365 * 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmGuard keep;
        Config::setTimestampSource(fakeClock);
        config.inactivity = 5;
        startCaught = true;
        // Large enough that a whole year can be taken off the unsigned time without wrapping below
        // zero.
        const uint32_t start = 40000000;
        fakeNow = start;
        EXPECT_FALSE(config.checkInactivity());  // arms the deadline at start + 300
        fakeNow = start + 200;
        EXPECT_FALSE(config.checkInactivity());
        // The sticks stay still; the clock jumps back and runs on from there.
        const uint32_t back = start + 200 - c.back;
        fakeNow = back;
        // The old deadline now lies more than one wait ahead. It must not count as passed, nor be
        // waited for: with a year set back it would keep the alarm away for a year.
        EXPECT_FALSE(config.checkInactivity());
        // At the latest one whole wait later.
        fakeNow = back + 300;
        EXPECT_TRUE(config.checkInactivity());
        fakeNow = back + 320;
        EXPECT_TRUE(config.checkInactivity());  // and every 20 s after it
    }
}

TEST(Volumes, StepsWithHysteresisBothWays)
{
    AlarmGuard keep;
    // Proportional, folded to 0..4000: on P1 the switch reads (value + 4000) / 2.
    config.mainVolumeSwitch.setProportionalFunc(0, 1);
    config.beepVolumeSwitch.setProportionalFunc(1, 2);
    struct Step {
        int16_t level;  // what the switch reads
        uint8_t main;
        uint8_t beep;
    };
    // Main volume has 250 counts a step: it rises at once, 12 to 13 at 3250, but falls only 200
    // counts late, so 3800 keeps 16 and 3799 gives 15. The beep has 40 counts a step and holds
    // until it would drop by more than 5: at 3049 it stays 81, though 76 is read.
    const Step steps[] = {
        {4000, 16, 100}, {3850, 16, 100}, {3800, 16, 100}, {3799, 15, 94}, {3000, 12, 75}, {3249, 12, 81},
        {3250, 13, 81},  {3051, 13, 81},  {3049, 12, 81},  {100, 0, 2},    {0, 0, 2},      {251, 1, 6},
    };
    config.mainVolumeSwitch.flags &= ~SWITCH_FULL_RANGE;
    config.beepVolumeSwitch.flags &= ~SWITCH_FULL_RANGE;
    // The start values match the first level, so the first step must not report a change.
    config.soundVolume = 16;
    config.soundEnabled = true;
    AUDIO_mute = 0;
    config.beepVolume = 100;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        // The reverse of the folding: a level of 3000 needs a stick value of 2000, since (2000 +
        // 4000) / 2 = 3000.
        config.control.items[0].value = static_cast<int16_t>(2 * s.level - 4000);
        config.control.items[1].value = static_cast<int16_t>(2 * s.level - 4000);
        config.dirty = false;
        const uint8_t before = config.soundVolume;
        config.updateVolumes();
        EXPECT_EQ(config.soundVolume, s.main);
        EXPECT_EQ(config.beepVolume, s.beep);
        EXPECT_EQ(AUDIO_beepVolume, s.beep);
        EXPECT_EQ(AUDIO_mute, s.main == 0);
        EXPECT_EQ(config.soundEnabled, s.main != 0);
        // Only the main volume marks the configuration as changed; from 3000 to 3249 the beep goes
        // from 75 to 81 and the flag stays down.
        EXPECT_EQ(config.dirty, before != s.main);
    }
}

TEST(Volumes, StopSwitchAndUnassignedSwitches)
{
    AlarmGuard keep;
    config.mainVolumeSwitch.reset();
    config.soundVolume = 9;
    config.control.items[4].value = 4000;
    config.playbackStopSwitch.setSwitchFunc(4, 5, 4000);
    config.updateVolumes();
    // With no switch assigned, the volume set by hand is left as it is.
    EXPECT_EQ(config.soundVolume, 9);
    EXPECT_TRUE(config.playbackStopped);
    config.control.items[4].value = -4000;
    config.updateVolumes();
    EXPECT_FALSE(config.playbackStopped);
}

TEST(Volumes, GettersAndSettersByVolumeControl)
{
    // The configuration under test is a separate object, but its setters also write the global
    // audio values, which have to be put back.
    AlarmGuard keep;
    std::unique_ptr<Config> c(new Config);
    EXPECT_EQ(c->getVolumeControl(VOLUME_VARIO), &c->varioVolumeSwitch);
    // A volume outside the known ones gives no switch, and further down a value of 0.
    EXPECT_EQ(c->getVolumeControl(VolumeControl(4)), nullptr);
    SwitchItem s(true, false);
    s.setProportionalFunc(2, 3);
    c->setVolumeControl(VOLUME_PLAYBACK, s);
    EXPECT_TRUE(c->dirty);
    EXPECT_EQ(c->playbackVolumeSwitch.id, 3);
    c->setVolumeValue(VOLUME_MAIN, 0);
    EXPECT_EQ(c->getVolumeValue(VOLUME_MAIN), 0);
    EXPECT_EQ(AUDIO_mute, 1);
    c->setVolumeValue(VOLUME_BEEP, 40);
    EXPECT_EQ(c->getVolumeValue(VOLUME_BEEP), 40);
    EXPECT_EQ(AUDIO_beepVolume, 40);
    EXPECT_EQ(c->getVolumeValue(VolumeControl(-1)), 0);
    c->dirty = false;
    c->setPlaybackStopSw(s);
    EXPECT_TRUE(c->dirty);
    // Starts as true so that the false that follows is known to be written by the call.
    bool out = true;
    EXPECT_TRUE(c->isSignal(&out));
    EXPECT_FALSE(out);
    EXPECT_FALSE(modelEditing);
}

TEST(StickIndex, SticksFollowTheStickMode)
{
    std::unique_ptr<Config> c(new Config);
    // One row for each stick mode and one column for each code from 1 to 4. Each row holds 0 to 3
    // once, so no two functions share a stick.
    const int expected[4][4] = {{0, 2, 3, 1}, {0, 1, 3, 2}, {3, 2, 0, 1}, {3, 1, 0, 2}};
    for (int mode = 0; mode < 4; mode++) {
        c->transmitterMode = mode;
        for (int code = 1; code <= 4; code++)
            EXPECT_EQ(c->getStickIndex(static_cast<int16_t>(code)), expected[mode][code - 1])
                << "mode " << mode << " code " << code;
    }
    c->transmitterMode = 4;
    // A mode past the table yields -1 instead of reading beyond it.
    EXPECT_EQ(c->getStickIndex(1), -1);
    EXPECT_EQ(c->getStickIndex(8), -1);
}

TEST(StickIndex, SwitchFunctionsByControlTypes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, ControlType>> types;
        int brake, flaps, gear, gyro, governor;
    };
    // Gyro and governor take the last and the last but one three-way switch, 12 and 11, and fall
    // back to the two-way ones when these run out, as in 9 and 15. Gear takes the last two-way
    // switch. Controls 20 and 21 are not considered, so the last case finds no switch, while brake
    // and flaps keep 5 and 4.
    const Case cases[] = {
        {"full",
         {{4, CONTROL_PROPORTIONAL2},
          {5, CONTROL_PROPORTIONAL_DEAD},
          {6, CONTROL_PROPORTIONAL2},
          {8, CONTROL_SWITCH2},
          {9, CONTROL_SWITCH3},
          {10, CONTROL_SWITCH2},
          {11, CONTROL_SWITCH3},
          {12, CONTROL_SWITCH3},
          {20, CONTROL_SWITCH3}},
         6,
         4,
         10,
         12,
         11},
        {"one three-way",
         {{8, CONTROL_SWITCH2}, {9, CONTROL_SWITCH3}, {15, CONTROL_SWITCH2}},
         5,
         4,
         15,
         9,
         15},
        {"two-way only",
         {{8, CONTROL_SWITCH2}, {10, CONTROL_SWITCH2}, {7, CONTROL_PROPORTIONAL_DEAD}},
         5,
         7,
         10,
         10,
         8},
        {"none", {{21, CONTROL_SWITCH2}}, 5, 4, -1, -1, -1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::unique_ptr<Config> c(new Config);
        // Clears the types a new configuration comes with, so that only the controls listed in the
        // case can be picked.
        for (ControlItem& item : c->control.items)
            item.type = CONTROL_NONE;
        for (const auto& t : tc.types)
            c->control.items[t.first].type = t.second;
        EXPECT_EQ(c->getStickIndex(5), tc.brake);
        EXPECT_EQ(c->getStickIndex(6), tc.flaps);
        EXPECT_EQ(c->getStickIndex(7), tc.gear);
        EXPECT_EQ(c->getStickIndex(12), tc.gyro);
        EXPECT_EQ(c->getStickIndex(13), tc.governor);
    }
}

TEST(SystemAlarms, TheFormManagerTickRunsThemAndSwitchesOffOnAFlatBattery)
{
    AlarmGuard keep;
    formharness::Harness h;
    config.dirty = true;
    // One pulse of 200 ms, long over by the switch-off; that it ends shows that the tick also runs
    // the vibrations.
    config.startVibration(2);
    txVoltage = 310;
    int ticks = 0;
    // Counts the passes of the loop, which is the only measure here of how long the countdown
    // took.
    h.onPause = [&] { ticks++; };
    h.run(new formharness::ProbeForm(), 400);
    // About 5 s of 20 ms ticks, then the whole save and the switch-off end the loop.
    EXPECT_GE(ticks, 250);
    EXPECT_LE(ticks, 253);
    EXPECT_EQ(VibrationPWM, 0);  // the pulse ran out on the way
    EXPECT_EQ(access("Config.jsn", F_OK), 0);
    // The save on the way out has to clear the flag as well as write the file.
    EXPECT_FALSE(config.dirty);
}

}  // namespace test_alarms
