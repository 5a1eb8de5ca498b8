/*
 * Shows the flight modes as editable rows and keeps row positions and model indexes in step.
 * buildMenu creates the rows from the model, and the three box vectors let changedCallback find
 * the boxes of the focused row and write them back. Moving, adding and the options screen change
 * the model first and then call buildMenu, which restores the focus by row number. Model writes
 * run under a ModelAccessGuard that is told about changes through markChanged. checkButtons
 * derives the look of the soft keys from the focused row and the number of flight modes.
 */
#include "forms/formflightmode.h"

#include "forms/formflightmodeedit.h"
#include "forms/formflightmodeoptions.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formfilebox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

#include <cstring>

namespace {

constexpr uint8_t HELP_PAGE = 27;
constexpr short NUMBER_WIDTH = 43;
constexpr short DELAY_WIDTH = 120;
constexpr short SWITCH_WIDTH = 91;
constexpr short HEADER_END = 5;
constexpr short NAME_LENGTH = 15;  // characters
constexpr size_t NAME_BYTES = 46;  // the name's slot, terminator included
constexpr int DELAY_MAX = 100;     // tenths of a second

const Image& soundImage(const char* name)
{
    return soundIsSet(name) ? Images::ReproOn : Images::ReproOff;
}

}  // namespace

FormFlightMode::FormFlightMode(Model* model_) : model(model_ ? model_ : &config.model)
{
    // The first four take their look from the focused row (checkButtons).
    setSoftKeys({iconKey(Images::ButtonDown, SOFTKEY_EMPTY), iconKey(Images::ButtonUp, SOFTKEY_EMPTY),
                 iconKey(Images::Add, SOFTKEY_EMPTY), iconKey(Images::Options, SOFTKEY_EMPTY),
                 textKey(MSG_OK)});
    setTitle(Locale::get(MSG_FLIGHT_MODES));
    helpPage = HELP_PAGE;
    addHeader();
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormFlightMode::rowFocused);
    addComponent(list);
    padding = 0;
    scrollable = 0;
    setPanelLook(*this);
    buildMenu();
    // Has to come after buildMenu, because the key states depend on the row count and the focused
    // row.
    checkButtons();
}

FormFlightMode::~FormFlightMode() = default;

void FormFlightMode::addHeader()
{
    Row* header = new Row();
    // The header is a Row with the same column widths as addRow, and its name column stretches
    // likewise, so captions stand above their boxes. It takes no focus.
    header->disableFocus(true);
    header->addComponent(new Spacer(NUMBER_WIDTH, 1), NUMBER_WIDTH);
    auto* name = new Label(Locale::get(MSG_LABEL)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    name->focusFlags |= FOCUS_STRETCH;
    header->addComponent(name);
    header->addComponent(
        new Label(Locale::get(MSG_DELAY)->text, true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)),
        DELAY_WIDTH);
    header->addComponent(
        new Label(Locale::get(MSG_SWITCH)->text, true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)),
        SWITCH_WIDTH);
    auto* note = new Buttonbox(nullptr, &Images::Note, Font::getFont(UI_FONT_REGULAR));
    note->disableFocus(true);
    header->addComponent(note);
    header->addComponent(new Spacer(HEADER_END, 1), HEADER_END);
    addComponent(header);
}

int FormFlightMode::rowCount() const
{
    return int(list->children.count);
}

int FormFlightMode::flightModeOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    // With four flight modes, rows 0, 1 and 2 show indexes 1, 2 and 3, and row 3 shows index 0.
    return row == rowCount() - 1 ? 0 : row + 1;
}

void FormFlightMode::buildMenu()
{
    // The vectors point to boxes inside the rows, so they are emptied together with the rows and
    // refilled by addRow in the same order.
    nameBoxes.clear();
    delayBoxes.clear();
    switchBoxes.clear();
    const int remembered = list->focusedIndex;
    list->clearComponents();
    {
        // The default flight mode is the one left when no switch is on: it never has one.
        ModelAccessGuard access;
        SwitchItem& defaultSwitch = model->getFlightMode(0)->sw;
        if (defaultSwitch.isAssigned()) {
            defaultSwitch.reset();
            access.markChanged();
        }
    }
    const int count = model->flightModeCount;
    for (int i = 1; i < count; i++)
        addRow(i, i);
    // The default flight mode has index 0 but is numbered last: with a count of 4 its row shows 4.
    addRow(0, count);
    // The focus returns to the same row number, not to the same flight mode; if that row is gone
    // or refuses it, the first row that can take it is used.
    if (remembered < 0 || !list->setFocus(true, remembered))
        list->focusFront(0);
    list->jumpScroll();
}

