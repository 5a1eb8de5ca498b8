#pragma once

// The text entry dialog while Chinese is the active language: small and capital Latin letters,
// and pinyin. In pinyin mode the letter keys spell a syllable (at most six letters); the
// syllable's characters show eight at a time in a candidate row under the keys, paged with "<"
// and ">"; Enter on a candidate writes it at the cursor. Soft keys 1 and 2 (and Menu) jump
// between the letters and the candidate row. The edit line and the rules for accepting and
// leaving are FormTextboxBase's.

#include "gui/formtextbox_cjkdata.h"
#include "gui/formtextboxbase.h"

#include <cstdint>

// Rows of ZH_index_full per first letter a..z.
extern const int32_t ZH_index_leng[26];
// The row of no syllable.
extern const ZhIndexRow ZH_index_empty;

class FormTextboxZh : public FormTextboxBase {
public:
    enum Mode : uint8_t {
        MODE_SMALL = 0,
        MODE_CAPITAL = 1,
        MODE_PINYIN = 2,
    };
    // Key indexes in pinyin mode: the letters, then the candidate row.
    static constexpr int32_t LAST_LETTER = 25;
    static constexpr int32_t PAGE_BACK = 26;
    static constexpr int32_t FIRST_CANDIDATE = 27;
    static constexpr int32_t PAGE_FORWARD = 35;
    static constexpr int32_t PAGE_SIZE = 8;
    static constexpr int MAX_PINYIN = 6;

    String pinyinLabel;    // "[ " + pinyin + " ]"
    String pinyin;         // the letters typed so far, lower case
    String chosenChar;     // the candidate last taken, also getPinYinChar's result
    String candidateText;  // the current candidate list when a String can hold it, else empty
    String keyboardLabel;  // soft key 1 in pinyin mode: back to the letters
    String chooseLabel;    // soft key 2 in pinyin mode: to the candidates
    ZhIndexRow entry;      // the row found for pinyin; ZH_index_empty when none matches
    uint8_t entryChanged;  // reloadCurrentPinYin found another syllable
    uint32_t pageOffset;   // first candidate shown; a multiple of 8

    // The letter key selected when the selection last jumped to the candidate row; shared by all
    // instances.
    static int32_t lastActiveCharIndex;

    // Starts with capitals on an empty text, else with small letters; latinOnly has no effect.
    FormTextboxZh(String* source, int maxLength, bool latinOnly, bool countBytes);

    void reloadCurrentPinYin();
    // The label of candidate-row slot 0..9: "<", the candidates of the page, ">".
    const char* getPinYinChar(uint8_t slot);
    bool moveSymbol(Move move) override;
    bool setChar() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

protected:
    void checkButtons() override;
    void nextMode() override;
    void enter() override;

private:
    int32_t lastIndex() const;
    void updatePinyinLabel();
    void clearPinyin();
    void pinyinChanged();
    bool addLetter();
    bool takeCandidate();
    bool candidateAt(uint32_t index, String* out) const;
    void toCandidates();
    void toLetters();
    bool pinyinBackspace();
    void printPinyinRows(DisplayAdapter* adapter, int top, int K, int H, Font_Enum font);
};
