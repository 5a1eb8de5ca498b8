/*
 * Lets the user choose a telemetry log and up to three of its sensors, and opens the graph of
 * them. The constructor loads the remembered path, units and per-model records, builds the rows
 * and then opens the log. openLog reads the sensors, brings the model's record to the front and
 * fills the three boxes from it. A box index leads through optionSensor to an entry of logSensors,
 * so these lists and the option texts have to be renewed together. Edits go into currentRecord and
 * set settingsChanged; the file is written after the units page or when the form closes.
 */
#include "forms/formdataanalyzer.h"

#include "forms/formdataanalyzerconfig.h"
#include "forms/formdataselectlog.h"
#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/model_save_load.h"
#include "platform/lcd.h"
#include "runtime/ioc.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/safesave.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"
#include "telemetry/formdatagraph.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint8_t HELP_PAGE = 17;
// buildMenu adds the title row as 0, a spacer as 1 and the log row as 2. The spacer, heading and
// sensor rows from 3 on are what checkButtons hides, so both constants must follow a change in
// that order.
constexpr int LOG_ROW = 2;            // the component index of the log row
constexpr int FIRST_HIDDEN = 3;       // components from here on show only with a log chosen
constexpr uint32_t FILE_MAX = 65536;  // five records of 127-byte names take a few KiB
constexpr int ERROR_SECONDS = 3;
constexpr const char* NONE_CHOICE = "...\xC2\xBB";  // "...»"
constexpr const char* SLOT_NAMES[FormDataAnalyzer::SLOTS] = {"1)", "2)", "3)"};

// The unit key, its member and its largest choice, in the file's order.
struct UnitKey {
    const char* key;
    uint8_t FormDataAnalyzer::*member;
    int max;
};
// Saving and loading both walk this table, which keeps a key tied to the same member in both
// directions. The last number is the largest valid choice, itself included.
constexpr UnitKey UNIT_KEYS[] = {
    {"Dist", &FormDataAnalyzer::distUnit, 4}, {"Speed", &FormDataAnalyzer::speedUnit, 4},
    {"Temp", &FormDataAnalyzer::tempUnit, 1}, {"Press", &FormDataAnalyzer::pressUnit, 4},
    {"Vol", &FormDataAnalyzer::volUnit, 4},   {"Flow", &FormDataAnalyzer::flowUnit, 3},
};

// The unit text of a sensor as stored: at most five bytes, terminated or not.
bool unitIs(const Telemetry* sensor, const char* unit)
{
    // The length is bounded because a unit that fills the array has no terminator. Comparing
    // lengths first makes the match exact: "m" does not match "m/s", whose length is 3.
    const size_t length = strnlen(sensor->unit, sizeof sensor->unit);
    return length == std::strlen(unit) && std::memcmp(sensor->unit, unit, length) == 0;
}

bool isTemperature(const Telemetry* sensor)
{
    // The first of the two bytes is not tested, so the degree sign in front of the C does not
    // matter here.
    return strnlen(sensor->unit, sizeof sensor->unit) == 2 && sensor->unit[1] == 'C';
}

Label* heading(LocaleMessages id)
{
    return new Label(Locale::get(id)->text, false, CAPTION_PADDING, Font::getFont(1));
}

JsonError writeAnalyzerFile(Json& json, void* context)
{
    FormDataAnalyzer* form = static_cast<FormDataAnalyzer*>(context);
    json.openObject();
    ModelFile::writeString(json, "Path", form->logPath.text);
    for (const UnitKey& unit : UNIT_KEYS)
        ModelFile::writeInt(json, JsonLiteral(unit.key), form->*unit.member);
    json.openObjectVar("Data");
    json.openArray();
    int written = 0;
    // The record in use is written first, and a record's place in the array is its index when
    // loaded again. The model used last thus becomes record 0.
    if (form->currentRecord && form->currentRecord->recordName.length > 0) {
        FormDataAnalyzer::saveAnalyzerItem(json, *form->currentRecord);
        ++written;
    }
    for (FormDataAnalyzer::ParamSensorModel& record : form->modelRecords) {
        if (written >= FormDataAnalyzer::RECORDS)
            break;
        // The current record is recognised by its address and skipped, as it is already in the
        // file. Records without a name are unused and take no place.
        if (&record == form->currentRecord || record.recordName.length == 0)
            continue;
        FormDataAnalyzer::saveAnalyzerItem(json, record);
        ++written;
    }
    json.closeArray();
    json.closeObjectVar();
    return json.closeObject();
}

}  // namespace

