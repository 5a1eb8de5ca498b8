/*
 * Edits the list of items that a flight mode shows on the main screen. buildMenu makes one row per
 * item of the mode in flightModeIndex and keeps the boxes of the rows in two parallel vectors,
 * which the callbacks use to find their item. A changed box is written straight to the model by
 * writeItem, while moving, adding and deleting change the list and then rebuild the rows. With
 * COMMON_G_TELEM set, changed boxes and moves are carried to the other flight modes too. Model
 * access is guarded in short blocks that end before a rebuild or a question to the user.
 */
#include "forms/formdisplayedtimers.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/telemetryselectbox.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/telemetrylists.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 22;
constexpr uint8_t ALL_SOURCES = 255;
constexpr short NUMBER_PADDING = 10;
constexpr short NUMBER_WIDTH = 48;
constexpr short DOUBLE_COLUMN_WIDTH = 96;
constexpr int MARK_INSET = 5;
// The transmitter tile that shows a terminal device (two of them with "HF-Double").
constexpr int32_t TERMINAL_TILE_ID = 7;

bool isTerminalBox(const TimerTelemList& item)
{
    return (item.flags & DISPLAYED_KIND_MASK) == DISPLAYED_TILE && item.id == TERMINAL_TILE_ID;
}

// The registered Lua window of an item, or null.
const Lua::AppTelemetry* luaWindowOf(const TimerTelemList& item)
{
    return Lua::getTelemetry(uint32_t(item.id), item.param);
}

// Timers match on kind and id alone; the other kinds must also agree in param. The size flag is
// masked out, so a double-size item still finds its choice.
bool sameItem(const TimerTelemList& choice, const TimerTelemList& item)
{
    const uint8_t kind = item.flags & DISPLAYED_KIND_MASK;
    if ((choice.flags & DISPLAYED_KIND_MASK) != kind || choice.id != item.id)
        return false;
    return kind == DISPLAYED_TIMER || choice.param == item.param;
}

// What an item takes of a main-screen page: nothing (a Lua window that is gone), one unit, two,
// or a whole page.
enum TileSize { TILE_NONE, TILE_SINGLE, TILE_DOUBLE, TILE_PAGE };

// For a Lua window the script's declared size decides, and the item's own double flag counts only
// when that size is 0. A window of size 2 is therefore double even if the flag is clear.
TileSize tileSize(const TimerTelemList& item)
{
    const bool dbl = (item.flags & DISPLAYED_DBL_SIZE) != 0;
    if ((item.flags & DISPLAYED_KIND_MASK) != DISPLAYED_LUA)
        return dbl ? TILE_DOUBLE : TILE_SINGLE;
    const Lua::AppTelemetry* window = luaWindowOf(item);
    if (!window)
        return TILE_NONE;
    switch (window->size) {
    case 0:
        return dbl ? TILE_DOUBLE : TILE_SINGLE;
    case 1:
        return TILE_SINGLE;
    case 2:
        return TILE_DOUBLE;
    default:
        return TILE_PAGE;
    }
}

}  // namespace

FormDisplayedTimers::FormDisplayedTimers()
    : model(&config.model), terminalTexts{String("VD 1"), String("VD 2")}, terminalOptions{&terminalTexts[0],
                                                                                           &terminalTexts[1]},
      scopeButton(nullptr), building(0)
{
    setSoftKeys({iconKey(Images::ButtonDown, SOFTKEY_IMAGE), iconKey(Images::ButtonUp, SOFTKEY_IMAGE),
                 iconKey(Images::Add), iconKey(Images::Delete, SOFTKEY_IMAGE), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_DISPLAYED_TELEMETRY));
    // The choices must be filled before buildMenu, since each item box is built on them and
    // choiceIndexOf searches them.
    appendTelemetry(model, choiceLabels, choices, ALL_SOURCES);
    {
        ModelAccessGuard access;
        flightModeIndex = int16_t(model->actualFlightMode);
    }
    setPanelLook(*this);
    onChange(this, &FormDisplayedTimers::selectedIndexChanged);
    buildMenu();
}

FormDisplayedTimers::~FormDisplayedTimers()
{
    // The label strings belong to this form; the vector holds only pointers to them, so they are
    // deleted one by one here.
    for (unsigned i = 0; i < choiceLabels.count; ++i)
        delete choiceLabels.data[i];
}

bool FormDisplayedTimers::isGlobal() const
{
    return (model->commonFlags & COMMON_G_TELEM) != 0;
}

