#pragma once

// Shared by the text entry form tests: key scripts for the harness, an active language, and the
// screen positions of the edit line, the keys and the soft keys, from which the drawn frame is
// checked.

#include "formharness.h"
#include "gui/font.h"
#include "gui/formtextboxbase.h"
#include "gui/theme.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

namespace textentry {

using formharness::Harness;

using testgui::roleRgb;

// Makes "jp" or "zh" the active language while it lives; made after the harness, whose reset
// clears the language.
class ActiveLanguage {
public:
    explicit ActiveLanguage(const char* code)
    {
        LanguageCode c;
        std::strcpy(c.code, code);
        locale.codes.append(c);
        config.languageIndex = int16_t(locale.getIndexByCode(code));
    }
    ~ActiveLanguage()
    {
        locale.codes.removeLast();
        config.languageIndex = -1;
    }
    ActiveLanguage(const ActiveLanguage&) = delete;
    ActiveLanguage& operator=(const ActiveLanguage&) = delete;
};

// Keys one after the other, 60 ms apart and each held 40 ms (two ticks, then one without a key),
// from 100 ms after now on.
class KeyScript {
public:
    explicit KeyScript(Harness& harness) : h(harness), start(harness.now()), at(start + 100) {}
    KeyScript& key(uint32_t code, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            h.press(code, at, 40);
            at += 60;
        }
        return *this;
    }
    // Ticks that play the script and leave 200 ms for the last key to settle.
    int ticks() const { return int((at - start + 200) / Harness::TICK_MS); }

private:
    Harness& h;
    uint32_t start;
    uint32_t at;
};

enum class Kind { Latin, Japanese, Chinese };

// Where the forms draw, as their layout rules place things below the harness's 40-pixel header.
struct Layout {
    Font_Enum textFont;     // edit line
    Font_Enum counterFont;  // the counter
    Font_Enum keyFont;      // key labels
    int gap;                // between keys
    int W = 460;            // client width
    int x0 = 10;
    int y0 = 0;  // client top
    int F = 0;   // text line height
    int A = 0;   // its ascender
    int K = 0;   // key width
    int H = 0;   // key height

    int keyX(int index) const { return x0 + (index % 10) * (K + gap); }
    int keyY(int index) const { return y0 + 2 * F + 10 + (index / 10) * (H + gap); }
    int textX() const { return x0 + 20; }
    int textY() const { return y0 + (2 * F - A) / 2; }
};

inline Layout layoutOf(Kind kind)
{
    Layout l{Font::getFont(1), Font::getFont(1), Font::getFont(1), kind == Kind::Japanese ? 6 : 8};
    if (kind == Kind::Latin) {
        l.textFont = Font::getFont(2);
        l.keyFont = Font::getFont(2);
    }
    l.y0 = 40 + 10 + Font::getFontHeight(Font::getFont(2)) + 25;  // header, border, title
    l.F = Font::getFontHeight(l.textFont);
    l.A = Font::getFontAscend(l.textFont);
    l.K = (l.W - (kind == Kind::Japanese ? 54 : 72)) / 10;
    l.H = 4 * Font::getFontHeight(l.keyFont) / 3;
    return l;
}

inline int labelWidth(Font_Enum font, const char* text)
{
    return Font::getFontWidth(font, text, 255);
}

// The key at `index` (the candidate row of the Chinese form is row 4: index 40 + slot): filled in
// `fill`, its label drawn in `labelRole`.
inline void expectKey(const QImage& frame, const Layout& l, int index, const char* label, ColorRole fill,
                      ColorRole labelRole)
{
    SCOPED_TRACE("key " + std::to_string(index) + " \"" + label + "\"");
    const int x = l.keyX(index), y = l.keyY(index);
    EXPECT_EQ(frame.pixel(x + 2, y + l.H / 2) & 0xFFFFFF, roleRgb(fill));
    if (*label) {
        const int lx = x + (l.K - labelWidth(l.keyFont, label)) / 2;
        const int ly = y + (l.H - Font::getFontHeight(l.keyFont)) / 2;
        EXPECT_EQ(Harness::textMismatch(frame, lx, ly, label, l.keyFont, GetColor(labelRole), roleRgb(fill)),
                  0);
    }
}

// Soft key slot `i` (0..4): its background colour.
inline uint32_t softKeyBackground(const QImage& frame, int i)
{
    const int slot = (460 - 20) / 5;
    return frame.pixel(10 + i * (slot + 5) + 4, 40 + 440 - 45 + 20) & 0xFFFFFF;
}

// Soft key slot `i` shows `text` in a highlighted (active) slot. A label wider than its slot
// spills over the gaps and is not compared.
inline void expectSoftKeyText(const QImage& frame, int i, const char* text)
{
    SCOPED_TRACE(std::string("soft key ") + std::to_string(i + 1) + " \"" + text + "\"");
    const int slot = (460 - 20) / 5;
    const Font_Enum font = Font::getFont(2);
    if (labelWidth(font, text) + 4 > slot)
        return;
    const int x = 10 + i * (slot + 5) + (460 - 20) / 10 - labelWidth(font, text) / 2;
    const int y = 40 + 440 - 45 + (40 - Font::getFontHeight(font)) / 2;
    EXPECT_EQ(
        Harness::textMismatch(frame, x, y, text, font, GetColor(COLOR_KEY_ALT_TEXT), roleRgb(COLOR_KEY_ALT)),
        0);
}

// The edit line as the form's state says: the text (above the cursor bar), the counter or its
// absence, and "Ok" greyed while the text is too long.
inline void expectEditLine(const QImage& frame, const Layout& l, const FormTextboxBase& form)
{
    if (form.editText.length) {
        EXPECT_EQ(Harness::textMismatch(frame, l.textX(), l.textY(), form.editText.text, l.textFont,
                                        GetColor(COLOR_TEXT), roleRgb(COLOR_BACKGROUND), l.A + 2),
                  0)
            << "edit line \"" << form.editText.text << "\"";
    }
    const int F1 = Font::getFontHeight(l.counterFont);
    const int counterY = l.y0 + (2 * l.F - F1) / 2;
    if (form.maxLength >= 0) {
        String counter;
        counter.int2string(std::max(0, form.maxLength - form.length()), 0, 2, '.', false);
        const int Wc = labelWidth(l.counterFont, counter.text);
        EXPECT_EQ(Harness::textMismatch(frame, l.x0 + l.W - Wc - 20, counterY, counter.text, l.counterFont,
                                        GetColor(COLOR_FOCUS_TEXT), roleRgb(COLOR_FOCUS)),
                  0)
            << "counter \"" << counter.text << "\"";
    } else {
        // No counter box: the right end of the line is the inner box.
        EXPECT_EQ(frame.pixel(l.x0 + l.W - 18, counterY) & 0xFFFFFF, roleRgb(COLOR_BACKGROUND));
    }
    const bool greyed = form.length() > form.maxLength;
    EXPECT_EQ(softKeyBackground(frame, 4), roleRgb(greyed ? COLOR_PANEL : COLOR_KEY_ALT))
        << "Ok greyed " << greyed;
    EXPECT_EQ(form.softButtons[4].type, greyed ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT);
    expectSoftKeyText(frame, 2, form.modeLabel.text);
}

}  // namespace textentry
