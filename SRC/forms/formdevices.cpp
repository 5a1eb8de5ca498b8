/*
 * Shows the link's devices as a focusable tree and acts on the focused one. buildMenu copies the
 * live list into `devices` and builds the rows and rowTable from that copy, so row index, table
 * entry and device id match until the next build. The timer compares the live list with the copy:
 * a difference rebuilds the page, otherwise the icons alone are refreshed. Key actions find their
 * device through focusedDevice and reach the live list between startEditing and finishEditing.
 */
#include "forms/formdevices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/formpassword.h"
#include "forms/formpowerswitchsetting.h"
#include "gui/formmanager.h"
#include "gui/formselectbox.h"
#include "gui/image.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "lua/formluaapp.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "telemetry/devicesettings.h"
#include "telemetry/formdeviceedit.h"
#include "telemetry/formfiletransferdialog.h"
#include "telemetry/forminputdevicebox.h"

namespace {

// Ids the host's serial simulation answers; the explorer binds the model to them.
constexpr uint32_t PLACEHOLDER_RX1 = 0x11111111;
constexpr uint32_t PLACEHOLDER_RX2 = 0xFF00FF00;
constexpr uint32_t PLACEHOLDER_RX900 = 0x99009900;
constexpr uint32_t SIMULATED_IDS = 65535;  // a simulated id is below this, never 0
constexpr int DRAWS = 1000;                // draws before the first free id is taken
constexpr int PICKER_NAME_CHARS = 16;
const char* const APP_EXTENSIONS[] = {".lua", ".lc", ".lc2"};

uint32_t defaultRandom()
{
    return uint32_t(std::rand());
}

bool nonEmptyFile(const char* path)
{
    // Only an answer of 1 with a size above zero counts, so open() passes over an empty file like
    // an absent one and tries the next path.
    FileFolder info;
    return fileInfo(path, &info) == 1 && info.size > 0;
}

// Every device gets a row; ">>" marks one that can be configured.
Row* deviceRow(const Device& d, uint8_t depth, Buttonbox** icon)
{
    // open() applies the same protocol test, so Enter does nothing on a row marked "N/A".
    const bool configurable = d.protocol != 0;
    return DeviceRows::makeRow(d, depth, true, configurable ? ">>" : "N/A", configurable ? 0 : 1,
                               TEXT_PADDING, icon);
}

void failure()
{
    Form::setStatusMessage(Locale::get(MSG_UNABLE_TO_OPEN_CONFIG), FormDevices::STATUS_SECONDS);
}

}  // namespace

uint32_t (*FormDevices::randomSource)() = defaultRandom;

FormDevices::FormDevices() : model(&config.model)
{
    // Same order as KEY_1 to KEY_5 in buttonClicked; change both together.
    setSoftKeys({iconKey(Images::Add), iconKey(Images::Browser), iconKey(Images::Refresh),
                 iconKey(isTBXX() ? Images::CmdLinkTB : Images::CmdLinkTA), textKey(MSG_OK)});
    setTitle(Locale::get(MSG_DEVICE_EXPLORER));
    helpPage = HELP_PAGE;
    // Bind the model to the receivers the host's simulation answers: a model edit like any other.
    Model::startEditing();
    model->receiverId1 = PLACEHOLDER_RX1;
    model->receiverId2 = PLACEHOLDER_RX2;
    model->rxId900 = PLACEHOLDER_RX900;
    DeviceStruct* link = model->getDeviceStruct();
    // Only an empty list is reset; one with entries goes to setBasicDevices as it is.
    if (link->devices.count == 0)
        model->resetDevices();
    model->setBasicDevices();
    model->finishEditing(true);
    if (config.isLocked()) {
        // The lock is read a second time after the password form: if it still holds, the page
        // removes itself.
        FormManager::instance()->addForm(new FormPassword(false), true);
        if (config.isLocked())
            removeForm();
    }
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    buildMenu();
    checkButtons();
}

FormDevices::~FormDevices()
{
    enableLuaLoad(0);
}

void FormDevices::buildMenu()
{
    // Read before the components are cleared, so that the same row can take the focus again; on a
    // first build, or when setFocus refuses the old index, row 0 gets it.
    const int remembered = focusedIndex;
    clearComponents();
    DeviceRows::copyList(model, devices);
    rowTable.clear();
    listDevices(0, 0);
    LinkSmall* rellix = DeviceRows::arrowLink(*Locale::get(MSG_RELLIX), 0);
    rellix->onChange(this, &FormDevices::selectedIndexChanged);
    // Must stay the last component: isDeviceIndex and focusedDevice take index componentCount() -
    // 1 for the row that is no device.
    addComponent(rellix);
    if (componentCount() > 0 && (remembered < 0 || !setFocus(true, remembered)))
        setFocus(true, 0);
}

