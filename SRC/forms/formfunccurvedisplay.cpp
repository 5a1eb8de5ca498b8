/*
 * Lists the model's functions with curve preview, two delays, flight-mode delay flag and scope
 * toggle, and writes edits back to the flight modes. addRow fills five parallel widget lists whose
 * index is also the function's index, and setValues loads them from the shown flight mode. The
 * change handlers take the row from the list's focus, work out whether the edit is common, and
 * pass a lambda to writeEdit, which applies it to the flight modes concerned. Delay flags are
 * written for a whole set of linked functions, found by linkedCodes and linkedIndexes; curve and
 * delays are written for one function only.
 */
#include "forms/formfunccurvedisplay.h"

#include "forms/formfunctioncurve.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short PREVIEW_WIDTH = 77;
constexpr short DELAY_WIDTH = 67;
// Spans both delay boxes of a row, 2 * DELAY_WIDTH = 134, so the two widths have to change
// together.
constexpr short DELAYS_WIDTH = 134;
constexpr short DELAYS_PADDING = 8;
constexpr short FM_DELAY_WIDTH = 101;
constexpr short TOGGLE_WIDTH = 48;
constexpr uint8_t DELAY_DIGITS = 4;
constexpr int SLIDER_SPACE = 3;
constexpr int COLUMN_GAP = 2;

constexpr int32_t MODEL_TYPE_HELI = 2;
constexpr int32_t TAIL_V = 1;
constexpr int32_t TAIL_DELTA = 4;
constexpr int32_t SWASH_MECHANICAL = 2;
constexpr uint8_t HELI_EXTERNAL_UNIT = 1;

// Returns a reference to the shared image and not a copy, because the callers store its address in
// the button.
const Image& delayFlagImage(bool on)
{
    return on ? Images::ConfirmSmall : Images::RejectSmall;
}

// Curve, smoothing and both delays of one function: what becomes common with its "G-Curve".
class FunctionCurveScope : public ScopeGroup {
public:
    explicit FunctionCurveScope(int index) : index(unsigned(index)) {}

    bool isCommon(Model& model) const override
    {
        const ModelFunction* f = model.getFunction(int(index));
        return f && (f->flags & FUNCTION_G_CURVE);
    }
    void setCommon(Model& model, bool common) override
    {
        if (ModelFunction* f = model.getFunction(int(index)))
            f->flags = uint8_t(common ? f->flags | FUNCTION_G_CURVE : f->flags & ~FUNCTION_G_CURVE);
    }
    // Copies what the G-Curve flag covers. The flight-mode delay flag is not part of it: of the
    // flags only the smoothing bit is replaced, and changeScope brings the delay flag into line
    // afterwards.
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        const FunctionSpec& source = from.functionSpecs.get(index);
        FunctionSpec& target = to.functionSpecs[index];
        target.delayNeg = source.delayNeg;
        target.delayPos = source.delayPos;
        target.flags = uint8_t((target.flags & ~SPEC_SMOOTH_CURVE) | (source.flags & SPEC_SMOOTH_CURVE));
        // A gyro curve is not spread: delays and smoothing have been copied by now, but the target
        // keeps its own curve type and points.
        if (source.curveType == CURVE_GYRO)
            return;
        target.curveType = source.curveType;
        std::memcpy(target.pointsIn, source.pointsIn, sizeof target.pointsIn);
        std::memcpy(target.pointsOut, source.pointsOut, sizeof target.pointsOut);
    }

private:
    unsigned index;
};

}  // namespace

FormFuncCurveDisplay::FormFuncCurveDisplay() : FineTuningForm(nullptr)
{
    // Blocks edits while the rows are built, filled and given their first focus. checkButtons
    // follows at the end because the look of F4 depends on that focus.
    updating = true;
    // The curve key takes its look from the focused function (checkButtons).
    setSoftKeys({NO_KEY, servoDisplayKey(), NO_KEY, iconKey(Images::Curve, SOFTKEY_EMPTY), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_FUNCTION_CURVES));
    addHeader();
    padding = 0;
    scrollable = 0;
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormFuncCurveDisplay::indexChanged);
    addComponent(list);
    beginBuild();
    buildMenu();
    list->focusFront(0);
    updating = false;
    checkButtons();
}

