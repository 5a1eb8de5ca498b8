/*
 * Shows one control at a time, picked from a list of those present, with its type, thresholds,
 * button memory, required position and a live reading. A list row leads to a place, and
 * itemOfPlace leads from the place to the control item. setValues loads the editors from that
 * item; their handlers write changes back to it and, where needed, to the configuration and the
 * model. While the shared building flag is set, the editors' handlers return without storing.
 * showKind and showType address rows by position, so they depend on the order in which buildRows
 * adds them.
 */
#include "forms/formswitches.h"

#include "forms/setupform.h"
#include "forms/setuprows.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/control.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstdlib>

// These two tables translate between an option of the type box and a control type: option 2 stores
// type 3, and type 3 is shown as option 2. Several types share an option: 1, 6 and 7 appear as
// option 1 like 0, and 9 as option 0 like 8. Change both tables together with the order of
// typeTexts.
const int32_t FormSwitches::ControlTypes[TYPE_OPTIONS] = {8, 0, 3, 4, 5, 2};
const uint8_t FormSwitches::ControlIndexes[CONTROL_INDEX_COUNT] = {1, 1, 5, 2, 3, 4, 1, 1, 0, 0};

namespace {

constexpr uint8_t HELP_PAGE = 72;
constexpr int PLACES = CONTROL_COUNT;
constexpr int LAST_PLACE = PLACES - 1;
constexpr int FIRST_SWITCH_PLACE = 8;       // "Control-T" holds the places from here
constexpr int FIRST_FIXED_KIND_PLACE = 20;  // from here the hardware kind is not shown
constexpr int MODEL_PLACE_K = 18;
constexpr int MODEL_PLACE_L = 19;
constexpr int TYPE_ROW = 2;
constexpr short BOX_WIDTH = 240;
constexpr short STATE_WIDTH = 20;
constexpr int PERCENT_TO_VALUE = 40;
constexpr int REQUIRED_OPTIONS = 4;
constexpr int RUN_TYPE_NONE = 0;
constexpr int RUN_TYPE_ROTARY = 6;

const int16_t DEFAULT_ON = 75;
const int16_t DEFAULT_OFF = -75;

// Which rows a hardware kind shows: the thresholds, the button memory, the required position.
struct KindRows {
    LocaleMessages text;
    bool thresholds, memory, required;
};

// Returns false for an unknown kind and leaves out unset, so a caller must not read it then.
bool kindRows(int32_t type, KindRows& out)
{
    switch (type) {
    case 0:
        out = {MSG_ELLIPSIS, false, false, false};
        return true;
    case 1:
        out = {MSG_TWO_AXIS_STICK, true, false, true};
        return true;
    case 2:
    case 7:
        out = {MSG_PROPORTIONAL, true, false, true};
        return true;
    case 3:
        out = {MSG_STD_SWITCH, false, false, true};
        return true;
    case 4:
        out = {MSG_THREE_POS_SWITCH, false, false, true};
        return true;
    case 5:
        out = {MSG_BUTTON, false, true, true};
        return true;
    case 6:
        out = {MSG_ROTARY, false, false, false};
        return true;
    default:
        return false;
    }
}

Intbox32* percentBox(int16_t value)
{
    auto* box
        = new Intbox32(-100, 100, value, 1, 4, Locale::get(MSG_PERCENT), Font::getFont(UI_FONT_REGULAR));
    box->fixedWidth = BOX_WIDTH;
    return box;
}

}  // namespace

