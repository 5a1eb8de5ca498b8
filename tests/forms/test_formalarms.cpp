// The alarm list and the alarm editor in the harness: the rows by kind of alarm, F2/F3/F4 and the
// soft-key states, the receiver alarm's own editor, what disabling hides, the throttle-idle
// question, the repeat cycle, a new sensor's decimals, and the fields an edit leaves alone (the
// receiver alarm's file, a missing sensor's threshold, both in the saved model).

#include "audio/formalarmedit.h"
#include "audio/formalarms.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/telemetryselectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include "../model/telemetrytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace test_formalarms {

using formharness::Harness;

namespace {

// One sensor id serves both the detected values and the alarms of these tests; the parameter
// number tells its values apart.
constexpr uint32_t SENSOR = 0x00120021;

// Fixture around the global model that the forms edit. Alarm 0 is already there after SetUp, so
// the first alarm() call lands at index 1, which is also the index to pass to FormAlarmEdit.
class Alarms : public ::testing::Test {
protected:
    telemetrytest::TelemetryGuard telemetryGuard;
    Harness h;
    Model& m = config.model;

    void SetUp() override
    {
        Model fresh(24);  // with the receiver alarm as alarm 0
        m = fresh;
    }
    void TearDown() override
    {
        // Forms go first, so that none is still open over the model while it is initialised again.
        h.closeAll();
        m.init(true);
    }
    // Registers a detected telemetry value. The value is a scaled integer: 400 reads 4.00 with two
    // decimals and 40.0 with one. Sorting may move entries, so callers must not take the order of
    // their calls for the order in the sensor box. A failed append ends only this helper, not the
    // calling test.
    void sensor(uint8_t param, uint8_t decimals, const char* label, const char* unit)
    {
        Telemetry t(SENSOR, param);
        t.flags |= 0x02;
        t.value = 400;
        t.decimals = decimals;
        t.age = 0;
        t.dataType = 1;
        std::strcpy(t.label, label);
        std::strcpy(t.unit, unit);
        ASSERT_EQ(m.telemDetect.append(t), 0);
        m.telemDetect.sort();
    }
    // Appends an active alarm and returns the stored element rather than the local copy, so a
    // caller can still change its state or settings. The threshold is scaled like a sensor value:
    // 350 with two decimals is shown as 3.50.
    AlarmSound& alarm(uint32_t id, uint8_t param, int32_t threshold, uint8_t decimals, bool greater)
    {
        AlarmSound a;
        a.sensorId = id;
        a.sensorParam = param;
        a.state |= ALARM_ACTIVE;
        // Type and comparison share this byte. Without ALARM_VAR_GREATER the list shows "<=" for
        // such an alarm, with it ">".
        a.settings = static_cast<uint8_t>(ALARM_TYPE_TERMINAL | (greater ? ALARM_VAR_GREATER : 0));
        a.threshold = threshold;
        a.decimals = decimals;
        EXPECT_EQ(m.addAlarmSound(a), 0);
        return m.alarms.data[m.alarms.count - 1];
    }
    static std::string labelText(Form& f, int component, int child)
    {
        auto* row = static_cast<Row*>(f.getComponent(component));
        auto* label = dynamic_cast<Label*>(row->children[child]);
        // A child that is not a label gives "?", so a changed row layout fails the text comparison
        // instead of dereferencing null.
        return label ? label->text.text : "?";
    }
    // Stands in for a key press by marking the button and calling the handler directly. The repeat
    // row has a handler of its own; the other rows used here share enabledChanged, which gets the
    // button as its argument.
    static void press(FormAlarmEdit& f, int row)
    {
        Buttonbox* b = f.button(row);
        b->checked = 1;
        if (row == FormAlarmEdit::ROW_REPEAT)
            f.alrmRepeatChanged(b);
        else
            f.enabledChanged(b);
    }
};

}  // namespace

