/*
 * Lists one row per model slot and keeps the values live from the timer. buildMenu recreates the
 * rows and valueBoxes in slot order, so a row index is a slot number in focusedSlot and
 * timerCallback. The boxes are built without a value; timerCallback fills or hides them, which is
 * why the constructor and openDiscovery run it after a rebuild. Clearing a slot or returning from
 * discovery is followed by a rebuild, because labels, units and decimals are set only when a row
 * is built. The layout and caption helpers also serve the discovery screen.
 */
#include "forms/formvkmtelemetrymodel.h"

#include <cstring>

#include "forms/formvkmtelemetry.h"
#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"
#include "telemetry/vkmtelemetry.h"

namespace {

constexpr short NUMBER_PADDING = 5;
constexpr short NUMBER_WIDTH = 48;
constexpr int VALUE_LIMIT = 32000;
constexpr uint8_t VALUE_DIGITS = 4;

// A slot's device as the list shows it: "<name> Pin <n>", " ...  Pin <n>" for a device the link
// layer does not list, nothing for an empty slot.
String deviceText(const VKMParam& slot)
{
    // Both numbers must be non-zero for a filled slot; checkButtons applies the same test to the
    // F3 icon.
    String text;
    if (slot.deviceId == 0 || slot.pin == 0)
        return text;
    appendServoDevice(text, slot.deviceId);
    text.append(' ');
    text.append(*Locale::get(MSG_PIN));
    text.append(' ');
    text.int2string(slot.pin, 0, 0, '.', false);
    return text;
}

}  // namespace

Frame* buildServoTelemetryLayout(Form& form, LocaleMessages rightCaption)
{
    form.setTitle(Locale::get(MSG_SERVO_TELEMETRY));
    setPanelLook(form);
    Row* header = captionRow(Locale::get(MSG_SENSOR)->text, Locale::get(rightCaption)->text);
    // Keeps the focus off the caption row.
    header->disableFocus(true);
    form.addComponent(header);
    auto* list = new Frame(-1, LIST_PADDING, true, false);
    form.addComponent(list);
    form.padding = 0;
    // The inner frame does the scrolling, so the form itself is fixed and the header stays in
    // view.
    form.scrollable = 0;
    return list;
}

Row* captionRow(const char* left, const char* right)
{
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    Row* row = new Row();
    auto* caption = new Label(left, false, TEXT_PADDING, bold);
    caption->focusFlags |= FormComponent::FOCUS_STRETCH;
    row->addComponent(caption);
    row->addComponent(new Label(right, true, TEXT_PADDING, bold));
    return row;
}

void appendServoDevice(String& text, uint32_t deviceId)
{
    char name[VKM_DEVICE_NAME];
    vkmDeviceName(deviceId, name);
    // An empty name means the link layer does not list the device; the ellipsis below then stands
    // in for it.
    if (name[0]) {
        appendStringFromVandrel(text, name);  // the device's own character set
        return;
    }
    text.append(' ');
    text.append(*Locale::get(MSG_ELLIPSIS));
    text.append(' ');
}

FormVKMTelemetryModel::FormVKMTelemetryModel() : model(&config.model)
{
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Delete, SOFTKEY_IMAGE), NO_KEY, textKey(MSG_OK)});
    list = buildServoTelemetryLayout(*this, MSG_VALUE);
    buildMenu();
    checkButtons();
    timerCallback();
}

FormVKMTelemetryModel::~FormVKMTelemetryModel()
{
    // The Lua apps stopped for the menus come back once the servo screens are left.
    enableLuaLoad(0);
}

void FormVKMTelemetryModel::buildMenu()
{
    // Read before the rows go, so the focus can return to the same slot after the rebuild; with no
    // focus it goes to the first row.
    const int remembered = list->focusedIndex;
    valueBoxes.clear();
    list->clearComponents();
    {
        ModelAccessGuard access(model);
        for (uint8_t slot = 0; slot < VKM_SLOTS; slot++)
            addSlotRow(slot);
    }
    focusRowOrAbove(*list, remembered < 0 ? 0 : remembered);
    list->jumpScroll();
}

