/*
 * Runs the main screen: its pages, soft keys, quick-settings menu and the screens opened from it.
 * Each tick of timerCallback polls the model, the switches and the USB state, opens the forms they
 * call for and then recomputes the soft keys with checkButtons, as key handling also does. The
 * quick-settings widgets hold copies of settings: setValues loads them, setConfig writes them
 * back, and updatingWidgets keeps loading from triggering a write. showModal returns after its
 * form has closed, so the lines after it can act on the answer.
 */
#include "forms/formmainpage.h"

#include "audio/formpreflightalarm.h"
#include "forms/formdataanalyzer.h"
#include "forms/formdebugconfig.h"
#include "forms/formmainmenu.h"
#include "forms/formpower.h"
#include "forms/formselectmodel.h"
#include "forms/formtrainer.h"
#include "forms/formtrim.h"
#include "forms/formusb.h"
#include "forms/formvandrel.h"
#include "forms/formwizard.h"
#include "forms/menutables.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/formconvertswitches.h"
#include "platform/firmware_clock.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"

#include <algorithm>

namespace {

constexpr int16_t TIMER_PERIOD = 20;
constexpr uint8_t PREFLIGHT_FIRST_TICKS = 50;  // one second before the alarm list opens
// At 20 ms a tick this is four seconds between two showings while the alarm lasts; the value must
// fit the uint8_t countdown.
constexpr uint8_t PREFLIGHT_REPEAT_TICKS = 200;
constexpr uint8_t AUTOTRIM_REOPEN_TICKS = 49;
constexpr uint32_t REFRESH_START = 15;  // the first drawing takes a radio snapshot
constexpr int STATUS_SECONDS = 3;
constexpr int16_t VOLUME_STEPS = 16;
constexpr int16_t INTENSITY_MAX = 1000;
constexpr int16_t INTENSITY_STEP = 100;
constexpr short VOLUME_LABEL_WIDTH = 20;
constexpr short VOLUME_LABEL_HEIGHT = 18;
constexpr short MENU_SPACER_HEIGHT = 15;

// The terminal keys of VDButtons (active low; FormVandrel::keyByte presses them).
constexpr uint8_t TERMINAL_KEYS = 0xF0;
constexpr uint8_t TERMINAL_KEY_MODE = 0x01;

// The position of a text is the value of the setting, because setConfig casts the box's index to
// LoggingMode. The backlight texts below depend on BacklightMode in the same way.
const LocaleMessages TELEMETRY_MODE_MSGS[3] = {7 /* "Off" */, 46 /* "Rcv On/Log Off" */, 6 /* "On" */};
const LocaleMessages BACKLIGHT_TYPE_MSGS[4]
    = {7 /* "Off" */, 50 /* "10s durat." */, 51 /* "60s durat." */, 52 /* "Always On" */};

// A quick-settings row: the label, then the widgets at their own widths.
Row* settingsRow(LocaleMessages label, std::initializer_list<FormComponent*> widgets)
{
    auto* row = new Row();
    row->addComponent(new Label(Locale::get(label)->text, false, 10, Font::getFont(0)), -1);
    for (FormComponent* w : widgets)
        row->addComponent(w, -1);
    return row;
}

// A bar gauge without a number.
void showAsBar(Intbox32* box)
{
    box->flags = uint16_t((box->flags & ~Intbox32::FLAG_TEXT) | Intbox32::FLAG_BAR);
}

int configuredVolume()
{
    // Switched-off sound counts as volume 0, which also brings up the mute icon, whatever
    // soundVolume holds.
    return config.soundEnabled ? config.soundVolume : 0;
}

bool takesFocus(FormComponent* c)
{
    return c->setFocus();
}

}  // namespace

