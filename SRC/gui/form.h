#pragma once

// The base of every screen: a scrollable Frame holding the screen's rows, with a title bar, a bar
// of five soft keys for F1..F5, a help page, a timer, a return value and the shared status-message
// line. The form manager shows forms modally, draws the top one with doPrintSequence, hands it
// the decoded keys and runs its timer. The keys every screen shares live here too: rotary
// navigation, the power key and the trim keys with chained trims.

#include "gui/display.h"
#include "gui/frame.h"
#include "gui/theme.h"
#include "runtime/messages.h"
#include "runtime/statusline.h"
#include "runtime/stringcpp.h"

#include <cstddef>
#include <cstdint>

struct Image;
class ShownState;

// What a soft-key slot shows; the slot's pointer is a String or an Image accordingly.
enum SoftButtonType : int32_t {
    SOFTKEY_ICON_ALT = 0,   // Image, highlighted slot, reversed icon
    SOFTKEY_TEXT_ALT = 1,   // String, highlighted slot
    SOFTKEY_TEXT_EDIT = 2,  // String, editing colours
    SOFTKEY_TEXT = 3,       // String, plain slot
    SOFTKEY_IMAGE = 4,      // Image, plain slot
    SOFTKEY_ICON_EDIT = 5,  // Image, editing colours
    SOFTKEY_EMPTY = 6,      // an empty key; types above 6 draw nothing
};

struct SoftButton {
    int32_t type;  // SoftButtonType
    union {
        const void* pointer;
        const String* text;
        const Image* image;
    };
};

class Form : public Frame {
public:
    static constexpr int SOFTKEY_COUNT = 5;
    // The soft keys left to right, as the keys KEY_1..KEY_5 press them.
    enum SoftKeySlot : uint8_t { F1, F2, F3, F4, F5 };
    static constexpr SoftButton NO_KEY = {SOFTKEY_EMPTY, {nullptr}};
    static constexpr int16_t TITLE_SPACE = 32;    // usableHeight lost to a title
    static constexpr int16_t BUTTONS_SPACE = 45;  // height of the soft-key bar

    const String* title;  // not owned
    uint8_t border;
    int16_t usableWidth;   // announced to subclasses for their layout
    int16_t usableHeight;  // less a title, plus the soft keys when hidden
    union {
        int16_t pageValue;        // left to subclasses
        int16_t flightModeIndex;  // the name the flight-mode screens use for it
    };
    uint8_t backgroundImage;  // the manager draws the model's background picture behind it
    uint8_t flightModeForm;   // the form edits per-flight-mode values
    uint8_t buttonsShown;
    SoftButton softButtons[SOFTKEY_COUNT];  // read by the drawing; screens go through setSoftKeys/softKey
    Frame* scrollFrame;                     // a gliding scroll here keeps the manager redrawing
    uint8_t helpPage;                       // opened by a short MENU press; 0 = none
    // Set by FormManager::addForm to the number of forms opened so far, this one included; 0
    // before. A screen that follows a deleted one of its size may get its address, not its serial.
    uint32_t openSerial;

    // The status message every form shows on top while it stands: the status line of
    // runtime/statusline.h under the names the screens use.
    static String& statusMessage;     // capacity 60
    static uint8_t& messageNew;       // a message was set
    static uint32_t& messageTimeout;  // txGetTime at which it expires
    static uint8_t& messageClass;     // the voice announcement that goes with it
    static uint8_t& messageType;
    static uint8_t& messageVoiceWaiting;  // that announcement is still to be spoken
    static uint8_t helpDisplayed;         // the help hint has run its course

    Form();
    ~Form() override;

    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // Slots after the component ones.
    virtual bool timerCallback();  // every getTimeout() ms; true asks for a redraw
    virtual int16_t getTimeout();  // 0 = no timer; read again after every timerCallback
    virtual long returnValue();    // read by the manager when the form closes
    virtual void printForm(DisplayAdapter* adapter);
    // Writes down what printForm's picture depends on (gui/shownstate.h), so that the manager can
    // leave out a redraw that would draw the same. The default knows nothing: the form is redrawn
    // as often as the manager redraws. A form drawn only by its widgets describes them:
    //     void describeShown(ShownState& state) override { describeWidgets(state); }
    void describeShown(ShownState& state) override;
    // What the form's own frame and widgets show, each kind by its own description.
    void describeWidgets(ShownState& state) { Frame::describeShown(state); }