void FormVKMTelemetryModel::addSlotRow(uint8_t slot)
{
    const VKMParam& p = *model->getVKMTelemetryParam(slot);
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    String number;
    // Slots count from 0 and are shown from 1: slot 0 reads "1)" and slot 15 reads "16)".
    number.int2string(slot + 1, 0, 0, '.', false);
    number.append(')');
    Row* row = new Row();
    row->addComponent(new Label(number.text, true, NUMBER_PADDING, Font::getFont(UI_FONT_BOLD)),
                      NUMBER_WIDTH);
    row->addComponent(new Label(deviceText(p).text, false, TEXT_PADDING, regular));
    auto* label = new Label(p.label, false, TEXT_PADDING, regular);
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    auto* box = new Intbox32(-VALUE_LIMIT, VALUE_LIMIT, 0, 1, VALUE_DIGITS, nullptr, regular);
    box->setDecimals(p.decimals);
    box->setToAppend(p.unit);
    // Only shown, never edited: a value past the edit range reads as the servo sent it.
    box->flags |= Intbox32::FLAG_NO_ARROW | Intbox32::FLAG_UNCLAMPED_REFERENCE;
    box->disableFocus(true);
    row->addComponent(box);
    list->addComponent(row);
    valueBoxes.append(box);
}

int FormVKMTelemetryModel::focusedSlot() const
{
    const int r = list->focusedIndex;
    // The result -1 is what clearSlot and openDiscovery take as nothing to do.
    return r >= 0 && r < int(VKM_SLOTS) ? r : -1;
}

// A slot without a received value shows no value at all. Asks for a redraw when a value shown
// changed, so that the values stay live.
bool FormVKMTelemetryModel::timerCallback()
{
    bool changed = false;
    {
        ModelAccessGuard access(model);
        for (uint8_t slot = 0; slot < valueBoxes.count && slot < VKM_SLOTS; slot++) {
            const VKMParam& p = *model->getVKMTelemetryParam(slot);
            Intbox32* box = valueBoxes.data[slot];
            const bool shown = p.dataMarker != VKM_NO_DATA;
            // Compared before the box is updated, since afterwards both sides would be equal. A
            // hidden value that changes asks for no redraw.
            changed |= box->isVisible() != shown || (shown && box->value != p.getValue());
            box->setVisible(shown);
            if (shown)
                box->setValue(p.getValue(), true);
        }
    }
    checkButtons();
    return changed;
}

void FormVKMTelemetryModel::checkButtons()
{
    bool filled = false;
    const int slot = focusedSlot();
    if (slot >= 0) {
        ModelAccessGuard access(model);
        const VKMParam& p = *model->getVKMTelemetryParam(uint8_t(slot));
        filled = p.deviceId != 0 && p.pin != 0;
    }
    // The timer calls this on every tick, so the icon also follows a slot whose content changes
    // without a key press.
    softKey(F3) = iconKey(Images::Delete, filled ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
}

bool FormVKMTelemetryModel::buttonClicked(ButtonCode code, int repeat)
{
    // The base form may have moved the focus, so the F3 icon is worked out again for the slot now
    // focused.
    if (Form::buttonClicked(code, repeat)) {
        checkButtons();
        return true;
    }
    switch (code) {
    case KEY_3:
        // Acts even when greyed: an empty slot is cleared again.
        clearSlot(focusedSlot());
        return true;
    case KEY_ENTER:
        openDiscovery(focusedSlot());
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

void FormVKMTelemetryModel::clearSlot(int slot)
{
    if (slot < 0)
        return;
    {
        ModelAccessGuard access(model);
        // A default-constructed VKMParam is the empty slot.
        model->setVKMTelemetryParam(uint8_t(slot), VKMParam());
        access.markChanged();
    }
    buildMenu();
    checkButtons();
}

void FormVKMTelemetryModel::openDiscovery(int slot)
{
    if (slot < 0)
        return;
    // The modal call returns once discovery has closed, so the rebuild below shows what was picked
    // there.
    FormManager::instance()->addForm(new FormVKMTelemetry(model, uint8_t(slot)), true);
    buildMenu();
    checkButtons();
    timerCallback();
}
