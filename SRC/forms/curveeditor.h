#pragma once

// What the two curve editors share (a function's curve, FormFunctionCurve, and a free mix's,
// FormMixerEdit): the type choice over the twelve curve kinds, the smoothing toggle, the scope
// indicator and the curve box, each edit written at once into the shown flight mode or, when the
// curve is common to all flight modes, into every one. F1..F4 belong to the curve box; the form
// styles them by the selected point. A stored curve of kind 12 (only ever read from a file) is
// shown locked and never rewritten.

#include "forms/finetuning.h"
#include "runtime/curvetype.h"

#include <cstdint>

class Buttonbox;
class Curvebox;
class FlightMode;
class Label;
class Row;
class Selectbox;

// The menu of curve kinds: message ids in menu order; indexToCurve gives each position's kind.
constexpr int CURVE_MENU_COUNT = 12;
extern const uint16_t curveMenuMessages[CURVE_MENU_COUNT];

// The stored fields of one curve in one flight mode.
struct CurveFields {
    int32_t* type;
    int8_t* pointsIn;   // 9
    int8_t* pointsOut;  // 9
    uint8_t* smoothByte;
    uint8_t smoothMask;

    bool smooth() const { return (*smoothByte & smoothMask) != 0; }
    void setSmooth(bool on)
    {
        *smoothByte = uint8_t(on ? *smoothByte | smoothMask : *smoothByte & ~smoothMask);
    }
};

class CurveEditor : public FineTuningForm {
public:
    Selectbox* typeChoice = nullptr;
    Curvebox* curveBox = nullptr;
    Buttonbox* smoothToggle = nullptr;
    Buttonbox* scopeIndicator = nullptr;

    void typeChangedCallback(FormComponent* typeChoice);
    void changedCallback(FormComponent* curveBox);
    void smoothButtonClicked(FormComponent* toggle);

    bool buttonClicked(ButtonCode code, int repeat) override;

protected:
    CurveEditor(Model* model, short columnWidth);

    // The curve of the shown record in `mode` (inside the model access).
    virtual CurveFields fields(FlightMode& mode) = 0;
    // The curve is common to all flight modes (inside the model access).
    virtual bool isCommon() = 0;
    // The function or mix edited exists (inside the model access): nothing is written otherwise.
    virtual bool exists() = 0;

    // Building blocks of buildMenu, top to bottom.
    void addTypeRows();
    void addSmoothRow(bool stretchLabel);
    void addScopeRow();
    void addCurveBox();

    // Puts the record's curve into the widgets: locked for kind 12, else loaded and editable.
    // Inside the model access; the caller has set `updating`.
    void showCurve(const CurveFields& curve);
    // F1..F4 by the curve box's selected point.
    void styleArrowKeys();

private:
    String* typeTexts[CURVE_MENU_COUNT] = {};  // not owned: Locale's texts
    bool locked = false;                       // the shown record holds kind 12

    void setLocked(bool on);
    void storeCurve();
    void toggleSmooth(Buttonbox* toggle);
};
