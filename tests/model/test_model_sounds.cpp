// The model's sound services through the form manager's tick on the harness clock: telemetry
// alarms and Morse letters, event and control sounds, the flight-mode sound, the audio player's
// switches, and the voice output of values. With no sound output, the traces are status
// messages, run-time fields and the values handed to the voice composer.

#include <gtest/gtest.h>

#include "audio/soundrecord.h"
#include "audio/voice.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "formharness.h"
#include "gui/formmanager.h"
#include "model/model_timer.h"
#include "modeltest.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "runtime/statusline.h"
#include "switchtest.h"
#include "telemetrytest.h"

namespace test_model_sounds {

using formharness::Harness;
using formharness::ProbeForm;
using namespace telemetrytest;

namespace {

// One sensor id serves every sensor and alarm built here, so the parameter number alone ties an
// alarm to its value.
constexpr uint32_t SENSOR = 0x00120021;

// Fixture for all the sound tests. The model, voltages, timeouts and voice rules are globals that
// outlive a test, so SetUp puts them in a known state and TearDown resets them for whatever runs
// next.
class ModelSounds : public ::testing::Test {
protected:
    TelemetryGuard telemetryGuard;
    Harness h;
    // The model the form manager works on, not a copy: SetUp assigns a new one through this
    // reference, so m stays valid.
    Model& m = config.model;
    // Read when the fixture is built, before SetUp overwrites the setting, so that TearDown can
    // put it back.
    int32_t profile = config.soundProfile;

    void SetUp() override
    {
        h.run(new ProbeForm(), 1);
        Model fresh(24);  // with the receiver alarm as alarm 0
        // The assignment replaces the whole model, so each model setting must come after it.
        m = fresh;
        stopPairing(m);
        m.runState = 4;
        // Profiles 0 and 1 leave event, control and flight-mode sounds untouched, as a test below
        // shows, so the tests need this one.
        config.soundProfile = 2;
        config.loggingStatus = LOGGING_RECEIVE;
        // 5.00 V is above the receiver alarm's 4.50 V, which keeps alarm 0 quiet until a test
        // lowers the voltage.
        rxVoltage1 = 500;
        alarmSoundTimeout = 0;
        alarmSoundIndex = 0;
        lastMorse = 0;
        // With the controls parked at the low end, the switches the tests build with
        // controlSwitch(n, 4000) start off.
        for (int i = 0; i < 6; i++)
            setHostPosition(i, -4000);
        // The clears come last, so nothing that the setup itself showed or recorded counts in a
        // test.
        StatusLine::clearStatusMessage();
        h.clearCalls();
        StandInLog::clear();
        SoundRecord::clear();
    }
    void TearDown() override
    {
        h.closeAll();
        resetHostPositions();
        config.soundProfile = profile;
        rxVoltage1 = 0;
        txPercent1 = 0;
        rxRecvIntensity = 0;
        alarmSoundTimeout = 0;
        alarmSoundIndex = 0;
        lastMorse = 0;
        globalVoice.loaded = 0;
        m.init(true);
    }

    // The clock moves first and the manager runs afterwards, so one call is one service cycle that
    // already sees the elapsed time.
    void tick(int ms = 20)
    {
        h.advance(ms);
        h.manager().tick(true);
    }
    // A control moved; the cycle reads it, so the services see it from the next tick on.
    void control(int index, int16_t value)
    {
        setHostPosition(index, value);
        // No time passes, so millisecond countdowns stand still, but it is still a full cycle:
        // services that count cycles, such as the rest counter of a control, move on.
        tick(0);
    }
    std::string status() const { return StatusLine::statusMessage.text; }

