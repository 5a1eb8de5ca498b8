/*
 * Edits the control and the four amounts that shift the butterfly in flight. setValues loads the
 * five from the shown flight mode, and a change to one of the boxes makes confIndexChanged write
 * all five back through writeEdit. F3 works the other way round: applyAdjust changes the model
 * first and setValues then reloads the boxes. The look of F3 depends on the model, so it is
 * renewed after loading, after a successful write and on each timer tick.
 */
#include "forms/formairbrtuning.h"

#include "forms/airbrakeadjust.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

using namespace airbrake;

namespace {

constexpr short BEFORE_SEPARATOR = 5;
constexpr short NAME_PADDING = 5;

// Shared by the four amounts. ADJUST_LIMIT must stay within what an int8_t holds, because
// confIndexChanged narrows the box values to that type.
Intbox32* amountBox()
{
    auto* box = new Intbox32(-ADJUST_LIMIT, ADJUST_LIMIT, 0, 1, 4, Locale::get(MSG_PERCENT),
                             Font::getFont(UI_FONT_REGULAR));
    box->padding = TEXT_PADDING;
    return box;
}

}  // namespace

FormAirbrTuning::FormAirbrTuning(Model* model_) : FineTuningForm(model_)
{
    // Set while the widgets are being made and cleared before the first setValues, which marks its
    // own update with ValuesUpdate.
    updating = true;
    setSoftKeys({NO_KEY, servoDisplayKey(), textKey(MSG_APPLY, SOFTKEY_TEXT), NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_TUNING));
    beginBuild();
    buildMenu();
    updating = false;
    // Tested after building, so the box pointers are valid even on a screen that is about to
    // close.
    if (!hasButterfly(*model)) {
        flightModeIndex = -1;
        removeForm();
        return;
    }
    setValues();
}

// ---- building ------------------------------------------------------------------------------------

void FormAirbrTuning::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    addScopeIndicator();
    addComponent(new Label(Locale::get(MSG_TUNING)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));

    Row* control = new Row();
    control->addComponent(new Label(Locale::get(MSG_CONTROL)->text, false, TEXT_PADDING, font));
    // Starts without an item; setValues puts in the one stored in the flight mode.
    adjustSwitchBox = new Inputbox(nullptr, font);
    adjustSwitchBox->onChange(this, &FormAirbrTuning::confIndexChanged);
    control->addComponent(adjustSwitchBox);
    addComponent(control);

    Row* diff = new Row();
    auto* diffName = new Label(Locale::get(MSG_DIF_ADJUST)->text, false, TEXT_PADDING, font);
    // The name takes the spare width, which pushes the amount box to the right edge.
    diffName->focusFlags |= FOCUS_STRETCH;
    diff->addComponent(diffName);
    diffAdjustBox = amountBox();
    diffAdjustBox->onChange(this, &FormAirbrTuning::confIndexChanged);
    diff->addComponent(diffAdjustBox);
    addComponent(diff);

    addComponent(new Spacer(-1, BEFORE_SEPARATOR));
    addSeparator();
    addAmountColumns();
}

void FormAirbrTuning::addScopeIndicator()
{
    bool common;
    {
        // The guard lives in its own block, so the model is released before the widgets are made.
        ModelAccessGuard access(model);
        common = (model->commonFlags & COMMON_G_ABRAKE) != 0;
    }
    // An indicator only: this screen never changes the scope, and it is not refreshed.
    auto* indicator
        = new Buttonbox(nullptr, common ? &Images::Global : &Images::Single, Font::getFont(UI_FONT_REGULAR));
    indicator->alignment = Buttonbox::ALIGN_RIGHT;
    Row* row = new Row();
    row->addComponent(indicator);
    row->disableFocus(true);
    addComponent(row);
}

// A frame with a fixed height of 1 serves as a thin line across the screen.
void FormAirbrTuning::addSeparator()
{
    auto* separator = new Frame(-1, 0, false, false);
    separator->fixedHeight = 1;
    separator->frameStyle = Frame::STYLE_RECTANGLE;
    separator->borderColor = GetColor(COLOR_TEXT);
    addComponent(separator);
}

