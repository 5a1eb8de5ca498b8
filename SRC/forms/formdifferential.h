#pragma once

// "Aileron Differential" of an aero model: per flight mode the up and down travel of each aileron
// servo and an in-flight adjustment (a control and an amount that add to the up travels and take
// from the down ones), which F3 "Apply" moves into the travels. Under each travel the travel in
// effect now is drawn, with the adjustment and the butterfly's differential share. The up row and
// the down row are each one "Sym." set. Any other model type closes the screen at once.

#include "forms/symmetricrows.h"
#include "runtime/messageids.h"

#include <cstdint>

class Inputbox;
class Intbox32;
class SwitchItem;

class FormDifferential : public SymmetricRowsForm {
public:
    static constexpr int MAX_SERVOS = 4;
    static constexpr int TRAVEL_MAX = 125;

    // The aileron servos (`columns`, 0..4); rowBoxes[0] holds the up travels, [1] the down ones.
    Inputbox* controlBox = nullptr;
    Intbox32* amountBox = nullptr;

    FormDifferential();
    ~FormDifferential() override;

    void setValues() override;

    void selectedControlChanged(FormComponent* component);
    void globalLocalChanged(FormComponent* button);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    void printForm(DisplayAdapter* adapter) override;

    // The adjustment in effect, in percent: control value x amount / 4000, 0 while unassigned.
    static int adjustment(SwitchItem& control, int amount);
    // Aileron servo k's butterfly differential share in percent, from the butterfly's current
    // amount and adjust value (both -4000..4000) and the flight mode's values.
    static int butterflyShare(const FlightMode& mode, int amount, int adjust, int k);
    // The effect texts' values: up and down travel of one servo with adjustment and share.
    static int upEffect(int up, int adj, int share);
    static int downEffect(int down, int adj, int share);

    static Form* instance(void*) { return new FormDifferential(); }

private:
    void buildComponents();
    // Row 0 (up travels) or 1 (down travels) of boxes, under its caption.
    void addTravelRow(LocaleMessages caption, int rowIndex);
    int8_t& stored(FlightMode& mode, int row, int column) override;
    bool isCommon() const override;
    bool applyAvailable() const;
    void styleApplyKey();
    void apply();
    void printEffects(DisplayAdapter* adapter);
};
