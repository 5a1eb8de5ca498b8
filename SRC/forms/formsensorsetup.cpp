/*
 * Lists the telemetry records of the current model and writes the user's unit, logging and name
 * choices back to them. The rows table runs parallel to the frame's children, so the focused index
 * leads to an id and param; records are looked up by these again under ModelAccessGuard, because
 * the model can change its list between two uses. A record with param 0 names a device and makes a
 * heading, the others are values. buildMenu replaces all rows, and the timer calls it when the
 * record count no longer equals builtCount. printForm adds the focused sensor's live value on top.
 */
#include "forms/formsensorsetup.h"

#include "forms/formsensortransmitter.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/model_record.h"
#include "model/sensors.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"

#include <cstring>

namespace {

constexpr uint8_t HELP_PAGE = 60;
constexpr short UNIT_PADDING = 16;
constexpr short PARAM_WIDTH = 38;
constexpr short DEVICE_SPACE = 8;
constexpr int NAME_CHARS = 14;
constexpr uint8_t RUN_NORMAL = 4;
constexpr uint8_t FLAG_LOGGED = 0x01;
constexpr uint8_t FLAG_HAS_VALUE = 0x02;
constexpr uint8_t FLAG_NAME_EDITED = 0x80;
constexpr uint8_t NO_VALUE = 255;
constexpr uint8_t TYPE_TIME = 5;
constexpr uint8_t TYPE_GPS = 9;
// Where the live value sits: above the row once it lies this far below the scroll position;
// its box ends this far right of the form's left edge, its text a little before.
constexpr int LIVE_ABOVE_FROM = 89;
constexpr int LIVE_BOX_RIGHT = 310;
constexpr int LIVE_TEXT_RIGHT = 300;
constexpr int LIVE_MIN_WIDTH = 95;
const char* const DEGREE = "\xC2\xB0";

void appendTwoDigits(String& s, int v)
{
    s.int2string(v, 0, 2, '.', true);
}

Label* stretchLabel(const char* text, short padding, uint8_t font)
{
    Label* label = new Label(text, false, padding, Font::getFont(font));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

Selectbox* noYesChoice(bool yes)
{
    Selectbox* box = new Selectbox(locale.noYes, 2, Font::getFont(UI_FONT_REGULAR), true);
    box->setIndex(yes ? 1 : 0);
    return box;
}

}  // namespace

FormSensorSetup::FormSensorSetup()
    : model(&config.model), receiverChoice(nullptr), removed(MAX_REMOVED, false), builtCount(0), building(0)
{
    setSoftKeys({textKey(MSG_AUTO), NO_KEY, textKey(&countText), iconKey(Images::Delete, SOFTKEY_IMAGE),
                 textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_SENSORS_LOGGING_SETUP));
    setPanelLook(*this);
    onChange(this, &FormSensorSetup::frameIndexChanged);
    buildMenu();
}

FormSensorSetup::~FormSensorSetup()
{
    for (unsigned i = 0; i < unitOptions.count; ++i)
        delete unitOptions.data[i];
}

// ---- rows ------------------------------------------------------------------------------------

void FormSensorSetup::clearRows()
{
    // The rows go first: a select box may still use texts held in unitOptions, which are deleted
    // after it. The table's name and choice pointers lead to deleted widgets from here on, hence
    // the clear and the null.
    clearComponents();
    rows.clear();
    receiverChoice = nullptr;
    for (unsigned i = 0; i < unitOptions.count; ++i)
        delete unitOptions.data[i];
    unitOptions.clear();
}

// The one way rows get into the frame, which keeps rows.data[i] describing child i. Spacers and
// the header need an entry too, or the later indices would shift.
void FormSensorSetup::addRow(FormComponent* row, const RowEntry& entry)
{
    // A row the frame refuses is deleted by it and gets no entry; handlers check the table's bounds.
    if (addComponent(row) == 0)
        rows.append(entry);
}

void FormSensorSetup::addDeviceRow(const Telemetry& record)
{
    addRow(new Spacer(-1, DEVICE_SPACE), RowEntry());
    String name;
    loadStringFromVandrel(name, record.label);
    if (config.debugMode) {
        name.append(" [");
        appendID(name, record.id);
        name.append("]");
    }
    RowEntry entry;
    entry.kind = ENTRY_SENSOR;
    entry.id = record.id;
    entry.name = stretchLabel(name.text, TEXT_PADDING, UI_FONT_BOLD);
    Buttonbox* edit = new Buttonbox(nullptr, &Images::EditIcon, Font::getFont(UI_FONT_REGULAR));
    edit->onChange(this, &FormSensorSetup::nameChanged);
    Row* row = new Row();
    row->addComponent(entry.name);
    row->addComponent(edit);
    addRow(row, entry);
}

// Returns a select box for the record's unit, or null if the unit belongs to no family;
// addValueRow then shows it as plain text. It also fills unitCount and keptUnit, which
// storeChoices needs to turn the chosen index back into a stored one.
Selectbox* FormSensorSetup::unitChoiceFor(const Telemetry& record, RowEntry& entry)
{
    TelemetryFamily family;
    if (!getTelemetryFamily(record.unit, &family))
        return nullptr;
    entry.unitCount = family.count;
    entry.keptUnit = record.unitIndex;
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    if (record.unitIndex < family.count) {
        Selectbox* box = new Selectbox(family.labels, family.count, font, true);
        box->setIndex(record.unitIndex);
        return box;
    }
    // A stored index past the family: offered as its number, so that writing keeps it.
    UnitOptions* options = new UnitOptions();
    // unitOptions owns the texts only once append has returned 0; otherwise they must be deleted
    // here.
    if (unitOptions.append(options) != 0) {
        delete options;
        return nullptr;
    }
    for (int i = 0; i < family.count; ++i)
        options->texts[i] = family.labels[i];
    String number;
    number.int2string(record.unitIndex, 0, 0, '.', false);
    std::strncpy(options->number, number.text, sizeof options->number - 1);
    // With 3 units and a stored index of 7, the options are the three labels and "7", with index 3
    // chosen. storeChoices sees 3 == unitCount and writes keptUnit, 7, back.
    options->texts[family.count] = options->number;
    Selectbox* box = new Selectbox(options->texts, family.count + 1, font, true);
    box->setIndex(family.count);
    return box;
}

void FormSensorSetup::addValueRow(const Telemetry& record)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    RowEntry entry;
    entry.kind = ENTRY_SENSOR;
    entry.id = record.id;
    entry.param = record.param;
    String text;
    text.int2string(record.param, 0, 0, '.', false);
    Row* row = new Row();
    row->addComponent(new Label(text.text, true, 0, font), PARAM_WIDTH);
    loadStringFromVandrel(text, record.label);
    entry.name = stretchLabel(text.text, TEXT_PADDING, UI_FONT_REGULAR);
    row->addComponent(entry.name);
    entry.unitChoice = unitChoiceFor(record, entry);
    if (entry.unitChoice) {
        // Attached after the index is set, so that filling the box is not taken for a user's
        // choice.
        entry.unitChoice->onChange(this, &FormSensorSetup::selectedIndexChanged);
        row->addComponent(entry.unitChoice);
    } else {
        const bool celsius = std::strlen(record.unit) == 2 && record.unit[1] == 'C';
        if (celsius && config.temperatureFahrenheit) {
            text.assign(DEGREE);
            text.append("F");
        } else {
            loadStringFromVandrel(text, record.unit);
        }
        row->addComponent(new Label(text.text, true, UNIT_PADDING, font));
    }
    entry.logChoice = noYesChoice((record.flags & FLAG_LOGGED) != 0);
    entry.logChoice->onChange(this, &FormSensorSetup::selectedIndexChanged);
    row->addComponent(entry.logChoice);
    addRow(row, entry);
}

