#pragma once

// The stick-mode screen: F1..F4 choose which stick axes carry throttle, elevator, rudder and
// ailerons, shown on a picture of the two sticks; F5 or Enter store the mode (it applies to
// models made afterwards), Esc leaves it as it was. Opened from the configuration screen.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FormStickMode : public Form {
public:
    static constexpr int MODES = 4;

    FormStickMode();
    ~FormStickMode() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    int32_t mode;  // selected, 0..3

private:
    void selectMode(int m);
    void printName(DisplayAdapter* adapter, int left, LocaleMessages name, bool top, bool onLeft);

    String captions[MODES];  // "1".."4"
};
