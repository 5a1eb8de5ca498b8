#pragma once

// "Elevator Adjustment" of the butterfly, for the shown flight mode: how far each elevator servo
// moves with the brake deployed ("S1".."S4", with "Sym." moving them together), and the curve that
// shapes that deflection over the brake travel (six kinds, smoothing, a marker at the brake's
// current value). Under each servo a grey text shows its value with the adjust control's live
// share; F3 "Apply" folds that share into the stored values. Opened by "Butterfly"; any model
// without a wing mix closes it at once.

#include "forms/curveeditor.h"

#include <cstdint>

class Intbox32;
class Label;

class FormAirbrElevator : public CurveEditor {
public:
    static constexpr uint8_t HELP_PAGE = 14;
    static constexpr short COLUMN_WIDTH = 197;
    static constexpr int MAX_SERVOS = 4;
    static constexpr int TYPE_OPTIONS = 6;  // the first six curve kinds of the menu

    int16_t elevServoCount = 0;  // elevator servos, 0..4
    int16_t elevBoxCount = 0;    // elevServoCount, at least 2: the servo entries an edit writes
    Intbox32* elevBoxes[MAX_SERVOS] = {};
    Label* elevValueLabels[MAX_SERVOS] = {};

    explicit FormAirbrElevator(Model* model);

    void buildMenu();
    void setValues() override;
    void checkButtons();
    void selectedIndexChanged(FormComponent* box);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;

protected:
    CurveFields fields(FlightMode& mode) override;
    bool isCommon() override;
    bool exists() override { return true; }

private:
    String* typeTexts[TYPE_OPTIONS] = {};  // not owned: Locale's texts

    void addServoRows();
    void addTypeChoice();
    // The live texts and the curve marker from the active flight mode.
    void showLiveValues();
};
