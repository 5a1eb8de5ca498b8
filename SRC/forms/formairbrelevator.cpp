/*
 * Edits how the elevator servos follow the brake in the shown flight mode. The constructor builds
 * the rows once; setValues then loads the stored values into them, and selectedIndexChanged
 * carries a box edit back to the model through writeEdit. The timer works from another source, the
 * active flight mode, so the live texts and the curve marker can belong to a different mode than
 * the boxes. setValues and showLiveValues hold a ModelAccessGuard while they read the model.
 */
#include "forms/formairbrelevator.h"

#include "forms/airbrakeadjust.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/model.h"
#include "model/model_curve.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

using namespace airbrake;

namespace {

constexpr short BEFORE_TYPE = 8;
constexpr short AFTER_SMOOTH = 18;
constexpr uint8_t LIVE_FONT = 3;
constexpr int CURVE_X_MAX = 100;  // the brake's travel in percent

// Servos count from 0 but captions from 1: servo 0 gives "S1", servo 3 "S4". The buffer has room
// for one digit, enough for MAX_SERVOS.
Label* servoCaption(int servo)
{
    char text[3] = {'S', char('1' + servo), '\0'};
    return new Label(text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
}

}  // namespace

FormAirbrElevator::FormAirbrElevator(Model* model_) : CurveEditor(model_, COLUMN_WIDTH)
{
    setSoftKeys({symKey(), servoDisplayKey(), iconKey(Images::ButtonDown, SOFTKEY_IMAGE),
                 iconKey(Images::ButtonUp, SOFTKEY_IMAGE), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_ELEVATOR_ADJUSTMENT));
    elevServoCount = int16_t(servoCount(*model, FUNC_ELEVATOR));
    // At least two entries are written even with fewer boxes. With one elevator servo, a symmetric
    // edit moves the second entry along, and an edit of a common set without "Sym." clears it.
    elevBoxCount = std::max<int16_t>(elevServoCount, 2);
    buildMenu();
    if (!hasButterfly(*model)) {
        flightModeIndex = -1;
        removeForm();
        return;
    }
    setValues();
    updating = false;
    // Runs the first tick by hand, so the live texts and the keys are set before the timer fires.
    timerCallback();
}

// ---- building ------------------------------------------------------------------------------------

void FormAirbrElevator::buildMenu()
{
    addServoRows();
    addComponent(new Spacer(-1, BEFORE_TYPE));
    addTypeChoice();
    addSmoothRow(true);
    addComponent(new Spacer(-1, AFTER_SMOOTH));
    addScopeRow();
    addCurveBox();
    curveBox->setXLimits(0, CURVE_X_MAX);
}

void FormAirbrElevator::addServoRows()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    for (int i = 0; i < elevServoCount; i++) {
        Row* row = new Row();
        row->addComponent(servoCaption(i));
        // The same limits as the clamp in selectedIndexChanged, so a value moved by "Sym." still
        // fits its box.
        auto* box = new Intbox32(-MIX_LIMIT, MIX_LIMIT, 0, 1, 4, Locale::get(MSG_PERCENT), font);
        box->flags |= Intbox32::FLAG_NO_ARROW;
        box->onChange(this, &FormAirbrElevator::selectedIndexChanged);
        row->addComponent(box);
        auto* live = new Label("(    )", true, TEXT_PADDING, Font::getFont(LIVE_FONT));
        live->focusFlags |= FOCUS_STRETCH;
        row->addComponent(live);
        // The position in elevBoxes is also the servo's offset from ELEVATOR_ENTRY in brakeMix;
        // selectedIndexChanged finds the entry by it.
        elevBoxes[i] = box;
        elevValueLabels[i] = live;
        addComponent(row);
    }
}