TEST_F(Alarms, RowsShowEachKindOfAlarm)
{
    sensor(1, 2, "Cell", "V");
    alarm(SENSOR, 1, 350, 2, false);
    alarm(SENSOR, 1, 41, 1, true);
    alarm(SENSOR, 7, 10, 0, false).state &= static_cast<uint8_t>(~ALARM_ACTIVE);  // not in the model
    struct Row {
        const char* number;
        const char* label;
        const char* condition;
        const Image* state;
    } rows[] = {
        {" 1", "Voltage Rx", "X < 4.50V", &Images::ConfirmSmall},
        {" 2", "Cell", "X <= 3.50V", &Images::ConfirmSmall},
        {" 3", "Cell", "X > 4.1V", &Images::ConfirmSmall},
        {" 4", "...", "", &Images::RejectSmall},
    };
    QImage frame;
    int f3OnReceiver = -1, f3OnSecond = -1;
    playAndProbe(h, new FormAlarms(), "", [&] {
        auto* f = static_cast<FormAlarms*>(Harness::top());
        // Two components precede the alarm rows, so alarm i is component 2 + i: here the receiver
        // alarm and the three added above.
        ASSERT_EQ(f->componentCount(), 2 + 4);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(labelText(*f, 2 + i, 0), rows[i].number);
            EXPECT_EQ(labelText(*f, 2 + i, 1), rows[i].label);
            EXPECT_EQ(labelText(*f, 2 + i, 2), rows[i].condition);
            auto* r = static_cast<::Row*>(f->getComponent(2 + i));
            EXPECT_EQ(static_cast<Buttonbox*>(r->children[3])->image, rows[i].state);
        }
        // The state of F3 depends on the focused row, and checkButtons() brings it up to date
        // after the focus was moved by code. Component 2 is the receiver alarm, which cannot be
        // deleted, so F3 is dimmed there; component 3 is an ordinary alarm.
        f->setFocus(true, 2);
        f->checkButtons();
        f3OnReceiver = f->softKey(Form::F3).type;
        f->setFocus(true, 3);
        f->checkButtons();
        f3OnSecond = f->softKey(Form::F3).type;
        f->setFocus(true, 2);
        // The focus was moved outside key handling, so the screen is drawn again before the frame
        // is taken.
        h.manager().redraw();
        frame = h.frame();
    });
    EXPECT_EQ(f3OnReceiver, SOFTKEY_IMAGE);
    EXPECT_EQ(f3OnSecond, SOFTKEY_ICON_ALT);
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_ALARMS));
    EXPECT_TRUE(screentext::showsText(frame, "Voltage Rx", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "X < 4.50V", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "X <= 3.50V", screentext::FORM_BODY));
    h.saveFrame("alarms_list");
}

// A sensor's label and unit come in the terminal set, a VKM value's in UTF-8: both show "°C".
TEST_F(Alarms, RowsShowTerminalAndVkmTextsAlike)
{
    // The literal is split after the degree byte because C is a hexadecimal digit: "\xB0C" would
    // be read as a single escape. The same holds for the UTF-8 strings below.
    sensor(2, 1, "Temp\xB0",
           "\xB0"
           "C");
    telemetrytest::vkmSlot(m, 0, 1, 1, "Motor\xC2\xB0",
                           "\xC2\xB0"
                           "C");
    alarm(SENSOR, 2, 250, 1, true);
    // This assignment replaces the whole settings byte that alarm() filled, so the comparison flag
    // has to be given again along with the type.
    alarm(INNER_DEVICE_VKM, 1, 300, 1, true).settings = 3 | ALARM_VAR_GREATER;
    playAndProbe(h, new FormAlarms(), "", [&] {
        auto* f = static_cast<FormAlarms*>(Harness::top());
        ASSERT_EQ(f->componentCount(), 2 + 3);
        EXPECT_EQ(labelText(*f, 3, 1), "Temp\xC2\xB0");
        EXPECT_EQ(labelText(*f, 3, 2),
                  "X > 25.0\xC2\xB0"
                  "C");
        EXPECT_EQ(labelText(*f, 4, 1), "Motor\xC2\xB0");
        EXPECT_EQ(labelText(*f, 4, 2),
                  "X > 30.0\xC2\xB0"
                  "C");
    });
}

TEST_F(Alarms, AddOpensTheEditorAndDeleteSparesTheReceiverAlarm)
{
    bool editorOpened = false;
    int focusAfter = -1;
    uint16_t countAfterDelete = 0;
    // The probe samples between the groups of keys: 700 comes after F2 and F5 have added an alarm
    // and closed its editor, 1100 after the F3 at 800 and before the keys from 1200 on. The count
    // at 1100 therefore belongs to the first deletion alone, and the final count shows that the
    // last F3 removed nothing.
    h.onPause = [&] {
        if (dynamic_cast<FormAlarmEdit*>(Harness::top()))
            editorOpened = true;
        auto* list = dynamic_cast<FormAlarms*>(Harness::top());
        if (list && h.now() == 700)
            focusAfter = list->focusedIndex;
        if (list && h.now() == 1100)
            countAfterDelete = m.alarms.count;
    };
    // F2 adds and opens the editor, F5 closes it; F3 on the new last row deletes it; Up wraps to
    // the link, F3 there does nothing; Down twice to alarm 1, F3 there does nothing.
    schedule(h, "2 5", 200);
    schedule(h, "3", 800);
    schedule(h, "D D 3", 1200);
    h.run(new FormAlarms(), 90);
    // The callback captures locals by reference while the harness lives on into TearDown, so it
    // must not stay installed when the test body ends.
    h.onPause = nullptr;
    EXPECT_TRUE(editorOpened);
    EXPECT_EQ(focusAfter, 3);  // the new alarm's row, the last
    EXPECT_EQ(countAfterDelete, 1);
    EXPECT_EQ(m.alarms.count, 1);
    EXPECT_EQ(m.alarms.data[0].sensorParam, 1);  // the receiver alarm stays
}

