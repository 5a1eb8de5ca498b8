#include "forms/curveeditor.h"

#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/model.h"
#include "model/model_curve.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstring>

const uint16_t curveMenuMessages[CURVE_MENU_COUNT] = {
    MSG_STANDARD,      MSG_CURVE_CONSTANT,      MSG_CURVE_3_POINT,        MSG_CURVE_5_POINT,
    MSG_CURVE_7_POINT, MSG_CURVE_9_POINT,       MSG_CURVE_X_POSITIVE,     MSG_CURVE_X_NEGATIVE,
    MSG_CURVE_X_ABS,   MSG_CURVE_PLUS_POSITIVE, MSG_CURVE_MINUS_NEGATIVE, MSG_CURVE_SYMMETRIC,
};

namespace {

const Image& smoothImage(bool on)
{
    return on ? Images::ConfirmSmall : Images::RejectSmall;
}

}  // namespace

CurveEditor::CurveEditor(Model* model_, short columnWidth) : FineTuningForm(model_)
{
    updating = true;
    // The arrows take their look from the selected point (styleArrowKeys).
    setSoftKeys({iconKey(Images::ButtonLeft, SOFTKEY_EMPTY), iconKey(Images::ButtonRight, SOFTKEY_EMPTY),
                 iconKey(Images::ButtonDown, SOFTKEY_EMPTY), iconKey(Images::ButtonUp, SOFTKEY_EMPTY),
                 textKey(MSG_OK)});
    setLayout(FRAME_LAYOUT_LIST_PANEL, columnWidth, -1, -1, -1);
    for (int i = 0; i < CURVE_MENU_COUNT; i++)
        typeTexts[i] = Locale::get(curveMenuMessages[i]);
    beginBuild();
}

// ---- building ------------------------------------------------------------------------------------

void CurveEditor::addTypeRows()
{
    addComponent(
        new Label(Locale::get(MSG_CURVE_TYPE)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    typeChoice = new Selectbox(typeTexts, CURVE_MENU_COUNT, Font::getFont(UI_FONT_REGULAR), true);
    typeChoice->picker = 1;  // each pick is one choice from the full list
    typeChoice->onChange(this, &CurveEditor::typeChangedCallback);
    Row* row = new Row();
    row->addComponent(typeChoice);
    addComponent(row);
}

void CurveEditor::addSmoothRow(bool stretchLabel)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    auto* label = new Label(Locale::get(MSG_SMOOTH)->text, false, TEXT_PADDING, font);
    smoothToggle = new Buttonbox(nullptr, &Images::RejectSmall, font);
    if (stretchLabel)
        label->focusFlags |= FOCUS_STRETCH;
    else
        smoothToggle->alignment = Buttonbox::ALIGN_RIGHT;
    smoothToggle->onChange(this, &CurveEditor::smoothButtonClicked);
    row->addComponent(label);
    row->addComponent(smoothToggle);
    addComponent(row);
}

void CurveEditor::addScopeRow()
{
    bool common;
    {
        ModelAccessGuard access(model);
        common = isCommon();
    }
    // An indicator only: the editors never change the scope, and it is not refreshed.
    scopeIndicator
        = new Buttonbox(nullptr, common ? &Images::Global : &Images::Single, Font::getFont(UI_FONT_REGULAR));
    scopeIndicator->alignment = Buttonbox::ALIGN_LEFT;
    Row* row = new Row();
    row->addComponent(scopeIndicator);
    row->disableFocus(true);
    addComponent(row);
}

void CurveEditor::addCurveBox()
{
    curveBox = new Curvebox(Font::getFont(UI_FONT_REGULAR));
    curveBox->onChange(this, &CurveEditor::changedCallback);
    addComponent(curveBox);
}

// ---- showing -------------------------------------------------------------------------------------

void CurveEditor::setLocked(bool on)
{
    locked = on;
    if (on && focusInside())
        clearFocus();
    typeChoice->disableFocus(on);
    curveBox->disableFocus(on);
    smoothToggle->disableFocus(on);
    // Their rows too: an empty row would take the focus and look editable.
    typeChoice->parent->disableFocus(on);
    smoothToggle->parent->disableFocus(on);
    if (on) {
        typeChoice->setIndex(-1);
        // A point left selected would be edited by the first key once the box is focusable again.
        curveBox->setFocus(false);
    }
}

void CurveEditor::showCurve(const CurveFields& curve)
{
    const CurveType type = CurveType(*curve.type);
    // Kind 12 has no place in the menu and no point layout of its own: shown locked, as it was.
    setLocked(type == CURVE_GYRO || curveToIndex(type) < 0 || curveToIndex(type) >= CURVE_MENU_COUNT);
    if (locked)
        return;
    typeChoice->setIndex(curveToIndex(type));
    curveBox->setValues(type, reinterpret_cast<const signed char*>(curve.pointsIn),
                        reinterpret_cast<const signed char*>(curve.pointsOut));
    curveBox->setSmooth(curve.smooth());
    smoothToggle->image = &smoothImage(curve.smooth());
}

void CurveEditor::styleArrowKeys()
{
    const int p = curveBox->selected;
    const int n = curveBox->count;
    const bool vertical = p >= 0;
    const bool horizontal = p > 0 && p < n - 1;
    softKey(F1).type = horizontal ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F2).type = horizontal ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F3).type = vertical ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F4).type = vertical ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