void FormAirbrElevator::addTypeChoice()
{
    // Only the kinds a brake travel of 0..100 % makes sense with.
    addComponent(
        new Label(Locale::get(MSG_CURVE_TYPE)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    for (int i = 0; i < TYPE_OPTIONS; i++)
        typeTexts[i] = Locale::get(curveMenuMessages[i]);
    typeChoice = new Selectbox(typeTexts, TYPE_OPTIONS, Font::getFont(UI_FONT_REGULAR), true);
    typeChoice->onChange(this, &CurveEditor::typeChangedCallback);
    Row* row = new Row();
    row->addComponent(typeChoice);
    addComponent(row);
}

// ---- showing -------------------------------------------------------------------------------------

CurveFields FormAirbrElevator::fields(FlightMode& mode)
{
    CurveData& c = mode.brakeElevCurve;
    return {&c.type, c.pointsIn, c.pointsOut, &mode.brakeSmooth, 0x01};
}

bool FormAirbrElevator::isCommon()
{
    return (model->commonFlags & COMMON_G_ABRAKE) != 0;
}

void FormAirbrElevator::setValues()
{
    // Created before the guard and therefore ended after it: access to the model is given up
    // first.
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    FlightMode* shown = shownFlightMode();
    if (!shown)
        return;
    for (int i = 0; i < elevServoCount; i++)
        elevBoxes[i]->setValue(shown->brakeMix[ELEVATOR_ENTRY + i], true);
    const CurveFields curve = fields(*shown);
    showCurve(curve);
    // Kinds past the six offered show as the last one.
    if (*curve.type != CURVE_GYRO && curveToIndex(CurveType(*curve.type)) >= TYPE_OPTIONS)
        typeChoice->setIndex(TYPE_OPTIONS - 1);
}

void FormAirbrElevator::showLiveValues()
{
    ModelAccessGuard access(model);
    FlightMode* active = model->getActualFlightMode(false);
    if (!active)
        return;
    const int amount = active->brakeAdjust[ADJUST_ELEVATOR];
    const int share = liveShare(*active, amount);
    const CurveData& c = active->brakeElevCurve;
    const int16_t x = model->airbrakeValue;
    // The curve works on fractions, so the brake value is divided by FULL_SCALE and the result
    // multiplied back. At half of FULL_SCALE the curve is asked for 0.5; an answer of 0.25 puts
    // the marker at a quarter of FULL_SCALE.
    const float y = GetCurve(float(x) / FULL_SCALE, c.pointsIn, CurveType(c.type), c.pointsOut, nullptr,
                             false, active->brakeSmooth != 0);
    curveBox->setPoint(x, int16_t(y * FULL_SCALE));
    // Two sources meet here: the value comes from the box, the share from the active flight mode.
    for (int i = 0; i < elevServoCount; i++)
        liveText(elevValueLabels[i]->text, elevBoxes[i]->value, share, amount, MIX_LIMIT);
}

void FormAirbrElevator::checkButtons()
{
    // While a curve point is selected, F1 to F4 become arrows. F5 is left alone in both cases.
    if (curveBox->selected >= 0) {
        softKey(F1) = iconKey(Images::ButtonLeft);
        softKey(F2) = iconKey(Images::ButtonRight);
        softKey(F3) = iconKey(Images::ButtonDown);
        softKey(F4) = iconKey(Images::ButtonUp);
        styleArrowKeys();
        return;
    }
    softKey(F1) = symKey();
    softKey(F2) = servoDisplayKey();
    softKey(F3) = applyKey(model);
    softKey(F4) = NO_KEY;
}

// ---- edits ---------------------------------------------------------------------------------------

void FormAirbrElevator::selectedIndexChanged(FormComponent* box)
{
    FlightMode* shown = shownFlightMode();
    // For an unknown sender find returns the end, so j equals elevBoxCount and the edit is dropped
    // below.
    const int j = int(std::find(elevBoxes, elevBoxes + elevBoxCount, box) - elevBoxes);
    if (!acceptsEdits() || !shown || j >= elevBoxCount)
        return;
    bool common;
    int32_t shownBefore;
    {
        ModelAccessGuard access(model);
        common = isCommon();
        shownBefore = shown->brakeMix[ELEVATOR_ENTRY + j];
    }
    // How far the box moved: 40 stored and 45 shown gives 5, and with "Sym." a neighbour at -10
    // goes to -5. The stored value has to be read before writeEdit replaces it.
    const int32_t delta = elevBoxes[j]->value - shownBefore;
    const bool symmetric = SymmetricDisp_Get();
    static_assert(MAX_SERVOS <= SetBeforeEdit::VALUES, "every elevator entry fits the values kept for Esc");
    const bool escaped = escapedSetEdit(*elevBoxes[j], shownBefore, [this](FlightMode& mode, int32_t* out) {
        for (int k = 0; k < elevBoxCount; k++)
            out[k] = mode.brakeMix[ELEVATOR_ENTRY + k];
    });
    writeEdit(common, [&](FlightMode& mode) {
        // Esc in a symmetric edit puts the kept values back. Moving by the opposite delta could
        // not restore an entry that the clamp had cut at MIX_LIMIT.
        const int32_t* before = symmetric && escaped ? valuesBeforeEdit(mode) : nullptr;
        for (int k = 0; k < elevBoxCount; k++) {
            int16_t& entry = mode.brakeMix[ELEVATOR_ENTRY + k];
            if (before) {
                entry = int16_t(before[k]);
            } else if (symmetric) {
                // A common set only moves by a change; an unchanged one is left as stored.
                if (!common || delta != 0)
                    entry = int16_t(std::clamp(entry + delta, -MIX_LIMIT, MIX_LIMIT));
            } else if (elevBoxes[k]) {
                // Without "Sym." each entry takes the value of its own box, not just the edited
                // one.
                entry = int16_t(elevBoxes[k]->value);
            } else if (common) {
                // An entry without a box is cleared in a common set; otherwise it keeps its value.
                entry = 0;
            }
        }
    });
    // A symmetric edit moves the other servos too, so their boxes are reloaded. The edited box
    // already shows its value.
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    for (int k = 0; k < elevServoCount; k++)
        if (k != j)
            elevBoxes[k]->setValue(shown->brakeMix[ELEVATOR_ENTRY + k], true);
}

// ---- keys and timer ------------------------------------------------------------------------------

bool FormAirbrElevator::buttonClicked(ButtonCode code, int repeat)
{
    // The curve box takes F1..F4 while one of its points is selected.
    bool handled = Form::buttonClicked(code, repeat);
    if (!handled) {
        handled = true;
        switch (code) {
        case KEY_1:
            SymmetricDisp_Toggle();
            break;
        case KEY_2:
            openServoDisplay();
            break;
        case KEY_3:
            // This changes stored values behind the boxes, so they are reloaded right after.
            applyAdjust(model, flightModeIndex);
            setValues();
            break;
        case KEY_5:
        case KEY_ESC:
            removeForm();
            break;
        default:
            handled = false;
            break;
        }
    }
    // Also runs for keys the base class handled, since those may have changed which curve point is
    // selected.
    checkButtons();
    return handled;
}

bool FormAirbrElevator::timerCallback()
{
    FineTuningForm::timerCallback();
    showLiveValues();
    checkButtons();
    return true;
}
