#pragma once

// "Tuning" of the butterfly, for the shown flight mode: the adjust control, a proportional input
// with which the pilot trims the butterfly in flight, and how far its full travel shifts the
// aileron, flap and elevator values and the aileron differential. All five are stored together,
// into every flight mode when the butterfly is common ("G-ABrake"). F3 "Apply" folds the current
// adjustment into the stored values. Opened by "Butterfly"; any model without a wing mix closes
// it at once.

#include "forms/finetuning.h"

#include <cstdint>

class Inputbox;
class Intbox32;

class FormAirbrTuning : public FineTuningForm {
public:
    static constexpr uint8_t HELP_PAGE = 14;

    Inputbox* adjustSwitchBox = nullptr;
    Intbox32* ailAdjustBox = nullptr;
    Intbox32* flapAdjustBox = nullptr;
    Intbox32* elevAdjustBox = nullptr;
    Intbox32* diffAdjustBox = nullptr;

    explicit FormAirbrTuning(Model* model);

    void buildMenu();
    void setValues() override;
    void confIndexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;

private:
    void addScopeIndicator();
    void addSeparator();
    void addAmountColumns();
};
