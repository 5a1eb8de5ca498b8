/*
 * Adds one flight mode to the model and reports through result whether that worked. The
 * constructor either puts the question on screen or, without a valid index, appends at once and
 * asks to be closed. Otherwise buttonClicked picks appendCopy or appendFresh and then removes the
 * form, so one answer ends the dialog.
 */
#include "forms/formflightmodeedit.h"

#include "forms/setupform.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 27;
constexpr short QUESTION_TOP = 30;

}  // namespace

FormFlightModeEdit::FormFlightModeEdit(Model* model_, int index_)
    : model(model_ ? model_ : &config.model), index(int16_t(index_))
{
    setTitle(Locale::get(MSG_FLIGHT_MODES));
    helpPage = HELP_PAGE;
    setPanelLook(*this);
    const FlightMode* mode = model->getFlightMode(index);
    if (!mode) {
        appendFresh();
        removeForm();
        return;
    }
    setSoftKeys({textKey(MSG_ESC), NO_KEY, textKey(MSG_NO), NO_KEY, textKey(MSG_YES)});
    addComponent(new Spacer(1, QUESTION_TOP));
    addComponent(new Label(Locale::get(MSG_COPY_FLIGHT_MODE)->text, false, TEXT_PADDING,
                           Font::getFont(UI_FONT_REGULAR)));
    addComponent(new Spacer(1, NAME_GAP));
    addComponent(new Label(mode->label.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
}

FormFlightModeEdit::~FormFlightModeEdit() = default;

void FormFlightModeEdit::appendCopy()
{
    ModelAccessGuard access;
    // Zero means success. On failure result stays 0 and the list screen leaves its focus where it
    // was.
    if (model->copyFlightMode(index) == 0)
        result = 1;
    access.markChanged();
}

void FormFlightModeEdit::appendFresh()
{
    ModelAccessGuard access;
    // A whole copy of the default flight mode, lists included; the model gives it a new id.
    FlightMode fresh(*model->getFlightMode(0));
    if (model->addFlightMode(fresh) == 0) {
        // The new entry is the last one. It is cleared in place, so the default flight mode it was
        // copied from keeps its own name, delay and sound.
        FlightMode& added = *model->getFlightMode(model->flightModeCount - 1);
        added.label.assign("");
        added.delay = 0;
        added.sw.reset();
        added.audio[0] = '\0';
        result = 1;
    }
    access.markChanged();
}

bool FormFlightModeEdit::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_5:
        appendCopy();
        break;
    case KEY_3:
        appendFresh();
        break;
    // Leaves without touching the model, so returnValue answers 0.
    case KEY_1:
    case KEY_ESC:
        break;
    default:
        return false;
    }
    removeForm();
    return true;
}