// updatingWidgets starts at 1 so that setConfig does nothing while the widgets are being created;
// rebuildMenu sets it to 0 at its end.
FormMainPage::FormMainPage()
    : model(&config.model), updatingWidgets(1), terminalKeyMode(0), preflightCountdown(PREFLIGHT_FIRST_TICKS),
      colorProfileBox(nullptr), autoBacklightBox(nullptr), telemetryModeBox(nullptr), muteIcon(nullptr),
      volumeBox(nullptr), volumeSourceLabel(nullptr), backlightTypeBox(nullptr),
      intensityBox(nullptr), telemetryModeTexts{}, backlightTypeTexts{}, batteryStats{},
      refreshTicks(REFRESH_START), currentPage(0), lastPage(0), lapIndex(-1), pageFlags(PAGE_FIRST_TICK),
      autotrimCountdown(0), terminalModule(0), pageSwitchLatch(0), quickMenuShown(0), luaWindow(nullptr),
      luaWindowId(0), logoResult(0)
{
    backgroundImage = 1;
    // Creates the widgets whose pointers start as null. timerCallback and setValues use them
    // without a check, so this must come first.
    rebuildMenu();
}

FormMainPage::~FormMainPage() = default;

int16_t FormMainPage::getTimeout()
{
    return TIMER_PERIOD;
}

// ---- soft keys -----------------------------------------------------------------------------

void FormMainPage::checkButtons()
{
    // The terminal-device box as the page's first tile: its keys are live, and a double box on a
    // two-module model talks to the second module.
    Model::startEditing();
    // A negative index means the page has no first tile, and then no box is found.
    const int first = getDisplayIndex(currentPage, 0, nullptr);
    const TimerTelemList* item = first >= 0 ? displayedItem(first) : nullptr;
    const bool box
        = item && (item->flags & DISPLAYED_KIND_MASK) == DISPLAYED_TILE && item->id == TERMINAL_BOX_TILE;
    // Becomes 2 for a double-size box on a model with MODEL_HF_DOUBLE, otherwise 0.
    // updateTerminalKeys puts the value into the key byte; without a box the last one stays.
    if (box)
        terminalModule = (model->modelFlags & MODEL_HF_DOUBLE) && (item->flags & DISPLAYED_DBL_SIZE) ? 2 : 0;
    model->finishEditing(false);

    if (terminalKeyMode) {
        // If the box is no longer the first tile, the arrow keys lose their active look, but F5
        // still leaves the mode.
        const SoftButtonType kind = box ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
        setSoftKeys({iconKey(Images::ButtonLeft, kind), iconKey(Images::ButtonRight, kind),
                     iconKey(Images::ButtonDown, kind), iconKey(Images::ButtonUp, kind), textKey(MSG_OK)});
        return;
    }

    softKey(F1) = iconKey(Images::Options, quickMenuShown ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
    // lastPage may have dropped, so the page is limited before the arrows are chosen: page 4 with
    // lastPage 2 becomes 2, and F3 then has no further page to offer.
    currentPage = std::min(currentPage, lastPage);
    softKey(F2) = iconKey(Images::ButtonLeft, currentPage <= 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
    softKey(F3) = iconKey(Images::ButtonRight, lastPage <= currentPage ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);

    // State 0 offers the start and state 1 the stop. Any other state shows no key here, though
    // pressing F4 then returns the state to 0.
    if (timerButtonState == 0) {
        softKey(F4) = textKey(225 /* "Start" */);
    } else if (timerButtonState == 1) {
        softKey(F4) = textKey(226 /* "Stop" */);
        pageFlags &= uint8_t(~PAGE_CLEAR_KEY_DOWN);
    } else {
        softKey(F4) = NO_KEY;
    }

    // Starting the timers disarms the graph key, so F5 means "Clear" as long as they run.
    if (timerButtonState == 1)
        pageFlags &= uint8_t(~(PAGE_CLEAR_KEY_DOWN | PAGE_DATA_KEY_ARMED));
    // buttonClicked tests the same flag, so the picture and the action of F5 change together.
    if ((pageFlags & PAGE_DATA_KEY_ARMED) && timerButtonState != 1) {
        softKey(F5) = iconKey(Images::Graph);
    } else {
        pageFlags &= uint8_t(~PAGE_DATA_KEY_ARMED);
        softKey(F5) = textKey(MSG_CLEAR);
    }
}

void FormMainPage::switchButtons()
{
    Model::startEditing();
    const int first = getDisplayIndex(currentPage, 0, nullptr);
    const TimerTelemList* item = first >= 0 ? displayedItem(first) : nullptr;
    const bool box
        = item && (item->flags & DISPLAYED_KIND_MASK) == DISPLAYED_TILE && item->id == TERMINAL_BOX_TILE;
    model->finishEditing(false);

    // Toggles the mode when the box is the first tile and otherwise forces it off, so Esc on
    // another page cannot enter it.
    terminalKeyMode = box && !terminalKeyMode ? 1 : 0;
    if (terminalKeyMode)
        config.startVDButtons();
    else
        config.stopVDButtons();
}

// ---- keys ----------------------------------------------------------------------------------

void FormMainPage::resetLap()
{
    // -1 stands for no lap selected, so the next step up gives lap index 0. Page changes and a
    // flight reset come through here.
    lapIndex = -1;
    pageFlags &= uint8_t(~PAGE_LAP_AVAILABLE);
}

void FormMainPage::closeQuickMenu()
{
    // A locked transmitter keeps the changes in memory only.
    if (!config.isLocked()) {
        // A non-zero result selects its message by offset: result 3 shows message MSG_RESULT_BASE
        // + 3. The menu closes whether or not saving worked.
        const int result = config.save();
        if (result != 0)
            setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + result)), STATUS_SECONDS);
    }
    quickMenuShown = 0;
}

