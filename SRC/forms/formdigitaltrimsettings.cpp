/*
 * Builds a small action dialog and applies the chosen action to the trims of the model's flight
 * modes. The constructor lays out the rows once, then fills the function label through
 * timerCallback, which keeps it up to date afterwards. Enter on an action row goes to
 * confirmAction, which asks first; only a Yes reaches act, which changes the model under a
 * ModelAccessGuard, and the dialog then closes.
 */
#include "forms/formdigitaltrimsettings.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr short GAP_HEIGHT = 15;
constexpr int PICTURED_TRIMS = 4;  // trims 1..4 have a picture; 5 and 6 are named
constexpr uint16_t ROW_TEXTS[]
    = {MSG_STORE_HIGHLIGHTED_TRIM, MSG_STORE_ALL_TRIMS, MSG_CLEAR_HIGHLIGHTED_TRIM, MSG_CLEAR_ALL_TRIMS};

const Image* const TRIM_PICTURES[PICTURED_TRIMS]
    = {&Images::Trim1, &Images::Trim2, &Images::Trim3, &Images::Trim4};

// Valid for ROW_STORE_ONE to ROW_CLEAR_ALL only, as the table starts at the first action row: row
// 4 gives entry 2, the text for clearing the highlighted trim.
uint16_t rowText(int row)
{
    return ROW_TEXTS[row - FormDigitalTrimSettings::ROW_STORE_ONE];
}

}  // namespace

FormDigitalTrimSettings::FormDigitalTrimSettings(Model* model_, int trimIndex_)
    : model(model_ ? model_ : &config.model), trimIndex(trimIndex_)
{
    setSoftKeys({textKey(MSG_ESC), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_DIGITAL_TRIM));
    setPanelLook(*this);
    buildMenu();
    if (trimIndex >= TRIMS)
        removeForm();
    else if (trimIndex >= 0)
        timerCallback();
}

// The order of the calls must match RowIndex, because keys act on the row number. Rows that do not
// apply are added hidden rather than left out, so the numbers of the others stay the same.
void FormDigitalTrimSettings::buildMenu()
{
    addTitleRow();
    addComponent(new Spacer(-1, GAP_HEIGHT));
    const bool highlighted = trimHighlighted();
    addActionRow(MSG_STORE_HIGHLIGHTED_TRIM, highlighted);
    addActionRow(MSG_STORE_ALL_TRIMS, true);
    addActionRow(MSG_CLEAR_HIGHLIGHTED_TRIM, highlighted);
    addActionRow(MSG_CLEAR_ALL_TRIMS, true);
}

void FormDigitalTrimSettings::addTitleRow()
{
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    Row* row = new Row();
    if (trimIndex >= 0 && trimIndex < PICTURED_TRIMS) {
        row->addComponent(new Buttonbox(nullptr, TRIM_PICTURES[trimIndex], bold));
    } else if (trimHighlighted()) {
        String name(Locale::get(MSG_TRIM)->text);
        name.append(" ");
        name.int2string(trimIndex + 1, 0, 0, 0, false);
        name.append(": ");
        row->addComponent(new Label(name.text, false, TEXT_PADDING, bold));
    }
    functionLabel = new Label("", false, TEXT_PADDING, bold);
    row->addComponent(functionLabel);
    row->disableFocus(true);
    row->setVisible(trimHighlighted());
    addComponent(row);
}

void FormDigitalTrimSettings::addActionRow(uint16_t message, bool shown)
{
    Row* row = new Row();
    row->addComponent(
        new Label(Locale::get(message)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)));
    row->setVisible(shown);
    addComponent(row);
}

bool FormDigitalTrimSettings::timerCallback()
{
    if (!trimHighlighted())
        return false;
    ModelAccessGuard access(model);
    const FlightMode* active = model->getActualFlightMode(false);
    const ModelFunction* f = active ? model->getFunctionById(active->trims[trimIndex].function) : nullptr;
    functionLabel->text.assign(f ? f->label.text : "");
    return true;
}

bool FormDigitalTrimSettings::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        removeForm();
        return true;
    case KEY_5:
    case KEY_ENTER:
        // Enter on the title or the gap is consumed without doing anything.
        if (focusedIndex >= ROW_STORE_ONE && focusedIndex < ROW_COUNT)
            confirmAction(focusedIndex);
        return true;
    default:
        return false;
    }
}

void FormDigitalTrimSettings::confirmAction(int row)
{
    FormManager* manager = FormManager::instance();
    manager->addForm(
        new FormYesNo(Locale::get(MSG_APPLY_CHANGES), Locale::get(rowText(row)), nullptr, 0, false, 0), true);
    const bool oneTrim = row == ROW_STORE_ONE || row == ROW_CLEAR_ONE;
    // The answer is read right after the question, and only 1 counts as Yes. The trim check keeps
    // act from running with an index of -1, which would reach in front of the trims array.
    if (manager->returnValue != 1 || (oneTrim && !trimHighlighted()))
        return;
    act(row);
    removeForm();
}

void FormDigitalTrimSettings::act(int row)
{
    ModelAccessGuard access(model);
    for (int m = 0; m < model->flightModeCount; m++) {
        FlightMode* mode = model->getFlightMode(m);
        if (!mode)
            continue;
        const bool all = row == ROW_STORE_ALL || row == ROW_CLEAR_ALL;
        // For a single trim the range is one long: trimIndex 2 runs t from 2 to below 3. The "all"
        // actions run from 0 to below TRIMS.
        for (int t = all ? 0 : trimIndex; t < (all ? TRIMS : trimIndex + 1); t++) {
            TrimParams& trim = mode->trims[t];
            if (row == ROW_STORE_ONE || row == ROW_STORE_ALL) {
                trim.storeTrims();
            } else {
                // Clearing resets the live value together with the stored one, so neither keeps an
                // old offset.
                trim.value = 0;
                trim.stored = 0;
            }
        }
    }
    access.markChanged();
}