// ---- edits ---------------------------------------------------------------------------------------

void CurveEditor::typeChangedCallback(FormComponent*)
{
    // The choice is set by the form itself while it shows a curve: not a pick.
    if (!acceptsEdits() || locked || typeChoice->index < 0)
        return;
    // The curve box lays the points out (or brings its stored copy back) and reports the change.
    curveBox->setType(indexToCurve(typeChoice->index), true);
}

void CurveEditor::changedCallback(FormComponent*)
{
    if (acceptsEdits())
        storeCurve();
}

void CurveEditor::storeCurve()
{
    bool common;
    {
        ModelAccessGuard access(model);
        FlightMode* shown = shownFlightMode();
        // A kind-12 curve is never rewritten, whatever the widgets show.
        if (!shown || locked || !exists() || *fields(*shown).type == CURVE_GYRO)
            return;
        common = isCommon();
    }
    const Curvebox& box = *curveBox;
    // Only the points the type uses: those past them may hold other settings (a gyro's gains).
    writeEdit(common, [&](FlightMode& mode) {
        CurveFields f = fields(mode);
        CurveType type;
        box.getValues(&type, reinterpret_cast<signed char*>(f.pointsIn),
                      reinterpret_cast<signed char*>(f.pointsOut));
        *f.type = type;
    });
}

void CurveEditor::smoothButtonClicked(FormComponent* toggle)
{
    auto* button = static_cast<Buttonbox*>(toggle);
    if (!acceptsEdits() || !button->checked)
        return;
    button->checked = 0;
    toggleSmooth(button);
}

void CurveEditor::toggleSmooth(Buttonbox* toggle)
{
    bool on;
    bool common;
    {
        ModelAccessGuard access(model);
        FlightMode* shown = shownFlightMode();
        if (!shown || locked || !exists() || *fields(*shown).type == CURVE_GYRO)
            return;
        on = !fields(*shown).smooth();
        common = isCommon();
    }
    writeEdit(common, [&](FlightMode& mode) { fields(mode).setSmooth(on); });
    toggle->image = &smoothImage(on);
    curveBox->setSmooth(on);
}

// ---- keys ----------------------------------------------------------------------------------------

bool CurveEditor::buttonClicked(ButtonCode code, int repeat)
{
    // F1..F4 reach the curve box through the focus; F5 closes even with a point selected, Esc
    // only once the curve box has stepped back out of its points.
    bool handled = Form::buttonClicked(code, repeat);
    if (!handled && (code == KEY_5 || code == KEY_ESC)) {
        removeForm();
        handled = true;
    }
    styleArrowKeys();
    return handled;
}
