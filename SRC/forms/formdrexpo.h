#pragma once

// "Dual Rate/Exponential": for every function of the current model a row with the rates and
// exponentials of both stick sides in force in the shown flight mode (the position its dual-rate
// switch selects now) and the scope "G-DR". The list changes nothing: F4 or Enter opens the
// editor of the focused function (FormDrExpoEdit). The values follow the active flight mode and
// the switches every timer call.

#include "forms/finetuning.h"
#include "model/model_function.h"
#include "runtime/vector.h"

class Buttonbox;
class Frame;
class Intbox32;

class FormDrExpo : public FineTuningForm {
public:
    Frame* list;  // the function rows, owned by the form as its child
    // Index-parallel to the rows. Throttle of a one-way motor keeps its negative expo box here
    // without showing it.
    Vector<Intbox32*> rateNegBoxes{MAX_FUNCTIONS};
    Vector<Intbox32*> ratePosBoxes{MAX_FUNCTIONS};
    Vector<Intbox32*> expoNegBoxes{MAX_FUNCTIONS};
    Vector<Intbox32*> expoPosBoxes{MAX_FUNCTIONS};
    Vector<Buttonbox*> scopeIcons{MAX_FUNCTIONS};

    FormDrExpo();
    ~FormDrExpo() override;

    void buildMenu();
    // A display-only percent box from -range to +range.
    Intbox32* createIntbox(short range);
    void setValues() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;

    static Form* instance(void*) { return new FormDrExpo(); }

private:
    void addHeader();
    void addRow(const ModelFunction& f);
    void showEditKey();
    void rowFocused(FormComponent*) { showEditKey(); }
    // The owned boxes a one-way throttle row does not show.
    Vector<Intbox32*> unshown{2};
};
