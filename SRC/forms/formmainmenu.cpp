/*
 * Runs the main menu and the set-up of its user-defined variant. FormMainMenu chooses between two
 * sets of rows in rebuildMenu, by the user-menu setting and by whether a model is loaded, and its
 * soft keys change the model or the configuration or open another form. addForm returns once the
 * opened form has closed, so the rows can be rebuilt directly after it. FormUserMenu edits the
 * same list of codes that addUserMenuRows reads. Both copy what they need from the model between
 * startEditing and finishEditing and build widgets afterwards.
 */
#include "forms/formmainmenu.h"

#include "forms/formdevices.h"
#include "forms/formpassword.h"
#include "forms/formreceiveroutput.h"
#include "forms/formsubmenus.h"
#include "forms/formwizard.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "runtime/localecpp.h"

#include <algorithm>
#include <iterator>

namespace {

// A basic-list row: caption, second line, vector icon and submenu; Heli Tuning only for a loaded
// helicopter, the model's groups only with a model.
struct BasicRow {
    LocaleMessages caption;
    LocaleMessages subtitle;
    int icon;
    Link::Factory factory;
    enum Shown : uint8_t { ALWAYS, MODEL, HELI } shown;
};

// Table order is screen order, and a hidden row moves the later ones up. Without a model the list
// is "Model", "Applications" and "System" at indexes 0 to 2.
const BasicRow basicRows[] = {
    {37 /* "Model" */, 721, VectorIcon::id_model, FormModelMenu::instance, BasicRow::ALWAYS},
    {563 /* "Heli Tuning" */, 722, 19, FormWizard::instance, BasicRow::HELI},
    {54 /* "Fine Tuning" */, 723, VectorIcon::id_finetuning, FormFineTuningMenu::instance, BasicRow::MODEL},
    {266 /* "Advanced Properties" */, 724, VectorIcon::id_advancedproperties, FormAdvancedMenu::instance,
     BasicRow::MODEL},
    {55 /* "Timers/Sensors" */, 725, VectorIcon::id_timerssensors, FormTimersMenu::instance, BasicRow::MODEL},
    {549 /* "Applications" */, 726, VectorIcon::id_apps, FormAppMenu::instance, BasicRow::ALWAYS},
    {57 /* "System" */, 727, VectorIcon::id_system, FormSystemMenu::instance, BasicRow::ALWAYS},
};

// A picture key in the editing colours while its setting is on.
SoftButton settingKey(const Image& image, bool on)
{
    return Form::iconKey(image, on ? SOFTKEY_ICON_EDIT : SOFTKEY_ICON_ALT);
}

}  // namespace

// --- main menu -----------------------------------------------------------------------------------

FormMainMenu::FormMainMenu() : model(&config.model), panelColor(GetColor(COLOR_PANEL))
{
    Model::startEditing();
    const bool locked = (model->modelFlags & MODEL_THROTTLE_LOCK) != 0;
    model->finishEditing(false);
    setThrottleKey(locked);
    softKey(F2) = iconKey(Images::ServoDisplay);
    setModeKeys();
    setLockKey();
    onChange(this, &FormMainMenu::indexChangedCallback);
    // The rows must exist before restoreRows focuses one of them and perhaps presses Enter on it.
    rebuildMenu();
    restoreRows();
}

bool FormMainMenu::userMenuShown() const
{
    // The setting alone is not enough: with runState 0 the basic list appears while useUserMenu
    // stays set.
    return config.useUserMenu && model->runState != 0;
}

void FormMainMenu::setThrottleKey(bool locked)
{
    softKey(F1) = settingKey(locked ? Images::ThrotleLockBig : Images::ThrotleUnLockBig, locked);
}

void FormMainMenu::setModeKeys()
{
    // The caption names the mode the key switches to, not the current one. Its look follows
    // runState because softKeyPressed ignores F3 without a model.
    softKey(F3) = textKey(config.useUserMenu ? 268 /* "Basic" */ : 18 /* "User" */,
                          model->runState != 0 ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT);
    softKey(F5) = config.useUserMenu ? textKey(12 /* "Edit" */) : iconKey(Images::DevExplorer);
}

