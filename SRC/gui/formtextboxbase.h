#pragma once

// What the three text entry forms (Latin, Japanese, Chinese) share: the working copy of the
// caller's String, the cursor over it, the edit line with its counter and blinking cursor bar, the
// soft keys that move the cursor and delete, and the rules for accepting and leaving. Each form
// adds its own keyboard, character sets and setChar.
//
// Typing overwrites: the rotary writes the selected key at the cursor (at the end of the text it
// appends once, then rewrites that character), Enter writes it again and advances. The caller's
// String changes only when the user accepts with "Ok", or confirms "Apply changes?" on Esc.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

// A step direction. For the cursor the even values move forward, the odd ones back.
enum Move : uint8_t {
    MOVE_UP = 0,
    MOVE_DOWN = 1,
    MOVE_RIGHT = 2,
    MOVE_LEFT = 3,
    MOVE_NEXT = 4,
    MOVE_PREVIOUS = 5,
};

class FormTextboxBase : public Form {
public:
    String editText;       // the working copy
    String* target;        // the caller's String; receives editText on acceptance
    String modeLabel;      // caption of soft key 3, the character-set cycle
    String currentChar;    // the character under the cursor; empty at the end of the text
    int32_t maxLength;     // limit of length(); below 0 nothing can be appended
    int32_t keyIndex;      // the selected keyboard key
    int32_t cursorPos;     // in characters, 0..utfSize
    uint8_t mode;          // the character set, by form
    uint8_t result;        // 1 when the text was written back
    uint8_t modified;      // set by Backspace and Enter: Esc asks before leaving
    uint32_t cursorAlpha;  // 0..255, opacity of the cursor bar
    uint8_t cursorRising;  // blink direction: 1 fading in, 0 fading out
    uint8_t latinOnly;     // only the plain letters are offered (Latin form)
    uint8_t countBytes;    // lengths count bytes instead of characters

    // A null source edits an empty text and writes nothing back.
    FormTextboxBase(String* source, int maxLength, bool latinOnly, bool countBytes, uint8_t startMode);

    // The measure of every limit, the counter and the greyed "Ok": characters, or bytes with
    // countBytes. The cursor always counts characters.
    int length() const;
    int charCount() const { return editText.utfSize(); }
    bool atEnd() const { return cursorPos >= charCount(); }

    void moveCursor(Move move);

    // The rotary's step over the keyboard: the next or previous key, then (in most sets) setChar.
    virtual bool moveSymbol(Move move) = 0;
    virtual bool setChar() = 0;

    // The keys as all three forms share them; each form adds its own.
    bool buttonClicked(ButtonCode code, int repeat) override;
    int16_t getTimeout() override;
    bool timerCallback() override;  // one blink step
    long returnValue() override;

protected:
    static constexpr int KEY_RADIUS = 5;
    static constexpr int KEYS_PER_ROW = 10;  // every keyboard's width in keys

    // Title and soft keys.
    void init();
    // Greys "Ok" while the text is too long and makes the cursor fully visible; each form sets
    // its own labels first.
    virtual void checkButtons();
    // Soft key 3: the next character set.
    virtual void nextMode() = 0;
    // Enter: writes the selected key and steps on.
    virtual void enter() = 0;

    void backspace();
    void accept();
    void leave();
    // After a written character: the cursor steps behind it.
    void advance();

    // Replaces the character under the cursor (the text is unchanged when that fails).
    bool replaceAtCursor(const char* c);
    // Appends at the end; the cursor stays in front of the new character.
    bool appendAtEnd(const char* c);
    // Replaces, or appends while length() is below maxLength: how the Latin keys write.
    bool writeLatin(const char* c);
    void updateCurrentChar();
    void restartBlink();

    // The edit line: box, counter, text and cursor bar, in the given fonts; the outer box in
    // outerRole. Gives its height (two text lines).
    int printEditLine(DisplayAdapter* adapter, Font_Enum textFont, Font_Enum counterFont,
                      ColorRole outerRole);
    // One keyboard key at (x, y) relative to the adapter's origin, its label centred.
    static void printKey(DisplayAdapter* adapter, int x, int y, int w, int h, const char* label,
                         Font_Enum font, bool selected, ColorRole labelRole);
};
