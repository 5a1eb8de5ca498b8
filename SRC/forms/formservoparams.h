#pragma once

// "Servo Setup": subtrim, travel and travel limits on both sides, reverse, the delays of both
// directions and the 13-point balance curve of each output, with the output's live value. The
// moving stick picks which side's travel is being edited. While a balance point is selected the
// soft keys serve the curve (options, automatic point selection, clear, holding the function so
// the servo stands still); otherwise they step through the servos and open the receiver output.
// Always works on the current model.

#include "gui/form.h"
#include "runtime/messages.h"
#include "runtime/stringcpp.h"

class Model;
class Intbox32;
class Selectbox;
class Label;
class Balancebox;
class Frame;
class Row;
class FormComponent;

class FormServoParams : public Form {
public:
    static constexpr int OUTPUTS = 24;
    // The rows of the list frame.
    enum ListRow : int {
        ROW_SERVO = 0,
        ROW_SUBTRIM = 1,
        ROW_MAX_POSITIVE = 2,
        ROW_MAX_NEGATIVE = 3,
        ROW_MAX_POSITIVE_LIMIT = 4,
        ROW_MAX_NEGATIVE_LIMIT = 5,
        ROW_REVERSE = 6,
        ROW_DELAYS = 8,
        ROW_BALANCE_HEADING = 9,
        ROW_BALANCE = 10,
    };

    // A null model means the current one.
    explicit FormServoParams(Model* model);
    ~FormServoParams() override;

    static Form* instance(void*) { return new FormServoParams(nullptr); }

    // Adds a labelled number row to the list frame; the box goes to *out.
    Row* createIntbox(Intbox32** out, LocaleMessages label, short min, short max, short value);
    // Shows servo `index`; ignored outside the model's servos.
    void setValues(int index);
    // Change callback of every editing widget: writes the shown servo.
    void changedCallback(FormComponent* sender);
    // Callback of the servo selector.
    void selectedIndexChanged(FormComponent* sender);
    void checkButtons();
    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    int16_t getTimeout() override;
    long returnValue() override { return 0; }

    // Percent of an output value (4000 = 100 %), as the live box shows it.
    static int outputPercent(int value);

    // For tests and the options form.
    Model* editedModel() const { return model; }
    int shownServo() const { return index; }
    bool pointSelected() const;
    Frame* listFrame() const { return list; }
    Intbox32* liveBox() const { return live; }
    Intbox32* subtrimBox() const { return subtrim; }
    Intbox32* maxPositiveBox() const { return maxPositive; }
    Intbox32* maxNegativeBox() const { return maxNegative; }
    Intbox32* maxPositiveLimitBox() const { return maxPositiveLimit; }
    Intbox32* maxNegativeLimitBox() const { return maxNegativeLimit; }
    Intbox32* delayPositiveBox() const { return delayPositive; }
    Intbox32* delayNegativeBox() const { return delayNegative; }
    Selectbox* reverseBox() const { return reverse; }
    Selectbox* servoBox() const { return selector; }
    Balancebox* balanceBox() const { return balance; }
    Label* headerLabel() const { return header; }
    Label* balanceReadout() const { return readout; }
    const char* outputLabel(int i) const
    {
        return i >= 0 && i < OUTPUTS && labels[i] ? labels[i]->text : nullptr;
    }

private:
    Model* model;
    int index = -1;
    // Set while the widgets are being filled: their callbacks must not write back.
    bool updating = true;
    String servoNumber{5};  // "(n)" on F1
    String* labels[OUTPUTS] = {};
    String* reverseOptions[2] = {};
    Frame* list = nullptr;
    Label* header = nullptr;
    Intbox32* live = nullptr;
    Selectbox* selector = nullptr;
    Intbox32* subtrim = nullptr;
    Intbox32* maxPositive = nullptr;
    Intbox32* maxNegative = nullptr;
    Intbox32* maxPositiveLimit = nullptr;
    Intbox32* maxNegativeLimit = nullptr;
    Selectbox* reverse = nullptr;
    Intbox32* delayPositive = nullptr;
    Intbox32* delayNegative = nullptr;
    Label* readout = nullptr;
    Balancebox* balance = nullptr;

    int servoCount() const;
    void addHeader();
    void buildLabels();
    void addList();
    Intbox32* delayBox();
    void alignTravelLabels(Row* const* rows, int count);
    void writeBack();
    // Moves the travel edit to the side the output went to.
    void followSide(int previous, int current);
    bool moveEdit(Intbox32* from, int fromRow, int toRow);
    void updateReadout();
    void toggleHold();
};