TEST_F(Alarms, TheReceiverAlarmsEditorShowsOnlyWhatAppliesToIt)
{
    FormAlarmEdit f(0);
    EXPECT_EQ(f.sensorBox(), nullptr);
    EXPECT_FALSE(f.conditionBox()->isVisible());
    // With two decimals a step of 10 moves the threshold by 0.10 V.
    EXPECT_EQ(f.valueBox()->step, 10);
    EXPECT_EQ(f.valueBox()->decimals(), 2);
    ASSERT_NE(f.valueBox()->suffix, nullptr);
    EXPECT_STREQ(f.valueBox()->suffix->text, "V");
    // Indexed by the editor's row constants; a 0 marks a row that stays hidden for the receiver
    // alarm even while it is enabled.
    const bool visible[FormAlarmEdit::ROWS] = {1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1};
    for (int k = 0; k < FormAlarmEdit::ROWS; k++)
        EXPECT_EQ(f.getComponent(k)->isVisible(), visible[k]) << k;

    // Disabled, everything from the separator on hides; enabled again, the same rows come back.
    press(f, FormAlarmEdit::ROW_ENABLED);
    EXPECT_FALSE(m.alarms.data[0].state & ALARM_ACTIVE);
    for (int k = FormAlarmEdit::ROW_SEPARATOR; k < FormAlarmEdit::ROWS; k++)
        EXPECT_FALSE(f.getComponent(k)->isVisible()) << k;
    press(f, FormAlarmEdit::ROW_ENABLED);
    // Comparing with the same table again catches an editor that simply shows every row on
    // enabling, including those that do not apply to this alarm.
    for (int k = 0; k < FormAlarmEdit::ROWS; k++)
        EXPECT_EQ(f.getComponent(k)->isVisible(), visible[k]) << k;
}

TEST_F(Alarms, ThresholdEditKeepsTheReceiverAlarmsFileInTheSavedModel)
{
    std::strcpy(m.filename, "alarm.jsn");
    ASSERT_STREQ(m.alarms.data[0].file, "Low_U.wav");
    {
        FormAlarmEdit f(0);
        // 480 is 4.80 V, different from the 4.50 V the alarm starts with. The inner scope destroys
        // the editor before the model is saved.
        f.valueBox()->setValue(480, true);
    }
    EXPECT_EQ(m.alarms.data[0].threshold, 480);
    m.runState = 4;
    ASSERT_EQ(m.save(true), 0);
    // Loading into a separate model makes the checks read what was written to the file, not what
    // is still in memory.
    Model loaded(24);
    ASSERT_EQ(loaded.load("alarm.jsn", false), 0);
    EXPECT_STREQ(loaded.alarms.data[0].file, "Low_U.wav");
    EXPECT_EQ(loaded.alarms.data[0].threshold, 480);
}

TEST_F(Alarms, ThrottleIdleAsksAndRepeatCyclesThroughThreeTimes)
{
    alarm(SENSOR, 1, 350, 2, false);
    // "No" comes first: the alarm starts without the flag, so this pass shows that refusing leaves
    // it clear and the next that accepting sets it.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // The harness clock runs on from one pass to the next, so all times of a pass count from
        // here.
        const uint32_t base = h.now();
        bool asked = false;
        h.onPause = [&] {
            auto* f = dynamic_cast<FormAlarmEdit*>(Harness::top());
            // The call returns only after the question is answered, and this callback is entered
            // again meanwhile. The question is then the top form, so the cast to FormAlarmEdit
            // gives null and the button is not pressed twice.
            if (f && h.now() == base + 200)
                press(*f, FormAlarmEdit::ROW_THROTTLE);  // runs the question's own ticks
            if (auto* q = dynamic_cast<FormYesNo*>(Harness::top()))
                asked = asked || q->question == Locale::get(MSG_APPLY_CHANGES);
        };
        // F5 accepts the question and F1 refuses it; the F5 at base + 800 then closes the editor.
        schedule(h, yes ? "5" : "1", base + 400);
        schedule(h, "5", base + 800);
        h.run(new FormAlarmEdit(1), 60);
        h.onPause = nullptr;
        EXPECT_TRUE(asked);
        EXPECT_EQ((m.alarms.data[1].settings & ALARM_THRO_IDLE) != 0, yes);
        h.closeAll();
    }

    FormAlarmEdit f(1);
    // Clearing the field starts the cycle at 0, so three presses give 1, 2 and back to 0.
    m.alarms.data[1].settings &= static_cast<uint8_t>(~ALARM_REPEAT_MASK);
    const struct {
        int repeat;
        bool threeTimes;
        const Image* image;
    } steps[] = {{1, false, &Images::ConfirmSmall},
                 {2, true, &Images::ConfirmSmall},
                 {0, false, &Images::RejectSmall}};
    for (const auto& s : steps) {
        press(f, FormAlarmEdit::ROW_REPEAT);
        // The repeat field begins at bit 3, so state 2 is stored as 16. Only that state shows the
        // "three times" component.
        EXPECT_EQ((m.alarms.data[1].settings & ALARM_REPEAT_MASK) >> 3, s.repeat);
        EXPECT_EQ(f.threeTimes()->isVisible(), s.threeTimes);
        EXPECT_EQ(f.button(FormAlarmEdit::ROW_REPEAT)->image, s.image);
    }
}