// Builds two rows that have to line up: the function names above, the amounts below. The middle
// name stretches in the first row; in the second, the spacers on both sides of the flap box take
// up the spare width instead.
void FormAirbrTuning::addAmountColumns()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    String names[3];
    functionName(names[0], model, FUNC_AILERON, MSG_AILERONS);
    functionName(names[1], model, FUNC_FLAP, MSG_FLAPS);
    functionName(names[2], model, FUNC_ELEVATOR, MSG_ELEVATOR);
    Row* header = new Row();
    header->disableFocus(true);
    const Label::Alignment alignments[3] = {Label::ALIGN_RIGHT, Label::ALIGN_CENTRE, Label::ALIGN_RIGHT};
    for (int i = 0; i < 3; i++) {
        auto* name = new Label(names[i].text, alignments[i] == Label::ALIGN_RIGHT, NAME_PADDING, font);
        name->alignment = alignments[i];
        if (i == 1)
            name->focusFlags |= FOCUS_STRETCH;
        header->addComponent(name);
    }
    addComponent(header);

    Row* amounts = new Row();
    ailAdjustBox = amountBox();
    flapAdjustBox = amountBox();
    elevAdjustBox = amountBox();
    amounts->addComponent(ailAdjustBox);
    amounts->addComponent(stretchingSpacer());
    amounts->addComponent(flapAdjustBox);
    amounts->addComponent(stretchingSpacer());
    amounts->addComponent(elevAdjustBox);
    // Attached to the three boxes together; the differential box and the control got the same
    // callback in buildMenu.
    for (Intbox32* box : {ailAdjustBox, flapAdjustBox, elevAdjustBox})
        box->onChange(this, &FormAirbrTuning::confIndexChanged);
    addComponent(amounts);
}

// ---- values --------------------------------------------------------------------------------------

void FormAirbrTuning::setValues()
{
    ValuesUpdate update(*this);
    {
        ModelAccessGuard access(model);
        const FlightMode* shown = shownFlightMode();
        // Without a shown flight mode the boxes and F3 stay as they are.
        if (!shown)
            return;
        adjustSwitchBox->item = shown->brakeAdjustSwitch;
        ailAdjustBox->setValue(shown->brakeAdjust[ADJUST_AILERON], true);
        flapAdjustBox->setValue(shown->brakeAdjust[ADJUST_FLAP], true);
        elevAdjustBox->setValue(shown->brakeAdjust[ADJUST_ELEVATOR], true);
        diffAdjustBox->setValue(shown->brakeAdjust[ADJUST_DIFF], true);
    }
    // Placed after the block so that the guard is gone before applyKey gets the model.
    softKey(F3) = applyKey(model);
}

void FormAirbrTuning::confIndexChanged(FormComponent*)
{
    // All five as shown, whichever one changed.
    const bool common = (model->commonFlags & COMMON_G_ABRAKE) != 0;
    // In a common set this also levels the amounts that were not touched: changing the flap amount
    // gives the other flight modes the aileron, elevator and differential amounts shown here, and
    // the control as well.
    const bool written = writeEdit(common, [this](FlightMode& mode) {
        mode.brakeAdjust[ADJUST_AILERON] = int8_t(ailAdjustBox->value);
        mode.brakeAdjust[ADJUST_FLAP] = int8_t(flapAdjustBox->value);
        mode.brakeAdjust[ADJUST_ELEVATOR] = int8_t(elevAdjustBox->value);
        mode.brakeAdjust[ADJUST_DIFF] = int8_t(diffAdjustBox->value);
        mode.brakeAdjustSwitch = adjustSwitchBox->item;
    });
    // A refused edit has changed nothing, so F3 keeps its look.
    if (written)
        softKey(F3) = applyKey(model);
}

// ---- keys and timer ------------------------------------------------------------------------------

bool FormAirbrTuning::buttonClicked(ButtonCode code, int repeat)
{
    // The focused widget gets the key first; F3 and the common keys count just when it leaves them
    // unused.
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code != KEY_3)
        return handleCommonKey(code);
    applyAdjust(model, flightModeIndex);
    setValues();
    return true;
}

bool FormAirbrTuning::timerCallback()
{
    FineTuningForm::timerCallback();
    // The adjustment can change without a key press on this screen, so F3 is checked again on each
    // tick.
    softKey(F3) = applyKey(model);
    return true;
}
