/*
 * Edits the model's list of single announcements, with a switch box and a value box in each row.
 * The selectable values are collected once in the constructor, as entries and labels that share an
 * index. The rows are rebuilt from the model after each successful addition and each removal, so
 * row n, switchBoxes[n] and valueBoxes[n] stand for model entry n. A change in a box is written to
 * its entry at once, and a timer tick keeps the looks of the add and delete keys current.
 */
#include "audio/formvoicesingleoutput.h"

#include "audio/soundformparts.h"
#include "gui/frame.h"
#include "gui/telemetryselectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/telemetrylists.h"

namespace {

constexpr uint8_t HELP_PAGE = 90;
constexpr short NUMBER_WIDTH = 53;
constexpr uint8_t CHOICE_FLAGS = TELLIST_SENSORS | TELLIST_TIMERS | TELLIST_VKM | TELLIST_DISPLAY_UNITS;

// A value chosen by id and parameter matches a telemetry value of the same source.
uint8_t matchKind(uint8_t kind)
{
    // Both sides of a comparison go through this, so tile and telemetry count as equal while other
    // kinds must match exactly.
    return kind == DISPLAYED_TILE ? uint8_t(DISPLAYED_TELEMETRY) : kind;
}

uint8_t kindOf(const VoiceTelemetry& v)
{
    // The kind is packed into the flags above VOICE_ITEM_KIND_SHIFT; selectedIndexChanged packs it
    // the same way.
    return uint8_t((v.flags >> VOICE_ITEM_KIND_SHIFT) & DISPLAYED_KIND_MASK);
}

}  // namespace

FormVoiceSingleOutput::FormVoiceSingleOutput(Model* edited) : model(edited ? edited : &config.model)
{
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Add), iconKey(Images::Delete), textKey(MSG_OK)});
    setTitle(Locale::get(MSG_VOICE_OUTPUT));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, true);  // the body scrolls under its header
    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_SWITCH, true, UI_FONT_BOLD, true));
    header->addComponent(soundform::caption(MSG_SENSOR, true, UI_FONT_BOLD, true));
    addComponent(header);
    body = new Frame(-1, LIST_PADDING, true, false);
    addComponent(body);
    // The choices come first, because buildMenu hands them to each value box and looks up the
    // current value in them.
    buildChoices();
    buildMenu();
    checkButtons();
}

FormVoiceSingleOutput::~FormVoiceSingleOutput()
{
    body->clearComponents();  // the boxes point at the labels
    // Covers the labels from addChoice and those added by appendTelemetry.
    for (uint16_t i = 0; i < labels.count; ++i)
        delete labels.data[i];
}

// Adds to both lists or to neither, because a choice is one index into entries and labels.
void FormVoiceSingleOutput::addChoice(const char* label, uint8_t param)
{
    String* text = new String(label);
    TimerTelemList entry;
    entry.flags = param == 0 ? DISPLAYED_NONE : DISPLAYED_TILE;
    entry.param = param;
    // A nonzero result means the vector did not take the string, so it is still this function's to
    // delete.
    if (labels.append(text) != 0) {
        delete text;
        return;
    }
    // Takes the label back out: with three labels and only two entries, each later label would
    // name the wrong value.
    if (entries.append(entry) != 0)
        delete labels.data[--labels.count];
}

void FormVoiceSingleOutput::buildChoices()
{
    // Has to be first, as choiceOf returns 0 for "nothing chosen".
    addChoice(Locale::get(MSG_ELLIPSIS)->text, ParamList[0]);
    addChoice(Locale::get(MSG_VOLTAGE_RX)->text, ParamList[1]);
    for (const char* n : {" 1", " 2"}) {
        String antenna(Locale::get(MSG_ANTENNA)->text);
        antenna.append(n);
        // n[1] is the digit after the space: " 1" takes ParamList[2] and " 2" takes ParamList[3].
        addChoice(antenna.text, ParamList[n[1] == '1' ? 2 : 3]);
    }
    addChoice("Q (Rx1)", ParamList[4]);
    // Appended last, so the fixed choices stay at the head of the list.
    appendTelemetry(model, labels, entries, CHOICE_FLAGS);
}

// The first choice of the entry's value; 0 ("...") for an empty entry or a value no longer offered.
int FormVoiceSingleOutput::choiceOf(uint32_t id, uint8_t param, uint8_t kind) const
{
    if (id == 0 && param == 0)
        return 0;
    for (uint16_t k = 0; k < entries.count; ++k) {
        const TimerTelemList& e = entries.data[k];
        // Id, parameter and kind must all agree, since the same id and parameter may occur under
        // different kinds.
        if (uint32_t(e.id) == id && e.param == param
            && matchKind(e.flags & DISPLAYED_KIND_MASK) == matchKind(kind))
            return k;
    }
    return 0;
}