void FormDataAnalyzer::ParamSensorModel::clear()
{
    // Zeros mean that no sensor is chosen. buildChoices never lists an entry with parameter 0, so
    // a cleared slot matches nothing and its box stays on the "...»" entry.
    std::fill(std::begin(sensorParam), std::end(sensorParam), uint8_t(0));
    std::fill(std::begin(sensorId), std::end(sensorId), 0u);
    recordName.clear();
}

// The power flag is copied before the body runs, because openLog may already set it through
// lockPowerKey when the remembered log cannot be read.
FormDataAnalyzer::FormDataAnalyzer() : savedPowerFormDisabled(powerFormDisabled)
{
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Options), iconKey(Images::Graph), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_DATA_ANALYZER));
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    // These defaults follow the system units and must come before loadAnalyzer, which replaces
    // just those that the file holds.
    distUnit = speedUnit = config.distanceFeet ? 2 : 0;
    tempUnit = config.temperatureFahrenheit ? 1 : 0;
    loadAnalyzer();
    buildMenu();
    // loadData marks the settings as changed for each unit it reads, although nothing differs from
    // the file yet. The reset stands before openLog, so that a path dropped there still counts as
    // a change and gets saved.
    settingsChanged = false;
    if (logPath.length > 0)
        openLog();
    checkButtons();
}

FormDataAnalyzer::~FormDataAnalyzer()
{
    // Saving comes first, while the records and the path are still complete. The power flag goes
    // back to the value found on opening, not simply to 0.
    saveOrWarn();
    // The boxes still point at the texts: they go with the form's rows, never draw again.
    freeOptions();
    powerFormDisabled = savedPowerFormDisabled;
}

void FormDataAnalyzer::freeOptions()
{
    // The form owns the texts and the boxes merely point at them. While the form lives, setOptions
    // must follow before the next drawing; openLog does this both on success and on failure.
    for (unsigned i = 0; i < optionTexts.count; ++i)
        delete optionTexts.data[i];
    optionTexts.clear();
    optionSensor.clear();
}

Selectbox* FormDataAnalyzer::sensorBox(int slot) const
{
    // The loops over the slots stay within 0 to 2 and use the result without a null test; a caller
    // with another slot number has to test it.
    Selectbox* const boxes[SLOTS] = {sensorBox1, sensorBox2, sensorBox3};
    return slot >= 0 && slot < SLOTS ? boxes[slot] : nullptr;
}

// ---- the settings file ---------------------------------------------------------------------------

void FormDataAnalyzer::loadAnalyzer()
{
    // A file that is missing, too large or not valid JSON leaves the defaults in place and shows
    // no message. The size is tested before any parsing.
    FileFolder info;
    if (!fileInfo(DATA_FILE, &info) || info.size > FILE_MAX)
        return;
    Json json;
    if (json.Parse(ReadChunk, nullptr, DATA_FILE, nullptr) != JSON_OK)
        return;
    // The members belong to the local json object, so loadData has to take its values over before
    // this method returns.
    if (Vector<JsonKeyValue*>* members = json.root.getObject())
        loadData(members);
}

void FormDataAnalyzer::loadData(Vector<JsonKeyValue*>* members)
{
    // A path that could lead outside the user-data folder reads as no log.
    const String* path = Json::findString("Path", members);
    if (path && path->length > 0 && isUserDataPath(path->text))
        logPath.assign(*path);  // refused at PATH_BYTES or more: stays empty
    for (const UnitKey& unit : UNIT_KEYS) {
        if (const int* value = Json::findInt(unit.key, members)) {
            // Clamped before the cast to a byte: 300 for "Dist" becomes 4, whereas the bare cast
            // would give 44. A key that is absent keeps the default of the constructor.
            this->*unit.member = uint8_t(std::clamp(*value, 0, unit.max));
            settingsChanged = true;
        }
    }
    if (Vector<JsonValue*>* data = Json::findArray("Data", members))
        loadRecords(data);
}

