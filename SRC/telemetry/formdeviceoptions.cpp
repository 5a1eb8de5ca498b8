/*
 * Shows a short menu for one device and turns the focused row into a result code. The constructor
 * copies the device under model access and builds the rows from that copy, so later drawing needs
 * no access to the model. A confirming key compares the focused component with the remembered row
 * pointers, stores the choice and removes the form. The opener then reads it through
 * returnValue(), which stays CHOICE_NONE after the back key.
 */
#include "telemetry/formdeviceoptions.h"

#include <cstdio>
#include <cstring>

#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/model.h"
#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "telemetry/devicestruct.h"

namespace {

constexpr short HEADER_GAP = 15;
constexpr short FOOTER_GAP = 30;

}  // namespace

FormDeviceOptions::FormDeviceOptions(Model* m, uint32_t deviceId) : model(m)
{
    setSoftKeys({textKey(MSG_BACK), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_MENU));
    frameStyle = Frame::STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    if (model) {
        Model::startEditing();
        if (const Device* d = model->getDeviceStruct()->getDeviceById(deviceId))
            device = *d;
        model->finishEditing(false);
    }
    buildMenu();
}

FormDeviceOptions::~FormDeviceOptions() = default;

void FormDeviceOptions::formatHeader(const Device& d, char* out, size_t size)
{
    String shown;
    appendDeviceName(shown, d);
    // The id is split into halves, low half first: 0x00020001 prints as "[    1:    2]".
    std::snprintf(out, size, "%s [%5u:%5u]", shown.text, unsigned(d.id & 0xFFFF), unsigned(d.id >> 16));
}

void FormDeviceOptions::formatVersionLine(const Device& d, char* out, size_t size)
{
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    getDate(BTEA_FileDate, &year, &month, &day);
    // The firmware bytes print in hexadecimal, so verH 0x01 and verL 0x1A give " 1.1A", while the
    // configuration version is decimal.
    std::snprintf(out, size, "%u/%02u/%02u | %s FW %2X.%02X, CFG %u", unsigned(year), unsigned(month),
                  unsigned(day), Locale::get(MSG_VERSION)->text, unsigned(d.verH), unsigned(d.verL),
                  unsigned(BTEA_FileVersion));
}

void FormDeviceOptions::buildMenu()
{
    char text[80];
    formatHeader(device, text, sizeof text);
    auto* header = new Label(text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    header->disableFocus(true);
    addComponent(header);
    addComponent(new Spacer(-1, HEADER_GAP));
    exportRow = addChoiceRow(MSG_EXPORT_SETTINGS);
    importRow = addChoiceRow(MSG_IMPORT_SETTINGS);
    // Without feature bit 0 the row is not created and browserRow stays null.
    if (device.features & 0x01)
        browserRow = addChoiceRow(MSG_FILE_BROWSER);
    addComponent(new Spacer(-1, FOOTER_GAP));
    formatVersionLine(device, text, sizeof text);
    Row* footer = new Row();
    footer->addComponent(new Label(text, true, 0, Font::getFont(UI_FONT_SMALL)));
    footer->disableFocus(true);
    addComponent(footer);
    // Header and footer refuse the focus, so this walks on until a component accepts it.
    for (int i = 0; i < componentCount(); i++)
        if (setFocus(true, i))
            break;
}

FormComponent* FormDeviceOptions::addChoiceRow(LocaleMessages message)
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    auto* text = new Label(Locale::get(message)->text, false, TEXT_PADDING, regular);
    text->focusFlags |= FOCUS_STRETCH;
    row->addComponent(text);
    row->addComponent(new Label(">>", true, TEXT_PADDING, regular));
    addComponent(row);
    return row;
}

bool FormDeviceOptions::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_5:
    case KEY_ENTER: {
        // The null check matters: with no focus and no browser row, two null pointers would
        // otherwise compare equal and report the file browser.
        const FormComponent* focused = focusedIndex >= 0 ? getComponent(focusedIndex) : nullptr;
        if (focused && focused == exportRow)
            result = CHOICE_EXPORT;
        else if (focused && focused == importRow)
            result = CHOICE_IMPORT;
        else if (focused && focused == browserRow)
            result = CHOICE_FILE_BROWSER;
        removeForm();
        return true;
    }
    case KEY_1:
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}
