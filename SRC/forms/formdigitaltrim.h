#pragma once

// The six digital trims of the shown flight mode, one row each, on two pages. Page 1 gives each
// trim its function (or a special trim function), its scope (common, separate, flight-mode group
// A or B) and shows its live and stored value; page 2 sets its trim mode, step and travel
// limits. Turning the rotary past a row's last widget (or before its first) continues on the same
// row of the other page. F3 shows the trim pop-up, F4 the store and clear actions of the focused
// trim.

#include "forms/finetuning.h"
#include "model/model.h"

#include <cstdint>

class Buttonbox;
class Frame;
class Inputbox;
class Intbox32;
class Row;
class Selectbox;
class Spacer;

class FormDigitalTrim : public FineTuningForm {
public:
    static constexpr int TRIMS = 6;
    static constexpr int SPECIAL_CHOICES = 4;  // "Trim.Ctrl.", "Trim.RstOn", "Rotary", "3-pos. switch"
    static constexpr int MAX_CHOICES = 1 + MAX_FUNCTIONS + SPECIAL_CHOICES;
    static constexpr int MODES = 5;   // the defined trim modes
    static constexpr int GROUPS = 3;  // 0 none, 1 group A, 2 group B
    static constexpr int PAGE_FUNCTIONS = 1;
    static constexpr int PAGE_LIMITS = 2;

    // The widgets of one trim row; those of the other page are null.
    struct TrimWidgets {
        Row* row = nullptr;
        Inputbox* switchBox = nullptr;  // trims 5 and 6
        Selectbox* function = nullptr;
        Buttonbox* scope = nullptr;
        Intbox32* value = nullptr;
        Intbox32* stored = nullptr;
        Selectbox* mode = nullptr;
        Spacer* modeSpacer = nullptr;
        Intbox32* step = nullptr;
        Intbox32* limitNeg = nullptr;
        Intbox32* limitPos = nullptr;
        // A stored mode beyond the defined ones is offered as one more choice, its number, that
        // keeps it.
        const char* modeOptions[MODES + 1] = {};
        String modeBeyond;
    };

    int8_t page = PAGE_FUNCTIONS;
    Frame* rows = nullptr;
    TrimWidgets trims[TRIMS];
    // The function choice list, built once: texts and codes side by side.
    String functionTexts[MAX_CHOICES];
    String* functionOptions[MAX_CHOICES] = {};
    int16_t functionCodes[MAX_CHOICES] = {};
    int16_t functionCount = 0;
    // The rotary page flip.
    bool flipPending = false;
    bool flipDown = false;
    Row* lastReportingRow = nullptr;
    bool rowReported = false;

    FormDigitalTrim();
    ~FormDigitalTrim() override;

    void buildMenu();
    void setValues() override;
    void checkModeVisibility(FlightMode* mode);
    void selectedIndexChanged(FormComponent* sender);
    void globalLocalIndexChanged(FormComponent* button);
    void pageChanged(FormComponent* row);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    void printForm(DisplayAdapter* adapter) override;

    static Form* instance(void*) { return new FormDigitalTrim(); }

private:
    void buildFunctionList();
    void addHeader();
    void addTrimRow(int t);
    void addFunctionWidgets(TrimWidgets& w);
    void addLimitWidgets(TrimWidgets& w);
    void showTrim(int t, const FlightMode& mode);
    void showTrimScope(TrimWidgets& w, bool common, uint8_t group);
    void storeTrim(int t, FlightMode& mode);
    void copyTrim(int t, const FlightMode& from, bool everyMode);
    void applyScope(int t, int choice);
    void refreshLiveValues();
    void setPageKeys();
    void goToPage(int newPage);
    void focusAfterRebuild(int remembered, bool flipped);
    int focusedTrim() const;
};