void FormFlightMode::addRow(int index, int number)
{
    const FlightMode& mode = *model->getFlightMode(index);
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();

    String numberText;
    numberText.int2string(number, 0, 2, 0, false);
    row->addComponent(new Label(numberText.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)),
                      NUMBER_WIDTH);

    String name;
    name.assign(mode.label.text);
    auto* nameBox = new Textbox(name, NAME_LENGTH, font, false);
    nameBox->focusFlags |= FOCUS_STRETCH;
    nameBox->onChange(this, &FormFlightMode::changedCallback);
    row->addComponent(nameBox);
    nameBoxes.append(nameBox);

    // The box holds tenths and shows one decimal, so a stored delay of 25 reads 2.5.
    auto* delayBox = new Intbox32(0, DELAY_MAX, mode.delay, 1, 0, nullptr, font);
    delayBox->setDecimals(1);
    delayBox->setToAppend(Locale::get(MSG_SECONDS));
    delayBox->flags |= Intbox32::FLAG_NO_ARROW;
    delayBox->onChange(this, &FormFlightMode::changedCallback);
    row->addComponent(delayBox, DELAY_WIDTH);
    delayBoxes.append(delayBox);

    if (index != 0) {
        // The box is filled from a copy of the switch; a new choice reaches the model only when
        // changedCallback assigns the box's item.
        SwitchItem item = mode.sw;
        auto* switchBox = new Inputbox(&item, font);
        switchBox->onChange(this, &FormFlightMode::changedCallback);
        row->addComponent(switchBox, SWITCH_WIDTH);
        switchBoxes.append(switchBox);
    } else {
        row->addComponent(new Spacer(SWITCH_WIDTH, 1), SWITCH_WIDTH);
        // Without this entry switchBoxes would be one shorter than the rows, and changedCallback
        // would read past its end on the default row.
        switchBoxes.append(nullptr);
    }

    auto* sound = new Buttonbox(nullptr, &soundImage(mode.audio), font);
    sound->onChange(this, &FormFlightMode::btnCallback);
    row->addComponent(sound);
    list->addComponent(row);
}

void FormFlightMode::checkButtons()
{
    const int r = list->focusedIndex;
    const int n = rowCount();
    auto style = [&](SoftKeySlot slot, bool active) {
        softKey(slot).type = active ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    };
    // The last row is the default and stays put. With four rows, down is active on rows 0 and 1
    // and up on rows 1 and 2; move applies the same limits.
    style(F1, r >= 0 && r < n - 2);  // down
    style(F2, r >= 1 && r < n - 1);  // up
    style(F3, model->flightModeCount < MAX_FLIGHT_MODES);
    style(F4, r >= 0 && r < n);  // options
}

// ---- edits ---------------------------------------------------------------------------------------

void FormFlightMode::changedCallback(FormComponent*)
{
    // The sender is not needed: whichever box changed, the name, delay and switch of the focused
    // row are all written.
    const int row = list->focusedIndex;
    if (row < 0 || row >= int(nameBoxes.count))
        return;
    ModelAccessGuard access;
    FlightMode* mode = model->getFlightMode(flightModeOfRow(row));
    if (!mode)
        return;
    // The name box counts characters; the name's slot holds bytes.
    char name[NAME_BYTES];
    // Fifteen characters averaging up to three bytes fill 45 bytes and leave one for the
    // terminator; a longer text is cut.
    copyCut(name, sizeof name, nameBoxes.data[row]->text.text);
    mode->label.assign(name);
    mode->delay = int16_t(delayBoxes.data[row]->value);
    if (Inputbox* box = switchBoxes.data[row])
        mode->sw = box->item;
    access.markChanged();
}

