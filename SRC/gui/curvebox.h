#pragma once

// The function-curve editor: a 150 x 150 graph with the curve drawn anti-aliased, its points, a
// marker at the current input and the selected point's coordinates. Enter and Esc walk the
// points, the soft keys move the selected point's x (F1, F2) and y (F3, F4, also the rotary
// keys), Menu switches to coarse steps; every edit calls the change callback. CurveSmallbox is
// the small read-only preview of a curve that reports Enter.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/curvetype.h"

#include <cstdint>

class Poly;

class Curvebox : public FormComponent {
public:
    static constexpr int MAX_POINTS = 9;
    static constexpr int GRAPH = 150;  // graph size in pixels; the frame is one wider
    // flags
    static constexpr uint8_t FLAG_COARSE = 0x01;    // steps of 10
    static constexpr uint8_t FLAG_THROTTLE = 0x02;  // values shown as 0..100 %
    static constexpr uint8_t FLAG_SMOOTH = 0x04;    // the line runs through a spline
    static constexpr uint8_t FLAG_REBUILD = 0x08;   // the cached line no longer matches

    explicit Curvebox(Font_Enum font);
    ~Curvebox() override;

    using FormComponent::setFocus;
    int16_t componentHeight() const override { return 190; }
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool setFocus(bool focus) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    void setType(CurveType t, bool reset);
    void setValues(CurveType t, const signed char* xs, const signed char* ys);
    void getValues(CurveType* t, signed char* xs, signed char* ys) const;
    void setXLimits(short min, short max);
    // The marker for an input and its output, both in control units (-4000..4000).
    void setPoint(short input, short output);
    void setThrottle(bool on);
    void setSmooth(bool on);

    uint8_t count;
    CurveType type;
    int8_t x[MAX_POINTS];
    int8_t y[MAX_POINTS];
    int16_t markerX;
    int16_t markerY;
    int16_t xMin;
    int16_t xMax;
    Font_Enum font;
    int16_t selected;  // -1 = none
    uint8_t flags;
    const Poly* line() const { return poly; }

    // The number of points of a curve type; 12 keeps `current`, unknown types have none.
    static uint8_t pointCount(CurveType t, uint8_t current);

private:
    Poly* poly;
    CurveType storedType;  // the copy the user edited last, brought back by its type
    int8_t storedX[MAX_POINTS];
    int8_t storedY[MAX_POINTS];

    void spreadX(int n);
    void setDefaults(CurveType t, bool reset);
    void changed();
    void pointEdited();
    // Point editing ends: no point selected, and the next one starts in fine steps.
    void endPointEditing();
    void leave();
    bool moveX(int direction, int step);
    bool moveY(int delta);
    void printCurve(DisplayAdapter* graph);
    void addCurvePoints();
    void printPoints(DisplayAdapter* adapter);
    void printTexts(DisplayAdapter* adapter);
    float graphX(float v) const;
    static float graphY(float v);
    int shown(int v) const;
};

class CurveSmallbox : public FormComponent {
public:
    explicit CurveSmallbox(Font_Enum font);
    ~CurveSmallbox() override;

    int16_t componentHeight() const override { return 18; }
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // Keeps the three pointers (not owned); the point count follows the type.
    void setValues(CurveType* t, signed char* xs, signed char* ys);

    uint8_t count;
    CurveType* type;
    signed char* xs;
    signed char* ys;
    Font_Enum font;
};

// Drawing shared by the curve editors.
namespace curvedraw {
// The focus frame of an editor with no point selected: two rectangles in the focus colour.
void printFocusFrame(FormComponent& widget, DisplayAdapter* adapter, int defaultHeight);
// An editor's point at (x, y) of the viewport: the selected one as a square with a ring, the
// others as a small frame, both with a dot in the middle.
void printPoint(DisplayAdapter* adapter, int x, int y, bool selected);
}
