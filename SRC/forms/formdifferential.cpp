/*
 * Lets the user edit aileron travels with an adjustment on top, and draws the travels that result.
 * setValues fills the boxes from the shown flight mode; the change callbacks write them back
 * through writeEdit, and the base class reaches the travel fields through stored(). apply moves
 * the adjustment of the moment into the travels and sets the amount to zero, so it does not count
 * twice. The texts under the boxes are worked out anew at each print from the boxes, the control
 * and the butterfly values, and are not stored.
 */
#include "forms/formdifferential.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t HELP_PAGE = 5;
constexpr uint32_t EFFECT_COLOUR = 0xFF777777;  // grey
constexpr int TRAVEL_DEFAULT = 100;
constexpr int AMOUNT_LIMIT = 100;
constexpr int FULL_SCALE = 4000;
constexpr uint8_t UI_FONT_EFFECT = 3;

// The components from the top; the effect texts are placed by them.
enum Component { UP_EFFECTS = 6, DOWN_ROW = 7 };

void printRule(void*, DisplayAdapter* adapter)
{
    // The fill takes screen coordinates.
    const DisplayAdapter::PositionOffset at = adapter->origin();
    Current_Color = RULE_COLOUR;
    adapter->filledRectangle(at.x, at.y, adapter->getWidth(), 1);
}

Spacer* stretchingSpacer()
{
    auto* spacer = new Spacer(1, 1);
    spacer->focusFlags |= FormComponent::FOCUS_STRETCH;
    return spacer;
}

// The aileron differential's scope ("G-ADiff"): common copies travels, control and amount.
class DifferentialScope : public CommonFlagScope {
public:
    DifferentialScope() : CommonFlagScope(COMMON_G_ADIFF) {}
    // Has to cover each field this screen edits: one left out would keep its differing value in
    // the other flight modes when the scope becomes common.
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        std::copy(std::begin(from.aDiffPos), std::end(from.aDiffPos), std::begin(to.aDiffPos));
        std::copy(std::begin(from.aDiffNeg), std::end(from.aDiffNeg), std::begin(to.aDiffNeg));
        to.aDiffSwitch = from.aDiffSwitch;
        to.aDiffVal = from.aDiffVal;
    }
};

}  // namespace

FormDifferential::FormDifferential() : SymmetricRowsForm(nullptr)
{
    updating = true;
    showSharedKeys();
    softKey(F3) = textKey(MSG_APPLY, SOFTKEY_EMPTY);  // its look follows the values (styleApplyKey)
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_AILERON_DIFFERENTIAL));
    beginBuild();
    const int n = model->getServoCount(FUNC_AILERON);
    // The names, the shares and the row boxes have room for four servos, so a model with more
    // ailerons shows its first four.
    columns = int16_t(std::clamp(n, 0, MAX_SERVOS));
    buildComponents();
    // Must follow buildComponents, because it reads the control and amount boxes, which are null
    // until then.
    styleApplyKey();
    endBuild(model->modelType == MODEL_AERO);
}

FormDifferential::~FormDifferential() = default;

void FormDifferential::buildComponents()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(new Label(Locale::get(MSG_CONTROL)->text, false, TEXT_PADDING, font));
    auto* adjust = new Label(Locale::get(MSG_ADJUST)->text, false, TEXT_PADDING, font);
    adjust->alignment = Label::ALIGN_CENTRE;
    adjust->focusFlags |= FOCUS_STRETCH;
    header->addComponent(adjust);
    header->addComponent(new Label(Locale::get(MSG_MODE)->text, false, TEXT_PADDING, font));
    addComponent(header);

    Row* adjustment = new Row();
    controlBox = new Inputbox(nullptr, font);
    controlBox->onChange(this, &FormDifferential::selectedControlChanged);
    adjustment->addComponent(controlBox);
    // This spacer and the one behind the amount box both stretch, so they take up the row's spare
    // width on either side of it.
    adjustment->addComponent(stretchingSpacer());
    amountBox = new Intbox32(-AMOUNT_LIMIT, AMOUNT_LIMIT, 0, 1, 4, Locale::get(MSG_PERCENT), font);
    amountBox->flags |= Intbox32::FLAG_NO_ARROW;
    amountBox->onChange(this, &FormDifferential::selectedControlChanged);
    adjustment->addComponent(amountBox);
    adjustment->addComponent(stretchingSpacer());
    scope = new Buttonbox(nullptr, &Images::Single, font);
    scope->onChange(this, &FormDifferential::globalLocalChanged);
    adjustment->addComponent(scope);
    addComponent(adjustment);

    addComponent(new Spacer(1, RULE_GAP));
    addComponent(new Canvas(Canvas::Painter(nullptr, printRule), 1));

    Row* captions = new Row();
    captions->disableFocus(true);
    captions->addComponent(stretchingSpacer());
    const char* names[MAX_SERVOS] = {"S1", "S2", "S3", "S4"};
    for (int k = 0; k < columns; k++)
        captions->addComponent(new Label(names[k], true, TEXT_PADDING, font), int16_t(columnWidth(columns)));
    addComponent(captions);

    addTravelRow(MSG_UP, 0);
    // This gap holds the up effect texts and is component 6, UP_EFFECTS: header 0, adjustment 1,
    // gap 2, rule 3, captions 4 and up row 5 come before it. Adding or moving a component here
    // means changing the enum too, or printEffects draws in the wrong place.
    addComponent(new Spacer(1, int16_t(Font::getFontHeight(Font::getFont(UI_FONT_EFFECT)))));
    addTravelRow(MSG_DOWN, 1);
}

