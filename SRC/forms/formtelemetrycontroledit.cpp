/*
 * Edits one telemetry control in place: there is no working copy, so each change of a widget goes
 * straight into the model's record. changed() writes the widgets to the record, setValues() then
 * reads the record back into all widgets but the one being changed, and checkButtons() shows the
 * rows that fit the enabled flag and the kind. The busy flag keeps values set by code from being
 * taken for user input. The sensor list is built before the widgets, since the sensor box is
 * created from it.
 */
#include "forms/formtelemetrycontroledit.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/telemetryselectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/sensors.h"
#include "model/telemetrylists.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"

#include <algorithm>
#include <cstring>

namespace {

// These kinds are compared with the low three bits of a list entry's flags.
constexpr uint8_t KIND_NONE = 0;
constexpr uint8_t KIND_SENSOR = 2;
constexpr uint8_t KIND_VALUE = 3;  // a receiver value or a VKM slot
constexpr uint8_t SENSOR_LIST = TELLIST_SENSORS | TELLIST_VKM;
// The transmitter's own receiver link: device id 0 with these parameters.
constexpr uint8_t RX_ANTENNA = 2;
constexpr uint8_t RX_VOLTAGE = 4;
constexpr uint8_t RX_QUALITY = 12;
// Each range is minimum, centre, maximum in stored units; with two decimals 450, 600 and 840 read
// 4.50, 6.00 and 8.40.
constexpr int32_t RX_VOLTAGE_RANGE[3] = {450, 600, 840};
constexpr int32_t RX_ANTENNA_RANGE[3] = {0, 5, 9};
constexpr int32_t RX_QUALITY_RANGE[3] = {0, 50, 100};
constexpr int32_t NO_RANGE[3] = {0, 0, 0};
constexpr uint8_t RX_VOLTAGE_DECIMALS = 2;

constexpr short SPACE_HEIGHT = 10;
constexpr short CAPTION_WIDTH = 96;
constexpr short UNIT_WIDTH = 67;
constexpr short RANGE_GAP = 16;
constexpr short RANGE_BOX_WIDTH = 72;  // a 6-digit value with its sign, point and list arrow
constexpr int FILTER_MAX = 10;
// In tenths, as the box shows one decimal: 250 reads 25.0. It also fits the uint8_t that the value
// is stored through.
constexpr int DURATION_MAX = 250;
constexpr int DEFAULT_LIMIT = 100;

// The position in this list is the stored condition, so reordering the texts would change the
// meaning of saved controls.
const char* const CONDITIONS[3] = {"X < ", "X > ", "X = "};

const char* msg(LocaleMessages id)
{
    return Locale::get(id)->text;
}

const Image* stateImage(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

Label* label(const char* text, int font, bool rightAlign = false)
{
    return new Label(text, rightAlign, TEXT_PADDING, Font::getFont(uint8_t(font)));
}

Label* stretch(Label* l)
{
    l->focusFlags |= FormComponent::FOCUS_STRETCH;
    return l;
}

Spacer* flexibleSpace()
{
    Spacer* s = new Spacer(0, 1);
    s->focusFlags |= FormComponent::FOCUS_STRETCH;
    return s;
}

Intbox32* valueBox(int min, int max, int value, unsigned char width, const char* suffix = nullptr)
{
    Intbox32* box = new Intbox32(min, max, value, 1, width, nullptr, Font::getFont(UI_FONT_REGULAR));
    if (suffix)
        box->setToAppend(suffix);
    return box;
}

// Takes 64 bits so that a wide value is limited before it is narrowed, not after.
int32_t clampValue(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -FormTelemetryControlEdit::VALUE_LIMIT,
                                       FormTelemetryControlEdit::VALUE_LIMIT));
}

// The fixed ranges of the receiver's values, shown when a switch control is opened.
const int32_t* receiverRange(uint8_t param)
{
    switch (param) {
    case RX_VOLTAGE:
        return RX_VOLTAGE_RANGE;
    case RX_ANTENNA:
        return RX_ANTENNA_RANGE;
    case RX_QUALITY:
        return RX_QUALITY_RANGE;
    default:
        return NO_RANGE;
    }
}