void FormMainPage::resetFlight(int repeat)
{
    // Remembers that F5 is down after a clear. KEY_RELEASED exchanges this flag for
    // PAGE_DATA_KEY_ARMED, so the same press cannot also open the analyser.
    pageFlags |= PAGE_CLEAR_KEY_DOWN;
    config.clearFlight();
    Model::startEditing();
    // The first press passes false, a held key true, which extends the reset to every timer.
    model->clearTimers(repeat > 1);
    model->resetTelemetry();
    model->resetTrimsAutozero();
    model->resetPreflightAlarms();
    // Restarted with the alarms, so a remaining alarm has to last a full second again before its
    // list opens.
    preflightCountdown = PREFLIGHT_FIRST_TICKS;
    model->finishEditing(true);
    setStatusMessage(Locale::get(679 /* "Cleared" */), STATUS_SECONDS);
    resetLap();
    // A held key resets once more with every timer, then waits for its release.
    if (repeat > 1)
        FormManager::instance()->ignoreHeldKey = 1;
}

bool FormMainPage::buttonClicked(ButtonCode code, int repeat)
{
    // The open quick menu gets the key first; what it does not use goes on to the page's own keys.
    if (quickMenuShown && Form::buttonClicked(code, repeat))
        return true;

    if (code & TRIM_KEYS) {
        // The framework has moved the trim already; without a trims tile the key opens the pop-up.
        if (pageFlags & PAGE_TRIMS_SHOWN)
            return false;
        // While the quick menu is open this substitute Enter returns false below and opens
        // nothing.
        code = KEY_ENTER;
    }

    switch (code) {
    case KEY_1:
        // In terminal mode F1 to F4 belong to the device. They are consumed here without a page
        // action, and updateTerminalKeys reads the pressed buttons itself.
        if (terminalKeyMode)
            break;
        if (quickMenuShown) {
            closeQuickMenu();
        } else {
            // Loaded before the menu appears, as settings may have changed since it was last open.
            setValues();
            quickMenuShown = 1;
        }
        break;
    case KEY_2:
        if (!terminalKeyMode) {
            currentPage = int16_t(std::max(currentPage - 1, 0));
            // A selected lap does not carry over to another page.
            resetLap();
        }
        break;
    case KEY_3:
        if (!terminalKeyMode) {
            currentPage = int16_t(std::min<int>(currentPage + 1, lastPage));
            resetLap();
        }
        break;
    case KEY_4:
        if (!terminalKeyMode)
            timerButtonState = timerButtonState == 0 ? 1 : 0;
        break;
    case KEY_5:
        // F5 has three meanings, tested in this order: leave terminal mode, clear the flight, open
        // the analyser. The last one needs repeat 1, so a held key does not open it.
        if (terminalKeyMode)
            switchButtons();
        else if (!(pageFlags & PAGE_DATA_KEY_ARMED))
            resetFlight(repeat);
        else if (repeat == 1)
            showModal(new FormDataAnalyzer(), true);
        break;
    case KEY_ESC:
        TResetMenu();
        if (quickMenuShown) {
            closeQuickMenu();
        } else {
            // Without the quick menu Esc enters or leaves terminal mode. It also disarms the graph
            // key, so F5 goes back to "Clear".
            switchButtons();
            pageFlags &= uint8_t(~(PAGE_DATA_KEY_ARMED | PAGE_CLEAR_KEY_DOWN));
        }
        break;
    case KEY_MENU:
        openMainMenu();
        break;
    case KEY_UP:
        if (!terminalKeyMode) {
            // A step up needs PAGE_LAP_AVAILABLE and a stopped timer. The flag is then cleared, so
            // further presses do nothing until it is set again.
            if (timerButtonState != 1 && (pageFlags & PAGE_LAP_AVAILABLE))
                ++lapIndex;
            pageFlags &= uint8_t(~PAGE_LAP_AVAILABLE);
        }
        break;
    case KEY_DOWN:
        if (!terminalKeyMode) {
            // Steps down as far as -1, which is no lap selected.
            if (timerButtonState != 1 && lapIndex >= 0)
                --lapIndex;
            pageFlags &= uint8_t(~PAGE_LAP_AVAILABLE);
        }
        break;
    case KEY_ENTER:
        if (quickMenuShown)
            return false;
        showModal(new FormTrim(model), false);
        return true;
    case KEY_RELEASED:
        // The second half of the clear: F5 turns into the graph key once it has been let go.
        if (pageFlags & PAGE_CLEAR_KEY_DOWN) {
            pageFlags &= uint8_t(~PAGE_CLEAR_KEY_DOWN);
            pageFlags |= PAGE_DATA_KEY_ARMED;
        }
        break;
    default:
        break;
    }
    checkButtons();
    return true;
}

