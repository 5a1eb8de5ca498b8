/*
 * Edits the rates, expos and switch of one model function at the switch position now in force, and
 * draws the resulting curve beside the rows. A changed box goes through changedCallback to
 * storeEdit, which hands writeEdit a lambda to run on a flight mode's settings; setValues carries
 * the stored values back into the boxes. The timer follows the flight mode, the position and the
 * stick, and takeLiveValues keeps a snapshot that the graph methods draw from. If the function
 * does not exist no rows are built, and a null rateNeg tells the other methods so.
 */
#include "forms/formdrexpoedit.h"

#include "gui/buttonbox.h"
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
#include "runtime/messageids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t HELP_PAGE = 23;
constexpr short BOX_WIDTH = 77;
constexpr short SPACER_HEIGHT = 4;
// The start values fill new boxes and are also what Clear writes back.
constexpr short RATE_MIN = 0, RATE_MAX = 125, RATE_START = 100;
constexpr short EXPO_MIN = -100, EXPO_MAX = 100, EXPO_START = 0;
constexpr uint8_t UI_FONT_GRAPH = 3;
// The band from -10 to 10 belongs to neither side, so small movements around the centre do not
// shift the focus.
constexpr int SIDE_LIVE = 10;  // input beyond this on a side makes that side's box the edited one

// The graph: its viewport from the right edge, the centre, 78 px to 100 %.
constexpr int ROWS_LESS = 164;
constexpr int GRAPH_FROM_RIGHT = 160, GRAPH_TOP = 10, GRAPH_W = 156, GRAPH_H = 260;
// The centre is half the viewport, 156 / 2 and 260 / 2. With UNIT equal to CX, full stick travel
// reaches the left and right edges.
constexpr int CX = 78, CY = 130, UNIT = 78;
// Tick heights for plus and minus 100 %: 130 - 78 = 52 and 130 + 78 = 208.
constexpr int TICK_HIGH = 52, TICK_LOW = 208, TICK_HALF = 3;
constexpr int TEXT_INSET = 3, TEXT_RIGHT = 153;
constexpr uint32_t AXIS_COLOUR = 0xFF777777;
constexpr float CURVE_WIDTH = 3.0f;

// Returns a reference to the shared image, not a copy, because applyAllowed recognises the checked
// state by comparing image addresses.
const Image& checkImage(bool set)
{
    return set ? Images::ConfirmSmall : Images::RejectSmall;
}

const Image& directionImage(bool symmetric)
{
    return symmetric ? Images::SingleDir : Images::DoubleDir;
}

Label* caption(LocaleMessages text, uint8_t font)
{
    return new Label(Locale::get(text)->text, false, TEXT_PADDING, Font::getFont(font));
}

Buttonbox* checkBox(bool set)
{
    return new Buttonbox(nullptr, &checkImage(set), Font::getFont(UI_FONT_REGULAR));
}

// The result fits an int8_t because the widest limit passed in is 125, below 127.
int8_t clampPercent(long v, int lo, int hi)
{
    return int8_t(std::clamp(v, long(lo), long(hi)));
}

}  // namespace

// "G-DR": the function's rates, expos, switch, "Sym" and "SmthDR" common to every flight mode.
class FormDrExpoEdit::DrScope : public ScopeGroup {
public:
    explicit DrScope(int index) : index(index) {}
    bool isCommon(Model& model) const override
    {
        const ModelFunction* f = model.getFunction(index);
        return f && (f->flags & FUNCTION_G_DR);
    }
    // Changes the flag on the function, which all flight modes share; the values themselves are
    // moved by copyValues.
    void setCommon(Model& model, bool common) override
    {
        if (ModelFunction* f = model.getFunction(index))
            f->flags = uint8_t(common ? f->flags | FUNCTION_G_DR : f->flags & ~FUNCTION_G_DR);
    }
    // Copies all switch positions at once, not just the one shown. Of the flags only the two in
    // COPIED are replaced; the target keeps its other bits.
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        if (index >= int(from.functionSpecs.count))
            return;
        const FunctionSpec& s = from.functionSpecs[unsigned(index)];
        FunctionSpec& d = to.functionSpecs[unsigned(index)];
        std::memcpy(d.dualRate, s.dualRate, sizeof d.dualRate);
        std::memcpy(d.expos, s.expos, sizeof d.expos);
        d.drSwitch = s.drSwitch;
        constexpr uint8_t COPIED = SPEC_SYM | SPEC_SMOOTH_DR;
        d.flags = uint8_t((d.flags & ~COPIED) | (s.flags & COPIED));
    }

