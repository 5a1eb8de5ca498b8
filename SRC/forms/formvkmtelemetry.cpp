/*
 * Turns the decoder's discovery table into a list of rows and lets one described value be copied
 * into a model slot. The constructor starts discovery and the destructor puts the decoder back to
 * watching. buildMenu creates the rows from decoder->params, and list, valueLabels and pickButtons
 * share one row index with that table. The timer rewrites value texts in place while the entry
 * count stays the same and rebuilds when it differs. Row building, value refresh and picking read
 * the table inside a ModelAccessGuard.
 */
#include "forms/formvkmtelemetry.h"

#include <cstring>

#include "forms/formvkmtelemetrymodel.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/display.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "telemetry/vkmtelemetry.h"

namespace {

constexpr short NUMBER_WIDTH = 48;
constexpr short VALUE_PADDING = 4;
constexpr short UNIT_WIDTH = 58;
constexpr int WAIT_Y = 80;
constexpr int LOADING_Y = 10;

// Both the rebuild and the timer format through here, so a text difference in timerCallback means
// that the value itself reads differently.
String valueText(const VKMParam& entry)
{
    String text;
    text.int2string(entry.getValue(), entry.decimals, 0, '.', false);
    return text;
}

// The fields the model file keeps of a slot.
bool sameSavedFields(const VKMParam& a, const VKMParam& b)
{
    // The live value takes no part, and of the flags only the VKM_SIZE_MASK bits do, so a new
    // reading alone does not mark the model as changed.
    return a.deviceId == b.deviceId && a.pin == b.pin && a.protocol == b.protocol && a.index == b.index
        && a.address == b.address && (a.flags & VKM_SIZE_MASK) == (b.flags & VKM_SIZE_MASK)
        && a.decimals == b.decimals && std::strcmp(a.label, b.label) == 0 && std::strcmp(a.unit, b.unit) == 0;
}

}  // namespace

FormVKMTelemetry::FormVKMTelemetry(Model* model, unsigned char slot)
    : model(model), slot(slot), decoder(model->getVKMTelemetry())
{
    setSoftKeys({iconKey(Images::Refresh), NO_KEY, textKey(&keyText), NO_KEY, textKey(MSG_OK)});
    list = buildServoTelemetryLayout(*this, MSG_LOGGING);
    decoder->setDiscoveryState(VKM_DISCOVER_DEVICES);
    buildMenu();
}

FormVKMTelemetry::~FormVKMTelemetry()
{
    decoder->setDiscoveryState(VKM_STATUS_WATCH);
}

// One row per table entry, in table order. A value the model already holds refreshes its slot
// from the description.
void FormVKMTelemetry::buildMenu()
{
    const int remembered = list->focusedIndex;
    list->clearComponents();
    // These two hold pointers into the rows, so they are emptied together with the list and
    // refilled row by row.
    valueLabels.clear();
    pickButtons.clear();
    {
        ModelAccessGuard access(model);
        // Taken under the same access as the loop, so the count and the rows describe the same
        // state of the table.
        shownCount = int16_t(decoder->paramCount());
        for (int i = 0; i < shownCount; i++) {
            const VKMParam& entry = decoder->params->data[i];
            if (entry.address == VKM_NAME_ADDRESS) {
                addDeviceRow(entry);
                continue;
            }
            // A slot that holds this value follows its description; a changed description is a
            // change of the model.
            VKMParam* held = model->findVKMTelemetryParam(entry);
            if (held) {
                // The whole entry is copied either way; only a difference in the saved fields
                // counts as a model change.
                if (!sameSavedFields(*held, entry))
                    access.markChanged();
                *held = entry;
            }
            addValueRow(entry, held != nullptr);
        }
    }
    focusRowOrAbove(*list, remembered < 0 ? 0 : remembered);
    list->jumpScroll();
}

void FormVKMTelemetry::addDeviceRow(const VKMParam& entry)
{
    String device;
    appendServoDevice(device, entry.deviceId);
    device.append(": ");
    device.int2string(entry.pin, 0, 0, '.', false);
    String caption(entry.label);
    if (!deviceSelected)
        caption.append("  >>");
    list->addComponent(captionRow(device.text, caption.text));
    // The null entries keep both vectors aligned with the rows: the timer skips them, and
    // selectDevice knows a device row by its null pick button.
    valueLabels.append(nullptr);
    pickButtons.append(nullptr);
}