void FormDataAnalyzer::loadRecords(Vector<JsonValue*>* data)
{
    for (int i = 0; i < RECORDS; ++i) {
        // The first missing element, or one that is not an array, ends the loading. An element
        // without a name is passed over instead, and the record at its index stays unused.
        Vector<JsonValue*>* element = Json::findArray(i, data);
        if (!element)
            return;
        const String* name = Json::findString(0, element);
        if (!name || name->length == 0)
            continue;
        ParamSensorModel& record = modelRecords[i];
        record.recordName.assign(*name);
        for (int slot = 0; slot < SLOTS; ++slot) {
            // An element holds the name at 0, followed by an id and a parameter for each slot.
            // Slot 1 therefore reads the positions 3 and 4. If either number is missing, the slot
            // is left as it was.
            const int* id = Json::findInt(1 + 2 * slot, element);
            const int* param = Json::findInt(2 + 2 * slot, element);
            if (!id || !param)
                continue;
            record.sensorId[slot] = uint32_t(*id);  // written signed: the same 32 bits back
            record.sensorParam[slot] = uint8_t(std::clamp(*param, 0, 255));
        }
    }
}

int FormDataAnalyzer::saveAnalyzerItem(Json& json, const ParamSensorModel& record)
{
    json.openArray();
    json.addString(record.recordName.text);
    for (int slot = 0; slot < SLOTS; ++slot) {
        // The order must match the positions that loadRecords reads. An id with the top bit set is
        // written as a negative number: 0xFFFFFFFF becomes -1 and turns back into the same id on
        // loading.
        json.addInt(int32_t(record.sensorId[slot]));
        json.addInt(record.sensorParam[slot]);
    }
    return json.closeArray();
}

int FormDataAnalyzer::saveAnalyzer()
{
    if (saveJsonSafely(DATA_FILE, writeAnalyzerFile, this) != JSON_OK)
        return SAVE_FAILED;
    settingsChanged = false;
    return 0;
}

// Saved only while the model lock is off; a failure keeps settingsChanged for the next occasion.
void FormDataAnalyzer::saveOrWarn()
{
    if (settingsChanged && !config.isLocked() && saveAnalyzer() != 0)
        setStatusMessage(Locale::get(MSG_UNABLE_TO_SAVE_CONFIG), ERROR_SECONDS);
}

// ---- the components ------------------------------------------------------------------------------