// Row 0 is the header, so item k sits in row k + 1. The result 0 therefore means that no item is
// focused, and callers use r - 1 as the index into the boxes and the list.
int FormDisplayedTimers::focusedItemRow() const
{
    const int r = focusedIndex;
    return r >= 1 && r <= int(itemBoxes.count) ? r : 0;
}

// ---- rows ------------------------------------------------------------------------------------

void FormDisplayedTimers::addHeaderRow()
{
    Row* row = new Row();
    scopeButton = new Buttonbox(nullptr, isGlobal() ? &Images::Global : &Images::Single, Font::getFont(0));
    scopeButton->onChange(this, &FormDisplayedTimers::globalLocalChanged);
    row->addComponent(scopeButton);
    Label* caption = new Label(Locale::get(MSG_TELEMETRY)->text, true, 0, Font::getFont(UI_FONT_BOLD));
    caption->focusFlags |= FOCUS_STRETCH;
    row->addComponent(caption);
    row->addComponent(new Label(Locale::get(MSG_DOUBLE)->text, true, 0, Font::getFont(UI_FONT_BOLD)),
                      DOUBLE_COLUMN_WIDTH);
    addComponent(row);
}

// An unknown kind and an item missing from the choices both give entry 0, so a result of 0 does
// not prove that the item was found.
int FormDisplayedTimers::choiceIndexOf(const TimerTelemList& item) const
{
    const uint8_t kind = item.flags & DISPLAYED_KIND_MASK;
    if (kind < DISPLAYED_TIMER || kind > DISPLAYED_LUA)
        return 0;
    for (unsigned i = 0; i < choices.count && i < choiceLabels.count; ++i)
        if (sameItem(choices.data[i], item))
            return int(i);
    return 0;
}

// Sets the choices of the size box to suit the item and returns whether there are any. A terminal
// tile has them only with MODEL_HF_DOUBLE and picks between "VD 1" and "VD 2", a Lua window only
// if its declared size is 0, and other items choose No or Yes.
bool FormDisplayedTimers::setSizeOptions(Selectbox* box, const TimerTelemList& item)
{
    const bool hasOptions = isTerminalBox(item) ? (model->modelFlags & MODEL_HF_DOUBLE) != 0
        : (item.flags & DISPLAYED_KIND_MASK) == DISPLAYED_LUA
        ? luaWindowOf(item) && luaWindowOf(item)->size == 0
        : true;
    String** options = isTerminalBox(item) ? terminalOptions : locale.noYes;
    box->setOptions(options, hasOptions ? 2 : 0);
    return hasOptions;
}

void FormDisplayedTimers::addItemRow(int k, const TimerTelemList& item)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    String number;
    number.int2string(k + 1, 0, 0, '.', false);
    row->addComponent(new Label(number.text, true, NUMBER_PADDING, font), NUMBER_WIDTH);

    TelemetrySelectBox* itemBox = new TelemetrySelectBox(choices, choiceLabels, font, false);
    itemBox->focusFlags |= FOCUS_STRETCH;
    itemBox->setIndex(choiceIndexOf(item));
    itemBox->onChange(this, &FormDisplayedTimers::changedCallback);
    row->addComponent(itemBox);

    Selectbox* sizeBox = new Selectbox(locale.noYes, 2, font, true);
    // The double flag is shown only where the box has options to show it with.
    if (setSizeOptions(sizeBox, item))
        sizeBox->setIndex((item.flags & DISPLAYED_DBL_SIZE) ? 1 : 0);
    sizeBox->onChange(this, &FormDisplayedTimers::changedCallback);
    row->addComponent(sizeBox, DOUBLE_COLUMN_WIDTH);

    // A row that could not be added must not enter the vectors, or box i would no longer belong to
    // row i + 1.
    if (addComponent(row) != 0)
        return;
    itemBoxes.append(itemBox);
    sizeBoxes.append(sizeBox);
}

void FormDisplayedTimers::buildMenu()
{
    const int remembered = focusedIndex;
    // While this is set, changedCallback and globalLocalChanged return at once, so filling the
    // boxes cannot write back to the model.
    building = 1;
    // The vectors point to boxes inside the rows, so they are emptied along with the rows and
    // filled again by addItemRow.
    itemBoxes.clear();
    sizeBoxes.clear();
    clearComponents();
    addHeaderRow();
    {
        ModelAccessGuard access;
        if (FlightMode* mode = model->getFlightMode(flightModeIndex)) {
            const Vector<TimerTelemList>& items = mode->displayedItems;
            for (unsigned k = 0; k < items.count; ++k)
                addItemRow(int(k), items.data[k]);
        }
    }
    focusRowOrAbove(*this, remembered < 0 ? 0 : remembered);
    jumpScroll();
    checkButtons();
    building = 0;
}