private:
    int index;
};

// The closing timerCallback picks up the position in force and the live values at once, so the
// first picture does not wait for a timer tick.
FormDrExpoEdit::FormDrExpoEdit(Model* model_, int functionIndex_)
    : FineTuningForm(model_), functionIndex(int16_t(functionIndex_))
{
    ValuesUpdate update(*this);
    // Clear and Apply take their look from the focused row (checkButtons).
    setSoftKeys({symKey(), servoDisplayKey(), textKey(MSG_CLEAR, SOFTKEY_EMPTY),
                 textKey(MSG_APPLY, SOFTKEY_EMPTY), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_DR_EXPO_EDIT));
    onChange(this, &FormDrExpoEdit::indexChanged);
    beginBuild();
    buildMenu();
    checkButtons();
    timerCallback();
}

FormDrExpoEdit::~FormDrExpoEdit() = default;

// ---- the model -----------------------------------------------------------------------------------

ModelFunction* FormDrExpoEdit::function()
{
    return model->getFunction(functionIndex);
}

// Null when the model has no such function; callers test for it before they touch the settings.
FunctionSpec* FormDrExpoEdit::functionSettings(FlightMode& mode)
{
    if (!function())
        return nullptr;
    return &mode.functionSpecs[unsigned(functionIndex)];
}

// Null without a flight mode or function, which makes every edit path return early.
FunctionSpec* FormDrExpoEdit::shownSettings()
{
    FlightMode* mode = shownFlightMode();
    return mode ? functionSettings(*mode) : nullptr;
}

bool FormDrExpoEdit::common()
{
    const ModelFunction* f = function();
    return f && (f->flags & FUNCTION_G_DR);
}

// Reads the widgets instead of the model: the switch must be assigned and the proportional box
// must show its check mark. Both have to be up to date before checkButtons asks.
bool FormDrExpoEdit::applyAllowed()
{
    return switchBox && switchBox->item.isAssigned() && propBox && propBox->image == &Images::ConfirmSmall;
}

// ---- building ------------------------------------------------------------------------------------

Intbox32* FormDrExpoEdit::createIntbox(short min, short max, short value)
{
    auto* box = new Intbox32(min, max, value, 1, 4, nullptr, Font::getFont(UI_FONT_REGULAR));
    box->setToAppend(Locale::get(MSG_PERCENT));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    // Every value box reports here, so storeEdit has to find out from the sender which one
    // changed.
    box->onChange(this, &FormDrExpoEdit::changedCallback);
    return box;
}

