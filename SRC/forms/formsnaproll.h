#pragma once

// "Snap Roll": the snap-roll setting of the shown flight mode. Four directions, each with its
// trigger switch, its aileron, elevator and rudder amounts and the delays with which it comes in
// and goes out; in mode "Master" a master switch must be on too. The scope "G-SnapR" makes one
// setting common to every flight mode. Soft key 1 shows the direction that is snapping now.
// Only an aeroplane with a tail type that allows snap rolls shows the screen; it closes at once
// on any other model.

#include "forms/finetuning.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;
class Row;
class Selectbox;
class SnapRoll;
class String;

class FormSnapRoll : public FineTuningForm {
public:
    static constexpr int DIRECTIONS = 4;

    Selectbox* modeBox = nullptr;
    String* modeOptions[2] = {};
    Inputbox* masterSwitchBox = nullptr;
    Buttonbox* globalButton = nullptr;
    Intbox32* ailBoxes[DIRECTIONS] = {};
    Intbox32* elevBoxes[DIRECTIONS] = {};
    Intbox32* rudBoxes[DIRECTIONS] = {};
    Intbox32* delayPBoxes[DIRECTIONS] = {};
    Intbox32* delayNBoxes[DIRECTIONS] = {};
    Inputbox* switchBoxes[DIRECTIONS] = {};

    FormSnapRoll();
    ~FormSnapRoll() override;

    void buildMenu();
    void setValues() override;
    Intbox32* createIntbox(short min, short max, short value, String* unit, Row* row, short unused);
    void selectedIndexChanged(FormComponent* component);
    void globalLocalChanged(FormComponent* component);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;

    static Form* instance(void*) { return new FormSnapRoll(); }

    // Whether the model's type and tail allow a snap roll.
    static bool offersSnapRoll(const Model& model);
    // The setting as the widgets show it, over a fresh record's defaults.
    SnapRoll fromWidgets() const;

private:
    Row* modeRow = nullptr;

    void showMasterSwitch(bool shown);
    void addAmountRow(short code, LocaleMessages fallback, Intbox32** boxes, const int8_t* defaults);
    void addDelayRow(const Image& image, Intbox32** boxes);
};