void FormDataAnalyzer::buildMenu()
{
    const Font_Enum font = Font::getFont(0);
    Row* title = new Row();
    title->addComponent(heading(MSG_SELECT_LOG_FILE));
    // The heading takes no focus, so moving through the form starts at rows that can be used.
    title->disableFocus(true);
    addComponent(title);
    addComponent(new Spacer(-1, 4));

    Row* logRow = new Row();
    Buttonbox* logButton = new Buttonbox(nullptr, &Images::GraphSmall, font);
    // The icon is decoration here; Enter on this row is handled by buttonClicked, which compares
    // the focused index with LOG_ROW.
    logButton->disableFocus(true);
    logRow->addComponent(logButton);
    pathLabel = new Label(Locale::get(MSG_ELLIPSIS)->text, false, CAPTION_PADDING, font);
    pathLabel->focusFlags |= FOCUS_STRETCH;
    logRow->addComponent(pathLabel);
    addComponent(logRow);
    addComponent(new Spacer(-1, 8));
    addComponent(heading(MSG_SELECT_VARIABLE));

    using Painter = Canvas::Painter;
    // A painter receives just the display adapter, so the slot number is fixed as a template
    // argument, with one instance of printColor for each slot.
    const Painter painters[SLOTS]
        = {Painter::fromMember<FormDataAnalyzer, &FormDataAnalyzer::printColor<0>>(this),
           Painter::fromMember<FormDataAnalyzer, &FormDataAnalyzer::printColor<1>>(this),
           Painter::fromMember<FormDataAnalyzer, &FormDataAnalyzer::printColor<2>>(this)};
    Selectbox** boxes[SLOTS] = {&sensorBox1, &sensorBox2, &sensorBox3};
    const int16_t lineHeight = int16_t(Font::getFontHeight(font));
    for (int slot = 0; slot < SLOTS; ++slot) {
        Row* row = new Row();
        row->addComponent(new Label(SLOT_NAMES[slot], false, CAPTION_PADDING, font));
        Canvas* swatch = new Canvas(painters[slot], lineHeight);
        swatch->fixedWidth = int16_t(2 * lineHeight);
        row->addComponent(swatch, swatch->fixedWidth);
        // The boxes start with no options. openLog fills them once the sensors of a log are known.
        Selectbox* box = new Selectbox(static_cast<String**>(nullptr), 0, font, true);
        box->picker = 1;
        box->focusFlags |= FOCUS_STRETCH;
        box->onChange(this, &FormDataAnalyzer::selectedIndexChanged);
        row->addComponent(box);
        *boxes[slot] = box;
        addComponent(row);
    }
}

template<int K> void FormDataAnalyzer::printColor(DisplayAdapter* adapter)
{
    Current_Color = GetGRaphColor(uint8_t(K));
    const int width = adapter->getWidth();
    const int height = adapter->getHeight();
    // Below a height of 2 the half-height bar would have no lines. Otherwise it covers the middle
    // half: a height of 16 gives a bar of 8 lines that starts 4 lines down.
    if (width < 1 || height < 2)
        return;
    const DisplayAdapter::PositionOffset at = adapter->origin();
    adapter->filledRectangle(at.x, at.y + height / 4, width, height / 2);
}

template void FormDataAnalyzer::printColor<0>(DisplayAdapter*);
template void FormDataAnalyzer::printColor<1>(DisplayAdapter*);
template void FormDataAnalyzer::printColor<2>(DisplayAdapter*);

