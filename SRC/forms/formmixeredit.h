#pragma once

// "Mixer Curve" editor of one free mix: the curve kind, smoothing, the scope of the mix (the
// common flag of its connection, shown, never changed here) and the curve box with a live marker
// of the mix's master input after its delays and its output as if the mix switch were fully on.
// Opened by the free-mix settings.

#include "forms/curveeditor.h"

class FunctionMixDest;

class FormMixerEdit : public CurveEditor {
public:
    static constexpr uint8_t HELP_PAGE = 30;
    static constexpr short COLUMN_WIDTH = 192;

    int mixIndex;

    FormMixerEdit(Model* model, int mixIndex);

    void buildMenu();
    void setValues() override;
    bool timerCallback() override;

    // The marker's output: the mix's output scaled to a fully-on switch (4000), 0 when the
    // switch's factor is 0.
    static int16_t markerOutput(int16_t result, int16_t switchState);

protected:
    CurveFields fields(FlightMode& mode) override;
    bool isCommon() override;
    bool exists() override;

private:
    FunctionMixDest* connection();
    void addConnectionRows();
    void placeMarker();
};
