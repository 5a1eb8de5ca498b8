#pragma once

// The first page of the input view: the two sticks as cross-hair boxes and the other proportional
// controls as bars, live, and the calibration of every proportional control. F1 starts a
// calibration (after the passphrase while the model lock holds a code, and a confirmation); the
// page then samples the raw readings every 100 ms, and F1 again stores the travel of each control
// that moved far enough into ./Calib.jsn, F4 cancels. F3 or Enter open the second page.

#include "gui/form.h"

#include <cstdint>

class ControlItem;

// The axis marks beside the stick boxes: double-headed arrows, 1 bit per pixel, most significant
// bit first. Vertical: 5 x 16, one byte a row; horizontal: 16 x 5, two bytes a row.
constexpr int ARROW_LONG = 16;
constexpr int ARROW_SHORT = 5;
extern const uint8_t ARROW_VERTICAL[ARROW_LONG];
extern const uint8_t ARROW_HORIZONTAL[ARROW_SHORT * 2];

class FormInputs : public Form {
public:
    // Calibration: a control must travel this far (raw units), and its centre lie this far from
    // both ends, or it keeps its old values, or its centre becomes the middle of its travel.
    static constexpr int MIN_TRAVEL = 500;

    FormInputs();
    ~FormInputs() override;

    static Form* instance(void*) { return new FormInputs(); }

    // Back to viewing, with the sample arrays for the proportional controls counted anew.
    void buildMenu();
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // A stick box over the adapter's area: the values -4000..4000 across and up.
    void printControl2D(int across, int upDown, DisplayAdapter* adapter);
    // A bar over the adapter's area, empty at -4000 and full at 4000.
    void printControl1D(int value, DisplayAdapter* adapter);

    ControlItem* items;       // the 26 controls of the configuration
    uint8_t calibrating = 0;  // 0 viewing, 1 calibrating
    uint8_t firstSample = 0;  // the first sample has been taken
    uint16_t proportionalCount = 0;
    int16_t* maximum = nullptr;  // raw extremes and the last reading, per proportional control
    int16_t* minimum = nullptr;
    int16_t* last = nullptr;

private:
    void freeArrays();
    void resetArrays();
    void setKeys();
    void startCalibration();
    void finishCalibration();
    void sample();
    void openSecondPage();
    void printInstructions(DisplayAdapter* adapter);
    void printAxisMarks(DisplayAdapter* adapter);
    void printBars(DisplayAdapter* adapter);
};
