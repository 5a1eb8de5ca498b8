#pragma once

// The full-screen picker of a choice field: one row per option, the current one bold and focused.
// Enter or F5 writes the focused option into the field; Esc or F1 leaves it. The return value is 1
// only when a different option was chosen.

#include "gui/form.h"

#include <cstdint>

class Selectbox;

class FormSelectbox : public Form {
public:
    int32_t result;
    Selectbox* box;

    explicit FormSelectbox(Selectbox* box);
    ~FormSelectbox() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override;
    // Drawn by its rows alone.
    void describeShown(ShownState& state) override { describeWidgets(state); }

private:
    void init();
};