// Adds the rows in a fixed order, since checkButtons and clearRow compare the focused index with
// ROW_RATE and ROW_EXPO. Inserting a row above them shifts these indexes. The throttle and
// symmetric flags are worked out first because they decide which rows and boxes appear.
void FormDrExpoEdit::buildMenu()
{
    {
        ModelAccessGuard access;
        const ModelFunction* f = function();
        if (!f)
            return;
        throttleOneSided = f->code == FUNC_THROTTLE && (model->modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
        hasSymmetricRow = f->code == FUNC_AILERON || f->code == FUNC_RUDDER;
        addTitleRow(*f);
    }
    addComponent(new Spacer(-1, SPACER_HEIGHT));
    addPositionRow();
    addValueRow(MSG_RATE, rateNeg, ratePos, RATE_MIN, RATE_MAX, RATE_START);
    addValueRow(MSG_EXPONENTIAL, expoNeg, expoPos, EXPO_MIN, EXPO_MAX, EXPO_START);
    // The box is hidden but still created: setValues loads it and storeEdit writes it back, so the
    // stored negative expo survives edits to the other values.
    if (throttleOneSided) {
        expoNeg->setVisible(false);
        expoNeg->disableFocus(true);
    }
    addSwitchRow();
    if (hasSymmetricRow)
        addSymmetricRow();
    setValues();
}

void FormDrExpoEdit::addTitleRow(const ModelFunction& f)
{
    String text("»");
    text.append(f.label.text);
    text.append("«");
    Row* row = new Row();
    auto* name = new Label(text.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    name->focusFlags |= FOCUS_STRETCH;
    row->addComponent(name);
    scopeButton = new Buttonbox(nullptr, &Images::Single, Font::getFont(UI_FONT_REGULAR));
    scopeButton->onChange(this, &FormDrExpoEdit::globalLocalIndexChanged);
    row->addComponent(scopeButton);
    addComponent(row);
}

// The caption is kept in a member because setValues rewrites its number whenever the position
// changes. The row only labels the columns and takes no focus.
void FormDrExpoEdit::addPositionRow()
{
    Row* row = new Row();
    row->disableFocus(true);
    positionCaption = caption(MSG_POSITION, UI_FONT_BOLD);
    positionCaption->focusFlags |= FOCUS_STRETCH;
    row->addComponent(positionCaption);
    for (const Image* image : {&Images::Dec, &Images::Inc}) {
        auto* icon = new Buttonbox(nullptr, image, Font::getFont(UI_FONT_REGULAR));
        icon->disableFocus(true);
        row->addComponent(icon, BOX_WIDTH);
    }
    addComponent(row);
}

void FormDrExpoEdit::addValueRow(LocaleMessages text, Intbox32*& neg, Intbox32*& pos, short min, short max,
                                 short value)
{
    // The negative box goes left and the positive one right, under the matching icons of the
    // position row. Both are handed back through the reference parameters.
    Row* row = new Row();
    Label* label = caption(text, UI_FONT_REGULAR);
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    neg = createIntbox(min, max, value);
    row->addComponent(neg, BOX_WIDTH);
    pos = createIntbox(min, max, value);
    row->addComponent(pos, BOX_WIDTH);
    addComponent(row);
}

void FormDrExpoEdit::addSwitchRow()
{
    Row* row = new Row();
    row->addComponent(caption(MSG_SWITCH, UI_FONT_REGULAR));
    switchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    switchBox->focusFlags |= FOCUS_STRETCH;
    switchBox->onChange(this, &FormDrExpoEdit::changedCallback);
    row->addComponent(switchBox);
    row->addComponent(caption(MSG_PROP, UI_FONT_REGULAR));
    propBox = checkBox(false);
    propBox->onChange(this, &FormDrExpoEdit::buttonChanged);
    row->addComponent(propBox);
    addComponent(row);
}

// Built for aileron and rudder only. For other functions symBox and symIcon stay unset, which is
// why setValues tests symBox before using either.
void FormDrExpoEdit::addSymmetricRow()
{
    Row* row = new Row();
    row->addComponent(caption(MSG_SYMMETRIC_DR, UI_FONT_REGULAR));
    symIcon = new Buttonbox(nullptr, &directionImage(false), Font::getFont(UI_FONT_REGULAR));
    symIcon->disableFocus(true);
    row->addComponent(symIcon);
    auto* gap = new Spacer(1, 1);
    gap->focusFlags |= FOCUS_STRETCH;
    row->addComponent(gap);
    symBox = checkBox(false);
    symBox->onChange(this, &FormDrExpoEdit::buttonChanged);
    row->addComponent(symBox);
    addComponent(row);
}

// ---- showing -------------------------------------------------------------------------------------

void FormDrExpoEdit::setValues()
{
    // Without a caption the rows were never built and there is nothing to fill.
    if (!positionCaption)
        return;
    String text(*Locale::get(MSG_POSITION));
    text.append(' ');
    // Positions count from 0 but are shown from 1: position 0 reads "1" and position 2 reads "3".
    text.append(char('1' + shownPosition));
    positionCaption->text.assign(text);
    {
        // Loading must not count as editing: changedCallback ignores changes while updating is
        // set.
        ValuesUpdate update(*this);
        ModelAccessGuard access;
        FunctionSpec* s = shownSettings();
        if (!s)
            return;
        int8_t dn = 0, dp = 0, en = 0, ep = 0;
        s->getRawDrExpo(&dn, &dp, &en, &ep, shownPosition);
        rateNeg->setValue(dn, true);
        ratePos->setValue(dp, true);
        expoNeg->setValue(en, true);
        expoPos->setValue(ep, true);
        switchBox->item = s->drSwitch;
        showScope(scopeButton, common());
        propBox->image = &checkImage(s->flags & SPEC_SMOOTH_DR);
        if (symBox) {
            symBox->image = &checkImage(s->flags & SPEC_SYM);
            symIcon->image = &directionImage(s->flags & SPEC_SYM);
        }
    }
    // Comes last because the look of Apply depends on the switch and the proportional image loaded
    // above.
    checkButtons();
}

// Brings the soft keys and the focusable boxes in line with the current state. It runs after key
// presses, focus changes, reloads and timer ticks, so it must do no harm when repeated.
void FormDrExpoEdit::checkButtons()
{
    const int row = focusedIndex;
    const bool valueRow = row == ROW_RATE || row == ROW_EXPO;
    softKey(F3).type = valueRow ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;        // Clear
    softKey(F4).type = applyAllowed() ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;  // Apply
    if (!rateNeg)
        return;
    const bool symmetric = SymmetricDisp_Get();
    // In symmetric mode only the positive boxes can be edited. The focus moves over before the
    // negative boxes are disabled, so it is not left on a box that cannot hold it.
    if (symmetric) {
        if (rateNeg->hasFocus())
            handOver(rateNeg, ratePos);
        if (expoNeg->hasFocus())
            handOver(expoNeg, expoPos);
    }
    rateNeg->disableFocus(symmetric);
    // The negative expo of a one-way throttle stays disabled in either mode.
    expoNeg->disableFocus(symmetric || throttleOneSided);
}

// ---- edits ---------------------------------------------------------------------------------------

void FormDrExpoEdit::changedCallback(FormComponent* sender)
{
    // Drops changes caused by loading values, and those that arrive while no row is focused.
    if (updating || focusedIndex < 0)
        return;
    storeEdit(sender);
}

// Stores all four numbers and the switch on every edit, whichever box changed. In symmetric mode
// the partner box is adjusted first, so that both sides are written together.
void FormDrExpoEdit::storeEdit(FormComponent* sender)
{
    FunctionSpec* shown = shownSettings();
    if (!shown)
        return;
    if (SymmetricDisp_Get()) {
        // The row's partner moves by the edited box's change against its stored value; Esc puts
        // it back as it was when the edit began, also where its range held it on the way.
        int8_t stored[4];
        shown->getRawDrExpo(&stored[0], &stored[1], &stored[2], &stored[3], shownPosition);
        Intbox32* boxes[4] = {rateNeg, ratePos, expoNeg, expoPos};
        const int position = shownPosition;
        // Reads the four values of a flight mode in the same order as boxes, so that one index
        // fits stored, boxes and the values kept from before the edit.
        const auto take = [this, position](FlightMode& mode, int32_t* out) {
            int8_t v[4] = {};
            if (FunctionSpec* s = functionSettings(mode))
                s->getRawDrExpo(&v[0], &v[1], &v[2], &v[3], position);
            std::copy(v, v + 4, out);
        };
        for (int i = 0; i < 4; i++) {
            if (boxes[i] != sender || !boxes[i]->hasFocus())
                continue;
            const bool escaped = escapedSetEdit(*boxes[i], stored[i], take);
            const FlightMode* mode = shownFlightMode();
            const int32_t* before = escaped && mode ? valuesBeforeEdit(*mode) : nullptr;
            // Flipping the lowest bit pairs 0 with 1 and 2 with 3, the negative and positive box
            // of one row.
            Intbox32* partner = boxes[i ^ 1];
            ValuesUpdate update(*this);
            // With 80 and 100 stored, raising the positive rate to 105 moves the negative one to
            // 80 + 105 - 100 = 85. The difference between the sides is kept; they are not made
            // equal.
            partner->setValue(before ? before[i ^ 1] : partner->value + boxes[i]->value - stored[i], true);
        }
    }
    // Taken from the boxes once, so that each flight mode the write reaches gets the same numbers.
    // The box ranges end at 125, which fits an int8_t.
    const int8_t dn = int8_t(rateNeg->value), dp = int8_t(ratePos->value);
    const int8_t en = int8_t(expoNeg->value), ep = int8_t(expoPos->value);
    const SwitchItem sw = switchBox->item;
    const int position = shownPosition;
    writeEdit(common(), [&](FlightMode& mode) {
        if (FunctionSpec* s = functionSettings(mode)) {
            s->setRawDrExpo(dn, dp, en, ep, position);
            s->drSwitch = sw;
        }
    });
    // Refreshes the curve at once instead of on the next timer tick.
    takeLiveValues();
}

void FormDrExpoEdit::globalLocalIndexChanged(FormComponent* sender)
{
    auto* button = static_cast<Buttonbox*>(sender);
    if (!acceptsEdits() || !button->checked)
        return;
    DrScope group(functionIndex);
    {
        // The question depends on the stored flag, not on what the button last showed.
        ModelAccessGuard access;
        showScope(button, group.isCommon(*model));
    }
    changeScope(button, group);
}

// The box works as a push button: its checked mark is cleared straight away, and the image shows
// the state. The toggles take the new state from the stored flag.
void FormDrExpoEdit::buttonChanged(FormComponent* sender)
{
    auto* box = static_cast<Buttonbox*>(sender);
    if (!acceptsEdits() || !box->checked)
        return;
    box->checked = 0;
    if (box == propBox)
        toggleProp();
    else if (box == symBox)
        toggleSymmetric();
}

void FormDrExpoEdit::toggleProp()
{
    FunctionSpec* shown = shownSettings();
    if (!shown)
        return;
    // Decided once from the shown flight mode. With a common scope, modes whose flags differed all
    // end up with the same setting instead of each being inverted.
    const bool on = !(shown->flags & SPEC_SMOOTH_DR);
    writeEdit(common(), [&](FlightMode& mode) {
        FunctionSpec* s = functionSettings(mode);
        if (!s)
            return;
        s->flags = uint8_t(on ? s->flags | SPEC_SMOOTH_DR : s->flags & ~SPEC_SMOOTH_DR);
        // Each flight mode's own switch, where its slot allows a proportional source.
        if (on && (s->drSwitch.flags & SWITCH_PROP_ALLOWED))
            s->drSwitch.flags |= SWITCH_PROPORTIONAL;
    });
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    propBox->image = &checkImage(on);
    // The box's copy is written back with every edit: it must carry the new flag.
    switchBox->item = shown->drSwitch;
}

void FormDrExpoEdit::toggleSymmetric()
{
    FunctionSpec* shown = shownSettings();
    if (!shown)
        return;
    // As in toggleProp, the shown mode's flag decides, and the same result is written wherever the
    // edit applies.
    const bool on = !(shown->flags & SPEC_SYM);
    writeEdit(common(), [&](FlightMode& mode) {
        if (FunctionSpec* s = functionSettings(mode))
            s->flags = uint8_t(on ? s->flags | SPEC_SYM : s->flags & ~SPEC_SYM);
    });
    symBox->image = &checkImage(on);
    symIcon->image = &directionImage(on);
}

// Resets one row at the shown position: rates to 100, expos to 0. All four values are read and
// written back together, so the pair of the other row is unchanged. Any other row is ignored,
// which lets the key handler pass the focused index unchecked.
void FormDrExpoEdit::clearRow(int row)
{
    if (row != ROW_RATE && row != ROW_EXPO)
        return;
    const int position = shownPosition;
    const bool rates = row == ROW_RATE;
    writeEdit(common(), [&](FlightMode& mode) {
        FunctionSpec* s = functionSettings(mode);
        if (!s)
            return;
        int8_t dn, dp, en, ep;
        s->getRawDrExpo(&dn, &dp, &en, &ep, position);
        if (rates)
            dn = dp = int8_t(RATE_START);
        else
            en = ep = int8_t(EXPO_START);
        s->setRawDrExpo(dn, dp, en, ep, position);
    });
    setValues();
}

// Freezes the values now in effect, including what a proportional switch currently yields, and
// then gives up the switch. They are read from the shown mode before the write, so that every mode
// written gets the same result.
void FormDrExpoEdit::apply()
{
    if (!applyAllowed() || !acceptsEdits())
        return;
    int8_t dn, dp, en, ep;
    {
        ModelAccessGuard access;
        FunctionSpec* shown = shownSettings();
        if (!shown)
            return;
        float rn = 0, rp = 0, xn = 0, xp = 0;
        shown->getRawDr(&rn, &rp);
        shown->getRawExpo(&xn, &xp);
        // A loaded file may hold more than the editor allows.
        dn = clampPercent(std::lround(rn * 100), RATE_MIN, RATE_MAX);
        dp = clampPercent(std::lround(rp * 100), RATE_MIN, RATE_MAX);
        en = clampPercent(std::lround(xn * 100), EXPO_MIN, EXPO_MAX);
        ep = clampPercent(std::lround(xp * 100), EXPO_MIN, EXPO_MAX);
    }
    writeEdit(common(), [&](FlightMode& mode) {
        FunctionSpec* s = functionSettings(mode);
        if (!s)
            return;
        // All three positions get the same numbers, so the result no longer depends on which
        // position is selected.
        for (int position = 0; position < 3; position++)
            s->setRawDrExpo(dn, dp, en, ep, position);
        s->drSwitch.reset();
    });
    setValues();
}

// ---- keys and timer ------------------------------------------------------------------------------

void FormDrExpoEdit::indexChanged(FormComponent*)
{
    checkButtons();
}

// The base form takes the key first. Even when it uses the key, the soft keys are checked again,
// as the focus or a value may have changed.
bool FormDrExpoEdit::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat)) {
        checkButtons();
        return true;
    }
    switch (code) {
    case KEY_1:
        // Changing symmetric mode can disable the box in focus; the checkButtons call after it
        // moves the focus on.
        toggleSymKey(F1);
        checkButtons();
        return true;
    case KEY_3:
        clearRow(focusedIndex);
        return true;
    case KEY_4:
        apply();
        return true;
    default:
        return handleCommonKey(code);
    }
}