FormFuncCurveDisplay::~FormFuncCurveDisplay() = default;

// ---- building ------------------------------------------------------------------------------------

void FormFuncCurveDisplay::addHeader()
{
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    Row* header = new Row();
    header->disableFocus(true);
    auto* function = new Label(Locale::get(MSG_FUNCTION)->text, false, TEXT_PADDING, bold);
    function->focusFlags |= FOCUS_STRETCH;
    header->addComponent(function);
    auto* curve = new Label(Locale::get(MSG_CURVE)->text, false, TEXT_PADDING, bold);
    curve->alignment = Label::ALIGN_CENTRE;
    header->addComponent(curve, PREVIEW_WIDTH);
    auto* delays = new Label(Locale::get(MSG_DELAY_MINUS_PLUS)->text, false, DELAYS_PADDING, bold);
    delays->alignment = Label::ALIGN_CENTRE;
    header->addComponent(delays, DELAYS_WIDTH);
    header->addComponent(new Label(Locale::get(MSG_FM_DELAY)->text, false, 0, bold), FM_DELAY_WIDTH);
    addComponent(header);
}

void FormFuncCurveDisplay::buildMenu()
{
    {
        ModelAccessGuard access;
        // Stops at the first index without a function, and at MAX_FUNCTIONS because setValues uses
        // the row number as an index into curves. The guard covers only this loop; setValues takes
        // its own.
        for (int i = 0; model->getFunction(i) && i < MAX_FUNCTIONS; i++)
            addRow(i);
    }
    setValues();
}

void FormFuncCurveDisplay::addRow(int index)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    auto* label = new Label(model->getFunction(index)->label.text, false, TEXT_PADDING, font);
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);

    auto* preview = new CurveSmallbox(font);
    preview->onChange(this, &FormFuncCurveDisplay::curveClicked);
    row->addComponent(preview, PREVIEW_WIDTH);
    previews.append(preview);

    // The negative box comes first, matching the minus/plus order of the header caption. Each box
    // goes into its own list, so both lists gain one entry per row.
    for (Vector<Intbox32*>* boxes : {&negativeDelays, &positiveDelays}) {
        auto* box = new Intbox32(0, DELAY_MAX, 0, 1, DELAY_DIGITS, nullptr, font);
        // Values are tenths shown with one decimal, so the upper limit of 250 reads 25.0 seconds.
        // It also has to fit the uint8_t that storeDelays casts to.
        box->setDecimals(1);
        box->setToAppend(Locale::get(MSG_SECONDS));
        box->flags |= Intbox32::FLAG_NO_ARROW;
        box->onChange(this, &FormFuncCurveDisplay::selectedIndexChanged);
        row->addComponent(box, DELAY_WIDTH);
        boxes->append(box);
    }

    auto* delayToggle = new Buttonbox(nullptr, &Images::RejectSmall, font);
    delayToggle->onChange(this, &FormFuncCurveDisplay::delayStatusChanged);
    row->addComponent(delayToggle, TOGGLE_WIDTH);
    delayToggles.append(delayToggle);

    auto* scope = new Buttonbox(nullptr, &Images::Single, font);
    scope->onChange(this, &FormFuncCurveDisplay::globalIndexChanged);
    row->addComponent(scope, TOGGLE_WIDTH);
    scopeToggles.append(scope);
    list->addComponent(row);
}