void FormVKMTelemetry::addValueRow(const VKMParam& entry, bool held)
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    String number;
    number.int2string(entry.index, 0, 0, '.', false);
    number.append(')');
    Row* row = new Row();
    row->addComponent(new Label(number.text, true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)), NUMBER_WIDTH);
    row->addComponent(new Label(entry.label, false, 0, regular));
    auto* value = new Label(valueText(entry).text, true, VALUE_PADDING, regular);
    value->focusFlags |= FOCUS_STRETCH;
    row->addComponent(value);
    row->addComponent(new Label(entry.unit, false, 0, regular), UNIT_WIDTH);
    // The icon tells whether some slot of the model already holds this value, not just the slot
    // being filled.
    auto* pick = new Buttonbox(nullptr, held ? &Images::ConfirmSmall : &Images::RejectSmall, regular);
    pick->onChange(this, &FormVKMTelemetry::selectedIndexChanged);
    row->addComponent(pick);
    list->addComponent(row);
    valueLabels.append(value);
    pickButtons.append(pick);
}

// Rebuilds when the table's size changed; otherwise writes the values afresh.
bool FormVKMTelemetry::timerCallback()
{
    // Rows are matched to entries by position, so another entry count makes the present rows
    // unusable for an in-place update.
    if (decoder->paramCount() != uint16_t(shownCount)) {
        buildMenu();
        return true;
    }
    bool changed = false;
    {
        ModelAccessGuard access(model);
        for (int i = 0; i < valueLabels.count && i < shownCount; i++) {
            Label* label = valueLabels.data[i];
            if (!label)
                continue;
            const String text = valueText(decoder->params->data[i]);
            if (std::strcmp(text.text, label->text.text) != 0) {
                label->text = text;
                changed = true;
            }
        }
    }
    keyText.clear();
    return changed;
}

void FormVKMTelemetry::selectedIndexChanged(FormComponent* button)
{
    const int row = list->focusedIndex;
    if (row < 0 || row >= pickButtons.count || pickButtons.data[row] != button)
        return;
    ModelAccessGuard access(model);
    // Resets the box's own state, so it works as a push button rather than keeping a tick.
    pickButtons.data[row]->checked = 0;
    if (row < decoder->paramCount()) {
        const VKMParam entry = decoder->params->data[row];
        // A value that the model already holds is not copied into a second slot, and the screen
        // then stays open.
        if (!model->findVKMTelemetryParam(entry)) {
            model->setVKMTelemetryParam(slot, entry);
            removeForm();
        }
    }
    access.markChanged();
}

bool FormVKMTelemetry::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        decoder->reset();
        buildMenu();
        return true;
    case KEY_5:
    case KEY_ESC:
        return back();
    case KEY_ENTER:
        return selectDevice();
    default:
        return false;
    }
}

// From a servo's values back to the list of servos; from the list, out.
bool FormVKMTelemetry::back()
{
    if (!deviceSelected) {
        removeForm();
        return true;
    }
    deviceSelected = false;
    decoder->setDiscoveryState(VKM_DISCOVER_DEVICES);
    buildMenu();
    return true;
}

bool FormVKMTelemetry::selectDevice()
{
    // A servo that joined since the rows were built may stand at the focused row's position now:
    // show the list as it is instead of opening a servo the row does not show.
    if (decoder->paramCount() != uint16_t(shownCount)) {
        buildMenu();
        return true;
    }
    const int row = list->focusedIndex;
    // Enter on a value row, or with no row focused, is consumed without effect. After the count
    // check above, row is also a valid index into pickButtons.
    if (deviceSelected || row < 0 || row >= decoder->paramCount() || pickButtons.data[row])
        return true;
    const VKMParam& entry = decoder->params->data[row];
    decoder->discoverDevice(entry.deviceId, entry.pin);
    buildMenu();
    deviceSelected = true;
    return true;
}

void FormVKMTelemetry::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    if (list->componentCount() != 0)
        return;
    const int w = adapter->getWidth();
    const Image& wait = Images::WaitSmall;
    setColor(adapter, COLOR_TEXT);
    // Both picture and text are centred by halving the free width: a 40 px picture in a 320 px
    // viewport starts at x = 140.
    adapter->drawBitmap(wait.data, (w - wait.width) / 2, WAIT_Y, wait.width, wait.height, FONT_STD, wait.bpp);
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    const String* loading = Locale::get(MSG_LOADING);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + (w - Font::getTextWidth(font, loading->text)) / 2, o.y + LOADING_Y, loading->text,
                    font);
}
