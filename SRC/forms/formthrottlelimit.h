#pragma once

// The helicopter throttle limiter of the shown flight mode: the limiter control, the range of the
// positive and the negative side, the delays of the two directions, the exponential and the scope
// "G-THRLim". A bar at the right shows the live throttle output, the throttle control's position
// and the two range limits. A model that is not a helicopter closes the screen as soon as it is
// shown.

#include "forms/finetuning.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;

class FormThrottleLimit : public FineTuningForm {
public:
    static constexpr int16_t TIMER_MS = 40;
    static constexpr uint8_t RANGE_P_DEFAULT = 120;  // shown for a never-set range
    static constexpr uint8_t RANGE_N_DEFAULT = 100;

    Inputbox* switchBox = nullptr;
    Buttonbox* scopeButton = nullptr;
    Intbox32* rangeNBox = nullptr;
    Intbox32* rangePBox = nullptr;
    Intbox32* delayNBox = nullptr;
    Intbox32* delayPBox = nullptr;
    Intbox32* expoBox = nullptr;
    // Live values copied by the timer, in control units (4000 = 100 %).
    int16_t throttleOutput = 0;
    int16_t throttleControl = 0;

    FormThrottleLimit();
    ~FormThrottleLimit() override;

    void buildMenu();
    void setValues() override;
    void selectedIndexChanged(FormComponent* sender);
    void globalLocalChanged(FormComponent* button);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;

    static Form* instance(void*) { return new FormThrottleLimit(); }

    // Where the bar graph puts a level of `units` (4000 = 100 %) and a range line of `percent`,
    // from the top of the form's drawing area; products truncate toward zero.
    static int levelY(int units);
    static int rangeLineY(int percent, bool positive);

private:
    bool isHeli() const;
    void printGraph(DisplayAdapter* adapter, int w, int h);
};