void FormMainPage::showModal(Form* form, bool ignoreHeld)
{
    FormManager::instance()->addForm(form, ignoreHeld);
    // The screen may have changed a setting the open quick-settings rows show; their next change
    // writes every row back, so they must not keep the old values.
    if (quickMenuShown)
        setValues();
}

bool FormMainPage::controlsOutOfPlace() const
{
    Model::startEditing();
    const bool out = (model->modelFlags & MODEL_PREFLIGHT_VIOLATED) != 0;
    model->finishEditing(false);
    return out;
}

void FormMainPage::resetMainScreen()
{
    pageSwitchLatch = 0;
    refreshTicks = REFRESH_START;
    currentPage = lastPage = 0;
    terminalKeyMode = 0;
    preflightCountdown = PREFLIGHT_FIRST_TICKS;
    lapIndex = -1;
    autotrimCountdown = 0;
    terminalModule = 0;
    // Keeps a pending first tick and drops the other flags, among them the armed graph key and the
    // lap flag.
    pageFlags &= PAGE_FIRST_TICK;
    luaWindow = nullptr;
    luaWindowId = 0;
}

// Reads and clears, in one access, what the model left for the main screen while the menu was open.
void FormMainPage::takeModelRequests(bool* selectModel, bool* newModel, bool* heli, uint32_t* receiverId)
{
    Model::startEditing();
    *selectModel = (model->creationFlags & CREATION_SELECT_MODEL_REQUEST) != 0;
    *newModel = (model->creationFlags & CREATION_WIZARD_CREATED) != 0;
    *heli = model->modelType == MODEL_HELI;
    *receiverId = model->receiverId1;
    // Cleared in the same access that read them, so each request is acted on once.
    model->creationFlags &= uint8_t(~(CREATION_SELECT_MODEL_REQUEST | CREATION_WIZARD_CREATED));
    // A freshly loaded model may have other pages, so the screen starts over at page 0.
    // resetMainScreen touches this form's own fields alone and can run inside the model access.
    if (model->logFlags & LOG_JUST_LOADED) {
        model->logFlags &= uint8_t(~LOG_JUST_LOADED);
        resetMainScreen();
    }
    model->finishEditing(false);
}

