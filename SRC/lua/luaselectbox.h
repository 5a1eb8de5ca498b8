#pragma once

// An application's choice field: its options are a Lua array of strings, read by position when
// shown, so the application can change the table itself. In place, Enter starts editing, each
// rotary step moves to the next or previous option and tells the application, Esc goes back to
// the option from before and tells it too, a short Enter commits on its release and a held Enter
// returns to option 1. In pop-up mode Enter opens the list "Select Option" instead.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

namespace Lua {

class LuaSelectbox : public FormComponent {
public:
    static constexpr uint8_t FLAG_PENDING = 0x01;  // an Enter while editing awaits its release
    static constexpr uint8_t FLAG_POPUP = 0x02;    // Enter opens the list
    static constexpr uint8_t FLAG_RIGHT = 0x04;    // the text is right-aligned
    static constexpr int PADDING = 10;

    int16_t current;    // the option shown, 1-based; 0 or less = none
    int16_t committed;  // the option Esc goes back to
    Font_Enum font;
    uint8_t flags;
    String text;         // the shown option's text
    int32_t optionsRef;  // registry reference of the options table, owned

    LuaSelectbox(int32_t optionsRef, int index, Font_Enum font);
    ~LuaSelectbox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    void setAlignment(bool right);
    void setPopup(bool popup);
    // Shows option n (n above 0); when it is missing nothing is selected and the text is cleared.
    void setIndex(int n);
    // Option n becomes the current and the committed one (form.setValue and the list's pick).
    void select(int n);
    // Copies option n of the table into `out`; false when it is missing (no string there). The Lua
    // stack is left as it was found.
    bool readOption(int n, String& out) const;

private:
    bool enterKey();
    bool editKey(ButtonCode code);
    void openList();
    void leaveEditing();
};

}  // namespace Lua
