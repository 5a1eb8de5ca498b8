#pragma once

// "Function Curves" editor of one model function: the curve kind, smoothing, the scope of the
// function's curve ("G-Curve", shown, never changed here) and the curve box with a live marker of
// the function's input after its delays and its curve output. The throttle function's curve is
// shown in throttle percent. Opened by the function curves list and the helicopter tuning wizard.

#include "forms/curveeditor.h"

class ModelFunction;

class FormFunctionCurve : public CurveEditor {
public:
    static constexpr uint8_t HELP_PAGE = 54;
    static constexpr short COLUMN_WIDTH = 180;

    int functionIndex;

    FormFunctionCurve(Model* model, int functionIndex);

    void buildMenu();
    void setValues() override;
    bool timerCallback() override;

protected:
    CurveFields fields(FlightMode& mode) override;
    bool isCommon() override;
    bool exists() override;

private:
    ModelFunction* function();
    // The marker at the function's current input and curve output (inside the model access).
    void placeMarker();
};
