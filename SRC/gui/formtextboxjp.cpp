/*
 * Lets the rotary and Enter type kana or Latin letters into the shared edit line. At program start
 * the generated texts are copied into String tables; updateJapLangData points the form at the set
 * for the active script, and moveSymbol, setKana and printForm work through those pointers. The
 * rotary goes through moveSymbol to setChar(false) and writes as it turns, while Enter calls
 * setChar(true), which alone may apply a voicing mark, and then steps on.
 */
#include "gui/formtextboxjp.h"

#include "gui/font.h"
#include "gui/formtextbox.h"
#include "gui/theme.h"

#include <algorithm>
#include <cstring>

using namespace CjkData;

// Filled by kanaTables below during static initialisation. The order between source files is not
// fixed there, so no static object of another file may build this form: it could find the tables
// still empty.
String HiraganaChars[KANA_KEY_COUNT];
String KatakanaChars[KANA_KEY_COUNT];
String HiraganaDakutenStr[DAKUTEN_COUNT];
String HiraganaDakutenRepl[DAKUTEN_COUNT];
String HiraganaHandakutenStr[HANDAKUTEN_COUNT];
String HiraganaHandakutenRepl[HANDAKUTEN_COUNT];
String KatakanaDakutenStr[DAKUTEN_COUNT];
String KatakanaDakutenRepl[DAKUTEN_COUNT];
String KatakanaHandakutenStr[HANDAKUTEN_COUNT];
String KatakanaHandakutenRepl[HANDAKUTEN_COUNT];
int32_t HiraganaSkips[KANA_SKIP_COUNT] = {KANA_PLACEHOLDER};
int32_t KatakanaSkips[KANA_SKIP_COUNT] = {KANA_PLACEHOLDER};

namespace {

// Copies the generated texts into the String tables at program start (the tables above are
// constructed first, being defined first in this file).
void build(String* table, const char* const* texts, int count)
{
    for (int i = 0; i < count; ++i)
        table[i].assign(texts[i]);
}

// Exists for its constructor alone. A table of characters and the table of their marked forms are
// copied with the same count, so an index found in one is valid in the other.
struct KanaTables {
    KanaTables()
    {
        build(HiraganaChars, hiraganaKeys, KANA_KEY_COUNT);
        build(KatakanaChars, katakanaKeys, KANA_KEY_COUNT);
        build(HiraganaDakutenStr, hiraganaDakutenFrom, DAKUTEN_COUNT);
        build(HiraganaDakutenRepl, hiraganaDakutenTo, DAKUTEN_COUNT);
        build(HiraganaHandakutenStr, hiraganaHandakutenFrom, HANDAKUTEN_COUNT);
        build(HiraganaHandakutenRepl, hiraganaHandakutenTo, HANDAKUTEN_COUNT);
        build(KatakanaDakutenStr, katakanaDakutenFrom, DAKUTEN_COUNT);
        build(KatakanaDakutenRepl, katakanaDakutenTo, DAKUTEN_COUNT);
        build(KatakanaHandakutenStr, katakanaHandakutenFrom, HANDAKUTEN_COUNT);
        build(KatakanaHandakutenRepl, katakanaHandakutenTo, HANDAKUTEN_COUNT);
    }
};
const KanaTables kanaTables;

// Indexed by mode: the set in use comes first, then the two that the next presses bring.
const char* const MODE_LABELS[4] = {"あ/ア/A", "ア/A/a", "A/a/あ", "a/あ/ア"};

constexpr int32_t KANA_LAST_KEY = KANA_KEY_COUNT - 1;  // っ
// Keys 38 and 39 are the last two in the fourth row of ten. setKana knows the marks by position
// only, so these numbers must follow the order of the generated key tables.
constexpr int32_t DAKUTEN_KEY = 38;                    // ゛
constexpr int32_t HANDAKUTEN_KEY = 39;                 // ゜
constexpr int32_t LATIN_LAST_KEY = LATIN_KEY_COUNT - 1;

constexpr int KANA_ROWS = 6;
constexpr int LATIN_ROWS = 4;
constexpr int KEY_GAP = 6;

}  // namespace

// The table pointers are null only until updateJapLangData runs, before anything reads them.
// checkButtons comes last because it styles the Ok key that init has set up.
FormTextboxJp::FormTextboxJp(String* source, int maxLength, bool latinOnly, bool countBytes)
    : FormTextboxBase(source, maxLength, latinOnly, countBytes, MODE_HIRAGANA), chars(nullptr),
      dakutenFrom(nullptr), dakutenTo(nullptr), handakutenFrom(nullptr), handakutenTo(nullptr),
      skips(nullptr), lastKey(0), dakutenKey(0), handakutenKey(0), skipCount(0), dakutenCount(0),
      handakutenCount(0)
{
    updateJapLangData();
    init();
    checkButtons();
}

// Both scripts share key positions and counts, so only the pointers differ. Nothing needs
// resetting for the Latin keyboards, as kanaMode() is asked before the tables are used.
void FormTextboxJp::updateJapLangData()
{
    if (mode == MODE_HIRAGANA) {
        chars = HiraganaChars;
        dakutenFrom = HiraganaDakutenStr;
        dakutenTo = HiraganaDakutenRepl;
        handakutenFrom = HiraganaHandakutenStr;
        handakutenTo = HiraganaHandakutenRepl;
        skips = HiraganaSkips;
    } else if (mode == MODE_KATAKANA) {
        chars = KatakanaChars;
        dakutenFrom = KatakanaDakutenStr;
        dakutenTo = KatakanaDakutenRepl;
        handakutenFrom = KatakanaHandakutenStr;
        handakutenTo = KatakanaHandakutenRepl;
        skips = KatakanaSkips;
    } else {
        return;  // the Latin keyboards keep the last script's tables
    }
    lastKey = KANA_LAST_KEY;
    dakutenKey = DAKUTEN_KEY;
    handakutenKey = HANDAKUTEN_KEY;
    skipCount = KANA_SKIP_COUNT;
    dakutenCount = DAKUTEN_COUNT;
    handakutenCount = HANDAKUTEN_COUNT;
}

