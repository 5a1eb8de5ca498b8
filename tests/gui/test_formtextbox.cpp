// FormTextbox, the Latin text entry form, driven by keys through the form manager on the
// harness's virtual clock and checked on the drawn frame; leaving through the real FormYesNo.

#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "runtime/globals.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formtextbox {

using namespace textentry;

namespace {

bool isTop(const Form* form)
{
    return formVec.count > 0 && formVec.data[formVec.count - 1] == form;
}

struct Typing {
    const char* name;
    const char* source;
    int maxLength;
    bool latinOnly;
    bool countBytes;
    std::vector<uint32_t> keys;
    const char* text;  // the working copy afterwards
    int cursor;
    const char* modeLabel;
    int keyIndex;
    const char* selectedLabel;  // the selected key as drawn
    const char* keyTen;         // and key 10, the first of the second row
};

}  // namespace

TEST(FormTextbox, TypesByOverwritingAndDrawsWhatItHolds)
{
    const Typing cases[] = {
        {"an empty text opens on capitals", "", 10, false, false, {}, "", 0, "A/á/Á", 0, "A", "K"},
        {"the first character confirmed switches to small letters",
         "",
         10,
         false,
         false,
         {KEY_ENTER},
         "A",
         1,
         "a/A/á",
         0,
         "a",
         "k"},
        // The rotary at the end appends once, then rewrites that character; Enter writes it
        // again and steps behind it.
        {"overwrite typing",
         "",
         10,
         false,
         false,
         {KEY_UP, KEY_UP, KEY_ENTER, KEY_UP},
         "Cd",
         1,
         "a/A/á",
         3,
         "d",
         "k"},
        {"the rotary wraps from the first key to the last",
         "ab",
         10,
         false,
         false,
         {KEY_DOWN},
         "ab9",
         2,
         "a/A/á",
         39,
         "9",
         "k"},
        {"at the limit the rotary appends nothing",
         "abc",
         3,
         false,
         false,
         {KEY_UP},
         "abc",
         3,
         "a/A/á",
         1,
         "b",
         "k"},
        {"at the limit a character inside is still replaced",
         "abc",
         3,
         false,
         false,
         {KEY_1, KEY_UP},
         "abb",
         2,
         "a/A/á",
         1,
         "b",
         "k"},
        {"a text over the limit greys Ok, which does nothing",
         "abcdef",
         4,
         false,
         false,
         {KEY_5},
         "abcdef",
         6,
         "a/A/á",
         0,
         "a",
         "k"},
        // The first Backspace at the end only steps onto the last character.
        {"deleting down to the limit enables Ok",
         "abcdef",
         4,
         false,
         false,
         {KEY_4, KEY_4, KEY_4},
         "abcd",
         3,
         "a/A/á",
         0,
         "a",
         "k"},
        {"latinOnly: small letters", "", 10, true, false, {KEY_3}, "", 0, "a/A", 0, "a", "k"},
        {"latinOnly: back to capitals, never accented",
         "",
         10,
         true,
         false,
         {KEY_3, KEY_3},
         "",
         0,
         "A/a",
         0,
         "A",
         "K"},
        {"accented capitals", "", 10, false, false, {KEY_3, KEY_3, KEY_UP}, "Á", 0, "Á/a/A", 1, "Á", "Ě"},
        {"accented small letters after the first character",
         "",
         10,
         false,
         false,
         {KEY_3, KEY_3, KEY_ENTER},
         "À",
         1,
         "á/Á/a",
         0,
         "à",
         "ě"},
        // countBytes: "é" counts 2; the cursor still stops after the last character, so the next
        // key appends instead of replacing the last character.
        {"countBytes counts bytes, the cursor characters",
         "aé",
         5,
         false,
         true,
         {KEY_2, KEY_UP},
         "aéb",
         2,
         "a/A/á",
         1,
         "b",
         "k"},
        {"countBytes: an accented character fills the last two bytes",
         "a",
         3,
         false,
         true,
         {KEY_3, KEY_3, KEY_UP},
         "aá",
         1,
         "á/Á/a",
         1,
         "á",
         "ě"},
        {"Backspace at 0 on the only character",
         "x",
         10,
         false,
         false,
         {KEY_1, KEY_4},
         "",
         0,
         "a/A/á",
         0,
         "a",
         "k"},
        // A stored name longer than the limit opens whole: the counter stops at 0, Ok is greyed.
        {"a stored name over the limit: counter at 0, Ok greyed",
         "abcdef",
         4,
         false,
         false,
         {KEY_1},
         "abcdef",
         5,
         "a/A/á",
         0,
         "a",
         "k"},
        {"maxLength below 0: no counter, nothing appended, Ok greyed",
         "",
         -1,
         false,
         false,
         {KEY_UP, KEY_5},
         "",
         0,
         "A/á/Á",
         1,
         "B",
         "K"},
    };
    for (const Typing& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        String source(c.source);
        auto* form = new FormTextbox(&source, c.maxLength, c.latinOnly, c.countBytes);
        KeyScript script(h);
        for (uint32_t key : c.keys)
            script.key(key);
        h.run(form, script.ticks());
        ASSERT_TRUE(isTop(form)) << "the form closed";
        EXPECT_STREQ(form->editText.text, c.text);
        EXPECT_EQ(form->cursorPos, c.cursor);
        EXPECT_STREQ(form->modeLabel.text, c.modeLabel);
        EXPECT_EQ(form->keyIndex, c.keyIndex);
        EXPECT_STREQ(source.text, c.source);  // nothing written back while editing

        const QImage frame = h.frame();
        const Layout l = layoutOf(Kind::Latin);
        expectEditLine(frame, l, *form);
        expectKey(frame, l, c.keyIndex, c.selectedLabel, COLOR_FOCUS, COLOR_FOCUS_TEXT);
        expectKey(frame, l, 10, c.keyTen, COLOR_BAR, COLOR_BAR_TEXT);
        h.saveFrame(std::string("textbox_") + std::to_string(&c - cases));
    }
}

