// "Voice Output" and "Sensors & Variables" in the harness on virtual time: the timer choice and
// the lap row, an unknown timer, the repeat period over 120 s, the elapsed seconds on soft key 1,
// the fixed and per-value announcement options, and saved model files in which every edit
// changes only its own member.

#include <gtest/gtest.h>

#include "audio/formvoiceoutput.h"
#include "audio/formvoicesensors.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model_timer.h"
#include "runtime/globals.h"
#include "runtime/telemetry.h"
#include "screentext.h"
#include "soundformfiles.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test_formvoiceoutput {

using formharness::Harness;
using formharness::tap;

namespace {

// Timers 1 "Motor" (standard), 2 "Laps" (laps) and 3 "Free" (free-running).
void seedTimers()
{
    // The tests count on this order: ids 1, 2 and 3 stand for these entries, and in the timer box
    // they follow row 0, "...". A timer inserted before "Laps" would move id 2 off the lap timer
    // and break the lap row tests.
    const struct {
        const char* label;
        uint8_t type;
    } timers[] = {{"Motor", TIMER_STANDARD}, {"Laps", TIMER_LAPS}, {"Free", TIMER_FREE_RUNNING}};
    for (const auto& t : timers) {
        Timer timer;
        timer.label.assign(t.label);
        timer.type = t.type;
        config.model.addTimer(timer);
    }
}

// A label shorter than the field is filled up with zeros by strncpy. The defaults, data type 1
// without decimals, describe a value that gets its own row in the sensors form.
Telemetry record(uint32_t id, uint8_t param, const char* label, uint8_t dataType = 1, uint8_t decimals = 0)
{
    Telemetry t(id, param);
    std::strncpy(t.label, label, sizeof t.label - 1);
    t.dataType = dataType;
    t.decimals = decimals;
    return t;
}

void seedTelemetry()
{
    Model& m = config.model;
    // The order fixes the row numbers used further down: Speed is 0, Time 1 and Current 2, because
    // Position and Date get no row. Date and Time share data type 5 and differ in their decimals,
    // 1 against 0.
    m.telemDetect.append(record(0x1000, 0, "MSpeed", 1));  // a device's name entry
    m.telemDetect.append(record(0x1000, 1, "Speed"));
    m.telemDetect.append(record(0x1000, 2, "Position", 9));  // GPS
    m.telemDetect.append(record(0x1000, 3, "Date", 5, 1));   // a date
    m.telemDetect.append(record(0x1000, 4, "Time", 5, 0));   // a time of day
    m.telemDetect.append(record(0x2000, 0, "NoName", 0));    // a name entry of data type 0
    m.telemDetect.append(record(0x2000, 1, "Current"));
}

}  // namespace

