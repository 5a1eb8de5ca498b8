#pragma once

// The text entry dialog while Japanese is the active language: hiragana, katakana and Latin
// keyboards. The voicing marks ゛ (dakuten) and ゜ (handakuten) are keys of the kana keyboards:
// with the cursor moved onto a character and a mark key selected, Enter applies the mark to that
// character (か -> が, は -> ぱ, ぱ -> ば). The rotary passes over them without changing the text.
// The edit line and the rules for accepting and leaving are FormTextboxBase's.

#include "gui/formtextbox_cjkdata.h"
#include "gui/formtextboxbase.h"

#include <cstdint>

constexpr int KANA_SKIP_COUNT = 1;
constexpr int32_t KANA_PLACEHOLDER = 49;  // the "X" key: never drawn, the rotary skips it

// The script tables, built from the generated data by this form's static initialiser.
extern String HiraganaChars[CjkData::KANA_KEY_COUNT];
extern String KatakanaChars[CjkData::KANA_KEY_COUNT];
extern String HiraganaDakutenStr[CjkData::DAKUTEN_COUNT];
extern String HiraganaDakutenRepl[CjkData::DAKUTEN_COUNT];
extern String HiraganaHandakutenStr[CjkData::HANDAKUTEN_COUNT];
extern String HiraganaHandakutenRepl[CjkData::HANDAKUTEN_COUNT];
extern String KatakanaDakutenStr[CjkData::DAKUTEN_COUNT];
extern String KatakanaDakutenRepl[CjkData::DAKUTEN_COUNT];
extern String KatakanaHandakutenStr[CjkData::HANDAKUTEN_COUNT];
extern String KatakanaHandakutenRepl[CjkData::HANDAKUTEN_COUNT];
extern int32_t HiraganaSkips[KANA_SKIP_COUNT];
extern int32_t KatakanaSkips[KANA_SKIP_COUNT];

class FormTextboxJp : public FormTextboxBase {
public:
    enum Mode : uint8_t {
        MODE_HIRAGANA = 0,
        MODE_KATAKANA = 1,
        MODE_CAPITAL = 2,
        MODE_SMALL = 3,
    };

    // The tables of the active script (set by updateJapLangData in a kana mode).
    String* chars;
    String* dakutenFrom;
    String* dakutenTo;
    String* handakutenFrom;
    String* handakutenTo;
    int32_t* skips;
    int32_t lastKey;
    int32_t dakutenKey;
    int32_t handakutenKey;
    int32_t skipCount;
    int32_t dakutenCount;
    int32_t handakutenCount;

    // Always starts on the hiragana keyboard with あ selected; latinOnly has no effect here.
    FormTextboxJp(String* source, int maxLength, bool latinOnly, bool countBytes);

    void updateJapLangData();
    bool moveSymbol(Move move) override;
    // confirm: Enter (applies a mark); false for the rotary.
    bool setChar(bool confirm);
    bool setChar() override { return setChar(false); }
    void printForm(DisplayAdapter* adapter) override;

protected:
    void checkButtons() override;
    void nextMode() override;
    void enter() override;

private:
    bool kanaMode() const { return mode < MODE_CAPITAL; }
    bool setKana(bool confirm);
    bool applyMark(const String* from, const String* to, int count);
};