    // A sensor value in the list, fresh.
    Telemetry& sensor(uint8_t param, int32_t value, uint8_t decimals, const char* label = "Cell",
                      const char* unit = "V")
    {
        Telemetry t(SENSOR, param);
        t.flags |= 0x02;
        t.value = value;
        t.decimals = decimals;
        // Age 0 makes the value usable; a test below sets 255 to have a sensor passed over.
        t.age = 0;
        std::strncpy(t.label, label, sizeof t.label - 1);
        std::strncpy(t.unit, unit, sizeof t.unit - 1);
        EXPECT_EQ(m.telemDetect.append(t), 0);
        m.telemDetect.sort();
        // Sorting may move the entry, so it is looked up again afterwards. The reference points
        // into the list: use it before the next sensor() call, which appends and sorts again.
        return *m.getTelemetryByIdPtr(SENSOR, param, nullptr);
    }
    // Changes the value in place and leaves age and order alone. A parameter that is not in the
    // list is silently ignored.
    void setValue(uint8_t param, int32_t value)
    {
        for (unsigned i = 0; i < m.telemDetect.count; i++)
            if (m.telemDetect.data[i].param == param)
                m.telemDetect.data[i].value = value;
    }
    // A "Repeat" 0 alarm on the sensor's parameter.
    AlarmSound& alarm(uint8_t param, int32_t threshold, uint8_t decimals, bool greater)
    {
        AlarmSound a;
        a.sensorId = SENSOR;
        a.sensorParam = param;
        a.state |= ALARM_ACTIVE;
        a.settings = static_cast<uint8_t>(2 | (greater ? ALARM_VAR_GREATER : 0));
        a.threshold = threshold;
        a.decimals = decimals;
        EXPECT_EQ(m.addAlarmSound(a), 0);
        // The alarm goes behind the receiver alarm, so the first one added has index 1. It comes
        // back with its raised mark set and stays quiet until its condition has been false once;
        // tests that want it at the first tick clear ALARM_RAISED.
        return m.alarms.data[m.alarms.count - 1];
    }
    // One cycle of a lone alarm on a fresh sensor value, its raised mark cleared first.
    void compareOnce(int32_t threshold, uint8_t thresholdDecimals, int32_t value, uint8_t valueDecimals,
                     bool greater)
    {
        m.telemDetect.clear();
        // Drops the alarm of the previous case but never alarm 0, so exactly one sensor alarm is
        // compared.
        if (m.alarms.count > 1)
            m.alarms.removeLast();
        // A raise in the previous case leaves a wait of 1000 ms, which would hold this one back.
        alarmSoundTimeout = 0;
        StatusLine::clearStatusMessage();
        sensor(1, value, valueDecimals);
        alarm(1, threshold, thresholdDecimals, greater).state &= uint8_t(~ALARM_RAISED);
        tick();
    }
    // The values announced since the last clear, read back from the files the digit rules of
    // loadDigitVoice compose: the integer's parts, "dot.wav" and the fraction's parts, where a
    // fraction of two digits (or with its leading zero) had two decimals.
    std::vector<int32_t> spoken() const
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < SoundRecord::size(); i++) {
            const SoundRecordEntry e = SoundRecord::at(i);
            if (e.kind != SOUNDREC_VOICE)
                continue;
            int32_t whole = 0, fraction = 0;
            bool afterDot = false, leadingZero = false, any = false;
            std::istringstream files(e.text);
            // Only names made of digits before ".wav" count: the first character that is not a
            // digit must be the dot of the extension. Other files in the record, such as a
            // control's own name, are skipped.
            for (std::string f; files >> f;) {
                if (f == "dot.wav") {
                    afterDot = true;
                } else if (f.size() > 4 && f.compare(f.size() - 4, 4, ".wav") == 0
                           && f.find_first_not_of("0123456789") == f.size() - 4) {
                    // stoi stops at the dot, so "400.wav" gives 400.
                    const int32_t n = std::stoi(f);
                    (afterDot ? fraction : whole) += n;
                    leadingZero |= afterDot && n == 0;
                    any = true;
                }
            }
            // A record without any number file adds nothing, so an empty result means that no
            // number was spoken.
            if (any)
                out.push_back(afterDot ? whole * (fraction >= 10 || leadingZero ? 100 : 10) + fraction
                                       : whole);
        }
        return out;
    }
    // Rules that speak every part of a number by its value ("400.wav", "80.wav").
    static void loadDigitVoice()
    {
        Voice& v = globalVoice;
        v.groups.assign("321D21");
        std::strcpy(v.decimalMark, "dot.wav");
        // Adds one rule: numbers from "from" to "to" use the file named after "spoken", the part
        // of the number it stands for.
        auto add = [&v](int32_t from, int32_t to, int32_t spoken) {
            VoiceNumber n;
            n.from = from;
            n.to = to;
            n.minus = spoken;
            n.gender = 0xFE;
            std::snprintf(n.file, sizeof n.file, "%d.wav", spoken);
            v.numbers.append(n);
        };
        add(0, 0, 0);
        // For d = 4 this makes rules for 4, for 40 to 49 and for 400 to 499. With the zero rule
        // there are 28, and none covers 1000 or more.
        for (int32_t d = 1; d <= 9; d++) {
            add(d, d, d);
            add(10 * d, 10 * d + 9, 10 * d);
            add(100 * d, 100 * d + 99, 100 * d);
        }
        // The loop appends 1, 10, 100, 2, 20 and so on, so the rules are put in order before the
        // voice is marked as loaded.
        v.numbers.sort();
        v.loaded = 1;
    }
};

// ---- alarms

TEST_F(ModelSounds, LoadedLowAlarmWaitsForTheValueToCrossItsThreshold)
{
    sensor(1, 340, 2);
    alarm(1, 350, 2, false);  // state bit 2 set, as the loader leaves it
    tick();
    EXPECT_EQ(status(), "");
    // 3.60 V is on the good side of 3.50 V. That clears the raised mark, so the later drop to 3.49
    // V counts as a crossing.
    setValue(1, 360);
    tick();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(SoundRecord::size(), 0u);
    setValue(1, 349);
    tick();
    EXPECT_EQ(status(), "Alarm: Cell < 3.50V");
    // Index 1 because the receiver alarm holds index 0. The timeout is the wait in milliseconds
    // before another alarm may show.
    EXPECT_EQ(alarmSoundIndex, 1);
    EXPECT_EQ(alarmSoundTimeout, 1000);
}

// A sensor's label and unit come in the terminal set: its degree and guillemet bytes show as such.
TEST_F(ModelSounds, RaisedAlarmShowsTheTerminalSetsSigns)
{
    // The unit is split into two literals because C is a hex digit: in one literal the escape
    // would run on and take it as part of the number.
    sensor(1, 20, 1, "Temp\x7E",
           "\xDF"
           "C");
    alarm(1, 25, 1, true);
    tick();
    setValue(1, 30);
    tick();
    EXPECT_EQ(status(),
              "Alarm: Temp\xC2\xBB > 2.5\xC2\xB0"
              "C");
}

