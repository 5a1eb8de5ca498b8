#pragma once

// The "Main Screen" settings of the current model: the switches that move the main screen to the
// previous and the following page, and the item the top bar shows. Every change is stored when it
// is made; F5 or Esc close the form.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/vector.h"

#include <cstdint>

class Inputbox;
class Model;
class String;
class TelemetrySelectBox;

class FormMainScreenSettings : public Form {
public:
    Model* model;
    uint8_t updatingWidgets;  // the change callback ignores the widgets' own updates
    Inputbox* prevPageBox;
    Inputbox* nextPageBox;
    TelemetrySelectBox* topBarBox;
    Vector<String*> itemLabels;  // owned
    Vector<TimerTelemList> topBarItems;

    FormMainScreenSettings();
    ~FormMainScreenSettings() override;

    bool buttonClicked(ButtonCode code, int repeat) override;

    void buildMenu();
    void setValues();
    void selectedIndexChanged(FormComponent* component);
    // 1 stored, 0 refused (the label is deleted).
    int appendZtParamItem(String* label);

    static Form* instance(void*);

private:
    void appendFixedItem(String* label, uint8_t param);
    void buildChoices();
    void addSwitchRow(LocaleMessages caption, Inputbox* box);
    void storeValues();
};
