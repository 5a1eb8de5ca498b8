/*
 * Edits one alarm of the current model and writes changes into it as they are made. buildMenu
 * reads the alarm and creates the rows; the boxes then report to selectedIndexChanged, the on/off
 * buttons to enabledChanged and the repeat button to alrmRepeatChanged. These handlers fetch the
 * alarm anew between Model::startEditing and finishEditing, and write nothing when it is gone.
 * While `guard` is set they return at once, so widgets changed by the code itself do not write
 * back. checkValue fits the threshold box to the sensor, and the timer refreshes the live line
 * through updateValue.
 */
#include "audio/formalarmedit.h"

#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/telemetryselectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/sensors.h"
#include "model/telemetrylists.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"

#include <cstring>

namespace {

constexpr uint8_t SENSOR_LIST = TELLIST_SENSORS | TELLIST_VKM | TELLIST_EMPTY;  // 0x15
// Kinds as held in the low three bits of a list entry's flags and of an alarm's settings; the
// repeat field follows directly above them, hence the shift by 3.
constexpr uint8_t KIND_SENSOR = 2;
constexpr uint8_t KIND_VKM = 3;
constexpr int VALUE_LIMIT = 999000;
constexpr unsigned char VALUE_WIDTH = 3;
constexpr int RECEIVER_DECIMALS = 2;
constexpr int RECEIVER_STEP = 10;  // 0.10 V
constexpr uint8_t REPEAT_SHIFT = 3;
constexpr uint32_t SEPARATOR_BLACK = 0xFF000000;
constexpr uint8_t NO_DATA = 0xFF;  // Telemetry::age: nothing received yet
const char* const CONDITIONS[2] = {"X <= ", "X > "};

const Image* stateImage(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

uint8_t kindOf(uint8_t flags)
{
    return flags & 0x07;
}

// Kinds 2 and 3 (a sensor and a VKM value) count as one when an alarm looks for its entry.
bool sameKind(uint8_t a, uint8_t b)
{
    const auto group = [](uint8_t k) { return k == KIND_VKM ? KIND_SENSOR : k; };
    return group(a) == group(b);
}

Label* stretchLabel(LocaleMessages message, int font)
{
    Label* label = new Label(Locale::get(message)->text, false, TEXT_PADDING, Font::getFont(font));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

Row* captionRow(LocaleMessages message, int font, FormComponent* field)
{
    Row* row = new Row();
    row->addComponent(stretchLabel(message, font));
    row->addComponent(field);
    return row;
}

// The button holds no state of its own: the picture shows the flag, the flag lives in the alarm,
// and `checked` serves the handlers as a press signal that they clear.
Buttonbox* toggle(bool on)
{
    return new Buttonbox(nullptr, stateImage(on), Font::getFont(UI_FONT_REGULAR));
}

}  // namespace

// The sensor and vibration lists have to be filled before buildMenu, which hands them to the
// boxes, and checkValue and updateValue need the boxes. If the alarm does not exist, buildMenu
// leaves without creating them, and both later calls return before touching one.
FormAlarmEdit::FormAlarmEdit(int alarmIndex) : index(alarmIndex)
{
    appendTelemetry(&config.model, sensorNames, sensorRefs, SENSOR_LIST);
    vibrationTexts[0] = Locale::get(MSG_OFF)->text;
    // Option 1 takes MSG_VIBRATION_FIRST itself and option 8 the seventh message after it; option
    // 0 is MSG_OFF. The keys below equal the option numbers, so the selected value is the pattern
    // stored in the alarm.
    for (int i = 1; i < VIBRATION_OPTIONS; i++)
        vibrationTexts[i] = Locale::get(static_cast<LocaleMessages>(MSG_VIBRATION_FIRST + i - 1))->text;
    for (int i = 0; i < VIBRATION_OPTIONS; i++)
        vibrationKeys[i] = static_cast<uint16_t>(i);
    setSoftKeys({iconKey(Images::PlayButton), iconKey(Images::StopButton), NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_ALARM));
    buildMenu();
    softKey(F1).type = fileList.names.count == 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    checkValue();
    updateValue();
}

// The form owns the name strings that appendTelemetry put into the list, so they are deleted one
// by one here.
FormAlarmEdit::~FormAlarmEdit()
{
    for (unsigned i = 0; i < sensorNames.count; i++)
        delete sensorNames.data[i];
}

// May be null. The pointer is fetched again after each startEditing, since the model can change
// once finishEditing has released it.
AlarmSound* FormAlarmEdit::alarm()
{
    return config.model.getAlarm(index);
}

Buttonbox* FormAlarmEdit::button(int row) const
{
    switch (row) {
    case ROW_ENABLED:
        return enabled;
    case ROW_REPEAT:
        return repeatButton;
    case ROW_VOICE:
        return voice;
    case ROW_THROTTLE:
        return throttle;
    case ROW_PREFLIGHT:
        return preflight;
    default:
        return nullptr;
    }
}

int FormAlarmEdit::sensorIndexOf(const AlarmSound& a) const
{
    // Entry 0 is the empty choice, so the search starts at 1 and 0 doubles as the answer for a
    // sensor the list lacks.
    for (unsigned i = 1; i < sensorRefs.count; i++) {
        const TimerTelemList& r = sensorRefs.data[i];
        if (static_cast<uint32_t>(r.id) == a.sensorId && r.param == a.sensorParam
            && sameKind(kindOf(r.flags), kindOf(a.settings)))
            return static_cast<int>(i);
    }
    return 0;
}

void FormAlarmEdit::buildMenu()
{
    // Kept up until the end, as setting up the boxes must not run the handlers against a
    // half-built form. The rows have to be added in the order of the ROW_ values, because showRows
    // reaches them by getComponent(k).
    guard = 1;
    fileList.prepare();
    Model& m = config.model;
    Model::startEditing();
    AlarmSound* a = alarm();
    if (!a) {
        m.finishEditing(false);
        guard = 0;
        removeForm();
        return;
    }
    receiver = isRxVoltageAlarm(*a);

    Row* sensorRow = new Row();
    sensorRow->addComponent(stretchLabel(MSG_SENSOR, UI_FONT_BOLD));
    if (receiver) {
        sensorRow->addComponent(
            new Label(Locale::get(MSG_VOLTAGE_RX)->text, true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    } else {
        sensor = new TelemetrySelectBox(sensorRefs, sensorNames, Font::getFont(UI_FONT_BOLD), true);
        sensor->setIndex(sensorIndexOf(*a));
        sensor->onChange(this, &FormAlarmEdit::selectedIndexChanged);
        sensorRow->addComponent(sensor);
    }
    addComponent(sensorRow);

    enabled = toggle(a->state & ALARM_ACTIVE);
    enabled->onChange(this, &FormAlarmEdit::enabledChanged);
    addComponent(captionRow(MSG_ENABLED, UI_FONT_REGULAR, enabled));

    Frame* separator = new Frame(-1, 0, false, false);
    separator->frameStyle = Frame::STYLE_RECTANGLE;
    separator->borderColor = SEPARATOR_BLACK;
    separator->fillColor = SEPARATOR_BLACK;
    separator->addComponent(new Spacer(1, 1));
    addComponent(separator);

    condition = new Selectbox(CONDITIONS, 2, Font::getFont(UI_FONT_REGULAR), true);
    condition->setIndex((a->settings & ALARM_VAR_GREATER) ? 1 : 0);
    condition->onChange(this, &FormAlarmEdit::selectedIndexChanged);
    // The box works on the raw integer and the decimals just place the point: a threshold of 350
    // with 2 decimals reads 3.50. The limits apply to the raw number too.
    value = new Intbox32(-VALUE_LIMIT, VALUE_LIMIT, a->threshold, 1, VALUE_WIDTH, nullptr,
                         Font::getFont(UI_FONT_REGULAR));
    value->setDecimals(a->decimals);
    value->onChange(this, &FormAlarmEdit::selectedIndexChanged);
    Row* conditionRow = new Row();
    conditionRow->addComponent(stretchLabel(MSG_LOGIC_CONDITION, UI_FONT_REGULAR));
    conditionRow->addComponent(condition);
    conditionRow->addComponent(value);
    addComponent(conditionRow);
    // The receiver alarm compares with "X <= " alone. Its hidden box stays at index 0 because
    // selectedIndexChanged still reads it; the 2 decimals go into the alarm as well, since
    // checkValue takes them from there.
    if (receiver) {
        condition->setIndex(0);
        condition->setVisible(false);
        condition->disableFocus(true);
        a->decimals = RECEIVER_DECIMALS;
        value->setDecimals(RECEIVER_DECIMALS);
    }

    live = new Label("()", true, TEXT_PADDING, Font::getFont(UI_FONT_SMALL));
    addComponent(live);

    file = new FileSelectbox(fileList.pointers.data, fileList.pointers.count, Font::getFont(UI_FONT_REGULAR));
    file->setIndex(fileList.indexOf(a->file));
    file->onChange(this, &FormAlarmEdit::selectedIndexChanged);
    // The box has no width of its own: beside the stretching caption it needs its share.
    file->focusFlags |= FormComponent::FOCUS_STRETCH;
    addComponent(captionRow(MSG_FILE, UI_FONT_REGULAR, file));

    activation = new Inputbox(&a->sw, Font::getFont(UI_FONT_REGULAR));
    activation->onChange(this, &FormAlarmEdit::selectedIndexChanged);
    addComponent(captionRow(MSG_ACTIVATION_SWITCH, UI_FONT_REGULAR, activation));

    // 0 shows off, 1 on and 2 on with "3x"; a field of 2 is 0x10 in the settings.
    const int repeat = (a->settings & ALARM_REPEAT_MASK) >> REPEAT_SHIFT;
    repeatLabel = new Label("3x", false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    repeatLabel->setVisible(repeat == 2);
    repeatButton = toggle(repeat != 0);
    repeatButton->onChange(this, &FormAlarmEdit::alrmRepeatChanged);
    Row* repeatRow = new Row();
    repeatRow->addComponent(stretchLabel(MSG_REPEAT, UI_FONT_REGULAR));
    repeatRow->addComponent(repeatLabel);
    repeatRow->addComponent(repeatButton);
    addComponent(repeatRow);

    // Voice and pre-flight are bits of `state`, throttle idle is one of `settings`; enabledChanged
    // keeps to the same split.
    voice = toggle(a->state & ALARM_VOICE);
    throttle = toggle(a->settings & ALARM_THRO_IDLE);
    preflight = toggle(a->state & ALARM_PREFLIGHT);
    for (Buttonbox* b : {voice, throttle, preflight})
        b->onChange(this, &FormAlarmEdit::enabledChanged);
    addComponent(captionRow(MSG_ANNOUNCE_BY_VOICE, UI_FONT_REGULAR, voice));
    addComponent(captionRow(MSG_SET_THROTTLE_IDLE, UI_FONT_REGULAR, throttle));
    addComponent(captionRow(MSG_PREFLIGHT_ONLY, UI_FONT_REGULAR, preflight));

    vibration
        = new KeyValueSelectbox(vibrationTexts, VIBRATION_OPTIONS, Font::getFont(UI_FONT_REGULAR), true);
    vibration->keys = vibrationKeys;
    vibration->picker = 1;
    vibration->setValue(a->vibration);
    vibration->onChange(this, &FormAlarmEdit::selectedIndexChanged);
    addComponent(captionRow(MSG_VIBRATION_ALARM, UI_FONT_REGULAR, vibration));

    const bool on = (a->state & ALARM_ACTIVE) != 0;
    m.finishEditing(false);
    showRows(on, ROW_CONDITION);
    guard = 0;
}

// The rows from `first` on follow the enabled flag; the receiver alarm never shows the live
// value, the switch, the repeat and the pre-flight rows.
void FormAlarmEdit::showRows(bool alarmEnabled, int first)
{
    // Rows before `first` keep their visibility, so the enabled button itself stays reachable
    // while the alarm is off.
    for (int k = first; k < ROWS; k++) {
        const bool never
            = receiver && (k == ROW_LIVE || k == ROW_SWITCH || k == ROW_REPEAT || k == ROW_PREFLIGHT);
        getComponent(k)->setVisible(alarmEnabled && !never);
    }
}

// A newly chosen sensor: its id, kind and decimals; the value box keeps its number, read from now
// on with the new decimals.
void FormAlarmEdit::storeSensor(AlarmSound& a)
{
    if (!sensor || sensor->index < 0)
        return;
    const TimerTelemList& r = sensorRefs.get(static_cast<unsigned>(sensor->index));
    if (static_cast<uint32_t>(r.id) == a.sensorId && r.param == a.sensorParam)
        return;
    Model& m = config.model;
    a.sensorId = static_cast<uint32_t>(r.id);
    a.sensorParam = r.param;
    // Just the kind bits are replaced; the condition, repeat and throttle bits in the same byte
    // stay.
    a.settings = static_cast<uint8_t>((a.settings & ~ALARM_TYPE_MASK) | kindOf(r.flags));
    if (kindOf(r.flags) == KIND_SENSOR) {
        if (const Telemetry* t = m.getTelemetryByIdPtr(a.sensorId, a.sensorParam, nullptr))
            a.decimals = t->decimals;
    } else if (kindOf(r.flags) == KIND_VKM) {
        a.decimals = m.getInnerTelemetry(a.sensorId, a.sensorParam).decimals;
    }
}

void FormAlarmEdit::selectedIndexChanged(FormComponent* sender)
{
    if (guard)
        return;
    Model& m = config.model;
    Model::startEditing();
    AlarmSound* a = alarm();
    if (!a) {
        m.finishEditing(false);
        return;
    }
    // Only the widget that changed writes its field: a sensor the model lacks, or a file not
    // among the choices, survives edits of the other fields.
    if (sender == sensor)
        storeSensor(*a);
    // The condition, the switch and the vibration are stored whichever box sent the change, while
    // the sensor, threshold and file depend on the sender.
    if (condition->index > 0)
        a->settings |= ALARM_VAR_GREATER;
    else
        a->settings &= static_cast<uint8_t>(~ALARM_VAR_GREATER);
    // The box reads 0 while the watched value is missing: only its own edit or a new sensor stores it.
    if (sender == value || sender == sensor)
        a->threshold = value->value;
    a->sw = activation->item;
    if (sender == file) {
        const char* name = file->index > 0 ? file->name(file->index) : nullptr;
        copyString(a->file, name ? name : "", sizeof a->file - 1);
    }
    const int v = vibration->selectedValue();
    a->vibration = static_cast<uint8_t>(v < 0 ? 0 : v);
    m.finishEditing(true);
    // Called after finishEditing because it opens and closes an editing section of its own.
    checkValue();
}

void FormAlarmEdit::checkValue()
{
    // The guard keeps the box changes below from reaching selectedIndexChanged, which would store
    // them.
    guard = 1;
    Model& m = config.model;
    Model::startEditing();
    const AlarmSound* a = alarm();
    if (!a) {
        m.finishEditing(false);
        guard = 0;
        return;
    }
    if (receiver) {
        value->setDecimals(a->decimals);
        value->setToAppend(Locale::get(MSG_VOLT)->text);
        value->step = RECEIVER_STEP;
    } else if (!sensor || sensor->index < 1) {
        value->setDecimals(a->decimals);
        value->setToAppend(static_cast<const char*>(nullptr));
        value->step = 1;
        // Without a sensor the box shows 0, but this does not touch the threshold in the alarm.
        value->setValue(0, true);
    } else {
        const TimerTelemList& r = sensorRefs.get(static_cast<unsigned>(sensor->index));
        if (kindOf(r.flags) == KIND_SENSOR) {
            if (const Telemetry* t = m.getTelemetryByIdPtr(static_cast<uint32_t>(r.id), r.param, nullptr)) {
                value->setDecimals(a->decimals);
                value->step = 1;
                loadStringFromVandrel(unit, t->unit);
                value->setToAppend(unit.text);
            }
        } else if (kindOf(r.flags) == KIND_VKM) {
            value->setDecimals(a->decimals);
            value->step = 1;
            const Telemetry t = m.getInnerTelemetry(static_cast<uint32_t>(r.id), r.param);
            value->setToAppend(t.unit);
        }
    }
    m.finishEditing(false);
    guard = 0;
}

void FormAlarmEdit::enabledChanged(FormComponent* sender)
{
    if (guard)
        return;
    Buttonbox* b = static_cast<Buttonbox*>(sender);
    // A call without a press is ignored; clearing `checked` readies the button for the next one.
    if (!b || !b->checked)
        return;
    b->checked = 0;
    guard = 1;
    Model& m = config.model;
    Model::startEditing();
    AlarmSound* a = alarm();
    bool on = false;
    // First pass: the wanted state is worked out from the alarm without writing it, because the
    // throttle question below may still turn it down.
    if (a) {
        if (b == enabled)
            on = !(a->state & ALARM_ACTIVE);
        else if (b == voice)
            on = !(a->state & ALARM_VOICE);
        else if (b == throttle)
            on = !(a->settings & ALARM_THRO_IDLE);
        else
            on = !(a->state & ALARM_PREFLIGHT);
    }
    m.finishEditing(false);
    if (!a) {
        guard = 0;
        return;
    }
    if (b == throttle && on) {
        // Asked with no model access held: the dialog runs its own ticks.
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES), Locale::get(MSG_SET_THROTTLE_IDLE),
                                       nullptr, 0, false, 0),
                         true);
        // Any answer but 1 makes `on` false again, and the pass below then clears a bit that was
        // clear already.
        on = manager->returnValue == 1;
    }
    // The model was released meanwhile, so the alarm is looked up a second time and may be gone.
    Model::startEditing();
    a = alarm();
    if (a) {
        const auto set = [on](uint8_t& field, uint8_t bit) {
            field = static_cast<uint8_t>(on ? field | bit : field & ~bit);
        };
        if (b == enabled)
            set(a->state, ALARM_ACTIVE);
        else if (b == voice)
            set(a->state, ALARM_VOICE);
        else if (b == throttle)
            set(a->settings, ALARM_THRO_IDLE);
        else
            set(a->state, ALARM_PREFLIGHT);
    }
    m.finishEditing(true);
    b->image = stateImage(on);
    if (b == enabled)
        showRows(on, ROW_SEPARATOR);
    guard = 0;
}

void FormAlarmEdit::alrmRepeatChanged(FormComponent*)
{
    if (guard || !repeatButton->checked)
        return;
    repeatButton->checked = 0;
    Model& m = config.model;
    Model::startEditing();
    AlarmSound* a = alarm();
    int repeat = 0;
    if (a) {
        // Runs 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 gives 0 and the repeat is off.
        repeat = (((a->settings & ALARM_REPEAT_MASK) >> REPEAT_SHIFT) + 1) % 3;
        a->settings = static_cast<uint8_t>((a->settings & ~ALARM_REPEAT_MASK) | repeat << REPEAT_SHIFT);
    }
    m.finishEditing(a != nullptr);
    repeatButton->image = stateImage(repeat != 0);
    repeatLabel->setVisible(repeat == 2);
}

void FormAlarmEdit::updateValue()
{
    Model& m = config.model;
    Model::startEditing();
    const AlarmSound* a = alarm();
    if (!a) {
        m.finishEditing(false);
        return;
    }
    Telemetry t = m.getTelemetryById(a->sensorId, a->sensorParam);
    const int32_t threshold = a->threshold;
    const uint8_t decimals = a->decimals;
    const bool shown = !receiver && (a->state & ALARM_ACTIVE);
    m.finishEditing(false);
    String& text = live->text;
    text.clear();
    // Id and param both 0 mean that no such sensor was found; a known one without data yet shows
    // "-".
    if (t.id == 0 && t.param == 0) {
        text.assign("N/A");
    } else if (t.age == NO_DATA) {
        text.assign("-");
    } else {
        text.int2string(t.value, t.decimals, 0, '.', false);
        appendStringFromVandrel(text, t.unit);
        Telemetry shownValue = t;
        ConvertTelemValues(&shownValue);
        // The second part appears when the conversion changed the unit. The threshold borrows the
        // sensor's record and so its unit, which makes the same conversion apply: for a sensor in
        // m converted to ft, the live value and the limit both follow in ft.
        if (std::strcmp(shownValue.unit, t.unit) != 0) {
            Telemetry limit = t;
            limit.value = threshold;
            limit.decimals = decimals;
            ConvertTelemValues(&limit);
            text.append(" /");
            text.int2string(shownValue.value, shownValue.decimals, 6, '.', false);
            appendStringFromVandrel(text, shownValue.unit);
            text.append("   (");
            text.int2string(limit.value, limit.decimals, 6, '.', false);
            text.append(")");
        }
    }
    // The same condition as in showRows for this row, so a timer tick does not undo what the
    // enabled button set.
    live->setVisible(shown);
}

// Called at the 100 ms from getTimeout, so the live line follows the sensor about ten times a
// second.
bool FormAlarmEdit::timerCallback()
{
    softKey(F1).type = fileList.names.count == 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    updateValue();
    return true;
}

bool FormAlarmEdit::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code == KEY_1) {
        Model::startEditing();
        const AlarmSound* a = alarm();
        // The pattern is copied so that the vibration starts after the editing has ended; 0 starts
        // nothing.
        const uint8_t pattern = a ? a->vibration : 0;
        config.model.finishEditing(false);
        if (pattern)
            config.startVibration(pattern);
        return true;  // no sound output: nothing to play
    }
    if (code == KEY_2)
        return true;
    return closeOnKey5OrEsc(code);
}