void FormMainPage::openMainMenu()
{
    FormManager* manager = FormManager::instance();
    // The virtual buttons pause while the menu is open. The mode is tested again at the end
    // because takeModelRequests may have reset it meanwhile.
    if (terminalKeyMode)
        config.stopVDButtons();
    showModal(new FormMainMenu(), true);
    manager->returnHome = 0;

    // The rows took their texts when they were built, so a new language needs new rows.
    if (locale.languageChanged) {
        rebuildMenu();
        locale.languageChanged = 0;
    }

    bool selectModel = false;
    bool newModel = false;
    bool heli = false;
    uint32_t receiverId = 0;
    takeModelRequests(&selectModel, &newModel, &heli, &receiverId);
    // At most one of these follow-ups opens: a new helicopter goes to the wizard, another new
    // model without a receiver gets the pairing question, and a request to select a model comes
    // last.
    if (newModel && heli) {
        showModal(new FormWizard(), true);
    } else if (newModel && receiverId == 0) {
        showModal(
            new FormYesNo(Locale::get(683 /* "Pair the receiver(s) now?" */), nullptr, nullptr, 0, false, 0),
            true);
        if (manager->returnValue)
            showModal(new FormTrainer(), true);
    } else if (selectModel) {
        showModal(new FormSelectModel(true), true);
    }

    // A connection already there is not asked about.
    pageFlags |= PAGE_USB_SEEN;
    // Runs one tick by hand, so that widgets, page and soft keys match the model directly after
    // the menu closes.
    timerCallback();
    if (!(pageFlags & PAGE_FIRST_TICK) && controlsOutOfPlace())
        showModal(new FormViolated(), true);
    if (terminalKeyMode)
        config.startVDButtons();
    manager->keyConsumed = 1;
}

// ---- timer ---------------------------------------------------------------------------------

void FormMainPage::releaseTerminalKeys()
{
    // The keys are active low, so setting the upper four bits lets them go while the lower bits
    // stay: 0x72 becomes 0xF2. Called before a form opens, so that the device does not see a key
    // held down meanwhile.
    VDButtons.fetch_or(TERMINAL_KEYS);
}

void FormMainPage::updateTerminalKeys()
{
    // In terminal mode the byte carries the module, the mode bit and the pressed keys. Outside it
    // the keys are up and the mode bit is clear, which gives 0xF2 for module 2.
    if (terminalKeyMode)
        VDButtons.store(FormVandrel::keyByte(uint8_t(terminalModule | TERMINAL_KEY_MODE), txReadButtons()));
    else
        VDButtons.store(uint8_t(terminalModule | TERMINAL_KEYS));
}