TEST_F(ModelSounds, RaisedAlarmAndDueEventSoundLeaveTheirFilesInTheSoundRecord)
{
    sensor(1, 340, 2);
    AlarmSound& a = alarm(1, 350, 2, false);
    std::strcpy(a.file, "cell.wav");
    a.vibration = 3;
    tick();
    setValue(1, 360);
    tick();
    EXPECT_EQ(SoundRecord::size(), 0u);
    setValue(1, 349);
    tick();
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_EQ(SoundRecord::at(0).kind, SOUNDREC_FILE);
    EXPECT_STREQ(SoundRecord::at(0).text, "cell.wav");
    EXPECT_EQ(SoundRecord::at(0).vib, 3);
    EXPECT_EQ(status(), "Alarm: Cell < 3.50V");  // the alarm's text stays: no "On" over it

    SoundRecord::clear();
    ASSERT_EQ(m.addEventSound(), 0);
    EventSound& e = m.eventSounds.data[0];
    e.sw = controlSwitch(0, 4000);
    std::strcpy(e.file, "horn.wav");
    // The switch has to be seen off first; the sound is due on the change to on, not on the on
    // state.
    control(0, -4000);
    tick(100);
    EXPECT_EQ(SoundRecord::size(), 0u);
    control(0, 4000);
    tick(100);
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_STREQ(SoundRecord::at(0).text, "horn.wav");
    EXPECT_EQ(SoundRecord::at(0).vib, 0);
    tick(100);
    EXPECT_EQ(SoundRecord::size(), 1u);  // once per switching on
}

TEST_F(ModelSounds, ComparesAtTheLargerNumberOfDecimals)
{
    struct Case {
        int32_t threshold;
        uint8_t thresholdDecimals;
        int32_t value;
        uint8_t valueDecimals;
        bool greater;
        const char* shown;
    } cases[] = {
        {35, 1, 347, 2, false, "Alarm: Cell < 3.5V"},  // 350 against 347
        {35, 1, 351, 2, false, ""},
        {100, 0, 101, 0, true, "Alarm: Cell > 100V"},
        {100, 0, 100, 0, true, ""},
        {1000, 1, 1001, 0, true, "Alarm: Cell > 100.0V"},  // 1000 against 10010
        {-5, 0, -6, 0, false, "Alarm: Cell < -5V"},
    };
    // Equality does not raise a "greater" alarm: 100 against 100 shows nothing. The shown
    // threshold keeps its own decimals, so 1000 with one decimal reads 100.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        compareOnce(c.threshold, c.thresholdDecimals, c.value, c.valueDecimals, c.greater);
        EXPECT_EQ(status(), c.shown);
    }
}

// A value or threshold with up to ten decimals scales past 32 and even 64 bits before the compare.
TEST_F(ModelSounds, ComparesExactlyAtTheExtremesOfValueAndDecimals)
{
    // INT32_MAX raised by ten decimals is about 2.1e19, more than a 64-bit integer holds. A scaled
    // compare that wrapped would give the wrong order in such cases.
    struct Case {
        int32_t threshold;
        uint8_t thresholdDecimals;
        int32_t value;
        uint8_t valueDecimals;
        bool greater;
        bool raised;
    } cases[] = {
        {1, 10, INT32_MAX, 0, true, true},            // 2147483647 > 0.0000000001
        {1, 10, 0, 0, true, false},                   // 0 > 0.0000000001
        {INT32_MAX, 0, 1, 10, true, false},           // 0.0000000001 > 2147483647
        {INT32_MIN, 0, 1, 10, true, true},            // 0.0000000001 > -2147483648
        {INT32_MAX, 9, INT32_MAX, 10, false, true},   // 0.2147483647 < 2.147483647
        {INT32_MAX, 10, INT32_MAX, 9, false, false},  // 2.147483647 < 0.2147483647
        {-1, 10, INT32_MIN, 0, false, true},          // -2147483648 < -0.0000000001
        {INT32_MIN, 10, INT32_MIN, 9, true, false},   // -2.147483648 > -0.2147483648
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << "e-" << int(c.valueDecimals) << (c.greater ? " > " : " < ") << c.threshold
                     << "e-" << int(c.thresholdDecimals));
        compareOnce(c.threshold, c.thresholdDecimals, c.value, c.valueDecimals, c.greater);
        EXPECT_EQ(status() != "", c.raised) << status();
    }
}

TEST_F(ModelSounds, RaisedAlarmStaysQuietUntilTheValueCrossesBack)
{
    sensor(1, 101, 0, "Temp", "C");
    alarm(1, 100, 0, true).state &= uint8_t(~ALARM_RAISED);
    tick();
    EXPECT_EQ(status(), "Alarm: Temp > 100C");
    StatusLine::clearStatusMessage();
    // Three seconds are well past the 1000 ms wait between alarms, so it is the raised mark that
    // keeps this alarm quiet.
    for (int i = 0; i < 60; i++)
        tick(50);
    EXPECT_EQ(status(), "");
    // 100 is not greater than 100, so reaching the threshold is enough to arm the alarm again.
    setValue(1, 100);
    tick();
    setValue(1, 102);
    tick();
    EXPECT_EQ(status(), "Alarm: Temp > 100C");
}

