#pragma once

// The body of the gyro and governor screens. Each function handled gets a block: the position its
// control selects (three positions: below -1500, -1500..1500, above 1500; no control is the middle
// one), that position's value, tuning control and tuning range, the scope button, and the
// function's live output drawn beside it. The values live in the function's setting of each
// flight mode: bytes 0..2 of its output points are the values, bytes 3..5 the ranges; the tuning
// controls are the flight mode's own switch lists. A screen is this body over a GyroKind, the
// table of what differs between the two.

#include "forms/finetuning.h"

#include <cstdint>

class Buttonbox;
class FlightMode;
class FunctionSpec;
class InputViewbox;
class Inputbox;
class Intbox32;
class Label;
class String;
class SwitchItem;

// A value as stored (a signed byte) and as shown: shown = stored / scale + offset (truncated),
// stored = scale * (shown - offset).
struct GyroScale {
    int8_t scale;
    int8_t offset;
    int shown(int stored) const { return stored / scale + offset; }
    int stored(int shown) const { return scale * (shown - offset); }
};

struct GyroKind {
    static constexpr int MAX_FUNCTIONS = 3;

    LocaleMessages title;
    uint8_t helpPage;
    uint8_t count;                               // functions handled
    int16_t codes[MAX_FUNCTIONS];                // their function codes
    uint8_t Model::*globalField[MAX_FUNCTIONS];  // the global flag of each: a bit of a model field
    uint8_t globalBit[MAX_FUNCTIONS];
    int valueMin, valueMax;  // shown
    GyroScale value;         // also the live output's
    int rangeMin, rangeMax;  // shown
    GyroScale range;
    short tuningPadding;
    bool tuningSpacer;
    // The three tuning controls of function j in a flight mode.
    SwitchItem* (*controls)(FlightMode& mode, int j);
};

class GyroSettingsForm : public FineTuningForm {
public:
    static constexpr int POSITIONS = 3;
    static constexpr uint8_t NO_POSITION = 255;

    // One function's block.
    struct Block {
        bool present = false;
        int functionIndex = -1;
        uint8_t position = NO_POSITION;
        String* functionLabel = nullptr;  // "[" + the function's label + "]"
        Label* positionLabel = nullptr;
        InputViewbox* bar = nullptr;
        Intbox32* valueBox = nullptr;
        Inputbox* controlBox = nullptr;
        Intbox32* rangeBox = nullptr;
        Buttonbox* globalButton = nullptr;
    };

    Block blocks[GyroKind::MAX_FUNCTIONS];

    explicit GyroSettingsForm(const GyroKind& kind);
    ~GyroSettingsForm() override;

    void buildMenu();
    void setValues() override;
    void selectedIndexChanged(FormComponent* component);
    void globalLocalChanged(FormComponent* component);

    bool timerCallback() override;
    void printForm(DisplayAdapter* adapter) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    const GyroKind& kind;

    // The position a control value selects.
    static uint8_t positionOf(int value);
    bool isGlobal(int j) const;
    void setGlobal(int j, bool global);
    // The setting of function j in `mode`, the list lengthened up to it when shorter; null when the
    // list cannot hold it.
    FunctionSpec* specFor(FlightMode& mode, int j);

private:
    void addBlock(int j, bool first);
    void writeBlock(FlightMode& mode, int j);
    static void writeBox(int8_t& stored, const Intbox32& box, const GyroScale& scale);
};
