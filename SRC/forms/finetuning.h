#pragma once

// What every fine-tuning screen shares. Nearly every fine-tuning setting exists once per flight
// mode, so these screens show one flight mode at a time (`flightModeIndex`, taken from the
// model's active flight mode when the screen is built and following it in the timer), write each
// edit at once into the flight modes it belongs to (all of them when the setting's group is
// common, else the shown one), and share the process-wide "Sym." switch that moves a set of
// related values together.
//
// A screen derives from FineTuningForm and:
//   - calls beginBuild() first in its constructor, builds its widgets, then calls setValues();
//   - implements setValues() under the `updating` flag (ValuesUpdate), reading the shown flight
//     mode through the model access, putting each value in as its editor's reference value;
//   - in each change handler calls writeEdit() (one value) or writeSymmetric() (a "Sym." set);
//   - describes each scope group as a ScopeGroup and hands Enter on its button to changeScope();
//   - shows the "Sym." key (symKey()) and the servo display key (servoDisplayKey()) in its soft
//     keys, handing their presses to toggleSymKey() and, after its own keys, to handleCommonKey().
// Nothing here holds the model access while a dialog runs: accesses do not nest, and the form
// manager's tick needs one every cycle.

#include "audio/audiomessage.h"
#include "forms/setupform.h"
#include "gui/form.h"
#include "gui/intbox32.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class FlightMode;
class Intbox32;
class Model;

// The "Sym." switch shared by every screen that shows the key: true at start, kept in memory only.
extern bool SymmetricDisplay;
// Flips the switch and returns its new value.
bool SymmetricDisp_Toggle();
bool SymmetricDisp_Get();

// A setting group with a scope flag, as a screen describes it to changeScope.
class ScopeGroup {
public:
    virtual ~ScopeGroup() = default;
    virtual bool isCommon(Model& model) const = 0;
    virtual void setCommon(Model& model, bool common) = 0;
    // Copies every value of the group from one flight mode into another.
    virtual void copyValues(const FlightMode& from, FlightMode& to) = 0;
};

// A group whose scope is one bit of the model's common flags (set: common).
class CommonFlagScope : public ScopeGroup {
public:
    explicit CommonFlagScope(uint8_t bit) : bit(bit) {}
    bool isCommon(Model& model) const override;
    void setCommon(Model& model, bool common) override;

private:
    uint8_t bit;
};

// One value of a "Sym." set: its editor (whose limits are the value's range) and the value's
// stored copy in a flight mode, reached through get and set with the screen's own tag (a servo
// number, a side of a mix, ...).
struct SymmetricValue {
    Intbox32* editor;
    int32_t (*get)(const FlightMode& mode, int tag);
    void (*set)(FlightMode& mode, int tag, int32_t value);
    int tag;
};

// A sound name of a flight mode or an event means "no sound" when empty or starting with '.'
// (the list entry "..." is one).
bool soundIsSet(const char* name);

class FineTuningForm : public Form {
public:
    static constexpr int16_t TIMER_MS = 100;

    Model* model;           // the model edited: the current one unless the screen was given one
    bool updating = false;  // set while the screen writes its own widgets or stores an edit

    // A null model means the current model of `config`.
    explicit FineTuningForm(Model* model);

    // Copies the shown flight mode's values into the widgets.
    virtual void setValues() = 0;

    // Follows the active flight mode: a change of it shows the new flight mode's values.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

protected:
    // Sets `updating` for its scope (restoring what it was), so handlers ignore the changes the
    // screen makes itself.
    class ValuesUpdate {
    public:
        explicit ValuesUpdate(FineTuningForm& form) : form(form), before(form.updating)
        {
            form.updating = true;
        }
        ~ValuesUpdate() { form.updating = before; }
        ValuesUpdate(const ValuesUpdate&) = delete;
        ValuesUpdate& operator=(const ValuesUpdate&) = delete;

    private:
        FineTuningForm& form;
        bool before;
    };

    // The first building step: the shown flight mode is the active one; the panel look.
    void beginBuild();
    // The flight mode shown; null when none is (a negative index).
    FlightMode* shownFlightMode();
    // An edit may be stored: a flight mode is shown and the screen is not writing its widgets.
    bool acceptsEdits() const { return flightModeIndex >= 0 && !updating; }