    void setTitle(const String* text);

    // Soft keys. A screen declares its bar in one call, left to right; the slots it leaves out
    // are empty. Afterwards it changes a key by its slot's name:
    //     setSoftKeys({textKey(MSG_COPY), iconKey(Images::Add), NO_KEY, NO_KEY, textKey(MSG_OK)});
    //     softKey(F2).type = isFull() ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;  // greyed while full
    //     softKey(F4) = textKey(&countText);  // a text the screen keeps up to date itself
    // textKey shows a message (or a String the screen owns), iconKey a picture; both are
    // highlighted unless given another look (SOFTKEY_TEXT / SOFTKEY_IMAGE grey them).
    template<size_t N> void setSoftKeys(const SoftButton (&keys)[N])
    {
        static_assert(N <= SOFTKEY_COUNT, "five soft keys at most");
        for (size_t slot = 0; slot < SOFTKEY_COUNT; ++slot)
            softButtons[slot] = NO_KEY;
        for (size_t slot = 0; slot < N; ++slot)
            softButtons[slot] = keys[slot];
    }
    SoftButton& softKey(SoftKeySlot slot) { return softButtons[slot]; }
    static SoftButton textKey(LocaleMessages message, SoftButtonType type = SOFTKEY_TEXT_ALT);
    static SoftButton textKey(const String* text, SoftButtonType type = SOFTKEY_TEXT_ALT);
    static SoftButton iconKey(const Image& image, SoftButtonType type = SOFTKEY_ICON_ALT);

    void setDisableButtons(bool hide);
    static void setColor(DisplayAdapter* adapter, ColorRole role);
    // Fills the adapter's whole area, corners rounded, with the role's colour.
    static void fillArea(DisplayAdapter* adapter, ColorRole role, int radius);

    // Asks the manager to close the top form at the end of the current tick.
    static void removeForm();
    // F5 and Esc close most screens once the screen's own keys have had their turn: closes the top
    // form and returns true for those two keys, false for any other.
    static bool closeOnKey5OrEsc(ButtonCode code);

    static void setStatusMessage(const char* text, int seconds)
    {
        StatusLine::setStatusMessage(text, seconds);
    }
    static void setStatusMessage(String* text, int seconds) { StatusLine::setStatusMessage(text, seconds); }
    // With a voice announcement: raised only when class or type differ from the standing one.
    static void setStatusMessage(const char* text, uint8_t cls, uint8_t type, int seconds)
    {
        StatusLine::setStatusMessage(text, cls, type, seconds);
    }
    static void setStatusMessage(String* text, uint8_t cls, uint8_t type, int seconds)
    {
        StatusLine::setStatusMessage(text, cls, type, seconds);
    }
    // Hands out a waiting announcement once; leaves both untouched when none waits.
    static void getNewVoiceMessage(uint8_t* cls, uint8_t* type) { StatusLine::getNewVoiceMessage(cls, type); }

    // Stop the Lua apps (saving their parameters) before a screen that must not run them, and
    // start them again afterwards; the registered services do it (gui/formservices.h).
    static bool disableLuaBackup();
    static void enableLuaLoad(int argument);

    void printTitle(DisplayAdapter* adapter);
    static void printStatusMessage(DisplayAdapter* adapter);
    void printButtons(DisplayAdapter* adapter);
    void doPrintSequence(DisplayAdapter* adapter);
    // What doPrintSequence draws around printForm: the title, the status message, the soft keys.
    void describeFrame(ShownState& state);

    // Power and trim keys, offered by the manager before the top form sees a key. A trim key
    // steps the model's trims through the registered services (gui/formservices.h).
    static bool buttonClickedDefault(ButtonCode code, int repeat);
    static void handleTrim(int trim, bool up);
};

// Debug overlay of the title bar, and its values.
extern uint8_t displayMemory;
extern int32_t TestVar[5];
// Milliseconds without a key, up to 32000 (kept by the form manager); drives the help hint.
extern uint16_t helpTimeout;