void FormVoiceSingleOutput::buildMenu()
{
    building = true;
    // Must be read before clearComponents, which removes the rows it refers to.
    const int remembered = body->focusedIndex;
    body->clearComponents();
    switchBoxes.clear();
    valueBoxes.clear();
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Model::startEditing();
    // Ends at the first null entry. The counter starts at 0, the printed number at 1.
    for (int n = 0; const VoiceTelemetry* v = model->getVoiceTelemetry(n); ++n) {
        String number;
        number.int2string(n + 1, 0, 0, 0, false);
        number.append(")");
        Row* row = new Row();
        row->addComponent(soundform::caption(number.text, false, UI_FONT_BOLD, true), NUMBER_WIDTH);
        SwitchItem sw = v->sw;
        Inputbox* swBox = new Inputbox(&sw, font);
        TelemetrySelectBox* valueBox
            = new TelemetrySelectBox(entries, labels, Font::getFont(UI_FONT_BOLD), true);
        // A stored value that is no longer offered appears as "...", but the entry keeps it until
        // the user changes this box.
        valueBox->setIndex(choiceOf(v->deviceId, v->param, kindOf(*v)));
        swBox->onChange(this, &FormVoiceSingleOutput::selectedIndexChanged);
        valueBox->onChange(this, &FormVoiceSingleOutput::selectedIndexChanged);
        row->addComponent(swBox);
        row->addComponent(valueBox);
        // Each entry adds one box to each vector, in model order; selectedIndexChanged uses the
        // position as the entry number.
        switchBoxes.append(swBox);
        valueBoxes.append(valueBox);
        body->addComponent(row);
    }
    model->finishEditing(false);
    building = false;
    soundform::focusRowOrAbove(*body, remembered < 0 ? 0 : remembered);
    body->jumpScroll();
}

// Opens its own editing bracket; add and remove have closed theirs before checkButtons gets here.
int FormVoiceSingleOutput::entryCount()
{
    Model::startEditing();
    const int count = int(model->telemVoice.count);
    model->finishEditing(false);
    return count;
}

// Gives -1 when no row has the focus, for instance in an empty list. The body holds nothing but
// entry rows, so the result can be used as a model index.
int FormVoiceSingleOutput::focusedRow() const
{
    const int row = body->focusedIndex;
    return row >= 0 && row < body->componentCount() ? row : -1;
}

// The looks only: a full list refuses the entry, and delete without a row does nothing anyway.
void FormVoiceSingleOutput::checkButtons()
{
    softKey(F3).type = entryCount() >= MAX_ENTRIES ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    softKey(F4).type = focusedRow() < 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
}

bool FormVoiceSingleOutput::timerCallback()
{
    // Moving the focus does not pass through selectedIndexChanged, so the delete key's look is
    // brought up to date on each tick.
    checkButtons();
    return true;
}

// The switch box writes only the switch, the value box only the id, parameter and kind.
void FormVoiceSingleOutput::selectedIndexChanged(FormComponent* component)
{
    if (building || !component)
        return;
    for (uint16_t r = 0; r < switchBoxes.count; ++r) {
        const bool isSwitch = component == switchBoxes.data[r];
        if (!isSwitch && component != valueBoxes.data[r])
            continue;
        Model::startEditing();
        if (VoiceTelemetry* v = model->getVoiceTelemetry(r)) {
            // Used for the value box only; an index outside the choices leaves the entry as it
            // was.
            const int k = valueBoxes.data[r]->index;
            if (isSwitch) {
                v->sw = switchBoxes.data[r]->item;
            } else if (k >= 0 && k < entries.count) {
                const TimerTelemList& e = entries.data[k];
                v->deviceId = uint32_t(e.id);
                v->param = e.param;
                // Replaces just the kind bits, so whatever else the flags hold survives a new
                // choice.
                v->flags = uint8_t((v->flags & ~(DISPLAYED_KIND_MASK << VOICE_ITEM_KIND_SHIFT))
                                   | ((e.flags & DISPLAYED_KIND_MASK) << VOICE_ITEM_KIND_SHIFT));
            }
        }
        model->finishEditing(true);
        return;
    }
}

void FormVoiceSingleOutput::add()
{
    Model::startEditing();
    const int result = model->addVoiceTelemetry();
    model->finishEditing(true);
    // On refusal the rows still match the model, so no rebuild is needed.
    if (result != 0)
        return;
    buildMenu();
    // Moves the focus from the row that buildMenu restored to the last one, ready for setting up
    // the new entry.
    body->setFocus(true, body->componentCount() - 1);
    body->jumpScroll();
    checkButtons();
}

void FormVoiceSingleOutput::remove()
{
    // Taken before the rebuild, while the focus still points at the row to delete.
    const int row = focusedRow();
    if (row < 0)
        return;
    Model::startEditing();
    model->deleteVoiceTelemetry(row);
    model->finishEditing(true);
    // The rebuild tries the same position again. After deleting the last of three rows it
    // remembers 2 while only 0 and 1 remain, the case focusRowOrAbove is there for.
    buildMenu();
    checkButtons();
}

bool FormVoiceSingleOutput::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_3:
        add();
        return true;
    case KEY_4:
        remove();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
