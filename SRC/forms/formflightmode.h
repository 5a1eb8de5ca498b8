#pragma once

// "Flight Modes": every flight mode of a model a row, with its number, name, transition delay,
// switch and announcement sound; the default flight mode (index 0) is the last row and has no
// switch. F1 and F2 move a flight mode down and up (never past the default row), F3 adds one
// (FormFlightModeEdit), F4 opens a flight mode's options (FormFlightModeOptions). Edits are
// written at once; every action that changes the list rebuilds its rows from the model.

#include "forms/finetuning.h"
#include "model/model_flightmode.h"
#include "runtime/vector.h"

class Buttonbox;
class Frame;
class Inputbox;
class Intbox32;
class Model;
class Textbox;

class FormFlightMode : public Form {
public:
    static constexpr int16_t TIMER_MS = 200;

    Model* model;
    Frame* list;  // the rows, owned by the form as its child
    // Index-parallel to the rows; the default row has no switch box (null).
    Vector<Textbox*> nameBoxes{MAX_FLIGHT_MODES};
    Vector<Intbox32*> delayBoxes{MAX_FLIGHT_MODES};
    Vector<Inputbox*> switchBoxes{MAX_FLIGHT_MODES};

    // A null model means the current model of `config`.
    explicit FormFlightMode(Model* model);
    ~FormFlightMode() override;

    void buildMenu();
    void checkButtons();
    // The flight-mode index row `row` shows: the last row is the default flight mode (0), row r
    // above it is r + 1; -1 for no row.
    int flightModeOfRow(int row) const;

    void changedCallback(FormComponent* sender);
    void btnCallback(FormComponent* button);
    void rowFocused(FormComponent*) { checkButtons(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

    static Form* instance(void*) { return new FormFlightMode(nullptr); }

private:
    void addHeader();
    void addRow(int index, int number);
    int rowCount() const;
    bool move(bool down);
    void add();
    void showOptions();
    void chooseSound(Buttonbox* button, int index);
};