// Opens the form on a stored id, then optionally makes a choice, and compares the lap row and the
// id at both stages. For "choose laps", id 1 opens at index 1 without the row; index 2 then brings
// the row and stores id 2.
TEST(FormVoiceOutput, TheTimerChoiceShowsTheLapRowOnlyForALapTimer)
{
    struct Case {
        const char* name;
        int16_t storedId;
        int choice;         // chosen after opening; -1 none
        int shownIndex;     // the timer box after opening
        bool lapRowBefore;  // usable right after opening
        bool lapRowAfter;
        int16_t idAfter;
    };
    const Case cases[] = {
        {"unknown id shows ... and becomes 0", 9, -1, 0, false, false, 0},
        {"standard timer", 1, -1, 1, false, false, 1},
        {"lap timer", 2, -1, 2, true, true, 2},
        {"choose laps", 1, 2, 1, false, true, 2},
        {"choose free-running", 2, 3, 2, true, false, 3},
        {"choose ...", 2, 0, 2, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        seedTimers();
        // Has to be set before the form is built, since the box index and the lap row are checked
        // straight after construction.
        config.model.voice.timerId = c.storedId;
        FormVoiceOutput form;
        EXPECT_EQ(form.timerBox->index, c.shownIndex);
        EXPECT_EQ(form.lapRow->isFocusable(), c.lapRowBefore);
        EXPECT_EQ(form.lapBox->isVisible(), c.lapRowBefore);
        // With -1 no callback runs, so in the first case it is the opening itself that turns the
        // unknown id 9 into 0.
        if (c.choice >= 0) {
            form.timerBox->setIndex(c.choice);
            form.selectedIndexChanged(form.timerBox);
        }
        EXPECT_EQ(form.lapRow->isFocusable(), c.lapRowAfter);
        EXPECT_EQ(form.lapLabel->isVisible(), c.lapRowAfter);
        EXPECT_EQ(config.model.voice.timerId, c.idAfter);
    }
}

// The drawn frame is examined at 200 ms, ahead of the key press at 300 that ends the run. The test
// sets no period, so "30s" is the value a fresh model brings along.
TEST(FormVoiceOutput, ALapTimerShowsReportPreviousLapOnScreen)
{
    Harness h;
    seedTimers();
    config.model.voice.timerId = 2;
    FormVoiceOutput* form = new FormVoiceOutput();
    bool shown = false;
    h.onPause = [&] {
        if (h.now() == 200) {
            h.saveFrame("voiceoutput_lap");
            const QImage frame = h.frame();
            shown = screentext::showsTitle(frame, MSG_VOICE_OUTPUT)
                && screentext::showsText(frame, MSG_VOICE_OUTPUT_REPORT_PREVIOUS_LAP)
                && screentext::showsRow(frame, MSG_TIMER, "Laps") && screentext::showsText(frame, "30s");
        }
    };
    tap(h, 300, {KEY_5});
    h.run(form, 50);
    EXPECT_TRUE(shown);
}

TEST(FormVoiceOutput, BothLinksShowTheirArrows)
{
    Harness h;
    seedTimers();
    // This form is not passed to the harness to run, so the test owns it and deletes it through
    // the pointer.
    std::unique_ptr<FormVoiceOutput> form(new FormVoiceOutput());
    const std::vector<LinkSmall*> links = formharness::widgetsOf<LinkSmall>(form.get());
    ASSERT_EQ(links.size(), 2u);
    for (LinkSmall* link : links) {
        SCOPED_TRACE(link->text.text);
        EXPECT_TRUE(link->flags & LinkSmall::FLAG_ARROW);
        EXPECT_EQ(std::string(link->text.text).find(">>"), std::string::npos);
    }
}

// The box can show at most 120, while the model holds 200. Editing another widget must not write
// the clipped 120 back; an edit of the period box itself does, so 200 becomes 120 in that case
// alone.
TEST(FormVoiceOutput, APeriodOver120IsKeptUntilThePeriodItselfIsEdited)
{
    struct Case {
        const char* name;
        int widget;  // 0 timer choice, 1 timer switch, 2 repeat switch, 3 trigger switch, 4 period
        uint8_t stored;
    };
    const Case cases[] = {
        {"timer choice", 0, 200},   {"timer switch", 1, 200}, {"repeat switch", 2, 200},
        {"trigger switch", 3, 200}, {"period", 4, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        seedTimers();
        config.model.voice.timeout = 200;
        // Taken before the form exists, so that a change made by merely opening it would show up
        // in the comparison as well.
        const auto before = soundformfiles::savedModel();
        FormVoiceOutput form;
        EXPECT_EQ(form.periodBox->value, 120);
        // This array and the member names below are both indexed by the case's widget number, so
        // the two must stay in the same order.
        FormComponent* widgets[] = {form.timerBox, form.timerSwitchBox, form.repeatSwitchBox,
                                    form.triggerSwitchBox, form.periodBox};
        const char* members[]
            = {"Voice/Timer-ID", "Voice/TimerSw", "Voice/RepeatSw", "Voice/TrigSw", "Voice/Timeout"};
        // The timer choice gets a new index and the three switch boxes get a switch function. The
        // period box, number 4, is left as it is: its callback alone must store the 120 it already
        // shows.
        if (c.widget == 0)
            form.timerBox->setIndex(1);
        else if (c.widget < 4)
            static_cast<Inputbox*>(widgets[c.widget])
                ->item.setSwitchFunc(8, config.control.items[8].id, 4000);
        form.selectedIndexChanged(widgets[c.widget]);
        EXPECT_EQ(config.model.voice.timeout, c.stored);
        const auto after = soundformfiles::savedModel();
        soundformfiles::expectOnlyChanged(before, after, {members[c.widget]});
    }
}

// The counter is in milliseconds and the key shows whole seconds. The lap toggle at 2600 must not
// reset it: after a restart there, the sample at 3300 would read 0 instead of 3. The edit at 5000
// must reset it, so 5400 gives 0 rather than 5.
TEST(FormVoiceOutput, SoftKey1CountsTheSecondsAndAnEditButNotTheLapToggleRestartsThem)
{
    Harness h;
    seedTimers();
    config.model.voice.timerId = 2;
    config.model.voice.repeatCounter = 0;
    FormVoiceOutput* form = new FormVoiceOutput();
    std::vector<std::string> texts;
    bool keyShown = false;
    h.onPause = [&] {
        // The announcer counts while the repeat switch is on; here the test counts for it.
        config.model.voice.repeatCounter += Harness::TICK_MS;
        const uint32_t t = h.now();
        // The samples are taken ahead of the actions in this callback and at other times than
        // theirs, so a text shows the effect of an earlier action, not of one made in the same
        // pause.
        if (t == 2500 || t == 3300 || t == 4900 || t == 5400)  // 200 ms after the second's start
            texts.push_back(form->secondsText.text);
        if (t == 2500) {
            h.saveFrame("voiceoutput_seconds");
            // A mismatch of 0 means the drawn key agrees with the expected text; the samples above
            // only read the string held by the form. Index 0 is soft key 1.
            keyShown = formharness::Harness::softKeyTextMismatch(h.frame(), 0, "  2", false) == 0;
        }
        if (t == 2600) {
            form->lapBox->parent->check(form->lapBox);  // toggle: no restart
        }
        // The test calls no callback here, so the final period of 40 also proves that setValue
        // with true passes the edit on to the form.
        if (t == 5000) {
            form->periodBox->setValue(40, true);  // an edit: restart
        }
    };
    tap(h, 6000, {KEY_5});
    h.run(form, 400);
    EXPECT_EQ(texts, (std::vector<std::string>{"  2", "  3", "  4", "  0"}));
    EXPECT_TRUE(keyShown);
    // The single toggle has switched the option on in the model, so the missing restart is not due
    // to a click that was lost.
    EXPECT_EQ(config.model.voice.timerPrev, 1);
    EXPECT_EQ(config.model.voice.timeout, 40);
}

// Compares the rows of the body with the value rows recorded in refs. With telemetry the body has
// 3 + 2 + 3 = 8 rows but refs has 3 entries, so an index into refs is not an index into the body.
TEST(FormVoiceSensors, FixedRowsAndTheModelsValuesWithoutGpsDatesOrEmptyHeadings)
{
    struct Case {
        const char* name;
        bool telemetry;
        int bodyRows;  // fixed rows, headings with their gaps, value rows
        int valueRows;
    };
    const Case cases[] = {
        {"no telemetry", false, 3, 0},
        // "MSpeed" heading (gap and row), Speed, Time, Current; no row for the GPS position, the
        // date, and the name entry of data type 0.
        {"telemetry", true, 3 + 2 + 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.telemetry)
            seedTelemetry();
        FormVoiceSensors* form = new FormVoiceSensors(&config.model);
        EXPECT_EQ(form->body->componentCount(), c.bodyRows);
        EXPECT_EQ(int(form->refs.count), c.valueRows);
        EXPECT_EQ(form->body->focusedIndex, 0);
        bool shown = false;
        h.onPause = [&] {
            if (h.now() == 200) {
                h.saveFrame(std::string("voicesensors_") + c.name);
                const QImage frame = h.frame();
                shown = screentext::showsTitle(frame, MSG_SENSORS_VARIABLES)
                    && screentext::showsText(frame, MSG_VOLTAGE_RX)
                    && screentext::showsText(frame, "Antenna 2")
                    && (!c.telemetry
                        || (screentext::showsText(frame, "MSpeed") && screentext::showsText(frame, "Current")
                            && !screentext::showsText(frame, "NoName")));
            }
        };
        tap(h, 300, {KEY_ESC});
        h.run(form, 50);
        EXPECT_TRUE(shown);
    }
}

// Works through the fixed rows and one telemetry row, checking the packed bytes after the steps
// and the saved model at the end. The expected bytes accumulate, so the order of the edits matters
// and a lost earlier bit fails a later check.
TEST(FormVoiceSensors, EachWidgetChangesOnlyItsOwnBitsAndTheSavedModelShowsThem)
{
    Harness h;
    seedTelemetry();
    // Both bytes start at zero so that the checks below can name whole values instead of masking
    // out single bits.
    config.model.voice.builtinMarks = 0;
    config.model.voice.builtinPriorities = 0;
    const auto before = soundformfiles::savedModel();
    FormVoiceSensors form(&config.model);
    const VoiceConfig& v = config.model.voice;
    // Receiver voltage: Repeat, then priority High; antenna 1 Trigger; antenna 2 priority Medium.
    form.fixedRepeat[0]->parent->check(form.fixedRepeat[0]);
    EXPECT_EQ(v.builtinMarks, 0x02);
    EXPECT_EQ(form.fixedRepeat[0]->image, &Images::ConfirmSmall);
    form.fixedPriority[0]->setIndex(2);  // as a choice leaves it, then its callback
    form.selectedIndexChanged(form.fixedPriority[0]);
    // Priority High is index 2 and lands two bits up in the marks byte: 2 << 2 = 0x08. The Repeat
    // bit 0x02 set before has to survive.
    EXPECT_EQ(v.builtinMarks, 0x02 | 0x08);
    form.fixedTrigger[1]->parent->check(form.fixedTrigger[1]);
    EXPECT_EQ(v.builtinMarks, 0x02 | 0x08 | 0x10);
    form.fixedPriority[2]->setIndex(1);
    form.selectedIndexChanged(form.fixedPriority[2]);
    // Antenna 2 keeps its priority in the other byte, where Medium, index 1, gives 1 << 2 = 0x04.
    EXPECT_EQ(v.builtinPriorities, 0x04);
    // "Current": Repeat, Trigger and priority Medium.
    const int row = 2;  // Speed, Time, Current
    // The repeat, trigger and priority boxes are parallel lists, so one row number picks the three
    // widgets of the same value.
    form.repeatBoxes.data[row]->parent->check(form.repeatBoxes.data[row]);
    form.triggerBoxes.data[row]->parent->check(form.triggerBoxes.data[row]);
    form.priorityBoxes.data[row]->setIndex(1);
    form.selectedIndexChanged(form.priorityBoxes.data[row]);
    const Telemetry* current = config.model.getTelemetryByIdPtr(0x2000, 1, nullptr);
    ASSERT_NE(current, nullptr);
    // The two clicks set one bit each, 0x08 and 0x10; comparing with the full 0x18 fails if either
    // is missing.
    EXPECT_EQ(current->flags & 0x18, 0x18);
    EXPECT_EQ(current->priority, 1);
    const auto after = soundformfiles::savedModel();
    // "U-Rx" as [Repeat, Trigger, Priority].
    EXPECT_EQ(after.value("Voice/U-Rx/0").toStdString(), "[1]");
    EXPECT_EQ(after.value("Voice/U-Rx/1").toStdString(), "[0]");
    EXPECT_EQ(after.value("Voice/U-Rx/2").toStdString(), "[2]");
    // A name here covers the entries below it, such as "Voice/U-Rx/0". "Telem-Detect" therefore
    // admits the whole list, which the loop that follows narrows to three fields.
    soundformfiles::expectOnlyChanged(before, after, {"Voice/U-Rx", "Voice/A1", "Voice/A2", "Telem-Detect"});
    // The values' own records changed only in "Rep", "Trig" and "Prio".
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (it.key().startsWith("Telem-Detect") && before.value(it.key()) != it.value()) {
            const QString leaf = it.key().section('/', -1);
            EXPECT_TRUE(leaf == "Rep" || leaf == "Trig" || leaf == "Prio") << it.key().toStdString();
        }
    }
}

// The widgets outlive the records they were built from. A click and a choice must then find no
// record and neither write to the fixed marks nor append a new one.
TEST(FormVoiceSensors, AVanishedRecordChangesNothing)
{
    Harness h;
    seedTelemetry();
    FormVoiceSensors form(&config.model);
    // Clearing must come after the form is built; otherwise there would be no row 0 to click.
    config.model.telemDetect.clear();
    const uint8_t marks = config.model.voice.builtinMarks;
    form.repeatBoxes.data[0]->parent->check(form.repeatBoxes.data[0]);
    form.priorityBoxes.data[0]->setIndex(2);
    form.selectedIndexChanged(form.priorityBoxes.data[0]);
    EXPECT_EQ(config.model.voice.builtinMarks, marks);
    EXPECT_EQ(config.model.telemDetect.count, 0);
}

}  // namespace test_formvoiceoutput
