#pragma once

// The part every step of the new-model wizard shares: whether the form runs as a wizard step (the
// model's "new model" creation flag, read once when the form is built), the F1 back and F5
// forward icons or F5 "Ok", the back and next marks, and the result the wizard reads.

#include "gui/form.h"
#include "gui/image.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

class WizardStep {
public:
    static constexpr long RESULT_NONE = 0;
    static constexpr long RESULT_BACK = 1;
    static constexpr long RESULT_NEXT = 5;

    explicit WizardStep(const Model& model) : wizard((model.creationFlags & CREATION_WIZARD_NEW) != 0) {}

    bool isWizard() const { return wizard; }

    // F1 and F5 as a wizard step shows them, or F5 "Ok" outside the wizard (F1 is left alone).
    void setStepKeys(Form& form) const
    {
        if (wizard) {
            form.softKey(Form::F1) = Form::iconKey(Images::Backward);
            form.softKey(Form::F5) = Form::iconKey(Images::Forward);
        } else {
            form.softKey(Form::F5) = Form::textKey(MSG_OK);
        }
    }

    void markBack() { back = true; }
    // Next counts only inside the wizard.
    void markNext()
    {
        if (wizard)
            next = true;
    }

    // Whether `code` leaves the step, and which way: Esc back, F1 back in the wizard only, F5
    // forward.
    bool leavesBy(ButtonCode code, bool& forward) const
    {
        forward = code == KEY_5;
        return code == KEY_ESC || code == KEY_5 || (code == KEY_1 && wizard);
    }
    // Marks the way out and asks the form manager to close the step.
    void leave(bool forward)
    {
        if (forward)
            markNext();
        else
            markBack();
        Form::removeForm();
    }

    // 1 back (wizard only), else 5 next, else 0.
    long result() const
    {
        if (wizard && back)
            return RESULT_BACK;
        return next ? RESULT_NEXT : RESULT_NONE;
    }

private:
    bool wizard;
    bool back = false;
    bool next = false;
};