void FormDevices::listDevices(uint32_t parentId, uint8_t depth)
{
    DeviceRows::listTree(this, devices, rowTable, parentId, depth, deviceRow);
}

bool FormDevices::isDeviceIndex(int index)
{
    // With three devices and the Rellix row there are four components: indexes 0 to 2 pass, 3 does
    // not.
    return index >= 0 && index < componentCount() - 1;
}

const Device* FormDevices::focusedDevice() const
{
    // Null without a focus, on the Rellix row, or beyond the table. Use the result only until the
    // next buildMenu, which refills `devices`.
    const int row = focusedIndex;
    if (row < 0 || row >= int(rowTable.count) || row >= componentCount() - 1)
        return nullptr;
    return DeviceRows::find(devices, rowTable.data[row].id);
}

void FormDevices::checkButtons()
{
    const Device* d = focusedDevice();
    const bool transfer = d && (d->features & FILE_TRANSFER);
    // This sets the key's look only; openFileTransfer tests the feature bit again before it acts.
    softKey(F2).type = transfer ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormDevices::selectedIndexChanged(FormComponent*)
{
    FormManager::instance()->addForm(new FormPowerSwitchSetting(), true);
}

// A different count, an id gone or new, or a changed hardware code: the rows are built again.
bool FormDevices::listChanged()
{
    // Reads the live list, so the caller must have called startEditing.
    const Vector<Device>& live = model->getDeviceStruct()->devices;
    if (live.count != devices.count)
        return true;
    // With equal counts, an exchanged device still shows up: copy 5 and 7 against live 5 and 9
    // finds no 9 and answers true. Entries with id 0 are passed over.
    for (unsigned i = 0; i < live.count; i++) {
        const Device* mine = DeviceRows::find(devices, live.data[i].id);
        if (live.data[i].id != 0 && (!mine || mine->hw != live.data[i].hw))
            return true;
    }
    return false;
}

bool FormDevices::timerCallback()
{
    Model::startEditing();
    const bool changed = listChanged();
    if (!changed)
        DeviceRows::refreshIcons(model->getDeviceStruct(), rowTable);
    model->finishEditing(false);
    // The rebuild waits until finishEditing has ended the access, as it does in addSimulated and
    // resetList.
    if (changed)
        buildMenu();
    checkButtons();
    return true;
}

bool FormDevices::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_ENTER:
        open();
        return true;
    case KEY_1:
        addSimulated();
        return true;
    case KEY_2:
        openFileTransfer();
        return true;
    case KEY_3:
        resetList();
        return true;
    case KEY_4:
        FormManager::instance()->addForm(new FormInputDevicebox(nullptr), true);
        return true;
    case KEY_5:
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}

// A description beats a device app; only a name that can stand in a path reaches either.
void FormDevices::open()
{
    const Device* row = focusedDevice();
    if (!row)
        return;
    const uint32_t id = row->id;
    Model::startEditing();
    // Looked up again by id, because the row's copy can be older than the live list. The device is
    // copied by value, as it is still used after finishEditing.
    const Device* live = model->getDeviceStruct()->getDeviceById(id);
    Device d = live ? *live : Device();
    model->finishEditing(false);
    // A device that has gone or cannot be configured ends this silently; the failure message is
    // kept for a missing or unusable description or app.
    if (!live || d.protocol == 0)
        return;
    // One zeroed byte more than the field, so the name is terminated even when it fills all of
    // d.name.
    char name[sizeof d.name + 1] = {};
    std::memcpy(name, d.name, sizeof d.name);
    if (!deviceNameUsableInPath(name)) {
        failure();
        return;
    }
    // The fixed text takes 14 characters, which leaves room for a name of 33 and the terminator;
    // snprintf cuts off anything longer.
    char path[48];
    std::snprintf(path, sizeof path, "./Devices/%s.jsn", name);
    if (nonEmptyFile(path)) {
        FormManager::instance()->addForm(new FormDeviceEdit(model, model->getDeviceStruct(), id), true);
        return;
    }
    // The first non-empty file in the order .lua, .lc, .lc2 is final: if it fails to load, the
    // later ones are not tried.
    for (const char* extension : APP_EXTENSIONS) {
        std::snprintf(path, sizeof path, "./Apps/%s%s", name, extension);
        if (nonEmptyFile(path)) {
            openApp(path, id);
            return;
        }
    }
    failure();
}