// The model's record of a sensor value, as the control reads it at run time: a VKM slot's too,
// which the sensor list does not hold. False without one.
bool findRecord(Model* model, uint32_t id, uint8_t param, Telemetry* out)
{
    *out = model->getTelemetryById(id, param);
    // Only a record with both id and param 0 counts as missing; one of them may be 0 in a valid
    // record.
    return out->id != 0 || out->param != 0;
}

}  // namespace

FormTelemetryControlEdit::FormTelemetryControlEdit(Model* m, short index) : model(m), controlIndex(index)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_TELEMETRY_CONTROLS));
    setPanelLook(*this);
    {
        ModelAccessGuard access(model);
        control = model->getTelemetryControl(index);
    }
    // buildMenu() and setValues() dereference the control, so an index without one ends
    // construction before either runs.
    if (!control) {
        removeForm();
        return;
    }
    buildSensorChoices();
    buildMenu();
    // Filling comes before checkButtons(), and the null source means that no widget is left out.
    setValues(true, nullptr);
    checkButtons();
}

FormTelemetryControlEdit::~FormTelemetryControlEdit()
{
    // The form owns the texts its two choice boxes were built from, so they live until the form
    // itself goes.
    for (unsigned i = 0; i < sensorTexts.count; i++)
        delete sensorTexts.data[i];
    for (String* s : typeOptions)
        delete s;
}

void FormTelemetryControlEdit::addSensorChoice(const char* text, uint8_t kind, uint8_t param)
{
    // Texts and entries grow in step, so one index from the sensor box finds both; anything added
    // to one list must be added to the other.
    TimerTelemList entry;
    entry.flags = kind;
    entry.param = param;
    sensorTexts.append(new String(text));
    sensorEntries.append(entry);
}

void FormTelemetryControlEdit::buildSensorChoices()
{
    // The entry at index 0 stands for no known sensor. Its kind is neither sensor nor value, so
    // selectSensor() never matches it.
    addSensorChoice(msg(MSG_ELLIPSIS), KIND_NONE, 0);
    String text(msg(MSG_VOLTAGE_RX));
    text.append(" (Rx1)");
    addSensorChoice(text.text, KIND_VALUE, RX_VOLTAGE);
    text.assign(msg(MSG_ANTENNA));
    text.append(" 1 & 2 (Rx1)");
    addSensorChoice(text.text, KIND_VALUE, RX_ANTENNA);
    addSensorChoice("Q (Rx1)", KIND_VALUE, RX_QUALITY);
    appendTelemetry(model, sensorTexts, sensorEntries, SENSOR_LIST);  // takes the model access itself
}

// ---- building ------------------------------------------------------------------------------

void FormTelemetryControlEdit::buildMenu()
{
    // The order of the builders is the order on screen, and checkButtons() hides children by
    // position from ROW_SPACE1 on. A row added or moved here shifts what gets hidden.
    buildHeadRows();
    buildRangeRows();
    buildSwitchRows();
}