// Down is offered on item rows except the last, up from the second item on, delete on item rows,
// and add while the list is below MAX_DISPLAYED_ITEMS. It has to run again whenever the focus or
// the number of items changes.
void FormDisplayedTimers::checkButtons()
{
    const int r = focusedItemRow();
    unsigned count = 0;
    {
        ModelAccessGuard access;
        if (FlightMode* mode = model->getFlightMode(int(model->actualFlightMode)))
            count = mode->displayedItems.count;
    }
    softKey(F1).type = r != 0 && r != int(itemBoxes.count) ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;  // down
    softKey(F2).type = r > 1 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;                                // up
    softKey(F3).type = count < MAX_DISPLAYED_ITEMS ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;          // add
    softKey(F4).type = r != 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormDisplayedTimers::selectedIndexChanged(FormComponent*)
{
    checkButtons();
}

// ---- writing ---------------------------------------------------------------------------------

void FormDisplayedTimers::changedCallback(FormComponent* sender)
{
    if (building)
        return;
    // The row comes from the focus, not from the sender, so the changed box must be in the focused
    // row. The sender only tells whether the size or the item was changed.
    if (const int r = focusedItemRow())
        writeItem(r, sender == sizeBoxes.data[r - 1]);
}

void FormDisplayedTimers::writeItem(int r, bool sizeOnly)
{
    TelemetrySelectBox* itemBox = itemBoxes.data[r - 1];
    Selectbox* sizeBox = sizeBoxes.data[r - 1];
    const int choice = itemBox->index;
    // An index outside the choices gives a default entry instead of reading past the vector.
    TimerTelemList entry
        = choice >= 0 && choice < int(choices.count) ? choices.data[choice] : TimerTelemList();
    const bool dbl = sizeBox->index == 1;
    ModelAccessGuard access;
    FlightMode* shown = model->getFlightMode(flightModeIndex);
    if (!shown)
        return;
    const unsigned length = shown->displayedItems.count;
    // The item choice shows "..." for a value missing from the choices it was built with (a
    // sensor not detected yet): a size change keeps the row's item.
    if (sizeOnly && unsigned(r - 1) < length)
        entry = shown->displayedItems.data[r - 1];
    auto write = [&](Vector<TimerTelemList>& items) {
        if (unsigned(r - 1) >= items.count)
            return;
        TimerTelemList& item = items.data[r - 1];
        // The flags are rebuilt from the kind and the size alone, so the double flag of the
        // previous item does not linger.
        item.flags = uint8_t((entry.flags & DISPLAYED_KIND_MASK) | (dbl ? DISPLAYED_DBL_SIZE : 0));
        item.id = entry.id;
        item.param = entry.param;
    };
    if (isGlobal()) {
        // Only lists as long as the shown one are written, because the same row number need not
        // mean the same item elsewhere. With 4 items shown, a mode that has 3 is left alone.
        for (int m = 0; m < model->flightModeCount; ++m)
            if (model->flightModes[m].displayedItems.count == length)
                write(model->flightModes[m].displayedItems);
    } else {
        write(shown->displayedItems);
    }
    // The index is taken before setSizeOptions changes the options; a negative one means that the
    // box had no selection for the previous item.
    const int before = sizeBox->index;
    const bool plain = !isTerminalBox(entry) && (entry.flags & DISPLAYED_KIND_MASK) != DISPLAYED_LUA;
    // setSizeOptions has to stay first in the condition, since it must update the box for every
    // entry. If a plain item replaces one without a size selection, the box is then set to No.
    if (setSizeOptions(sizeBox, entry) && plain && before < 0)
        sizeBox->setIndex(0);
    access.markChanged();
}

// ---- keys ------------------------------------------------------------------------------------

void FormDisplayedTimers::moveItem(int r, bool down)
{
    // Both directions swap the neighbours a and a + 1. From row 3, which holds item 2, down swaps
    // items 2 and 3 and up swaps items 1 and 2.
    const unsigned a = unsigned(down ? r - 1 : r - 2);
    const unsigned b = a + 1;
    {
        ModelAccessGuard access;
        auto swap = [a, b](Vector<TimerTelemList>& items) {
            // Lists of other flight modes can be shorter; one without item b is skipped.
            if (b >= items.count)
                return;
            const TimerTelemList t = items.data[a];
            items.data[a] = items.data[b];
            items.data[b] = t;
        };
        if (isGlobal()) {
            for (int m = 0; m < model->flightModeCount; ++m)
                swap(model->flightModes[m].displayedItems);
        } else if (FlightMode* mode = model->getFlightMode(flightModeIndex)) {
            swap(mode->displayedItems);
        }
        access.markChanged();
    }
    // The rebuild keeps the focused row: put it on the moved item first.
    for (int to = down ? r + 1 : r - 1; to >= 0 && to < componentCount(); to += down ? -1 : 1)
        if (setFocus(true, to))
            break;
    buildMenu();
}

// Adds an empty item, rebuilds the rows and then asks for the item and, where it applies, for its
// size. If the list takes no further item, it returns before the rebuild and asks nothing.
void FormDisplayedTimers::addItem()
{
    {
        ModelAccessGuard access;
        const int failed = model->addDisplayedItem(flightModeIndex, DISPLAYED_NONE, -1);
        access.markChanged();
        if (failed)
            return;
    }
    buildMenu();
    if (itemBoxes.count == 0)
        return;
    // The new row needs the focus before the choice is opened, because changedCallback writes to
    // the focused row.
    setFocus(true, componentCount() - 1);
    checkButtons();
    TelemetrySelectBox* itemBox = itemBoxes.data[itemBoxes.count - 1];
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormInputTelemetry(itemBox), true);
    // Zero leaves the new item in the list as it was added, without a size question.
    if (manager->returnValue != 0) {
        changedCallback(itemBox);
        // Boxes may have been rebuilt by a flight-mode change meanwhile: take the last row again.
        if (sizeBoxes.count > 0) {
            Selectbox* sizeBox = sizeBoxes.data[sizeBoxes.count - 1];
            const int choice = itemBoxes.data[itemBoxes.count - 1]->index;
            const bool terminal
                = choice >= 0 && choice < int(choices.count) && isTerminalBox(choices.data[choice]);
            // A terminal tile is not asked, because its two options are "VD 1" and "VD 2" and not
            // a size. A negative index means that the box has no selection, as for a Lua window
            // with a fixed size.
            if (!terminal && sizeBox->index >= 0) {
                manager->addForm(new FormYesNo(Locale::get(MSG_USE_DOUBLE_SIZE) /* "Use double size?" */,
                                               nullptr, nullptr, 0, false, 0),
                                 true);
                if (manager->returnValue == 1) {
                    sizeBox->setIndex(1);
                    // Stores the new size; writeItem sees the size box as the sender and so keeps
                    // the item already in the list.
                    changedCallback(sizeBox);
                }
            }
        }
    }
    checkButtons();
}

