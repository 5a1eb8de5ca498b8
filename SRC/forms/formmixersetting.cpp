/*
 * Builds and runs the settings screen of one free mix. The constructor counts the slave's servos,
 * builds the rows that suit the mix and the model, and lets setValues fill them from the shown
 * flight mode. Number boxes and the switch write back through selectedIndexChanged, which stores
 * the whole set at once; the toggles go through buttonChanged, which changes one setting and then
 * carries it to the other flight modes if the mix is common. Widgets the model does not need stay
 * null, so the code that fills or reads them tests for that first. The intensity in effect is
 * worked out anew at each drawing.
 */
#include "forms/formmixersetting.h"

#include "forms/formmixer.h"
#include "forms/formmixeredit.h"
#include "forms/setuprows.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/formmanager.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short CURVE_GAP = 86;
constexpr short CURVE_WIDTH = 80;
constexpr short DELAY_CAPTION_WIDTH = 101;
constexpr short SIDES_WIDTH = 144;
constexpr short DELAY_WIDTH = 72;
constexpr int VALUE_LIMIT = 100;
constexpr int OUTPUT_DEFAULT = 100;
constexpr int FULL_SCALE = 4000;
// Each link is a two-bit number in the mix's bits: the master link in bits 1 and 2, the slave link
// in bits 3 and 4.
constexpr int LINK_SHIFT_M = 1;
constexpr int LINK_SHIFT_S = 3;

Label* centredLabel(LocaleMessages text)
{
    auto* label = new Label(Locale::get(text)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_SMALL));
    label->alignment = Label::ALIGN_CENTRE;
    return label;
}

const Image& toggleImage(bool on)
{
    return on ? Images::ConfirmSmall : Images::RejectSmall;
}

// The name a mix's end shows: the function's label, "Butterfly" for the butterfly master, "..."
// without a function.
const char* endName(Model& model, int code)
{
    // The model's functions are asked first, so "Butterfly" appears only when no function has that
    // code. The text returned belongs to the model or the locale table, so the caller copies it
    // while it holds the guard.
    if (const ModelFunction* f = model.getFunctionById(short(code)))
        return f->label.text;
    if (code == FUNC_BUTTERFLY)
        return Locale::get(MSG_BUTTERFLY)->text;
    return Locale::get(MSG_ELLIPSIS)->text;
}

int linkValue(uint8_t bits, int shift)
{
    return (bits >> shift) & 3;
}

// Replaces one link and keeps the other bits. The remainder makes the presses run 0, 1, 2 and back
// to 0: with bits 4 and shift 1 the link is 2, the caller passes 3, 3 % 3 is 0, and the bits
// become 0.
uint8_t withLink(uint8_t bits, int shift, int value)
{
    return uint8_t((bits & ~(3 << shift)) | ((value % 3) << shift));
}

// Link 0 shows the reject mark and hides the indicator; 1 shows the Inc picture and 2 the Dec
// picture beside a confirm mark.
void showLink(Buttonbox* toggle, Buttonbox* indicator, int value)
{
    toggle->image = &toggleImage(value != 0);
    indicator->setVisible(value != 0);
    indicator->image = value == 2 ? &Images::Dec : &Images::Inc;
}

}  // namespace

FormMixerSetting::FormMixerSetting(Model* model_, int index) : FineTuningForm(model_), mixIndex(index)
{
    // Held set until the rows are built and filled, so that this work runs as an update and not as
    // the user's edits.
    updating = true;
    {
        ModelAccessGuard access(model);
        // The count must be known before buildMenu, which makes one output column for each servo.
        // It is held to the size of the outputs arrays, and without a mix it stays 0, which leaves
        // the output rows out.
        if (exists())
            servoCount = std::clamp<int>(model->getServoCount(connection()->slave), 0, MAX_SERVOS);
    }
    setSoftKeys({NO_KEY, servoDisplayKey(), NO_KEY, iconKey(Images::Curve), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_FREE_MIXES));
    beginBuild();
    buildMenu();
    setValues();
    updating = false;
}

