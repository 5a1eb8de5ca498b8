/*
 * Lays out buttons in rows from the configuration's control items and keeps their pictures in step
 * with the switch positions. A button holds no link to its item: buildMenu, refreshPictures and
 * openSetup each walk the items in the same order through isListed and pair the n-th listed item
 * with the n-th button. Opening the set-up may change which items are listed, so it raises the
 * rebuild flag, and the next timer tick or drawing lays out the rows again before it sets
 * pictures.
 */
#include "forms/forminputs2.h"

#include "forms/formswitches.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/control.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 88;

// The picture of a switch in position `value` (calibrated, -4000..4000); null: unchanged.
const Image* positionPicture(const ControlItem& item, int value)
{
    switch (item.type) {
    case CONTROL_NONE:
        return nullptr;
    case CONTROL_SWITCH3:
        return value < 0 ? &Images::SwitchDown : value > 0 ? &Images::SwitchUp : &Images::SwitchMid;
    default:
        // These types have no middle picture: 0 falls on the same side as the negative values, so
        // -4000 and 0 both give SwitchOn.
        return value > 0 ? &Images::SwitchOff : &Images::SwitchOn;
    }
}

// The picture a button starts with.
const Image* startPicture(const ControlItem& item)
{
    // Set here once, because positionPicture gives null for this type and refreshPictures then
    // leaves the button alone.
    if (item.type == CONTROL_NONE)
        return &Images::SwitchNone;
    return item.type == CONTROL_SWITCH3 ? &Images::SwitchMid : &Images::SwitchOff;
}

}  // namespace

FormInputs2::FormInputs2() : items(config.control.items)
{
    setTitle(Locale::get(MSG_VIEW_INPUTS_2));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({NO_KEY, iconKey(Images::ButtonLeft), NO_KEY, NO_KEY, textKey(MSG_OK)});
    buildMenu();
}

bool FormInputs2::isListed(const ControlItem& item)
{
    // A type without a case here counts as listed and gets a button.
    switch (item.type) {
    case CONTROL_ABSENT:
    case CONTROL_PROPORTIONAL:
    case CONTROL_PROPORTIONAL2:
    case 6:
    case CONTROL_PROPORTIONAL_DEAD:
        return false;
    default:
        return true;
    }
}

void FormInputs2::buildMenu()
{
    rebuild = 0;
    result = 0;
    // Read before the rows are cleared, so that the focus can go back to the same row below.
    const int focused = focusedIndex;
    clearComponents();
    buttons.clear();
    Row* row = nullptr;
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        if (!isListed(items[i]))
            continue;
        // A row is added when the next one starts, and the last one after the loop: 14 listed
        // controls give rows of 6, 6 and 2.
        if (buttons.count % BUTTONS_PER_ROW == 0) {
            if (row)
                addComponent(row);
            row = new Row();
        }
        Buttonbox* button
            = new Buttonbox(new String(items[i].name), startPicture(items[i]), Font::getFont(0));
        button->focusFlags |= FOCUS_STRETCH;
        button->onChange(this, &FormInputs2::changedCallback);
        row->addComponent(button);
        buttons.append(button);
    }
    if (row)
        addComponent(row);
    if (focused < 0 || !setFocus(true, focused))
        focusFront(0);
    jumpScroll();
}

void FormInputs2::refreshPictures()
{
    int k = 0;
    // The bound on k keeps the index inside the buttons if more items are listed now than when the
    // rows were built.
    for (int i = 0; i < CONTROL_COUNT && k < buttons.count; ++i) {
        if (!isListed(items[i]))
            continue;
        if (const Image* picture = positionPicture(items[i], items[i].getValue(true)))
            buttons[unsigned(k)]->image = picture;
        // Counts a listed control even when its picture stays, or the later buttons would show a
        // neighbour's switch.
        ++k;
    }
}

bool FormInputs2::timerCallback()
{
    if (rebuild)
        buildMenu();
    refreshPictures();
    return true;
}

void FormInputs2::printForm(DisplayAdapter* adapter)
{
    // A drawing can come before the next tick, and new buttons carry only their starting pictures.
    if (rebuild) {
        buildMenu();
        refreshPictures();
    }
    Form::printForm(adapter);
}

void FormInputs2::changedCallback(FormComponent* sender)
{
    Buttonbox* button = static_cast<Buttonbox*>(sender);
    if (!button->checked)
        return;
    button->checked = 0;  // a press, not a state
    openSetup();
}

// The set-up of the control under the focused button: its position counts the listed controls.
// The rows are rebuilt afterwards, outside the button's own callback.
void FormInputs2::openSetup()
{
    // Rows before the focused one are full, so row 1 with column 2 gives position 8, the ninth
    // listed control.
    int position = focusedIndex * BUTTONS_PER_ROW;
    if (FormComponent* row = getComponent(focusedIndex))
        position += row->focusedIndex;
    int index = CONTROL_COUNT;
    for (int i = 0, n = 0; i < CONTROL_COUNT; ++i) {
        if (isListed(items[i]) && n++ == position) {
            index = i;
            break;
        }
    }
    // The set-up form counts places, which swap items 2 and 3.
    FormManager::instance()->addForm(new FormSwitches(short(FormSwitches::itemOfPlace(index))), false);
    rebuild = 1;
}

bool FormInputs2::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_5:
        result = 1;
        removeForm();
        return true;
    case KEY_2:
    case KEY_ESC:
        result = 0;
        removeForm();
        return true;
    default:
        return false;
    }
}
