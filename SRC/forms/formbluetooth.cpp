/*
 * Shows the Bluetooth module's state on a main page and its transmit powers on a second page, with
 * powerPage deciding which one buildMenu creates. Building the main page records the status and
 * device counts it shows; the timer compares them with the module and rebuilds the page when they
 * differ or when a callback has asked for it. Both pages store their widgets in first, second and
 * third with different types, so code that casts them must know which page is up. The soft keys
 * follow the module's readiness and are refreshed after each build.
 */
#include "forms/formbluetooth.h"

#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "runtime/bluetooth.h"
#include "runtime/localecpp.h"

#include <algorithm>
#include <cstring>

// The box index itself is passed to the module as the power level. The entries rise in 3 dB steps,
// so comparing two indexes compares two powers.
const char* const BTC_POWER[BTC_POWER_COUNT]
    = {"-12dbm", "-9dbm", "-6dbm", "-3dbm", "0dbm", "+3dbm", "+6dbm", "+9dbm"};

// Indexed by the module's status code, so the position of each entry matters. Codes 0, 1, 3 and 4
// all read as idle.
const LocaleMessages FormBluetooth::STATUS_NAMES[8] = {
    MSG_IDLE, MSG_IDLE, MSG_SEARCHING, MSG_IDLE, MSG_IDLE, MSG_CONNECTING, MSG_CONNECTED, MSG_DISCONNECTING,
};

namespace {

bool blinks(int status)
{
    return status == BT_STATUS_SEARCHING || status == 5;  // searching or connecting
}

Label* caption(const char* text)
{
    return new Label(text, false, CAPTION_PADDING, Font::getFont(0));
}

// The index is set before the callback is attached, so filling a box cannot run pwrChanged, which
// reads all three boxes, while some of them do not exist yet.
Selectbox* powerBox(FormBluetooth* form, int index)
{
    Selectbox* box = new Selectbox(BTC_POWER, BTC_POWER_COUNT, Font::getFont(0), true);
    box->setIndex(index);
    box->onChange(form, &FormBluetooth::pwrChanged);
    return box;
}

// The link's text is also what deviceSelected hands to the module for pairing, so the name must be
// shown unaltered.
LinkSmall* deviceLink(FormBluetooth* form, const char* name, Font_Enum font)
{
    LinkSmall* link = new LinkSmall(name, false, CAPTION_PADDING, font);
    link->onChange(form, &FormBluetooth::deviceSelected);
    return link;
}

Row* captionRow(Label* label, FormComponent* widget)
{
    Row* row = new Row();
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    row->addComponent(label);
    row->addComponent(widget);
    return row;
}

}  // namespace

FormBluetooth::FormBluetooth()
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_BLUETOOTH));
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    buildMenu();
    checkButtons();
}

FormBluetooth::~FormBluetooth() = default;

// A code outside 0 to 7 falls back to entry 0, so a status of 9 reads as idle instead of indexing
// past the table.
const char* FormBluetooth::statusText(int status) const
{
    return Locale::get(STATUS_NAMES[status >= 0 && status < 8 ? status : 0])->text;
}

void FormBluetooth::buildMenu()
{
    if (powerPage)
        buildPowerPage();
    else
        buildMainPage();
}