FormMixerSetting::~FormMixerSetting() = default;

FunctionMixDest* FormMixerSetting::connection()
{
    return model->getMixConnection(mixIndex);
}

bool FormMixerSetting::exists()
{
    return mixIndex >= 0 && unsigned(mixIndex) < model->mixesMain.count;
}

bool FormMixerSetting::isCommon()
{
    // exists() comes first, so that the connection is looked at only for an index within the list.
    return exists() && (connection()->flags & MIXDEST_COMMON) != 0;
}

// ---- rows ----------------------------------------------------------------------------------------

void FormMixerSetting::buildMenu()
{
    // The order of these calls is the order of the rows on the screen, and so the order in which
    // the focus meets them.
    addTitleRow();
    addValueRows();
    addDelayRows();
    addOutputRows();
    addOptionRows();
}

void FormMixerSetting::addTitleRow()
{
    String title;
    {
        ModelAccessGuard access(model);
        // A copy of the connection, or a default one when the mix is gone, so the title can be put
        // together either way. The finished string outlives the guard, and the widgets are made
        // after its release.
        const FunctionMixDest dest = exists() ? *connection() : FunctionMixDest();
        title.assign(endName(*model, dest.master));
        title.append(" >> ");
        title.append(endName(*model, dest.slave));
    }
    Row* row = new Row();
    row->addComponent(stretchLabel(title.text, UI_FONT_BOLD));
    scope = new Buttonbox(nullptr, &Images::Global, Font::getFont(UI_FONT_REGULAR));
    scope->onChange(this, &FormMixerSetting::globalLocalChanged);
    row->addComponent(scope);
    addComponent(row);
    addComponent(new Spacer(1, short(Font::getFontHeight(Font::getFont(UI_FONT_REGULAR)) / 2)));
}

// Shared by the intensity and the servo outputs: a percent box in steps of 1 whose change stores
// the whole set of boxes through selectedIndexChanged.
Intbox32* FormMixerSetting::valueEditor(int min, int max, int value, unsigned char digits)
{
    auto* box
        = new Intbox32(min, max, value, 1, digits, Locale::get(MSG_PERCENT), Font::getFont(UI_FONT_REGULAR));
    box->onChange(this, &FormMixerSetting::selectedIndexChanged);
    return box;
}

void FormMixerSetting::addValueRows()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(new Label(Locale::get(MSG_MASTER_VALUE)->text, false, TEXT_PADDING, font));
    auto* sw = new Label(Locale::get(MSG_SWITCH)->text, true, TEXT_PADDING, font);
    sw->focusFlags |= FOCUS_STRETCH;
    header->addComponent(sw);
    // The same gap stands before the curve preview in the row below; change both together, or the
    // "Curve" heading moves away from its preview.
    header->addComponent(new Spacer(CURVE_GAP, 1), CURVE_GAP);
    header->addComponent(new Label(Locale::get(MSG_CURVE)->text, false, TEXT_PADDING, font));
    addComponent(header);

    Row* values = new Row();
    valueBox = valueEditor(-VALUE_LIMIT, VALUE_LIMIT, 0, 4);
    values->addComponent(valueBox);
    // Left empty here; printForm writes the text before each drawing.
    effectLabel = new Label("", false, TEXT_PADDING, Font::getFont(UI_FONT_SMALL));
    values->addComponent(effectLabel);
    values->addComponent(stretchSpacer());
    switchBox = new Inputbox(nullptr, font);
    switchBox->onChange(this, &FormMixerSetting::selectedIndexChanged);
    values->addComponent(switchBox);
    values->addComponent(new Spacer(CURVE_GAP, 1), CURVE_GAP);
    preview = new CurveSmallbox(font);
    preview->onChange(this, &FormMixerSetting::curveClicked);
    values->addComponent(preview, CURVE_WIDTH);
    addComponent(values);

    addComponent(new Spacer(1, RULE_GAP));
    auto* rule = new Frame(-1, 0, false, false);
    rule->frameStyle = Frame::STYLE_RECTANGLE;
    rule->borderColor = RULE_COLOUR;
    rule->fixedHeight = 1;
    addComponent(rule);
    addComponent(new Spacer(1, RULE_GAP));
}