TEST(FormTextbox, AcceptsWithOkOrAfterConfirmingEsc)
{
    struct Case {
        const char* name;
        const char* source;
        int maxLength;
        std::vector<uint32_t> keys;  // the last one leaves
        uint32_t answer;             // the dialog's key; 0 = no dialog expected
        const char* written;         // the caller's String afterwards
        long result;
    };
    const Case cases[] = {
        {"Ok writes the text back", "", 10, {KEY_ENTER, KEY_5}, 0, "A", 1},
        {"Esc after rotary steps alone leaves without asking", "ab", 10, {KEY_UP, KEY_ESC}, 0, "ab", 0},
        {"Esc after Enter asks; Yes writes", "", 10, {KEY_ENTER, KEY_ESC}, KEY_5, "A", 1},
        {"Esc after Enter asks; No discards", "", 10, {KEY_ENTER, KEY_ESC}, KEY_1, "", 0},
        {"Esc after Backspace asks", "ab", 10, {KEY_4, KEY_4, KEY_ESC}, KEY_5, "a", 1},
        {"Esc over the limit leaves without asking", "abcdef", 4, {KEY_4, KEY_ESC}, 0, "abcdef", 0},
        {"Ok over the limit does nothing", "abcdef", 4, {KEY_5, KEY_ESC}, 0, "abcdef", 0},
        {"a name over the limit shortened, Ok writes it",
         "abcdef",
         4,
         {KEY_1, KEY_4, KEY_1, KEY_4, KEY_5},
         0,
         "abce",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        String source(c.source);
        auto* form = new FormTextbox(&source, c.maxLength, false, false);
        KeyScript script(h);
        for (uint32_t key : c.keys)
            script.key(key);
        script.key(c.answer ? c.answer : KEY_NONE);
        int dialogs = 0;
        h.onPause = [&] {
            auto* dialog
                = formVec.count ? dynamic_cast<FormYesNo*>(formVec.data[formVec.count - 1]) : nullptr;
            if (!dialog || dialogs++)
                return;
            EXPECT_STREQ(dialog->question->text, "Apply changes?");
            EXPECT_EQ(dialog->line1, nullptr);
            EXPECT_EQ(dialog->timeout, 0);
        };
        h.run(form, script.ticks() + 20);
        EXPECT_EQ(formVec.count, 0) << "the form is still open";
        EXPECT_EQ(dialogs > 0, c.answer != 0);
        EXPECT_STREQ(source.text, c.written);
        EXPECT_EQ(h.manager().returnValue, c.result);
    }
}

TEST(FormTextbox, ReportsNothingWrittenWhenTheCallersStringRefusesTheText)
{
    Harness h;
    String small(3);  // fixed: two bytes and the terminator
    small.assign("ab");
    auto* form = new FormTextbox(&small, 10, false, false);
    KeyScript(h).key(KEY_UP).key(KEY_5);
    h.run(form, 40);
    EXPECT_EQ(formVec.count, 0);
    EXPECT_STREQ(small.text, "ab");
    EXPECT_EQ(h.manager().returnValue, 0);
}

TEST(FormTextbox, CursorBlinksFromFullThroughFaintAndBack)
{
    Harness h;
    String source("ab");
    auto* form = new FormTextbox(&source, 10, false, false);
    std::vector<uint32_t> alphas;
    uint32_t last = form->cursorAlpha;
    const Layout l = layoutOf(Kind::Latin);
    // The end-of-text bar: 10 x 3 pixels after the text.
    const int barX = l.textX() + Font::getFontWidth(l.textFont, "ab", 2) + 1 + 5;
    const int barY = l.textY() + l.A + 3;
    uint32_t fullPixel = 0, faintPixel = 0;
    // A key at 2100 ms, while the second cycle fades, starts the cycle again at full.
    constexpr uint32_t KEY_AT = 2100;
    size_t keyAt = 0;  // index of the first alpha after the key
    h.onPause = [&] {
        if (form->cursorAlpha == last)
            return;
        last = form->cursorAlpha;
        if (h.now() > KEY_AT && !keyAt)
            keyAt = alphas.size();
        alphas.push_back(last);
        // A timer call asks for a redraw within its tick, so the frame shows this alpha.
        if (last == 255 && !fullPixel)
            fullPixel = h.pixel(barX, barY);
        if (last == 7 && !faintPixel)
            faintPixel = h.pixel(barX, barY);
    };
    h.press(KEY_1, KEY_AT, 40);
    h.run(form, 2600 / 20);
    const std::vector<uint32_t> cycle = {254, 253, 252, 251, 250, 249, 248, 247, 217, 187, 157, 127, 97,
                                         67,  37,  7,   37,  67,  97,  127, 157, 187, 217, 247, 255, 254};
    ASSERT_GE(alphas.size(), cycle.size());
    EXPECT_EQ(std::vector<uint32_t>(alphas.begin(), alphas.begin() + long(cycle.size())), cycle);
    EXPECT_EQ(fullPixel, roleRgb(COLOR_FOCUS));
    EXPECT_EQ(faintPixel,
              testgui::blend((GetColor(COLOR_FOCUS) & 0xFFFFFF) | (7u << 24), roleRgb(COLOR_BACKGROUND)));
    ASSERT_GT(keyAt, cycle.size());
    ASSERT_GT(alphas.size(), keyAt + 2);
    EXPECT_LT(alphas[keyAt - 1], 200u);
    // The key's tick may also run the timer: full, or one step below it.
    EXPECT_GE(alphas[keyAt], 254u);
    EXPECT_EQ(alphas[keyAt + 1], alphas[keyAt] - 1);
}

TEST(FormTextbox, AFullStringRefusesMoreYetLetsACharacterBeReplaced)
{
    const std::string full(String::MAX_LENGTH, 'a');
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
        int cursor;
        std::string text;
    };
    const std::string replaced = full.substr(0, 253) + "b";
    const Case cases[] = {
        {"the String takes no 255th byte", {KEY_UP}, 254, full},
        {"a character inside is replaced", {KEY_1, KEY_UP}, 253, replaced},
        // "á" needs one byte more than the "a" it would replace: the text stays whole.
        {"a wider character is refused whole", {KEY_1, KEY_3, KEY_3, KEY_UP}, 253, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        String source(full.c_str());
        ASSERT_EQ(source.length, 254);
        auto* form = new FormTextbox(&source, 300, false, true);
        KeyScript script(h);
        for (uint32_t key : c.keys)
            script.key(key);
        h.run(form, script.ticks());
        ASSERT_TRUE(isTop(form));
        EXPECT_EQ(form->cursorPos, c.cursor);
        EXPECT_EQ(std::string(form->editText.text), c.text);
    }
}

}  // namespace test_formtextbox
