#pragma once

// A read-only vertical gauge of a signed value, 12 pixels wide: `range` fills half of it. Forms
// write `value` before each redraw.

#include "gui/bformcomponent.h"

#include <cstdint>

class InputViewbox : public FormComponent {
public:
    int16_t value;
    int16_t range;

    InputViewbox(short range, short value);
    ~InputViewbox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
};