TEST_F(Alarms, ANewSensorReadsTheKeptNumberWithItsDecimals)
{
    sensor(1, 2, "Cell", "V");
    sensor(2, 1, "Temp", "C");
    alarm(SENSOR, 1, 450, 2, false);
    std::strcpy(m.alarms.data[1].file, "mine.wav");  // not among the choices
    m.alarms.data[1].vibration = 3;
    FormAlarmEdit f(1);
    EXPECT_EQ(f.fileBox()->index, 0);  // shown as "..."
    EXPECT_EQ(f.vibrationBox()->selectedValue(), 3);
    // Entry 0 is "...", and the two detected values take entries 1 and 2 in sorted order. The
    // alarm watches "Cell", so whichever of the two is not selected must be "Temp".
    const int temp = f.sensorBox()->index == 1 ? 2 : 1;
    f.sensorBox()->setIndex(temp);
    f.selectedIndexChanged(f.sensorBox());
    const AlarmSound& a = m.alarms.data[1];
    EXPECT_EQ(a.sensorParam, 2);
    EXPECT_EQ(a.decimals, 1);
    EXPECT_EQ(a.threshold, 450);  // now 45.0
    EXPECT_EQ(f.valueBox()->decimals(), 1);
    EXPECT_STREQ(a.file, "mine.wav");  // the sensor choice leaves the file alone
    EXPECT_EQ(a.vibration, 3);
    f.fileBox()->setIndex(0);
    f.selectedIndexChanged(f.fileBox());  // "..." chosen: no file
    EXPECT_STREQ(a.file, "");
}

TEST_F(Alarms, EditsOfOtherFieldsKeepTheThresholdOfAMissingSensorInTheSavedModel)
{
    // The alarm watches a value the model has not detected: the editor shows "..." and 0.
    alarm(SENSOR, 3, 355, 1, true);
    std::strcpy(m.filename, "missing.jsn");
    {
        FormAlarmEdit f(1);
        ASSERT_EQ(f.sensorBox()->index, 0);
        EXPECT_EQ(f.valueBox()->value, 0);
        // Each handler but the threshold's runs once. One that wrote the whole form back would
        // replace the stored 355 (35.5) with the 0 on display, or lose the sensor. The file and
        // switch boxes are reported without any change for the same reason.
        f.vibrationBox()->setValue(3);
        f.selectedIndexChanged(f.vibrationBox());
        f.conditionBox()->setIndex(0);
        f.selectedIndexChanged(f.conditionBox());
        f.selectedIndexChanged(f.fileBox());
        f.selectedIndexChanged(f.switchBox());
    }
    m.runState = 4;
    ASSERT_EQ(m.save(true), 0);
    Model loaded(24);
    ASSERT_EQ(loaded.load("missing.jsn", false), 0);
    ASSERT_EQ(loaded.alarms.count, 2);
    const AlarmSound& a = loaded.alarms.data[1];
    EXPECT_EQ(a.sensorId, SENSOR);
    EXPECT_EQ(a.sensorParam, 3);
    EXPECT_EQ(a.threshold, 355);
    EXPECT_EQ(a.decimals, 1);
    EXPECT_EQ(a.vibration, 3);
    // Entry 0 of the condition box cleared the flag the alarm was created with, so the edits did
    // reach the file.
    EXPECT_FALSE(a.settings & ALARM_VAR_GREATER);

    // Its own edit still stores the number typed.
    FormAlarmEdit f(1);
    f.valueBox()->setValue(12, true);  // tells the editor itself
    EXPECT_EQ(m.alarms.data[1].threshold, 12);
}

}  // namespace test_formalarms
