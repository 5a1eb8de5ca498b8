#pragma once

// The output-power service screen, opened from the configuration screen by a held combination:
// the signal intensities the radio link reports, and once a second the trainer packets that
// arrived from a wired PPM input and from a wireless student transmitter. A further held
// combination (F1, F2 and F4) shows the row that chooses the RF output power; F3 puts the power
// back to its default, also while the row is hidden.

#include "gui/form.h"
#include "gui/servicecombination.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Label;
class Row;
class Selectbox;

// The RF output powers, indexed by the configuration's setting.
constexpr int POWER_OPTION_COUNT = 4;
extern const char* const powerOptions[POWER_OPTION_COUNT];

class FormOutputPower : public Form {
public:
    static constexpr uint32_t ROW_KEYS = KEY_1 | KEY_2 | KEY_4;
    static constexpr int16_t TIMEOUT_MS = 1000;

    FormOutputPower();
    ~FormOutputPower() override;

    static Form* instance(void*) { return new FormOutputPower(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every second: the packet counts taken and the shared counters zeroed.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }
    // The form, then the intensity line at its top.
    void printForm(DisplayAdapter* adapter) override;

    void selectedIndexChanged(FormComponent* component);

    Row* powerRow = nullptr;  // hidden until the combination was held
    Selectbox* powerBox = nullptr;
    Label* ppmLabel = nullptr;
    Label* studentLabel = nullptr;
    uint16_t ppmCount = 0;  // packets of the last second
    uint16_t studentCount = 0;

private:
    String resetCaption;  // "RST"
    ServiceCombination combination{ROW_KEYS};
};
