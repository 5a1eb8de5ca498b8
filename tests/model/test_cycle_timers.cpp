// Timers, the model time and the timer announcements per cycle.

#include "audio/soundrecord.h"
#include "cycletest.h"

namespace test_cycle_timers {

namespace {

// Three flight modes (ids 1, 2, 3) and three timers: one for all modes, one bound to mode 3,
// and one bound to the modes that show it, which only mode 2 does.
class TimerCycle : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        ASSERT_EQ(m.copyFlightMode(0), 0);
        ASSERT_EQ(m.copyFlightMode(0), 0);
        const int8_t bindings[3] = {0, 3, -1};
        for (int8_t b : bindings) {
            Timer t;
            t.modeBinding = b;
            ASSERT_EQ(m.addTimer(t), 0);
        }
        // addTimer shows every timer in every mode: keep the third only in mode 2.
        for (int mode : {0, 2}) {
            Vector<TimerTelemList>& items = m.flightModes[mode].displayedItems;
            ASSERT_EQ(items.count, 3);
            items.removeLast();
        }
        m.timers.data[1].resetSwitch = controlSwitch(10, 4000);
        m.runState = 4;
        timerButtonState = 1;
    }

    // updateTimers alone, inside the access, in the given flight mode.
    void tick(int mode, int dt = 20)
    {
        Model::startEditing();
        m.actualFlightMode = mode;
        m.updateTimers(dt);
        m.finishEditing(false);
    }
    int32_t time(int i) const { return m.timers.data[i].time; }
};

AudioItem announcement(int16_t seconds)
{
    AudioItem a;
    a.time = seconds;
    return a;
}

}  // namespace

TEST_F(TimerCycle, TimersCountInTheFlightModesTheyAreBoundTo)
{
    struct Case {
        int mode;  // index of the active flight mode
        int32_t times[3];
    };
    const Case cases[] = {
        {1, {20, 0, 20}},   // mode 2: not the one bound to mode 3
        {2, {40, 20, 20}},  // mode 3: not the one only mode 2 shows
        {0, {60, 20, 20}},  // mode 1 shows neither
    };
    for (const Case& c : cases) {
        tick(c.mode);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(time(i), c.times[i]) << "mode " << c.mode + 1 << ", timer " << i;
    }
    // A timer that does not run in this mode still serves its reset switch.
    config.control.items[10].value = 4000;
    tick(1);
    EXPECT_EQ(time(1), 0);
    EXPECT_EQ(time(0), 80);
    // Outside the model access nothing counts.
    m.updateTimers(20);
    EXPECT_EQ(time(0), 80);
}

TEST_F(TimerCycle, TimersAreHeldBeforeNormalOperation)
{
    m.runState = 3;
    tick(0);
    EXPECT_EQ(time(0), 0);
    EXPECT_EQ(m.modelTime, 0u);
}

TEST_F(TimerCycle, ModelTimeGrowsWhileTimersRunUpToItsCap)
{
    constexpr uint64_t CAP = 35999999999ull;
    struct Case {
        int32_t runState;
        int started;
        uint64_t before, after;
    };
    const Case cases[] = {
        {4, 1, 1000, 1020}, {4, 1, CAP - 10, CAP}, {4, 1, CAP, CAP}, {4, 0, 1000, 1000}, {3, 1, 1000, 1000},
    };
    for (const Case& c : cases) {
        m.runState = c.runState;
        timerButtonState = c.started;
        m.modelTime = c.before;
        tick(0);
        EXPECT_EQ(m.modelTime, c.after) << c.runState << " " << c.started << " " << c.before;
    }
}