void FormMainMenu::setLockKey()
{
    softKey(F4) = settingKey(Images::Key, config.isLocked());
}

void FormMainMenu::addUserMenuRows()
{
    padding = 5;
    frameStyle = STYLE_ROUNDED;
    fillColor = panelColor;
    uint8_t codes[MENU_CODES];
    int count = 0;
    Model::startEditing();
    // Stops at the size of the local array, so a longer list shows its first MENU_CODES entries.
    // The links are created after the model access has ended.
    for (unsigned i = 0; i < model->userMenu.count && count < MENU_CODES; ++i)
        codes[count++] = model->userMenu[i];
    model->finishEditing(false);
    for (int i = 0; i < count; ++i) {
        Link* link = menuLink(codes[i]);
        link->onChange(this, &FormMainMenu::changedCallback);
        addComponent(link);
    }
}

void FormMainMenu::addBasicRows(bool modelLoaded, bool heli)
{
    padding = 0;
    frameStyle = STYLE_NONE;
    for (const BasicRow& row : basicRows) {
        // For a loaded model that is no helicopter this drops "Heli Tuning" alone, leaving six of
        // the seven rows.
        if ((row.shown == BasicRow::MODEL && !modelLoaded) || (row.shown == BasicRow::HELI && !heli))
            continue;
        addComponent(new Link(*Locale::get(row.caption), *Locale::get(row.subtitle), row.factory,
                              VectorIcon(row.icon)));
    }
    Lua::appendLuaLinks(this, Lua::MENU_MAIN);
}

void FormMainMenu::rebuildMenu()
{
    // Noted before the rows are cleared, so that the same index can be focused again below.
    const int noted = focusedIndex;
    clearComponents();
    Model::startEditing();
    const bool loaded = model->runState != 0;
    const bool heli = loaded && model->modelType == MODEL_HELI;
    model->finishEditing(false);
    if (userMenuShown())
        addUserMenuRows();
    else
        addBasicRows(loaded, heli);
    softKey(F3).type = loaded ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;
    // Falls back to row 0 when nothing was focused, the index no longer exists or the row refuses
    // the focus: index 5 in a list of three rows ends at 0. An empty menu is left without a focus
    // change.
    if (children.count && (noted < 0 || noted >= int(children.count) || !setFocus(true, noted)))
        setFocus(true, 0);
    rebuild = 0;
}

// Back to the submenu and row the user left, opening it before this menu is ever shown.
void FormMainMenu::restoreRows()
{
    // Bit 0x80 marks a level without a remembered row, since a stored -1 reads back as 0xFF. In
    // that case level 0 is set to row 0 and no submenu is opened.
    const uint8_t row = TGetMenu(0);
    if (row & 0x80) {
        TSetMenu(0, 0);
        return;
    }
    setFocus(true, row);
    // A remembered row on level 1 means the user left from inside a submenu, so Enter is pressed
    // on its behalf.
    if (!(TGetMenu(1) & 0x80))
        buttonClicked(KEY_ENTER, 1);
}

void FormMainMenu::changedCallback(FormComponent*)
{
    // Sets a mark and no more, because the calling link is itself one of the rows a rebuild
    // clears. buttonClicked does the work once the link's key handling has returned.
    rebuild = 1;
}

void FormMainMenu::indexChangedCallback(FormComponent* sender)
{
    // The cast keeps an index of -1 as the "no row" value that restoreRows tests for.
    TSetMenu(0, int8_t(sender->focusedIndex));
    TSetMenu(1, -1);
}

bool FormMainMenu::timerCallback()
{
    setLockKey();
    return false;
}

bool FormMainMenu::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat)) {
        // A user-menu row's screen has closed: its model or list may have changed meanwhile.
        if (code == KEY_ENTER && rebuild)
            rebuildMenu();
        return true;
    }
    if (code == KEY_ESC) {
        // Level 0 keeps its row, so the next opening can focus it again without entering the
        // submenu.
        TSetMenu(1, -1);
        removeForm();
        return true;
    }
    return softKeyPressed(code, repeat);
}

