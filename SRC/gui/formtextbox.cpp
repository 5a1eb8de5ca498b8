/*
 * Edits a text through a grid of 40 keys whose characters depend on the mode. keyText() maps
 * keyIndex and mode to a character for both the drawing and setChar(), so the screen and the
 * written text agree. Moving to another key writes its character at once; enter() writes it again
 * and then advances the cursor. After a change of mode checkButtons() has to run, because the
 * soft-key caption is chosen from it.
 */
#include "gui/formtextbox.h"

#include "gui/font.h"
#include "gui/formtextboxjp.h"
#include "gui/formtextboxzh.h"
#include "gui/theme.h"
#include "runtime/localecpp.h"

const char TextChars[LATIN_KEY_COUNT + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ .-'0123456789";

const char* const UtfCharsLow[LATIN_KEY_COUNT] = {
    "à", "á", "â", "ã", "ä", "å", "è", "é", "ê", "ë", "ě", "ì", "í", "î", "ï", "ñ", "ò", "ó", "ô", "õ",
    "ö", "ù", "ú", "û", "ü", "ů", "ý", "ć", "č", "ď", "đ", "ľ", "ň", "ŕ", "ř", "š", "ţ", "ť", "ż", "ž",
};

// Index for index the capitals of UtfCharsLow, so a change of case keeps keyIndex on the same
// letter.
const char* const UtfCharsUp[LATIN_KEY_COUNT] = {
    "À", "Á", "Â", "Ã", "Ä", "Å", "È", "É", "Ê", "Ë", "Ě", "Ì", "Í", "Î", "Ï", "Ñ", "Ò", "Ó", "Ô", "Õ",
    "Ö", "Ù", "Ú", "Û", "Ü", "Ů", "Ý", "Ć", "Č", "Ď", "Đ", "Ľ", "Ň", "Ŕ", "Ř", "Š", "Ţ", "Ť", "Ż", "Ž",
};

namespace {

// Captions of soft key 3: the current set first, then those that follow on the key.
const char* const MODE_LABELS[4] = {"a/A/á", "A/á/Á", "á/Á/a", "Á/a/A"};
const char* const LATIN_ONLY_LABELS[2] = {"a/A", "A/a"};

constexpr int KEY_ROWS = 4;
constexpr int KEY_GAP = 8;

}  // namespace

void latinKeyText(int index, bool lowerCase, char out[2])
{
    char c = TextChars[index];
    if (lowerCase && c >= 'A' && c <= 'Z')
        c = char(c + ('a' - 'A'));
    out[0] = c;
    out[1] = 0;
}

FormTextbox::FormTextbox(String* source, int maxLength, bool latinOnly, bool countBytes)
    : FormTextboxBase(source, maxLength, latinOnly, countBytes, MODE_SMALL)
{
    // Has to come before checkButtons(), which picks the caption from mode.
    if (editText.length == 0)
        mode = MODE_CAPITAL;
    init();
    checkButtons();
}

void FormTextbox::checkButtons()
{
    modeLabel.assign(latinOnly ? LATIN_ONLY_LABELS[mode & 1] : MODE_LABELS[mode & 3]);
    FormTextboxBase::checkButtons();
}

// The result points into a static table or into scratch, so a plain character is valid only until
// scratch is written again. index must be 0 to 39.
const char* FormTextbox::keyText(int index, char scratch[2]) const
{
    if (mode == MODE_ACCENTED_SMALL)
        return UtfCharsLow[index];
    if (mode == MODE_ACCENTED_CAPITAL)
        return UtfCharsUp[index];
    latinKeyText(index, mode == MODE_SMALL, scratch);
    return scratch;
}

bool FormTextbox::setChar()
{
    char scratch[2];
    return writeLatin(keyText(keyIndex, scratch));
}

bool FormTextbox::moveSymbol(Move move)
{
    if (move == MOVE_NEXT)
        keyIndex = keyIndex >= LATIN_KEY_COUNT - 1 ? 0 : keyIndex + 1;
    else if (move == MOVE_PREVIOUS)
        keyIndex = keyIndex <= 0 ? LATIN_KEY_COUNT - 1 : keyIndex - 1;
    else
        return false;
    return setChar();
}

void FormTextbox::nextMode()
{
    // The modes run 0, 1, 2, 3, 0, or just 0, 1, 0 with latinOnly, which keeps the accented sets
    // out of reach.
    mode = uint8_t((mode + 1) % (latinOnly ? 2 : 4));
    checkButtons();
}

void FormTextbox::enter()
{
    if (setChar())
        advance();
    modified = 1;
    // The first character typed in capitals switches the keyboard to small letters.
    if (cursorPos == 1) {
        if (mode == MODE_CAPITAL)
            mode = MODE_SMALL;
        else if (mode == MODE_ACCENTED_CAPITAL)
            mode = MODE_ACCENTED_SMALL;
    }
    checkButtons();
}

void FormTextbox::printForm(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(2);
    const int top = printEditLine(adapter, font, Font::getFont(1), COLOR_PANEL) + 10;
    const int W = adapter->getClipWidth();
    // The 72 pixels are nine gaps of KEY_GAP, for ten keys in a row: a width of 312 gives (312 -
    // 72) / 10 = 24 per key.
    const int K = (W - 72) / KEYS_PER_ROW;
    const int H = (4 * Font::getFontHeight(font)) / 3;
    char scratch[2];
    for (int i = 0; i < KEY_ROWS * KEYS_PER_ROW; ++i) {
        const int row = i / KEYS_PER_ROW, column = i % KEYS_PER_ROW;
        printKey(adapter, column * (K + KEY_GAP), top + row * (H + KEY_GAP), K, H, keyText(i, scratch), font,
                 i == keyIndex, COLOR_BAR_TEXT);
    }
}

FormTextboxBase* newTextEntryForm(String* source, int maxLength, bool latinOnly, bool countBytes)
{
    // The language is asked at each call, so a form opened after a change of language gets the
    // matching keyboard.
    if (Locale::isChineseActive())
        return new FormTextboxZh(source, maxLength, latinOnly, countBytes);
    if (Locale::isJapaneseActive())
        return new FormTextboxJp(source, maxLength, latinOnly, countBytes);
    return new FormTextbox(source, maxLength, latinOnly, countBytes);
}
