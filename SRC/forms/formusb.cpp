/*
 * Takes the transmitter offline while the screen is open, waits for a USB cable to come and go,
 * then acts on files left on the card. The constructor notes the online state before switching it
 * off, and the destructor puts it back. The timer tick drives the normal course: connectedOnce
 * latches on the first sight of a cable, and its loss leads to checkUpdate and then removal of the
 * form. F1 or Esc takes the same check without a cable. The joystick panel is the form's own
 * component list, hidden until F2.
 */
#include "forms/formusb.h"

#include "forms/formpassword.h"
#include "gui/fontfile.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"

namespace {

constexpr int INVITATION_Y = 40;
constexpr int CANCEL_Y = 80;
constexpr int FOLDER_Y = 130;
constexpr int FOLDER_RIGHT = 22;
constexpr int PANEL_WIDTH = 400;
constexpr short NOTICE_MS = 10000;
constexpr int FAILURE_SECONDS = 3;

constexpr const char* BACKUP_FILE = "./Backup.jsn";
constexpr const char* BACKUP_KEPT = "./Backup.jsn.bak";

void centred(DisplayAdapter* adapter, LocaleMessages id, int font, int y)
{
    const Font_Enum f = Font::getFont(font);
    const char* text = Locale::get(id)->text;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + (adapter->getWidth() - Font::getTextWidth(f, text)) / 2, o.y + y, text, f);
}

// Adds the dialog modally and reads returnValue straight afterwards, so the value belongs to this
// dialog and not to a later form. checkUpdate treats 1 as consent.
int askAndWait(FormYesNo* dialog)
{
    FormManager* manager = FormManager::instance();
    manager->addForm(dialog, true);
    return int(manager->returnValue);
}

}  // namespace

// wasOnline is taken in the initialiser, before the body can call setOnline(false). Taken later it
// would read offline, and the destructor would leave the transmitter off the air.
FormUsb::FormUsb() : wasOnline(config.isOnline() ? 1 : 0)
{
    disableLuaBackup();
    setSoftKeys({textKey(MSG_ESC), iconKey(Images::Options)});
    setTitle(Locale::get(MSG_USB));
    frameStyle = STYLE_ROUNDED;
    borderColor = GetColor(COLOR_FOCUS);
    fillColor = GetColor(COLOR_PANEL);
    buildMenu();
    setVisible(false);
    powerFormDisabled = 1;

    if (config.isLocked()) {
        FormManager::instance()->addForm(new FormPassword(false), true);
        disableLuaBackup();
    }
    // The lock is tested again because the password form may have been left without unlocking. In
    // that case the form goes before telemetry or transmission is touched, and the destructor
    // writes back the state that still holds.
    if (config.isLocked()) {
        removeForm();
        return;
    }
    config.model.stopTelemetry();
    config.setOnline(false);
}

// Undoes the constructor on every way out, including a refused password: online state, Lua loading
// and the power form.
FormUsb::~FormUsb()
{
    config.setOnline(wasOnline != 0);
    if (joystickStarted)
        usbDisable();
    enableLuaLoad(2);
    powerFormDisabled = 0;
}

// Runs in the constructor and again each time the panel opens, so the old rows are cleared first
// and the box starts from the current config.joyMode. joystickBox must be reassigned here, since
// selectedIndexChanged compares the sender with it.
void FormUsb::buildMenu()
{
    clearComponents();
    addComponent(new Label(Locale::get(MSG_ADVANCED_PROPERTIES)->text, false, 0, Font::getFont(1)));
    Row* row = new Row();
    Label* caption
        = new Label(Locale::get(MSG_JOYSTICK_MODE)->text, false, CAPTION_PADDING, Font::getFont(0));
    caption->focusFlags |= FOCUS_STRETCH;
    row->addComponent(caption);
    joystickBox = new Selectbox(JoystickModes, 2, Font::getFont(0), true);
    joystickBox->picker = 1;
    joystickBox->setIndex(config.joyMode);
    joystickBox->onChange(this, &FormUsb::selectedIndexChanged);
    row->addComponent(joystickBox);
    addComponent(row);
    setFocus();
    focusNext();  // the joystick mode row, so the rotary keys work at once
}

