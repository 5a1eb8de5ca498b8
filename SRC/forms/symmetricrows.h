#pragma once

// A fine-tuning screen whose values form two rows of up to four columns, each row one "Sym."
// set: the aileron differential (up and down travels) and the tail mixes (the two functions'
// shares). An edit of a box of one row moves, with "Sym." on, every value of that row by the
// edit in every flight mode written, each clamped to its box's range, and leaves the other row
// alone; with "Sym." off both rows are written as shown.

#include "forms/finetuning.h"

#include <cstdint>

class Buttonbox;
class Row;

class SymmetricRowsForm : public FineTuningForm {
public:
    static constexpr int MAX_COLUMNS = 4;

    int16_t columns = 0;                      // columns in use, 0..4
    Intbox32* rowBoxes[2][MAX_COLUMNS] = {};  // [row][column]
    Buttonbox* scope = nullptr;               // the rows' scope button

    using FineTuningForm::FineTuningForm;

    // Width of a column (caption and box) for n columns.
    static int columnWidth(int n) { return 4500 / (10 * n + 15); }

protected:
    // The rows' group is common to every flight mode.
    virtual bool isCommon() const = 0;

    // Puts box [row][column] into `line` in its column; its edits are stored as writeRows says.
    void addRowBox(Row* line, Intbox32* box, int row, int column);
    // The shown flight mode's rows and the scope button; null (nothing shown) when no flight mode
    // is shown. The caller holds the access and the `updating` flag.
    FlightMode* showRowsAndScope();
    // The last building step: the values, or for a model the screen does not serve, nothing shown
    // or written and the screen closing on its first loop.
    void endBuild(bool servesModel);

    // The stored value that box [row][column] edits, in a flight mode.
    virtual int8_t& stored(FlightMode& mode, int row, int column) = 0;

    // Every box from the flight mode, as reference values (the caller holds the access and the
    // `updating` flag).
    void showRows(FlightMode& mode);
    // F1 "Sym.", F2 the receiver output monitor, F5 "Ok".
    void showSharedKeys();
    // The keys these screens share after the form's own handling: F1 "Sym." (the key in slot 0),
    // then the fine-tuning screens' common keys. False for any other key.
    bool sharedKey(ButtonCode code);
    // Stores the edit of `edited` (a box of either row; any other component moves nothing).
    // False when edits are not accepted.
    bool writeRows(bool common, FormComponent* edited);

private:
    void rowBoxChanged(FormComponent* box);
};