void FormTelemetryControlEdit::buildHeadRows()
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    String name("[");
    {
        ModelAccessGuard access(model);
        // The extra zero byte terminates a short name that fills its whole field.
        char shortName[sizeof control->shortName + 1] = {};
        std::memcpy(shortName, control->shortName, sizeof control->shortName);
        name.append(shortName);
    }
    name.append("]");
    Row* head = new Row();
    head->addComponent(label(name.text, UI_FONT_BOLD));
    head->addComponent(label(msg(MSG_LABEL), UI_FONT_REGULAR));
    labelBox = new Textbox(String(""), LABEL_LENGTH, regular, false);
    labelBox->focusFlags |= FOCUS_STRETCH;
    head->addComponent(labelBox);
    head->addComponent(label(msg(MSG_ENABLED), UI_FONT_REGULAR));
    enabledButton = new Buttonbox(nullptr, &Images::RejectSmall, regular);
    head->addComponent(enabledButton);
    addComponent(head);

    addComponent(new Spacer(1, SPACE_HEIGHT));
    Frame* separator = new Frame(-1, 0, false, false);
    // In the text's colour, whatever the profile.
    separator->frameStyle = Frame::STYLE_RECTANGLE | Frame::STYLE_BORDER_ROLE | Frame::STYLE_FILL_ROLE;
    separator->borderColor = COLOR_TEXT;
    separator->fillColor = COLOR_TEXT;
    separator->addComponent(new Spacer(1, 1));
    addComponent(separator);
    addComponent(new Spacer(1, SPACE_HEIGHT));

    Row* sensorRow = new Row();
    sensorRow->addComponent(label(msg(MSG_SENSOR), UI_FONT_BOLD));
    sensorRow->addComponent(flexibleSpace());
    sensorBox = new TelemetrySelectBox(sensorEntries, sensorTexts, bold, true);
    // Shows the "..." entry until selectSensor() finds the control's own sensor.
    sensorBox->setIndex(0);
    sensorRow->addComponent(sensorBox);
    addComponent(sensorRow);

    // Index 0 is a switch and index 1 proportional; setValues() and changed() both depend on this
    // order.
    typeOptions[0] = new String(msg(MSG_SWITCH));
    typeOptions[1] = new String(msg(MSG_PROPORTIONAL));
    typeBox = new Selectbox(typeOptions, 2, regular, true);
    Row* typeRow = new Row();
    typeRow->addComponent(stretch(label(msg(MSG_TYPE_OF_CONTROL), UI_FONT_REGULAR)));
    typeRow->addComponent(typeBox);
    addComponent(typeRow);
}

void FormTelemetryControlEdit::buildRangeRows()
{
    rangeRow = new Row();
    rangeRow->addComponent(label(msg(MSG_RANGE), UI_FONT_REGULAR), CAPTION_WIDTH);
    rangeMinBox = valueBox(-VALUE_LIMIT, VALUE_LIMIT, 0, 5);
    rangeCentreBox = valueBox(-VALUE_LIMIT, VALUE_LIMIT, 0, 5);
    rangeMaxBox = valueBox(-VALUE_LIMIT, VALUE_LIMIT, 0, 5);
    // Fixed columns: a row shares its free width among stretching children without counting the
    // fixed ones, so the gaps are fixed too and the unit takes what is left.
    rangeRow->addComponent(rangeMinBox, RANGE_BOX_WIDTH);
    rangeRow->addComponent(new Spacer(RANGE_GAP, 1), RANGE_GAP);
    rangeRow->addComponent(rangeCentreBox, RANGE_BOX_WIDTH);
    rangeRow->addComponent(new Spacer(RANGE_GAP, 1), RANGE_GAP);
    rangeRow->addComponent(rangeMaxBox, RANGE_BOX_WIDTH);
    rangeUnitLabel = stretch(label(msg(MSG_ELLIPSIS), UI_FONT_REGULAR, true));
    rangeRow->addComponent(rangeUnitLabel);
    addComponent(rangeRow);

    // Marks under the minimum, centre and maximum boxes.
    markerRow = new Row();
    markerRow->addComponent(new Spacer(CAPTION_WIDTH, 1));
    Label* low = stretch(label("\xE2\x9D\xAE \xE2\x9D\xAE \xE2\x9D\xAE \xE2\x9D\xAE", UI_FONT_SMALL));
    low->alignment = Label::ALIGN_LEFT;
    Label* centre = stretch(label("\xE2\x9D\x98 \xE2\x9D\x99 \xE2\x9D\x98", UI_FONT_SMALL));
    centre->alignment = Label::ALIGN_CENTRE;
    Label* high = stretch(label("\xE2\x9D\xAF \xE2\x9D\xAF \xE2\x9D\xAF \xE2\x9D\xAF", UI_FONT_SMALL, true));
    markerRow->addComponent(low);
    markerRow->addComponent(centre);
    markerRow->addComponent(high);
    markerRow->addComponent(new Spacer(UNIT_WIDTH, 1));
    markerRow->disableFocus(true);
    addComponent(markerRow);
    addComponent(new Spacer(1, short(Font::getFontHeight(Font::getFont(UI_FONT_SMALL)))));

    filterRow = new Row();
    filterRow->addComponent(stretch(label(msg(MSG_FILTERING), UI_FONT_REGULAR)));
    filterBox = valueBox(0, FILTER_MAX, 1, 2);
    filterRow->addComponent(filterBox);
    addComponent(filterRow);
}

