#pragma once
// Test-only main screen "curves": a curve editor, a balance-curve editor and a bar chart, one
// under the other, as the curve, balance and device screens will hold them. The curve is a
// straight five-point line with its marker at input 2000, output 1000; the chart shows three
// values over 0..100 with its range as the Y labels.

#include "gui/form.h"

class Balancebox;
class Chartbox;
class Curvebox;

class CurveScreen : public Form {
public:
    static constexpr short CHART_HEIGHT = 80;

    CurveScreen();

    void printForm(DisplayAdapter* adapter) override;

    Curvebox* curve;
    Balancebox* balance;
    Chartbox* chart;
};
