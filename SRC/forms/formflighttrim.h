#pragma once

// "Flight Mode Trim": every function of the model a row with the flight-mode trim of each servo
// the function drives, in the flight mode shown, and the function's scope button. The servo
// trims of a row are one "Sym." set. F1 "Sym.", F2 the receiver output monitor, F3 clears the
// focused row's trims, F5 and Esc close.

#include "forms/finetuning.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Frame;
class Intbox32;

class FormFlightTrim : public FineTuningForm {
public:
    static constexpr int MAX_SERVOS = 4;

    // One function row: its servo boxes (the first servoCount used), its scope button.
    struct RowRecord {
        Intbox32* servos[MAX_SERVOS];
        Buttonbox* scope;
        uint8_t servoCount;
    };

    Frame* list;                   // the function rows, owned by the form as its child
    Vector<RowRecord> records{0};  // index-parallel to the rows

    FormFlightTrim();
    ~FormFlightTrim() override;

    void buildMenu();
    void setValues() override;

    void changedCallback(FormComponent* sender);
    void globalLocalIndexChanged(FormComponent* button);
    void indexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    // Follows the active flight mode; always asks for a redraw.
    bool timerCallback() override;

    static Form* instance(void*) { return new FormFlightTrim(); }

private:
    void addHeader();
    void addRow(int function);
    // The focused row, or -1.
    int focusedRow() const;
    void clearRow(int row);
    void styleKeys();
};