void FormMixerSetting::addDelayRows()
{
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(new Spacer(DELAY_CAPTION_WIDTH, 1), DELAY_CAPTION_WIDTH);
    header->addComponent(centredLabel(MSG_SOURCE_SIDES), SIDES_WIDTH);
    header->addComponent(stretchSpacer());
    header->addComponent(centredLabel(MSG_SWITCH_SIDES), SIDES_WIDTH);
    addComponent(header);

    Row* delays = new Row();
    delays->addComponent(
        new Label(Locale::get(MSG_DELAY)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)),
        DELAY_CAPTION_WIDTH);
    // Pointers to the members, so that the loop can store each new box in its own field. The order
    // is the order on the screen: the two source delays, a stretch before the third box, then the
    // two switch delays. It has to match the two headings above.
    Intbox32** boxes[4] = {&delayN, &delayP, &delaySwN, &delaySwP};
    for (int k = 0; k < 4; k++) {
        if (k == 2)
            delays->addComponent(stretchSpacer());
        auto* box
            = new Intbox32(0, DELAY_MAX, 0, 1, 4, Locale::get(MSG_SECONDS), Font::getFont(UI_FONT_REGULAR));
        // The value counts tenths and is shown with one decimal: 25 reads 2.5, and the upper limit
        // of 100 reads 10.0.
        box->setDecimals(1);
        box->flags |= Intbox32::FLAG_NO_ARROW;
        box->onChange(this, &FormMixerSetting::selectedIndexChanged);
        delays->addComponent(box, DELAY_WIDTH);
        *boxes[k] = box;
    }
    addComponent(delays);
    addComponent(new Spacer(1, short(Font::getFontHeight(Font::getFont(UI_FONT_REGULAR)))));
}

void FormMixerSetting::addOutputRows()
{
    const int n = servoCount;
    // With one servo or none there are no output boxes. Their pointers stay null, and
    // selectedIndexChanged then leaves the stored outputs as they are.
    if (n <= 1)
        return;
    // The columns narrow as servos are added: 4500 / 35 gives 128 for two, 4500 / 45 gives 100 for
    // three and 4500 / 55 gives 81 for four.
    const short w = short(columnWidth(n));
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    static const char* const NAMES[MAX_SERVOS] = {"S1", "S2", "S3", "S4"};
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(stretchSpacer());
    for (int k = 0; k < n; k++)
        header->addComponent(new Label(NAMES[k], true, TEXT_PADDING, font), w);
    addComponent(header);

    // The first pass builds the Inc row into outputs, the second the Dec row into outputsN. Only
    // the first carries the caption; the second has a stretch in its place, which keeps the
    // columns in line.
    for (int side = 0; side < 2; side++) {
        Row* row = new Row();
        if (side == 0)
            row->addComponent(stretchLabel(Locale::get(MSG_MIX_OUTPUT)->text, UI_FONT_BOLD));
        else
            row->addComponent(stretchSpacer());
        auto* icon = new Buttonbox(nullptr, side == 0 ? &Images::Inc : &Images::Dec, font);
        icon->disableFocus(true);
        row->addComponent(icon);
        Intbox32** boxes = side == 0 ? outputs : outputsN;
        for (int k = 0; k < n; k++) {
            boxes[k] = valueEditor(0, OUTPUT_MAX, OUTPUT_DEFAULT, 3);
            boxes[k]->flags |= Intbox32::FLAG_NO_ARROW;
            row->addComponent(boxes[k], w);
        }
        addComponent(row);
    }
    addComponent(new Spacer(1, short(Font::getFontHeight(font))));
}

