#pragma once

// The settings of one free mix in the shown flight mode: intensity and switch with the intensity
// in effect now ("(N)"), a preview of the mix curve (Enter or F4: FormMixerEdit), the source and
// switch delays, the output of each servo of the slave function on both sides, and the option
// toggles (throttle asymmetric mix, single direction, master and slave links, trim, slave dual
// rate, aileron differential). Edits go at once into the shown flight mode, or into every flight
// mode while the mix is common. The rows are built once from the mix and the model as they are
// when the screen opens.

#include "forms/finetuning.h"
#include "forms/formfunccurvedisplay.h"

#include <cstdint>

class Buttonbox;
class CurveSmallbox;
class FunctionMix;
class FunctionMixDest;
class Inputbox;
class Intbox32;
class Label;
class Row;

class FormMixerSetting : public FineTuningForm {
public:
    static constexpr uint8_t HELP_PAGE = 30;
    static constexpr int MAX_SERVOS = 4;
    static constexpr int DELAY_MAX = 100;  // tenths of a second
    static constexpr int OUTPUT_MAX = 125;

    // The preview's own copy of the curve: the flight mode's lists may move.
    using PreviewCurve = FormFuncCurveDisplay::PreviewCurve;

    int mixIndex;
    int servoCount = 0;  // outputs shown: the slave function's servos when more than one

    Buttonbox* scope = nullptr;
    CurveSmallbox* preview = nullptr;
    PreviewCurve curve;
    Intbox32* valueBox = nullptr;
    Label* effectLabel = nullptr;  // "(N)"
    Inputbox* switchBox = nullptr;
    Intbox32* delayN = nullptr;
    Intbox32* delayP = nullptr;
    Intbox32* delaySwN = nullptr;
    Intbox32* delaySwP = nullptr;
    Intbox32* outputs[MAX_SERVOS] = {};
    Intbox32* outputsN[MAX_SERVOS] = {};
    Buttonbox* directionIcon = nullptr;
    Buttonbox* directionToggle = nullptr;
    Buttonbox* masterLinkIcon = nullptr;
    Buttonbox* masterLinkToggle = nullptr;
    Buttonbox* slaveLinkIcon = nullptr;
    Buttonbox* slaveLinkToggle = nullptr;
    Buttonbox* trimToggle = nullptr;
    Buttonbox* dualRateToggle = nullptr;
    Buttonbox* differentialToggle = nullptr;
    Buttonbox* asymmetricToggle = nullptr;
    Row* differentialRow = nullptr;

    FormMixerSetting(Model* model, int index);
    ~FormMixerSetting() override;

    void buildMenu();
    void setValues() override;

    void selectedIndexChanged(FormComponent* box);
    void buttonChanged(FormComponent* button);
    void globalLocalChanged(FormComponent* button);
    void curveClicked(FormComponent* preview);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    void printForm(DisplayAdapter* adapter) override;

    // The intensity in effect: the switch factor (-4000..4000) times the intensity, over 4000
    // truncated, rounded up when the remainder passes half (a negative product only truncates).
    static int effectiveIntensity(int switchFactor, int intensity);
    // Width of an output column for n servos.
    static int columnWidth(int n) { return 4500 / (10 * n + 15); }

private:
    FunctionMixDest* connection();
    bool exists();
    bool isCommon();
    void addTitleRow();
    void addValueRows();
    void addDelayRows();
    void addOutputRows();
    void addOptionRows();
    Buttonbox* addToggleRow(Row* row, Buttonbox** indicator);
    Intbox32* valueEditor(int min, int max, int value, unsigned char digits);
    void showToggles(const FunctionMix& mix, const FunctionMixDest& dest);
    void openCurveEditor();
};