void FormDisplayedTimers::deleteItem(int r)
{
    {
        ModelAccessGuard access;
        model->deleteDisplayedItemByIndex(flightModeIndex, r - 1);
        access.markChanged();
    }
    buildMenu();
}

bool FormDisplayedTimers::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    const int r = focusedItemRow();
    switch (code) {
    case KEY_1:
        // Without a focused item the key is reported as not handled; delete, in contrast, consumes
        // its key even on the header.
        if (r == 0)
            return false;
        moveItem(r, true);
        return true;
    case KEY_2:
        if (r < 2)
            return false;
        moveItem(r, false);
        return true;
    case KEY_3:
        addItem();
        return true;
    case KEY_4:
        if (r != 0)
            deleteItem(r);
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

// ---- scope -----------------------------------------------------------------------------------

void FormDisplayedTimers::globalLocalChanged(FormComponent* sender)
{
    auto* button = static_cast<Buttonbox*>(sender);
    // Acts only on a press by the user, not while the rows are being built.
    if (!button || flightModeIndex < 0 || building || !button->checked)
        return;
    // The button is reset at once, so the next press is seen as a new one; its picture shows the
    // scope, not its checked state.
    button->checked = 0;
    toggleScope();
}

// Switching to separate lists takes effect at once, as each mode simply keeps its list. Switching
// to common overwrites the lists of the other modes, so it asks first, and the button shows the
// common picture only after a Yes.
void FormDisplayedTimers::toggleScope()
{
    bool nowGlobal;
    {
        ModelAccessGuard access;
        model->commonFlags ^= COMMON_G_TELEM;
        nowGlobal = isGlobal();
        if (!nowGlobal)
            scopeButton->image = &Images::Single;
        access.markChanged();
    }
    if (!nowGlobal)
        return;
    FormManager* manager = FormManager::instance();
    manager->addForm(
        new FormYesNo(Locale::get(MSG_APPLY_CHANGES) /* "Apply changes?" */, nullptr, nullptr, 0, false, 0),
        true);
    const bool yes = manager->returnValue == 1;
    ModelAccessGuard access;
    if (yes) {
        scopeButton->image = &Images::Global;
        // The shown mode is looked up after the answer, so the copy starts from the mode that is
        // current then.
        const FlightMode* shown = model->getFlightMode(flightModeIndex);
        for (int m = 0; shown && m < model->flightModeCount; ++m) {
            Vector<TimerTelemList>& items = model->flightModes[m].displayedItems;
            // A fixed list that cannot hold the copy keeps its old items.
            if (m != flightModeIndex && items.capacity >= shown->displayedItems.count)
                items = shown->displayedItems;
        }
    } else {
        // The flag was already set before the question, so any answer but Yes has to take it back;
        // the lists have not been touched.
        model->commonFlags &= uint8_t(~COMMON_G_TELEM);
    }
    access.markChanged();
}

// ---- timer and drawing -----------------------------------------------------------------------

bool FormDisplayedTimers::timerCallback()
{
    // The screen follows the active flight mode: when it changes, the rows are rebuilt from the
    // new mode's list. The guard covers only the read, as buildMenu takes its own.
    int active;
    {
        ModelAccessGuard access;
        active = int(model->actualFlightMode);
    }
    if (active == flightModeIndex)
        return false;
    flightModeIndex = int16_t(active);
    buildMenu();
    return true;
}

// Returns the indices of the items that begin a new main-screen page, found by adding up the units
// used on the current page. Item 0 is never among them, so a list that fits on one page gives an
// empty result.
Vector<uint16_t> FormDisplayedTimers::pageStarts(const Vector<TimerTelemList>& items)
{
    Vector<uint16_t> starts;
    int units = 0;
    for (unsigned k = 0; k < items.count; ++k) {
        const TimerTelemList& item = items.data[k];
        bool newPage = false;
        // A full page is closed only when another item follows, so a list that ends exactly at the
        // page end gets no extra mark. A vanished Lua window takes no units but can still carry
        // this mark.
        if (units == PAGE_UNITS) {
            newPage = true;
            units = 0;
        }
        const TileSize size = tileSize(item);
        if (isTerminalBox(item)) {
            // A terminal tile needs an untouched page: after one single tile it starts a new page,
            // and it then counts 4 units whatever its double flag says.
            newPage = newPage || units != 0;
            units = 4;
        } else if (size == TILE_PAGE) {
            newPage = newPage || units != 0;
            units = PAGE_UNITS;
        } else if (size == TILE_SINGLE) {
            units += 1;
        } else if (size == TILE_DOUBLE) {
            // A double does not always add 2. After one unit the count goes to 4, not 3, and after
            // five units the double moves to a new page and leaves it at 2.
            if (units == 1) {
                units = 4;
            } else if (units == 5) {
                newPage = true;
                units = 2;
            } else {
                units += 2;
            }
        }
        if (newPage)
            starts.append(uint16_t(k));
    }
    return starts;
}

// Draws a line above each row whose item starts a new page. It comes after the base class has
// drawn the rows, so that the lines lie on top.
void FormDisplayedTimers::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    Vector<uint16_t> starts;
    {
        ModelAccessGuard access;
        if (const FlightMode* mode = model->getFlightMode(flightModeIndex))
            starts = pageStarts(mode->displayedItems);
    }
    FormComponent* header = getComponent(0);
    const int h = header ? header->layoutHeight() : 0;
    const DisplayAdapter::PositionOffset at = adapter->origin();
    setColor(adapter, COLOR_EDIT);
    for (unsigned i = 0; i < starts.count; ++i) {
        // Takes all rows to be as high as the header, which itself accounts for the + 1. With a
        // height of 20 and a page starting at item 3, the line is at 80, the top of row 4, before
        // scrolling and padding.
        const int y = h * (starts.data[i] + 1) - scrollPosition + padding;
        adapter->line(at.x + MARK_INSET, at.y + y, at.x + adapter->getWidth() - MARK_INSET, at.y + y, 1,
                      false);
    }
}
