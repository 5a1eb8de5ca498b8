#include "forms/formviolatedinputs.h"

#include "forms/formpower.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int16_t BLINK_PERIOD = 500;
constexpr int WARNING_SECONDS = 2;  // renewed every blink, so it stands while the form is open

}  // namespace

FormViolatedInputs::FormViolatedInputs() : model(&config.model), blink(1)
{
    setSoftKeys({textKey(MSG_OFF), NO_KEY, textKey(MSG_OK)});
    powerFormDisabled = 1;
}

FormViolatedInputs::~FormViolatedInputs()
{
    powerFormDisabled = 0;
}

bool FormViolatedInputs::timerCallback()
{
    blink = blink ? 0 : 1;
    setStatusMessage(Locale::get(MSG_CONTROLS_CHANGED), WARNING_SECONDS);
    return true;
}

int16_t FormViolatedInputs::getTimeout()
{
    return BLINK_PERIOD;
}

void FormViolatedInputs::printForm(DisplayAdapter* adapter)
{
    int x = 0;
    int y = 0;
    FormViolated::printDevice(adapter, &x, &y);
    if (!blink)
        return;
    // The mask is indexed by control id modulo 32; ids without a mark rectangle draw nothing.
    for (const ControlItem& item : config.control.items) {
        const int id = item.id;
        if (id >= 1 && (model->controlDifferent >> (id % 32)) & 1u)
            FormViolated::printMark(adapter, x, y, id);
    }
}

bool FormViolatedInputs::buttonClicked(ButtonCode code, int)
{
    switch (code) {
    case KEY_1:
        model->stopTelemetry();
        TurnOff();  // every modal loop returns and the program ends
        return false;
    case KEY_3:
        Model::startEditing();
        model->clearControlDifferent();
        model->finishEditing(false);
        removeForm();
        return true;
    default:
        return false;
    }
}
