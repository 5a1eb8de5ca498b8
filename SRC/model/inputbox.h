#pragma once

// The switch field: shows the source assigned to a switch slot by its short label, with its live
// state (a gauge for a proportional source, a confirm or reject mark for a switch), and opens the
// switch-source picker on Enter. It works on its own copy of the item; the owning form reads
// `item` back in its change callback.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "model/model_switches.h"
#include "runtime/stringcpp.h"

class Inputbox : public FormComponent {
public:
    SwitchItem item;
    Font_Enum font;

    // A null item gives an unassigned one.
    Inputbox(SwitchItem* item, Font_Enum font);
    ~Inputbox() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    String label() const;
    void printState(DisplayAdapter* adapter, int right, int h, uint32_t colour, bool selected);
};
