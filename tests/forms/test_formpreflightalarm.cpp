// The pre-flight alarm list in the harness: which alarms it lists and how a line reads, closing at
// once with nothing to show or once the last alarm passed, and F3 with "Really delete?" answered
// No (nothing changes) and Yes (every alarm passed, the list closed).

#include "audio/formpreflightalarm.h"
#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include "../model/telemetrytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace test_formpreflightalarm {

using formharness::Harness;

namespace {

// Every record and alarm the helpers make carries this sensor id, so the two match by parameter
// alone, and a parameter without a record, such as 9, stands for a missing sensor.
constexpr uint32_t SENSOR = 0x00120021;

class Preflight : public ::testing::Test {
protected:
    telemetrytest::TelemetryGuard telemetryGuard;
    Harness h;
    Model& m = config.model;

    void SetUp() override
    {
        // m refers to config.model, so the assignment replaces the very model the form reads.
        Model fresh(24);  // with the receiver alarm as alarm 0
        m = fresh;
    }
    void TearDown() override
    {
        h.closeAll();
        m.init(true);
    }
    // Appends one telemetry record; value is an integer scaled by decimals, so 41 with 1 reads 4.1
    // and 380 with 2 reads 3.80.
    void sensor(uint8_t param, int32_t value, uint8_t decimals)
    {
        Telemetry t(SENSOR, param);
        t.flags |= 0x02;
        t.value = value;
        t.decimals = decimals;
        std::strcpy(t.label, "Cell");
        std::strcpy(t.unit, "V");
        ASSERT_EQ(m.telemDetect.append(t), 0);
        m.telemDetect.sort();
    }
    // The threshold is scaled as in sensor(). The reference returned is to the model's own
    // element, not to the local a, so a caller can still change the alarm after it is stored.
    // Without ALARM_VAR_GREATER in the settings the condition reads "<".
    AlarmSound& alarm(uint8_t param, int32_t threshold, uint8_t decimals, uint8_t state)
    {
        AlarmSound a;
        a.sensorId = SENSOR;
        a.sensorParam = param;
        a.state = state;
        a.settings = ALARM_TYPE_TERMINAL;
        a.threshold = threshold;
        a.decimals = decimals;
        EXPECT_EQ(m.addAlarmSound(a), 0);
        return m.alarms.data[m.alarms.count - 1];
    }
    static std::vector<std::string> lines(const FormPreflightAlarm& f)
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < f.shownLines().count; i++)
            out.push_back(f.shownLines().data[i]->text);
        return out;
    }
};

}  // namespace

TEST_F(Preflight, ListsPendingAlarmsWithTheirConditionAndValue)
{
    m.alarms.data[0].state |= ALARM_PREFLIGHT;  // the receiver alarm: no record, never listed
    sensor(1, 41, 1);
    sensor(2, 380, 2);
    alarm(1, 35, 1, ALARM_PREFLIGHT);  // disabled, still listed
    alarm(2, 420, 2, ALARM_ACTIVE | ALARM_PREFLIGHT).settings |= ALARM_VAR_GREATER;
    alarm(2, 300, 2, ALARM_ACTIVE | ALARM_PREFLIGHT | ALARM_PREFLIGHT_MET);  // passed
    alarm(1, 35, 1, ALARM_ACTIVE);                                           // not a pre-flight alarm
    alarm(9, 35, 1, ALARM_ACTIVE | ALARM_PREFLIGHT);                         // its sensor is not in the model
    std::vector<std::string> shown;
    QImage frame;
    // The texts and the frame are copied while the list is on top and compared after the run. A
    // failing ASSERT leaves just the lambda, and the empty shown then fails the comparison below.
    playAndProbe(h, new FormPreflightAlarm(), "", [&] {
        auto* f = dynamic_cast<FormPreflightAlarm*>(Harness::top());
        ASSERT_NE(f, nullptr);
        shown = lines(*f);
        frame = h.frame();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"Alarm: Cell < 3.5V  (4.1)", "Alarm: Cell > 4.20V  (3.80)"}));
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_ALARMS));
    EXPECT_TRUE(screentext::showsText(frame, "Alarm: Cell < 3.5V  (4.1)", screentext::FORM_BODY));
    h.saveFrame("preflight_alarms");
}

TEST_F(Preflight, ClosesAtOnceWithNothingToShowAndOnceTheLastAlarmPassed)
{
    alarm(9, 35, 1, ALARM_ACTIVE | ALARM_PREFLIGHT);  // the only one, without its sensor
    h.run(new FormPreflightAlarm(), 5);
    EXPECT_EQ(Harness::top(), nullptr);

    sensor(1, 41, 1);
    AlarmSound& a = alarm(1, 35, 1, ALARM_ACTIVE | ALARM_PREFLIGHT);
    bool openBefore = false;
    h.onPause = [&] {
        // Open at 300 ms, passed at 320 ms: without this look, a list that closed at once would
        // satisfy the check at the end as well.
        if (h.now() == 300)
            openBefore = dynamic_cast<FormPreflightAlarm*>(Harness::top()) != nullptr;
        if (h.now() == 320)
            a.state |= ALARM_PREFLIGHT_MET;  // the model saw the value leave the condition
    };
    h.run(new FormPreflightAlarm(), 100);
    // The lambda refers to locals of this test and the harness outlives them, so it must not be
    // called during the teardown.
    h.onPause = nullptr;
    EXPECT_TRUE(openBefore);
    EXPECT_EQ(Harness::top(), nullptr);  // closed by its next refresh
}

TEST_F(Preflight, DeleteAsksAndOnlyYesPassesEveryAlarm)
{
    sensor(1, 41, 1);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // Unmarks the receiver alarm for this round, since Yes has to pass it too although the
        // list leaves it out.
        m.alarms.data[0].state &= static_cast<uint8_t>(~ALARM_PREFLIGHT_MET);
        AlarmSound& a = alarm(1, 35, 1, ALARM_ACTIVE | ALARM_PREFLIGHT);
        const uint32_t base = h.now();
        bool asked = false, openAfter = false;
        QImage question;
        h.onPause = [&] {
            if (auto* q = dynamic_cast<FormYesNo*>(Harness::top())) {
                asked = asked || q->question == Locale::get(MSG_REALLY_DELETE);
                if (question.isNull())
                    question = h.frame();
            }
            // 900 ms lies after the keys, which start at 200 ms, and before the run's 60 ticks of
            // 20 ms end at 1200 ms.
            if (h.now() == base + 900)
                openAfter = dynamic_cast<FormPreflightAlarm*>(Harness::top()) != nullptr;
        };
        schedule(h, yes ? "3 5" : "3 1", base + 200);
        h.run(new FormPreflightAlarm(), 60);
        h.onPause = nullptr;
        EXPECT_TRUE(asked);
        EXPECT_TRUE(screentext::showsText(question, MSG_REALLY_DELETE));
        EXPECT_EQ(openAfter, !yes);
        EXPECT_EQ((a.state & ALARM_PREFLIGHT_MET) != 0, yes);
        EXPECT_EQ((m.alarms.data[0].state & ALARM_PREFLIGHT_MET) != 0, yes);
        // After No the list is still open, so it is closed before its alarm is removed; the next
        // round adds its own again behind alarm 0.
        h.closeAll();
        m.alarms.removeLast();
    }
}

}  // namespace test_formpreflightalarm