// Loads the app (which becomes one of the model's apps) and opens its first form.
void FormDevices::openApp(const char* path, uint32_t deviceId)
{
    uint32_t appId = 0;
    const int result = Lua::loadSingleFile(path, &appId, 3);
    if (result != 0 || !Lua::getAppById(appId)) {
        failure();
        return;
    }
    Model::startEditing();
    bool listed = false;
    // The stored id is signed, so it is cast back for the comparison; an id such as 0x80000001 is
    // stored as a negative number and still matches. The search keeps an app opened twice from
    // being listed twice.
    for (unsigned i = 0; i < model->lua.count; i++)
        listed = listed || uint32_t(model->lua.data[i].appID) == appId;
    if (!listed) {
        LuaAppCfg entry;
        entry.appID = int32_t(appId);
        model->lua.append(entry);
    }
    model->finishEditing(true);
    const Lua::AppData* app = Lua::getAppById(appId);
    // By now the app is already in the model's list, and it stays there even if it has no first
    // form to open.
    if (!app || app->forms[0].index == 0) {
        failure();
        return;
    }
    const String title(app->forms[0].label);
    FormManager::instance()->addForm(new FormLuaApp(appId, 1, title, deviceId), true);
}

uint32_t FormDevices::simulatedId()
{
    for (int i = 0; i < DRAWS; i++) {
        // The remainder lies in 0..65534: a draw of 65536 gives 1, while 65535 gives 0 and is
        // drawn again, as is an id already in the copied list.
        const uint32_t id = randomSource() % SIMULATED_IDS;
        if (id != 0 && !DeviceRows::find(devices, id))
            return id;
    }
    // Ends the search even when the source keeps repeating one value; 0 comes back only if every
    // id from 1 to 65534 is taken.
    for (uint32_t id = 1; id < SIMULATED_IDS; id++)
        if (!DeviceRows::find(devices, id))
            return id;
    return 0;
}

void FormDevices::addSimulated()
{
    DeviceSettings settings;
    Vector<DeviceDesc> rows;
    const int code = settings.getDeviceDatabase(rows);
    if (code != 0) {
        setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + code)), STATUS_SECONDS);
        return;
    }
    Vector<String> lines;
    Vector<String*> options;
    for (unsigned i = 0; i < rows.count; i++) {
        String line(rows.data[i].name);
        line.paddingTo(PICKER_NAME_CHARS, false, ' ');
        char hw[32];
        std::snprintf(hw, sizeof hw, "0x%04X %s", unsigned(rows.data[i].hw), rows.data[i].file);
        line.append(hw);
        lines.append(line);
    }
    // The pointers are taken in a loop of their own, once `lines` is complete, so no later append
    // can move the strings they point to.
    for (unsigned i = 0; i < lines.count; i++)
        options.append(&lines.data[i]);
    Selectbox box(options.data, int(options.count), Font::getFont(0), false);
    // Nothing is preselected, so an index that is still negative after the picker means no choice.
    box.setIndex(-1);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormSelectbox(&box), true);
    const int chosen = box.index;
    const Device* parent = focusedDevice();
    if (manager->returnValue == 0 || chosen < 0 || chosen >= int(rows.count) || !parent)
        return;
    uint8_t highest = 0;
    // The new device goes one above the highest port in use, and gaps are not filled: children on
    // ports 1 and 3 give port 4, which a parent with cntExt 3 refuses.
    for (unsigned i = 0; i < devices.count; i++) {
        const Device& d = devices.data[i];
        if (d.id != 0 && d.parent == parent->id && d.port > highest)
            highest = d.port;
    }
    // Calculated as unsigned, so a highest port of 255 gives 256 and does not wrap to 0.
    const unsigned port = highest + 1u;
    if (parent->cntExt < port) {
        setStatusMessage(&MsgNoPorts, STATUS_SECONDS);
        return;
    }
    const DeviceDesc& row = rows.data[chosen];
    const uint32_t parentId = parent->id;
    const uint32_t id = simulatedId();
    Model::startEditing();
    model->getDeviceStruct()->addDevice(id, 0, row.hw, parentId, uint8_t(port), row.protocol, 0,
                                        row.name.text, SIMULATED_VERSION, SIMULATED_VERSION, 0);
    model->finishEditing(false);
    buildMenu();
}

void FormDevices::openFileTransfer()
{
    const Device* d = focusedDevice();
    if (!d || !(d->features & FILE_TRANSFER))
        return;
    FormManager::instance()->addForm(new FormFileTransferDialog(model, model->getDeviceStruct(), d->id),
                                     true);
}

void FormDevices::resetList()
{
    Model::startEditing();
    model->resetDevices();
    model->finishEditing(false);
    buildMenu();
}