    // Stores one edit: write(mode) runs for every flight mode when `common`, else for the shown
    // one, inside one model access closed as changed. Nothing happens (false) when edits are not
    // accepted.
    template<class Write> bool writeEdit(bool common, Write write)
    {
        if (!acceptsEdits())
            return false;
        ValuesUpdate update(*this);
        ModelAccessGuard access;
        forEachWritten(common, write);
        access.markChanged();
        return true;
    }

    // Stores an edit of values[edited] of a "Sym." set. With "Sym." off every value is written as
    // its editor shows it; with it on every value of the set moves by the edited editor's change
    // against the shown flight mode's stored value, in every flight mode written, each clamped to
    // its own range, and the other editors show the shown flight mode's new values. Esc puts the
    // whole set back as it was when the edit began.
    bool writeSymmetric(bool common, SymmetricValue* values, int count, int edited);

    // A "Sym." set's values in every flight mode as the edit of one of its boxes began. Esc gives
    // the box back its own value only; moving the others by that difference would take them past
    // where a limit stopped them on the way, so they come from here instead.
    struct SetBeforeEdit {
        static constexpr int VALUES = 8;
        const Intbox32* box = nullptr;  // whose edit; only compared
        int32_t reference = 0;          // that box's value before the edit
        int32_t values[MAX_FLIGHT_MODES][VALUES] = {};
    };
    SetBeforeEdit setBeforeEdit;

    // How a change of `box`, an editor of a "Sym." set, is stored: true when it is the box's Esc
    // and the set goes back to setBeforeEdit; false otherwise, with setBeforeEdit taken first when
    // the box's edit begins (take(mode, values) gives a flight mode's values of the set).
    // `shownBefore` is the box's value as the shown flight mode held it before this change.
    template<class Take> bool escapedSetEdit(const Intbox32& box, int32_t shownBefore, Take take)
    {
        SetBeforeEdit& before = setBeforeEdit;
        const bool held = before.box == &box && before.reference == box.reference;
        if (!box.isEditing()) {
            before.box = nullptr;
            return held;
        }
        // A change from the box's reference may open a new edit that the timer has not yet seen the
        // last one end before: an edit confirmed where it began leaves the reference as it was,
        // while the values a limit held on the way did not come back.
        if (!held || shownBefore == box.reference) {
            ModelAccessGuard access;
            before.box = &box;
            before.reference = box.reference;
            for (int f = 0; f < model->flightModeCount && f < MAX_FLIGHT_MODES; f++)
                take(model->flightModes[f], before.values[f]);
        }
        return false;
    }
    // The flight mode's row in setBeforeEdit, or null for a flight mode outside the model's.
    const int32_t* valuesBeforeEdit(const FlightMode& mode) const;

    // Enter on the scope button of a group (the button has marked itself checked). Making the
    // group common asks "Apply changes?" first and copies the shown flight mode's values into
    // every other one; making it separate asks nothing and copies nothing. True when the scope
    // changed.
    bool changeScope(Buttonbox* button, ScopeGroup& group);
    static void showScope(Buttonbox* button, bool common);

    // For the soft-key bar: the "Sym." key in the style of the switch's state, and the key that
    // opens the receiver output monitor. toggleSymKey flips the switch and restyles the key.
    static SoftButton symKey();
    static SoftButton servoDisplayKey();
    void toggleSymKey(SoftKeySlot slot);
    static void openServoDisplay();
    // The keys every screen with the servo display key gives the same meaning, for its default
    // path: F2 opens the receiver output monitor, F5 and Esc close the screen. False for any
    // other key.
    static bool handleCommonKey(ButtonCode code);

private:
    template<class Write> void forEachWritten(bool common, Write& write);
    int activeFlightMode() const;
};

template<class Write> void FineTuningForm::forEachWritten(bool common, Write& write)
{
    if (!common) {
        if (FlightMode* mode = shownFlightMode())
            write(*mode);
        return;
    }
    for (int i = 0;; i++) {
        FlightMode* mode = model->getFlightMode(i);
        if (!mode)
            break;
        write(*mode);
    }
}
