#pragma once

// The butterfly of an aeroplane with more than one wing servo, for the shown flight mode: the
// control that drives the mix, its offset, the delays of the two directions and the scope
// "G-ABrake"; three links open the surface mix, the elevator compensation and the tuning. F1
// "Sym." flips the switch those sub-screens share. Any other model closes the screen as soon as
// it is shown.

#include "forms/finetuning.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;
class LinkSmall;

class FormAirbrake : public FineTuningForm {
public:
    Inputbox* switchBox = nullptr;
    Intbox32* offsetBox = nullptr;
    Intbox32* delayNBox = nullptr;
    Intbox32* delayPBox = nullptr;
    Buttonbox* scopeButton = nullptr;
    LinkSmall* links[3] = {};  // surface mix, elevator, tuning

    FormAirbrake();
    ~FormAirbrake() override;

    void buildMenu();
    void setValues() override;
    void confIndexChanged(FormComponent* sender);
    void globalLocalChanged(FormComponent* button);
    void linkClicked(FormComponent* link);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;

    static Form* instance(void*) { return new FormAirbrake(); }

private:
    bool hasButterfly() const;
};