void FormTelemetryControlEdit::buildSwitchRows()
{
    conditionRow = new Row();
    conditionRow->addComponent(stretch(label(msg(MSG_LOGIC_CONDITION), UI_FONT_REGULAR)));
    conditionBox = new Selectbox(CONDITIONS, 3, Font::getFont(UI_FONT_REGULAR), true);
    conditionRow->addComponent(conditionBox);
    thresholdBox = valueBox(-VALUE_LIMIT, VALUE_LIMIT, 0, 3);
    conditionRow->addComponent(thresholdBox);
    conditionRow->addComponent(label(",", UI_FONT_REGULAR));
    conditionRow->addComponent(label("\xC2\xB1", UI_FONT_REGULAR));
    toleranceBox = valueBox(0, VALUE_LIMIT, 0, 3);
    conditionRow->addComponent(toleranceBox);
    conditionUnitLabel = label(msg(MSG_ELLIPSIS), UI_FONT_REGULAR);
    conditionRow->addComponent(conditionUnitLabel);
    addComponent(conditionRow);

    durationRow = new Row();
    durationRow->addComponent(stretch(label(msg(MSG_DURATION), UI_FONT_REGULAR)));
    durationBox = valueBox(0, DURATION_MAX, 0, 4, msg(MSG_SECONDS));
    durationBox->setDecimals(1);
    durationRow->addComponent(durationBox);
    addComponent(durationRow);

    Row* defaultRow = new Row();
    defaultRow->addComponent(label(msg(MSG_DEFAULT_CHOICE), UI_FONT_REGULAR));
    defaultBox = valueBox(-DEFAULT_LIMIT, DEFAULT_LIMIT, 0, 4, msg(MSG_PERCENT));
    defaultRow->addComponent(defaultBox);
    outputLabel = stretch(label("", UI_FONT_SMALL));
    defaultRow->addComponent(outputLabel);
    defaultRow->addComponent(label(msg(MSG_SWITCH), UI_FONT_REGULAR, true));
    switchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    defaultRow->addComponent(switchBox);
    addComponent(defaultRow);

    // Connected last, so setting the sensor box's first index while building cannot reach
    // changed() before the remaining widgets exist. One handler serves them all and tells them
    // apart by source.
    for (FormComponent* c : std::initializer_list<FormComponent*>{
             labelBox, enabledButton, sensorBox, typeBox, rangeMinBox, rangeCentreBox, rangeMaxBox, filterBox,
             conditionBox, thresholdBox, toleranceBox, durationBox, defaultBox, switchBox})
        c->onChange(this, &FormTelemetryControlEdit::changed);
}

// ---- record to widgets ----------------------------------------------------------------------

bool FormTelemetryControlEdit::tableRange(uint32_t id, uint8_t param, int32_t range[3])
{
    // A device id without a table row gives false and leaves the caller's range untouched.
    const int r = ID_indextab(id);
    if (r < 0 || r == 255)
        return false;
    // Parameters count from 1 but the table's columns from 0.
    const int32_t min = ID_minrange(r, param - 1);
    const int32_t max = ID_maxrange(r, param - 1);
    range[0] = clampValue(min);
    range[2] = clampValue(max);
    // Limits on the same side of zero get their midpoint, so 0 and 100 give 50; limits of opposite
    // sign, such as -100 and 50, get 0 as the centre. The sum is made in 64 bits so it cannot
    // overflow.
    range[1] = (min < 0) == (max < 0) ? int32_t((int64_t(range[0]) + range[2]) / 2) : 0;
    return true;
}

void FormTelemetryControlEdit::setRangeBoxes(const int32_t range[3])
{
    rangeMinBox->setValue(range[0], true);
    rangeCentreBox->setValue(range[1], true);
    rangeMaxBox->setValue(range[2], true);
}

