#pragma once

// The receiver output monitor: a live, read-only list of the current model's output channels,
// refreshed every 40 ms. F3 steps through the display modes: percent with a bar, percent with
// the function names (only in the two-column list of more than 8 outputs), pulse width in
// milliseconds, and the trainer channels (only in the trainer modes that have them).

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Intbox32;
class Label;
class Row;

class FormReceiverOutput : public Form {
public:
    enum Mode : int16_t {
        MODE_PERCENT = 0,
        MODE_NAMES = 1,
        MODE_PULSE = 2,
        MODE_STUDENT = 3,
    };
    static constexpr int ONE_COLUMN_ROWS = 8;  // more rows take two columns
    static constexpr int16_t TIMEOUT_MS = 40;

    FormReceiverOutput();
    ~FormReceiverOutput() override;

    static Form* instance(void*) { return new FormReceiverOutput(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    // Every box from the model's outputs (or the trainer channels) in the current mode.
    void setValues();
    // The next mode that exists here, applied to every row.
    void nextMode();

    // A value on the 4000 = 100 % scale as the boxes show it.
    static int percentOf(int v);
    static int pulseOf(int v);
    static int studentPercentOf(int s);

    int16_t mode = MODE_PERCENT;
    Vector<Intbox32*> boxes{24, true};  // one per output row, in output order
    Vector<Label*> names{24, true};     // the rows' name labels

private:
    void applyMode();
    void setStudentValues();
    bool twoColumns() const { return boxes.count > ONE_COLUMN_ROWS; }
};
