/*
 * Lists the model's alarms and leads to the forms that edit them. Component 0 is the link to the
 * Morse alarms, 1 a gap, and alarm i sits at FIRST_ALARM_ROW + i, so the focus alone tells which
 * alarm a key acts on. The rows are a snapshot of the model: adding, deleting and coming back from
 * an edit form lead to buildMenu, which drops the rows and makes them again with the focus near
 * where it was. checkButtons then sets the add and delete keys to match.
 */
#include "audio/formalarms.h"

#include "audio/formalarmedit.h"
#include "audio/formalarmmorse.h"
#include "gui/buttonbox.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"

#include <cstring>

namespace {

constexpr int MAX_ALARMS = 40;
constexpr short NUMBER_WIDTH = 38;
constexpr short CONDITION_WIDTH = 144;
constexpr short GAP_HEIGHT = 10;
constexpr uint8_t KIND_SENSOR = 2;
constexpr uint8_t KIND_VKM = 3;

// The link's text without the ">>" it ends with: the link draws its own arrow.
String linkText()
{
    const String& text = *Locale::get(MSG_MORSE_CODE_ALARMS_LINK);
    const char* arrow = std::strstr(text.text, ">>");
    // Without an arrow the whole text is kept. For "Morse >>" the arrow is at 6, and dropping the
    // space before it leaves the first 5 characters.
    int n = arrow ? static_cast<int>(arrow - text.text) : text.length;
    while (n > 0 && text.text[n - 1] == ' ')
        n--;
    String cut;
    for (int i = 0; i < n; i++)
        cut.append(text.text[i]);
    return cut;
}

// Label and condition of one alarm, as the list shows them.
void describe(Model& m, const AlarmSound& a, String& label, String& condition)
{
    // Told apart before the type bits are looked at, as it has its own wording. Its threshold has
    // two decimals, so 350 stands for 3.50.
    if (isRxVoltageAlarm(a)) {
        label.assign(Locale::get(MSG_VOLTAGE_RX)->text);
        condition.assign("X < ");
        condition.int2string(a.threshold, 2, 0, '.', false);
        condition.append(*Locale::get(MSG_VOLT));
        return;
    }
    const uint8_t kind = a.settings & ALARM_TYPE_MASK;
    // Other kinds leave both strings empty, so their row shows just the number and the state.
    if (kind != KIND_SENSOR && kind != KIND_VKM)
        return;
    const Telemetry t = m.getTelemetryById(a.sensorId, a.sensorParam);
    // With id and param both 0 there is no sensor to name: the label is an ellipsis and the
    // condition stays empty.
    if (t.id == 0 && t.param == 0) {
        label.assign(Locale::get(MSG_ELLIPSIS)->text);
        return;
    }
    // A sensor's texts come in the terminal set; a VKM value's are UTF-8 already.
    String unit;
    appendStringFromVandrel(unit, t.unit, t.textIsUtf8());
    appendStringFromVandrel(label, t.label, t.textIsUtf8());
    condition.assign(a.settings & ALARM_VAR_GREATER ? "X > " : "X <= ");
    condition.int2string(a.threshold, a.decimals, 0, '.', false);
    condition.append(unit);
}

}  // namespace

FormAlarms::FormAlarms()
{
    setSoftKeys({NO_KEY, iconKey(Images::Add), iconKey(Images::Delete), textKey(MSG_EDIT), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_ALARMS));
    onChange(this, &FormAlarms::frameIndexChanged);  // the focus moved
    buildMenu();
}

FormAlarms::~FormAlarms() = default;