void FormBluetooth::buildMainPage()
{
    // Building answers any pending request. Left set, it would make the timer rebuild the page on
    // every tick.
    rebuildRequest = 0;
    firstKnownRow = firstFoundRow = 0;
    // With the module off no status label is created, and the null here stops animateStatus from
    // using the label of the previous build.
    second = third = nullptr;
    dotCounter = 0;
    clearComponents();
    // These three values are what timerCallback compares against, so they have to be taken anew
    // with each build.
    shownStatus = uint8_t(ESP_BTC_getStatus());
    foundCount = uint8_t(ESP_BTC_discoveredDevicesCnt());
    knownCount = uint8_t(ESP_BTC_pairedDevicesCnt());
    const bool ready = ESP32_IsReady() != 0;
    const int status = ESP_BTC_getStatus();
    const Font_Enum font = Font::getFont(0);
    const Font_Enum bold = Font::getFont(1);

    Buttonbox* enabled = new Buttonbox(nullptr, ready ? &Images::ConfirmSmall : &Images::RejectSmall, font);
    enabled->onChange(this, &FormBluetooth::enabledChanged);
    first = enabled;
    addComponent(captionRow(caption(Locale::get(MSG_ENABLED)->text), enabled));
    if (ready) {
        Label* state = new Label(statusText(status), true, CAPTION_PADDING, font);
        second = state;
        Row* row = captionRow(caption(Locale::get(MSG_STATUS)->text), state);
        // The status row is for display only, so moving the focus passes over it.
        row->disableFocus(true);
        addComponent(row);
        const short gap = short(Font::getFontHeight(font) / 2);
        addComponent(new Spacer(-1, gap));
        addComponent(caption(Locale::get(MSG_KNOWN_DEVICES)->text));
        // Rows 0 to 3 are the switch, the status, a spacer and the heading, so known devices start
        // at index 4. With two of them, another spacer and heading follow at 6 and 7, and found
        // devices start at 8.
        firstKnownRow = uint8_t(componentCount());
        for (int i = 0; i < knownCount; ++i)
            addComponent(deviceLink(this, ESP_BTC_getDeviceToPair(), bold));
        addComponent(new Spacer(-1, gap));
        addComponent(caption(Locale::get(MSG_AVAILABLE_DEVICES)->text));
        firstFoundRow = uint8_t(componentCount());
        for (int j = 0; j < foundCount; ++j) {
            // The match is by name, so two found devices with the same name would both be shown
            // bold.
            const char* name = ESP_BTC_getDiscoveredDeviceName(j);
            const bool connected
                = status == BT_STATUS_CONNECTED && std::strcmp(name, ESP_BTC_getDeviceToPair()) == 0;
            addComponent(deviceLink(this, name, connected ? bold : font));
        }
    }
    // Back to the focused index, or the nearest one above it that takes the focus.
    if (componentCount() > 0)
        for (int i = std::min<int>(focusToRestore, componentCount() - 1); i >= 0; --i)
            if (setFocus(true, i) || i == 0)
                break;
    jumpScroll();
}

void FormBluetooth::buildPowerPage()
{
    clearComponents();
    // The module fills these through the pointers. The zeros are only starting values and stand
    // for the lowest entry, -12dbm.
    uint8_t minimal = 0, maximal = 0, lowEnergy = 0;
    ESP_BTC_GetTxPower(&minimal, &maximal);
    ESP_BLE_GetTxPower(&lowEnergy);
    first = powerBox(this, minimal);
    second = powerBox(this, maximal);
    third = powerBox(this, lowEnergy);
    addComponent(captionRow(caption("Audio minimal Tx power"), first));
    addComponent(captionRow(caption("Audio maximal Tx power"), second));
    addComponent(new Spacer(-1, short(Font::getFontHeight(Font::getFont(0)))));
    addComponent(captionRow(caption("BLE Tx power"), third));
    setFocus(true, 0);
    jumpScroll();
}

