#pragma once

// "Functions Assignment": one row per model function with its label, control, trim control and
// trim limit. Opened from the model menu for the current model and by the new-model wizard for
// the model being made (F1 back, F5 forward). The static operations derive the default function
// set of the model's type and options (formfunctionassignment_defaults.cpp).

#include "forms/wizardstep.h"
#include "gui/form.h"
#include "runtime/messages.h"
#include "runtime/vector.h"

class Model;
class ModelFunction;
class Frame;
class Textbox;
class Inputbox;
class Intbox32;
class FormComponent;

class FormFunctionAssignment : public Form {
public:
    // A null model means the current one.
    explicit FormFunctionAssignment(Model* model);
    ~FormFunctionAssignment() override;

    static Form* instance(void*) { return new FormFunctionAssignment(nullptr); }

    // Rebuilds every row from the model, keeping the focused row number.
    void buildMenu();
    // Change callback of every row widget: writes the focused row back.
    void changedCallback(FormComponent* sender);
    // Focus-change callback of the list.
    void indexChangedCallback(FormComponent* sender);
    // F3 and F4 active or inactive by the list and the focus.
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override { return step.result(); }

    // ---- the default function sets (no form needed)
    // Gives `fn` the code, the default control of that code and, for a label id below the
    // message count, that message's text as its label.
    static void setFunction(ModelFunction& fn, short code, LocaleMessages label);
    // Adds the functions the model's type and options call for and that it lacks; removes the
    // optional ones whose option is off. Existing functions stay as they are.
    static void assignDefault(Model* model);
    // Gives every default function its default control again, removes what the options no
    // longer allow, adds nothing, then resets the six trims of every flight mode.
    static void reAssignDefault(Model* model);
    // The gear and gyro step of reAssignDefault, inside the caller's model access.
    static void reAssignDefaultGearGyro(Model* model, bool gear, bool gyro1, bool gyro2, bool gyro3);

    // For tests and the wizard.
    bool isWizard() const { return step.isWizard(); }
    Frame* listFrame() const { return list; }
    int rowCount() const { return labels.count; }
    Intbox32* trimMaxBox(int row) const
    {
        return row >= 0 && row < trimMaxes.count ? trimMaxes.data[row] : nullptr;
    }
    Inputbox* trimControlBox(int row) const
    {
        return row >= 0 && row < trimControls.count ? trimControls.data[row] : nullptr;
    }

private:
    Model* model;
    WizardStep step;
    Frame* list;
    // Index-parallel to the rows and the model's functions; the rows own the widgets.
    Vector<Textbox*> labels;
    Vector<Inputbox*> controls;
    Vector<Inputbox*> trimControls;
    Vector<Intbox32*> trimMaxes;

    void addHeaderRow();
    void addFunctionRow(int number, ModelFunction& fn);
    void clearRows();
    int focusedRow() const;
    void autoAssign();
    void addUserFunction();
    void deleteFocusedFunction();
    void openControlsAssignment();
};
