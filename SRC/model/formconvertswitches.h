#pragma once

// The "Controls assignment" screen: every physical control a model uses (by a switch assignment or
// a required pre-flight position) in a row, each with the control of this transmitter that takes
// its place. The right pane lists the uses of the focused row's control. Confirming moves every
// use, the trims of moved sticks and the required positions, and clears the model's
// transmitter-different mark.
//
// Opened by the main screen for a model file of another transmitter or file version (it can only
// be left by confirming), or for the current model to rearrange its controls freely.

#include "gui/form.h"
#include "model/control.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

class Frame;
class KeyValueSelectbox;
class Model;
class Row;
class SwitchItemText;

class FormConvertSwitches : public Form {
public:
    static constexpr int CHOICE_MAX = CONTROL_COUNT + 1;  // "..." and every present control
    static constexpr int16_t LEFT_PANE_WIDTH = 180;

    // A null model means the current one; only then can the form be left without confirming.
    explicit FormConvertSwitches(Model* model);
    ~FormConvertSwitches() override;

    // (Re)builds the rows, keeping the focused row.
    void buildMenu2();
    // Change callback of every row's choice.
    void selectedIndexChanged(FormComponent* sender);
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
    long returnValue() override { return applied; }

    // The shown rows: the control each stands for and its choice.
    int rowCount() const { return rowTotal; }
    int16_t rowControl(int row) const { return rows[row].controlId; }
    KeyValueSelectbox* rowChoice(int row) const { return rows[row].choice; }
    bool isChanged() const { return changed != 0; }
    // Where the panes start below the column captions.
    int16_t headerHeight() const;

private:
    struct RequiredPosition {
        int16_t controlId;
        uint8_t position;  // ControlRequired
    };
    struct RowEntry {
        int16_t controlId;
        KeyValueSelectbox* choice;  // owned by the row's frame
    };

    Model* model;
    Control* controls;
    uint8_t canClose;
    uint8_t changed = 0;
    uint8_t applied = 0;  // 1 once confirmed and applied
    Vector<SwitchItemText>* uses = nullptr;

    String choiceNameTexts[CONTROL_COUNT];
    String* choiceNames[CHOICE_MAX] = {};
    uint16_t choiceIds[CHOICE_MAX] = {};
    int choiceCount = 0;
    RequiredPosition required[CONTROL_COUNT] = {};
    int requiredCount = 0;
    RowEntry rows[CONTROL_COUNT] = {};
    int rowTotal = 0;

    Row* header = nullptr;  // owned by the form's frame
    Frame* list = nullptr;  // owned by the form's frame

    void buildChoices();
    bool controlUsed(int16_t id) const;
    bool hasRequiredPosition(int16_t id) const;
    void addRow(const ControlItem& control);
    int16_t chosenFor(int16_t controlId) const;

    bool confirmApply();
    void apply();
    void moveTrims();
    void moveUses();
    void moveRequiredPositions();
    void storeRequiredPositions();
    bool hasRecord(int16_t controlId) const;

    void printHeader(DisplayAdapter* adapter, int height);
    void printUses(DisplayAdapter* adapter);
};
