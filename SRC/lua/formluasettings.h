#pragma once

// The user applications of the current model: one row per loaded application with its number,
// name, version, peak load and status; keys for the console, a reload, adding and removing.

#include "gui/form.h"

#include <cstdint>

class FormLuaSettings : public Form {
public:
    static constexpr int16_t TIMER_PERIOD = 500;

    uint8_t changed;  // reloaded, added or removed: closing returns to the main screen
    Frame* list;

    FormLuaSettings();
    ~FormLuaSettings() override;

    static Form* instance(void*) { return new FormLuaSettings(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;

    void buildMenu();
    void checkButtons();

private:
    void addHeader();
    void reload();
    void addApp();
    void deleteApp();
    void openForm();
};