TEST_F(ModelSounds, TwoAlarmsMetTogetherShowOneAfterTheOtherASecondApart)
{
    sensor(1, 300, 2, "A");
    sensor(2, 300, 2, "B");
    alarm(1, 350, 2, false).state &= uint8_t(~ALARM_RAISED);
    alarm(2, 350, 2, false).state &= uint8_t(~ALARM_RAISED);
    tick();
    EXPECT_EQ(status(), "Alarm: A < 3.50V");
    StatusLine::clearStatusMessage();
    // Both conditions hold in the first tick, but only A shows. Ten ticks of 100 ms run the wait
    // of 1000 down to zero without a message, and the tick after them raises B.
    for (int elapsed = 0; elapsed < 1000; elapsed += 100) {
        tick(100);
        EXPECT_EQ(status(), "") << elapsed;
    }
    tick(100);
    EXPECT_EQ(status(), "Alarm: B < 3.50V");
    EXPECT_EQ(alarmSoundIndex, 2);
}

TEST_F(ModelSounds, ReceiverAlarmRepeatsOncePerSecondAndAloneWhenLoggingIsOff)
{
    config.loggingStatus = LOGGING_OFF;
    sensor(1, 300, 2);
    alarm(1, 350, 2, false).state &= uint8_t(~ALARM_RAISED);
    rxVoltage1 = 420;
    int shown = 0;
    // Each raise takes eleven ticks, the one that shows it and ten that run down the wait, so
    // ticks 1, 12 and 23 of the 25 show it. The voltage never recovers: unlike a sensor alarm,
    // this one needs no crossing back.
    for (int i = 0; i < 25; i++) {
        tick(100);
        if (!status().empty()) {
            EXPECT_EQ(status(), "Alarm: Voltage Rx < 4.50V");
            ++shown;
            StatusLine::clearStatusMessage();
        }
    }
    EXPECT_EQ(shown, 3);  // at 0, 1.1 and 2.2 s: the sensor alarm never shows
}

TEST_F(ModelSounds, ReceiverAlarmTellsAReportedLowVoltageOrRestart)
{
    struct Case {
        short voltage;
        uint8_t status;
        bool raised;
        const char* shown;
    } cases[] = {
        {450, 0, true, "Alarm: Voltage Rx < 4.50V"},
        {451, 0, false, ""},
        {0, 0, false, ""},  // no reading
        {500, 0x01, true, "Alarm: Voltage Rx"},
        {500, 0x02, true, "Alarm: Receiver reboot occurred"},
    };
    // The service is called directly, without a tick between cases, so a raise in one case does
    // not hold back the next. 4.50 V itself already raises the alarm, and either status bit raises
    // it at a healthy 5.00 V.
    for (const Case& c : cases) {
        StatusLine::clearStatusMessage();
        EXPECT_EQ(m.checkRxAlarm(c.voltage, c.status, false), c.raised) << c.shown;
        EXPECT_EQ(status(), c.shown);
    }
    // Low voltage and a reported restart would each raise the alarm; switching alarm 0 inactive
    // silences both.
    m.alarms.data[0].state &= uint8_t(~ALARM_ACTIVE);
    EXPECT_FALSE(m.checkRxAlarm(300, 0x02, false));
}

