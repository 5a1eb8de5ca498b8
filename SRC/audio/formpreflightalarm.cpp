/*
 * Lists the pending pre-flight alarms as ready-made text lines and refreshes them from a timer.
 * Each pass of timerCallback throws the old lines away, walks the model's alarms by index until
 * getAlarm returns null, and builds a line for each unchecked alarm whose sensor has a record.
 * printForm only draws what the last pass left. The constructor runs one pass itself, so the lines
 * exist before the first tick. dismissAll sets the bit that makes later passes skip an alarm.
 */
#include "audio/formpreflightalarm.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"

namespace {

constexpr int PANEL_RADIUS = 5;
constexpr int LEFT = 10;
constexpr int TOP = 15;
constexpr int LINE_FONT = 1;

// Label and unit of a sensor value come in the terminal set unless already converted.
void appendText(String& s, const char* text, const AlarmSound& a, const Telemetry& t)
{
    if ((a.settings & ALARM_TYPE_MASK) == ALARM_TYPE_TERMINAL)
        appendStringFromVandrel(s, text, t.textIsUtf8());
    else
        s.append(text);
}

// "Alarm: <label> < 3.5V  (4.1)"
String* alarmLine(const AlarmSound& a, const Telemetry& t)
{
    // The caller owns the returned string: timerCallback stores it in lines or deletes it.
    String* line = new String(String::MAX_LENGTH);
    line->append(*Locale::get(MSG_ALARM));
    line->append(": ");
    appendText(*line, t.label, a, t);
    line->append(a.settings & ALARM_VAR_GREATER ? " > " : " < ");
    // The threshold is a scaled integer: 35 with one decimal reads 3.5. Its decimals come from the
    // alarm, those of the current value from the sensor.
    line->int2string(a.threshold, a.decimals, 0, '.', false);
    appendText(*line, t.unit, a, t);
    line->append("  (");
    line->int2string(t.value, t.decimals, 0, '.', false);
    line->append(")");
    return line;
}

}  // namespace

FormPreflightAlarm::FormPreflightAlarm()
{
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Delete), NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_ALARMS));
    timerCallback();
}

FormPreflightAlarm::~FormPreflightAlarm()
{
    clearLines();
}

void FormPreflightAlarm::clearLines()
{
    // The vector holds bare pointers, so the strings are deleted before their entries are dropped.
    for (unsigned i = 0; i < lines.count; i++)
        delete lines.data[i];
    lines.clear();
}

bool FormPreflightAlarm::timerCallback()
{
    clearLines();
    Model& m = config.model;
    Model::startEditing();
    for (int i = 0;; i++) {
        const AlarmSound* a = m.getAlarm(i);
        if (!a)
            break;
        // The enabled bit is not looked at: a switched-off alarm still waits for its check.
        if (!(a->state & ALARM_PREFLIGHT) || (a->state & ALARM_PREFLIGHT_MET))
            continue;
        // Sensor id and parameter both zero name no sensor, so there is no value to look up.
        if (a->sensorId == 0 && a->sensorParam == 0)
            continue;
        const Telemetry t = m.getTelemetryById(a->sensorId, a->sensorParam);
        if (t.id == 0 && t.param == 0)
            continue;  // the watched value has no record (the receiver voltage has none)
        // A non-zero result of append means the line was not stored; it still belongs to this
        // loop, which frees it.
        String* line = alarmLine(*a, t);
        if (lines.append(line) != 0)
            delete line;
    }
    m.finishEditing(false);
    // Alarms left out for want of a sensor record do not count, so the form also closes when only
    // such alarms remain.
    if (lines.count == 0)
        removeForm();
    return true;
}

void FormPreflightAlarm::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    setColor(adapter, COLOR_TEXT);
    const Font_Enum font = Font::getFont(LINE_FONT);
    const int step = Font::getFontHeight(font);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // Line i stands i font heights below the top margin: with a height of 20, the third line is at
    // 15 + 2 * 20 = 55.
    for (unsigned i = 0; i < lines.count; i++)
        adapter->string(o.x + LEFT, o.y + TOP + static_cast<int>(i) * step, lines.data[i]->text, font);
}

// Every alarm counts as checked until the pre-flight state is reset.
void FormPreflightAlarm::dismissAll()
{
    Model& m = config.model;
    Model::startEditing();
    for (int i = 0;; i++) {
        AlarmSound* a = m.getAlarm(i);
        if (!a)
            break;
        a->state |= ALARM_PREFLIGHT_MET;
    }
    m.finishEditing(false);
}

bool FormPreflightAlarm::buttonClicked(ButtonCode code, int repeat)
{
    // The base class sees the key first, but its answer does not stop the handling of KEY_3 below.
    const bool handled = Form::buttonClicked(code, repeat);
    if (code == KEY_3) {
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE), nullptr, nullptr, 0, false, 0), true);
        // The answer is read straight after addForm, so the question must have been closed by
        // then; only 1 dismisses the alarms.
        if (manager->returnValue == 1) {
            dismissAll();
            removeForm();
        }
        return true;
    }
    // The close check stands first so that it runs even when the base class has handled the key.
    return closeOnKey5OrEsc(code) || handled;
}
