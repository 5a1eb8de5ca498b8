// The user applications list.

#include "lua/formluasettings.h"

#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "lua/formluaapp.h"
#include "lua/formluadebug.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 86;
constexpr int STATUS_SECONDS = 3;
// Index of the status label within a row as buildMenu() fills it: number 0, name 1, version 2,
// status 3. The timer finds the label by this index, so a change of columns must change it too.
constexpr int STATUS_COLUMN = 3;
constexpr short NUMBER_WIDTH = 38;
constexpr short VERSION_HEADER_WIDTH = 106;
constexpr short STATUS_WIDTH = 110;

Font_Enum uiFont(uint8_t index)
{
    return Font::getFont(index);
}

// The name column takes what the other columns leave, so the versions line up at the status.
Label* stretched(Label* label)
{
    label->focusFlags |= Label::FOCUS_STRETCH;
    return label;
}

// "<peak>%, <status>" as the status column shows it.
String statusText(const Lua::AppData& app)
{
    String s;
    // A running application with a peak of 37 reads "37%, " followed by the localized OK text.
    s.int2string(app.cpuPeak, 0, 0, '.', false);
    s.append("%, ");
    switch (app.status) {
    case Lua::APP_RUNNING:
        s.append(Locale::get(MSG_OK)->text);
        break;
    case Lua::APP_NOT_LOADED:
        s.append("...");
        break;
    case Lua::APP_KILLED:
        s.append("Killed");
        break;
    default:
        s.append("Error");
        break;
    }
    return s;
}

// The model's list position of an application, -1 when it is not listed.
int listPosition(uint32_t appId)
{
    const LuaAppList& apps = config.model.lua;
    // The list stores ids as signed 32-bit values while the engine uses unsigned ones, hence the
    // cast before comparing.
    for (unsigned i = 0; i < apps.count; i++)
        if (uint32_t(apps.data[i].appID) == appId)
            return int(i);
    return -1;
}

// Deletes entry `i`, which must be a valid index, and closes the gap by moving the later entries
// down one place.
void removeListEntry(LuaAppList& apps, int i)
{
    Lua::DynamicParam::destroyList(apps.data[i].params);
    for (unsigned j = unsigned(i); j + 1 < apps.count; j++)
        apps.data[j] = apps.data[j + 1];
    // After the move the last slot may still point to the parameters now held one place lower, or
    // to the list just freed if `i` was the last entry. Clearing it leaves no second owner when
    // the slot is removed.
    apps.data[apps.count - 1].params = nullptr;
    apps.removeLast();
}

}  // namespace

FormLuaSettings::FormLuaSettings() : changed(0), list(nullptr)
{
    setSoftKeys({iconKey(Images::CmdLinkTA), iconKey(Images::Refresh), iconKey(Images::Add),
                 iconKey(Images::Delete), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_USER_APPLICATIONS));
    addHeader();
    // Made before buildMenu(), which reads the frame's focus and fills it. The header row stays
    // outside this frame, so rebuilding the list does not touch it.
    list = new Frame(-1, 5, true, false);
    addComponent(list);
    scrollable = 0;
    padding = 0;
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    buildMenu();
    checkButtons();
}

FormLuaSettings::~FormLuaSettings()
{
}

void FormLuaSettings::addHeader()
{
    Row* row = new Row();
    row->padding = uint8_t(row->padding + 5);
    row->disableFocus(true);
    const Font_Enum bold = uiFont(UI_FONT_BOLD);
    row->addComponent(stretched(new Label(Locale::get(MSG_APPLICATION)->text, false, 10, bold)), -1);
    row->addComponent(new Label(Locale::get(MSG_VERSION)->text, true, 5, bold), VERSION_HEADER_WIDTH);
    row->addComponent(new Label(Locale::get(MSG_STATUS)->text, true, 5, bold), STATUS_WIDTH);
    addComponent(row);
}

// Row p shows application p, as the loop stops at the first null from getApp(). The timer,
// deleteApp() and openForm() rely on this match to get from a row to its application.
void FormLuaSettings::buildMenu()
{
    const int focused = list->focusedIndex;
    list->clearComponents();
    const Font_Enum regular = uiFont(UI_FONT_REGULAR);
    for (int p = 0; const Lua::AppData* app = Lua::getApp(p); p++) {
        Row* row = new Row();
        String number;
        number.int2string(p + 1, 0, 0, '.', false);
        row->addComponent(new Label(number.text, true, 3, uiFont(UI_FONT_BOLD)), NUMBER_WIDTH);
        row->addComponent(stretched(new Label(app->name[0] ? app->name : "?? N/A ??", false, 10, regular)),
                          -1);
        row->addComponent(new Label(app->version[0] ? app->version : "N/A", true, 10, regular), -1);
        row->addComponent(new Label(statusText(*app).text, true, 5, regular), STATUS_WIDTH);
        list->addComponent(row);
    }
    const int count = list->componentCount();
    if (count == 0)
        return;
    // Keeps the focus within the new list: after the last of three rows is deleted, position 2
    // becomes 1, and a position of -1 becomes 0.
    const int want = focused >= count ? count - 1 : focused < 0 ? 0 : focused;
    Lua::focusNearest(list, want);
}

