// FormTextboxZh, the Chinese text entry form: spelling pinyin, paging the candidate row and
// taking a candidate, driven by keys through the form manager on the harness's virtual clock with
// Chinese active, and checked on the drawn frame.

#include "gui/formmanager.h"
#include "gui/formtextboxzh.h"
#include "runtime/globals.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace test_formtextboxzh {

using namespace textentry;

namespace {

constexpr int PINYIN_KEYS = 36;

// Key presses for the pinyin keyboard, keeping track of the selected key.
struct PinyinKeys {
    std::vector<uint32_t> keys;
    int at = 0;

    PinyinKeys& key(uint32_t code, int times = 1)
    {
        keys.insert(keys.end(), size_t(times), code);
        return *this;
    }
    // The selection moved by the form itself (soft keys 1 and 2, a taken candidate).
    PinyinKeys& now(int index)
    {
        at = index;
        return *this;
    }
    // The rotary the short way round to `index`.
    PinyinKeys& to(int index)
    {
        const int forward = (index - at + PINYIN_KEYS) % PINYIN_KEYS;
        if (forward <= PINYIN_KEYS / 2)
            key(KEY_UP, forward);
        else
            key(KEY_DOWN, PINYIN_KEYS - forward);
        at = index;
        return *this;
    }
    PinyinKeys& spell(const char* letters)
    {
        for (const char* p = letters; *p; ++p)
            to(*p - 'a').key(KEY_ENTER);
        return *this;
    }
};

const ZhIndexRow* rowOf(const char* syllable)
{
    for (const ZhIndexRow& row : ZH_index_full)
        if (!std::strcmp(row.syllable, syllable))
            return &row;
    return &ZH_index_empty;
}

// Candidate n of a row as a text; "" past its end.
std::string candidate(const char* syllable, int n)
{
    const char* p = String::utf8_at(rowOf(syllable)->candidates, n);
    if (!p)
        return "";
    return std::string(p, size_t(String::utf8_decode(p, nullptr) - p));
}

// The first row with exactly `n` candidates.
const char* syllableWith(int n)
{
    for (const ZhIndexRow& row : ZH_index_full)
        if (String::utf8_at(row.candidates, n - 1) && !String::utf8_at(row.candidates, n))
            return row.syllable;
    return "";
}

struct Case {
    const char* name;
    const char* source;
    int maxLength;
    bool countBytes;
    PinyinKeys keys;
    const char* text;
    int cursor;
    const char* pinyin;
    const char* syllable;  // of the row found
    uint32_t pageOffset;
    int keyIndex;
};

// Opens a form, plays the keys and checks what it holds and draws; the form stays open.
void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    Harness h;
    const ActiveLanguage chinese("zh");
    FormTextboxZh::lastActiveCharIndex = 0;
    String source(c.source);
    auto* form = new FormTextboxZh(&source, c.maxLength, false, c.countBytes);
    KeyScript script(h);
    for (uint32_t key : c.keys.keys)
        script.key(key);
    h.run(form, script.ticks());
    ASSERT_TRUE(formVec.count && formVec.data[formVec.count - 1] == form) << "the form closed";
    EXPECT_STREQ(form->editText.text, c.text);
    EXPECT_EQ(form->cursorPos, c.cursor);
    EXPECT_STREQ(form->pinyin.text, c.pinyin);
    EXPECT_STREQ(form->entry.syllable, c.syllable);
    EXPECT_EQ(form->pageOffset, c.pageOffset);
    EXPECT_EQ(form->keyIndex, c.keyIndex);