bool FormMainMenu::softKeyPressed(ButtonCode code, int repeat)
{
    FormManager* manager = FormManager::instance();
    switch (code) {
    case KEY_1: {
        // A held key toggles once.
        if (repeat > 1)
            return true;
        Model::startEditing();
        model->modelFlags ^= MODEL_THROTTLE_LOCK;
        const bool locked = (model->modelFlags & MODEL_THROTTLE_LOCK) != 0;
        model->finishEditing(false);
        setThrottleKey(locked);
        return true;
    }
    case KEY_2:
        manager->addForm(new FormReceiverOutput(), true);
        return true;
    case KEY_3:
        if (repeat > 1 || model->runState == 0)
            return true;
        // The setting must change first, as setModeKeys and rebuildMenu both read it.
        config.setUseUserMenu(!config.useUserMenu);
        setModeKeys();
        rebuildMenu();
        return true;
    case KEY_4:
        // F4's picture is not updated here; timerCallback picks up the lock state.
        manager->addForm(new FormPassword(true), true);
        return true;
    case KEY_5:
        if (config.useUserMenu) {
            manager->addForm(new FormUserMenu(), true);
            // The set-up may have changed the list these rows came from.
            rebuildMenu();
        } else {
            manager->addForm(new FormDevices(), true);
        }
        return true;
    default:
        return false;
    }
}

// --- user menu set-up ----------------------------------------------------------------------------

FormUserMenu::FormUserMenu() : list(&config.model.userMenu), model(&config.model)
{
    setTitle(Locale::get(267 /* "User Menu Setup" */));
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({iconKey(Images::ButtonDown), iconKey(Images::ButtonUp), iconKey(Images::Add),
                 iconKey(Images::Delete), textKey(269 /* "All" */)});
    // optionCodes, optionTexts and options run in parallel and skip unused codes, so an option
    // index is not a menu code. If 3 were the first unused code, code 4 would sit at option 3 when
    // used.
    for (int code = 0; code < MENU_CODES; ++code) {
        if (!menuCodeUsed(code))
            continue;
        optionCodes[optionCount] = uint8_t(code);
        optionTexts[optionCount] = *Locale::get(menuScreen(code).label);
        options[optionCount] = &optionTexts[optionCount];
        ++optionCount;
    }
    buildMenu();
    checkButtons();
}

int FormUserMenu::listCount()
{
    Model::startEditing();
    const int n = list->count;
    model->finishEditing(false);
    return n;
}

void FormUserMenu::buildMenu()
{
    // While this is set changedCallback returns early, so filling the boxes cannot write to the
    // model's list.
    building = 1;
    const int noted = focusedIndex;
    clearComponents();
    uint8_t codes[MENU_CODES];
    int n = 0;
    Model::startEditing();
    for (unsigned i = 0; i < list->count && n < MENU_CODES; ++i)
        codes[n++] = list->get(i);
    model->finishEditing(false);
    for (int i = 0; i < n; ++i) {
        // Right-aligned in two places: entry 7 gives " 7" and entry 12 gives "12". The format
        // holds numbers up to 99.
        char number[4] = {char(i + 1 < 10 ? ' ' : '0' + (i + 1) / 10), char('0' + (i + 1) % 10), 0, 0};
        Row* row = new Row();
        row->addComponent(new Label(number, false, 10, Font_Enum(0)));
        Selectbox* box = new Selectbox(options, optionCount, Font_Enum(0), true);
        box->picker = 1;
        // A code that is not among the options shows as option 0; the model's entry stays as it is
        // until the user changes the box.
        int option = 0;
        for (int k = 0; k < optionCount; ++k)
            if (optionCodes[k] == codes[i])
                option = k;
        box->setIndex(option);
        box->onChange(this, &FormUserMenu::changedCallback);
        row->addComponent(box);
        addComponent(row);
    }
    // Limits the old focus to the rows that exist and walks upwards until one accepts it. After
    // the last of four rows is deleted, index 3 becomes 2.
    for (int i = std::min(std::max(noted, 0), std::max(n - 1, 0)); i >= 0 && n > 0; --i)
        if (setFocus(true, i))
            break;
    building = 0;
}