// Ends a caption row with its toggle and adds it to the form. With an indicator pointer it also
// puts a hidden, unfocusable icon before the toggle and stores it there. The pictures set here are
// only a start: showToggles puts in the real ones.
Buttonbox* FormMixerSetting::addToggleRow(Row* row, Buttonbox** indicator)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    if (indicator) {
        *indicator = new Buttonbox(nullptr, &Images::Inc, font);
        (*indicator)->disableFocus(true);
        (*indicator)->setVisible(false);
        row->addComponent(*indicator);
    }
    auto* toggle = new Buttonbox(nullptr, &Images::RejectSmall, font);
    toggle->onChange(this, &FormMixerSetting::buttonChanged);
    row->addComponent(toggle);
    addComponent(row);
    return toggle;
}

void FormMixerSetting::addOptionRows()
{
    // A local copy: it is read after the guard is released, and clearing its master below does not
    // touch the stored connection.
    FunctionMixDest dest;
    bool singleDirection;
    {
        ModelAccessGuard access(model);
        if (exists())
            dest = *connection();
        const ModelFunction* slave = model->getFunctionById(dest.slave);
        // An aero model has the direction row whatever the mix; a general model has it only with
        // more than one motor and a throttle slave. Otherwise directionToggle and directionIcon
        // stay null.
        singleDirection = model->modelType == MODEL_AERO
            || (model->modelType == MODEL_GENERAL && model->motorCount > 1 && slave
                && slave->code == FUNC_THROTTLE);
        const ModelFunction* master = model->getFunctionById(dest.master);
        if (!(master && master->code == FUNC_THROTTLE))
            dest.master = 0;  // only a throttle master that exists has the asymmetric row
    }
    auto caption = [](LocaleMessages text) {
        Row* row = new Row();
        row->addComponent(stretchLabel(Locale::get(text)->text, UI_FONT_REGULAR));
        return row;
    };
    if (dest.master == FUNC_THROTTLE)
        asymmetricToggle = addToggleRow(caption(MSG_THROTTLE_ASYMMETRIC_MIX), nullptr);
    if (singleDirection) {
        Row* row = caption(MSG_MOTOR_SINGLE_DIRECTION);
        directionIcon = new Buttonbox(nullptr, &Images::SingleDir, Font::getFont(UI_FONT_REGULAR));
        directionIcon->disableFocus(true);
        row->addComponent(directionIcon);
        directionToggle = addToggleRow(row, nullptr);
    }
    masterLinkToggle = addToggleRow(caption(MSG_MASTER_LINK), &masterLinkIcon);
    slaveLinkToggle = addToggleRow(caption(MSG_SLAVE_LINK), &slaveLinkIcon);
    trimToggle = addToggleRow(caption(MSG_TRIM), nullptr);
    dualRateToggle = addToggleRow(caption(MSG_SLAVE_DUAL_RATE), nullptr);
    // Built for any slave and then shown or hidden by showToggles, so its toggle is never null,
    // unlike the direction and asymmetric ones.
    differentialRow = caption(MSG_AILERON_DIFFERENTIAL);
    differentialToggle = addToggleRow(differentialRow, nullptr);
}

// ---- values --------------------------------------------------------------------------------------

void FormMixerSetting::showToggles(const FunctionMix& mix, const FunctionMixDest& dest)
{
    // directionIcon is made together with directionToggle, so this one test covers both.
    if (directionToggle) {
        const bool single = (mix.bits & MIX_DIRECTION) != 0;
        directionIcon->image = single ? &Images::SingleDir : &Images::DoubleDir;
        directionToggle->image = &toggleImage(single);
    }
    showLink(masterLinkToggle, masterLinkIcon, linkValue(mix.bits, LINK_SHIFT_M));
    showLink(slaveLinkToggle, slaveLinkIcon, linkValue(mix.bits, LINK_SHIFT_S));
    trimToggle->image = &toggleImage(mix.bits & MIX_M_TRIM);
    dualRateToggle->image = &toggleImage(mix.bits & MIX_S_DR);
    differentialToggle->image = &toggleImage(mix.bits & MIX_S_DIFF);
    differentialRow->setVisible(dest.slave == FUNC_AILERON);
    if (asymmetricToggle)
        asymmetricToggle->image = &toggleImage(dest.flags & MIXDEST_THR_ASYMMETRIC);
}

