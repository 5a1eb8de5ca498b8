#pragma once

// The firmware's main loop. The manager owns the stack of open forms and shows each one modally:
// addForm pushes a form and runs a nested loop that returns only when that form has closed, so
// the call stack of run loops mirrors the form stack. Every pass of a loop is one tick: the
// periodic checks and the backlight, the model's per-cycle computation with its sounds and Lua,
// key decoding with auto-repeat, the timers and the redraw. What the tick does beyond the forms
// (the checks, the model, the power-off form, the help) the registered services do
// (gui/formservices.h).

#include "gui/bformcomponent.h"
#include "gui/display.h"
#include "gui/shownstate.h"
#include "runtime/resultcode.h"

#include <cstdint>

class Form;

class FormManager {
public:
    int64_t returnValue;         // returnValue() of the last closed form; zeroed when one opens
    DisplayAdapter rootAdapter;  // the whole 480 x 480 screen
    int16_t headerElapsed;       // ms since the header's timer ran
    int16_t headerPeriod;        // 0 = no header timer
    int16_t formElapsed;         // ms since the top form's timer ran
    int16_t formPeriod;          // 0 = no timer
    int16_t redrawElapsed;       // ms since the last redraw
    uint8_t closeRequested;      // the top form asked to close
    uint8_t returnHome;          // unwind the stack down to the main screen
    uint8_t helpArmed;           // a short MENU press went unused; its release opens the help
    uint8_t ignoreHeldKey;       // ignore keys until all are released
    uint8_t keyConsumed;         // set by a form to keep the current key from the form
    uint32_t keyMask;            // key bits that are decoded
    uint32_t formsOpened;        // forms addForm has pushed; numbers them (Form::openSerial)

    // Key decoding from one tick to the next (buttonPressed).
    struct KeyRepeat {
        uint32_t held = 0;        // the key combination seen last; 0 = none
        int32_t heldMs = 0;       // time held towards the next repeat
        uint8_t firstRepeat = 1;  // the next repeat is the first, slower one
        uint32_t button = 0;      // the key reported for the held combination
        int32_t count = 0;        // reports of the held combination so far
    };
    KeyRepeat keyRepeat;
    uint32_t lastTickTime;  // txGetTime at the last tick
    uint8_t tickStarted;    // lastTickTime holds a reading

    // Redraws left out. A tick's redraw is left out when nothing marked the screen dirty (a key,
    // a form opened or closed, markDirty) and the shown state written down after the last redraw
    // is still the same (gui/shownstate.h).
    uint8_t screenDirty;       // the next redraw must draw
    uint8_t redrawEverything;  // draw every redraw, as a reference for the left-out ones
    uint32_t redrawsDrawn;     // counts, for tests and benchmarks
    uint32_t redrawsLeftOut;
    uint8_t rootPrints;       // prints of a root component in the last redraw drawn
    ShownState lastShown;     // written after the last redraw
    ShownState currentShown;  // written before a redraw, to compare

    // The singleton, built on first use.
    static FormManager* instance(Display* display = nullptr);

    // The most forms open at once.
    static constexpr unsigned MAX_OPEN_FORMS = 64;

    // 7 for a null form; 1 when the stack cannot grow (the form is deleted, as every caller
    // hands over a new one); otherwise 0 once the form has closed.
    ResultCode addForm(Form* form, bool ignoreHeld);
    int run();
    bool tick(bool noRedraw);
    ButtonCode buttonPressed(uint32_t keys, int* repeat, short elapsed);
    void redraw();
    // Something shown changed that no form writes down: the next redraw draws.
    void markDirty() { screenDirty = 1; }
    ResultCode removeForm();      // 4 when the stack is empty
    ResultCode removeAllForms();  // one unwinding step
    int setHeader(Form* form);
    Form* getHeader();

    // Keeps the receiver-bind check (app/periodicchecks.h) quiet for at least `ms` (a form that
    // expects a receiver change asks for it).
    void setReceiverDifferentTimeout(short ms);

    FormManager(const FormManager&) = delete;
    FormManager& operator=(const FormManager&) = delete;

private:
    FormManager();

    Form* topForm() const;
    void restoreFocus(Form* form);
    void handleKey(ButtonCode key, int repeat, bool& result);
    void drawScreen();
    void describeScreen(ShownState& state);
    bool screenUnchanged();
    // What the left-out redraw's prints would have counted still counts.
    void leaveOutRedraw();
    void countRootPrints(int before);
};

// The open forms, bottom = main screen (globals.h), and the header drawn above them.
extern Form* header;
// Backlight countdown in ms; -1 = none.
extern int32_t displayTimeout;
// A dialog is open: the power key opens no power-off form, the periodic checks stay silent.
extern uint8_t powerFormDisabled;
extern uint8_t powerFormBtnPressed;  // the power key asked for the power-off form
extern uint8_t powerFormRequest;     // the power-off form waits for the receiver to go off
extern int16_t rejectTimeout;        // ms during which the receiver check does nothing
