// FormTextboxJp, the Japanese text entry form: kana keyboards with the placeholder key, the
// voicing marks and the byte limit, driven by keys through the form manager on the harness's
// virtual clock with Japanese active, and checked on the drawn frame.

#include "gui/formmanager.h"
#include "gui/formtextboxjp.h"
#include "runtime/globals.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formtextboxjp {

using namespace textentry;

namespace {

// The fields down to keys set a run up; those from text on are what the form must hold and draw
// afterwards.
struct Case {
    const char* name;
    const char* source;
    // Counted in characters, or in bytes when countBytes is set, where a kana takes three.
    int maxLength;
    bool countBytes;
    int startKey;  // the key selected before the keys are played (-1: as the form opens)
    std::vector<uint32_t> keys;
    const char* text;
    // Counted in characters whatever countBytes says: "ああ" is six bytes long and puts the cursor
    // at 2.
    int cursor;
    int keyIndex;
    const char* modeLabel;
    const char* selectedLabel;  // as drawn
    const char* keyTen;         // key 10 as drawn
};

}  // namespace

// A rotary step moves the selection and writes the new key's character at the cursor, which stays
// in front of it. From key 47 two steps write ー (48) and then ぁ (50) over it, since 49 is passed
// over. The marks are the exception: the rotary crosses 38 and 39 without writing, and Enter
// applies them to the character at the cursor. That is why those rows first press KEY_1, which
// steps back from the end.
TEST(FormTextboxJp, TypesKanaAndAppliesMarksOnlyWithEnter)
{
    // KEY_3 goes round hiragana, katakana, capitals and small letters, so four presses return to
    // the start. The Latin keyboards end at key 39; a higher selection such as 58 is cut to 39 on
    // the way, while 39 itself survives the round.
    const Case cases[] = {
        {"opens on hiragana with あ selected whatever the text",
         "ABC",
         10,
         false,
         -1,
         {},
         "ABC",
         3,
         0,
         "あ/ア/A",
         "あ",
         "さ"},
        {"the rotary passes over the placeholder going on",
         "",
         10,
         false,
         47,
         {KEY_UP, KEY_UP},
         "ぁ",
         0,
         50,
         "あ/ア/A",
         "ぁ",
         "さ"},
        {"and going back", "", 10, false, 50, {KEY_DOWN}, "ー", 0, 48, "あ/ア/A", "ー", "さ"},
        {"from っ the next key is あ", "", 10, false, 58, {KEY_UP}, "あ", 0, 0, "あ/ア/A", "あ", "さ"},
        {"from あ the previous key is っ", "", 10, false, -1, {KEY_DOWN}, "っ", 0, 58, "あ/ア/A", "っ", "さ"},
        {"from the Latin keyboard key 39 stays ゜ on hiragana",
         "",
         10,
         false,
         39,
         {KEY_3, KEY_3, KEY_3, KEY_3},
         "",
         0,
         39,
         "あ/ア/A",
         "゜",
         "さ"},
        {"from katakana key 58 is cut to 39 on the capitals",
         "",
         10,
         false,
         58,
         {KEY_3, KEY_3},
         "",
         0,
         39,
         "A/a/あ",
         "9",
         "K"},
        {"か with ゛ and Enter becomes が, the cursor behind it",
         "か",
         10,
         false,
         38,
         {KEY_1, KEY_ENTER},
         "が",
         1,
         38,
         "あ/ア/A",
         "゛",
         "さ"},
        {"on あ the mark does nothing and the cursor stays",
         "あ",
         10,
         false,
         38,
         {KEY_1, KEY_ENTER},
         "あ",
         0,
         38,
         "あ/ア/A",
         "゛",
         "さ"},
        {"゜ on ば gives ぱ", "ば", 10, false, 39, {KEY_1, KEY_ENTER}, "ぱ", 1, 39, "あ/ア/A", "゜", "さ"},
        {"゛ on ぱ gives ば", "ぱ", 10, false, 38, {KEY_1, KEY_ENTER}, "ば", 1, 38, "あ/ア/A", "゛", "さ"},
        {"katakana take their marks",
         "ハ",
         10,
         false,
         39,
         {KEY_3, KEY_1, KEY_ENTER},
         "パ",
         1,
         39,
         "ア/A/a",
         "゜",
         "サ"},
        {"at the end the marks neither append nor advance",
         "か",
         10,
         false,
         38,
         {KEY_ENTER, KEY_UP, KEY_ENTER},
         "か",
         1,
         39,
         "あ/ア/A",
         "゜",
         "さ"},
        {"the rotary passes the marks without touching the text",
         "か",
         10,
         false,
         37,
         {KEY_1, KEY_UP, KEY_UP, KEY_UP},
         "ら",
         0,
         40,
         "あ/ア/A",
         "ら",
         "さ"},
        // 6 bytes + 3 is not below 8.
        {"countBytes, 8 bytes: two kana are taken, a third is refused",
         "",
         8,
         true,
         -1,
         {KEY_ENTER, KEY_ENTER, KEY_ENTER},
         "ああ",
         2,
         0,
         "あ/ア/A",
         "あ",
         "さ"},
        {"countBytes: nine bytes over eight grey Ok",
         "あああ",
         8,
         true,
         -1,
         {},
         "あああ",
         3,
         0,
         "あ/ア/A",
         "あ",
         "さ"},
        {"capitals stay capitals after the first character",
         "",
         10,
         false,
         -1,
         {KEY_3, KEY_3, KEY_ENTER},
         "A",
         1,
         0,
         "A/a/あ",
         "A",
         "K"},
        {"small Latin letters",
         "",
         10,
         false,
         -1,
         {KEY_3, KEY_3, KEY_3, KEY_UP},
         "b",
         0,
         1,
         "a/あ/ア",
         "b",
         "k"},
        {"maxLength below 0 takes nothing",
         "",
         -1,
         false,
         -1,
         {KEY_ENTER, KEY_UP},
         "",
         0,
         1,
         "あ/ア/A",
         "い",
         "さ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Needs a name: a temporary would end at the semicolon. Declared ahead of the form, it is
        // in place when the form opens and lasts until the frame has been checked.
        const ActiveLanguage japanese("jp");
        String source(c.source);
        auto* form = new FormTextboxJp(&source, c.maxLength, false, c.countBytes);
        EXPECT_EQ(form->mode, FormTextboxJp::MODE_HIRAGANA);
        // Sets the selection directly, since reaching key 38 by rotary would write characters into
        // the text on the way.
        if (c.startKey >= 0)
            form->keyIndex = c.startKey;
        KeyScript script(h);
        for (uint32_t key : c.keys)
            script.key(key);
        // The ticks are read only after all keys are queued, so the run is long enough to play
        // every one.
        h.run(form, script.ticks());
        // Has to stop the test, because everything below reads through form. The count is tested
        // first, as an empty list has no last entry.
        ASSERT_TRUE(formVec.count && formVec.data[formVec.count - 1] == form) << "the form closed";
        EXPECT_STREQ(form->editText.text, c.text);
        EXPECT_EQ(form->cursorPos, c.cursor);
        EXPECT_EQ(form->keyIndex, c.keyIndex);
        EXPECT_STREQ(form->modeLabel.text, c.modeLabel);

        const QImage frame = h.frame();
        const Layout l = layoutOf(Kind::Japanese);
        expectEditLine(frame, l, *form);
        // The selected key is expected in the focus colours and key 10 in the plain ones. No row
        // may therefore end with key 10 selected, or the two checks would contradict each other.
        expectKey(frame, l, c.keyIndex, c.selectedLabel, COLOR_FOCUS, COLOR_FOCUS_TEXT);
        expectKey(frame, l, 10, c.keyTen, COLOR_BAR, COLOR_TEXT);
        // Relies on both kana modes being numbered below MODE_CAPITAL.
        if (form->mode < FormTextboxJp::MODE_CAPITAL) {
            // Neither the placeholder nor a cell after っ is drawn.
            for (int empty : {KANA_PLACEHOLDER, CjkData::KANA_KEY_COUNT})
                EXPECT_EQ(frame.pixel(l.keyX(empty) + l.K / 2, l.keyY(empty) + l.H / 2) & 0xFFFFFF,
                          roleRgb(COLOR_BACKGROUND))
                    << "cell " << empty;
        }
        // The pointer difference gives the row number and works only because c is a reference into
        // cases, not a copy.
        h.saveFrame(std::string("textboxjp_") + std::to_string(&c - cases));
    }
}

// Covers the three ways out: Ok, Esc without a question and Esc with one.
TEST(FormTextboxJp, LeavesAsTheLatinFormDoes)
{
    struct Step {
        const char* name;
        std::vector<uint32_t> keys;
        const char* written;
        long result;
    };
    // KEY_UP moves from あ to い and already puts it in the working copy, yet Esc then drops it
    // unasked; only Enter makes the form ask. In the last row KEY_5 answers the dialog with Yes.
    // Without a dialog Esc would have left the target empty, so the written い also shows that the
    // question came.
    const Step steps[] = {
        {"Ok", {KEY_UP, KEY_ENTER, KEY_5}, "い", 1},
        {"Esc after rotary steps alone", {KEY_UP, KEY_ESC}, "", 0},
        {"Esc after Enter, confirmed", {KEY_UP, KEY_ENTER, KEY_ESC, KEY_5}, "い", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Harness h;
        const ActiveLanguage japanese("jp");
        String target;
        KeyScript script(h);
        for (uint32_t key : s.keys)
            script.key(key);
        // The extra 20 ticks leave time after the last key for the form, and the dialog if there
        // is one, to close. The form is not kept in a variable, as nothing may be read from it
        // once it has closed.
        h.run(new FormTextboxJp(&target, 10, false, false), script.ticks() + 20);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_STREQ(target.text, s.written);
        // The result is 1 when the text was written to the caller's String and 0 when it was left
        // alone.
        EXPECT_EQ(h.manager().returnValue, s.result);
    }
}

}  // namespace test_formtextboxjp