void FormMixerSetting::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    FlightMode* mode = shownFlightMode();
    // The flight mode's mix list has its own count, tested apart from the model's list of
    // connections. If either lacks the mix, the widgets keep what they show.
    if (!exists() || !mode || unsigned(mixIndex) >= mode->mixValues.count)
        return;
    const FunctionMix& mix = mode->mixValues.data[mixIndex];
    const FunctionMixDest& dest = *connection();
    curve.type = CurveType(mix.curveType);
    // The sizes are those of the preview's arrays, so the mix's point arrays must be at least as
    // long.
    std::memcpy(curve.xs, mix.pointsIn, sizeof curve.xs);
    std::memcpy(curve.ys, mix.pointsOut, sizeof curve.ys);
    preview->setValues(&curve.type, curve.xs, curve.ys);
    showScope(scope, (dest.flags & MIXDEST_COMMON) != 0);
    valueBox->setValue(mix.intensity, true);
    switchBox->item = mix.sw;
    delayN->setValue(mix.delayN, true);
    delayP->setValue(mix.delayP, true);
    delaySwN->setValue(mix.delaySwN, true);
    delaySwP->setValue(mix.delaySwP, true);
    // Columns past the servo count, or all of them when there are no output rows, have null boxes
    // and are passed over.
    for (int k = 0; k < MAX_SERVOS; k++) {
        if (outputs[k])
            outputs[k]->setValue(mix.sOutput[k], true);
        if (outputsN[k])
            outputsN[k]->setValue(mix.sOutputN[k], true);
    }
    showToggles(mix, dest);
    // Opening the screen, following a flight mode and returning from the curve editor all count
    // as a change of the model.
    access.markChanged();
}

// ---- edits ---------------------------------------------------------------------------------------

void FormMixerSetting::selectedIndexChanged(FormComponent*)
{
    // Whichever box changed, the full set is stored. In a common mix one edit therefore gives each
    // flight mode that has the entry all the values on the screen, not just the changed one.
    if (!acceptsEdits() || !exists())
        return;
    const unsigned i = unsigned(mixIndex);
    writeEdit(isCommon(), [&](FlightMode& mode) {
        if (i >= mode.mixValues.count)
            return;
        FunctionMix& mix = mode.mixValues.data[i];
        // The narrowing casts lose nothing while the boxes keep their limits: the intensity stays
        // within 100 either way, the delays end at 100 and the outputs at 125, below the 127 an
        // int8_t can hold. Raising OUTPUT_MAX above 127 would break this.
        mix.intensity = int8_t(valueBox->value);
        mix.delayP = uint8_t(delayP->value);
        mix.delayN = uint8_t(delayN->value);
        mix.delaySwP = uint8_t(delaySwP->value);
        mix.delaySwN = uint8_t(delaySwN->value);
        mix.sw = switchBox->item;
        for (int k = 0; k < MAX_SERVOS; k++) {
            if (outputs[k])
                mix.sOutput[k] = int8_t(outputs[k]->value);
            if (outputsN[k])
                mix.sOutputN[k] = int8_t(outputsN[k]->value);
        }
    });
}