void FormDifferential::addTravelRow(LocaleMessages caption, int rowIndex)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    auto* label = new Label(Locale::get(caption)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    for (int k = 0; k < columns; k++) {
        // The range 0..125 fits the int8_t travel fields. The box starts at 100 until setValues
        // fills it.
        auto* box = new Intbox32(0, TRAVEL_MAX, TRAVEL_DEFAULT, 1, 3, Locale::get(MSG_PERCENT), font);
        box->flags |= Intbox32::FLAG_NO_ARROW;
        addRowBox(row, box, rowIndex, k);
    }
    addComponent(row);
}

int8_t& FormDifferential::stored(FlightMode& mode, int row, int column)
{
    // Returns a reference, so the same accessor serves for reading and for writing a travel.
    return row == 0 ? mode.aDiffPos[column] : mode.aDiffNeg[column];
}

bool FormDifferential::isCommon() const
{
    return (model->commonFlags & COMMON_G_ADIFF) != 0;
}

void FormDifferential::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    FlightMode* mode = showRowsAndScope();
    if (!mode)
        return;
    amountBox->setValue(mode->aDiffVal, true);
    controlBox->item = mode->aDiffSwitch;
    // Comes last, since the key's look depends on the control and the amount just shown.
    styleApplyKey();
}

// ---- edits ---------------------------------------------------------------------------------------

void FormDifferential::selectedControlChanged(FormComponent*)
{
    const SwitchItem control = controlBox->item;
    // The box's range of -100..100 fits int8_t, so the cast loses nothing.
    const int8_t amount = int8_t(amountBox->value);
    writeEdit(isCommon(), [&](FlightMode& mode) {
        mode.aDiffSwitch = control;
        mode.aDiffVal = amount;
    });
    styleApplyKey();
}

void FormDifferential::globalLocalChanged(FormComponent*)
{
    DifferentialScope group;
    changeScope(scope, group);
}

// ---- Apply ---------------------------------------------------------------------------------------

bool FormDifferential::applyAvailable() const
{
    // The control's present value is not asked: with the control at 0, Apply leaves the travels as
    // shown and still clears the amount.
    return controlBox->item.isAssigned() && amountBox->value != 0;
}

void FormDifferential::styleApplyKey()
{
    softKey(F3).type = applyAvailable() ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;
}

int FormDifferential::adjustment(SwitchItem& control, int amount)
{
    // Multiplied before dividing to keep the precision, then cut towards zero: a control at 2000
    // with amount 30 gives 15, and one at -1000 gives -7.
    return control.isAssigned() ? control.getValue() * amount / FULL_SCALE : 0;
}

void FormDifferential::apply()
{
    if (!applyAvailable())
        return;
    // Read once before the write, so that all servos shift by the same amount even if the control
    // is moving.
    const int s = controlBox->item.getValue() * amountBox->value / FULL_SCALE;
    const bool written = writeEdit(isCommon(), [&](FlightMode& mode) {
        for (int k = 0; k < columns; k++) {
            // Starts from the boxes, not from the mode passed in, so each mode written gets the
            // same travels. With s = 15, travels of 100 become 115 up and 85 down; an up travel of
            // 120 stops at 125 and the rest is lost.
            mode.aDiffPos[k] = int8_t(std::clamp(rowBoxes[0][k]->value + s, 0, TRAVEL_MAX));
            mode.aDiffNeg[k] = int8_t(std::clamp(rowBoxes[1][k]->value - s, 0, TRAVEL_MAX));
        }
        // Without this the adjustment would act a second time on top of the travels that now
        // contain it.
        mode.aDiffVal = 0;
    });
    if (!written)
        return;
    // Marks the refresh below as the form's own update, not an edit by the user. The travels are
    // shown again from the stored values, which may have been clamped.
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    if (FlightMode* shown = shownFlightMode())
        showRows(*shown);
    amountBox->setValue(0, true);
    styleApplyKey();
}