// Copies everything the graph needs while holding the model guard, so that drawing works from one
// consistent set of values.
void FormDrExpoEdit::takeLiveValues()
{
    ModelAccessGuard access;
    ModelFunction* f = function();
    FunctionSpec* s = shownSettings();
    if (!f || !s)
        return;
    liveInput = f->delayState;
    liveOutput = f->output;
    // Read without a position argument: these are the plain rates for the straight lines, whereas
    // getRawDr and getRawExpo below supply the numbers shown as text.
    s->getRawDrExpo(&graph.storedNeg, &graph.storedPos, nullptr, nullptr);
    float rn = 0, rp = 0, xn = 0, xp = 0;
    s->getRawDr(&rn, &rp);
    s->getRawExpo(&xn, &xp);
    graph.rateNeg = std::lround(rn * 100);
    graph.ratePos = std::lround(rp * 100);
    graph.expoNeg = std::lround(xn * 100);
    graph.expoPos = std::lround(xp * 100);
    const bool symmetric = !throttleOneSided;
    for (int k = 0; k < Graph::POINTS; k++) {
        // Spreads the points evenly over the stick travel: the first k gives -1 and the last gives
        // +1.
        const float x = float(2 * k - (Graph::POINTS - 1)) / float(Graph::POINTS - 1);
        // Expo shapes the input first, and the dual rate then scales the result.
        graph.curve[k] = s->getDualRate(s->getExpo(x, symmetric), symmetric);
    }
}

