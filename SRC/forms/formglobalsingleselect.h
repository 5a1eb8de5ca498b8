#pragma once

// The scope choice of a digital trim: common, separate, flight-mode group A or B.

#include "gui/label.h"
#include "gui/standinform.h"
#include "runtime/stringcpp.h"

// STAND-IN (fine-tuning forms): FormGlobalSingleSelect records its opening (argument: the current
// choice) and shows the choice's number 0..3; Up and Down move it, F5 or Enter answer it, F1 or
// Esc answer the current choice
class FormGlobalSingleSelect : public StandInForm {
public:
    static constexpr int CHOICES = 4;

    explicit FormGlobalSingleSelect(int current_)
        : StandInForm("FormGlobalSingleSelect", current_, std::initializer_list<StandInKey>{}),
          current(current_), choice(clamped(current_))
    {
        shown = new Label("", false, 10, Font::getFont(0));
        addComponent(shown);
        showChoice();
    }

    bool buttonClicked(ButtonCode code, int repeat) override
    {
        switch (code) {
        case KEY_UP:
        case KEY_DOWN:
            choice = clamped(choice + (code == KEY_DOWN ? 1 : -1));
            showChoice();
            return true;
        case KEY_5:
        case KEY_ENTER:
            answer = choice;
            break;
        case KEY_1:
        case KEY_ESC:
            answer = current;
            break;
        default:
            return Form::buttonClicked(code, repeat);
        }
        removeForm();
        return true;
    }
    long returnValue() override { return answer; }

private:
    static int clamped(int c) { return c < 0 ? 0 : c >= CHOICES ? CHOICES - 1 : c; }
    void showChoice()
    {
        shown->text.assign("");
        shown->text.int2string(choice, 0, 0, 0, false);
    }

    int current;
    int choice;
    long answer = 0;
    Label* shown;
};