void FormUsb::selectedIndexChanged(FormComponent* sender)
{
    // A negative index means no choice; cast to uint8_t, -1 would be stored as mode 255.
    if (sender == joystickBox && joystickBox->index >= 0)
        config.setJoyMode(uint8_t(joystickBox->index));
}

void FormUsb::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    setColor(adapter, COLOR_TEXT);
    if (!USB_Connected.load())
        centred(adapter, MSG_CONNECT_USB_CABLE, 1, INVITATION_Y);
    centred(adapter, MSG_CANCEL_WITH_ESCAPE, 0, CANCEL_Y);
    const Image& folder = Images::Folder;
    adapter->drawBitmap(Images::FolderData, adapter->getWidth() - FOLDER_RIGHT, FOLDER_Y, folder.width,
                        folder.height, uint8_t(255), folder.bpp);
    if (!isVisible())
        return;
    // The panel gets an adapter of its own, as high as its rows plus padding above and below,
    // centred and flush with the bottom edge. On an adapter 480 wide it starts at (480 - 400) / 2
    // = 40.
    const int panelHeight = componentHeight() + 2 * padding;
    DisplayAdapter panel(adapter);
    panel.setDimensions((adapter->getWidth() - PANEL_WIDTH) / 2, adapter->getHeight() - panelHeight,
                        PANEL_WIDTH, panelHeight);
    Form::printForm(&panel);
}

// Without a cable there are two cases, told apart by connectedOnce: still waiting for the first
// connection, where nothing happens, or just unplugged, where the files are checked and the form
// closes.
bool FormUsb::timerCallback()
{
    if (USB_Connected.load()) {
        ++connectedTicks;
        connectedOnce = 1;
        return false;
    }
    joystickStarted = 0;
    if (!connectedOnce)
        return false;
    checkUpdate();
    removeForm();
    return true;
}

void FormUsb::usbDisable()
{
    USB_HIDStarted.store(0);
    joystickStarted = 0;
}

// An update file takes precedence: once one is found the function returns whatever the answer, so
// a backup lying beside it stays untouched. The third update file counts on the 14-channel
// variants alone.
void FormUsb::checkUpdate()
{
    if (joystickStarted)
        usbDisable();
    const bool channels14 = isTB14() || isTA14() || isTB14_G2() || isTA14_G2();
    if (isUpdateFile1() || isUpdateFile2() || (channels14 && isUpdateFileTB14())) {
        if (askAndWait(new FormYesNo(Locale::get(MSG_RESTART_AND_UPDATE), nullptr, nullptr, 0, false, 0))
            == 1)
            saveAllAndTurnOff();
        return;
    }
    if (!isBackupFile())
        return;
    // The computer left a backup for the next start; it is kept aside (an older one replaced), not
    // thrown away, and the restart follows only once it is out of the way.
    const int moved = moveFile(BACKUP_FILE, BACKUP_KEPT);
    if (moved != 0) {
        setStatusMessage(Locale::get(resultMessage(ResultCode(moved))), FAILURE_SECONDS);
        return;
    }
    // The answer is ignored, as this is a notice and the shutdown follows in any case.
    askAndWait(new FormYesNo(Locale::get(MSG_SHUTTING_DOWN), Locale::get(MSG_RESTART_REQUIRED), nullptr,
                             NOTICE_MS, true, 0));
    // Nothing here restores the backup at the restart, so what is unsaved is saved first.
    saveAllAndTurnOff();
}

void FormUsb::showPanel(bool shown)
{
    setVisible(shown);
    softKey(F2).type = shown ? SOFTKEY_ICON_EDIT : SOFTKEY_ICON_ALT;
    if (shown)
        buildMenu();
}

bool FormUsb::buttonClicked(ButtonCode code, int repeat)
{
    // The hidden panel's widgets take no keys.
    if (isVisible() && Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        if (isVisible()) {
            showPanel(false);
            return true;
        }
        checkUpdate();
        // Files the computer changed are read again: fonts and the language.
        FontFile::m_loadError = 0;
        FontFile::m_fontsLoaded = 0;
        config.reloadLanguage();
        removeForm();
        return true;
    case KEY_2:
        showPanel(!isVisible());
        return true;
    default:
        return false;
    }
}