void FormSensorSetup::buildMenu()
{
    // Read before clearRows removes the rows it counts. It is negative when nothing had the focus,
    // and row 0 is asked for instead.
    const int remembered = focusedIndex;
    // While this is set, selectedIndexChanged stores nothing, so setting up the boxes cannot write
    // to the model.
    building = 1;
    clearRows();

    Row* header = new Row();
    header->addComponent(stretchLabel(Locale::get(MSG_SENSOR)->text, TEXT_PADDING, UI_FONT_BOLD));
    header->addComponent(
        new Label(Locale::get(MSG_LOGGING)->text, true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    addRow(header, RowEntry());
    {
        // Held for the whole loop: the rows are made from references into telemDetect, which must
        // not move or shrink meanwhile.
        ModelAccessGuard access;
        Row* receiver = new Row();
        receiver->addComponent(
            stretchLabel(Locale::get(MSG_RECEIVER_VOLTAGE_ANTENNA)->text, TEXT_PADDING, UI_FONT_REGULAR));
        receiverChoice = noYesChoice((model->modelFlags & MODEL_LOG_RX) != 0);
        receiverChoice->onChange(this, &FormSensorSetup::selectedIndexChanged);
        receiver->addComponent(receiverChoice);
        addRow(receiver, RowEntry());

        LinkSmall* link = new LinkSmall(Locale::get(MSG_TRANSMITTER_STATUS_INFO)->text, false, TEXT_PADDING,
                                        Font::getFont(UI_FONT_REGULAR));
        link->onChange(this, &FormSensorSetup::linkClicked);
        addRow(link, RowEntry());

        // Taken under the same guard as the rows, so that the timer compares against exactly what
        // was listed.
        builtCount = model->telemDetect.count;
        for (unsigned i = 0; i < model->telemDetect.count; ++i) {
            const Telemetry& record = model->telemDetect.data[i];
            if (record.param == 0)
                addDeviceRow(record);
            else
                addValueRow(record);
        }
        countText.assign("(");
        countText.int2string(builtCount, 0, 0, '.', false);
        countText.append(")");
        softKey(F3).type = builtCount >= MAX_SENSORS ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT;
    }
    focusRowOrAbove(*this, remembered < 0 ? 0 : remembered);
    jumpScroll();
    restyleDelete();
    building = 0;
}

// ---- writing ---------------------------------------------------------------------------------

void FormSensorSetup::selectedIndexChanged(FormComponent*)
{
    if (!building)
        storeChoices();
}

// Writes all choices on the form, not just the one that changed. Rows whose record has gone are
// skipped, and device rows have no logChoice and are passed over.
void FormSensorSetup::storeChoices()
{
    ModelAccessGuard access;
    if (receiverChoice) {
        if (receiverChoice->index == 1)
            model->modelFlags |= MODEL_LOG_RX;
        else
            model->modelFlags &= uint8_t(~MODEL_LOG_RX);
    }
    for (unsigned i = 0; i < rows.count; ++i) {
        const RowEntry& entry = rows.data[i];
        if (entry.kind != ENTRY_SENSOR || !entry.logChoice)
            continue;
        Telemetry* record = model->getTelemetryByIdPtr(entry.id, entry.param, nullptr);
        if (!record)
            continue;
        if (entry.logChoice->index == 1)
            record->flags |= FLAG_LOGGED;
        else
            record->flags &= uint8_t(~FLAG_LOGGED);
        const int unit = entry.unitChoice ? entry.unitChoice->index : 0;
        // An index within the family is stored as it is, the extra option past it gives back
        // keptUnit, and anything else, such as no selection or no unit box, becomes 0.
        record->unitIndex = unit >= 0 && unit < entry.unitCount ? uint8_t(unit)
            : unit == entry.unitCount && unit > 0               ? entry.keptUnit
                                                                : 0;
    }
    access.markChanged();
}

void FormSensorSetup::nameChanged(FormComponent* sender)
{
    auto* button = static_cast<Buttonbox*>(sender);
    if (!button || !button->checked)
        return;
    // Cleared so that the box acts as a push button; a call with it unchecked is ignored above.
    button->checked = 0;
    rename();
}

void FormSensorSetup::rename()
{
    const int r = focusedIndex;
    if (r < 0 || r >= int(rows.count) || rows.data[r].kind != ENTRY_SENSOR)
        return;
    // A copy, since the table may be rebuilt while the editor is open and a reference would then
    // be left dangling.
    const RowEntry entry = rows.data[r];
    String text;
    {
        ModelAccessGuard access;
        const Telemetry* record = model->getTelemetryByIdPtr(entry.id, entry.param, nullptr);
        if (!record)
            return;
        loadStringFromVandrel(text, record->label);
    }
    FormManager::instance()->addForm(newTextEntryForm(&text, NAME_CHARS, true, false), true);

    ModelAccessGuard access;
    // Looked up again, as the record may have gone or moved in the meantime. Only a device name,
    // param 0, can be changed.
    Telemetry* record = model->getTelemetryByIdPtr(entry.id, entry.param, nullptr);
    if (!record || record->param != 0)
        return;
    char label[sizeof record->label] = {};
    storeStringToVandrel(label, sizeof label, text.text);
    // Compared in the stored coding; an unchanged name returns here and does not get
    // FLAG_NAME_EDITED.
    if (std::strcmp(label, record->label) == 0)
        return;
    std::memcpy(record->label, label, sizeof label);
    record->flags |= FLAG_NAME_EDITED;
    // The rows may have been rebuilt while the editor was open: find the row again.
    for (unsigned i = 0; i < rows.count; ++i)
        if (rows.data[i].kind == ENTRY_SENSOR && rows.data[i].id == entry.id && rows.data[i].param == 0
            && rows.data[i].name)
            loadStringFromVandrel(rows.data[i].name->text, record->label);
    access.markChanged();
}

void FormSensorSetup::linkClicked(FormComponent*)
{
    FormManager::instance()->addForm(new FormSensorTransmitter(model), true);
}

// ---- keys ------------------------------------------------------------------------------------

void FormSensorSetup::resetAll()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(
        new FormYesNo(Locale::get(MSG_RESET_TELEMETRY_SETTINGS) /* "Reset telemetry settings?" */, nullptr,
                      nullptr, 0, false, 0),
        true);
    if (manager->returnValue != 1)
        return;
    {
        ModelAccessGuard access;
        model->telemDetect.clear();
        builtCount = 0;
        // Forgetting the removed keys as well lets deleted values return when they are detected
        // again.
        removed.clear();
        access.markChanged();
    }
    // Called after the guard's scope has ended, as buildMenu takes its own.
    buildMenu();
}

void FormSensorSetup::deleteFocused()
{
    const int r = focusedIndex;
    if (r < 0 || r >= int(rows.count) || rows.data[r].kind != ENTRY_SENSOR)
        return;
    const RowEntry entry = rows.data[r];
    bool listed = false;
    for (unsigned i = 0; i < removed.count; ++i)
        listed = listed || (removed.data[i].id == entry.id && removed.data[i].param == entry.param);
    // The timer uses this list to take the value out again if the model detects it anew.
    if (!listed)
        removed.append(SensorKey{entry.id, entry.param});  // a full list takes no more
    {
        ModelAccessGuard access;
        Vector<Telemetry>& list = model->telemDetect;
        int index = -1;
        if (model->getTelemetryByIdPtr(entry.id, entry.param, &index) && index >= 0) {
            removeAt(list, unsigned(index));
            bool valuesLeft = false;
            int nameIndex = -1;
            // Looks for what is left of the same device. With a name and values 1 and 2, deleting
            // 2 leaves value 1 and the name; deleting 1 as well leaves only the name, which is
            // then removed so that no empty heading remains.
            for (unsigned i = 0; i < list.count; ++i) {
                if (list.data[i].id != entry.id)
                    continue;
                if (list.data[i].param != 0)
                    valuesLeft = true;
                else
                    nameIndex = int(i);
            }
            if (!valuesLeft && nameIndex >= 0)
                removeAt(list, unsigned(nameIndex));
        }
        access.markChanged();
    }
    buildMenu();
}

bool FormSensorSetup::buttonClicked(ButtonCode code, int repeat)
{
    const bool handled = Form::buttonClicked(code, repeat);
    if (handled)
        return true;
    switch (code) {
    case KEY_1:
        resetAll();
        return true;
    case KEY_4:
        deleteFocused();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

// ---- timer and drawing -----------------------------------------------------------------------

void FormSensorSetup::restyleDelete()
{
    // Changes the look only; deleteFocused checks for itself that the row is a sensor, since the
    // spacers between devices lie further down too.
    softKey(F4).type = focusedIndex < FIRST_SENSOR_ROW ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
}

void FormSensorSetup::frameIndexChanged(FormComponent*)
{
    restyleDelete();
}

const FormSensorSetup::RowEntry* FormSensorSetup::focusedSensor() const
{
    const int r = focusedIndex;
    if (r < 0 || r >= int(rows.count))
        return nullptr;
    const RowEntry& entry = rows.data[r];
    return entry.kind == ENTRY_SENSOR && entry.param >= 1 ? &entry : nullptr;
}

bool FormSensorSetup::timerCallback()
{
    uint16_t count;
    {
        ModelAccessGuard access;
        // The model adds detected values by itself: deleted ones stay out while the form is open.
        for (unsigned i = 0; i < removed.count; ++i) {
            int index = -1;
            if (model->getTelemetryByIdPtr(removed.data[i].id, removed.data[i].param, &index) && index >= 0)
                removeAt(model->telemDetect, unsigned(index));
        }
        // Names can change in the model while the form is open; the labels follow without a
        // rebuild.
        for (unsigned i = 0; i < rows.count; ++i) {
            const RowEntry& entry = rows.data[i];
            if (entry.kind != ENTRY_SENSOR || entry.param == 0 || !entry.name)
                continue;
            if (const Telemetry* record = model->getTelemetryByIdPtr(entry.id, entry.param, nullptr))
                loadStringFromVandrel(entry.name->text, record->label);
        }
        // Counted after the deleted values are taken out, so their return alone does not cause a
        // rebuild.
        count = model->telemDetect.count;
        access.markChanged();
    }
    if (count != builtCount) {
        buildMenu();
        return true;
    }
    restyleDelete();
    return false;
}

void FormSensorSetup::liveText(String& out, const Telemetry& t, bool running, bool oddSecond)
{
    const int32_t v = t.value;
    out.assign("");
    if (t.dataType == TYPE_TIME && t.decimals != 0) {
        // The date is packed with the year from 2000 in the low byte, then the month, then the day
        // in five bits: 0x070318 gives 2024/03/07. The year byte is signed, so 0xFF means 1999.
        out.int2string(int8_t(v & 0xFF) + 2000, 0, 0, '.', false);
        out.append("/");
        appendTwoDigits(out, (v >> 8) & 0xFF);
        out.append("/");
        appendTwoDigits(out, (v >> 16) & 0x1F);
    } else if (t.dataType == TYPE_TIME) {
        // The time has seconds in the low byte, then minutes, then hours in five bits: 0x0E0509
        // gives 14:05:09.
        out.int2string((v >> 16) & 0x1F, 0, 0, '.', false);
        out.append(":");
        appendTwoDigits(out, (v >> 8) & 0xFF);
        out.append(":");
        appendTwoDigits(out, v & 0xFF);
    } else if (t.dataType == TYPE_GPS) {
        // Degrees lie in bits 16 to 23 and thousandths of a minute in the low 16 bits: 0x303039
        // gives 48 degrees and 12345, shown as 12.345'. For this type decimals holds the
        // hemisphere's index, not a decimal count.
        out.int2string((v >> 16) & 0xFF, 0, 0, '.', false);
        out.append(DEGREE);
        out.uint2string(unsigned(v) & 0xFFFF, 3, 0, '.', false);
        out.append("'");
        const char* hemispheres = Locale::get(MSG_HEMISPHERES)->text;
        const char letter[2] = {t.decimals < std::strlen(hemispheres) ? hemispheres[t.decimals] : '?', 0};
        out.append(letter);
    } else if (running && (t.age != NO_VALUE || (oddSecond && (t.flags & FLAG_HAS_VALUE)))) {
        // A value with a valid age is shown steadily. One whose age is NO_VALUE but which has
        // FLAG_HAS_VALUE appears in odd seconds only and gives way to "-" in even ones, so it
        // blinks. The conversion changes its argument, hence the copy.
        Telemetry shown = t;
        ConvertTelemValues(&shown);
        out.int2string(shown.value, shown.decimals, 0, '.', false);
        char unit[sizeof shown.unit + 1] = {};
        std::memcpy(unit, shown.unit, sizeof shown.unit);
        appendStringFromVandrel(out, unit);
    } else {
        out.assign("-");
    }
}

void FormSensorSetup::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    const RowEntry* entry = focusedSensor();
    if (!entry)
        return;
    Telemetry record;
    bool running;
    {
        ModelAccessGuard access;
        if (!model->getTelemetryByIdPtr(entry->id, entry->param, nullptr))
            return;
        // Copying under the guard lets the formatting and drawing run without holding it.
        record = model->getTelemetryById(entry->id, entry->param);
        running = model->runState == RUN_NORMAL;
    }
    String text;
    liveText(text, record, running, (Config::getTimestamp() & 1) != 0);

    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    const int fontHeight = Font::getFontHeight(font);
    const int textWidth = Font::getTextWidth(font, text.text);
    const FormComponent* row = getComponent(focusedIndex);
    const int top = getComponentsTop(focusedIndex);
    const int s = scrollPosition;
    // With scroll 0, a row top of 120 and font height 16, the box goes above at 102; at row top 60
    // and row height 20 it goes below at 80.
    const int y = top > s + LIVE_ABOVE_FROM ? top - fontHeight - 2 - s : top + row->layoutHeight() - s;
    // A text 60 wide would need 80 and so gets the minimum of 95, from 215 to 310; a text 100 wide
    // gets 120, from 190. The text ends at 300, 10 short of the box's edge.
    const int boxWidth = textWidth + 20 > LIVE_MIN_WIDTH ? textWidth + 20 : LIVE_MIN_WIDTH;
    // The fill and text calls take screen coordinates.
    const DisplayAdapter::PositionOffset at = adapter->origin();
    setColor(adapter, COLOR_BACKGROUND);
    adapter->filledRectangle(at.x + LIVE_BOX_RIGHT - boxWidth, at.y + y, boxWidth, fontHeight + 2);
    setColor(adapter, COLOR_TEXT);
    adapter->string(at.x + LIVE_TEXT_RIGHT - textWidth, at.y + y, text.text, font);
}
