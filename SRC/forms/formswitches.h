#pragma once

// "Sticks/Switches Setup": one physical control at a time, chosen from the list of present
// controls, with its hardware kind and live position. Sets the kind the firmware treats it as
// (kept in the configuration's type tables, and in the model for the two model-bound switches),
// its switch thresholds, a button's latching and the position it must have at the pre-flight check.
// Controls are numbered by place 0..25; places 2 and 3 show items 3 and 2.

#include "gui/form.h"

#include <cstdint>

class ControlItem;
class Intbox32;
class Label;
class Model;
class Row;
class Selectbox;
class Buttonbox;
class Control;

class FormSwitches : public Form {
public:
    static constexpr int TYPE_OPTIONS = 6;
    // Type choice option -> ControlType, and ControlType 0..9 -> option.
    static const int32_t ControlTypes[TYPE_OPTIONS];
    static constexpr int CONTROL_INDEX_COUNT = 10;
    static const uint8_t ControlIndexes[CONTROL_INDEX_COUNT];

    // Opens on `place` (0..25); on the first listed control when that place is absent.
    explicit FormSwitches(short place);
    ~FormSwitches() override;

    void setValues();
    void changeCallback(FormComponent* sender);
    void optionButtonCallback(FormComponent* sender);
    void buttonChangeCallback(FormComponent* sender);
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    static Form* instance(void*) { return new FormSwitches(0); }

    // The control item a place shows (places 2 and 3 swap), and back.
    static int itemOfPlace(int place) { return place == 2 ? 3 : place == 3 ? 2 : place; }
    // The place of the chosen list entry; -1 with an empty list.
    int currentPlace() const;

    // Widgets, read by the tests.
    Selectbox* controlList = nullptr;
    Label* kindText = nullptr;
    Selectbox* typeChoice = nullptr;
    Intbox32* switchOn = nullptr;
    Intbox32* switchOff = nullptr;
    Selectbox* buttonMemory = nullptr;
    Selectbox* requiredPosition = nullptr;
    Intbox32* statusBar = nullptr;
    Buttonbox* stateImage = nullptr;

private:
    Model* model;
    Control* controls;
    const char** labels = nullptr;  // of the listed controls, in place order
    int8_t* places = nullptr;
    int listCount = 0;
    uint8_t building = 0;
    Label* typeCaption = nullptr;
    Buttonbox* treeImage = nullptr;
    // Option texts; the last of each is the stored value's number when no option names it.
    const char* typeTexts[TYPE_OPTIONS + 1] = {};
    const char* requiredTexts[5] = {};
    String typeNumber;
    String requiredNumber;
    uint8_t shownRequired = 0;  // the required position the choice was filled from

    void buildList(int place);
    void buildRows();
    void showKind(const ControlItem& item);
    void showType(int place);
    void showTypeValue(int32_t type);
    void showRequired(uint8_t required);
    void setPlaceKeys();
    void storeType(int place, int32_t type);
    void storeSwitchSettings(ControlItem& item, int16_t on, int16_t off, uint8_t required, bool memory);
    void keepInModelRecord(const ControlItem& item);
};
