/*
 * Types Latin letters directly and Chinese characters by way of pinyin. In pinyin mode the rotary
 * only selects; Enter goes to setChar, which adds a letter, turns the page or takes a candidate.
 * Typed letters collect in pinyin, pinyinChanged looks them up in the index, and entry then
 * supplies the candidates to draw and take, counted from pageOffset. A taken candidate goes into
 * the shared text and clears the pinyin. Drawing and choosing share the buffer chosenChar, so each
 * fills it anew before using it.
 */
#include "gui/formtextboxzh.h"

#include "gui/font.h"
#include "gui/formtextbox.h"
#include "gui/image.h"
#include "gui/theme.h"

#include <algorithm>
#include <cstring>

// The sizes add up to the 406 rows of the index, and the sum of the earlier groups is where a
// letter's rows begin: c starts at 5 + 16 = 21. No row begins with i, u or v. Sizes and index must
// change together.
const int32_t ZH_index_leng[26]
    = {5, 16, 34, 22, 4, 9, 19, 19, 0, 14, 18, 26, 19, 25, 2, 17, 15, 14, 35, 19, 0, 0, 9, 14, 15, 36};
// What entry holds while the typed letters match no row.
const ZhIndexRow ZH_index_empty = {"", ""};
// The letter key to return to from the candidates. Being static, it is shared by all forms of this
// class and outlives each of them.
int32_t FormTextboxZh::lastActiveCharIndex = 0;

namespace {

const char* const MODE_LABELS[3] = {"a/A/汉语", "A/汉语/a", "汉语/a/A"};
const char* const KEYBOARD_LABEL = "键盘";
const char* const CHOOSE_LABEL = "选字";
const char* const EMPTY_PINYIN_LABEL = "[      ]";

constexpr int32_t LATIN_LAST_KEY = LATIN_KEY_COUNT - 1;
// After a candidate was taken the selection rests here (the letter m), ready for a syllable.
constexpr int32_t KEY_AFTER_CANDIDATE = 12;
constexpr int LATIN_ROWS = 4;
constexpr int KEY_GAP = 8;
constexpr int CANDIDATE_SLOTS = 10;
constexpr int MAX_UTF8_BYTES = 4;

}  // namespace

// An empty text starts on the capital keyboard, any other on the small one. The mode must be
// settled before checkButtons, which picks the caption and soft keys by it.
FormTextboxZh::FormTextboxZh(String* source, int maxLength, bool latinOnly, bool countBytes)
    : FormTextboxBase(source, maxLength, latinOnly, countBytes, MODE_SMALL), entry(ZH_index_empty),
      entryChanged(0), pageOffset(0)
{
    if (editText.length == 0)
        mode = MODE_CAPITAL;
    pinyinLabel.assign(EMPTY_PINYIN_LABEL);
    keyboardLabel.assign(KEYBOARD_LABEL);
    chooseLabel.assign(CHOOSE_LABEL);
    init();
    checkButtons();
}

// Soft keys 1 and 2 change meaning with the mode, as buttonClicked routes them. Both are set on
// each call, or the pinyin captions would stay after a change back to Latin.
void FormTextboxZh::checkButtons()
{
    modeLabel.assign(MODE_LABELS[std::min<int>(mode, MODE_PINYIN)]);
    if (mode == MODE_PINYIN) {
        softKey(F1) = textKey(&keyboardLabel);
        softKey(F2) = textKey(&chooseLabel);
    } else {
        softKey(F1) = iconKey(Images::ButtonLeft);
        softKey(F2) = iconKey(Images::ButtonRight);
    }
    FormTextboxBase::checkButtons();
}

int32_t FormTextboxZh::lastIndex() const
{
    return mode == MODE_PINYIN ? PAGE_FORWARD : LATIN_LAST_KEY;
}

// Searches only the group of the first letter, for the exact syllable: for ba these are rows 5 to
// 20. Letters that only begin a syllable find nothing. entryChanged is raised here and taken back
// by pinyinChanged.
void FormTextboxZh::reloadCurrentPinYin()
{
    const int letter = pinyin.length ? pinyin.text[0] - 'a' : -1;
    if (letter < 0 || letter >= 26) {
        entry = ZH_index_empty;
        return;
    }
    int first = 0;
    for (int i = 0; i < letter; ++i)
        first += ZH_index_leng[i];
    const int end = std::min(first + ZH_index_leng[letter], ZH_INDEX_ROWS);
    // pinyin holds lower-case letters only, as the syllables do: a plain compare ignores no case.
    for (int r = first; r < end; ++r) {
        const ZhIndexRow& row = ZH_index_full[r];
        if (std::strcmp(row.syllable, pinyin.text) == 0) {
            // Compared before entry is overwritten, as the old syllable is needed to tell whether
            // the page may stay.
            if (std::strcmp(row.syllable, entry.syllable) != 0)
                entryChanged = 1;
            entry = row;
            return;
        }
    }
    entry = ZH_index_empty;
}