void FormFuncCurveDisplay::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    const FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    // Limits the loop to rows that have both widgets and a record in this flight mode; further
    // rows keep what they show.
    const int rows = std::min<int>(previews.count, mode->functionSpecs.count);
    for (int i = 0; i < rows; i++) {
        const FunctionSpec& spec = mode->functionSpecs.data[i];
        delayToggles.data[i]->image = &delayFlagImage(spec.flags & SPEC_FM_DELAY);
        positiveDelays.data[i]->setValue(spec.delayPos, true);
        negativeDelays.data[i]->setValue(spec.delayNeg, true);
        const ModelFunction* f = model->getFunction(i);
        showScope(scopeToggles.data[i], f && (f->flags & FUNCTION_G_CURVE));
        CurveSmallbox* preview = previews.data[i];
        // A gyro curve has no preview. The test comes after delays, delay flag and scope have been
        // set, so the rest of such a row is still refreshed.
        if (spec.curveType == CURVE_GYRO) {
            preview->setVisible(false);
            continue;
        }
        PreviewCurve& copy = curves[i];
        copy.type = CurveType(spec.curveType);
        std::memcpy(copy.xs, spec.pointsIn, sizeof copy.xs);
        std::memcpy(copy.ys, spec.pointsOut, sizeof copy.ys);
        // The preview may have been hidden by an earlier gyro curve, so it is switched on again
        // each time.
        preview->setVisible(true);
        // The preview is given the addresses of the row's copy in curves, a member that stays in
        // place as long as the form exists.
        preview->setValues(&copy.type, copy.xs, copy.ys);
    }
}

int FormFuncCurveDisplay::focusedRow() const
{
    const int r = list->focusedIndex;
    return r >= 0 && r < int(previews.count) ? r : -1;
}

