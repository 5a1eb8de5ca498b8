#pragma once

// The editor of one telemetry control: its label, whether it is enabled, the sensor it follows,
// and either the switch's condition, threshold, tolerance and hold time or the proportional
// control's three reference values and smoothing. Every change goes into the model's record at
// once and the widgets are then refreshed from it. Choosing a sensor takes its decimals and a
// sensible range from the model's sensor record or the sensor range tables; the three range values
// stay ordered by the box the pilot moved.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class FormComponent;
class Inputbox;
class Intbox32;
class Label;
class Model;
class Row;
class Selectbox;
class TelemetryControl;
class TelemetrySelectBox;
class Textbox;

class FormTelemetryControlEdit : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 76;
    static constexpr int16_t TIMER_MS = 100;
    static constexpr int VALUE_LIMIT = 999000;
    static constexpr int SHOWN_LIMIT = 990000;  // the value boxes' limits after every refresh
    static constexpr int LABEL_LENGTH = 10;
    static constexpr uint8_t MAX_SHOWN_DECIMALS = 6;  // more than a 32-bit value can show sensibly
    // Component indexes.
    enum : int {
        ROW_HEAD,
        ROW_SPACE1,
        ROW_SEPARATOR,
        ROW_SPACE2,
        ROW_SENSOR,
        ROW_TYPE,
        ROW_RANGE,
        ROW_MARKER,
        ROW_SPACE3,
        ROW_FILTER,
        ROW_CONDITION,
        ROW_DURATION,
        ROW_DEFAULT,
        ROWS
    };

    Model* model;
    short controlIndex;
    TelemetryControl* control = nullptr;
    Textbox* labelBox = nullptr;
    Buttonbox* enabledButton = nullptr;
    TelemetrySelectBox* sensorBox = nullptr;
    String* typeOptions[2] = {};
    Selectbox* typeBox = nullptr;
    Vector<String*> sensorTexts;  // every choice: grows as the model's sensors need
    Vector<TimerTelemList> sensorEntries;
    Row* rangeRow = nullptr;
    Row* markerRow = nullptr;
    Row* filterRow = nullptr;
    Row* conditionRow = nullptr;
    Row* durationRow = nullptr;
    Intbox32* rangeMinBox = nullptr;
    Intbox32* rangeCentreBox = nullptr;
    Intbox32* rangeMaxBox = nullptr;
    Intbox32* thresholdBox = nullptr;
    Intbox32* toleranceBox = nullptr;
    Intbox32* durationBox = nullptr;
    Intbox32* defaultBox = nullptr;
    Intbox32* filterBox = nullptr;
    Selectbox* conditionBox = nullptr;
    Label* rangeUnitLabel = nullptr;
    Label* conditionUnitLabel = nullptr;
    Inputbox* switchBox = nullptr;
    bool busy = true;
    uint8_t decimals = 0;
    Label* outputLabel = nullptr;

    FormTelemetryControlEdit(Model* model, short index);
    ~FormTelemetryControlEdit() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

    // The change callback of every editing widget.
    static void selectedIndexChanged(void* form, FormComponent* source);
    // Copies the record into every widget but `source`; `initial` also fills the hidden range
    // boxes of a switch with the sensor's range.
    void setValues(bool initial, FormComponent* source);
    // The five value boxes take `decimals` and the limits -limit..limit.
    void setDecimals(int limit);
    // Rows shown by the enabled flag and the kind.
    void checkButtons();
    void buildMenu();

    // The range a sensor suggests from the range tables, when they know it: false otherwise.
    static bool tableRange(uint32_t id, uint8_t param, int32_t range[3]);

private:
    void buildSensorChoices();
    void addSensorChoice(const char* text, uint8_t kind, uint8_t param);
    void buildHeadRows();
    void buildRangeRows();
    void buildSwitchRows();
    void setRangeBoxes(const int32_t range[3]);
    void fillInitialRange();
    void setUnitLabels();
    void selectSensor();
    void storeSensor();
    void storeKindFields(FormComponent* source);
    void changed(FormComponent* source);
};