// A switch's hidden range boxes start from its sensor's range, for a later change of kind.
void FormTelemetryControlEdit::fillInitialRange()
{
    // The zeros stay when the table does not know the sensor.
    int32_t range[3] = {0, 0, 0};
    // Sensor id 0 stands for the receiver's own values, whose ranges are constants here and not in
    // the table.
    if (control->sensorId == 0)
        std::copy(receiverRange(control->param), receiverRange(control->param) + 3, range);
    else
        tableRange(control->sensorId, control->param, range);
    setRangeBoxes(range);
}

void FormTelemetryControlEdit::setUnitLabels()
{
    String unit;
    if (control->sensorId != 0) {
        Telemetry t;
        if (findRecord(model, control->sensorId, control->param, &t)) {
            char text[sizeof t.unit + 1] = {};  // a unit may fill its slot without a terminator
            std::memcpy(text, t.unit, sizeof t.unit);
            appendStringFromVandrel(unit, text, t.textIsUtf8());
        } else
            unit.assign(msg(MSG_ELLIPSIS));
    } else if (control->param == RX_VOLTAGE) {
        unit.assign(msg(MSG_VOLT));
    } else if (control->param == RX_ANTENNA) {
        unit.assign(" ");
    } else if (control->param == RX_QUALITY) {
        unit.assign(msg(MSG_PERCENT));
    } else {
        return;  // no sensor: the labels keep their text
    }
    // Both labels are set whatever the kind, so the right unit is already there when the user
    // changes between switch and proportional.
    rangeUnitLabel->text.assign(unit.text);
    conditionUnitLabel->text.assign(unit.text);
}

void FormTelemetryControlEdit::selectSensor()
{
    for (unsigned i = 0; i < sensorEntries.count; i++) {
        const TimerTelemList& e = sensorEntries.data[i];
        // The upper flag bits are not part of the kind and must be masked off before comparing.
        const uint8_t kind = e.flags & 0x07;
        if ((kind == KIND_SENSOR || kind == KIND_VALUE) && uint32_t(e.id) == control->sensorId
            && e.param == control->param) {
            // Without a match the loop ends with the box's index unchanged, which on opening
            // leaves it at "...".
            sensorBox->setIndex(int(i));
            return;
        }
    }
}

// The source is the widget whose change is being handled. It is skipped so that refilling does not
// disturb what the user is entering there; the others are refreshed because one change can alter
// several fields.
void FormTelemetryControlEdit::setValues(bool initial, FormComponent* source)
{
    // Setting boxes below can call changed(), which must not write half-filled widgets back into
    // the record.
    busy = true;
    Model::startEditing();
    const auto set = [source](Intbox32* box, int32_t v) {
        if (box != source)
            box->setValue(v, true);
    };
    const bool on = (control->flags & TELCTRL_ENABLED) != 0;
    enabledButton->image = stateImage(on);
    if (source != labelBox)
        labelBox->text.assign(control->label.text);
    if (source != typeBox)
        typeBox->setIndex((control->flags & TELCTRL_PROP) ? 1 : 0);
    if (control->flags & TELCTRL_PROP) {
        set(rangeMinBox, control->prop.low);
        set(rangeCentreBox, control->prop.centre);
        set(rangeMaxBox, control->prop.high);
        set(filterBox, control->prop.smoothing);
    } else {
        // A stored condition outside 0..2 still selects an entry, so 7 shows as "X = ". The next
        // change of another widget then stores the shown index.
        if (source != conditionBox)
            conditionBox->setIndex(int(std::clamp<int32_t>(control->bin.condition, 0, 2)));
        set(thresholdBox, control->bin.threshold);
        set(toleranceBox, control->bin.hysteresis);
        set(durationBox, control->bin.delay);
        // Done on opening only; later calls would overwrite a range that storeSensor() or the user
        // has put into the hidden boxes.
        if (initial)
            fillInitialRange();
    }
    set(defaultBox, control->defaultValue);
    if (source != switchBox)
        switchBox->item = control->sw;
    // Kept in a member so that setDecimals() can work after the record has been released.
    decimals = control->decimals;
    if (source != sensorBox)
        selectSensor();
    setUnitLabels();
    // This pass only reads the record, hence false; changed() passes true after writing it.
    model->finishEditing(false);
    setDecimals(SHOWN_LIMIT);
    busy = false;
}

