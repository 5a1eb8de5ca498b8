/*
 * Lets the user pick one displayed item: Enter on the field opens a form that lists the categories
 * present, then the items of one category, and writes the chosen index back to the field.
 * getMaskType sorts each item into its category. Both builders fill rowMap in step with the rows
 * they add, so a focused row can be turned back into a mask or an item index. The links only
 * record the wanted category, and printForm builds the rows from it. A choice goes through choose,
 * whose result decides whether the field runs its change callback.
 */
#include "gui/telemetryselectbox.h"

#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr short ITEM_LABEL_WIDTH = 270;
constexpr int32_t SERVO_TELEMETRY_ID = 14;  // the tile id of the servo-telemetry values

// The displayed type a category lists; 0 for none.
uint8_t typeOfMask(uint16_t mask)
{
    // Servo and system share the tile type, so buildCategory needs a second test on the item id to
    // tell them apart. The 0 for an unknown mask makes it list no items, only the Back link.
    switch (mask) {
    case TELMASK_TIMERS:
        return DISPLAYED_TIMER;
    case TELMASK_TELEMETRY:
        return DISPLAYED_TELEMETRY;
    case TELMASK_SERVO:
    case TELMASK_SYSTEM:
        return DISPLAYED_TILE;
    case TELMASK_LUA:
        return DISPLAYED_LUA;
    default:
        return 0;
    }
}

// The icon of an item row of a category; telemetry and servo telemetry have none.
const Image* itemIcon(uint16_t mask)
{
    switch (mask) {
    case TELMASK_TIMERS:
        return &Images::Timer;
    case TELMASK_SYSTEM:
        return &Images::System;
    case TELMASK_LUA:
        return &Images::App;
    default:
        return nullptr;
    }
}

int categoryPosition(uint16_t mask)
{
    // The position found here also indexes TELMSGS and TELIMGS: TELMASK_SERVO is at 3, which leads
    // to the servo caption. buildCategory must test for -1 before it calls captionOf.
    for (int i = 0; i < TELCATEGORY_COUNT; ++i)
        if (uint16_t(TELITEMS[i]) == mask)
            return i;
    return -1;
}

// The caption of a category: message 133 stands for the literal "Lua".
const char* captionOf(int position)
{
    const int32_t id = TELMSGS[position];
    return id == MSG_LUA_CAPTION ? "Lua" : Locale::get(LocaleMessages(id))->text;
}

Buttonbox* iconBox(const Image* image)
{
    Buttonbox* b = new Buttonbox(nullptr, image, Font::getFont(0));
    b->disableFocus(true);
    return b;
}

}  // namespace

// The three tables are read with one index, and their order is the order of the rows. A new
// category needs an entry at the same place in each, and cases in typeOfMask and getMaskType.
const int16_t TELITEMS[TELCATEGORY_COUNT]
    = {TELMASK_SYSTEM, TELMASK_TIMERS, TELMASK_LUA, TELMASK_SERVO, TELMASK_TELEMETRY};
const int32_t TELMSGS[TELCATEGORY_COUNT]
    = {MSG_SYSTEM, MSG_TIMERS, MSG_LUA_CAPTION, MSG_SERVO_TELEMETRY, MSG_TELEMETRY};
const Image* const TELIMGS[TELCATEGORY_COUNT]
    = {&Images::System, &Images::Timer, &Images::App, &Images::Servos, &Images::Sensors};

uint16_t getMaskType(const TimerTelemList& item)
{
    // Tested before the kind, so even a timer or a tile counts as empty when its id and parameter
    // are both 0.
    if (item.id == 0 && item.param == 0)
        return TELMASK_NONE;
    switch (item.flags & DISPLAYED_KIND_MASK) {
    case DISPLAYED_NONE:
        return TELMASK_NONE;
    case DISPLAYED_TIMER:
        return TELMASK_TIMERS;
    case DISPLAYED_TELEMETRY:
        return TELMASK_TELEMETRY;
    case DISPLAYED_TILE:
        return item.id == SERVO_TELEMETRY_ID ? TELMASK_SERVO : TELMASK_SYSTEM;
    case DISPLAYED_LUA:
        return TELMASK_LUA;
    // An unknown kind sets no bit in buildList and matches no type in buildCategory, so such an
    // item gets no row.
    default:
        return 0;
    }
}