void FormMainPage::checkAutotrim()
{
    Model::startEditing();
    const bool switchOn = model->autotrimSwitch.isOn();
    const bool trimActivity = model->trimShowCount > 0;
    model->finishEditing(false);

    // With neither cause present the countdown just runs out, so switching off and on quickly does
    // not reopen the form at once.
    if (!switchOn && !trimActivity) {
        if (autotrimCountdown > 0)
            --autotrimCountdown;
        return;
    }
    // Trim activity skips the wait; a switch that is merely still on has to sit it out.
    if (autotrimCountdown > 0 && !trimActivity) {
        --autotrimCountdown;
        return;
    }
    releaseTerminalKeys();
    showModal(new FormTrim(model), false);
    // Set after the form has closed. With the switch left on, 49 ticks count down and the 50th
    // opens the form again, one second later.
    autotrimCountdown = AUTOTRIM_REOPEN_TICKS;
}

void FormMainPage::updateVolumeRow()
{
    const SwitchItem* control = config.getVolumeControl(VOLUME_MAIN);
    const bool bySwitch = control && control->isAssigned();
    const int volume = configuredVolume();
    // A volume set by a control cannot also be set by hand, so the box gives up focus and follows
    // the configured value.
    volumeBox->disableFocus(bySwitch);
    if (bySwitch) {
        volumeBox->setValue(volume, true);
        volumeSourceLabel->text.assign(control->getLabel());
    } else {
        volumeSourceLabel->text.assign("");
    }
    muteIcon->setVisible(volume == 0);
}

void FormMainPage::checkPageSwitches()
{
    Model::startEditing();
    const bool previous = model->menuLeftSwitch.isOn();
    const bool next = model->menuRightSwitch.isOn();
    model->finishEditing(false);

    // The latch records which switch moved the page, -1 for back and 1 for forward, and blocks
    // further moves while that switch is held.
    auto moveTo = [this](int page, int8_t latch) {
        currentPage = int16_t(page);
        pageSwitchLatch = latch;
        resetLap();
    };
    if (pageSwitchLatch == 0) {
        // Back wins if both switches are on. Holding the forward switch on page 0 leads to page 1
        // and stops there.
        if (previous)
            moveTo(std::max(currentPage - 1, 0), -1);
        else if (next)
            moveTo(std::min<int>(currentPage + 1, lastPage), 1);
    } else if (lastPage != 1) {
        // Both switches must be off before the next one counts.
        if (!previous && !next)
            pageSwitchLatch = 0;
    } else {
        // Two pages: each switch selects its page whenever it is on.
        if (previous && currentPage == 1)
            moveTo(0, -1);
        else if (next && currentPage == 0)
            moveTo(1, 1);
    }
}

void FormMainPage::checkPreflightAlarms()
{
    Model::startEditing();
    const bool alarm = config.hasSignal() && model->isPreflightAlarmActive();
    model->finishEditing(false);
    // One tick without an alarm restarts the count, so short alarms do not open the list.
    if (!alarm) {
        preflightCountdown = PREFLIGHT_FIRST_TICKS;
        return;
    }
    // Counts 50 to 0, so the list opens on the 50th tick in a row with an alarm.
    if (--preflightCountdown == 0) {
        showModal(new FormPreflightAlarm(), true);
        preflightCountdown = PREFLIGHT_REPEAT_TICKS;
    }
}

