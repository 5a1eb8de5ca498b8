#pragma once

// "Dual Rate/Exponential Edit": the rates and exponentials of one function, negative and positive
// stick side, for the dual-rate switch position in force, in the shown flight mode. Beside the rows
// a graph shows the response with a live marker at the function's input and output. The screen
// also edits the dual-rate switch, the proportional mode ("Prop.", blending between positions),
// the mirrored-output mode of ailerons and rudder ("Symmetric DR") and the scope "G-DR". Moving
// the switch while the screen is open switches the set shown and edited.

#include "forms/finetuning.h"
#include "gui/poly.h"
#include "runtime/messages.h"

#include <cstdint>

class Buttonbox;
class FunctionSpec;
class Inputbox;
class Intbox32;
class Label;
class ModelFunction;

class FormDrExpoEdit : public FineTuningForm {
public:
    // Focus indexes of the rows.
    enum RowIndex { ROW_TITLE = 0, ROW_SPACER, ROW_POSITION, ROW_RATE, ROW_EXPO, ROW_SWITCH, ROW_SYMMETRIC };

    int16_t functionIndex;
    uint8_t shownPosition = 0;  // the switch position whose set the rows show
    // Copies taken every timer call, on the +-4000 scale: the function's input after its delays
    // and its output after expo, curve and rate. The graph draws from these only.
    int16_t liveInput = 0;
    int16_t liveOutput = 0;

    Buttonbox* scopeButton = nullptr;
    Label* positionCaption = nullptr;
    Intbox32* rateNeg = nullptr;
    Intbox32* ratePos = nullptr;
    Intbox32* expoNeg = nullptr;
    Intbox32* expoPos = nullptr;
    Inputbox* switchBox = nullptr;
    Buttonbox* propBox = nullptr;
    Buttonbox* symIcon = nullptr;  // null unless ailerons or rudder
    Buttonbox* symBox = nullptr;
    Poly poly;

    // What the graph shows, taken with the live values (printForm reads no model).
    struct Graph {
        static constexpr int POINTS = 32;
        int8_t storedNeg = 100, storedPos = 100;  // rates of the position in force, percent
        long rateNeg = 100, ratePos = 100;        // effective values, whole percent
        long expoNeg = 0, expoPos = 0;
        float curve[POINTS] = {};  // output fraction at each point
    } graph;

    FormDrExpoEdit(Model* model, int functionIndex);
    ~FormDrExpoEdit() override;

    void buildMenu();
    void setValues() override;
    void checkButtons();
    Intbox32* createIntbox(short min, short max, short value);

    void changedCallback(FormComponent* sender);
    void globalLocalIndexChanged(FormComponent* button);
    void buttonChanged(FormComponent* button);
    void indexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // Throttle of a model whose motor runs one way: rate and expo act over the whole travel.
    bool oneSided() const { return throttleOneSided; }

private:
    class DrScope;

    bool throttleOneSided = false;
    bool hasSymmetricRow = false;

    ModelFunction* function();
    // The function's shaping in a flight mode; null when either is missing.
    FunctionSpec* functionSettings(FlightMode& mode);
    FunctionSpec* shownSettings();
    bool common();
    bool applyAllowed();

    void addTitleRow(const ModelFunction& f);
    void addPositionRow();
    void addValueRow(LocaleMessages caption, Intbox32*& neg, Intbox32*& pos, short min, short max,
                     short value);
    void addSwitchRow();
    void addSymmetricRow();

    void storeEdit(FormComponent* sender);
    void toggleProp();
    void toggleSymmetric();
    void clearRow(int row);
    void apply();

    void takeLiveValues();
    void followSide(int16_t previousInput);
    // Hands the focus from `from` to `to` (its row partner); editing goes on in `to`.
    void handOver(Intbox32* from, Intbox32* to);

    void printGraph(DisplayAdapter* graph);
    void printCurve(DisplayAdapter* graph);
    void printMarker(DisplayAdapter* graph);
    void printTexts(DisplayAdapter* graph);
};
