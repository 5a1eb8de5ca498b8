#pragma once

// "Heli Tuning": the set-up steps of a helicopter as a short list; Enter on a row opens that
// step's screen. Before the flight-mode list it offers three idle flight modes, before each curve
// to make the curve separate per flight mode; each question is put at most once while the screen
// is open. The "Spirit" row opens the pages of a flybarless unit of that name on the radio link,
// or the Device Explorer when there is none or it has no description. Any model other than a
// helicopter closes the screen at once.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Model;

class FormWizard : public Form {
public:
    // The step of a row; codes 0..2 are not used.
    enum Step : uint8_t {
        STEP_SWASH_MIX = 3,
        STEP_FLIGHT_MODES = 4,
        STEP_FUNCTION_CURVES = 5,
        STEP_THROTTLE_CURVE = 6,
        STEP_PITCH_CURVE = 7,
        STEP_GYRO = 8,
        STEP_GOVERNOR = 9,
        STEP_SPIRIT_UNIT = 10,
    };
    static const char* const FMNames[3];

    Model* model;
    bool flightModesAsked = false;
    bool throttleCurveAsked = false;
    bool pitchCurveAsked = false;
    Vector<uint8_t> steps{8};  // the step of each row, in row order

    FormWizard();
    ~FormWizard() override;

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    void selectedIndexChanged(FormComponent* component);
    void indexChangedCallback(FormComponent* component);

    static Form* instance(void*) { return new FormWizard(); }

    // The first line of the idle flight-mode question for a model that holds `capacity` modes.
    static String idleModeNames(int capacity);

private:
    void runFlightModes();
    void runCurve(int16_t code, bool& asked, LocaleMessages name);
    void runSpiritUnit();
};