bool FormMainPage::timerCallback()
{
    FormManager* manager = FormManager::instance();
    updateTerminalKeys();
    flightModeIndex = int16_t(model->actualFlightMode);

    if (pageFlags & PAGE_FIRST_TICK) {
        // The check for controls out of place belongs to the first tick; openMainMenu repeats it
        // after the menu.
        pageFlags &= uint8_t(~PAGE_FIRST_TICK);
        manager->returnHome = 0;
        if (controlsOutOfPlace()) {
            releaseTerminalKeys();
            showModal(new FormViolated(), true);
        }
    }

    Model::startEditing();
    const bool selectModel = (model->creationFlags & CREATION_SELECT_MODEL_REQUEST) != 0;
    model->creationFlags &= uint8_t(~CREATION_SELECT_MODEL_REQUEST);
    // Unlike the select request, this flag is not cleared here. As long as it stays set, each tick
    // opens the conversion form again.
    const bool convert = model->transmitterDifferent != 0;
    model->finishEditing(false);
    if (selectModel) {
        manager->returnHome = 0;
        releaseTerminalKeys();
        showModal(new FormSelectModel(true), true);
    }
    if (convert) {
        manager->returnHome = 0;
        releaseTerminalKeys();
        showModal(new FormConvertSwitches(model), true);
    }

    checkAutotrim();

    const bool usb = USB_Connected.load() != 0;
    // Asks once per connection: PAGE_USB_SEEN stays set while the cable is in and is dropped when
    // it goes.
    if (usb && !(pageFlags & PAGE_USB_SEEN)) {
        releaseTerminalKeys();
        showModal(new FormYesNo(Locale::get(434 /* "Connect USB?" */), nullptr, nullptr, 0, false, 0), true);
        if (manager->returnValue)
            showModal(new FormUsb(), true);
    }
    // Uses the state sampled before the question, so a cable pulled during it is noticed on the
    // next tick.
    pageFlags = usb ? uint8_t(pageFlags | PAGE_USB_SEEN) : uint8_t(pageFlags & ~PAGE_USB_SEEN);

    // The volume row is refreshed from the settings here, which must not come back through
    // setConfig as a user's change.
    updatingWidgets = 1;
    updateVolumeRow();
    checkPageSwitches();
    checkPreflightAlarms();
    updatingWidgets = 0;
    // Follows the page switches, so the arrow keys already match a page changed in this tick.
    checkButtons();
    ++refreshTicks;
    Lua::checkLuaImmediateForm();
    return false;
}

// ---- quick-settings menu -------------------------------------------------------------------

void FormMainPage::rebuildMenu()
{
    const int focused = focusedIndex;
    updatingWidgets = 1;
    frameStyle = STYLE_ROUNDED | STYLE_BORDER_ROLE | STYLE_FILL_ROLE;
    borderColor = COLOR_FOCUS;
    fillColor = COLOR_PANEL;
    // The widget pointers refer to the old rows from here on and are replaced one by one below,
    // before setValues uses them.
    clearComponents();

    const Font_Enum font = Font::getFont(0);
    if (config.debugMode)
        addComponent(
            new Link("Debug form", FormDebugConfig::instance, nullptr));  // a service row, not translated

    // The profile list is filled when a profile is first chosen.
    if (!THEME.loaded)
        SetColorProfile(config.colorProfile);
    const char* const* profileNames = nullptr;
    const int profiles = GetColorProfileNames(&profileNames);
    colorProfileBox = new Selectbox(profileNames, profiles, font, true);
    addComponent(settingsRow(619 /* "Color profile" */, {colorProfileBox}));

    for (int i = 0; i < 3; ++i)
        telemetryModeTexts[i] = Locale::get(TELEMETRY_MODE_MSGS[i]);
    telemetryModeBox = new Selectbox(telemetryModeTexts, 3, font, true);
    addComponent(settingsRow(45 /* "Telemetry" */, {telemetryModeBox}));

    muteIcon = new Buttonbox(nullptr, &Images::ReproOff, font);
    muteIcon->setDimensions(Images::ReproOff.width, Images::ReproOff.height, 0);
    muteIcon->disableFocus(true);
    muteIcon->setVisible(false);
    volumeSourceLabel = new Label("", true, 2, Font::getFont(3));
    volumeSourceLabel->setDimensions(VOLUME_LABEL_WIDTH, VOLUME_LABEL_HEIGHT, 2);
    volumeBox = new Intbox32(0, VOLUME_STEPS, 10, 1, 0, nullptr, font);
    showAsBar(volumeBox);
    addComponent(settingsRow(MSG_VOLUME, {muteIcon, volumeSourceLabel, volumeBox}));
    addComponent(new Spacer(0, MENU_SPACER_HEIGHT));

    for (int i = 0; i < 4; ++i)
        backlightTypeTexts[i] = Locale::get(BACKLIGHT_TYPE_MSGS[i]);
    backlightTypeBox = new Selectbox(backlightTypeTexts, 4, font, true);
    addComponent(settingsRow(48 /* "Backlight type" */, {backlightTypeBox}));

    autoBacklightBox = new Buttonbox(nullptr, &Images::RejectSmall, font);
    addComponent(settingsRow(621 /* "Automatic backlight" */, {autoBacklightBox}));

    intensityBox = new Intbox32(0, INTENSITY_MAX, INTENSITY_MAX, INTENSITY_STEP, 0, nullptr, font);
    showAsBar(intensityBox);
    addComponent(settingsRow(49 /* "Intensity" */, {intensityBox}));

    // The widgets share one handler because setConfig reads them as a group, whichever of them
    // changed.
    for (FormComponent* w :
         {static_cast<FormComponent*>(colorProfileBox), static_cast<FormComponent*>(telemetryModeBox),
          static_cast<FormComponent*>(volumeBox), static_cast<FormComponent*>(backlightTypeBox),
          static_cast<FormComponent*>(autoBacklightBox), static_cast<FormComponent*>(intensityBox)}) {
        w->onChange(this, &FormMainPage::setConfig);
    }

    // The handlers are already attached, so the values must be loaded while updatingWidgets is
    // still 1.
    setValues();
    checkButtons();
    updatingWidgets = 0;
    if (focused >= 0)
        selectWhere(focused, 0, takesFocus);
}