// F4 gets its icon look only while the focused index names a function of the model. It therefore
// has to run after each focus change, which indexChanged and buttonClicked see to.
void FormFuncCurveDisplay::checkButtons()
{
    bool present;
    {
        ModelAccessGuard access;
        present = model->getFunction(list->focusedIndex) != nullptr;
    }
    softKey(F4).type = present ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

// ---- linked functions ----------------------------------------------------------------------------

int FormFuncCurveDisplay::linkedCodes(const Model& model, int16_t code, int16_t codes[MAX_LINKED])
{
    // The function itself is entry 0 in every case, so the result is at least 1. At most it is 3,
    // for a swash, which is what MAX_LINKED allows.
    codes[0] = code;
    const bool heliSwash = model.modelType == MODEL_TYPE_HELI && model.swashType != SWASH_MECHANICAL
        && model.heli != HELI_EXTERNAL_UNIT;
    if (heliSwash && (code == FUNC_ROLL || code == FUNC_NICK || code == FUNC_COLLECTIVE)) {
        // Fills in the two partners in the order of set, leaving out the function already stored:
        // collective gives collective, nick, roll and the count 3.
        const int16_t set[] = {FUNC_NICK, FUNC_COLLECTIVE, FUNC_ROLL};
        int n = 1;
        for (int16_t c : set)
            if (c != code)
                codes[n++] = c;
        return n;
    }
    // Has to come before the tail checks, so that the tail type of a helicopter never links
    // functions.
    if (model.modelType == MODEL_TYPE_HELI)
        return 1;
    if (model.tailType == TAIL_DELTA && (code == FUNC_AILERON || code == FUNC_ELEVATOR)) {
        codes[1] = int16_t(code == FUNC_AILERON ? FUNC_ELEVATOR : FUNC_AILERON);
        return 2;
    }
    if (model.tailType == TAIL_V && (code == FUNC_ELEVATOR || code == FUNC_RUDDER)) {
        codes[1] = int16_t(code == FUNC_ELEVATOR ? FUNC_RUDDER : FUNC_ELEVATOR);
        return 2;
    }
    return 1;
}

// Turns the linked codes into row indexes and returns 0 if there is no function at index. A
// partner the model lacks, or that has no row, is left out: on a V-tail with elevator at 2 and
// rudder at 3, index 2 gives 2 and 3, but without a rudder only 2. Both callers hold a
// ModelAccessGuard.
int FormFuncCurveDisplay::linkedIndexes(int index, int indexes[MAX_LINKED])
{
    const ModelFunction* f = model->getFunction(index);
    if (!f)
        return 0;
    int16_t codes[MAX_LINKED];
    const int n = linkedCodes(*model, f->code, codes);
    int count = 0;
    indexes[count++] = index;
    for (int k = 1; k < n; k++) {
        int i = -1;
        if (model->getFunctionById(codes[k], &i) && i >= 0 && i < int(previews.count))
            indexes[count++] = i;
    }
    return count;
}

// ---- edits ---------------------------------------------------------------------------------------

void FormFuncCurveDisplay::selectedIndexChanged(FormComponent*)
{
    // Ignores changes the form does not accept as edits, such as values it sets itself.
    if (!acceptsEdits())
        return;
    const int row = focusedRow();
    if (row >= 0)
        storeDelays(row);
}

void FormFuncCurveDisplay::storeDelays(int row)
{
    // Both values are taken from the boxes before writeEdit, so each flight mode written gets the
    // same pair.
    const auto negative = uint8_t(negativeDelays.data[row]->value);
    const auto positive = uint8_t(positiveDelays.data[row]->value);
    bool common;
    {
        ModelAccessGuard access;
        common = FunctionCurveScope(row).isCommon(*model);
    }
    // Both delays are written whichever of them changed.
    writeEdit(common, [&](FlightMode& mode) {
        FunctionSpec& spec = mode.functionSpecs[unsigned(row)];
        spec.delayNeg = negative;
        spec.delayPos = positive;
    });
}

void FormFuncCurveDisplay::delayStatusChanged(FormComponent* sender)
{
    auto* toggle = static_cast<Buttonbox*>(sender);
    if (!acceptsEdits() || !toggle->checked)
        return;
    // Resets the button so that the next press counts as a new one. The flag itself is shown by
    // the image, not by this state.
    toggle->checked = 0;
    const int row = focusedRow();
    if (row >= 0)
        toggleDelayFlag(row);
}

void FormFuncCurveDisplay::showDelayFlag(int index, bool on)
{
    delayToggles.data[index]->image = &delayFlagImage(on);
}

// Flips the flag of the row and gives the result to its linked functions. The new value is worked
// out once, from the focused function in the shown flight mode, and not per function: if aileron
// is on and its partner elevator is off, a press on aileron turns both off. That also brings
// flight modes that differed to the same value when the edit is common.
void FormFuncCurveDisplay::toggleDelayFlag(int row)
{
    int set[MAX_LINKED];
    int count;
    bool on;
    bool common = false;
    {
        ModelAccessGuard access;
        const FlightMode* shown = shownFlightMode();
        if (!shown)
            return;
        on = !(shown->functionSpecs.get(unsigned(row)).flags & SPEC_FM_DELAY);
        count = linkedIndexes(row, set);
        // One common member carries the whole set into every flight mode.
        for (int k = 0; k < count; k++)
            common = common || FunctionCurveScope(set[k]).isCommon(*model);
    }
    writeEdit(common, [&](FlightMode& mode) {
        for (int k = 0; k < count; k++) {
            FunctionSpec& spec = mode.functionSpecs[unsigned(set[k])];
            spec.flags = uint8_t(on ? spec.flags | SPEC_FM_DELAY : spec.flags & ~SPEC_FM_DELAY);
        }
    });
    // Partner rows have to be redrawn too. The indexes fit delayToggles because linkedIndexes
    // drops those without a row.
    for (int k = 0; k < count; k++)
        showDelayFlag(set[k], on);
}

void FormFuncCurveDisplay::globalIndexChanged(FormComponent* sender)
{
    // A press without a focused row is undone here. Otherwise the toggle is passed on still
    // checked and is left to the base class's changeScope.
    if (!acceptsEdits() || !static_cast<Buttonbox*>(sender)->checked)
        return;
    const int row = focusedRow();
    if (row < 0) {
        static_cast<Buttonbox*>(sender)->checked = 0;
        return;
    }
    changeScope(row, static_cast<Buttonbox*>(sender));
}

// Lets the base class change the scope of curve, smoothing and delays, then handles the
// flight-mode delay flag, which FunctionCurveScope does not copy.
void FormFuncCurveDisplay::changeScope(int row, Buttonbox* toggle)
{
    FunctionCurveScope scope(row);
    // Must be called with the class name, because this class's own changeScope hides the inherited
    // one. A false result leaves the delay flags alone.
    if (!FineTuningForm::changeScope(toggle, scope))
        return;
    int set[MAX_LINKED];
    int count;
    bool on;
    {
        ModelAccessGuard access;
        // The change may also have gone from common to single. Then the flight modes keep the
        // delay flags they have.
        if (!scope.isCommon(*model))
            return;
        const FlightMode* shown = shownFlightMode();
        if (!shown)
            return;
        // Read after the scope change and before the write, so the shown flight mode is the source
        // for all the others.
        on = (shown->functionSpecs.get(unsigned(row)).flags & SPEC_FM_DELAY) != 0;
        count = linkedIndexes(row, set);
    }
    // Now common: the set's flight-mode delay flags become the shown one's everywhere.
    writeEdit(true, [&](FlightMode& mode) {
        for (int k = 0; k < count; k++) {
            FunctionSpec& spec = mode.functionSpecs[unsigned(set[k])];
            spec.flags = uint8_t(on ? spec.flags | SPEC_FM_DELAY : spec.flags & ~SPEC_FM_DELAY);
        }
    });
    for (int k = 0; k < count; k++)
        showDelayFlag(set[k], on);
}

// ---- the editor and the keys ---------------------------------------------------------------------

void FormFuncCurveDisplay::curveClicked(FormComponent*)
{
    const int row = focusedRow();
    if (row >= 0)
        openCurve(row);
}

void FormFuncCurveDisplay::openCurve(int row)
{
    FormManager::instance()->addForm(new FormFunctionCurve(model, row), true);
    // The editor may have changed the curve, and the previews show copies, so they are loaded
    // again. This depends on addForm returning only once the editor has closed.
    setValues();
}

void FormFuncCurveDisplay::indexChanged(FormComponent*)
{
    checkButtons();
}

bool FormFuncCurveDisplay::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat)) {
        // A key the base form consumed may have moved the focus, so the look of F4 is checked
        // again.
        checkButtons();
        return true;
    }
    switch (code) {
    case KEY_4:
        if (focusedRow() >= 0)
            openCurve(focusedRow());
        return true;
    default:
        return handleCommonKey(code);
    }
}