TEST_F(CycleTest, AnnouncementsOnlyForKindsTheSoundProfilePlays)
{
    for (Vector<AudioItem>* list :
         {&config.timerListB1, &config.timerListB2, &config.timerListV, &config.timerListV2}) {
        list->clear();
        ASSERT_EQ(list->append(announcement(7)), 0);
    }
    Timer t;
    t.time = 7000;
    t.flags |= VIB_SOUND_ONLY << TIMER_VIB_SHIFT;
    ASSERT_EQ(m.addTimer(t), 0);
    Timer& timer = m.timers.data[0];
    struct Case {
        int32_t profile;
        uint8_t report;
        Vector<AudioItem>* list;  // the list expected to answer, or null
    };
    const Case cases[] = {
        {SOUND_QUIET, REPORT_BEEP1, nullptr},
        {SOUND_QUIET, REPORT_VOICE1, nullptr},
        {SOUND_BEEP, REPORT_BEEP1, &config.timerListB1},
        {SOUND_BEEP, REPORT_BEEP2, &config.timerListB2},
        {SOUND_BEEP, REPORT_VOICE1, nullptr},
        {SOUND_BEEP_VOICE, REPORT_BEEP2, &config.timerListB2},
        {SOUND_BEEP_VOICE, REPORT_VOICE2, &config.timerListV2},
        {SOUND_VOICE, REPORT_VOICE1, &config.timerListV},
        {SOUND_VOICE, REPORT_BEEP1, nullptr},
        {SOUND_VOICE, REPORT_NONE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.profile) + " " + std::to_string(c.report));
        config.soundProfile = c.profile;
        timer.type = static_cast<uint8_t>(c.report << TIMER_REPORT_SHIFT);
        timer.flags |= TIMER_SECOND_PASSED;
        VibrationReportType vib = VIB_ALL;
        Model::startEditing();
        AudioItem* item = m.getActualTimerSound(&vib);
        m.finishEditing(false);
        EXPECT_EQ(item, c.list ? &c.list->data[0] : nullptr);
        EXPECT_EQ(vib, c.list ? VIB_SOUND_ONLY : VIB_ALL);
        EXPECT_FALSE(timer.flags & TIMER_SECOND_PASSED);  // taken also when nothing plays
    }
    // Outside the access there is no announcement.
    timer.flags |= TIMER_SECOND_PASSED;
    EXPECT_EQ(m.getActualTimerSound(nullptr), nullptr);
}

TEST_F(CycleTest, AnnouncementKeysCountUpFromTheStartAndDownToTheDestination)
{
    config.soundProfile = SOUND_VOICE;
    config.timerListV.clear();
    for (int16_t key : {120, -60, -59})
        ASSERT_EQ(config.timerListV.append(announcement(key)), 0);
    Timer t;
    ASSERT_EQ(m.addTimer(t), 0);
    Timer& timer = m.timers.data[0];
    timer.type = REPORT_VOICE1 << TIMER_REPORT_SHIFT;
    struct Case {
        const char* name;
        int32_t initial, destination, time;
        int16_t key;  // the key of the item expected, 0 for none
    };
    const Case cases[] = {
        // A countdown from 5:00 to 0:00.
        {"3:00 left is 120 s elapsed", 300000, 0, 180000, 120},
        {"1:00 left", 300000, 0, 60000, -60},
        {"500 ms over a second do not round up", 300000, 0, 60500, -60},
        {"501 ms do", 300000, 0, 60501, 0},
        {"past the destination", 300000, 0, -1000, 0},
        // Counting up towards 5:00.
        {"1:00 before the destination", 0, 300000, 240000, -60},
        {"59.4 s before", 0, 300000, 240600, -59},
        {"59.6 s before", 0, 300000, 240400, -60},
        {"elapsed seconds truncate", 0, 300000, 119999, 0},
        {"a whole second elapsed", 0, 300000, 120000, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timer.initTime = c.initial;
        timer.destTime = c.destination;
        timer.time = c.time;
        timer.flags |= TIMER_SECOND_PASSED;
        Model::startEditing();
        AudioItem* item = m.getActualTimerSound(nullptr);
        m.finishEditing(false);
        if (c.key == 0) {
            EXPECT_EQ(item, nullptr);
        } else {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->time, c.key);
        }
    }
    // The first lookup sorted the list and marked it.
    EXPECT_TRUE(config.timerListV.flags & VECTOR_SORTED);
    EXPECT_EQ(config.timerListV.data[0].time, -60);
}

TEST_F(CycleTest, TheTickPlaysTheAnnouncementOfTheFirstTimerThatHasOne)
{
    config.soundProfile = SOUND_BEEP;
    config.timerListB1.clear();
    AudioItem beep = announcement(3);
    beep.type = AUDIO_TONE;
    beep.vib = 5;
    ASSERT_EQ(config.timerListB1.append(beep), 0);
    for (int i = 0; i < 2; i++) {
        Timer t;
        t.type = REPORT_BEEP1 << TIMER_REPORT_SHIFT;
        t.time = 3000 + i;
        t.flags |= TIMER_SECOND_PASSED | (i + 1) << TIMER_VIB_SHIFT;
        ASSERT_EQ(m.addTimer(t), 0);
    }
    // The first timer reports by sound only: the item's vibration stays off.
    cycle();
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_EQ(SoundRecord::at(0).kind, SOUNDREC_TONE);
    EXPECT_EQ(SoundRecord::at(0).vib, 0);
    // The second timer's second is still pending; the next tick plays it, with its vibration.
    SoundRecord::clear();
    cycle();
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_EQ(SoundRecord::at(0).vib, 5);
}

}  // namespace test_cycle_timers
