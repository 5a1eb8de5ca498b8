#pragma once

// The "Accelerometer" screen: per axis x, y, z how the transmitter's attitude acts as a control of
// the current model (filtering, sensitivity, dead zone, pitch offset), beside the live sensor
// values and the attitude. F1 switches to the attitude view (the filter's own angles, the raw
// inputs as plots and bars) and back.

#include "gui/form.h"

class Intbox32;
class Model;

class FormAccelerometer : public Form {
public:
    // The ten number fields, in this order.
    enum Field {
        FILTER_X,
        FILTER_Y,
        FILTER_Z,
        DEADZONE_X,
        DEADZONE_Y,
        DEADZONE_Z,
        PITCH_OFFSET,
        RATE_X,
        RATE_Y,
        RATE_Z,
        FIELD_COUNT
    };

    FormAccelerometer();

    // The menu's factory; no arguments.
    static Form* instance(void*) { return new FormAccelerometer(); }

    void buildMenu();
    void setValues();
    // The fields' change callback: every axis is written back, ignored while setValues runs.
    void selectedIndexChanged(FormComponent* sender);
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // In the adapter's own area: a framed cross plot with a marker at (x, y) on the +-4000
    // scale, a vertical bar from the centre, a horizontal bar from the centre.
    void printControl2D(int x, int y, DisplayAdapter* adapter);
    void printControl1D(int v, DisplayAdapter* adapter);
    void printControl1DHorizont(int v, DisplayAdapter* adapter);

    Intbox32* field(Field f) const { return fields[f]; }
    bool isAttitudeView() const { return attitudeView; }

private:
    Model* model;
    Intbox32* fields[FIELD_COUNT] = {};
    FormComponent* rows[16] = {};
    int rowCount = 0;
    bool attitudeView = false;
    bool updating = false;

    void addRow(FormComponent* row);
    void addAxisRows(uint16_t caption, Field first, int max, int initial, uint8_t width, const String* unit);
    Intbox32* makeField(int min, int max, int initial, uint8_t width, const String* unit);
    void writeValues();
    void printLiveView(DisplayAdapter* adapter);
    void printAttitudeView(DisplayAdapter* adapter);
    void printAngleLines(DisplayAdapter* adapter, int x, int y);
};
