#pragma once

// The balance-curve editor: 13 correction points, one every 1000 control units from -6000 to
// 6000, each -100..100, joined by a Catmull-Rom spline. A marker follows the output's input; in
// follow mode the selected point jumps to the point nearest the input and an edit also bends the
// four neighbours on each side, fading with the cube of the distance.

#include "gui/bformcomponent.h"
#include "gui/font.h"

#include <cstdint>

class Poly;

class Balancebox : public FormComponent {
public:
    static constexpr int POINTS = 13;
    static constexpr int GRAPH_HEIGHT = 80;

    explicit Balancebox(Font_Enum font);
    ~Balancebox() override;

    int16_t componentHeight() const override { return 100; }
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // Each point rounded to the nearest integer.
    void getValues(signed char out[POINTS]) const;
    void setValues(const signed char in[POINTS]);
    // Places the marker for an input in control units; the owning form calls it every cycle.
    void setPoint(short input);
    // Moves the selected point by delta (and, in follow mode, its neighbours).
    void applyValueChange(int delta);

    float points[POINTS];
    int16_t markerY;      // graph pixels, 40 = 0
    int16_t markerValue;  // the curve at the input, in the points' tenths of a percent
    int16_t input;
    int16_t markerInput;
    Font_Enum font;
    int16_t selected;  // 0..12, -1 = none
    uint8_t coarse;
    uint8_t follow;
    uint8_t dirty;
    const Poly* line() const { return poly; }

    // The spline between points i and i + 1 at t (0..1), on the values scaled by `scale`.
    float spline(int i, float t, float scale) const;

private:
    Poly* poly;

    void changed();
    void leave();
    void startEditing();
    void zeroPoints(int repeat);
    bool editKey(ButtonCode code, int repeat);
    void printCurve(DisplayAdapter* graph, int b);
    void printPoints(DisplayAdapter* adapter, int b);
    void printScale(DisplayAdapter* adapter, int b);
};
