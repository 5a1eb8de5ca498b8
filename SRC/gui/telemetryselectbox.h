#pragma once

// The choice field over displayed items (timers, sensor values, transmitter tiles, servo
// telemetry, Lua values) and its full-screen picker. The caller fills the two parallel lists
// (usually with appendTelemetry) and keeps them alive while the box exists. Enter opens
// FormInputTelemetry: a list of the categories present, then the items of one category.

#include "gui/form.h"
#include "gui/selectbox.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

// Category masks of items.
enum TelemetryMask : uint16_t {
    TELMASK_TELEMETRY = 1,
    TELMASK_TIMERS = 2,
    TELMASK_SERVO = 4,
    TELMASK_SYSTEM = 8,
    TELMASK_NONE = 16,
    TELMASK_LUA = 64,
};

// The category rows' order, captions and icons, index-parallel.
constexpr int TELCATEGORY_COUNT = 5;
extern const int16_t TELITEMS[TELCATEGORY_COUNT];
extern const int32_t TELMSGS[TELCATEGORY_COUNT];
extern const Image* const TELIMGS[TELCATEGORY_COUNT];

// The category of an item: TELMASK_NONE for an item whose id and parameter are both 0.
uint16_t getMaskType(const TimerTelemList& item);

class TelemetrySelectBox : public Selectbox {
public:
    const Vector<TimerTelemList>* items;  // not owned
    Vector<String*>* labels;              // not owned; also the option texts

    TelemetrySelectBox(const Vector<TimerTelemList>& items, Vector<String*>& labels, Font_Enum font,
                       bool rightAlign);
    ~TelemetrySelectBox() override;

    // Enter opens the picker; the change callback runs when it chose another item.
    bool buttonClicked(ButtonCode code, int repeat) override;
};

class FormInputTelemetry : public Form {
public:
    String titleText;  // the shown title
    int32_t openIndex;
    int32_t result;     // 1 when another item was chosen
    uint16_t category;  // 0 on the category list, else the mask shown
    TelemetrySelectBox* box;
    // Per row: on the category list the row's mask, in a category the item index (0 for Back).
    // 16 bits: an item list may hold more than 256 entries.
    Vector<uint16_t> rowMap;
    int32_t listFocus;       // the category list's focused row when it was left; -1 none
    uint8_t rebuildPending;  // a link asked for other rows; the next print builds them

    explicit FormInputTelemetry(TelemetrySelectBox* box);
    ~FormInputTelemetry() override;

    void buildMenu(uint16_t type);
    // The click callback of the links: records what to show, printForm builds it.
    void linkClicked(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override;
    void printForm(DisplayAdapter* adapter) override;

private:
    int itemCount() const;
    const char* labelOf(int i) const;
    void buildCategory(uint16_t mask);
    void buildList();
    void choose(int item);
};