void FormFlightMode::btnCallback(FormComponent* sender)
{
    auto* button = static_cast<Buttonbox*>(sender);
    const int row = list->focusedIndex;
    if (row < 0 || !button->checked)
        return;
    // Cleared at once so that the button acts as a push button and the next press arrives as
    // checked again.
    button->checked = 0;
    chooseSound(button, flightModeOfRow(row));
}

void FormFlightMode::chooseSound(Buttonbox* button, int index)
{
    // One byte longer than the slot and zeroed, so a name filling the whole slot is still
    // terminated.
    char current[sizeof FlightMode::audio + 1] = {};
    {
        // This guard ends before the file list opens, so the model is not held while the user
        // chooses. The flight mode is then looked up again by index under a second guard rather
        // than through the old pointer.
        ModelAccessGuard access;
        const FlightMode* mode = model->getFlightMode(index);
        if (!mode)
            return;
        copyString(current, mode->audio, sizeof mode->audio);
    }
    SoundFileList sounds;
    sounds.prepare();
    FileSelectbox box(sounds.pointers.data, sounds.pointers.count, Font::getFont(UI_FONT_REGULAR));
    const int first = sounds.pointers.count > 0 ? sounds.indexOf(current) : -1;
    box.setIndex(first);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormFilebox(&box), true);
    // Leaving the list, keeping the same file or having nothing selected leaves the model
    // untouched.
    if (manager->returnValue == 0 || box.index == first || box.index < 0)
        return;
    ModelAccessGuard access;
    FlightMode* mode = model->getFlightMode(index);
    if (!mode)
        return;
    copyCut(mode->audio, sizeof mode->audio, box.name(box.index));
    button->image = &soundImage(mode->audio);
    access.markChanged();
}

// ---- keys ----------------------------------------------------------------------------------------

bool FormFlightMode::move(bool down)
{
    const int r = list->focusedIndex;
    const int n = rowCount();
    const bool possible = down ? (r >= 0 && r < n - 2) : (r >= 1 && r < n - 1);
    if (!possible)
        return false;
    {
        ModelAccessGuard access;
        // Row r shows index r + 1; the neighbour below shows r + 2, the one above r.
        model->swapFlightModes(r + 1, down ? r + 2 : r);
        access.markChanged();
    }
    // Set before the rebuild: buildMenu remembers the focused row and restores it, so the focus
    // follows the moved flight mode.
    list->setFocus(true, down ? r + 1 : r - 1);
    buildMenu();
    return true;
}

void FormFlightMode::add()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormFlightModeEdit(model, flightModeOfRow(list->focusedIndex)), true);
    const bool added = manager->returnValue != 0;
    buildMenu();
    if (added) {
        // A new flight mode gets the highest index, which is the row just above the default. With
        // four after adding, index 3 is on row 2.
        const int row = rowCount() - 2;
        list->setFocus(true, row < 0 ? 0 : row);
        list->jumpScroll();
    }
}

void FormFlightMode::showOptions()
{
    FormManager::instance()->addForm(new FormFlightModeOptions(model, flightModeOfRow(list->focusedIndex)),
                                     true);
    buildMenu();
}

bool FormFlightMode::buttonClicked(ButtonCode code, int repeat)
{
    bool handled = Form::buttonClicked(code, repeat);
    if (!handled) {
        handled = true;
        switch (code) {
        case KEY_1:
            // The result of move is dropped, so the key counts as handled even when the row cannot
            // move.
            move(true);
            break;
        case KEY_2:
            move(false);
            break;
        case KEY_3:
            if (model->flightModeCount >= MAX_FLIGHT_MODES)
                return false;
            add();
            break;
        case KEY_4:
            if (list->focusedIndex >= 0)
                showOptions();
            break;
        case KEY_5:
        case KEY_ESC:
            removeForm();
            break;
        default:
            handled = false;
        }
    }
    // Keys may have moved the focus or changed the number of rows, so the soft keys are refreshed
    // even when the key was not handled.
    checkButtons();
    return handled;
}

bool FormFlightMode::timerCallback()
{
    flightModeIndex = int16_t(model->actualFlightMode);
    return true;
}