void FormAlarms::buildMenu()
{
    // Read before clearComponents, while the old rows still give the position.
    const int remembered = focusedIndex;
    clearComponents();
    LinkSmall* link = new LinkSmall(linkText(), false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    link->flags |= LinkSmall::FLAG_ARROW;
    addComponent(link);
    addComponent(new Spacer(1, GAP_HEIGHT));
    Model& m = config.model;
    Model::startEditing();
    for (int i = 0; m.getAlarm(i); i++)
        addAlarmRow(i);
    m.finishEditing(false);
    const int last = componentCount() - 1;
    // Clamped to the new last row, then tried upwards until a component takes the focus. If
    // component 6 was the last and its alarm was deleted, the search starts at 5. This comes after
    // finishEditing because a focus change leads to checkButtons, which opens the model itself.
    for (int k = remembered < 0 ? 0 : (remembered < last ? remembered : last); k >= 0; k--)
        if (setFocus(true, k))
            break;
    checkButtons();
}

void FormAlarms::addAlarmRow(int index)
{
    Model& m = config.model;
    // buildMenu holds the model open during this call and has just found an alarm at this index;
    // the reference points into the model.
    const AlarmSound& a = *m.getAlarm(index);
    String number;
    number.int2string(index + 1, 0, 2, '.', false);
    String label, condition;
    describe(m, a, label, condition);
    Row* row = new Row();
    row->addComponent(new Label(number.text, false, 0, Font::getFont(UI_FONT_REGULAR)), NUMBER_WIDTH);
    Label* name = new Label(label.text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    name->focusFlags |= FOCUS_STRETCH;
    row->addComponent(name);
    row->addComponent(new Label(condition.text, false, 0, Font::getFont(UI_FONT_REGULAR)), CONDITION_WIDTH);
    Buttonbox* state
        = new Buttonbox(nullptr, (a.state & ALARM_ACTIVE) ? &Images::ConfirmSmall : &Images::RejectSmall,
                        Font::getFont(UI_FONT_REGULAR));
    state->disableFocus(true);
    row->addComponent(state);
    addComponent(row);
}

void FormAlarms::checkButtons()
{
    Model& m = config.model;
    Model::startEditing();
    const bool full = m.alarms.count >= MAX_ALARMS;
    m.finishEditing(false);
    softKey(F2).type = full ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    // The same bound as in deleteAlarm, so the key's look agrees with what it does.
    softKey(F3).type = focusedIndex <= FIRST_ALARM_ROW ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
}

void FormAlarms::frameIndexChanged(FormComponent*)
{
    checkButtons();
}

void FormAlarms::addAlarm()
{
    AlarmSound a;
    a.sensorId = 0;
    a.sensorParam = 0;
    // The shift binds before the or: 2 | 8 = 10.
    a.settings = KIND_SENSOR | 1 << 3;  // repeat on
    a.state = ALARM_RAISED;             // armed
    Model& m = config.model;
    Model::startEditing();
    // The count is tested first, so a list of 40 is not added to, and finishEditing reports a
    // change only if one was made.
    const bool added = m.alarms.count < MAX_ALARMS && m.addAlarmSound(a) == 0;
    // The new alarm is the last one: with 5 alarms its index is 4 and its row is component 6.
    const int index = static_cast<int>(m.alarms.count) - 1;
    m.finishEditing(added);
    if (!added)
        return;
    FormManager::instance()->addForm(new FormAlarmEdit(index), true);
    // addForm comes back once the edit form is closed, so the new row shows the alarm as it was
    // left there. The loop then looks for the focus from the bottom, where that row is.
    buildMenu();
    for (int k = componentCount() - 1; k >= 0; k--)
        if (setFocus(true, k))
            break;
}

void FormAlarms::deleteAlarm()
{
    const int k = focusedIndex;
    if (k <= FIRST_ALARM_ROW)
        return;  // the link, the gap and the receiver alarm stay
    Model& m = config.model;
    Model::startEditing();
    m.deleteAlarmSound(k - FIRST_ALARM_ROW);
    m.finishEditing(true);
    buildMenu();
}

void FormAlarms::openFocused()
{
    // The gap, or no focus at all, opens nothing and needs no rebuild.
    const int k = focusedIndex;
    if (k == 0)
        FormManager::instance()->addForm(new FormAlarmMorse(), true);
    else if (k >= FIRST_ALARM_ROW)
        FormManager::instance()->addForm(new FormAlarmEdit(k - FIRST_ALARM_ROW), true);
    else
        return;
    buildMenu();
}

bool FormAlarms::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_2:
        addAlarm();
        break;
    case KEY_3:
        deleteAlarm();
        break;
    case KEY_4:
    case KEY_ENTER:
        openFocused();
        break;
    case KEY_5:
    case KEY_ESC:
        removeForm();
        break;
    default:
        return false;
    }
    checkButtons();
    return true;
}
