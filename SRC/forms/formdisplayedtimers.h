#pragma once

// "Displayed Telemetry": which tiles the main screen shows for the current model and in which
// order, one list per flight mode (or one common list under "G-Telem"). Each row picks its item
// from one choice list and marks it double size; F1/F2 move a row, F3 adds one and opens the
// picker at once, F4 deletes one. A line above a row marks where the main screen starts a new
// page. The form follows the active flight mode.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Model;
class Selectbox;
class TelemetrySelectBox;

class FormDisplayedTimers : public Form {
public:
    static constexpr int16_t TIMER_MS = 100;
    // Units of one main-screen page, as the page marks count them.
    static constexpr int PAGE_UNITS = 6;

    Model* model;
    Vector<String*> choiceLabels;  // owned, index-parallel to choices
    Vector<TimerTelemList> choices;
    Vector<TelemetrySelectBox*> itemBoxes;  // per item row, in row order
    Vector<Selectbox*> sizeBoxes;
    String terminalTexts[2];  // "VD 1", "VD 2"
    String* terminalOptions[2];
    Buttonbox* scopeButton;
    uint8_t building;

    FormDisplayedTimers();
    ~FormDisplayedTimers() override;

    void buildMenu();
    void checkButtons();
    void selectedIndexChanged(FormComponent* sender);
    void changedCallback(FormComponent* sender);
    void globalLocalChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // The rows, 0-based items, before which the main screen starts a new page.
    static Vector<uint16_t> pageStarts(const Vector<TimerTelemList>& items);

    static Form* instance(void*) { return new FormDisplayedTimers(); }

private:
    void addHeaderRow();
    void addItemRow(int k, const TimerTelemList& item);
    int choiceIndexOf(const TimerTelemList& item) const;
    // Points the size choice at the options of `item`; false when it has none.
    bool setSizeOptions(Selectbox* box, const TimerTelemList& item);
    bool isGlobal() const;
    // The item row r (1-based) under the focus, or 0.
    int focusedItemRow() const;
    void moveItem(int row, bool down);
    void addItem();
    void deleteItem(int row);
    // Writes row `row` (1-based); `sizeOnly` keeps its item and takes only the size choice.
    void writeItem(int row, bool sizeOnly);
    void toggleScope();
};