// A model file from elsewhere may list the receiver alarm after a sensor alarm; the loader keeps
// that order. The receiver voltage is still compared with the receiver alarm's own threshold.
TEST_F(ModelSounds, ReceiverAlarmFurtherDownTheListKeepsItsOwnThreshold)
{
    sensor(1, 5000, 2, "Cap", "mAh");
    alarm(1, 1200, 2, false);  // at or below 12.00: the sensor reads 50.00
    // The sensor alarm now has index 0. If the receiver voltage were compared with that entry,
    // 5.00 V would be below 12.00 and the first case would raise an alarm.
    std::swap(m.alarms.data[0], m.alarms.data[1]);
    struct Case {
        int32_t logging;
        short voltage;
        const char* shown;
    } cases[] = {
        {LOGGING_RECEIVE, 500, ""},
        {LOGGING_RECEIVE, 440, "Alarm: Voltage Rx < 4.50V"},
        {LOGGING_OFF, 440, "Alarm: Voltage Rx < 4.50V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logging << " " << c.voltage);
        config.loggingStatus = c.logging;
        rxVoltage1 = c.voltage;
        alarmSoundTimeout = 0;
        StatusLine::clearStatusMessage();
        tick();
        EXPECT_EQ(status(), c.shown);
    }
    // The receiver alarm's place after the swap.
    EXPECT_EQ(alarmSoundIndex, 1);
}

TEST_F(ModelSounds, MorseLetterShowsOnlyWhenItAndMorseAlarmsAreEnabled)
{
    struct Case {
        bool morseOn;
        int letter;
        bool letterEnabled;
        const char* shown;
    } cases[] = {
        {true, 'Q', true, "Alarm: Q"},
        {true, 'q', true, ""},
        {true, 'Q', false, ""},
        {false, 'Q', true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        StatusLine::clearStatusMessage();
        // Clears what the previous case left behind, so each letter is judged on its own.
        alarmSoundTimeout = 0;
        lastMorse = 0;
        m.alarmFlags
            = static_cast<uint8_t>(c.morseOn ? m.alarmFlags | ALARM_MORSE : m.alarmFlags & ~ALARM_MORSE);
        // Letters are numbered from A, so Q is 16. It is enabled in the lower-case row too, which
        // shows that 'q' is not taken for 'Q'.
        m.setSingleMorseAlarmStatus('Q' - 'A', c.letterEnabled);
        morseAlarm = c.letter;
        tick();
        EXPECT_EQ(status(), c.shown);
        // A letter is used up only when it is shown; otherwise it stays in morseAlarm.
        EXPECT_EQ(morseAlarm, c.shown[0] ? 0 : c.letter);
    }
}

TEST_F(ModelSounds, PreflightAlarmHoldsUntilItsValueIsInRange)
{
    sensor(1, 300, 2);
    AlarmSound& a = alarm(1, 350, 2, false);
    a.state |= ALARM_PREFLIGHT;
    m.resetPreflightAlarms();
    EXPECT_TRUE(m.isPreflightAlarmActive());
    tick();
    EXPECT_EQ(status(), "Alarm: Cell < 3.50V");  // pending: raised once per reset
    StatusLine::clearStatusMessage();
    // 1.5 seconds outlast the wait between alarms, so the silence comes from the single raise per
    // reset while the alarm still counts as active.
    for (int i = 0; i < 15; i++)
        tick(100);
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(m.isPreflightAlarmActive());
    setValue(1, 380);
    tick(100);
    EXPECT_FALSE(m.isPreflightAlarmActive());
    // The value is still in range at 3.80 V, yet the reset makes the alarm active again: only a
    // later cycle that compares the value can release it.
    m.resetPreflightAlarms();
    EXPECT_TRUE(m.isPreflightAlarmActive());
}

TEST_F(ModelSounds, ThrottleIdleAlarmRequestsIdleAndRepeatingAlarmsNeverShow)
{
    sensor(1, 300, 2);
    AlarmSound& a = alarm(1, 350, 2, false);
    a.state &= uint8_t(~ALARM_RAISED);
    // A repeating alarm leaves no status message, so the throttle count is the trace that its
    // condition was met.
    a.settings |= ALARM_THRO_IDLE | 1 << 3;  // "Repeat" 1
    m.throttleStartCount = 0;
    tick();
    EXPECT_EQ(status(), "");
    EXPECT_GT(m.throttleStartCount, 0);
}

TEST_F(ModelSounds, AlarmListKeepsAlarmZeroAndHoldsForty)
{
    ASSERT_EQ(m.alarms.count, 1u);
    m.deleteAlarmSound(0);
    EXPECT_EQ(m.alarms.count, 1u);
    AlarmSound a;
    // A full list refuses a further entry with 1 and stays as it is. Valid indexes run from 0 to
    // 39, and getAlarm answers null outside them.
    while (m.alarms.count < 40)
        ASSERT_EQ(m.addAlarmSound(a), 0);
    EXPECT_EQ(m.addAlarmSound(a), 1);
    EXPECT_EQ(m.getAlarm(40), nullptr);
    EXPECT_EQ(m.getAlarm(-1), nullptr);
    m.deleteAlarmSound(39);
    EXPECT_EQ(m.alarms.count, 39u);
}

// ---- event, control and flight-mode sounds, audio player

TEST_F(ModelSounds, EventSoundWithDelayIsDueAfterItAndRepeatCancelsOnSwitchOff)
{
    struct Case {
        uint8_t repeat;
        bool offDuringDelay;
        bool armedAfter;
    } cases[] = {
        {0, false, false},  // played once: disarmed
        {0, true, false},   // still played although the switch went off
        {1, true, false},   // cancelled
        {1, false, true},   // repeats: armed again with a new countdown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat * 10 + c.offDuringDelay);
        m.eventSounds.clear();
        ASSERT_EQ(m.addEventSound(), 0);
        EventSound& e = m.eventSounds.data[0];
        e.sw = controlSwitch(0, 4000);
        // The delay is in tenths of a second, so 15 is 1500 ms. The tick that arms the sound
        // already takes off its own 100 ms, which leaves 1400.
        e.delay = 15;
        e.repeat = c.repeat;
        control(0, -4000);
        tick(100);
        control(0, 4000);
        tick(100);
        EXPECT_EQ(e.armed, 1);
        EXPECT_EQ(e.countdown, 1400);
        if (c.offDuringDelay)
            control(0, -4000);
        // Fourteen ticks bring 1400 to zero with the sound still armed; it falls due one tick
        // later. A repeating sound whose switch went off has been disarmed by then.
        for (int i = 0; i < 14; i++)
            tick(100);
        EXPECT_EQ(e.armed, c.repeat && c.offDuringDelay ? 0 : 1);
        tick(100);
        EXPECT_EQ(e.armed, c.armedAfter);
        // Arming again loads the full 1500, with nothing taken off in that tick.
        EXPECT_EQ(e.countdown, c.armedAfter ? 1500 : 0);
    }
}

TEST_F(ModelSounds, QuietAndBeepOnlyProfilesLeaveTheSoundStateAlone)
{
    for (int32_t p : {0, 1}) {
        config.soundProfile = p;
        m.ctrlSound[0].control = proportionalControl(1);
        m.ctrlSound[0].kind = 2;
        ASSERT_EQ(m.addEventSound(), 0);
        m.eventSounds.data[0].sw = controlSwitch(0, 4000);
        // The switch counts as off before, so turning it on would arm the sound if the profile
        // allowed it.
        m.eventSounds.data[0].switchBefore = 0;
        control(0, 4000);
        tick();
        // 127 and 64 are the values of a fresh model, and neither service may have replaced them.
        EXPECT_EQ(m.ctrlSound[0].lastPosition, 127);
        EXPECT_EQ(m.eventSounds.data[0].armed, 0);
        EXPECT_EQ(m.flightModeSoundLast, 64);
        m.eventSounds.clear();
    }
}

TEST_F(ModelSounds, CentreBeepShowsEachTimeTheControlPassesTheCentre)
{
    m.ctrlSound[0].control = proportionalControl(1);
    m.ctrlSound[0].kind = 1;
    struct Step {
        int16_t value;
        // The first step only gives the service a position to start from. From 2000 to -80 the
        // centre is passed, and going on to -2400 is silent; arriving at 0 beeps, but leaving it
        // for 1000 does not, so one passage gives one beep.
        bool beep;
    } steps[] = {{2000, false}, {-80, true}, {-2400, false}, {0, true}, {1000, false}, {1000, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        StatusLine::clearStatusMessage();
        control(1, s.value);
        tick();
        EXPECT_EQ(status(), s.beep ? "Beep 1" : "");
    }
}

TEST_F(ModelSounds, VoiceControlCountsItsRestWhileItMovesTwoPercentOrLess)
{
    SoundOfControl& s = m.ctrlSound[0];
    s.control = proportionalControl(1);
    s.kind = 2;
    control(1, 1000);
    // The cycle inside control() may already have stored a position. 127 lies outside the percent
    // range and stands for none, so the next tick takes 25 as the first one.
    s.lastPosition = 127;
    tick();
    EXPECT_EQ(s.lastPosition, 25);
    // A first position is no movement, so the rest does not start counting until the control has
    // moved.
    EXPECT_EQ(s.restCounter, 127);
    control(1, 1200);  // 30 %: moved
    tick();
    EXPECT_EQ(s.restCounter, 0);
    for (int i = 0; i < 40; i++)
        control(1, static_cast<int16_t>(1200 + (i % 2) * 80));  // 30 % and 32 %
    // 30 is where the count stands after forty cycles, and the same count brings the announcement
    // in the voice test at the end.
    EXPECT_EQ(s.restCounter, 30);
    // The swings to 32 % did not become the new reference; the distance is still measured from 30
    // %.
    EXPECT_EQ(s.lastPosition, 30);
}

// The control's value as the cycle leaves it, straight into the service.
TEST_F(ModelSounds, ControlPercentRoundsUpOnlyPositiveValuesPastHalf)
{
    SoundOfControl& s = m.ctrlSound[0];
    s.control = proportionalControl(1);
    s.kind = 2;
    struct Case {
        int16_t value;
        int8_t percent;
    } cases[] = {{1020, 25}, {1021, 26}, {-1021, -25}, {-1039, -25}, {4000, 100}};
    // 4000 is 100 %, so 40 steps make one percent. 1020 is exactly 25.5 and stays 25, while 1021
    // goes up to 26; -1039 is -25.975 and is simply cut to -25.
    for (const Case& c : cases) {
        s.lastPosition = 127;
        setControl(1, c.value);
        m.updateSoundOfControl(nullptr);
        EXPECT_EQ(s.lastPosition, c.percent) << c.value;
    }
}

TEST_F(ModelSounds, FlightModeSoundFollowsTheSwitchAndTheMode)
{
    m.fmAnnounceSwitch = controlSwitch(0, 4000);
    control(0, -4000);
    tick();
    EXPECT_EQ(m.flightModeSoundLast, m.actualFlightMode);
    control(0, 4000);
    tick();
    // The high bit holds the switch state beside the mode number, so a change of either one
    // changes the stored value.
    EXPECT_EQ(m.flightModeSoundLast, 0x80 | m.actualFlightMode);
    control(0, -4000);
    tick();
    EXPECT_EQ(m.flightModeSoundLast, m.actualFlightMode);
}

TEST_F(ModelSounds, DueFlightModeSoundLeavesTheModesFileInTheSoundRecord)
{
    FlightMode* mode = m.getFlightMode(m.actualFlightMode);
    ASSERT_NE(mode, nullptr);
    std::strcpy(mode->audio, "normal.wav");
    m.fmAnnounceSwitch = controlSwitch(0, 4000);
    control(0, -4000);
    tick();
    // The first tick replaces the fresh model's mark with the mode, which is itself a change, so
    // the record is cleared before the quiet case is checked.
    SoundRecord::clear();
    tick();
    EXPECT_EQ(SoundRecord::size(), 0u);  // nothing changed: nothing due
    control(0, 4000);
    tick();
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_EQ(SoundRecord::at(0).kind, SOUNDREC_FILE);
    EXPECT_STREQ(SoundRecord::at(0).text, "normal.wav");
}

TEST_F(ModelSounds, AudioPlayerSwitchesSetRequestsOnlyWithAFolder)
{
    m.audio.next = controlSwitch(0, 4000);
    m.audio.prev = controlSwitch(1, 4000);
    m.audio.flags = 0;
    control(0, 4000);
    tick();
    EXPECT_EQ(m.audio.flags, 0);
    m.audio.path = "Music";
    // The switch has stayed on since before the folder was set, and the request still comes with
    // the next cycle.
    tick();
    EXPECT_EQ(m.audio.flags, AUDIO_NEXT_REQUEST);
    control(0, -4000);
    control(1, 4000);
    tick();
    // The compare covers all the flags, so the request for the next track must be gone as well.
    EXPECT_EQ(m.audio.flags, AUDIO_PREV_REQUEST);
}

TEST_F(ModelSounds, EventSoundListHoldsForty)
{
    while (m.eventSounds.count < 40)
        ASSERT_EQ(m.addEventSound(), 0);
    EXPECT_EQ(m.addEventSound(), 1);
    // Index 40 is one past the end, and deleting there changes nothing.
    m.deleteEventSound(40);
    EXPECT_EQ(m.eventSounds.count, 40u);
    m.deleteEventSound(0);
    EXPECT_EQ(m.eventSounds.count, 39u);
    EXPECT_EQ(m.getEventSound(39), nullptr);
}

// ---- voice output

class VoiceOutput : public ModelSounds {
protected:
    void SetUp() override
    {
        // Must run first, because it replaces the model and would discard the voice settings made
        // below.
        ModelSounds::SetUp();
        loadDigitVoice();
        m.voice.trigSwitch = controlSwitch(2, 4000);
        m.voice.timeout = 0;
        // One cycle with the switch off makes the later trigger a change from off to on.
        control(2, -4000);
        tick();
        SoundRecord::clear();
    }
    // Leaves the switch on. To trigger again, a test must first turn control 2 off and run a
    // cycle.
    void trigger()
    {
        control(2, 4000);
        tick();
    }
};

TEST_F(VoiceOutput, TriggerAnnouncesByPriorityOneItemPerCycle)
{
    // Flag 0x08 puts a sensor into the sequence that a trigger starts.
    sensor(1, 11, 0).flags |= 0x08;
    sensor(2, 22, 0).flags |= 0x08;
    sensor(3, 33, 0).flags |= 0x08;
    sensor(4, 44, 0).flags |= 0x08;
    m.telemDetect.data[0].priority = 2;
    m.telemDetect.data[1].priority = 0;
    m.telemDetect.data[2].priority = 2;
    m.telemDetect.data[3].priority = 2;
    m.telemDetect.data[3].age = 255;  // no fresh value
    trigger();
    tick();
    tick();
    tick();
    // The higher priority goes first and equal ones keep the list order, so both sensors of
    // priority 2 come before the one of priority 0. The fourth is left out for its age.
    EXPECT_EQ(spoken(), (std::vector<int32_t>{11, 33, 22}));
    EXPECT_EQ(m.voice.currentParam, 0);
}

TEST_F(VoiceOutput, BuiltInItemsComeFirstAtEqualPriority)
{
    sensor(1, 11, 0).flags |= 0x08;
    m.telemDetect.data[0].priority = 1;
    m.voice.builtinMarks = 0x01 | 1 << 2 | 0x10;  // receiver voltage and A1 "Trig", priority 1
    m.voice.builtinPriorities = 1;
    rxVoltage1 = 480;
    // Four cycles without a trigger must add nothing; anything spoken here would push the count
    // past three.
    for (int i = 0; i < 4; i++)
        tick();
    trigger();
    for (int i = 0; i < 3; i++)
        tick();
    const std::vector<int32_t> said = spoken();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], 480);
    EXPECT_EQ(said[2], 11);
}

// A2 is the signal the receiver receives, as a bar level, whatever the link quality.
TEST_F(VoiceOutput, A2SpeaksTheReceiversSignalLevel)
{
    m.voice.builtinMarks = 0x40;  // A2 "Trig"
    // Full link quality in each case, so the differing levels can only come from the received
    // signal.
    txPercent1 = 100;
    const struct {
        int8_t raw;
        int32_t level;
    } cases[] = {{20, 6}, {1, 0}, {-5, 0}, {40, 9}};
    for (const auto& c : cases) {
        rxRecvIntensity = c.raw;
        control(2, -4000);
        tick();
        SoundRecord::clear();
        trigger();
        tick();
        EXPECT_EQ(spoken(), std::vector<int32_t>{c.level}) << int(c.raw);
    }
}

TEST_F(VoiceOutput, PeriodicItemsRepeatTimeoutSecondsAfterEachSequence)
{
    m.voice.builtinMarks = 0x02;  // the receiver voltage "Rep"
    m.voice.timeout = 10;
    rxVoltage1 = 490;
    // 99 ticks of 100 ms are 9.9 seconds; the hundredth completes the ten.
    for (int i = 0; i < 99; i++)
        tick(100);
    EXPECT_TRUE(spoken().empty());
    tick(100);
    EXPECT_EQ(spoken(), std::vector<int32_t>{490});
    EXPECT_EQ(m.voice.repeatCounter, 0);
    for (int i = 0; i < 99; i++)
        tick(100);
    EXPECT_EQ(spoken().size(), 1u);
    tick(100);
    // The second round is given one tick more than the first, because counting starts again only
    // after the sequence has ended.
    tick(100);
    EXPECT_EQ(spoken().size(), 2u);
}

TEST_F(VoiceOutput, WithoutRepMarksTheCounterStaysZero)
{
    sensor(1, 11, 0).flags |= 0x08;
    // A timeout alone starts nothing: the sensor is marked for the trigger, not for repeating.
    m.voice.timeout = 10;
    for (int i = 0; i < 5; i++)
        tick(100);
    EXPECT_EQ(m.voice.repeatCounter, 0);
}

TEST_F(VoiceOutput, TimerSwitchGoesBeforeATriggerInTheSameCycle)
{
    Timer t;
    t.id = 3;
    t.time = 7250;
    ASSERT_EQ(m.timers.append(t), 0);
    sensor(1, 11, 0).flags |= 0x08;
    m.voice.timerId = 3;
    m.voice.timerSwitch = controlSwitch(3, 4000);
    control(3, -4000);
    tick();
    // Both positions are set before a single cycle reads them. Two control() calls would switch
    // them on in different cycles and hide the order under test.
    setHostPosition(3, 4000);
    setHostPosition(2, 4000);
    tick(0);  // read by the cycle
    tick();
    EXPECT_EQ(spoken(), std::vector<int32_t>{72});  // 7.2 s, one decimal
    tick();
    EXPECT_EQ(spoken(), (std::vector<int32_t>{72, 11}));
}

TEST_F(VoiceOutput, TimeIsSpokenInHoursMinutesAndSeconds)
{
    struct Case {
        int32_t ms;
        std::vector<int32_t> values;
    } cases[] = {
        {7250, {72}},
        {3605000, {1, 5}},
        {125000, {2, 5}},
    };
    Timer t;
    t.id = 4;
    ASSERT_EQ(m.timers.append(t), 0);
    ASSERT_EQ(m.addVoiceTelemetry(), 0);
    VoiceTelemetry& v = m.telemVoice.data[0];
    v.deviceId = 4;
    v.flags = 1 | 1 << VOICE_ITEM_KIND_SHIFT;  // a timer
    v.sw = controlSwitch(4, 4000);
    // Below a minute the time is spoken in tenths, so 7250 ms gives 72. 3605000 ms is 1 hour and 5
    // seconds, and the zero minutes are left out.
    for (const Case& c : cases) {
        m.timers.data[m.timers.count - 1].time = c.ms;
        control(4, -4000);
        tick();
        SoundRecord::clear();
        control(4, 4000);
        tick();
        EXPECT_EQ(spoken(), c.values) << c.ms;
    }
}

// A time-of-day sensor sends its time as bytes: hours, minutes, seconds from the third byte down.
TEST_F(VoiceOutput, TimeOfDaySensorIsSpokenFromItsBytes)
{
    const struct {
        int32_t value;
        std::vector<int32_t> values;
    } cases[] = {
        {12 << 16 | 34 << 8 | 56, {12, 34, 56}},
        {1 << 8 | 5, {1, 5}},
        {0xE0 << 16 | 23 << 16 | 59 << 8 | 1, {23, 59, 1}},  // the hours' spare bits ignored
    };
    Telemetry& t = sensor(1, 0, 0, "Clock", "");
    t.flags |= 0x08;
    // With this type the value is read as packed bytes rather than as one number.
    t.dataType = 5;
    for (const auto& c : cases) {
        t.value = c.value;
        control(2, -4000);
        tick();
        SoundRecord::clear();
        trigger();
        tick();
        EXPECT_EQ(spoken(), c.values) << std::hex << c.value;
    }
}

TEST_F(VoiceOutput, VoiceItemIsAnnouncedOncePerOnPhaseOfItsSwitch)
{
    control(4, 4000);
    ASSERT_EQ(m.addVoiceTelemetry(), 0);
    VoiceTelemetry& v = m.telemVoice.data[0];
    v.deviceId = 4;  // receiver 1 voltage in 0.1 V
    v.sw = controlSwitch(4, 4000);
    rxVoltage1 = 512;
    tick();  // loaded as announced: waits for the switch to go off once
    EXPECT_TRUE(spoken().empty());
    control(4, -4000);
    tick();
    control(4, 4000);
    for (int i = 0; i < 5; i++)
        tick();
    // 5.12 V in tenths is 51, and five cycles with the switch on speak it once.
    EXPECT_EQ(spoken(), std::vector<int32_t>{51});
    control(4, -4000);
    tick();
    control(4, 4000);
    tick();
    EXPECT_EQ(spoken(), (std::vector<int32_t>{51, 51}));
}

TEST_F(VoiceOutput, VoiceItemListHoldsTenAndStaysIdleWithoutVoiceData)
{
    while (m.telemVoice.count < 10)
        ASSERT_EQ(m.addVoiceTelemetry(), 0);
    EXPECT_EQ(m.addVoiceTelemetry(), 1);
    m.deleteVoiceTelemetry(10);
    EXPECT_EQ(m.telemVoice.count, 10u);
    EXPECT_EQ(m.getVoiceTelemetry(-1), nullptr);

    // The sensor is marked and the trigger comes, but without loaded rules nothing is announced.
    globalVoice.loaded = 0;
    sensor(1, 11, 0).flags |= 0x08;
    trigger();
    tick();
    EXPECT_TRUE(spoken().empty());
}

}  // namespace