void FormTextboxJp::checkButtons()
{
    modeLabel.assign(MODE_LABELS[mode & 3]);
    FormTextboxBase::checkButtons();
}

// Wraps at both ends and writes the new key at once. Skips are tested in ascending order going
// forward and in descending order going back, so neighbouring entries of a sorted list would be
// passed in one step. With the single entry 49 the way leads from 48 to 50 and back.
bool FormTextboxJp::moveSymbol(Move move)
{
    const int32_t last = kanaMode() ? lastKey : LATIN_LAST_KEY;
    if (move == MOVE_NEXT) {
        if (keyIndex >= last) {
            keyIndex = 0;
        } else {
            ++keyIndex;
            for (int i = 0; kanaMode() && i < skipCount; ++i)
                if (keyIndex == skips[i])
                    ++keyIndex;
        }
    } else if (move == MOVE_PREVIOUS) {
        if (keyIndex <= 0) {
            keyIndex = last;
        } else {
            --keyIndex;
            for (int i = skipCount - 1; kanaMode() && i >= 0; --i)
                if (keyIndex == skips[i])
                    --keyIndex;
        }
    } else {
        return false;
    }
    return setChar(false);
}

// Changes the keyboard without touching the text. The selection keeps its index where the new
// keyboard reaches that far and is cut to the last key otherwise.
void FormTextboxJp::nextMode()
{
    mode = uint8_t((mode + 1) % 4);
    checkButtons();
    updateJapLangData();
    if (!kanaMode()) {
        keyIndex = std::min(keyIndex, LATIN_LAST_KEY);
        return;
    }
    keyIndex = std::min(keyIndex, lastKey);
    // A selection that lands on the placeholder moves back to 48, since key 49 is not drawn.
    for (int i = skipCount - 1; i >= 0; --i)
        if (keyIndex == skips[i])
            --keyIndex;
}

bool FormTextboxJp::setChar(bool confirm)
{
    if (kanaMode())
        return setKana(confirm);
    char c[2];
    latinKeyText(keyIndex, mode == MODE_SMALL, c);
    return writeLatin(c);
}

// False tells enter not to step on. A mark key gives false at the end of the text and whenever
// confirm is not set, so turning the rotary onto it leaves the last kana standing for Enter to
// mark.
bool FormTextboxJp::setKana(bool confirm)
{
    if (atEnd()) {
        // The marks need a character to stand on.
        if (keyIndex == dakutenKey || keyIndex == handakutenKey)
            return false;
        const String& kana = chars[keyIndex];
        const bool fits = countBytes ? editText.length + kana.length < maxLength : charCount() < maxLength;
        return fits && appendAtEnd(kana.text);
    }
    if (keyIndex == dakutenKey)
        return confirm && applyMark(dakutenFrom, dakutenTo, dakutenCount);
    if (keyIndex == handakutenKey)
        return confirm && applyMark(handakutenFrom, handakutenTo, handakutenCount);
    return replaceAtCursor(chars[keyIndex].text);
}

// Looks the character under the cursor up in one table and writes the entry at the same index of
// the other: a hit on from[3] writes to[3]. Without a hit the text stays as it is and the cursor
// does not move.
bool FormTextboxJp::applyMark(const String* from, const String* to, int count)
{
    String under;
    editText.utfSubstringAt(&under, cursorPos, 1);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(under.text, from[i].text) == 0)
            return replaceAtCursor(to[i].text);
    return false;
}

// When the rotary has already written the kana, Enter replaces it with itself and the step takes
// the cursor behind it. modified is set whatever the outcome, so Esc may ask even if nothing was
// written.
void FormTextboxJp::enter()
{
    if (setChar(true))
        advance();
    modified = 1;
    checkButtons();
}

void FormTextboxJp::printForm(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(1);
    const int top = printEditLine(adapter, font, font, COLOR_BAR) + 10;
    const int W = adapter->getClipWidth();
    // 54 is the room for nine gaps of 6 between ten keys: a width of 320 gives keys 26 wide, and
    // the row ends at 314.
    const int K = (W - 54) / KEYS_PER_ROW;
    const int H = (4 * Font::getFontHeight(font)) / 3;
    const bool kana = kanaMode();
    const int keys = (kana ? KANA_ROWS : LATIN_ROWS) * KEYS_PER_ROW;
    // Six rows have 60 places for 59 keys. Place 59 lies past lastKey and 49 is the placeholder,
    // so both stay blank in the last column.
    for (int i = 0; i < keys; ++i) {
        if (kana && (i > lastKey || std::find(skips, skips + skipCount, i) != skips + skipCount))
            continue;
        char latin[2];
        // Made for the kana keyboards too, where it goes unused; the index is limited because i
        // runs up to 58 there.
        latinKeyText(std::min(i, LATIN_LAST_KEY), mode == MODE_SMALL, latin);
        const int row = i / KEYS_PER_ROW, column = i % KEYS_PER_ROW;
        printKey(adapter, column * (K + KEY_GAP), top + row * (H + KEY_GAP), K, H,
                 kana ? chars[i].text : latin, font, i == keyIndex, COLOR_TEXT);
    }
}