// Sets F1 and F3 for the main page only. On the power page it returns at once, which keeps the
// keys empty as showPage left them.
void FormBluetooth::checkButtons()
{
    if (powerPage)
        return;
    const bool ready = ESP32_IsReady() != 0;
    softKey(F3) = iconKey(Images::Refresh, ready ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
    // The power page is reached only while the module answers.
    softKey(F1) = iconKey(Images::Options, ready ? SOFTKEY_ICON_ALT : SOFTKEY_EMPTY);
}

// powerPage must change first, because buildMenu and checkButtons both read it.
void FormBluetooth::showPage(bool power)
{
    powerPage = power ? 1 : 0;
    if (power) {
        softKey(F1).type = SOFTKEY_EMPTY;
        softKey(F3).type = SOFTKEY_EMPTY;
    } else {
        // Coming back from the power page starts at the top row, not at a focus index saved by an
        // earlier rebuild.
        focusToRestore = 0;
    }
    buildMenu();
    checkButtons();
}

// Runs once per timer tick without a rebuild and makes a dot after the status text come and go.
// The counter restarts at 1, not 0, so the first round after a build takes one tick more.
void FormBluetooth::animateStatus()
{
    const int status = ESP_BTC_getStatus();
    if (!second || !blinks(status))
        return;
    Label* label = static_cast<Label*>(second);
    if (dotCounter == DOT_HIDDEN_AT) {
        label->text.assign(statusText(status));
        dotCounter = 1;
    } else if (dotCounter == DOT_SHOWN_AT) {
        // The text is written afresh before the dot is added, so dots cannot pile up.
        label->text.assign(statusText(status));
        label->text.append(".");
        dotCounter = DOT_SHOWN_AT + 1;
    } else {
        ++dotCounter;
    }
}

// Returns true only when the page was rebuilt. The power page is left alone, so a change in the
// module cannot replace the boxes while they are being edited.
bool FormBluetooth::timerCallback()
{
    if (powerPage)
        return false;
    // The status is polled only when both counts are unchanged.
    if (ESP_BTC_discoveredDevicesCnt() != foundCount || ESP_BTC_pairedDevicesCnt() != knownCount
        || ESP_BTC_getStatus() != shownStatus)
        rebuildRequest = 1;
    if (rebuildRequest) {
        // The focus must be saved before buildMenu removes the components. A negative index,
        // meaning no focus, becomes 0.
        focusToRestore = uint8_t(std::max<int>(focusedIndex, 0));
        buildMenu();
        checkButtons();
        return true;
    }
    animateStatus();
    return false;
}

void FormBluetooth::enabledChanged(FormComponent* component)
{
    // On the power page first is a Selectbox, and the cast to Buttonbox below would be wrong.
    if (component != first || powerPage)
        return;
    // Toggles the module: the argument is true, for on, exactly when it is not ready now.
    ESP32_PowerEnable(ESP32_IsReady() == 0);
    Buttonbox* button = static_cast<Buttonbox*>(component);
    // The rows change at the next tick, not under the button's own call.
    if (button->checked) {
        // The picture chosen at build time shows on or off, not the checked flag, so the flag is
        // cleared after each press.
        button->checked = 0;
        rebuildRequest = 1;
    }
}

void FormBluetooth::deviceSelected(FormComponent* component)
{
    ESP_BTC_pairDevice(static_cast<LinkSmall*>(component)->text.text);
}

void FormBluetooth::pwrChanged(FormComponent* component)
{
    Selectbox* minimal = static_cast<Selectbox*>(first);
    Selectbox* maximal = static_cast<Selectbox*>(second);
    Selectbox* lowEnergy = static_cast<Selectbox*>(third);
    // The minimum never exceeds the maximum: the other box follows the one changed.
    if (minimal->index > maximal->index) {
        // With the minimum raised to index 6 and the maximum at 4, the maximum becomes 6. Lowering
        // the maximum below the minimum pulls the minimum down in the same way.
        if (component == minimal)
            maximal->setIndex(minimal->index);
        else if (component == maximal)
            minimal->setIndex(maximal->index);
    }
    // Comes after the adjustment, so the module gets the corrected pair. A change in one box sends
    // all three powers.
    ESP_BTC_SetTxPower(minimal->index, maximal->index);
    ESP_BLE_SetTxPower(lowEnergy->index);
}

void FormBluetooth::focusedComponentChangedCb(FormComponent*)
{
    if (!powerPage)
        checkButtons();
}

bool FormBluetooth::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first, and the cases below see only what it did not use. A key it
    // used may have moved the focus, so the soft keys are refreshed.
    if (Form::buttonClicked(code, repeat)) {
        focusedComponentChangedCb(getFocusedComponent());
        return true;
    }
    switch (code) {
    case KEY_1:
        // Readiness is asked again here because it can change after the soft keys were last drawn.
        if (powerPage || !ESP32_IsReady())
            return false;
        showPage(true);
        return true;
    case KEY_3:
        if (powerPage || !ESP32_IsReady())
            return false;
        // This only starts the search. Devices appear later, when the timer sees the count change
        // and rebuilds the page.
        ESP_BTC_startDiscovery();
        return true;
    case KEY_5:
    case KEY_ESC:
        // From the power page these keys lead back to the main page; only from there do they close
        // the form.
        if (powerPage)
            showPage(false);
        else
            removeForm();
        return true;
    default:
        return false;
    }
}