void FormDataAnalyzer::checkButtons()
{
    // The sensor rows and the look of F4 follow the same test that addGraph makes, so the key
    // shows whether it has an effect. This must run after each change of logPath between empty and
    // set.
    const bool chosen = logPath.length > 0;
    for (int i = FIRST_HIDDEN; i < componentCount(); ++i)
        getComponent(i)->setVisible(chosen);
    softKey(F4).type = chosen ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

// ---- the log and its sensors ---------------------------------------------------------------------

void FormDataAnalyzer::convertUnitLabels(Telemetry* sensor) const
{
    // Index 0 is also the result for a unit not named below, so such a sensor is not converted.
    // unitIs compares whole texts, which makes the order of the tests free.
    sensor->unitIndex = 0;
    if (unitIs(sensor, "m"))
        sensor->unitIndex = distUnit;
    else if (unitIs(sensor, "m/s"))
        sensor->unitIndex = speedUnit;
    else if (unitIs(sensor, "kPa"))
        sensor->unitIndex = pressUnit;
    else if (unitIs(sensor, "ml"))
        sensor->unitIndex = volUnit;
    else if (unitIs(sensor, "mlM"))
        sensor->unitIndex = flowUnit;
    else if (isTemperature(sensor))
        sensor->unitIndex = tempUnit;
}

// The sensor record behind slot's choice; null for "...»" or no choice.
Telemetry* FormDataAnalyzer::chosenSensor(int slot)
{
    // The box index selects an entry of optionSensor, and that number selects the sensor. If entry
    // 3 holds 7, the result is logSensors.data[7]; entry 0 holds -1 and gives null. The pointer
    // leads into logSensors and is no longer valid once openLog clears that list.
    const int index = sensorBox(slot)->index;
    const short sensor = index >= 0 && index < int(optionSensor.count) ? optionSensor.data[index] : -1;
    return sensor >= 0 && sensor < int(logSensors.count) ? &logSensors.data[sensor] : nullptr;
}

// The sensors chosen now go into the open log's record before the list is rebuilt.
void FormDataAnalyzer::keepChoices()
{
    for (int slot = 0; slot < SLOTS && currentRecord; ++slot) {
        // A box on "...»" leaves the record alone. This keeps a remembered sensor that the present
        // log happens not to contain, so it is found again in a later log of the same model.
        if (const Telemetry* sensor = chosenSensor(slot)) {
            currentRecord->sensorId[slot] = sensor->id;
            currentRecord->sensorParam[slot] = sensor->param;
        }
    }
}

// The record of the model `name` becomes record 0: found without regard to case and moved to the
// front, or made anew in place of the oldest.
void FormDataAnalyzer::useRecordOf(const String& name)
{
    if (currentRecord && asciiCaseCompare(currentRecord->recordName.text, name.text) == 0)
        return;
    // The last record is the one to give up if no name matches, since each use moves a record to
    // the front.
    int found = RECORDS - 1;
    bool matched = false;
    for (int i = 0; i < RECORDS && !matched; ++i) {
        if (asciiCaseCompare(modelRecords[i].recordName.text, name.text) == 0) {
            found = i;
            matched = true;
        }
    }
    // Swapping step by step keeps the order of the others: with C found at 2, A B C D E becomes C
    // A B D E. The swaps move contents and not addresses, so currentRecord has to be set again
    // below.
    for (int i = found; i > 0; --i)
        std::swap(modelRecords[i], modelRecords[i - 1]);
    if (!matched) {
        modelRecords[0].clear();
        modelRecords[0].recordName.assign(name);
    }
    currentRecord = &modelRecords[0];
}

// The two lists stay parallel: a text that cannot be stored is freed with its sensor entry.
bool FormDataAnalyzer::addChoice(String* text, short sensor)
{
    // The text is owned by this method from the call on. After a false result it is already
    // deleted, and the caller must not use it.
    if (optionSensor.append(sensor) != 0) {
        delete text;
        return false;
    }
    if (optionTexts.append(text) != 0) {
        optionSensor.removeLast();
        delete text;
        return false;
    }
    return true;
}

void FormDataAnalyzer::buildChoices()
{
    // Index 0 is the "...»" entry that openLog has added beforehand, and it stays selected for a
    // slot whose sensor is not in this log.
    int remembered[SLOTS] = {0, 0, 0};
    String deviceName;
    uint32_t lastId = 0;
    for (unsigned i = 0; i < logSensors.count; ++i) {
        Telemetry* sensor = &logSensors.data[i];
        convertUnitLabels(sensor);
        // A new id starts another device. Clearing the name keeps a device without a name entry
        // from showing the name of the one before it.
        if (sensor->id != lastId) {
            deviceName.clear();
            lastId = sensor->id;
        }
        // Parameter 0 carries the name of the device and is no choice itself. The sensors after it
        // with the same id get that name in front, as in "GPS: Speed  [m/s]" for a device labelled
        // GPS.
        if (sensor->param == 0) {
            loadStringFromVandrel(deviceName, sensor->label);
            continue;
        }
        String* text = new String(deviceName);
        text->append(": ");
        appendStringFromVandrel(*text, sensor->label);
        text->append("  [");
        appendUnitFromTelemetry(*text, sensor);
        text->append("]");
        if (!addChoice(text, short(i)))
            break;
        // The entry just added has the index count - 1; the first sensor after "...»" makes the
        // count 2 and gets index 1. Both id and parameter must match, as one device has several
        // sensors.
        for (int slot = 0; slot < SLOTS; ++slot)
            if (currentRecord && currentRecord->sensorId[slot] == sensor->id
                && currentRecord->sensorParam[slot] == sensor->param)
                remembered[slot] = int(optionTexts.count) - 1;
    }
    // The list is handed over after the last entry is added, when its address and count are final.
    // The index follows the options it refers to.
    for (int slot = 0; slot < SLOTS; ++slot) {
        sensorBox(slot)->setOptions(optionTexts.data, int(optionTexts.count));
        sensorBox(slot)->setIndex(remembered[slot]);
    }
}

void FormDataAnalyzer::openLog()
{
    pathLabel->text.assign(logPath);
    // Must run before logSensors and the option lists are emptied, because the choices are looked
    // up through both.
    keepChoices();
    logSensors.clear();
    const int result = logParser.getSensors(logPath.text, &logSensors);
    freeOptions();
    if (result != 0) {
        // The old texts are already freed, so the boxes must let go of them here. With no current
        // record, later selections are not written into the record of the former model.
        for (int slot = 0; slot < SLOTS; ++slot)
            sensorBox(slot)->setOptions(nullptr, 0);
        currentRecord = nullptr;
        // The path is forgotten and the change marked for saving, so the same unreadable log is
        // not tried again at the next opening.
        logPath.clear();
        pathLabel->text.assign(logPath);
        settingsChanged = true;
        lockPowerKey();
        setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + result)), ERROR_SECONDS);
        checkButtons();
        return;
    }
    // Must be the first entry, as index 0 stands for no sensor. The record is chosen before
    // buildChoices, which reads the remembered sensors from it.
    addChoice(new String(NONE_CHOICE), -1);
    setStatusMessage(logParser.modelName.text, 1);
    useRecordOf(logParser.modelName);
    buildChoices();
    checkButtons();
}

