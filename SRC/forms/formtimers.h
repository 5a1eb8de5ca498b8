#pragma once

// "Timers": every timer of the current model a row, with its number, label and kind. F1 opens the
// timer options, F2 adds a timer (at most 10), F3 deletes the focused one after a confirmation, F4
// or Enter opens its editor (FormTimersEdit). The rows are rebuilt from the model after every
// action that can change them.

#include "gui/form.h"

class Model;

class FormTimers : public Form {
public:
    Model* model;

    FormTimers();
    ~FormTimers() override;

    void buildMenu();
    void checkButtons();
    void selectedIndexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;

    static Form* instance(void*) { return new FormTimers(); }

private:
    void addRow(int index, const char* label, int kind);
    int timerCount();
    void add();
    void remove();
    void edit();
};
