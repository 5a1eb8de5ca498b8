#pragma once

// The log graph: up to three sensors of one telemetry log as lines over a window of 5 to 600
// seconds, paged with F1/F2, zoomed with F3/F4, the series on top chosen with F5. The rotary keys
// move a point cursor (one or ten points a step, Enter switches) that shows the value and the
// transmitter's alarm text near it; at the window's edges they scroll by half a window. The points
// come from the caller's TelemetryParser, 128 per series and window.

#include "gui/form.h"
#include "gui/poly.h"
#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"
#include "telemetry/telemetryparser.h"

#include <cstdint>

struct Telemetry;

// Series colours (0xAABBGGRR) over a light and over a black background.
extern const uint32_t GraphColorsLight[3];
extern const uint32_t GraphColorsDark[3];
// The colour of series `index` (0..2) for the background colour role in use.
uint32_t GetGRaphColor(uint8_t index);

class FormDataGraph : public Form {
public:
    static constexpr int SERIES = 3;
    static constexpr int POINTS = 128;
    static constexpr int MIN_WINDOW = 5;
    static constexpr int MAX_WINDOW = 600;
    static constexpr int ALARMS = 20;

    String* logPath;
    TelemetryParser* parser;
    Telemetry* series[SERIES];
    uint32_t windowStart = 0;  // seconds after each sensor's origin
    int windowLength = 60;     // seconds
    Buffer128 readBuffer;
    int pointCount[SERIES] = {};
    Coord points[SERIES][POINTS];
    uint8_t referenceSeries = 0;
    uint8_t currentSeries = 0;
    Vector<AlarmCoord> alarms{ALARMS, true};
    int cursorIndex = 0;  // 0 = no cursor
    bool stepTen = false;
    bool cursorReady = false;
    String keyLabel;
    Poly poly;

    FormDataGraph(String* logPath, TelemetryParser* parser, Telemetry* first, Telemetry* second,
                  Telemetry* third);
    ~FormDataGraph() override;

    int loadSensorData(Telemetry* sensor, Coord* points, int* count);
    void buildMenu(uint8_t fromSeries);
    void checkButtons();
    void displayNum(int value, int x, int y, bool centred, DisplayAdapter* adapter);

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

private:
    bool anyPoints() const;
    void reloadKeepingCursor();
    void page(int direction);
    void zoomOut();
    void zoomIn();
    void nextSeries();
    void toggleStep();
    bool cursorUp();
    bool cursorDown();
    void scale(const Telemetry* sensor, float* top, float* bottom) const;
    void printScale(DisplayAdapter* adapter, const Telemetry* sensor, float top, float bottom);
    void printSeries(DisplayAdapter* adapter, int s);
    void printCursor(DisplayAdapter* adapter, int s, int x);
    void printAlarms(DisplayAdapter* adapter, int s);
    void printTimeAxis(DisplayAdapter* adapter);
};