// index counts characters, not bytes. Where the list has no such character, out stays empty and
// the key is drawn blank.
bool FormTextboxZh::candidateAt(uint32_t index, String* out) const
{
    // The list is read in place: it may be longer than a String holds.
    out->clear();
    // Limited to the largest int, as a higher index would turn negative in the conversion.
    const char* start = String::utf8_at(entry.candidates, int(std::min<uint32_t>(index, 0x7FFFFFFF)));
    if (!start)
        return false;
    int codePoint = 0;
    const char* end = String::utf8_decode(start, &codePoint);
    // Zero-filled and one byte longer than the longest UTF-8 character, so the copy is terminated:
    // 汉 takes three bytes and two zeros follow.
    char one[MAX_UTF8_BYTES + 1] = {};
    std::memcpy(one, start, size_t(end - start));
    return out->assign(one) == 0;
}

// A candidate's text lives in chosenChar and lasts only until the next call, so it has to be drawn
// before another slot is asked for. With pageOffset 8, slot 1 shows candidate 8, counted from 0.
const char* FormTextboxZh::getPinYinChar(uint8_t slot)
{
    if (candidateText.assign(entry.candidates) != 0)
        candidateText.clear();
    if (slot == 0)
        return "<";
    if (slot >= CANDIDATE_SLOTS - 1)
        return ">";
    candidateAt(pageOffset + slot - 1, &chosenChar);
    return chosenChar.text;
}

void FormTextboxZh::updatePinyinLabel()
{
    pinyinLabel.assign("[ ");
    pinyinLabel.append(pinyin);
    pinyinLabel.append(" ]");
}

void FormTextboxZh::clearPinyin()
{
    pinyin.clear();
    updatePinyinLabel();
    pageOffset = 0;
    entry = ZH_index_empty;
}

// Must follow each letter added or deleted, since label, candidates and page all depend on pinyin.
void FormTextboxZh::pinyinChanged()
{
    updatePinyinLabel();
    reloadCurrentPinYin();
    // The first page only for another syllable: a letter that matches no row keeps the page.
    if (entryChanged) {
        entryChanged = 0;
        pageOffset = 0;
    }
}

// Wraps at both ends. The mode is tested before setChar is called, which in pinyin mode would add
// a letter or take a candidate at each step.
bool FormTextboxZh::moveSymbol(Move move)
{
    const int32_t last = lastIndex();
    if (move == MOVE_NEXT)
        keyIndex = keyIndex >= last ? 0 : keyIndex + 1;
    else if (move == MOVE_PREVIOUS)
        keyIndex = keyIndex <= 0 ? last : keyIndex - 1;
    else
        return false;
    // In pinyin mode the rotary only moves the selection.
    return mode != MODE_PINYIN && setChar();
}

// In pinyin mode the key index alone decides what happens. Turning a page writes nothing and gives
// false; going back stops at 0.
bool FormTextboxZh::setChar()
{
    if (mode != MODE_PINYIN) {
        char c[2];
        latinKeyText(keyIndex, mode == MODE_SMALL, c);
        return writeLatin(c);
    }
    if (keyIndex <= LAST_LETTER)
        return addLetter();
    if (keyIndex == PAGE_BACK) {
        pageOffset = pageOffset >= PAGE_SIZE ? pageOffset - PAGE_SIZE : 0;
        return false;
    }
    // From offset 0 the test looks at candidate 7, so a list of 5 stays on its page and one of 9
    // moves on to offset 8.
    if (keyIndex == PAGE_FORWARD) {
        // Forward while the page's last slot holds a character, so a list of exactly 8 (16, ...)
        // can reach an empty page.
        if (String::utf8_at(entry.candidates, int(pageOffset + PAGE_SIZE - 1)))
            pageOffset += PAGE_SIZE;
        return false;
    }
    return takeCandidate();
}

// Takes the small letter, since the index is searched in lower case. A letter beyond MAX_PINYIN is
// dropped.
bool FormTextboxZh::addLetter()
{
    if (pinyin.length >= MAX_PINYIN)
        return false;
    char c[2];
    latinKeyText(keyIndex, true, c);
    if (pinyin.append(c[0]) != 0)
        return false;
    pinyinChanged();
    return true;
}

// Fetches the character anew because chosenChar holds whichever slot was drawn last. When
// replacing, the pinyin is cleared even if the write is refused; at the end of the text a refusal
// returns first and keeps the letters and the selection.
bool FormTextboxZh::takeCandidate()
{
    // An empty slot (a short list, or a page past its end) does nothing.
    if (!candidateAt(pageOffset + uint32_t(keyIndex - FIRST_CANDIDATE), &chosenChar))
        return false;
    if (!atEnd()) {
        clearPinyin();
        const bool written = replaceAtCursor(chosenChar.text);
        if (written)
            advance();
        keyIndex = KEY_AFTER_CANDIDATE;
        return written;
    }
    // At the end a candidate must fit whole: three bytes, or one more character.
    const bool full = countBytes ? editText.length + 2 >= maxLength : charCount() >= maxLength;
    // With countBytes and maxLength 9, a length of 6 passes and a three-byte character fills the
    // rest; 7 is refused.
    if (full || editText.append(chosenChar) != 0)
        return false;
    clearPinyin();
    keyIndex = KEY_AFTER_CANDIDATE;
    advance();
    return false;
}

