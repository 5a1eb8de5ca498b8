#pragma once

// "Sensors/Logging Setup": every telemetry value the model has detected, grouped by device. The
// user renames a device, chooses a value's display unit and whether it is logged, logs the
// receiver voltages, opens the transmitter's own log options, deletes values or devices (F4) and
// clears the whole list for a new detection (F1). While open it shows the focused value live,
// keeps deleted values out, and rebuilds when the model detects more.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Label;
class Model;
class Selectbox;
struct Telemetry;

class FormSensorSetup : public Form {
public:
    static constexpr int16_t TIMER_MS = 200;
    static constexpr uint16_t MAX_REMOVED = 80;
    static constexpr int FIRST_SENSOR_ROW = 3;  // header, receiver logging, transmitter link

    enum EntryKind : uint8_t {
        ENTRY_NONE = 0,
        ENTRY_SENSOR = 2,
    };
    // One row of the form: what it shows and the widgets the handlers read.
    struct RowEntry {
        uint8_t kind = ENTRY_NONE;
        uint32_t id = 0;
        uint8_t param = 0;
        Selectbox* logChoice = nullptr;   // values only
        Selectbox* unitChoice = nullptr;  // values with a unit family only
        Label* name = nullptr;            // the device name or the value label
        uint8_t unitCount = 0;            // the family's options; a stored index past them is kept
        uint8_t keptUnit = 0;
    };
    struct SensorKey {
        uint32_t id = 0;
        uint8_t param = 0;
    };
    // The options of a unit choice whose stored index lies past its family: the family's labels
    // and the index as a number.
    struct UnitOptions {
        const char* texts[6] = {};
        char number[4] = {};
    };

    Model* model;
    Vector<RowEntry> rows;
    Vector<UnitOptions*> unitOptions;  // owned
    Selectbox* receiverChoice;
    Vector<SensorKey> removed;
    uint16_t builtCount;
    String countText;
    uint8_t building;

    FormSensorSetup();
    ~FormSensorSetup() override;

    void buildMenu();
    void selectedIndexChanged(FormComponent* sender);
    void nameChanged(FormComponent* sender);
    void linkClicked(FormComponent* sender);
    void frameIndexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // The live text of a value: a date, a time of day, a GPS position, or the number in its
    // display unit once one arrived in normal running ("-" before).
    static void liveText(String& out, const Telemetry& record, bool running, bool oddSecond);

    static Form* instance(void*) { return new FormSensorSetup(); }

private:
    void clearRows();
    void addRow(FormComponent* row, const RowEntry& entry);
    void addDeviceRow(const Telemetry& record);
    void addValueRow(const Telemetry& record);
    Selectbox* unitChoiceFor(const Telemetry& record, RowEntry& entry);
    const RowEntry* focusedSensor() const;
    void storeChoices();
    void rename();
    void resetAll();
    void deleteFocused();
    void restyleDelete();
};
