#pragma once

// "Voice Output": the timer the model announces and its switch, the period and switch of the
// periodic telemetry announcements, the trigger switch, and the ways to the per-value options
// ("Sensors & Variables") and the single announcements. Soft key 1 counts the seconds since the
// last periodic announcement. Every edit goes into the model at once.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;
class Label;
class LinkSmall;
class Model;
class Row;
class Selectbox;

class FormVoiceOutput : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 200;
    static constexpr int PERIOD_MAX = 120;

    FormVoiceOutput();
    ~FormVoiceOutput() override;

    static Form* instance(void*) { return new FormVoiceOutput(); }

    void buildMenu();
    // The widgets from the model; an unknown timer id becomes 0 on the way.
    void setValues();
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 200 ms: the elapsed seconds of the repeat period on soft key 1.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);
    void lapIndexChanged(FormComponent* component);
    void Link1Clicked(FormComponent* component);
    void LinkClicked(FormComponent* component);

    Model* model;
    String secondsText;
    Vector<String*> timerTexts{11};  // "..." and the model's own timer labels (not owned)
    Selectbox* timerBox = nullptr;
    Inputbox* timerSwitchBox = nullptr;
    Row* lapRow = nullptr;
    Label* lapLabel = nullptr;
    Buttonbox* lapBox = nullptr;
    Intbox32* periodBox = nullptr;
    Inputbox* repeatSwitchBox = nullptr;
    Inputbox* triggerSwitchBox = nullptr;
    LinkSmall* sensorsLink = nullptr;
    LinkSmall* singleLink = nullptr;
    bool building = true;

private:
    void showLapRow(bool lapTimer);
    void storeTimerChoice();
};