// Remembers the key only when coming from a letter, so a second press does not overwrite it with a
// candidate's index.
void FormTextboxZh::toCandidates()
{
    if (keyIndex <= LAST_LETTER) {
        lastActiveCharIndex = keyIndex;
        keyIndex = FIRST_CANDIDATE;
    }
}

void FormTextboxZh::toLetters()
{
    if (keyIndex > LAST_LETTER)
        keyIndex = lastActiveCharIndex;
}

// False means no letter was left to delete, and the key then works on the text through the base
// class.
bool FormTextboxZh::pinyinBackspace()
{
    if (pinyin.length == 0)
        return false;
    pinyin.deleteChar(pinyin.length - 1);
    pinyinChanged();
    return true;
}

void FormTextboxZh::enter()
{
    // In pinyin mode setChar moves the cursor itself.
    if (mode == MODE_PINYIN)
        setChar();
    else if (setChar())
        advance();
    // Also set when Enter only added a letter or turned a page, so Esc may ask although the text
    // is unchanged.
    modified = 1;
    checkButtons();
}

// Typed pinyin and its page survive the change and are there again when the cycle returns.
void FormTextboxZh::nextMode()
{
    mode = uint8_t((mode + 1) % 3);
    keyIndex = std::min(keyIndex, lastIndex());
    checkButtons();
}

// In pinyin mode soft keys 1 and 2 no longer move the cursor, and Backspace eats the typed letters
// before it reaches the text.
bool FormTextboxZh::buttonClicked(ButtonCode code, int repeat)
{
    if (mode == MODE_PINYIN) {
        switch (code) {
        case KEY_1:
            toLetters();
            return true;
        case KEY_2:
            toCandidates();
            return true;
        case KEY_MENU:
            // The same jump as soft keys 1 and 2, yet reported as not handled.
            if (keyIndex > LAST_LETTER)
                toLetters();
            else
                toCandidates();
            return false;
        case KEY_4:
            if (pinyinBackspace())
                return true;
            break;
        default:
            break;
        }
    }
    return FormTextboxBase::buttonClicked(code, repeat);
}

void FormTextboxZh::printForm(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(1);
    const int top = printEditLine(adapter, font, font, COLOR_BAR) + 10;
    const int W = adapter->getClipWidth();
    // 72 is nine gaps of 8 between ten keys, so a width of 320 gives keys 24 wide.
    const int K = (W - 72) / KEYS_PER_ROW;
    const int H = (4 * Font::getFontHeight(font)) / 3;
    const int keys = mode == MODE_PINYIN ? LAST_LETTER + 1 : LATIN_ROWS * KEYS_PER_ROW;
    for (int i = 0; i < keys; ++i) {
        char label[2];
        latinKeyText(i, mode != MODE_CAPITAL, label);
        const int row = i / KEYS_PER_ROW, column = i % KEYS_PER_ROW;
        printKey(adapter, column * (K + KEY_GAP), top + row * (H + KEY_GAP), K, H, label, font, i == keyIndex,
                 COLOR_TEXT);
    }
    if (mode == MODE_PINYIN)
        printPinyinRows(adapter, top, K, H, font);
}

void FormTextboxZh::printPinyinRows(DisplayAdapter* adapter, int top, int K, int H, Font_Enum font)
{
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    // Row 3: the typed letters in a box over columns 3 to 6.
    const int pinyinY = top + 3 * (H + KEY_GAP);
    setColor(adapter, COLOR_BAR);
    adapter->filledRoundedRectangle(o.x + 3 * (K + KEY_GAP), o.y + pinyinY, 4 * K + 3 * KEY_GAP, H,
                                    KEY_RADIUS);
    setColor(adapter, COLOR_TEXT);
    // 10 inside the box, whose left edge is 3 * (K + 8): with K = 24 the box starts at 96 and the
    // text at 106.
    adapter->string(o.x + 3 * K + 34, o.y + pinyinY, pinyinLabel.text, font);
    // Row 4: "<", the eight candidates of the page, ">".
    const int candidatesY = top + 4 * (H + KEY_GAP);
    // Each slot is tied to its key index by PAGE_BACK + s, so the slots must keep the order that
    // setChar tests.
    for (int s = 0; s < CANDIDATE_SLOTS; ++s)
        printKey(adapter, s * (K + KEY_GAP), candidatesY, K, H, getPinYinChar(uint8_t(s)), font,
                 keyIndex == PAGE_BACK + s, COLOR_TEXT);
}
