#pragma once

// "Basic Properties": the properties that decide which functions and servos a model needs: the
// wing and tail of an aeroplane, the swash plate and flybarless unit of a helicopter, the camera
// gimbal of a copter, motors, gear and airbrake servos, governor and gyros. Small line drawings
// follow the wing, tail and swash choices as they are made (formbasicproperties_previews.cpp).
// Every change is written at once. Opened from the model menu for the current model, where
// leaving it completes the function list and, after a change that matters, walks the user through
// function and servo assignment; and by the new-model wizard for the model being made.

#include "forms/wizardstep.h"
#include "gui/form.h"
#include "runtime/messages.h"

class Model;
class FormManager;
class FormComponent;
class Frame;
class Row;
class Label;
class Selectbox;
class Intbox32;
class Textbox;
class Canvas;
class Spacer;
class DisplayAdapter;

class FormBasicProperties : public Form {
public:
    // The choices of the selection boxes, message ids in index order.
    static constexpr int WING_TYPE_COUNT = 7;
    static constexpr int TAIL_TYPE_COUNT = 6;
    static constexpr LocaleMessages WING_TYPES[WING_TYPE_COUNT] = {86, 87, 88, 89, 90, 91, 92};
    static constexpr LocaleMessages TAIL_TYPES[TAIL_TYPE_COUNT] = {94, 95, 96, 97, 98, 16};
    static constexpr LocaleMessages MOTOR_TYPES[2] = {283, 284};
    static constexpr LocaleMessages SWASH_TYPES[3] = {286, 287, 288};
    static constexpr LocaleMessages FLYBARLESS_SYSTEMS[2] = {22, 717};
    static constexpr LocaleMessages SERVO_POSITIONS[2] = {291, 292};
    static constexpr LocaleMessages GIMBAL_MODES[3] = {7, 616, 617};
    static constexpr LocaleMessages YES_NO[2] = {9, 8};

    static constexpr int SWASH_THREE_SERVOS = 0;
    static constexpr int SWASH_FOUR_SERVOS = 1;
    static constexpr int SWASH_MECHANICAL = 2;
    static constexpr int FLYBARLESS_SPIRIT = 1;
    static constexpr int LEVERS = 4;

    // A null model means the current one.
    explicit FormBasicProperties(Model* model);
    ~FormBasicProperties() override;

    static Form* instance(void*) { return new FormBasicProperties(nullptr); }

    // Change callback of every box: writes the form into the model.
    void updateModel(FormComponent* changed);
    // Callback of the helicopter's flybarless and swash boxes: rows first, then the model.
    void selectedIndexChanged(FormComponent* changed);
    // Helicopter only: shows and hides the rows the flybarless unit and swash type call for.
    void checkButtons();
    // Leaving outside the wizard: completes the function list, and after a change that matters
    // opens function and servo assignment.
    void checkChanged(FormManager* manager);
    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override { return step.result(); }

    // The previews: they read the boxes, never the model.
    void printAeroWing(DisplayAdapter* adapter);
    void printAeroTail(DisplayAdapter* adapter);
    void printHeli(DisplayAdapter* adapter);

    // For tests and the wizard.
    bool isWizard() const { return step.isWizard(); }
    bool isChanged() const { return changed; }
    Selectbox* wingBox() const { return wing; }
    Selectbox* tailBox() const { return tail; }
    Selectbox* flybarlessBox() const { return flybarless; }
    Selectbox* swashBox() const { return swash; }
    Selectbox* positionBox() const { return position; }
    Intbox32* angleBox() const { return angle; }
    Intbox32* rotationBox() const { return rotation; }
    Intbox32* leverBox(int i) const { return i >= 0 && i < LEVERS ? levers[i] : nullptr; }
    Label* leverHeading() const { return leverLabel; }
    Row* positionRowOf() const { return positionRow; }
    Row* angleRowOf() const { return angleRow; }
    Row* swashRowOf() const { return swashRow; }
    Row* gyroRowOf(int i) const { return i >= 0 && i < 3 ? gyroRows[i] : nullptr; }
    Frame* leverSectionOf() const { return leverSection; }
    Label* angleLabelOf() const { return angleLabel; }
    Textbox* nameBox() const { return name; }
    Textbox* labelBox() const { return desc; }

private:
    Model* model;
    WizardStep step;
    // A property other than name or description was changed.
    bool changed = false;

    // The option texts (message table strings, not owned).
    String* wingOptions[WING_TYPE_COUNT] = {};
    String* tailOptions[TAIL_TYPE_COUNT] = {};
    String* motorOptions[2] = {};
    String* swashOptions[3] = {};
    String* flybarlessOptions[2] = {};
    String* positionOptions[2] = {};
    String* gimbalOptions[3] = {};
    String* yesNoOptions[2] = {};

    // Null where the model type creates no such widget; the rows own them.
    Textbox* name = nullptr;
    Textbox* desc = nullptr;
    Selectbox* wing = nullptr;
    Selectbox* tail = nullptr;
    Intbox32* motors = nullptr;
    Intbox32* airbrakes = nullptr;
    Intbox32* gears = nullptr;
    Selectbox* gyros[3] = {};
    Selectbox* flybarless = nullptr;
    Selectbox* swash = nullptr;
    Selectbox* position = nullptr;
    Intbox32* angle = nullptr;
    Intbox32* rotation = nullptr;
    Intbox32* levers[LEVERS] = {};
    Selectbox* governor = nullptr;
    Selectbox* gimbal = nullptr;
    Selectbox* motorType = nullptr;
    Row* swashRow = nullptr;
    Row* positionRow = nullptr;
    Row* angleRow = nullptr;
    Label* angleLabel = nullptr;
    Row* gyroRows[3] = {};
    Spacer* leverSpacer = nullptr;
    Frame* leverSection = nullptr;
    Label* leverLabel = nullptr;
    Row* leverRow = nullptr;

    void fillOptions();
    Frame* addSection();
    Row* addRow(Frame* section, LocaleMessages label, short labelWidth, FormComponent* widget);
    Selectbox* choice(String** options, int count, int index);
    Intbox32* number(int min, int max, int value, unsigned char places, String* unit);
    Selectbox* yesNo(bool on);
    void attach(FormComponent* widget);
    void addNameSection();
    void addAeroSections();
    void addHeliSections();
    void addCopterSections();
    void addGeneralSection();
    Row* addGyroRow(Frame* section, int gyro, bool on);
    // The flybarless index and the swash index the rules read (mechanical with the external unit).
    int flybarlessIndex() const;
    int ruledSwashIndex() const;
    void retitleLevers(int swashIndex);
    void writeAero();
    void writeHeli();
    void writeCopter();
    void writeGeneral();
    void writeNames();
};