void FormMixerSetting::buttonChanged(FormComponent* sender)
{
    auto* button = static_cast<Buttonbox*>(sender);
    if (!acceptsEdits() || !button->checked)
        return;
    // The mark is taken off at once, so the button works as a push: the state lives in the mix and
    // is shown by the picture, and the next press is seen as a new one.
    button->checked = 0;
    if (mixIndex < 0)
        return;
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    FlightMode* shown = shownFlightMode();
    const unsigned i = unsigned(mixIndex);
    if (!exists() || !shown || i >= shown->mixValues.count)
        return;
    FunctionMix& mix = shown->mixValues.data[i];
    FunctionMixDest& dest = *connection();
    // The direction and asymmetric toggles may be null, but the sender is a real button and so
    // never matches a missing one. The asymmetric flag sits in the connection, outside the flight
    // modes, so it holds for them all even when the mix is not common.
    if (button == directionToggle)
        mix.bits ^= MIX_DIRECTION;
    else if (button == masterLinkToggle)
        mix.bits = withLink(mix.bits, LINK_SHIFT_M, linkValue(mix.bits, LINK_SHIFT_M) + 1);
    else if (button == slaveLinkToggle)
        mix.bits = withLink(mix.bits, LINK_SHIFT_S, linkValue(mix.bits, LINK_SHIFT_S) + 1);
    else if (button == trimToggle)
        mix.bits ^= MIX_M_TRIM;
    else if (button == dualRateToggle)
        mix.bits ^= MIX_S_DR;
    else if (button == differentialToggle)
        mix.bits ^= MIX_S_DIFF;
    else if (button == asymmetricToggle)
        dest.flags ^= MIXDEST_THR_ASYMMETRIC;
    // The new values are copied from the shown flight mode instead of being flipped in each one,
    // as a flip would keep any difference between them.
    if (dest.flags & MIXDEST_COMMON) {
        FreeMixScope group(mixIndex);
        for (int m = 0; m < model->flightModeCount; m++)
            if (m != flightModeIndex)
                group.copyValues(*shown, *model->getFlightMode(m));
    }
    showToggles(mix, dest);
    access.markChanged();
}

void FormMixerSetting::globalLocalChanged(FormComponent* button)
{
    if (mixIndex < 0) {
        // Unmarked, so that the next press reaches the handler again.
        static_cast<Buttonbox*>(button)->checked = 0;
        return;
    }
    {
        // The question follows the stored flag, whatever the button shows.
        ModelAccessGuard access(model);
        if (!exists()) {
            scope->checked = 0;
            return;
        }
        showScope(scope, isCommon());
    }
    // The guard ended with the block above, so this function no longer holds the model while
    // changeScope puts its question.
    FreeMixScope group(mixIndex);
    changeScope(scope, group);
}

void FormMixerSetting::curveClicked(FormComponent*)
{
    openCurveEditor();
}

void FormMixerSetting::openCurveEditor()
{
    if (mixIndex < 0)
        return;
    // The call comes back only when the editor is closed. setValues then reads the mix again, so
    // that the preview shows the edited curve.
    FormManager::instance()->addForm(new FormMixerEdit(model, mixIndex), true);
    setValues();
}

// ---- keys, timer, drawing ------------------------------------------------------------------------

bool FormMixerSetting::buttonClicked(ButtonCode code, int repeat)
{
    // The base form, and through it the focused widget, gets the key first; only a key it leaves
    // reaches the cases below.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_4:
        openCurveEditor();
        return true;
    default:
        return handleCommonKey(code);
    }
}

bool FormMixerSetting::timerCallback()
{
    // The base's own answer is dropped: "(N)" is worked out only in printForm, so each tick has to
    // report a change for it to stay current.
    FineTuningForm::timerCallback();
    return true;  // "(N)" follows the switch
}

int FormMixerSetting::effectiveIntensity(int switchFactor, int intensity)
{
    // Example: 3000 * 33 = 99000, which is 24 with 3000 left over, and 3000 passes 2000, so the
    // result is 25. With -3000 the remainder is negative and the result stays -24. A remainder of
    // exactly 2000 is not rounded up: 2000 * 75 gives 37.
    const int32_t p = int32_t(switchFactor) * intensity;
    return p / FULL_SCALE + (p % FULL_SCALE > FULL_SCALE / 2 ? 1 : 0);
}

void FormMixerSetting::printForm(DisplayAdapter* adapter)
{
    // The box's value is used as it stands, which is also the intensity in effect when no switch
    // is assigned.
    int n = valueBox->value;
    if (switchBox->item.isAssigned()) {
        ModelAccessGuard access(model);
        // Full scale stands in when the mix is gone, which gives back the box's value unchanged.
        n = effectiveIntensity(exists() ? connection()->switchState : FULL_SCALE, valueBox->value);
    }
    effectLabel->text.assign("(");
    effectLabel->text.int2string(n, 0, 4, '.', false);
    effectLabel->text.append(")");
    // Drawn last, since the label's text has to be ready before the base form draws the widgets.
    Form::printForm(adapter);
}
