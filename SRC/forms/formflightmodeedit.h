#pragma once

// Adding a flight mode from the flight-mode list: "Copy highlighted flight mode?" Yes appends a
// duplicate of the highlighted flight mode; No appends a fresh one made from the default flight
// mode (its settings and lists) with an empty name, no delay, no switch and no sound. Opened for
// no flight mode (-1) it appends a fresh one without asking and closes after its first tick.

#include "gui/form.h"

class Model;

class FormFlightModeEdit : public Form {
public:
    // index: the highlighted flight mode, -1 when none is highlighted.
    FormFlightModeEdit(Model* model, int index);
    ~FormFlightModeEdit() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    // 1 when a flight mode was appended, else 0.
    long returnValue() override { return result; }

private:
    Model* model;
    int16_t index;
    int32_t result = 0;

    void appendCopy();
    void appendFresh();
};
