#pragma once

// "Digital Trim" actions of the "Digital Trim" screen (F4): store the highlighted trim or all six
// into the trim memory, or clear the highlighted trim or all six, in every flight mode, each
// after "Apply changes?". The title row shows the highlighted trim and the name of its function
// in the active flight mode. Without a highlighted trim (index -1) only the "all" rows are shown;
// an index of 6 or more closes the dialog at once.

#include "gui/form.h"

#include <cstdint>

class Label;
class Model;

class FormDigitalTrimSettings : public Form {
public:
    static constexpr int TRIMS = 6;
    // The rows from the top; Enter acts on the focused one.
    enum RowIndex {
        ROW_TITLE = 0,
        ROW_GAP = 1,
        ROW_STORE_ONE = 2,
        ROW_STORE_ALL = 3,
        ROW_CLEAR_ONE = 4,
        ROW_CLEAR_ALL = 5,
        ROW_COUNT = 6
    };

    Model* model;
    int trimIndex;  // the highlighted trim 0..5; negative: none
    Label* functionLabel = nullptr;

    FormDigitalTrimSettings(Model* model, int trimIndex);

    void buildMenu();
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    bool trimHighlighted() const { return trimIndex >= 0 && trimIndex < TRIMS; }
    void addTitleRow();
    void addActionRow(uint16_t message, bool shown);
    // Asks, then acts on every flight mode and closes; a No or an action without its trim leaves
    // the dialog open.
    void confirmAction(int row);
    void act(int row);
};
