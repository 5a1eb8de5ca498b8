#pragma once

// The text entry dialog: a text is typed with the transmitter's keys only. The rotary walks over
// an on-screen keyboard of 40 keys, Enter confirms the selected character and moves on; the soft
// keys move the cursor (1, 2), cycle the character set (3), delete (4) and accept (5). Four
// character sets: small and capital letters with blank, . - ' and digits, and the accented small
// and capital letters (these two not with latinOnly).
//
// Opened with FormManager::addForm(new FormTextbox(&text, max, latinOnly, countBytes), true);
// the manager's returnValue is then 1 when the text was written back.

#include "gui/formtextboxbase.h"

#include <cstdint>

constexpr int LATIN_KEY_COUNT = 40;

// Upper-case letters, blank, full stop, hyphen, apostrophe, digits; small letters are the capitals
// + 32.
extern const char TextChars[LATIN_KEY_COUNT + 1];
extern const char* const UtfCharsLow[LATIN_KEY_COUNT];
extern const char* const UtfCharsUp[LATIN_KEY_COUNT];

// Key `index` of TextChars as a one-character text, a letter lower-cased when asked.
void latinKeyText(int index, bool lowerCase, char out[2]);

class FormTextbox : public FormTextboxBase {
public:
    enum Mode : uint8_t {
        MODE_SMALL = 0,
        MODE_CAPITAL = 1,
        MODE_ACCENTED_SMALL = 2,
        MODE_ACCENTED_CAPITAL = 3,
    };

    // Starts with capitals on an empty text, else with small letters, the cursor at the end.
    FormTextbox(String* source, int maxLength, bool latinOnly, bool countBytes);

    bool moveSymbol(Move move) override;
    bool setChar() override;
    void printForm(DisplayAdapter* adapter) override;

protected:
    void checkButtons() override;
    void nextMode() override;
    void enter() override;

private:
    // Key `index`'s character in the current mode.
    const char* keyText(int index, char scratch[2]) const;
};

// The entry form of the active language (Chinese tested before Japanese, else this one), with
// the same arguments; the caller hands it to FormManager::addForm.
FormTextboxBase* newTextEntryForm(String* source, int maxLength, bool latinOnly, bool countBytes);