void FormMainPage::setValues()
{
    // Restores the earlier state instead of 0, so a call from rebuildMenu or from within a tick
    // does not lift the block too early.
    const uint8_t before = updatingWidgets;
    updatingWidgets = 1;
    // A profile id that is not in the list gives a negative index and shows as the first profile.
    colorProfileBox->setIndex(std::max(GetColorIndexOf(model->colorP2), 0));
    const bool autoBacklight = config.getBacklightAuto();
    autoBacklightBox->image = autoBacklight ? &Images::ConfirmSmall : &Images::RejectSmall;
    // Automatic backlight takes the intensity out of the user's hands.
    intensityBox->disableFocus(autoBacklight);
    telemetryModeBox->setIndex(config.loggingStatus);
    const int volume = configuredVolume();
    volumeBox->setValue(volume, true);
    muteIcon->setVisible(volume == 0);
    backlightTypeBox->setIndex(config.backlightMode);
    intensityBox->setValue(config.backlightIntensity, true);
    updatingWidgets = before;
}

void FormMainPage::setConfig(FormComponent*)
{
    if (updatingWidgets)
        return;
    const ColorProfile* profile = GetColorProfile(colorProfileBox->index);
    // Without a profile at that index, id 0 is stored.
    const uint8_t id = profile ? uint8_t(profile->id) : 0;
    Model::startEditing();
    // finishEditing is told of a change just when the id differs, so moving the volume does not
    // count as a model edit.
    const bool profileChanged = model->colorP2 != id;
    model->colorP2 = id;
    model->finishEditing(profileChanged);
    if (id != config.colorProfile)
        config.setColorProfile(id);

    // The button's pressed state is its clicked flag; clearing it lets the next Enter act again.
    Buttonbox* button = autoBacklightBox;
    if (button->checked) {
        button->checked = 0;
        // Toggles the configured value, not the picture, which then follows the new state.
        const bool on = !config.getBacklightAuto();
        config.setBacklightAuto(on);
        button->image = on ? &Images::ConfirmSmall : &Images::RejectSmall;
        intensityBox->disableFocus(on);
    }

    // These four are written back whichever widget changed, so a widget with an old value would
    // overwrite a newer setting. setValues has to run before the user can change anything.
    config.setLogStatus(LoggingMode(telemetryModeBox->index));
    config.setVolume(uint8_t(volumeBox->value));
    config.setBacklightMode(BacklightMode(backlightTypeBox->index));
    config.setBacklightVal(int16_t(intensityBox->value));
}
