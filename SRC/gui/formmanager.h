#pragma once

// The firmware's main loop. The manager owns the stack of open forms and shows each one modally:
// addForm pushes a form and runs a nested loop that returns only when that form has closed, so
// the call stack of run loops mirrors the form stack. Every pass of a loop is one tick: the
// periodic checks, the backlight, the model's per-cycle computation, sounds and Lua, key decoding
// with auto-repeat, the timers and the redraw.

#include "gui/bformcomponent.h"
#include "gui/display.h"
#include "runtime/resultcode.h"
#include "runtime/vector.h"

#include <cstdint>

class Form;
class Model;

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
    uint8_t screenshotLatch;
    uint32_t keyMask;      // key bits that are decoded
    uint32_t formsOpened;  // forms addForm has pushed; numbers them (Form::openSerial)

    // The singleton, built on first use.
    static FormManager* instance(Display* display = nullptr);

    // 7 for a null form; 1 when the stack cannot grow (the form is deleted, as every caller
    // hands over a new one); otherwise 0 once the form has closed.
    ResultCode addForm(Form* form, bool ignoreHeld);
    int run();
    bool tick(bool noRedraw);
    ButtonCode buttonPressed(uint32_t keys, int* repeat, short elapsed);
    void redraw();
    ResultCode removeForm();      // 4 when the stack is empty
    ResultCode removeAllForms();  // one unwinding step
    int setHeader(Form* form);
    Form* getHeader();

    // The current model's per-cycle work (the timer sound with the run state 3 -> 4 in one model
    // access, then the cycle in another), as the tick runs it. The channel outputs go into
    // `outputs` when given, else into a temporary vector.
    void runModelCycle(short dt, Vector<short>* outputs = nullptr);

    // The periodic checks of the receivers, the screenshot switch and the device commands
    // (formmanager_checks.cpp).
    void setReceiverDifferentTimeout(short ms);
    void checkReceiverBind(Model* model, short dt);
    void checkScreenshot();
    void checkDeviceCommand(Model* model);

    FormManager(const FormManager&) = delete;
    FormManager& operator=(const FormManager&) = delete;

private:
    FormManager();

    Form* topForm() const;
    void restoreFocus(Form* form);
    void handleKey(ButtonCode key, int repeat, bool& result);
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
// The receiver power switch (Rellix) check's counters, in ticks: until its position message may
// show again, towards the next rediscovery, and rediscoveries since the last "inactive" message.
extern int16_t notifyRXTimeout;
extern int16_t powerRXTimeout;
extern uint8_t warningPowerRxTimeout;
