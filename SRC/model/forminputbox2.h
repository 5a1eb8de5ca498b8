#pragma once

// The switch-source picker: the full-screen form every switch or control field opens on Enter.
// A source is chosen by moving a transmitter control (the first one moved by more than half the
// range is taken) or from a two-level list of the model's derived sources; the soft keys then set
// how it is read (switch point, proportional or switch use, full or half range, reverse) or clear
// it. The form works on a copy and writes it back to the caller's item only on Ok, or on a Yes
// to "Apply changes?" when Esc leaves it.

#include "gui/form.h"
#include "model/control.h"
#include "model/model_switches.h"
#include "runtime/vector.h"

#include <cstdint>

class LiveValuebox;
class Model;
class Row;
struct Image;

class FormInputBox2 : public Form {
public:
    // The categories of derived sources, in the order of the category list.
    enum Category : int32_t {
        CATEGORY_LIST = 0,  // the list of categories itself
        CATEGORY_LOGIC = 1,
        CATEGORY_ACCEL,
        CATEGORY_SEQUENCER,
        CATEGORY_PPM,
        CATEGORY_TRIM,
        CATEGORY_TELEMETRY,
        CATEGORY_VOICE,
        CATEGORY_APP,
        CATEGORY_FUNCTION,
        CATEGORY_CHANNEL,
        CATEGORY_FLIGHT_MODE,
        CATEGORY_TIMER,
        CATEGORY_COUNT = CATEGORY_TIMER,
    };
    static constexpr int16_t DETECT_DISTANCE = 2000;  // a control moved further is taken
    static constexpr int16_t TIMER_PERIOD = 50;
    static constexpr int16_t ROTARY_STEP = 40;  // a switch point step of 1 %

    // item may be null: then nothing is written back.
    explicit FormInputBox2(SwitchItem* item);
    ~FormInputBox2() override;

    int16_t getTimeout() override { return TIMER_PERIOD; }
    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
    // Whole percent of a value: divided toward zero, one more when the remainder exceeds half a
    // percent.
    static int16_t roundedPercent(int v);
    // The click handler of the category links and of "Back".
    void linkClicked(FormComponent* link);

    // What a test reads back.
    const SwitchItem& editedItem() const { return edited; }
    bool isWaiting() const { return waiting; }
    bool isChanged() const { return changed; }
    bool isListShown() const { return isVisible(); }
    int32_t shownCategory() const { return category; }
    // The entry rows of the shown category (after "Back"): the id or index each stands for, and its
    // live value as last refreshed (false when the row has none).
    int entryCount() const { return ids.count; }
    short entryId(int entry) const { return entry >= 0 && entry < ids.count ? ids.data[entry] : 0; }
    bool entryValue(int entry, int32_t* value, bool* greyed) const;
    // The category codes of the rows of the category list, as last built.
    int categoryRowCount() const { return rowCodeCount; }
    int32_t categoryRowCode(int row) const { return row >= 0 && row < rowCodeCount ? rowCodes[row] : 0; }

private:
    SwitchItem* target;  // the caller's item, or null
    SwitchItem edited;   // the working copy
    Model* model;
    ControlItem* controls;  // the 26 items of the control set
    int16_t startValues[CONTROL_COUNT] = {};
    bool waiting = false;  // unassigned: a moved control is detected
    bool changed = false;
    bool rebuild = false;
    int32_t category = CATEGORY_LIST;
    int32_t categoryRow = 0;  // the category list's row last opened
    int32_t rowCodes[CATEGORY_COUNT] = {};
    int rowCodeCount = 0;
    Vector<short> ids;             // per entry row of a category: the id (or index) it stands for
    Vector<LiveValuebox*> values;  // per entry row: its live value box, or null

    bool voiceExcluded() const { return (edited.flags & SWITCH_VOICE_EXCLUDED) != 0; }
    bool proportionalAllowed() const { return (edited.flags & SWITCH_PROP_ALLOWED) != 0; }
    bool proportional() const { return (edited.flags & SWITCH_PROPORTIONAL) != 0; }

    // The list of rows: the categories, or the rows of the shown category.
    void buildMenu();
    void buildCategoryList();
    void buildCategory();
    void buildLogSwitch();
    void buildGyro();
    void buildSequencer();
    void buildPPM();
    void buildTrim();
    void buildMx();
    void buildVoice();
    void buildLua();
    void buildFunction();
    void buildChannel();
    void buildFlightMode();
    void buildTimer();
    // An entry row: short name, an optional picture, a description and an optional live value.
    Row* addEntry(short id, const char* name, const char* text, LiveValuebox* value,
                  const Image* picture = nullptr, bool pictureSpace = false);
    // A pending rebuild of the list (asked for by a link, which must not delete itself).
    void applyRebuild();

    void initValues();
    void parseButtons();
    void detect();
    void refreshValues();
    int16_t liveValue(int entry, bool* enabled);
    // The source of entry row `entry` (0 = the first after "Back") of the shown category.
    void sourceOf(int entry, int8_t* kind, short* id) const;

    void showList(bool show);
    void pressF1();
    void pressF2();
    void pressClear();
    void pressOk();
    void pressEsc();
    void stepSwitchPoint(bool up);
    // The source's present value read as proportional, full range and not reversed.
    int16_t presentValue() const;
    void writeBack();

    void printBackground(DisplayAdapter* adapter);
    void printWaiting(DisplayAdapter* adapter, int w);
    void printPositions(DisplayAdapter* adapter, int w);
    void printThreshold(DisplayAdapter* adapter, int w);
    void printAssigned(DisplayAdapter* adapter, int w, int line);
};