// ---- TelemetrySelectBox ------------------------------------------------------------------------

TelemetrySelectBox::TelemetrySelectBox(const Vector<TimerTelemList>& items_, Vector<String*>& labels_,
                                       Font_Enum font, bool rightAlign)
    : Selectbox(labels_.data, labels_.count, font, rightAlign), items(&items_), labels(&labels_)
{
}

TelemetrySelectBox::~TelemetrySelectBox() = default;

bool TelemetrySelectBox::buttonClicked(ButtonCode code, int repeat)
{
    if (code != KEY_ENTER)
        return Selectbox::buttonClicked(code, repeat);
    setOptions(labels->data, labels->count);  // the caller may have refilled its lists
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormInputTelemetry(this), true);
    // Read right after addForm, so the picker must have finished by then. Its result is 1 only
    // when choose has moved the index.
    if (manager->returnValue != 0)
        notifyChange();
    return true;
}

// ---- FormInputTelemetry ------------------------------------------------------------------------

FormInputTelemetry::FormInputTelemetry(TelemetrySelectBox* box_)
    : titleText(), openIndex(box_ ? box_->index : -1), result(0), category(0), box(box_), rowMap(),
      listFocus(-1), rebuildPending(0)
{
    setSoftKeys({textKey(MSG_ESC), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(&titleText);
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    if (!box) {
        removeForm();
        return;
    }
    // The form opens in the category of the current item. With an index out of range item 0
    // decides, and without items the category list is built with no rows.
    const bool valid = openIndex >= 0 && openIndex < itemCount();
    buildMenu(itemCount() > 0 ? getMaskType(box->items->get(valid ? unsigned(openIndex) : 0))
                              : uint16_t(TELMASK_NONE));
}

FormInputTelemetry::~FormInputTelemetry() = default;

int FormInputTelemetry::itemCount() const
{
    // Both lists must hold the item: the shorter one counts.
    const int n = box->items->count;
    const int m = box->labels->count;
    return n < m ? n : m;
}

const char* FormInputTelemetry::labelOf(int i) const
{
    const String* s = i >= 0 && i < itemCount() ? box->labels->data[i] : nullptr;
    return s ? s->text : "";
}

void FormInputTelemetry::buildMenu(uint16_t type)
{
    rowMap.clear();
    // TELMASK_NONE has no item page of its own: 16 with that bit removed gives 0, so an empty
    // current item opens the category list, as the 0 passed on Esc does.
    const uint16_t mask = uint16_t(type & ~TELMASK_NONE);
    if (mask != 0)
        buildCategory(mask);
    else
        buildList();
    jumpScroll();
}

void FormInputTelemetry::buildCategory(uint16_t mask)
{
    // Saved before the rows are replaced and the focus moves; buildList hands it to setFocus when
    // the user comes back.
    listFocus = focusedIndex;
    const int position = categoryPosition(mask);
    titleText.assign(*Locale::get(MSG_SELECT_OPTION));
    titleText.append(": ");
    titleText.append(position >= 0 ? captionOf(position) : "");
    clearComponents();

    LinkSmall* back = new LinkSmall(Locale::get(MSG_BACK)->text, false, LINK_PADDING, Font::getFont(1));
    back->flags |= LinkSmall::FLAG_BACK_ARROW;
    back->onChange(this, &FormInputTelemetry::linkClicked);
    addComponent(back);
    // A filler for the Back row that keeps rowMap parallel to the components, so items start at
    // row 1.
    rowMap.append(0);

    const uint8_t type = typeOfMask(mask);
    int focusRow = 0;
    for (int l = 0; l < itemCount(); ++l) {
        const TimerTelemList& item = box->items->data[l];
        if (type == 0 || (item.flags & DISPLAYED_KIND_MASK) != type)
            continue;
        // Tiles split into servo telemetry (id 14) and the system's own values.
        if (type == DISPLAYED_TILE && (item.id == SERVO_TELEMETRY_ID) != (mask == TELMASK_SERVO))
            continue;
        Row* row = new Row();
        row->addComponent(iconBox(itemIcon(mask)));
        row->addComponent(new Label(labelOf(l), false, TEXT_PADDING, Font::getFont(l == box->index ? 1 : 0)),
                          ITEM_LABEL_WIDTH);
        // Stops at the first failure, since a further row would no longer match its entry in
        // rowMap.
        if (addComponent(row) != 0 || rowMap.append(uint16_t(l)) != 0)
            break;
        if (l == box->index)
            focusRow = componentCount() - 1;
    }
    category = mask;
    setFocus(true, focusRow);
}

void FormInputTelemetry::buildList()
{
    titleText.assign(*Locale::get(MSG_SELECT_OPTION));
    clearComponents();
    uint16_t present = 0;
    // Each mask is a single bit, so the OR collects what occurs: timers (2) and telemetry (1) give
    // 3, and the loop over TELITEMS then makes two rows.
    for (int i = 0; i < itemCount(); ++i)
        present |= getMaskType(box->items->data[i]);

    if (present & TELMASK_NONE) {
        Row* row = new Row();
        row->addComponent(iconBox(&Images::RejectBig));
        // The text comes from item 0, and Enter on this row chooses item 0, so the empty item has
        // to be the first in the list.
        row->addComponent(new Label(labelOf(0), false, LINK_PADDING, Font::getFont(box->index == 0 ? 1 : 0)));
        addComponent(row);
        rowMap.append(TELMASK_NONE);
    }
    for (int i = 0; i < TELCATEGORY_COUNT; ++i) {
        if (!(present & TELITEMS[i]))
            continue;
        Row* row = new Row();
        row->addComponent(iconBox(TELIMGS[i]));
        LinkSmall* link = new LinkSmall(captionOf(i), false, TEXT_PADDING, Font::getFont(1));
        link->flags |= LinkSmall::FLAG_ARROW;
        link->onChange(this, &FormInputTelemetry::linkClicked);
        row->addComponent(link);
        addComponent(row);
        rowMap.append(uint16_t(TELITEMS[i]));
    }
    category = 0;
    setFocus(true, listFocus);
}

void FormInputTelemetry::linkClicked(FormComponent*)
{
    const int row = focusedIndex;
    if (row < 0 || row >= rowMap.count)
        return;
    // Inside a category the only link is Back in row 0. The rows are not rebuilt here because that
    // would remove the link whose callback is still running.
    if (category != 0) {
        if (row == 0) {
            category = 0;
            rebuildPending = 1;
        }
        return;
    }
    const uint16_t mask = rowMap.data[row];
    if (mask != TELMASK_NONE) {
        category = mask;
        rebuildPending = 1;
    }
}

void FormInputTelemetry::printForm(DisplayAdapter* adapter)
{
    if (rebuildPending) {
        rebuildPending = 0;
        buildMenu(category);
    }
    Form::printForm(adapter);
}

long FormInputTelemetry::returnValue()
{
    return result;
}

void FormInputTelemetry::choose(int item)
{
    // Picking the current item again closes the form with result 0, so the field reports no
    // change.
    if (item != box->index) {
        result = 1;
        box->setIndex(item);
    }
    removeForm();
}

bool FormInputTelemetry::buttonClicked(ButtonCode code, int repeat)
{
    // The form gets the key first, so that a focused link can react to it; the code below handles
    // only what was left unused.
    if (Form::buttonClicked(code, repeat))
        return true;
    if (!box)
        return false;
    const int row = focusedIndex;
    const bool onRow = row >= 0 && row < rowMap.count;
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        if (category != 0)
            buildMenu(0);
        else
            removeForm();
        return true;
    case KEY_5:
    case KEY_ENTER:
        // Row 0 is excluded because its filler 0 would otherwise be taken as the index of item 0.
        if (category != 0 && onRow && row > 0)
            choose(rowMap.data[row]);
        else if (category == 0 && onRow && rowMap.data[row] == TELMASK_NONE)
            choose(0);
        return true;
    default:
        return false;
    }
}