    const QImage frame = h.frame();
    const Layout l = layoutOf(Kind::Chinese);
    expectEditLine(frame, l, *form);
    ASSERT_EQ(form->mode, FormTextboxZh::MODE_PINYIN);
    expectSoftKeyText(frame, 0, "键盘");
    expectSoftKeyText(frame, 1, "选字");
    // The pinyin box starts at the label's top: the two margin rows above it are painted in the
    // box's colour before the label is compared.
    const std::string pinyinLabel = std::string("[ ") + c.pinyin + " ]";
    QImage boxed = frame.copy();
    for (int y = l.keyY(30) - 2; y < l.keyY(30); ++y)
        for (int x = l.keyX(33); x < l.keyX(37); ++x)
            boxed.setPixel(x, y, 0xFF000000u | roleRgb(COLOR_BAR));
    EXPECT_EQ(Harness::textMismatch(boxed, l.x0 + 3 * l.K + 34, l.keyY(30), pinyinLabel.c_str(), l.keyFont,
                                    GetColor(COLOR_TEXT), roleRgb(COLOR_BAR)),
              0);
    // The candidate row: "<", the page, ">"; drawn as keys of row 4.
    for (int slot = 0; slot < 10; ++slot) {
        const std::string label = slot == 0 ? "<"
            : slot == 9                     ? ">"
                                            : candidate(c.syllable, int(c.pageOffset) + slot - 1);
        const bool selected = c.keyIndex == FormTextboxZh::PAGE_BACK + slot;
        expectKey(frame, l, 40 + slot, label.c_str(), selected ? COLOR_FOCUS : COLOR_BAR,
                  selected ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    }
    if (c.keyIndex <= FormTextboxZh::LAST_LETTER) {
        const char label[2] = {char('a' + c.keyIndex), 0};
        expectKey(frame, l, c.keyIndex, label, COLOR_FOCUS, COLOR_FOCUS_TEXT);
    }
    h.saveFrame(std::string("textboxzh_") + c.name);
}

}  // namespace