// Moves the focus between the two boxes of a row and carries a running edit along. The value
// reached so far becomes the reference of the box being left.
void FormDrExpoEdit::handOver(Intbox32* from, Intbox32* to)
{
    const bool editing = from->isEditing();
    if (editing)
        from->reference = from->value;
    // The target may be disabled, such as a negative box in symmetric mode; the focus then stays
    // where it is.
    if (!to->isSelectable())
        return;
    to->setFocus();
    // Enter starts the edit in the new box, but only if it really received the focus.
    if (editing && to->hasFocus())
        buttonClicked(KEY_ENTER, 1);
}

// Reacts only when the stick enters a side. From 4 to 25 the focus goes to the positive box; from
// 25 to 40 nothing happens, so a box chosen by hand keeps the focus while the stick is held.
void FormDrExpoEdit::followSide(int16_t previousInput)
{
    Intbox32* pairs[2][2] = {{rateNeg, ratePos}, {expoNeg, expoPos}};
    const bool toPositive = liveInput > SIDE_LIVE && previousInput <= SIDE_LIVE;
    const bool toNegative = liveInput < -SIDE_LIVE && previousInput >= -SIDE_LIVE;
    for (auto& pair : pairs) {
        if (toPositive && pair[0]->hasFocus())
            handOver(pair[0], pair[1]);
        else if (toNegative && pair[1]->hasFocus())
            handOver(pair[1], pair[0]);
    }
}