// The order of the last three calls matters: buildRows places the list that buildList creates, and
// setValues fills the editors that buildRows creates. The option texts come first because the
// select boxes are built on those arrays.
FormSwitches::FormSwitches(short place) : model(&config.model), controls(&config.control)
{
    setTitle(Locale::get(MSG_STICKS_SWITCHES_SETUP));
    helpPage = HELP_PAGE;
    setPanelLook(*this);
    typeTexts[0] = Locale::get(MSG_AUTO)->text;
    typeTexts[1] = Locale::get(MSG_NONE)->text;
    typeTexts[2] = Locale::get(MSG_STD_SWITCH)->text;
    typeTexts[3] = Locale::get(MSG_THREE_POS_SWITCH)->text;
    typeTexts[4] = Locale::get(MSG_BUTTON)->text;
    typeTexts[5] = Locale::get(MSG_PROPORTIONAL)->text;
    // These four follow the numbering of the stored required position, which showRequired uses
    // directly as the option index; no table translates it.
    requiredTexts[0] = Locale::get(MSG_NONE)->text;
    requiredTexts[1] = Locale::get(MSG_BOTTOM_OFF)->text;
    requiredTexts[2] = Locale::get(MSG_TOP_ON)->text;
    requiredTexts[3] = Locale::get(MSG_CENTER)->text;
    buildList(place);
    buildRows();
    setValues();
}

FormSwitches::~FormSwitches()
{
    delete[] labels;
    delete[] places;
}

// Absent controls are skipped, so a list index is not a place: with places 0, 1 and 3 present and
// 2 absent, list index 2 leads to place 3. Both arrays have room for every place and share one
// index; labels only points at the items' names.
void FormSwitches::buildList(int requested)
{
    labels = new const char*[PLACES];
    places = new int8_t[PLACES];
    int chosen = 0;
    for (int p = 0; p < PLACES; ++p) {
        const ControlItem& item = controls->items[itemOfPlace(p)];
        if (item.isAbsent())
            continue;
        if (p == requested)
            chosen = listCount;
        labels[listCount] = item.name;
        places[listCount++] = int8_t(p);
    }
    controlList = new Selectbox(labels, listCount, Font::getFont(UI_FONT_BOLD), true);
    // A requested place that is absent leaves the first row chosen, and an empty list gets -1,
    // which currentPlace also reports as -1. The handler is attached afterwards because setValues
    // needs rows that do not exist yet.
    controlList->setIndex(listCount > 0 ? chosen : -1);
    controlList->onChange(this, &FormSwitches::changeCallback);
}

