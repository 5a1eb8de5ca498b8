#pragma once

// "Function Curves": every function of the current model a row with, for the shown (active)
// flight mode, a preview of its curve, its two direction delays, its flight-mode delay flag and
// the scope toggle that makes curve, smoothing and delays common to all flight modes. Enter on a
// preview, or F4, opens the function's curve editor (FormFunctionCurve); F2 the receiver output
// monitor. Functions that work one surface together (delta, V-tail, a transmitter-mixed swash)
// keep one flight-mode delay flag.

#include "forms/finetuning.h"
#include "model/model_function.h"
#include "runtime/curvetype.h"
#include "runtime/vector.h"

class Buttonbox;
class CurveSmallbox;
class Frame;
class Intbox32;

class FormFuncCurveDisplay : public FineTuningForm {
public:
    static constexpr uint8_t HELP_PAGE = 54;
    static constexpr int DELAY_MAX = 250;  // tenths of a second
    static constexpr int MAX_LINKED = 3;

    // A row's own copy of its curve: the flight mode's lists may move while the list is shown.
    struct PreviewCurve {
        CurveType type = CURVE_STANDARD;
        signed char xs[9] = {};
        signed char ys[9] = {};
    };

    Frame* list = nullptr;  // the rows, owned by the form as its child
    // Index-parallel to the model's functions; the widgets are owned by their rows.
    Vector<CurveSmallbox*> previews;
    Vector<Intbox32*> negativeDelays;
    Vector<Intbox32*> positiveDelays;
    Vector<Buttonbox*> delayToggles;
    Vector<Buttonbox*> scopeToggles;
    PreviewCurve curves[MAX_FUNCTIONS];

    FormFuncCurveDisplay();
    ~FormFuncCurveDisplay() override;

    void buildMenu();
    void setValues() override;
    void checkButtons();

    void selectedIndexChanged(FormComponent* delayBox);
    void delayStatusChanged(FormComponent* toggle);
    void globalIndexChanged(FormComponent* toggle);
    void curveClicked(FormComponent* preview);
    void indexChanged(FormComponent* list);

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // The codes of the functions whose flight-mode delay flags go with that of function `code`
    // (itself first); the count. Whether the model has them is the caller's question.
    static int linkedCodes(const Model& model, int16_t code, int16_t codes[MAX_LINKED]);
    // The indexes of the model's functions linked with function `index` (itself included); the
    // count.
    int linkedIndexes(int index, int indexes[MAX_LINKED]);

    static Form* instance(void*) { return new FormFuncCurveDisplay(); }

private:
    void addHeader();
    void addRow(int index);
    int focusedRow() const;
    void storeDelays(int row);
    void toggleDelayFlag(int row);
    void changeScope(int row, Buttonbox* toggle);
    void openCurve(int row);
    void showDelayFlag(int index, bool on);
};
