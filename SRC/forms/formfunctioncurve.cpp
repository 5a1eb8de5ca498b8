/*
 * Shows and edits the curve that one function has in the displayed flight mode, supplying the
 * shared curve editor with the function's data. The constructor builds the rows once through
 * buildMenu, which ends in setValues to load the curve; the timer then moves just the marker. The
 * function is looked up by index at each use, so one that no longer exists yields null and is
 * skipped.
 */
#include "forms/formfunctioncurve.h"

#include "gui/curvebox.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

// Decoration around the function's name, not a text to translate.
constexpr const char* NAME_OPEN = "\xC2\xBB";   // »
constexpr const char* NAME_CLOSE = "\xC2\xAB";  // «
constexpr short CURVE_NAME_GAP = 10;
constexpr short BEFORE_SMOOTH = 8;
constexpr short AFTER_SMOOTH = 18;

}  // namespace

FormFunctionCurve::FormFunctionCurve(Model* model_, int functionIndex_)
    : CurveEditor(model_, COLUMN_WIDTH), functionIndex(functionIndex_)
{
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_FUNCTION_CURVES));
    buildMenu();
    // Cleared once the rows exist and hold their values.
    updating = false;
    styleArrowKeys();
}

ModelFunction* FormFunctionCurve::function()
{
    return model->getFunction(functionIndex);
}

CurveFields FormFunctionCurve::fields(FlightMode& mode)
{
    // The result points into the flight mode itself, so it must be used inside the model access.
    // The index is cast to unsigned, so a negative one has to be ruled out first, as setValues
    // does.
    FunctionSpec& spec = mode.functionSpecs[unsigned(functionIndex)];
    return {&spec.curveType, spec.pointsIn, spec.pointsOut, &spec.flags, SPEC_SMOOTH_CURVE};
}

bool FormFunctionCurve::exists()
{
    return function() != nullptr;
}

bool FormFunctionCurve::isCommon()
{
    const ModelFunction* f = function();
    // A missing function counts as not common.
    return f && (f->flags & FUNCTION_G_CURVE);
}

void FormFunctionCurve::buildMenu()
{
    // The name is copied under the access and reads like »Ailerons«; without a function just the
    // two marks remain.
    String name;
    {
        ModelAccessGuard access(model);
        name.assign(NAME_OPEN);
        if (const ModelFunction* f = function())
            name.append(f->label.text);
        name.append(NAME_CLOSE);
    }
    addComponent(new Label(name.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    addComponent(new Spacer(1, CURVE_NAME_GAP));
    addTypeRows();
    addComponent(new Spacer(1, BEFORE_SMOOTH));
    addSmoothRow(true);
    addComponent(new Spacer(1, AFTER_SMOOTH));
    addScopeRow();
    addCurveBox();
    setValues();
}

void FormFunctionCurve::setValues()
{
    ValuesUpdate update(*this);
    // Must come before fields(), which indexes the array unchecked.
    if (functionIndex < 0)
        return;
    ModelAccessGuard access(model);
    FlightMode* shown = shownFlightMode();
    if (!shown)
        return;
    const ModelFunction* f = function();
    showCurve(fields(*shown));
    curveBox->setThrottle(f && f->code == FUNC_THROTTLE);
    placeMarker();
}

void FormFunctionCurve::placeMarker()
{
    if (const ModelFunction* f = function())
        curveBox->setPoint(f->delayState, int16_t(f->outputPercent * 40));
}

bool FormFunctionCurve::timerCallback()
{
    FineTuningForm::timerCallback();
    {
        ModelAccessGuard access(model);
        placeMarker();
    }
    styleArrowKeys();
    return true;
}