// Row positions are part of the contract: 0 control list, 1 hardware kind, 2 type, 3 spacer, 4 and
// 5 thresholds, 6 button memory, 7 required position, 8 status. A row inserted before one of these
// means adjusting TYPE_ROW and the getComponent numbers.
void FormSwitches::buildRows()
{
    addComponent(captionRow(stretchLabel(Locale::get(MSG_CONTROL_NO)->text, UI_FONT_BOLD), controlList));

    kindText = new Label("", true, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    Row* kindRow = captionRow(stretchLabel(Locale::get(MSG_TYPE_OF_CONTROL)->text, UI_FONT_BOLD), kindText);
    kindRow->disableFocus(true);
    addComponent(kindRow);

    Row* typeRow = new Row();
    typeCaption = stretchLabel(Locale::get(MSG_TYPE_OF_CONTROL)->text, UI_FONT_BOLD);
    typeRow->addComponent(typeCaption);
    treeImage = new Buttonbox(nullptr, &Images::TreeL, Font::getFont(UI_FONT_REGULAR));
    treeImage->disableFocus(true);
    typeRow->addComponent(treeImage);
    auto* filler = new Spacer(1, 1);
    filler->focusFlags |= FOCUS_STRETCH;
    typeRow->addComponent(filler);
    typeChoice = new Selectbox(typeTexts, TYPE_OPTIONS, Font::getFont(UI_FONT_REGULAR), true);
    typeChoice->onChange(this, &FormSwitches::optionButtonCallback);
    typeRow->addComponent(typeChoice);
    addComponent(typeRow);

    addComponent(new Spacer(-1, 10));
    switchOn = percentBox(DEFAULT_ON);
    switchOff = percentBox(DEFAULT_OFF);
    buttonMemory = new Selectbox(locale.noYes, 2, Font::getFont(UI_FONT_REGULAR), true);
    requiredPosition = new Selectbox(requiredTexts, REQUIRED_OPTIONS, Font::getFont(UI_FONT_REGULAR), true);
    const LocaleMessages captions[4]
        = {MSG_SWITCH_ON, MSG_SWITCH_OFF, MSG_BUTTON_MEMORY, MSG_REQUIRED_PREFLIGHT_POSITION};
    FormComponent* editors[4] = {switchOn, switchOff, buttonMemory, requiredPosition};
    for (int i = 0; i < 4; ++i) {
        editors[i]->onChange(this, &FormSwitches::buttonChangeCallback);
        addComponent(captionRow(stretchLabel(Locale::get(captions[i])->text, UI_FONT_REGULAR), editors[i]));
    }

    statusBar = new Intbox32(-4000, 4000, 0, 1, 0, nullptr, Font::getFont(UI_FONT_REGULAR));
    statusBar->flags = Intbox32::FLAG_NO_ARROW | Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
    statusBar->disableFocus(true);
    statusBar->fixedWidth = BOX_WIDTH;
    stateImage = new Buttonbox(nullptr, &Images::Rec, Font::getFont(UI_FONT_REGULAR));
    stateImage->disableFocus(true);
    stateImage->fixedWidth = STATE_WIDTH;
    Row* statusRow = captionRow(stretchLabel(Locale::get(MSG_STATUS)->text, UI_FONT_REGULAR), statusBar);
    statusRow->addComponent(stateImage);
    addComponent(statusRow);
}

int FormSwitches::currentPlace() const
{
    const int i = controlList->index;
    return i >= 0 && i < listCount ? places[i] : -1;
}

void FormSwitches::setValues()
{
    const int place = currentPlace();
    if (place < 0)
        return;
    // Filling the boxes must not count as user edits. A handler running halfway could pair the new
    // control's on threshold with the previous control's off threshold and store both.
    building = 1;
    const ControlItem& item = controls->items[itemOfPlace(place)];
    showKind(item);
    showType(place);
    switchOn->setValue(Model::toRelative(item.onThreshold), true);
    switchOff->setValue(Model::toRelative(item.offThreshold), true);
    buttonMemory->setIndex((item.flags & CONTROL_TOGGLE) ? 1 : 0);
    showRequired(item.flags & CONTROL_REQUIRED_MASK);
    setPlaceKeys();
    building = 0;
    timerCallback();
}

void FormSwitches::showKind(const ControlItem& item)
{
    KindRows rows;
    if (!kindRows(item.type, rows))
        return;  // an unknown kind leaves the rows as they were
    kindText->text = Locale::get(rows.text)->text;
    getComponent(4)->setVisible(rows.thresholds);
    getComponent(5)->setVisible(rows.thresholds);
    getComponent(6)->setVisible(rows.memory);
    getComponent(7)->setVisible(rows.required);
}

void FormSwitches::showType(int place)
{
    FormComponent* kindRow = getComponent(1);
    FormComponent* typeRow = getComponent(TYPE_ROW);
    const int item = itemOfPlace(place);
    const int16_t id = controls->items[item].id;
    // Visibility is reset first, because the control shown before may have hidden some of these
    // parts.
    typeCaption->setVisible(false);
    treeImage->setVisible(true);
    typeRow->setVisible(true);
    kindRow->setVisible(true);
    // Places 18 and 19 must be tested before the general switch case: they are also at or above 8
    // but take their type from the model, not from switchTypes.
    if (place == MODEL_PLACE_K || place == MODEL_PLACE_L) {
        int32_t type;
        {
            ModelAccessGuard access;
            type = place == MODEL_PLACE_K ? model->controlK : model->controlL;
        }
        showTypeValue(type);
        kindRow->setVisible(false);
        typeCaption->setVisible(true);
        treeImage->setVisible(false);
    } else if (id == 7 || id == 8) {
        if (place < FIRST_SWITCH_PLACE)
            showTypeValue(config.proportionalTypes[item]);
        else
            typeChoice->setIndex(1);
    } else if (place < FIRST_SWITCH_PLACE) {
        typeRow->setVisible(false);
    } else {
        showTypeValue(config.switchTypes[place - FIRST_SWITCH_PLACE]);
        kindRow->setVisible(place < FIRST_FIXED_KIND_PLACE);
        treeImage->setVisible(place < FIRST_FIXED_KIND_PLACE);
    }
}

// A type the options do not name is shown as its number in an extra option, so it is kept
// until the user chooses another.
void FormSwitches::showTypeValue(int32_t type)
{
    if (type >= 0 && type < CONTROL_INDEX_COUNT) {
        typeChoice->count = TYPE_OPTIONS;
        typeChoice->setIndex(ControlIndexes[type]);
    } else {
        typeNumber.assign("");
        typeNumber.int2string(type, 0, 0, 0, false);
        // typeTexts keeps only a pointer, so the number lives in a member. Type 12 becomes the
        // text of option 6, and choosing that option again makes optionButtonCallback convert the
        // text back to 12.
        typeTexts[TYPE_OPTIONS] = typeNumber.text;
        typeChoice->count = TYPE_OPTIONS + 1;
        typeChoice->setIndex(TYPE_OPTIONS);
    }
    typeChoice->findWidestIndex();
}

void FormSwitches::showRequired(uint8_t required)
{
    // Kept for buttonChangeCallback: a code of 4 or above has no named option and is written back
    // unchanged when another box is edited.
    shownRequired = required;
    if (required < REQUIRED_OPTIONS) {
        requiredPosition->count = REQUIRED_OPTIONS;
        requiredPosition->setIndex(required);
    } else {
        requiredNumber.assign("");
        requiredNumber.int2string(required, 0, 0, 0, false);
        requiredTexts[REQUIRED_OPTIONS] = requiredNumber.text;
        requiredPosition->count = REQUIRED_OPTIONS + 1;
        requiredPosition->setIndex(REQUIRED_OPTIONS);
    }
    requiredPosition->findWidestIndex();
}

void FormSwitches::setPlaceKeys()
{
    const int place = currentPlace();
    // Only the key's style changes at the first and last place. The key still works there, and
    // buttonClicked keeps the index in range.
    softKey(F2) = iconKey(Images::ButtonLeft, place == 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
    softKey(F3) = iconKey(Images::ButtonRight, place == LAST_PLACE ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
    softKey(F5) = textKey(MSG_OK);
}

void FormSwitches::changeCallback(FormComponent*)
{
    setValues();
}

void FormSwitches::optionButtonCallback(FormComponent*)
{
    const int place = currentPlace();
    const int option = typeChoice->index;
    if (place < 0 || option < 0 || building)
        return;
    int32_t type;
    if (option < TYPE_OPTIONS)
        type = ControlTypes[option];
    else
        type = std::atoi(typeNumber.text);  // the kept number chosen again
    building = 1;
    {
        ModelAccessGuard access;
        storeType(place, type);
        access.markChanged();
    }
    building = 0;
    // Reloads the editors because a new type can change which rows apply. It runs after the guard
    // is released, as showType takes one itself for places 18 and 19.
    setValues();
}

void FormSwitches::storeType(int place, int32_t type)
{
    const int item = itemOfPlace(place);
    const auto t = static_cast<ControlType>(type);
    controls->setControlType(item, t);
    if (place == 2 || place == 3) {
        config.setControlTypeProportional(t, item);
    } else if (place == MODEL_PLACE_K || place == MODEL_PLACE_L) {
        // For these two places the type goes into the model, where showType reads it, as well as
        // into the configuration.
        const bool second = place == MODEL_PLACE_L;
        (second ? model->controlL : model->controlK) = type;
        config.setStickControl(t, second);
    } else if (place >= FIRST_SWITCH_PLACE) {
        config.setControlType(t, place - FIRST_SWITCH_PLACE);
    } else {
        config.setControlTypeProportional(t, place);
    }
}

void FormSwitches::buttonChangeCallback(FormComponent* sender)
{
    const int place = currentPlace();
    if (building || place < 0)
        return;
    int on = switchOn->value;
    int off = switchOff->value;
    // The pushed box is set without running this handler again.
    building = 1;
    // Keeps an edit from putting the on threshold below the off threshold: the box just moved wins
    // and pushes the other. Raising off to 35 with on at 20 sets on to 35; lowering on to -80 with
    // off at -75 sets off to -80. Equal values are accepted.
    if (sender == switchOn && off > on) {
        off = on;
        switchOff->setValue(off, true);
    } else if (sender == switchOff && on < off) {
        on = off;
        switchOn->setValue(on, true);
    }
    building = 0;
    ControlItem& item = controls->items[itemOfPlace(place)];
    bool memory = false;
    switch (item.type) {
    case RUN_TYPE_NONE:
    case RUN_TYPE_ROTARY:
        return;  // nothing of these is set here: their flags stay
    case CONTROL_BUTTON:
        memory = buttonMemory->index == 1;
        break;
    default:
        break;
    }
    const int choice = requiredPosition->index;
    const uint8_t required = choice >= 0 && choice < REQUIRED_OPTIONS ? uint8_t(choice) : shownRequired;
    // Percent becomes output units here: 75 gives 3000 and 100 gives 4000, well inside int16_t.
    // For kinds other than a button, memory is still false.
    storeSwitchSettings(item, int16_t(on * PERCENT_TO_VALUE), int16_t(off * PERCENT_TO_VALUE), required,
                        memory);
}

void FormSwitches::storeSwitchSettings(ControlItem& item, int16_t on, int16_t off, uint8_t required,
                                       bool memory)
{
    if (item.isProportionalType() || item.type == CONTROL_SWITCH3)
        item.setSwitchOnOff(on, off);
    item.setRequiredPosition(static_cast<ControlRequired>(required), memory);
    // Must come last, since the record is filled from the item's updated thresholds and flags.
    keepInModelRecord(item);
}

// A model read from a file carries its own record per control, which it applies again when it is
// taken over and writes with its next save: the edit goes there too, or it would be lost.
void FormSwitches::keepInModelRecord(const ControlItem& item)
{
    if (item.isAbsent() || model->controls.count == 0)
        return;
    ModelAccessGuard access;
    Vector<ControlSuplement>& records = model->controls;
    ControlSuplement* record = nullptr;
    // The search does not stop at a match, so the last of several records with the same id is the
    // one updated.
    for (unsigned i = 0; i < records.count; ++i)
        if (records[i].controlId == item.id)
            record = &records[i];
    if (!record) {
        ControlSuplement added;
        added.controlId = item.id;
        added.conType = item.type;
        // A full list has no room: taking its last record would overwrite another control's.
        if (records.append(added) != 0)
            return;
        // Points at the record in the list, because added is a local and later writes to it would
        // be lost.
        record = &records[records.count - 1];
    }
    // Only the required position and button memory bits are carried over; the item's other flags
    // stay out of the record.
    record->flags = uint8_t(item.flags & (CONTROLSUP_REQ_POS | CONTROLSUP_BUTT_MEM));
    record->swOn = item.onThreshold;
    record->swOff = item.offThreshold;
    access.markChanged();
}

bool FormSwitches::timerCallback()
{
    const int place = currentPlace();
    if (place < 0)
        return true;
    ControlItem& item = controls->items[itemOfPlace(place)];
    statusBar->setValue(item.getValue(true), true);
    // Only the sign of this reading matters: above 0 shows the confirm image, 0 the Rec image,
    // below 0 the reject image. setValues also calls this method, so a newly chosen control shows
    // its state at once.
    const int16_t reading = item.getValue(false);
    stateImage->image = reading > 0 ? &Images::ConfirmSmall
        : reading == 0              ? &Images::Rec
                                    : &Images::RejectSmall;
    return true;
}

bool FormSwitches::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_2:
        if (controlList->index > 0)
            controlList->setIndex(controlList->index - 1);
        setValues();
        return true;
    case KEY_3:
        // When absent controls shorten the list, the second test is the one that stops: with 5
        // rows, index 4 stays. In an empty list the index is -1 and 0 < 0 fails, so nothing moves.
        if (controlList->index <= LAST_PLACE - 1 && controlList->index + 1 < listCount)
            controlList->setIndex(controlList->index + 1);
        setValues();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
