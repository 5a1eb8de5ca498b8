#pragma once
// Test-only main screen "textentry": shows a text and, on Enter, opens the text entry form of the
// active language on it (at most MAX_LENGTH characters). The text the form accepts is shown in
// its place, so a frame tells what came back.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class TextEntryScreen : public Form {
public:
    static constexpr int MAX_LENGTH = 16;
    // Where the text stands, relative to the form's client area; UI font 2, colour role 1.
    static constexpr int TEXT_X = 20;
    static constexpr int TEXT_Y = 20;

    String text;
    int32_t accepted = 0;  // entries that wrote the text back

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
};