void FormDataAnalyzer::lockPowerKey()
{
    // The flag stays set, even after a save, until the destructor puts the former value back.
    powerFormDisabled = 1;
}

void FormDataAnalyzer::selectedIndexChanged(FormComponent* box)
{
    // The slot is found by the address of the box that reports the change. Choosing "...»" stores
    // zeros and so forgets the sensor, unlike keepChoices, which leaves the record as it is.
    for (int slot = 0; slot < SLOTS && currentRecord; ++slot) {
        if (sensorBox(slot) != box)
            continue;
        const Telemetry* sensor = chosenSensor(slot);
        currentRecord->sensorId[slot] = sensor ? sensor->id : 0;
        currentRecord->sensorParam[slot] = sensor ? sensor->param : 0;
    }
    settingsChanged = true;
    lockPowerKey();
}

void FormDataAnalyzer::addGraph()
{
    if (logPath.length == 0)
        return;
    // The graph gets pointers to this form's path, parser and sensor entries, with null for a slot
    // without a choice. openLog must not run while the graph uses them.
    FormManager::instance()->addForm(
        new FormDataGraph(&logPath, &logParser, chosenSensor(0), chosenSensor(1), chosenSensor(2)), true);
}

// ---- keys ----------------------------------------------------------------------------------------

void FormDataAnalyzer::chooseLog()
{
    // The selection screen works on a copy, so leaving it with a return value of 0 keeps the
    // present path and its open log.
    String chosen(logPath);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormDataSelectLog(&chosen), true);
    if (manager->returnValue == 0)
        return;
    if (logPath.assign(chosen) != 0)
        logPath.clear();  // too long to keep: opens as no log
    openLog();
    settingsChanged = true;
}

void FormDataAnalyzer::showUnits()
{
    FormManager::instance()->addForm(new FormDataAnalyzerConfig(this), true);
    if (logPath.length > 0) {
        // With nothing changed the log stays as it is. Otherwise it is opened again, since the
        // option texts contain the unit names; the choices survive through keepChoices and the
        // model's record. Without a log there are no texts to renew, and the units are just saved.
        if (!settingsChanged)
            return;
        openLog();
    }
    saveOrWarn();
}

bool FormDataAnalyzer::buttonClicked(ButtonCode code, int repeat)
{
    // The base form sees the key first. An Enter that it does not use chooses a log on the log row
    // and opens the graph from any other row.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_3:
        showUnits();
        return true;
    case KEY_4:
        addGraph();
        return true;
    case KEY_ENTER:
        if (focusedIndex == LOG_ROW)
            chooseLog();
        else
            addGraph();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
