#pragma once

// "Select Option": how a digital trim is shared between flight modes: "Global", "Separate", or
// flight-mode group A or B, one row each with its picture. The dialog only answers the choice
// (0..3, as the rows); the caller applies it. Esc and F1 answer the choice it was opened with,
// which may lie outside 0..3 (the focus then starts on the nearest row).

#include "gui/form.h"

class FormGlobalSingleSelect : public Form {
public:
    static constexpr int CHOICES = 4;

    int initialChoice;
    int choice;

    explicit FormGlobalSingleSelect(int choice);

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override { return choice; }

private:
    String groupTexts[2];  // "Flight-Mode Group A" and "... B"

    void focusChoice();
};