bool FormDrExpoEdit::timerCallback()
{
    if (!rateNeg)
        return false;
    // Saved first because takeLiveValues overwrites liveInput, and followSide needs both readings.
    const int16_t previous = liveInput;
    takeLiveValues();
    followSide(previous);
    bool changed = false;
    const int active = int(model->actualFlightMode);
    if (active != flightModeIndex) {
        flightModeIndex = int16_t(active);
        changed = true;
    }
    // Looked up after the flight mode is updated, since each mode has its own switch and may be in
    // another position.
    int position = shownPosition;
    {
        ModelAccessGuard access;
        if (FunctionSpec* s = shownSettings())
            position = s->getExpoIndex(nullptr);
    }
    if (position != shownPosition) {
        shownPosition = uint8_t(position);
        changed = true;
    }
    if (changed) {
        setValues();
        // The first snapshot was taken before the flight mode or position changed, so the graph
        // data is read again.
        takeLiveValues();
    }
    checkButtons();
    return true;
}

// ---- drawing -------------------------------------------------------------------------------------

void FormDrExpoEdit::printForm(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    DisplayAdapter rows(adapter);
    // The rows end 164 from the right edge and the graph begins at 160, leaving a gap of 4. Being
    // 156 wide, it also stops 4 short of the edge.
    rows.setDimensions(0, 0, w - ROWS_LESS, h);
    printComponent(&rows, false);
    DisplayAdapter area(adapter);
    area.setDimensions(w - GRAPH_FROM_RIGHT, GRAPH_TOP, GRAPH_W, GRAPH_H);
    printGraph(&area);
}