void FormTelemetryControlEdit::setDecimals(int limit)
{
    // setValues() calls this while busy is already set, so the earlier state is restored and not
    // simply cleared.
    const bool wasBusy = busy;
    busy = true;  // re-clamping a value calls the change callback
    for (Intbox32* box : {rangeMinBox, rangeCentreBox, rangeMaxBox, thresholdBox, toleranceBox}) {
        // The stored decimals are left alone; only the display is capped.
        box->setDecimals(std::min(decimals, MAX_SHOWN_DECIMALS));
        // Replaces the wider or narrower limits the boxes were built with, and the new limits must
        // be in place before the value is set again below.
        box->min = -limit;
        box->max = limit;
        // A box being edited keeps the value from before the edit, which its Esc puts back.
        box->setValue(box->value, !box->isEditing());
    }
    busy = wasBusy;
}

void FormTelemetryControlEdit::checkButtons()
{
    timerCallback();
    bool on, proportional;
    {
        // Both flags are copied under the guard, and the rows are changed after it is released.
        ModelAccessGuard access(model);
        on = (control->flags & TELCTRL_ENABLED) != 0;
        proportional = (control->flags & TELCTRL_PROP) != 0;
    }
    // First all rows below the head follow the enabled flag, then the rows of the other kind are
    // hidden again. The reverse order would bring those rows back: a switch must end with
    // condition and duration visible and with range, marks and filtering hidden.
    for (int i = ROW_SPACE1; i < componentCount(); i++)
        getComponent(i)->setVisible(on);
    if (!on)
        return;
    conditionRow->setVisible(!proportional);
    durationRow->setVisible(!proportional);
    rangeRow->setVisible(proportional);
    markerRow->setVisible(proportional);
    filterRow->setVisible(proportional);
}

bool FormTelemetryControlEdit::timerCallback()
{
    int16_t output;
    {
        ModelAccessGuard access(model);
        // A disabled control keeps its last output text, and the callback answers false.
        if (!(control->flags & TELCTRL_ENABLED))
            return false;
        // Only the copy of the output is needed, so the text is formatted outside the model
        // access.
        output = control->output;
    }
    String& text = outputLabel->text;
    text.assign("(");
    text.int2string(Model::toRelative(output), 0, 4, 0, false);
    text.append(")");
    return true;
}

// ---- widgets to record ----------------------------------------------------------------------

void FormTelemetryControlEdit::selectedIndexChanged(void* form, FormComponent* source)
{
    // Adapter for callers that hold the form as a plain pointer; the pointer must really be a
    // FormTelemetryControlEdit, as the cast checks nothing.
    static_cast<FormTelemetryControlEdit*>(form)->changed(source);
}

void FormTelemetryControlEdit::storeSensor()
{
    // An index outside the list leaves the record's sensor as it was.
    if (sensorBox->index < 0 || sensorBox->index >= int(sensorEntries.count))
        return;
    const TimerTelemList& e = sensorEntries.data[sensorBox->index];
    // Choosing the same sensor again must not reset its decimals or the range the user has set.
    if (uint32_t(e.id) == control->sensorId && e.param == control->param)
        return;
    control->sensorId = uint32_t(e.id);
    control->param = e.param;
    int32_t range[3];
    if (control->sensorId == 0) {
        control->decimals = control->param == RX_VOLTAGE ? RX_VOLTAGE_DECIMALS : 0;
        // Only the boxes are filled here. For a proportional control storeKindFields() runs next
        // in changed() and carries them into the record; for a switch they wait in the hidden row
        // until the kind changes.
        setRangeBoxes(control->param == RX_VOLTAGE ? RX_VOLTAGE_RANGE : NO_RANGE);
    } else if (control->param == 0) {
        Telemetry t;
        control->decimals = findRecord(model, control->sensorId, 0, &t) ? t.decimals : 0;
    } else {
        Telemetry t;
        const bool recorded = findRecord(model, control->sensorId, control->param, &t);
        const bool known = tableRange(control->sensorId, control->param, range);
        // The model's record takes precedence for the decimals, the table is the fallback, and 0
        // applies when neither knows the sensor.
        if (recorded)
            control->decimals = t.decimals;
        else
            control->decimals
                = known ? uint8_t(ID_pointrange(ID_indextab(control->sensorId), control->param - 1)) : 0;
        // An unknown range leaves the previous numbers in the boxes.
        if (known)
            setRangeBoxes(range);
    }
}

