#include "forms/finetuning.h"

#include "audio/audiomessage.h"
#include "forms/formreceiveroutput.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

#include <algorithm>
#include <cstring>

bool SymmetricDisp_Toggle()
{
    SymmetricDisplay = !SymmetricDisplay;
    return SymmetricDisplay;
}

bool SymmetricDisp_Get()
{
    return SymmetricDisplay;
}

// ---- sound files ---------------------------------------------------------------------------------

bool soundIsSet(const char* name)
{
    return name[0] != '\0' && name[0] != '.';
}

// ---- the screen ----------------------------------------------------------------------------------

FineTuningForm::FineTuningForm(Model* model_) : model(model_ ? model_ : &config.model)
{
}

void FineTuningForm::beginBuild()
{
    flightModeIndex = int16_t(activeFlightMode());
    setPanelLook(*this);
}

int FineTuningForm::activeFlightMode() const
{
    return int(model->actualFlightMode);
}

FlightMode* FineTuningForm::shownFlightMode()
{
    return model->getFlightMode(flightModeIndex);
}

bool FineTuningForm::timerCallback()
{
    // An edit that ended by Enter leaves nothing for a later Esc to put back.
    const FormComponent* focused = getFocusedComponent();
    if (!focused || focused != setBeforeEdit.box || !focused->isEditing())
        setBeforeEdit.box = nullptr;
    const int active = activeFlightMode();
    if (active == flightModeIndex)
        return false;
    flightModeIndex = int16_t(active);
    setValues();
    return true;
}

const int32_t* FineTuningForm::valuesBeforeEdit(const FlightMode& mode) const
{
    const long index = &mode - model->flightModes;
    return index >= 0 && index < model->flightModeCount && index < MAX_FLIGHT_MODES
        ? setBeforeEdit.values[index]
        : nullptr;
}

// ---- scope -----------------------------------------------------------------------------------------

bool CommonFlagScope::isCommon(Model& model) const
{
    return (model.commonFlags & bit) != 0;
}

void CommonFlagScope::setCommon(Model& model, bool common)
{
    model.commonFlags = uint8_t(common ? model.commonFlags | bit : model.commonFlags & ~bit);
}

// ---- "Sym." ----------------------------------------------------------------------------------------

bool FineTuningForm::writeSymmetric(bool common, SymmetricValue* values, int count, int edited)
{
    FlightMode* shown = shownFlightMode();
    if (!acceptsEdits() || !shown || edited < 0 || edited >= count)
        return false;
    const bool symmetric = SymmetricDisplay;
    // The sets hold at most four values; any past SetBeforeEdit's room would follow the rule on Esc.
    const int kept = std::min(count, int(SetBeforeEdit::VALUES));
    const int32_t shownBefore = values[edited].get(*shown, values[edited].tag);
    const bool escaped
        = escapedSetEdit(*values[edited].editor, shownBefore, [&](FlightMode& mode, int32_t* out) {
              for (int i = 0; i < kept; i++)
                  out[i] = values[i].get(mode, values[i].tag);
          });
    const int32_t delta = values[edited].editor->value - shownBefore;
    auto write = [&](FlightMode& mode) {
        const int32_t* before = symmetric && escaped ? valuesBeforeEdit(mode) : nullptr;
        for (int i = 0; i < count; i++) {
            const SymmetricValue& v = values[i];
            const int32_t value = before && i < kept ? before[i]
                : symmetric                          ? v.get(mode, v.tag) + delta
                                                     : v.editor->value;
            v.set(mode, v.tag, std::clamp(value, v.editor->min, v.editor->max));
        }
    };
    if (!writeEdit(common, write))
        return false;
    if (symmetric) {
        ValuesUpdate update(*this);
        ModelAccessGuard access;
        for (int i = 0; i < count; i++)
            if (i != edited)
                values[i].editor->setValue(values[i].get(*shown, values[i].tag), true);
    }
    return true;
}

// ---- scope -----------------------------------------------------------------------------------------

void FineTuningForm::showScope(Buttonbox* button, bool common)
{
    button->image = common ? &Images::Global : &Images::Single;
}

bool FineTuningForm::changeScope(Buttonbox* button, ScopeGroup& group)
{
    if (!acceptsEdits() || !button->checked)
        return false;
    button->checked = 0;
    if (button->image == &Images::Single) {
        FormManager* manager = FormManager::instance();
        manager->addForm(
            new FormYesNo(Locale::get(MSG_APPLY_CHANGES), Locale::get(MSG_GLOBAL), nullptr, 0, false, 0),
            true);
        if (manager->returnValue != 1)
            return false;
    }
    ModelAccessGuard access;
    const bool common = !group.isCommon(*model);
    group.setCommon(*model, common);
    showScope(button, common);
    // Copied from the flight mode shown, whatever became active while the question was open.
    const FlightMode* shown = shownFlightMode();
    if (common && shown)
        for (int i = 0; i < model->flightModeCount; i++)
            if (i != flightModeIndex)
                group.copyValues(*shown, *model->getFlightMode(i));
    access.markChanged();
    return true;
}

// ---- soft keys -------------------------------------------------------------------------------------

SoftButton FineTuningForm::symKey()
{
    return textKey(MSG_SYM, SymmetricDisplay ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT);
}

SoftButton FineTuningForm::servoDisplayKey()
{
    return iconKey(Images::ServoDisplay);
}

void FineTuningForm::toggleSymKey(SoftKeySlot slot)
{
    SymmetricDisp_Toggle();
    softKey(slot) = symKey();
}

void FineTuningForm::openServoDisplay()
{
    FormManager::instance()->addForm(new FormReceiverOutput(), true);
}

bool FineTuningForm::handleCommonKey(ButtonCode code)
{
    if (code != KEY_2)
        return closeOnKey5OrEsc(code);
    openServoDisplay();
    return true;
}
