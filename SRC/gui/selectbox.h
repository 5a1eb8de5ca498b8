#pragma once

// The choice field: one of a list of option texts, chosen in place with the rotary keys or through
// the full-screen picker FormSelectbox. In place, Enter starts, every step calls the change
// callback (so a form can apply an option live), Esc restores the option from before the edit, a
// short Enter commits on its release and a held Enter returns to the default option.
// KeyValueSelectbox gives each option a 16-bit key.

#include "gui/bformcomponent.h"
#include "gui/font.h"

#include <cstdint>

class String;

class Selectbox : public FormComponent {
public:
    enum OptionsKind : int32_t {
        OPTIONS_STRINGS = 0,   // String* array
        OPTIONS_CSTRINGS = 1,  // C string array
    };
    static constexpr uint8_t FLAG_RIGHT = 0x01;
    static constexpr int ICON_SPACE = 5;  // between the text and the list arrow

    const void* options;  // not owned; read through optionText
    int32_t optionsKind;
    int16_t count;
    int16_t index;  // -1 = none
    int16_t widestIndex;
    int16_t savedIndex;  // restored by Esc
    int16_t defaultIndex;
    Font_Enum font;
    uint8_t enterPending;  // an Enter pressed while editing awaits its release
    uint8_t picker;        // Enter opens FormSelectbox instead of editing in place
    uint8_t flags;

    Selectbox(String** options, int count, Font_Enum font, bool rightAlign);
    Selectbox(const char* const* options, int count, Font_Enum font, bool rightAlign);
    ~Selectbox() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    void describeShown(ShownState& state) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    void findWidestIndex();
    void setOptions(String** options, int count);
    // Ignored for i >= count; a negative i selects none. Returns count.
    int setIndex(int i);
    // The text of option i; null outside 0..count-1 or for a missing entry.
    const char* optionText(int i) const;

private:
    void start(int n);
    void changed();
    void openPicker();
    bool editKey(ButtonCode code);
};

// A Selectbox whose options carry keys: the form sets `keys` after construction.
class KeyValueSelectbox : public Selectbox {
public:
    using Selectbox::Selectbox;
    ~KeyValueSelectbox() override;

    const uint16_t* keys = nullptr;  // count keys, not owned; null: the index is the key

    // The key of the selected option; an invalid index first selects option 0; -1 with no options.
    int selectedValue();
    // Selects the first option with key v (none when no key matches).
    void setValue(short v);
};