// Minimum <= centre <= maximum, pushed along by the box that moved.
void FormTelemetryControlEdit::storeKindFields(FormComponent* source)
{
    // Only the fields of the current kind are written, so the flag must be up to date before this
    // runs.
    if (!(control->flags & TELCTRL_PROP)) {
        // A box without a selection has a negative index, which is stored as condition 0.
        control->bin.condition = std::max<int>(conditionBox->index, 0);
        control->bin.hysteresis = toleranceBox->value;
        control->bin.threshold = thresholdBox->value;
        control->bin.delay = uint8_t(durationBox->value);
        return;
    }
    control->prop.smoothing = uint8_t(filterBox->value);
    int32_t min = rangeMinBox->value, centre = rangeCentreBox->value, max = rangeMaxBox->value;
    // Starting from 0, 50, 100: a minimum of 70 gives 70, 70, 100, and a minimum of 120 gives 120
    // three times. The centre is adjusted first because the maximum is then compared with the new
    // centre.
    if (source == rangeMinBox) {
        centre = std::max(centre, min);
        max = std::max(max, centre);
    } else if (source == rangeCentreBox) {
        // From 0, 50, 100 a centre of -10 gives -10, -10, 100; the end on the far side stays.
        min = std::min(min, centre);
        max = std::max(max, centre);
    } else if (source == rangeMaxBox) {
        // From 0, 50, 100 a maximum of 30 gives 0, 30, 30. Any other source stores the three
        // values as the boxes hold them.
        centre = std::min(centre, max);
        min = std::min(min, centre);
    }
    control->prop.low = min;
    control->prop.centre = centre;
    control->prop.high = max;
}

void FormTelemetryControlEdit::changed(FormComponent* source)
{
    // Calls that arrive while the form itself is setting widgets end here.
    if (busy)
        return;
    busy = true;
    Model::startEditing();
    // The checked state serves as a press signal, not as the enabled state. It is cleared at once,
    // as otherwise the next change of any other widget would toggle the control again.
    if (enabledButton->checked) {
        enabledButton->checked = 0;
        control->flags ^= TELCTRL_ENABLED;
        enabledButton->image = stateImage(control->flags & TELCTRL_ENABLED);
    }
    // Label, default value and switch are written whichever widget changed, so the widgets must
    // already hold the record's values; setValues() sees to that on opening and after each change.
    control->label.assign(labelBox->text);
    control->defaultValue = int8_t(defaultBox->value);
    control->sw = switchBox->item;
    // The box shows "..." for a sensor missing from the list it was built with: only its own
    // change replaces the record's sensor.
    if (source == sensorBox)
        storeSensor();
    // The kind is stored before storeKindFields(), which branches on it. On a change to
    // proportional that call takes its values from the range boxes that were hidden until now.
    if (typeBox->index == 1)
        control->flags |= TELCTRL_PROP;
    else
        control->flags &= uint8_t(~TELCTRL_PROP);
    storeKindFields(source);
    model->finishEditing(true);
    busy = false;
    // Runs after the edit is finished, as it opens one of its own, and shows any range values that
    // were pushed along together with the new sensor's unit and decimals.
    setValues(false, source);
    // Comes last because a changed kind or enabled flag alters which rows are visible.
    checkButtons();
}

bool FormTelemetryControlEdit::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first; only a key it leaves unhandled can close the editor.
    if (Form::buttonClicked(code, repeat))
        return true;
    return closeOnKey5OrEsc(code);
}
