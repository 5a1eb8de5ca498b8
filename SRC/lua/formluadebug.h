#pragma once

// The console: the last eleven lines the applications printed and the engine's errors, newest at
// the bottom, with keys for the collector trace, a reload of the applications and clearing.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FormLuaDebug : public Form {
public:
    static constexpr int SEPARATOR_Y = 141;
    static constexpr int TEXT_X = 10;

    String titleText;
    uint8_t changed;  // the applications were reloaded here

    FormLuaDebug();
    ~FormLuaDebug() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    long returnValue() override;
    void printForm(DisplayAdapter* adapter) override;

private:
    void toggleTrace();
    void reload();
};

namespace Lua {

// After a reload the menus may list other applications: back to the main screen with the menu
// memory reset. The reset is the menus' own; the firmware's top registers it.
void setMenuReset(void (*reset)());
void returnToMainScreen();
// F5 and Esc of the console and the list: after a change back to the main screen, else this
// screen closes.
void closeAfterChange(bool changed);
// Focuses the frame's child at `position`, else the nearest one above it that takes the focus.
void focusNearest(Frame* frame, int position);
// Asks "Apply changes?"; true on yes.
bool confirm(LocaleMessages question);
// Reloads the model's applications and runs their init (a failure shows its status message).
void reloadModelApps();

}  // namespace Lua