void FormDrExpoEdit::printGraph(DisplayAdapter* g)
{
    Current_Color = AXIS_COLOUR;
    g->drawLine(0, CY, GRAPH_W - 1, CY, 1, false);
    g->drawLine(CX, 0, CX, GRAPH_H, 1, false);
    for (int y : {TICK_HIGH, TICK_LOW})
        g->drawLine(CX - TICK_HALF, y, CX + TICK_HALF, y, 1, false);
    setColor(g, COLOR_TEXT);
    // Two coordinate systems meet here: drawLine takes positions relative to the graph area, while
    // rectangle, circle and string need the origin added.
    const DisplayAdapter::PositionOffset o = g->origin();
    g->rectangle(o.x, o.y, GRAPH_W, GRAPH_H);
    // The pure rates of the position in force; the products truncate towards zero.
    g->drawLine(CX, CY, GRAPH_W - 1, CY - graph.storedPos * GRAPH_W / 200, 1, false);
    // A stored rate of 100 gives 100 * 156 / 200 = 78, the same as UNIT; 75 gives 58.5, cut to 58.
    // Screen y grows downwards, so the negative side adds.
    g->drawLine(CX, CY, 0, CY + graph.storedNeg * GRAPH_W / 200, 1, false);
    printCurve(g);
    printMarker(g);
    printTexts(g);
}

