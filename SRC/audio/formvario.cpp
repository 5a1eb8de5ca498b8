/*
 * Edits one settings set of the model's vario and shows its live value on a bar. The member shown
 * is the index of that set; the timer asks the vario for the current set and reloads the widgets
 * when it has changed. setValues carries a set into the widgets, and selectedIndexChanged carries
 * the widgets back and then calls setValues, so the screen shows what was stored. While guard is
 * raised the change handlers return at once, which keeps changes made by code from counting as
 * edits. sensorNames and sensorRefs run in parallel, with entry 0 meaning no sensor.
 */
#include "audio/formvario.h"

#include "audio/vario.h"
#include "gui/buttonbox.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/sensors.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"

#include <algorithm>

namespace {

constexpr const char* LUA_MODE = "Lua";  // a fixed text: the fourth mode
constexpr int NUMBER_LIMIT = 30000;
constexpr unsigned char NUMBER_WIDTH = 5;
constexpr short UNIT_WIDTH = 67;
constexpr short RANGE_LABEL_WIDTH = 95;
constexpr short DEAD_ZONE_LABEL_WIDTH = 202;
constexpr uint8_t TYPE_DATE_TIME = 5;
constexpr uint8_t TYPE_GPS = 9;
constexpr uint8_t KIND_SENSOR = 2;
// Stands for "no entry in the range table". rangeIndexOf gives it for id 0, and the range
// functions are not called with it.
constexpr int NO_RANGE = 255;

// The sensors whose ranges the vario knows: (range index, parameter) and the preset range.
struct RangePreset {
    int index;
    int param;
    int32_t minimum;
    int32_t maximum;
    uint8_t decimals;  // of the range when chosen in the sensor list
};
// The limits are integers scaled by the decimals: -100 to 100 with one decimal is -10.0 to 10.0,
// and -200 to 500 with two is -2.00 to 5.00.
constexpr RangePreset PRESETS[] = {
    {2, 1, -100, 100, 1},  {17, 8, -100, 100, 1}, {18, 6, -100, 100, 1},
    {20, 2, -200, 500, 2}, {21, 1, -200, 500, 2}, {21, 8, -200, 500, 2},
};

const RangePreset* presetOf(int index, int param)
{
    for (const RangePreset& p : PRESETS)
        if (p.index == index && p.param == param)
            return &p;
    return nullptr;
}

int rangeIndexOf(uint32_t id)
{
    // Only the low 16 bits of the id choose the entry, so ids that differ above them share a
    // range.
    return id == 0 ? NO_RANGE : ID_indextab(id & 0xFFFF);
}

// The decimals of a sensor: its record's, else those the range table gives its parameter.
uint8_t decimalsOf(Model* model, const TimerTelemList& r, int rangeIndex)
{
    const uint32_t id = static_cast<uint32_t>(r.id);
    if (const Telemetry* t = id == 0 ? nullptr : model->getTelemetryByIdPtr(id, r.param, nullptr))
        return t->decimals;
    // Parameters count from 1 and the table from 0, so parameter 8 is looked up as 7.
    // fillSensorLists leaves out parameter 0, so a listed sensor never gives -1.
    return rangeIndex == NO_RANGE ? 0 : static_cast<uint8_t>(ID_pointrange(rangeIndex, r.param - 1));
}

const Image* enabledImage(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

Intbox32* numberBox(int minimum, int maximum, int value)
{
    return new Intbox32(minimum, maximum, value, 1, NUMBER_WIDTH, nullptr, Font::getFont(UI_FONT_REGULAR));
}

Label* fixedLabel(const char* text, bool rightAlign, short width, int font)
{
    Label* label = new Label(text, rightAlign, 0, Font::getFont(font));
    label->fixedWidth = width;
    return label;
}

Spacer* flexibleGap()
{
    Spacer* gap = new Spacer(0, 1);
    gap->focusFlags |= FormComponent::FOCUS_STRETCH;
    return gap;
}

Label* captionLabel(LocaleMessages message, short width)
{
    Label* label = new Label(Locale::get(message)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    // A width of 0 asks for a caption that stretches instead of one with a fixed column.
    if (width > 0)
        label->fixedWidth = width;
    else
        label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

}  // namespace

FormVario::FormVario() : model(&config.model), vario(config.model.getVario())
{
    // The position in this array is the number stored as the vario's mode, so the order has to
    // match the VARIO_ constants.
    modeTexts[0] = Locale::get(MSG_OFF)->text;
    modeTexts[1] = Locale::get(MSG_KORVET_ALARM)->text;
    modeTexts[2] = Locale::get(MSG_ZT_VALUE)->text;
    modeTexts[3] = LUA_MODE;
    Model::startEditing();
    // Has to be known before setValues, which loads the set with this index.
    shown = static_cast<uint8_t>(vario->getCurrentSettingsIndex());
    model->finishEditing(false);
    // The first key shows the string key1, which checkButtons rewrites to change the caption.
    setSoftKeys({textKey(&key1), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_VARIO));
    if (!fillSensorLists()) {
        removeForm();
        return;
    }
    buildMenu();
    setValues();
    checkButtons();
}

FormVario::~FormVario()
{
    // Only the names were allocated one by one; the entries of sensorRefs are plain values.
    for (unsigned i = 0; i < sensorNames.count; i++)
        delete sensorNames.data[i];
}

// "..." first, then every value of the model that can drive a tone; false when even "..." could
// not be stored.
bool FormVario::fillSensorLists()
{
    String* none = new String(Locale::get(MSG_ELLIPSIS)->text);
    if (sensorNames.append(none) != 0 || sensorRefs.append(TimerTelemList{KIND_SENSOR, 0, 0}) != 0) {
        delete none;
        return false;
    }
    Model::startEditing();
    for (unsigned i = 0; i < model->telemDetect.count; i++) {
        const Telemetry& t = model->telemDetect.data[i];
        if (t.param == 0 || t.dataType == TYPE_DATE_TIME || t.dataType == TYPE_GPS)
            continue;
        String* name = new String();
        appendStringFromVandrel(*name, t.label);
        name->append(" [");
        appendStringFromVandrel(*name, t.unit);
        name->append("]");
        // When the name cannot be stored, neither list has grown, so the sensor is simply left
        // out.
        if (sensorNames.append(name) != 0) {
            delete name;
            continue;
        }
        // An index into one list is used in the other, so both must stay equally long: if the
        // reference cannot be stored, the name is taken out again.
        if (sensorRefs.append(TimerTelemList{KIND_SENSOR, static_cast<int32_t>(t.id), t.param}) != 0) {
            sensorNames.removeLast();
            delete name;
        }
    }
    model->finishEditing(false);
    return true;
}

// ---- building ------------------------------------------------------------------------------------

void FormVario::buildMenu()
{
    // checkButtons shows and hides rows by number, so the places are fixed: 0 mode, 1 switch and
    // enabled, 2 sensor, 3 dead zone, 4 range, 5 gap, 6 scale, 7 live value and bar.
    for (Row*& r : rows)
        r = new Row();

    mode = new Selectbox(modeTexts, 4, Font::getFont(UI_FONT_REGULAR), true);
    mode->picker = 1;
    // The mode has a handler of its own because choosing sensor mode may first have to preset a
    // sensor; that handler then goes on to selectedIndexChanged.
    mode->onChange(this, &FormVario::modeIndexChanged);
    rows[0]->addComponent(captionLabel(MSG_MODE, 0));
    rows[0]->addComponent(mode);

    switchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    switchBox->onChange(this, &FormVario::selectedIndexChanged);
    enabled = new Buttonbox(nullptr, &Images::RejectSmall, Font::getFont(UI_FONT_REGULAR));
    enabled->onChange(this, &FormVario::enabledChanged);
    rows[1]->addComponent(
        new Label(Locale::get(MSG_SWITCH)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)));
    rows[1]->addComponent(switchBox);
    rows[1]->addComponent(flexibleGap());
    rows[1]->addComponent(
        new Label(Locale::get(MSG_ENABLED)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)));
    rows[1]->addComponent(enabled);

    sensor = new Selectbox(sensorNames.data, sensorNames.count, Font::getFont(UI_FONT_REGULAR), true);
    sensor->picker = 1;
    sensor->onChange(this, &FormVario::selectedIndexChanged);
    rows[2]->addComponent(captionLabel(MSG_ZT_PARAMETER, 0));
    rows[2]->addComponent(sensor);

    for (Label*& unit : units)
        unit = fixedLabel(Locale::get(MSG_ELLIPSIS)->text, true, UNIT_WIDTH, UI_FONT_REGULAR);
    // The two halves of the dead zone meet at zero: the lower box cannot go above it, nor the
    // upper box below it.
    deadNeg = numberBox(-NUMBER_LIMIT, 0, -1);
    deadPos = numberBox(0, NUMBER_LIMIT, 1);
    rows[3]->addComponent(captionLabel(MSG_DEAD_ZONE, DEAD_ZONE_LABEL_WIDTH));
    rows[3]->addComponent(deadNeg);
    rows[3]->addComponent(flexibleGap());
    rows[3]->addComponent(deadPos);
    rows[3]->addComponent(units[0]);

    minimum = numberBox(-NUMBER_LIMIT, NUMBER_LIMIT, -10);
    centre = numberBox(-NUMBER_LIMIT, NUMBER_LIMIT, 0);
    maximum = numberBox(-NUMBER_LIMIT, NUMBER_LIMIT, 10);
    rows[4]->addComponent(captionLabel(MSG_RANGE, RANGE_LABEL_WIDTH));
    rows[4]->addComponent(minimum);
    rows[4]->addComponent(flexibleGap());
    rows[4]->addComponent(centre);
    rows[4]->addComponent(flexibleGap());
    rows[4]->addComponent(maximum);
    rows[4]->addComponent(units[1]);
    // All five boxes share selectedIndexChanged, which looks at the sender to see whether a range
    // box was changed and which one.
    for (Intbox32* box : {deadNeg, deadPos, minimum, centre, maximum}) {
        box->flags |= Intbox32::FLAG_NO_ARROW;
        box->onChange(this, &FormVario::selectedIndexChanged);
    }

    rows[5]->addComponent(
        new Spacer(1, static_cast<short>(Font::getFontHeight(Font::getFont(UI_FONT_REGULAR)) / 2)));

    // Sink on the left, climb on the right: the scale over the bar. The gaps hold their columns
    // (a spacer alone would stretch), so the scale's middle stands over the bar's zero.
    rows[6]->addComponent(new Spacer(RANGE_LABEL_WIDTH, 1), RANGE_LABEL_WIDTH);
    rows[6]->addComponent(new Label("\u276E \u276E \u276E \u276E", false, 0, Font::getFont(UI_FONT_SMALL)));
    Label* middle = new Label("\u2758 \u2759 \u2758", false, 0, Font::getFont(UI_FONT_SMALL));
    middle->alignment = Label::ALIGN_CENTRE;
    middle->focusFlags |= FormComponent::FOCUS_STRETCH;
    rows[6]->addComponent(middle);
    rows[6]->addComponent(new Label("\u276F \u276F \u276F \u276F", true, 0, Font::getFont(UI_FONT_SMALL)));
    rows[6]->addComponent(new Spacer(UNIT_WIDTH, 1), UNIT_WIDTH);

    liveText = fixedLabel("", false, RANGE_LABEL_WIDTH, UI_FONT_SMALL);
    bar = new Intbox32(-100, 100, 0, 1, 0, nullptr, Font::getFont(UI_FONT_REGULAR));
    bar->flags = Intbox32::FLAG_NO_ARROW | Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
    // The bar only displays the value, so it cannot be focused or dialled.
    bar->disableFocus(true);
    bar->focusFlags |= FormComponent::FOCUS_STRETCH;
    rows[7]->addComponent(liveText);
    rows[7]->addComponent(bar);
    rows[7]->addComponent(new Spacer(UNIT_WIDTH, 1), UNIT_WIDTH);

    rows[6]->disableFocus(true);
    rows[7]->disableFocus(true);
    for (Row* r : rows)
        addComponent(r);
}

// ---- showing -------------------------------------------------------------------------------------

void FormVario::setValues(bool keepEdit)
{
    // With keepEdit, a box in the middle of an edit gets the new number but keeps the value that
    // its Esc puts back.
    guard = 1;
    Model::startEditing();
    const VarioSettings& s = *vario->getSettings(shown);
    mode->setIndex(vario->mode);
    switchBox->item = vario->settingsSwitch;
    // The search starts after entry 0. A sensor that is not in the list leaves found at 0, so
    // "..." is shown while the set keeps its own sensor.
    int found = 0;
    for (unsigned i = 1; i < sensorRefs.count && found == 0; i++)
        if (static_cast<uint32_t>(sensorRefs.data[i].id) == s.sensorId
            && sensorRefs.data[i].param == s.sensorParam)
            found = static_cast<int>(i);
    sensor->setIndex(found);
    enabled->image = enabledImage(s.enabled != 0);
    // Values and boxes are paired by position, so the two arrays have to keep the same order.
    const int32_t values[] = {s.deadZonePos, s.deadZoneNeg, s.minimum, s.centre, s.maximum};
    Intbox32* boxes[] = {deadPos, deadNeg, minimum, centre, maximum};
    for (int i = 0; i < 5; i++) {
        boxes[i]->setDecimals(s.decimals);
        boxes[i]->setValue(values[i], !(keepEdit && boxes[i]->isEditing()));
    }
    bool noValue = true;
    bar->setValue(vario->getAlarmValue(nullptr, true, &noValue, 0, nullptr), true);
    model->finishEditing(false);
    // The guard is lowered whatever it was before, so a handler must not call setValues in the
    // middle of its own guarded work; selectedIndexChanged calls it at the end.
    guard = 0;
    checkButtons();
}

// Both ends are included.
void FormVario::showRows(int first, int last, bool visible)
{
    for (int i = first; i <= last; i++)
        rows[i]->setVisible(visible);
}

void FormVario::checkButtons()
{
    const int m = mode->index;
    const bool sensorMode = m == VARIO_SENSOR;
    key1.clear();
    if (sensorMode) {
        // Sets are counted from 0 but shown from 1: set 0 reads "1)".
        key1.int2string(shown + 1, 0, 0, '.', false);
        key1.append(")");
    } else {
        key1.assign("-");
    }
    // Mode and enabled state are folded into one number. Sensor mode gives 2 when the set is
    // enabled and 4 when it is not; 4 lies beyond the mode numbers 0 to 3, so it cannot be
    // mistaken for one. The image of the button serves as the enabled state here, so it must be up
    // to date before this call.
    const int state = sensorMode ? (enabled->image == &Images::ConfirmSmall ? 2 : 4) : m;
    // The rows are touched only when the state differs from the one last applied.
    if (state != visibleRows) {
        visibleRows = static_cast<int8_t>(state);
        switch (state) {
        case 2:
            showRows(1, 7, true);
            break;
        case 4:
            showRows(1, 1, true);
            showRows(2, 7, false);
            break;
        case VARIO_LETTERS:
        case VARIO_LUA:
            // All rows are shown first and the sensor, dead zone and range rows then hidden, which
            // leaves the switch, the scale and the bar.
            showRows(1, 7, true);
            showRows(2, 4, false);
            break;
        default:
            showRows(1, 7, false);
            break;
        }
    }
    // Outside the state check, because another sensor can be chosen while the state stays 2.
    if (state == 2)
        fillUnits();
}

// The unit of the chosen sensor under both number rows, or "..." without its record.
void FormVario::fillUnits()
{
    // A negative index, with nothing chosen, is read as entry 0.
    const TimerTelemList& r = sensorRefs.get(static_cast<unsigned>(std::max<int>(sensor->index, 0)));
    Model::startEditing();
    const Telemetry* t
        = r.id == 0 ? nullptr : model->getTelemetryByIdPtr(static_cast<uint32_t>(r.id), r.param, nullptr);
    String text;
    if (t)
        appendStringFromVandrel(text, t->unit);
    else
        text.assign(Locale::get(MSG_ELLIPSIS)->text);
    model->finishEditing(false);
    for (Label* unit : units)
        unit->text.assign(text);
}

// ---- changes -------------------------------------------------------------------------------------

void FormVario::modeIndexChanged(FormComponent*)
{
    if (guard)
        return;
    guard = 1;
    Model::startEditing();
    const VarioSettings& s = *vario->getSettings(shown);
    // Only a set without a sensor is preset, so going back to sensor mode keeps an earlier choice
    // and its range.
    const bool preset = mode->index == VARIO_SENSOR && s.sensorId == 0;
    model->finishEditing(false);
    if (preset)
        presetVerticalSpeed();
    // Lowered before the next call, which would otherwise return at once and leave the new mode
    // unstored.
    guard = 0;
    selectedIndexChanged(nullptr);
}

// Sensor mode chosen for a set without a sensor: the first climb-rate sensor of the model with
// its range, when there is one.
void FormVario::presetVerticalSpeed()
{
    Model::startEditing();
    VarioSettings& s = *vario->getSettings(shown);
    for (unsigned k = 0; k < sensorRefs.count; k++) {
        const TimerTelemList& r = sensorRefs.data[k];
        // Besides an id, the sensor needs a record in the model; a listed sensor without one is
        // passed over.
        if (r.id == 0 || !model->getTelemetryByIdPtr(static_cast<uint32_t>(r.id), r.param, nullptr))
            continue;
        const RangePreset* p = presetOf(rangeIndexOf(static_cast<uint32_t>(r.id)), r.param);
        if (!p)
            continue;
        // The range and dead zone go only into the widgets here. modeIndexChanged then calls
        // selectedIndexChanged, which finds the sensor equal to the stored one and copies these
        // numbers into the set.
        minimum->setValue(p->minimum, true);
        maximum->setValue(p->maximum, true);
        centre->setValue(0, true);
        sensor->setIndex(static_cast<int>(k));
        deadPos->setValue(1, true);
        deadNeg->setValue(-1, true);
        // Holds only until that same call, which takes the decimals from the sensor's record.
        s.decimals = 1;
        s.sensorId = static_cast<uint32_t>(r.id);
        s.sensorParam = r.param;
        model->finishEditing(true);
        return;
    }
    model->finishEditing(false);
}

void FormVario::selectedIndexChanged(FormComponent* sender)
{
    if (guard)
        return;
    guard = 1;
    Model::startEditing();
    // A negative index, with no mode chosen, is stored as off.
    vario->mode = mode->index < 0 ? int(VARIO_OFF) : mode->index;
    vario->settingsSwitch = switchBox->item;
    const TimerTelemList& r = sensorRefs.get(static_cast<unsigned>(std::max<int>(sensor->index, 0)));
    const uint32_t id = static_cast<uint32_t>(r.id);
    const int x = rangeIndexOf(id);
    VarioSettings& s = *vario->getSettings(shown);
    // Compares the sensor on screen with the stored one. They differ after a new choice in the
    // sensor box, or when the stored sensor is not in the list.
    const bool sameSensor = id == s.sensorId && r.param == s.sensorParam;
    // A set whose sensor is not among the model's values shows "...": an edit of another widget
    // keeps that sensor with its decimals, and a range box stores what was typed into it; only the
    // sensor choice replaces them.
    if (sameSensor) {
        s.decimals = decimalsOf(model, r, x);
        storeRange(sender);
    } else if (sender == minimum || sender == centre || sender == maximum) {
        storeRange(sender);
    } else if (sender == sensor) {
        s.decimals = decimalsOf(model, r, x);
        s.sensorId = id;
        s.sensorParam = r.param;
        const RangePreset* p = presetOf(x, r.param);
        // Choosing "..." leaves the set without a sensor and gives it the plain range -100 to 100.
        if (x == NO_RANGE) {
            s.minimum = -100, s.centre = 0, s.maximum = 100;
        } else if (p) {
            s.minimum = p->minimum, s.centre = 0, s.maximum = p->maximum;
            // Replaces the decimals set above, because the preset limits are scaled by the
            // preset's own.
            s.decimals = p->decimals;
        } else {
            // The table's limits are cut to what the number boxes accept: a maximum of 40000 would
            // be stored as 30000.
            const int32_t low = std::clamp<int32_t>(ID_minrange(x, r.param - 1), -NUMBER_LIMIT, NUMBER_LIMIT);
            const int32_t highRaw = ID_maxrange(x, r.param - 1);
            const int32_t high = std::clamp<int32_t>(highRaw, -NUMBER_LIMIT, NUMBER_LIMIT);
            // For example, -500 to 3000 gets the centre 0, while 0 to 5000 gets 2500.
            s.minimum = low;
            s.maximum = high;
            // A range across zero is centred on zero; the signs compare the maximum as the table gives it.
            s.centre = (low < 0) != (highRaw < 0) ? 0 : (low + high) / 2;
        }
    }
    // The dead zone is stored on every change, whichever widget sent it.
    s.deadZonePos = deadPos->value;
    s.deadZoneNeg = deadNeg->value;
    model->finishEditing(true);
    guard = 0;
    // Shows the result, such as range numbers that gave way to the edited one; the guard is
    // already down because setValues raises its own.
    setValues(true);
}

// The same sensor: the range stays ordered, the changed box deciding which numbers give way.
void FormVario::storeRange(FormComponent* sender)
{
    // With -10, 0 and 10 in the boxes, a minimum of 20 pushes centre and maximum up to 20, while a
    // centre of -30 pulls only the minimum down to -30. For any other sender the three numbers are
    // stored as they stand.
    int32_t low = minimum->value, mid = centre->value, high = maximum->value;
    if (sender == minimum) {
        mid = std::max(mid, low);
        high = std::max(high, mid);
    } else if (sender == centre) {
        low = std::min(low, mid);
        high = std::max(high, mid);
    } else if (sender == maximum) {
        mid = std::min(mid, high);
        low = std::min(low, mid);
    }
    VarioSettings& s = *vario->getSettings(shown);
    s.minimum = low;
    s.centre = mid;
    s.maximum = high;
}

void FormVario::enabledChanged(FormComponent*)
{
    // The checked field serves as a click signal, not as the state: it is cleared at once, and the
    // flag in the set is flipped instead.
    if (guard || !enabled->checked)
        return;
    enabled->checked = 0;
    Model::startEditing();
    VarioSettings& s = *vario->getSettings(shown);
    s.enabled = s.enabled ? 0 : 1;
    enabled->image = enabledImage(s.enabled != 0);
    model->finishEditing(true);
    // Comes after the new image, from which checkButtons reads the enabled state.
    checkButtons();
}

// ---- the live view -------------------------------------------------------------------------------

bool FormVario::timerCallback()
{
    Model::startEditing();
    const int active = vario->getCurrentSettingsIndex();
    model->finishEditing(false);
    // The vario can move to another set while the form is open. The widgets then load that set,
    // and later edits go into it.
    if (active != shown) {
        shown = static_cast<uint8_t>(active);
        setValues();
    }
    Model::startEditing();
    bool noValue = true;
    const int16_t v = vario->getAlarmValue(nullptr, true, &noValue, 0, nullptr);
    // Cleared first, so the text stays empty in the other modes and for a sensor without a record.
    liveText->text.clear();
    const VarioSettings& s = *vario->getSettings(shown);
    if (vario->mode == VARIO_SENSOR && s.sensorId != 0) {
        if (const Telemetry* t = model->getTelemetryByIdPtr(s.sensorId, s.sensorParam, nullptr)) {
            liveText->text.int2string(t->value, t->decimals, NUMBER_WIDTH, '.', false);
            appendStringFromVandrel(liveText->text, t->unit);
        }
    }
    model->finishEditing(false);
    // Saved and put back rather than set to 0, so the tick leaves the guard as it found it.
    const uint8_t saved = guard;
    guard = 1;
    bar->setValue(v, true);
    guard = saved;
    return true;
}

Intbox32* FormVario::box(int which) const
{
    // The order belongs to this method: 0 is the lower dead zone and 4 the maximum, whereas
    // setValues lists the upper dead zone first. Any other number gives null.
    Intbox32* const boxes[] = {deadNeg, deadPos, minimum, centre, maximum};
    return which >= 0 && which < 5 ? boxes[which] : nullptr;
}

bool FormVario::buttonClicked(ButtonCode code, int repeat)
{
    // A key the base class has used, such as an Esc that ends an edit, does not also close the
    // form.
    if (Form::buttonClicked(code, repeat))
        return true;
    return closeOnKey5OrEsc(code);
}
