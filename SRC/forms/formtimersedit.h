#pragma once

// "Timer Detail": one timer of a model, a row per setting (label, initial and target time, kind,
// announcement, vibration, start and reset switch, reset kind, flight modes). Every change writes
// the whole timer back at once, which restarts it at its initial value and clears its laps; F1
// shows the timer's current time as minutes and seconds.

#include "forms/keptchoice.h"
#include "gui/form.h"
#include "model/model_flightmode.h"
#include "runtime/localecpp.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Inputbox;
class Model;
class Row;
class Selectbox;
class Textbox;
class Timebox;
class Timer;

class FormTimersEdit : public Form {
public:
    static constexpr int16_t TIMER_MS = 200;
    static constexpr int FIXED_MODE_OPTIONS = 2;  // "All", "Only displayed"

    Model* model;
    int16_t index;  // of the timer in the model
    bool building = true;

    Textbox* labelBox = nullptr;
    Timebox* initialBox = nullptr;
    Timebox* targetBox = nullptr;
    Selectbox* typeBox = nullptr;
    Selectbox* reportBox = nullptr;
    Selectbox* vibrationBox = nullptr;
    Inputbox* startBox = nullptr;
    Inputbox* resetSwitchBox = nullptr;
    Selectbox* resetTypeBox = nullptr;
    Selectbox* modeBox = nullptr;
    Row* vibrationRow = nullptr;

    // A null model means the current model of `config`.
    FormTimersEdit(Model* model, int index);
    ~FormTimersEdit() override;

    void setValues();
    void changedCallback(FormComponent* sender);
    void updateVibrationRowVisibility();

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

private:
    void buildRows(const Timer& timer);
    // A row starting with `lead` (when given) and the caption; a stretched caption puts what follows
    // at the right edge.
    Row* captionRow(LocaleMessages caption, bool stretch, FormComponent* lead = nullptr);
    Selectbox* addChoice(LocaleMessages caption, KeptChoice& kept, const char* const* texts, int count,
                         int32_t value, FormComponent* lead = nullptr);
    void buildModeChoice(const Timer& timer);
    void writeBack(FormComponent* sender);
    int8_t modeBinding() const;
    int modeOptionOf(int8_t binding) const;

    KeptChoice typeChoice, reportChoice, vibrationChoice, resetChoice, modeChoice;
    String voiceUp;   // message 180 + " (" + message 368 + ")"
    String liveTime;  // the F1 text
    static constexpr int MODE_OPTIONS = FIXED_MODE_OPTIONS + MAX_FLIGHT_MODES;
    static constexpr size_t NAME_BYTES = 46;   // a flight mode's name, terminator included
    const char* modeTexts[MODE_OPTIONS] = {};  // "All", "Only displayed", each flight mode's name
    char modeNames[MAX_FLIGHT_MODES][NAME_BYTES] = {};
    int16_t modeIds[MAX_FLIGHT_MODES] = {};
    int modeCount = 0;  // flight modes offered
};
