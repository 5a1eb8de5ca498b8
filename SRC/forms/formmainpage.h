#pragma once
// The main screen: model name, timers, telemetry tiles and trims; the bottom of the form stack
// for the life of the transmitter.

#include "gui/form.h"

// STAND-IN (main screen, menus and system forms): FormMainPage shows the title "Main screen" and stays open
// until the transmitter turns off; on its first tick and after the main menu it opens FormViolated while
// the model's pre-flight check reports controls out of place, and it opens FormSelectModel(true) when the
// model asks for the model selection; a short Menu press opens the main menu
class FormMainPage : public Form {
public:
    FormMainPage();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;

private:
    void showViolated();
    bool firstTick = true;
};