void FormUserMenu::changedCallback(FormComponent* sender)
{
    // The entry to change is found by the focused row, not by the sender, which supplies the
    // chosen option.
    const int f = focusedIndex;
    if (f < 0 || building)
        return;
    const int option = static_cast<Selectbox*>(sender)->index;
    if (option < 0 || option >= optionCount)
        return;
    Model::startEditing();
    // Checked again under model access, since the list may have become shorter than the rows on
    // screen.
    if (f < int(list->count))
        (*list)[unsigned(f)] = optionCodes[option];
    model->finishEditing(true);
}

void FormUserMenu::checkButtons()
{
    const int f = focusedIndex;
    Model::startEditing();
    const int n = list->count;
    // A limit of 0 means the list has no fixed limit, so it does not count as full.
    const bool full = list->limit != 0 && n == list->limit;
    model->finishEditing(false);
    // These looks do not block the keys. moveFocused, addEntry and deleteFocused each check for
    // themselves whether they can act.
    softKey(F1).type = f + 1 == n ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;  // down
    softKey(F2).type = f < 1 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;       // up
    softKey(F3).type = full ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;        // add
    softKey(F4).type = f < 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;       // delete
}

bool FormUserMenu::timerCallback()
{
    checkButtons();
    return true;
}

void FormUserMenu::moveFocused(int step)
{
    const int f = focusedIndex;
    const int to = f + step;
    Model::startEditing();
    // Up on the first row and down on the last fail this test and leave the list unchanged.
    const bool moves = f >= 0 && to >= 0 && f < int(list->count) && to < int(list->count);
    if (moves) {
        const uint8_t entry = (*list)[unsigned(f)];
        (*list)[unsigned(f)] = (*list)[unsigned(to)];
        (*list)[unsigned(to)] = entry;
    }
    model->finishEditing(moves);
    if (!moves)
        return;
    // Moved before the rebuild, because buildMenu restores the focus from focusedIndex and the
    // highlight should follow the moved entry.
    setFocus(true, to);
    buildMenu();
    checkButtons();
}

void FormUserMenu::addEntry()
{
    Model::startEditing();
    // append answers 0 on success. The new entry starts with code 0, for the user to change in its
    // box.
    const bool added = list->append(0) == 0;
    model->finishEditing(added);
    buildMenu();
    if (children.count)
        setFocus(true, int(children.count) - 1);
    checkButtons();
}

void FormUserMenu::deleteFocused()
{
    const int f = focusedIndex;
    Model::startEditing();
    const bool removes = f >= 0 && f < int(list->count);
    if (removes) {
        // Closes the gap by shifting, then drops the surplus last entry: deleting index 0 of 5, 7,
        // 9 gives 7, 9, 9 and then 7, 9.
        for (unsigned i = unsigned(f); i + 1 < list->count; ++i)
            (*list)[i] = (*list)[i + 1];
        list->removeLast();
    }
    model->finishEditing(removes);
    if (!removes)
        return;
    buildMenu();
    checkButtons();
}

void FormUserMenu::chooseAll()
{
    Model::startEditing();
    list->clear();
    // Starts at 1, leaving out the first option, and stops at the first append that fails, so a
    // limited list is filled as far as it goes.
    for (int k = 1; k < optionCount; ++k)
        if (list->append(optionCodes[k]) != 0)
            break;
    model->finishEditing(true);
    buildMenu();
    checkButtons();
}

bool FormUserMenu::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        moveFocused(1);
        return true;
    case KEY_2:
        moveFocused(-1);
        return true;
    case KEY_3:
        addEntry();
        return true;
    case KEY_4:
        deleteFocused();
        return true;
    case KEY_5:
        chooseAll();
        return true;
    case KEY_ESC:
        removeForm();
        return true;
    // Arrow keys the base form did not use are consumed here instead of being reported as
    // unhandled.
    case KEY_UP:
    case KEY_DOWN:
        return true;
    default:
        return false;
    }
}