// A control announced by voice speaks its file and position once it has rested, not while it moves.
TEST_F(VoiceOutput, RestingControlSpeaksItsFileAndPositionOnce)
{
    SoundOfControl& s = m.ctrlSound[0];
    s.control = proportionalControl(1);
    s.kind = 2;
    std::strcpy(s.file, "flaps.wav");
    control(1, 1000);
    s.lastPosition = 127;
    tick();
    control(1, 1200);  // 30 %: moved, the rest starts
    tick();
    ASSERT_EQ(s.restCounter, 0);
    // The bound of 60 ends the loop even if the control never comes to rest; the check after it
    // then fails.
    for (int i = 0; i < 60 && s.restCounter < 30; i++) {
        EXPECT_EQ(SoundRecord::size(), 0u) << "rest " << int(s.restCounter);
        tick();
    }
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_EQ(SoundRecord::at(0).kind, SOUNDREC_VOICE);
    // rfind with position 0 tests only the start of the text, so the control's file must come
    // before the number.
    EXPECT_EQ(std::string(SoundRecord::at(0).text).rfind("flaps.wav ", 0), 0u) << SoundRecord::at(0).text;
    EXPECT_EQ(spoken(), std::vector<int32_t>{30});
    // Staying at rest does not speak again; the count has to start over with a new movement.
    for (int i = 0; i < 10; i++)
        tick();
    EXPECT_EQ(SoundRecord::size(), 1u);
}

}  // namespace test_model_sounds
