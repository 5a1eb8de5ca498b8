#pragma once

// "Telemetry Controls": the current model's telemetry controls, one row each with the short name,
// the label, the kind and the live output (a percentage for a proportional control, an icon or "0"
// for a switch). F4 or Enter opens the editor (FormTelemetryControlEdit) of the focused one;
// afterwards only that row's label and kind change. Rows of disabled controls are not refreshed.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Label;
class Model;
class TelemetryControl;

class FormTelemetryControl : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 76;
    static constexpr int16_t TIMER_MS = 100;

    // The parts of one row that change after it was built.
    struct RowParts {
        Label* label;
        Label* kind;
        Label* value;
        Buttonbox* icon;
    };

    Model* model;
    Vector<RowParts> rows{16};

    FormTelemetryControl();
    ~FormTelemetryControl() override;

    // "[Switch]" or "[Proportional]" for an enabled control, empty for a disabled one.
    static String kindText(const TelemetryControl& c);

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

    static Form* instance(void*) { return new FormTelemetryControl(); }

private:
    void addRow(const TelemetryControl& c);
    void edit(int row);
};
