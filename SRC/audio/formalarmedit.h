#pragma once

// "Alarm": one alarm of the current model. Its sensor, condition and threshold, sound file,
// activation switch, repeat, voice announcement, throttle idle, pre-flight use and vibration,
// with the watched value live under the condition. The receiver-voltage alarm (alarm 1) has a
// fixed sensor and shows only what applies to it. Every edit is written into the model at once.

#include "audio/audiomessage.h"
#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class AlarmSound;
class Buttonbox;
class FileSelectbox;
class Inputbox;
class Intbox32;
class KeyValueSelectbox;
class Label;
class Selectbox;
class TelemetrySelectBox;

class FormAlarmEdit : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 6;
    static constexpr int16_t PERIOD_MS = 100;
    static constexpr int VIBRATION_OPTIONS = 9;
    // Component indexes.
    enum : int {
        ROW_SENSOR,
        ROW_ENABLED,
        ROW_SEPARATOR,
        ROW_CONDITION,
        ROW_LIVE,
        ROW_FILE,
        ROW_SWITCH,
        ROW_REPEAT,
        ROW_VOICE,
        ROW_THROTTLE,
        ROW_PREFLIGHT,
        ROW_VIBRATION,
        ROWS
    };

    explicit FormAlarmEdit(int alarmIndex);
    ~FormAlarmEdit() override;

    void buildMenu();
    void selectedIndexChanged(FormComponent* sender);
    void enabledChanged(FormComponent* sender);
    void alrmRepeatChanged(FormComponent* sender);
    void checkValue();
    void updateValue();

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return PERIOD_MS; }

    // For tests.
    TelemetrySelectBox* sensorBox() const { return sensor; }
    Selectbox* conditionBox() const { return condition; }
    Intbox32* valueBox() const { return value; }
    FileSelectbox* fileBox() const { return file; }
    Inputbox* switchBox() const { return activation; }
    KeyValueSelectbox* vibrationBox() const { return vibration; }
    Buttonbox* button(int row) const;
    Label* threeTimes() const { return repeatLabel; }
    Label* liveLine() const { return live; }

private:
    int index;
    bool receiver = false;
    uint8_t guard = 0;
    Vector<String*> sensorNames{0, false};
    Vector<TimerTelemList> sensorRefs{0, false};
    SoundFileList fileList;
    const char* vibrationTexts[VIBRATION_OPTIONS] = {};
    uint16_t vibrationKeys[VIBRATION_OPTIONS] = {};
    String unit;

    TelemetrySelectBox* sensor = nullptr;
    Buttonbox* enabled = nullptr;
    Selectbox* condition = nullptr;
    Intbox32* value = nullptr;
    Label* live = nullptr;
    FileSelectbox* file = nullptr;
    Inputbox* activation = nullptr;
    Label* repeatLabel = nullptr;
    Buttonbox* repeatButton = nullptr;
    Buttonbox* voice = nullptr;
    Buttonbox* throttle = nullptr;
    Buttonbox* preflight = nullptr;
    KeyValueSelectbox* vibration = nullptr;

    AlarmSound* alarm();
    void showRows(bool alarmEnabled, int first);
    int sensorIndexOf(const AlarmSound& a) const;
    void storeSensor(AlarmSound& a);
};
