#pragma once

// "Servo Assignment": which model function drives each of the 24 output channels. Each output
// offers the servo positions the model's geometry gives (aileron 1 and 2, swash servos, gear
// servo 1, ...), labelled with the current function labels. Opened from the model menu for the
// current model and by the new-model wizard for the model being made (F1 back, F5 forward).

#include "forms/wizardstep.h"
#include "gui/form.h"
#include "runtime/messages.h"
#include "runtime/vector.h"

#include <cstdint>

class Model;
class Selectbox;
class String;
class FormComponent;

// The fixed servo codes of outputs 1..6 of a helicopter whose flybarless unit mixes the swash
// ("Heli" 1): motor 1, the three swash channels, the tail rotor and gyro 1.
constexpr int SPIRIT_OUTPUTS = 6;
extern const int16_t SpiritCodes[SPIRIT_OUTPUTS];

class FormServoAssignment : public Form {
public:
    // A null model means the current one.
    explicit FormServoAssignment(Model* model);
    ~FormServoAssignment() override;

    static Form* instance(void*) { return new FormServoAssignment(nullptr); }

    // (Re)builds the servo label list from the model: "..." first, then every servo position. The
    // rows point into the list: buildMenu must follow.
    void loadServoLabels();
    // Index of the first entry with that code; 0 ("...") when there is none.
    int findServoCodeIndex(short code) const;
    // Builds the output rows and chooses each row's entry; with autoAssign output i takes entry
    // i + 1.
    void buildMenu(bool autoAssign);
    // Change callback of every row: writes all outputs into the model.
    void changedCallback(FormComponent* sender);
    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override { return step.result(); }
    // Drawn by its rows alone.
    void describeShown(ShownState& state) override { describeWidgets(state); }

    // For tests and the wizard.
    bool isWizard() const { return step.isWizard(); }
    int labelCount() const { return labels.count; }
    const char* labelText(int i) const;
    int16_t labelCode(int i) const { return i >= 0 && i < codes.count ? codes.data[i] : -1; }
    Selectbox* rowChoice(int output) const
    {
        return output >= 0 && output < rows.count ? rows.data[output] : nullptr;
    }

private:
    Model* model;
    WizardStep step;
    // Index-parallel: the entries' texts (owned) and their servo codes.
    Vector<String*> labels;
    Vector<short> codes;
    // One choice per output; the rows own them.
    Vector<Selectbox*> rows;
    // The multimode message was shown, or outputs above 16 were in use already.
    bool channels24 = false;

    void clearLabels();
    void addLabel(const char* text, short code);
    void addLabel(const String& text, short code);
    // "text", or "text n" (a blank only before a short text) when numbered.
    void addNumbered(const char* base, int number, bool numbered, short code);
    // The label of the model's function, else message `fallback` followed by `suffix`.
    void addFunctionOr(int16_t function, LocaleMessages fallback, const char* suffix, short code);
    // The label of the model's function `code`, else message `fallback`.
    const char* baseText(int16_t code, LocaleMessages fallback) const;
    void addMotors();
    void addAeroLabels();
    void addWing();
    void addTail();
    // Gyro 1 when asked, gyros 2 and 3 by their options.
    void addGyros(bool gyro1);
    void addHeliLabels();
    void addCopterLabels();
    void addCommonLabels();
    bool isSpiritOutput(int output) const;
    void addRow(int output, bool autoAssign);
    void writeAll();
    void showMultimodeMessage();
};