TEST(FormTextboxZh, PagesTheCandidatesOfASyllable)
{
    const char* eight = syllableWith(8);
    ASSERT_STRNE(eight, "");
    const Case cases[] = {
        {"zhong_first_page", "", 20, false, PinyinKeys().key(KEY_3).spell("zhong"), "", 0, "zhong", "zhong",
         0, 6},
        {"forward_while_the_last_slot_is_full", "", 20, false,
         PinyinKeys().key(KEY_3).spell("zhong").to(35).key(KEY_ENTER, 3), "", 0, "zhong", "zhong", 16, 35},
        {"back_stops_at_the_first_page", "", 20, false,
         PinyinKeys().key(KEY_3).spell("zhong").to(35).key(KEY_ENTER, 2).to(26).key(KEY_ENTER, 3), "", 0,
         "zhong", "zhong", 0, 26},
        // A list of exactly eight reaches an empty page; its empty slots take nothing.
        {"eight_reach_an_empty_page", "", 20, false,
         PinyinKeys().key(KEY_3).spell(eight).to(35).key(KEY_ENTER).to(27).key(KEY_ENTER), "", 0, eight,
         eight, 8, 27},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(FormTextboxZh, SpellsAtMostSixLettersAndShowsNothingForNoSyllable)
{
    const Case cases[] = {
        {"seventh_letter_refused", "", 20, false, PinyinKeys().key(KEY_3).spell("chuangg"), "", 0, "chuang",
         "chuang", 0, 6},
        {"shuang", "", 20, false, PinyinKeys().key(KEY_3).spell("shuang"), "", 0, "shuang", "shuang", 0, 6},
        {"zhuang", "", 20, false, PinyinKeys().key(KEY_3).spell("zhuang"), "", 0, "zhuang", "zhuang", 0, 6},
        {"v_matches_nothing", "", 20, false, PinyinKeys().key(KEY_3).spell("v"), "", 0, "v", "", 0, 21},
        {"ia_matches_nothing", "", 20, false, PinyinKeys().key(KEY_3).spell("ia"), "", 0, "ia", "", 0, 0},
        // Paged, then a letter that matches no row: an empty row, the page kept; a match again
        // starts at the first page.
        {"no_match_keeps_the_page", "", 20, false,
         PinyinKeys().key(KEY_3).spell("zhong").to(35).key(KEY_ENTER).spell("x"), "", 0, "zhongx", "", 8, 23},
        {"a_match_again_starts_at_the_first_page", "", 20, false,
         PinyinKeys().key(KEY_3).spell("zhong").to(35).key(KEY_ENTER).spell("x").key(KEY_4), "", 0, "zhong",
         "zhong", 0, 23},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(FormTextboxZh, TakesACandidateWhereItFits)
{
    const std::string a0 = candidate("a", 0);
    const std::string ab = "ab" + a0, aa = "a" + a0;
    const Case cases[] = {
        {"fills_the_last_place", "ab", 3, false,
         PinyinKeys().key(KEY_3, 2).spell("a").key(KEY_2).now(27).key(KEY_ENTER), ab.c_str(), 3, "", "", 0,
         12},
        {"refused_when_full_the_pinyin_stays", "abc", 3, false,
         PinyinKeys().key(KEY_3, 2).spell("a").key(KEY_2).now(27).key(KEY_ENTER), "abc", 3, "a", "a", 0, 27},
        {"countBytes_three_bytes_fit", "ab", 5, true,
         PinyinKeys().key(KEY_3, 2).spell("a").key(KEY_2).now(27).key(KEY_ENTER), ab.c_str(), 3, "", "", 0,
         12},
        {"countBytes_two_bytes_left_refuse", "ab", 4, true,
         PinyinKeys().key(KEY_3, 2).spell("a").key(KEY_2).now(27).key(KEY_ENTER), "ab", 2, "a", "a", 0, 27},
        {"replaces_the_character_under_the_cursor", "ab", 3, false,
         PinyinKeys().key(KEY_1).key(KEY_3, 2).spell("a").key(KEY_2).now(27).key(KEY_ENTER), aa.c_str(), 2,
         "", "", 0, 12},
        {"backspace_takes_letters_then_text", "ab", 10, false,
         PinyinKeys().key(KEY_3, 2).spell("ba").key(KEY_4, 4), "a", 0, "", "", 0, 0},
    };
    for (const Case& c : cases)
        check(c);
}

// "yi" has more candidates than a String holds: they are read from the row itself, never from a
// copy that kept the previous syllable's list.
TEST(FormTextboxZh, TakesCandidatesOfListsLongerThanAString)
{
    ASSERT_GT(std::strlen(rowOf("yi")->candidates), size_t(String::MAX_LENGTH));
    const std::string yi90 = candidate("yi", 90);
    ASSERT_NE(yi90, "");
    const Case taken = {"yi_candidate_90",
                        "",
                        20,
                        false,
                        PinyinKeys()
                            .key(KEY_3)
                            .spell("a")
                            .key(KEY_4)
                            .spell("yi")
                            .key(KEY_2)
                            .now(27)
                            .to(35)
                            .key(KEY_ENTER, 11)
                            .to(29)
                            .key(KEY_ENTER),
                        yi90.c_str(),
                        1,
                        "",
                        "",
                        0,
                        12};
    check(taken);
    const Case paged = {"yi_last_page",
                        "",
                        20,
                        false,
                        PinyinKeys().key(KEY_3).spell("yi").key(KEY_2).now(27).to(35).key(KEY_ENTER, 14),
                        "",
                        0,
                        "yi",
                        "yi",
                        104,
                        35};
    check(paged);
}

TEST(FormTextboxZh, JumpsBetweenLettersAndCandidatesRememberingTheLetterForAllForms)
{
    Harness h;
    const ActiveLanguage chinese("zh");
    FormTextboxZh::lastActiveCharIndex = 0;
    String text;
    auto* first = new FormTextboxZh(&text, 10, false, false);
    // Pinyin mode, "k" (10), soft key 2 to the first candidate, soft key 1 back to "k".
    std::vector<int> seen;
    KeyScript(h).key(KEY_3).key(KEY_UP, 10).key(KEY_2).key(KEY_1).key(KEY_2);
    h.onPause = [&] {
        if (seen.empty() || seen.back() != first->keyIndex)
            seen.push_back(first->keyIndex);
    };
    h.run(first, 2200 / 20);
    EXPECT_EQ(seen.back(), FormTextboxZh::FIRST_CANDIDATE);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 10), seen.end());
    EXPECT_EQ(FormTextboxZh::lastActiveCharIndex, 10);
    // Menu makes the same jump, yet reports the key as not used.
    EXPECT_FALSE(first->buttonClicked(KEY_MENU, 1));
    EXPECT_EQ(first->keyIndex, 10);
    EXPECT_FALSE(first->buttonClicked(KEY_MENU, 1));
    EXPECT_EQ(first->keyIndex, FormTextboxZh::FIRST_CANDIDATE);
    h.onPause = nullptr;
    h.closeAll();

    // Another form returns to the letter the first one remembered.
    h.clearKeys();
    auto* second = new FormTextboxZh(&text, 10, false, false);
    KeyScript(h).key(KEY_3).key(KEY_DOWN, 9).key(KEY_1);  // 0 -> 27, the first candidate
    h.run(second, 1400 / 20);
    EXPECT_EQ(second->keyIndex, 10);
}

}  // namespace test_formtextboxzh
