/*
 * Fits the general curve editor to one free mix: fields() hands it the mix's curve in a flight
 * mode, while exists() and isCommon() tell it whether the mix is there and shared. The constructor
 * builds the rows, fills them and runs one tick. From then on the timer moves the marker, reading
 * the connection's live state under the model guard.
 */
#include "forms/formmixeredit.h"

#include "gui/curvebox.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

namespace {

constexpr const char* ARROW = ">>>";  // from master to slave: decoration, not a text to translate
constexpr uint8_t UI_FONT_ARROW = 3;
constexpr short AFTER_SLAVE = 15;
constexpr int SWITCH_ON = 4000;

}  // namespace

FormMixerEdit::FormMixerEdit(Model* model_, int mixIndex_)
    : CurveEditor(model_, COLUMN_WIDTH), mixIndex(mixIndex_)
{
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_MIXER_CURVE));
    buildMenu();
    updating = false;
    // One tick is run by hand, so that the marker and the arrow keys are right before the timer
    // first fires.
    timerCallback();
}

FunctionMixDest* FormMixerEdit::connection()
{
    return model->getMixConnection(mixIndex);
}

CurveFields FormMixerEdit::fields(FlightMode& mode)
{
    FunctionMix& mix = mode.mixValues[unsigned(mixIndex)];
    // These point into the flight mode's own mix entry, so they hold only while its mix list stays
    // in place.
    return {&mix.curveType, mix.pointsIn, mix.pointsOut, &mix.smoothCurve, 0x01};
}

bool FormMixerEdit::exists()
{
    return mixIndex >= 0 && mixIndex < int(model->mixesMain.count);
}

bool FormMixerEdit::isCommon()
{
    const FunctionMixDest* dest = connection();
    return dest && (dest->flags & MIXDEST_COMMON);
}

// Example: a result of 1000 with the switch at 2000 gives 1000 * 4000 / 2000 = 2000. A result of
// 4000 at 400 would give 40000 and is held at 32767.
int16_t FormMixerEdit::markerOutput(int16_t result, int16_t switchState)
{
    // A result near its ends with the switch partly on gives more than 16 bits: held at the ends,
    // as a wrap would stand the marker on the wrong side.
    return switchState == 0 ? 0 : saturate16(int32_t(result) * SWITCH_ON / switchState);
}

void FormMixerEdit::addConnectionRows()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    String master;
    String slave;
    {
        // The names are copied out under the guard, and the labels are built after its release.
        ModelAccessGuard access(model);
        const FunctionMixDest* dest = connection();
        // The butterfly master is no function of the model: its line stays empty.
        const ModelFunction* m = dest ? model->getFunctionById(dest->master) : nullptr;
        const ModelFunction* s = dest ? model->getFunctionById(dest->slave) : nullptr;
        master.assign(m ? m->label.text : "");
        slave.assign(s ? s->label.text : Locale::get(MSG_ELLIPSIS)->text);
    }
    auto* masterLabel = new Label(master.text, false, TEXT_PADDING, font);
    if (master.length == 0)
        masterLabel->fixedHeight = int16_t(Font::getFontHeight(font));
    addComponent(masterLabel);
    addComponent(new Label(ARROW, false, TEXT_PADDING, Font::getFont(UI_FONT_ARROW)));
    addComponent(new Label(slave.text, false, TEXT_PADDING, font));
    addComponent(new Spacer(1, AFTER_SLAVE));
}

void FormMixerEdit::buildMenu()
{
    addConnectionRows();
    addTypeRows();
    addSmoothRow(false);
    addScopeRow();
    addCurveBox();
    // Last, because it fills the widgets that the calls above create.
    setValues();
}

void FormMixerEdit::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    if (FlightMode* shown = shownFlightMode())
        showCurve(fields(*shown));
}

void FormMixerEdit::placeMarker()
{
    // Without a connection the marker keeps its last place.
    if (const FunctionMixDest* dest = connection())
        curveBox->setPoint(dest->masterState, markerOutput(dest->result, dest->switchState));
}

bool FormMixerEdit::timerCallback()
{
    FineTuningForm::timerCallback();
    styleArrowKeys();
    ModelAccessGuard access(model);
    placeMarker();
    return true;
}
