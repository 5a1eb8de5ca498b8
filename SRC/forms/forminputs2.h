#pragma once

// The second page of the input view: every switch-type control as a button whose picture follows
// its position, six to a row. Pressing one opens the sticks and switches set-up on that control.
// F5 closes both pages (answer 1); F2 or Esc return to the first page (answer 0).

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class ControlItem;

class FormInputs2 : public Form {
public:
    static constexpr int BUTTONS_PER_ROW = 6;

    FormInputs2();

    static Form* instance(void*) { return new FormInputs2(); }

    // The rows anew, the focus kept on its index.
    void buildMenu();
    // Every 100 ms: the pictures follow the switches.
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
    long returnValue() override { return result; }

    void changedCallback(FormComponent* sender);
    // Switch-type controls are listed; absent ones and the proportional types are not.
    static bool isListed(const ControlItem& item);

    ControlItem* items;
    Vector<Buttonbox*> buttons{0, false};  // one per listed control, in item order
    uint8_t rebuild = 0;
    int32_t result = 0;

private:
    void refreshPictures();
    void openSetup();
};
