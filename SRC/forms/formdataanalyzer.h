#pragma once

// The data analyzer: choose a recorded telemetry log, pick up to three of the sensors it describes
// (each beside the colour of its curve) and open their graph. F3 chooses the units distances,
// speeds, temperatures, pressures, volumes and flows are shown in. The last log, the units and,
// for each of the last five models analysed, the three chosen sensors are kept in ./Analyzer.jsn.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry.h"
#include "runtime/vector.h"
#include "telemetry/telemetryparser.h"

#include <cstdint>

class Json;
class JsonValue;
struct JsonKeyValue;
class Label;
class Selectbox;

class FormDataAnalyzer : public Form {
public:
    static constexpr uint16_t MAX_SENSORS = 100;  // sensor records of a log taken, name entries included
    static constexpr int SLOTS = 3;
    static constexpr int RECORDS = 5;
    static constexpr int PATH_BYTES = 60;  // a log path of this many bytes or more is not taken
    static constexpr const char* DATA_FILE = "./Analyzer.jsn";
    static constexpr int SAVE_FAILED = 18;

    // The three sensors chosen for one model; an empty name marks a free record.
    struct ParamSensorModel {
        uint8_t sensorParam[SLOTS] = {};
        uint32_t sensorId[SLOTS] = {};
        String recordName;

        void clear();
    };

    FormDataAnalyzer();
    ~FormDataAnalyzer() override;

    static Form* instance(void*) { return new FormDataAnalyzer(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    // The change callback of the three sensor boxes.
    void selectedIndexChanged(FormComponent* box);

    void loadAnalyzer();
    // 0, or SAVE_FAILED with the old file kept.
    int saveAnalyzer();
    // One element of "Data": name, then id and parameter of each slot.
    static int saveAnalyzerItem(Json& json, const ParamSensorModel& record);
    void buildMenu();
    // The sensor rows and F4 are shown only while a log is chosen.
    void checkButtons();
    // Reads the sensors of logPath and rebuilds the three choices.
    void openLog();
    void addGraph();
    // The sensor's display unit from the unit choices, by its unit text as the log gives it.
    void convertUnitLabels(Telemetry* sensor) const;
    template<int K> void printColor(DisplayAdapter* adapter);

    Selectbox* sensorBox(int slot) const;
    Telemetry* chosenSensor(int slot);

    Label* pathLabel = nullptr;
    TelemetryParser logParser;
    Vector<Telemetry> logSensors{MAX_SENSORS, true};
    Vector<String*> optionTexts;
    Vector<short> optionSensor;
    Selectbox* sensorBox1 = nullptr;
    Selectbox* sensorBox2 = nullptr;
    Selectbox* sensorBox3 = nullptr;
    String logPath{PATH_BYTES};
    ParamSensorModel* currentRecord = nullptr;
    ParamSensorModel modelRecords[RECORDS];
    uint8_t distUnit = 0;
    uint8_t speedUnit = 0;
    uint8_t tempUnit = 0;
    uint8_t pressUnit = 0;
    uint8_t volUnit = 0;
    uint8_t flowUnit = 0;
    bool settingsChanged = false;

private:
    uint8_t savedPowerFormDisabled;

    void loadData(Vector<JsonKeyValue*>* members);
    void loadRecords(Vector<JsonValue*>* data);
    void keepChoices();
    void freeOptions();
    void useRecordOf(const String& name);
    void buildChoices();
    bool addChoice(String* text, short sensor);
    void saveOrWarn();
    void chooseLog();
    void showUnits();
    void lockPowerKey();
};
