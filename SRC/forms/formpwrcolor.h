#pragma once

// The power LED screen: the LED's colour when switched on, while charging and when charged, and
// its intensity, fixed or automatic. The values live in the configuration's power settings table
// (PwrControl); while a colour box is being browsed the browsed colour goes to entry 2 so that the
// LED can show it at once.

#include "gui/form.h"
#include "runtime/stringcpp.h"

class Buttonbox;
class Intbox32;
class Selectbox;

class FormPwrColor : public Form {
public:
    static constexpr int COLOURS = 7;
    static constexpr int BOXES = 3;  // power on, charging, charged

    FormPwrColor();
    ~FormPwrColor() override;

    static Form* instance(void*) { return new FormPwrColor(); }

    void buildMenu();
    // Shows the table's values and the automatic flag.
    void refresh();
    bool buttonClicked(ButtonCode code, int repeat) override;
    void valueChangedCallback(FormComponent* sender);

    Selectbox* colourBoxes[BOXES] = {};
    Buttonbox* automaticButton = nullptr;
    Intbox32* intensityBox = nullptr;

private:
    void intensityChanged(FormComponent* sender);
    void automaticClicked();
    Selectbox* addColourRow(LocaleMessages caption, int defaultIndex);

    String* colourTexts[COLOURS] = {};
};
