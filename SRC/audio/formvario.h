#pragma once

// "Vario": the current model's vario. The mode, the switch that picks one of the three settings
// sets, and for the set the switch selects its enabled flag, sensor, dead zone and range; below
// them the live tone value as a bar and, in sensor mode, the sensor's value. Every edit is
// written into the model at once.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;
class Label;
class Model;
class Row;
class Selectbox;
class Vario;

class FormVario : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 87;
    static constexpr int16_t PERIOD_MS = 100;
    static constexpr int ROWS = 8;
    // The number boxes, for box().
    enum NumberBox { BOX_DEAD_NEG, BOX_DEAD_POS, BOX_MINIMUM, BOX_CENTRE, BOX_MAXIMUM };

    FormVario();
    ~FormVario() override;

    static Form* instance(void*) { return new FormVario(); }

    void buildMenu();
    // Shows the shown set; with keepEdit a box being edited keeps the value from before its edit
    // as the one its Esc puts back.
    void setValues(bool keepEdit = false);
    void checkButtons();

    void modeIndexChanged(FormComponent* sender);
    void selectedIndexChanged(FormComponent* sender);
    void enabledChanged(FormComponent* sender);

    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    int16_t getTimeout() override { return PERIOD_MS; }

    // For tests.
    Row* row(int i) const { return rows[i]; }
    int shownSet() const { return shown; }
    int visibleState() const { return visibleRows; }
    const String& key1Text() const { return key1; }
    Intbox32* liveBar() const { return bar; }
    Selectbox* modeBox() const { return mode; }
    Selectbox* sensorBox() const { return sensor; }
    Intbox32* box(int which) const;

private:
    Model* model;
    Vario* vario;
    uint8_t shown;
    int8_t visibleRows = -1;
    uint8_t guard = 0;
    String key1;
    Vector<String*> sensorNames{0, false};
    Vector<TimerTelemList> sensorRefs{0, false};
    const char* modeTexts[4] = {};

    Row* rows[ROWS] = {};
    Selectbox* mode = nullptr;
    Inputbox* switchBox = nullptr;
    Buttonbox* enabled = nullptr;
    Selectbox* sensor = nullptr;
    Intbox32* deadNeg = nullptr;
    Intbox32* deadPos = nullptr;
    Intbox32* minimum = nullptr;
    Intbox32* centre = nullptr;
    Intbox32* maximum = nullptr;
    Label* units[2] = {};
    Label* liveText = nullptr;
    Intbox32* bar = nullptr;

    bool fillSensorLists();
    void presetVerticalSpeed();
    void storeRange(FormComponent* sender);
    void showRows(int first, int last, bool shown);
    void fillUnits();
};
