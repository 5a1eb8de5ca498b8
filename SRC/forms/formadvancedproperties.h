#pragma once

// "Other Model Options": the model's auto-trim, trainer and start-logging switches with the
// logging mode and, for a model that drives a throttle servo, the throttle-cut and throttle-idle
// switches with their values. Every change writes all of the screen's widgets into the model.

#include "gui/form.h"
#include "runtime/stringcpp.h"

class Inputbox;
class Intbox32;
class Label;
class Model;
class Selectbox;
class SwitchItem;

class FormAdvancedProperties : public Form {
public:
    FormAdvancedProperties();
    ~FormAdvancedProperties() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    void changedCallback(FormComponent* sender);
    static Form* instance(void*) { return new FormAdvancedProperties(); }

    // The 1-based outputs driven by the throttle function, as the section headers list them:
    // "3,7", at most four numbers and then ",..."; empty for none.
    static String throttleOutputs(Model& model);

    // Editing widgets; a null one is not on the screen.
    Inputbox* autotrimBox = nullptr;
    Inputbox* trainerBox = nullptr;
    Inputbox* loggingBox = nullptr;
    Selectbox* logModeChoice = nullptr;
    Inputbox* cutSwitchBox = nullptr;
    Intbox32* cutValueBox = nullptr;
    Inputbox* idleSwitchBox = nullptr;
    Intbox32* idleValueBox = nullptr;

private:
    Model* model;
    String autoText;
    String startStopText;
    const char* modeTexts[2] = {};

    Inputbox* switchBox(SwitchItem* item);
    Intbox32* percentBox(int min, int max, int value);
    void addSection(int caption, const String& info, int switchCaption, Inputbox* box, int valueCaption,
                    Intbox32* value);
};