// ---- keys and timer ------------------------------------------------------------------------------

bool FormDifferential::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code == KEY_3) {
        apply();
        return true;
    }
    return sharedKey(code);
}

bool FormDifferential::timerCallback()
{
    if (flightModeIndex < 0)
        return false;
    FineTuningForm::timerCallback();
    return true;  // the effect values move with the controls
}

// ---- the effect values ---------------------------------------------------------------------------

int FormDifferential::butterflyShare(const FlightMode& mode, int amount, int adjust, int k)
{
    // The differential's own adjust amount, the one the aileron servos take.
    return (amount * adjust * mode.brakeAdjust[ADJUST_DIFF] / FULL_SCALE + amount * mode.brakeDiff[k])
        / FULL_SCALE;
}

int FormDifferential::upEffect(int up, int adj, int share)
{
    // Only a positive share adds to the up travel; downEffect takes the others. The share
    // therefore widens one side and leaves the other alone.
    return std::clamp(up + adj + (share > 0 ? share : 0), 0, TRAVEL_MAX);
}

int FormDifferential::downEffect(int down, int adj, int share)
{
    // Subtracting a negative share enlarges the travel: down 80, adjustment 15 and share -20 give
    // 80 - 15 + 20 = 85, while an up travel of 80 gives 95 without the share.
    return std::clamp(down - adj - (share <= 0 ? share : 0), 0, TRAVEL_MAX);
}

void FormDifferential::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    // Drawn after the form itself, so the texts lie on top of its widgets.
    if (columns > 0 && flightModeIndex >= 0)
        printEffects(adapter);
}

void FormDifferential::printEffects(DisplayAdapter* adapter)
{
    const int adj = adjustment(controlBox->item, amountBox->value);
    // Stays at zero if no flight mode can be shown. Example of a share: amount 4000, adjust 2000,
    // brakeAdjust 20 and brakeDiff 10 give (40000 + 40000) / 4000 = 20.
    int shares[MAX_SERVOS] = {};
    {
        ModelAccessGuard access;
        if (const FlightMode* mode = shownFlightMode())
            for (int k = 0; k < columns; k++)
                shares[k] = butterflyShare(*mode, model->airbrakeValue, model->airbrakeValue2, k);
    }
    const Font_Enum font = Font::getFont(UI_FONT_EFFECT);
    const int width = adapter->getWidth();
    // Divides the width by columns + 1.5, in whole numbers, which leaves one and a half columns
    // for the caption: 320 pixels and four servos give 3200 / 55 = 58.
    const int column = width * 10 / (10 * columns + 15);
    const int percentWidth
        = Font::getTextWidth(Font::getFont(UI_FONT_REGULAR), Locale::get(MSG_PERCENT)->text);
    // A child's top already counts the form's padding.
    const int upTop = getComponentsTop(UP_EFFECTS) - scrollPosition;
    // One index past the last row gives the position just below it, where the down texts belong.
    const int downTop = getComponentsTop(DOWN_ROW + 1) - scrollPosition;
    const DisplayAdapter::PositionOffset at = adapter->origin();
    Current_Color = EFFECT_COLOUR;
    for (int k = 0; k < columns; k++) {
        // Right edge of the digits, short of the box's percent sign. With width 320, column 58 and
        // a sign of 12 pixels, the last of four servos ends at 308 and the first at 134; each text
        // is then set to the left of this by its own width.
        const int right = width - (columns - 1 - k) * column - percentWidth;
        const int values[2] = {upEffect(rowBoxes[0][k]->value, adj, shares[k]),
                               downEffect(rowBoxes[1][k]->value, adj, shares[k])};
        const int tops[2] = {upTop, downTop};
        for (int r = 0; r < 2; r++) {
            String text("(");
            text.int2string(values[r], 0, 0, 0, false);
            text.append(")");
            adapter->string(at.x + right - Font::getTextWidth(font, text.text), at.y + tops[r], text.text,
                            font);
        }
    }
}