// A curve value of 1.0 lands at 130 - 78 = 52, level with the upper tick. Points lie 5 apart, so
// this step has to match the number of points in Graph.
void FormDrExpoEdit::printCurve(DisplayAdapter* g)
{
    poly.setDisplay(g);
    poly.reset();
    for (int k = 0; k < Graph::POINTS; k++)
        poly.addPoint(float(5 * k), CY - UNIT * graph.curve[k]);
    poly.renderPolyline(CURVE_WIDTH, GetColor(COLOR_EDIT));
}

void FormDrExpoEdit::printMarker(DisplayAdapter* g)
{
    // An input of 4000 gives 4000 * 156 / 8000 = 78, which is the edge of the graph. The output
    // uses the same scale, so the marker can be compared with the curve.
    const int dx = liveInput * GRAPH_W / 8000;
    const int dy = liveOutput * GRAPH_W / 8000;
    const DisplayAdapter::PositionOffset o = g->origin();
    const int x = o.x + CX + dx;
    const int y = o.y + CY - dy;
    setColor(g, COLOR_BACKGROUND);
    // Blanks a 9 by 9 square centred on the marker, so the curve does not show through. The cross
    // and circle have to be drawn after it.
    g->filledRectangle(x - 4, y - 4, 9, 9);
    g->filledRectangle(x - 1, y - 1, 3, 3);
    setColor(g, COLOR_FOCUS);
    g->drawLine(CX + dx - 9, CY - dy, CX + dx + 9, CY - dy, 1, false);
    g->drawLine(CX + dx, CY - dy - 9, CX + dx, CY - dy + 9, 1, false);
    g->circle(x, y, 5);
}

// The positive side's numbers stand top right and the negative side's bottom left, in the corners
// where each half of the curve usually ends.
void FormDrExpoEdit::printTexts(DisplayAdapter* g)
{
    const Font_Enum font = Font::getFont(UI_FONT_GRAPH) | FONT_OR;
    const int lh = Font::getFontHeight(font);
    const DisplayAdapter::PositionOffset o = g->origin();
    setColor(g, COLOR_TEXT);
    auto text = [&](const char* prefix, long value) {
        String s(prefix);
        s.int2string(int(value), 0, 0, 0, false);
        return s;
    };
    const String dp = text("DR: ", graph.ratePos);
    const String ep = text("Expo: ", graph.expoPos);
    // Subtracting the text width aligns the right ends, whatever the number of digits.
    g->string(o.x + TEXT_RIGHT - Font::getTextWidth(font, dp.text), o.y + TEXT_INSET, dp.text, font);
    g->string(o.x + TEXT_RIGHT - Font::getTextWidth(font, ep.text), o.y + TEXT_INSET + lh, ep.text, font);
    // The lower texts are placed upwards from 260 - 3 = 257, one font height per line. The rate
    // keeps its place even when a one-way throttle leaves out the expo line below it.
    const int bottom = GRAPH_H - TEXT_INSET;
    g->string(o.x + TEXT_INSET, o.y + bottom - 2 * lh, text("DR: ", graph.rateNeg).text, font);
    if (!throttleOneSided)
        g->string(o.x + TEXT_INSET, o.y + bottom - lh, text("Expo: ", graph.expoNeg).text, font);
}