// Draws the separator lines over the finished form. They lie outside the rows, so their positions
// are worked out here from the same widths that addRow uses and must follow any change to them.
void FormFuncCurveDisplay::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    FormComponent* header = getComponent(0);
    const int h = header ? header->layoutHeight() : 0;
    // The column lines end with the last row or at the bottom of the form, whichever comes first.
    const int l = std::min<int>(list->getComponentsHeight(), adapter->getHeight() - h);
    const int w = adapter->getWidth();
    // Left edge of the last column. For a width of 320, no list padding and no slider this is 320
    // - 48 = 272, which puts the column lines at 270 and 222; a visible slider moves them 3 to the
    // left.
    const int r = w - TOGGLE_WIDTH - list->padding - (list->sliderShown ? SLIDER_SPACE : 0);
    const DisplayAdapter::PositionOffset at = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    // Underlines the header over the scope column only, starting at the right-hand column line.
    // The drawing positions include the adapter's origin.
    adapter->line(at.x + r - COLUMN_GAP, at.y + h, at.x + w, at.y + h, 1, false);
    if (l <= 0)
        return;  // no rows: no column lines (a line of no length draws nothing)
    for (int x : {r - COLUMN_GAP, r - COLUMN_GAP - TOGGLE_WIDTH})
        adapter->line(at.x + x, at.y + h, at.x + x, at.y + h + l, 1, false);
}
