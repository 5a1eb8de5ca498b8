#pragma once

// "Ailerons/Flaps Adjustment" of the butterfly, for the shown flight mode: a grid with one column
// per wing servo ("S1".."S4") and three rows: how far each aileron servo moves with the brake
// deployed, the aileron differential while braking, and how far each flap servo moves. With
// "Sym." on an edit moves its whole row. Under each value a grey text shows it with the adjust
// control's live share; F3 "Apply" folds that share into the stored values. Opened by
// "Butterfly"; any model without a wing mix closes it at once.

#include "forms/finetuning.h"

#include <cstdint>

class Intbox32;

class FormAirbrAileron : public FineTuningForm {
public:
    static constexpr uint8_t HELP_PAGE = 14;
    static constexpr int MAX_COLUMNS = 4;
    // The rows of the grid, in the order an edit looks for its box within a column.
    enum GridRow { ROW_AILERON = 0, ROW_FLAP = 1, ROW_DIFF = 2, ROWS = 3 };

    int16_t ailServoCount = 0;   // 0..4
    int16_t flapServoCount = 0;  // 0..4
    int16_t columnCount = 1;     // the larger count, at least 1
    Intbox32* ailBoxes[MAX_COLUMNS] = {};
    Intbox32* diffBoxes[MAX_COLUMNS] = {};
    Intbox32* flapBoxes[MAX_COLUMNS] = {};

    explicit FormAirbrAileron(Model* model);

    // Width of a column (caption and box) for n columns.
    static int columnWidth(int n) { return 4500 / (10 * n + 15); }

    void buildMenu();
    void setValues() override;
    void selectedIndexChanged(FormComponent* box);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    void printForm(DisplayAdapter* adapter) override;

private:
    void addHeaderRow();
    void addBoxRow(uint16_t fallbackName, int16_t functionCode, Intbox32** boxes, int count, int limit);
    Intbox32** rowBoxes(int row);
    // The stored value that box [row][column] edits, in a flight mode, and its limit.
    static int16_t stored(const FlightMode& mode, int row, int column);
    static void store(FlightMode& mode, int row, int column, int value);
    static int limit(int row);
    void printLiveRow(DisplayAdapter* adapter, int row, int top, int share, int amount);
};