void FormLuaSettings::checkButtons()
{
    // An application in the last slot means the list is full, so Add is greyed. Delete works the
    // other way round and needs an application in slot 0.
    softKey(F3).type = Lua::getApp(Lua::MAX_APPS - 1) ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    softKey(F4).type = Lua::getApp(0) ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

int16_t FormLuaSettings::getTimeout()
{
    return TIMER_PERIOD;
}

// Rewrites the status texts in place instead of rebuilding the rows, which leaves the focus alone.
// The null check covers an application that has no row yet.
bool FormLuaSettings::timerCallback()
{
    for (int p = 0; const Lua::AppData* app = Lua::getApp(p); p++) {
        FormComponent* row = list->getComponent(p);
        auto* status = row ? static_cast<Label*>(row->getComponent(STATUS_COLUMN)) : nullptr;
        if (status)
            status->text.assign(statusText(*app));
    }
    return false;
}

void FormLuaSettings::reload()
{
    Lua::reloadModelApps();
    buildMenu();
    checkButtons();
}

void FormLuaSettings::addApp()
{
    if (Lua::getApp(Lua::MAX_APPS - 1))
        return;
    String path("./Apps");
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormSelectFile(&path, "lua,lc,lc2", false, true, false, false), true);
    // Ends here when the file dialog was left without a choice.
    if (manager->returnValue == 0 || path.length == 0)
        return;
    uint32_t id = 0;
    const int r = Lua::loadSingleFile(path.text, &id, 0);
    if (r != 0) {
        // A non-zero load result is an offset into the block of result messages; the model has not
        // been touched at this point.
        setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + r)), STATUS_SECONDS);
        return;
    }
    if (id == 0)
        return;
    Model::startEditing();
    LuaAppList& apps = config.model.lua;
    // An application already in the model is not entered twice, but the reload below still
    // happens.
    if (listPosition(id) < 0) {
        LuaAppCfg entry;
        entry.appID = int32_t(id);
        apps.append(entry);
    }
    config.model.finishEditing(true);
    // The reload loads from the model's list, so the new entry has to be in it first.
    reload();
    changed = 1;
}

void FormLuaSettings::deleteApp()
{
    const Lua::AppData* app = Lua::getApp(list->focusedIndex);
    if (list->focusedIndex < 0 || !app)
        return;
    // The id is copied because the steps after the question search the model by id, not by list
    // row.
    const uint32_t id = app->appID;
    if (!Lua::confirm(MSG_REALLY_DELETE))
        return;
    Model::startEditing();
    const int at = listPosition(id);
    if (at >= 0)
        removeListEntry(config.model.lua, at);
    // Controls assigned to the deleted application are cleared in the same edit, so none keeps an
    // id that is no longer listed.
    for (LuaControl& c : config.model.luaCtrl)
        if (c.appId == id)
            c.clear();
    config.model.finishEditing(true);
    reload();
    changed = 1;
}

void FormLuaSettings::openForm()
{
    const int p = list->focusedIndex;
    const Lua::AppData* app = p >= 0 ? Lua::getApp(p) : nullptr;
    // An index of 0 in the first form slot means the application has no form to open.
    if (!app || app->forms[0].index == 0)
        return;
    const String title(app->forms[0].label);
    FormManager::instance()->addForm(new FormLuaApp(app->appID, 1, title, 0), true);
}

bool FormLuaSettings::buttonClicked(ButtonCode code, int repeat)
{
    // The focused widgets see the key first, so Enter opens the application's form only when they
    // leave it unused.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        FormManager::instance()->addForm(new FormLuaDebug(), true);
        return true;
    case KEY_2:
        if (Lua::confirm(MSG_APPLY_CHANGES)) {
            changed = 1;
            Lua::clearTextLines();
            reload();
        }
        return true;
    case KEY_3:
        addApp();
        return true;
    case KEY_4:
        deleteApp();
        return true;
    case KEY_5:
    case KEY_ESC:
        Lua::closeAfterChange(changed);
        return true;
    case KEY_ENTER:
        openForm();
        return true;
    default:
        return false;
    }
}
