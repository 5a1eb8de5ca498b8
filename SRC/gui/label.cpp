/*
 * Draws fixed and computed text and provides an empty filler. While its parent has the focus, a
 * Label shifts a text too long for its place, driven by a counter that advances once per print, or
 * through printLeftOut without one; both paths rely on the width and frame number stored by the
 * last print. LabelFormatted instead rebuilds its text at each print, evaluating the format's
 * fields with Expr. Enter on either kind of text gives the focus back.
 */
#include "gui/label.h"

#include "gui/display.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"

#include <algorithm>

namespace {

// Height a widget lays its text out in: the fixed height when set.
int layoutHeightOf(const FormComponent& c)
{
    return c.fixedHeight >= 0 ? c.fixedHeight : c.componentHeight();
}

}  // namespace

// --- Label ---------------------------------------------------------------------------------------

Label::Label(const char* text, bool rightAlign, short padding, Font_Enum font)
    : FormComponent(false, uint8_t(padding)), text(text), font(font),
      alignment(rightAlign ? ALIGN_RIGHT : ALIGN_LEFT), scrollCounter(0), shownWidth(0), printedFrame(0)
{
}

Label::~Label()
{
}

int16_t Label::componentWidth() const
{
    return int16_t(Font::getTextWidth(font, text.text) + 2 * padding);
}

int16_t Label::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void Label::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const int tw = Font::getTextWidth(font, text.text);

    int x = alignment == ALIGN_CENTRE ? (W - tw) / 2 : alignment == ALIGN_RIGHT ? W - padding - tw : padding;
    // Kept for describeShown and printLeftOut, which get no adapter to ask for the width.
    shownWidth = int16_t(W);
    printedFrame = framesDrawn;
    // Each call advances the scrolling by one frame, so a print must make exactly one.
    x -= countScrollFrame(W);

    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    const int y = (H - layoutHeightOf(*this)) / 2;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, text.text, font);
}

int Label::countScrollFrame(int width)
{
    // A text longer than its place scrolls while its whole row is selected: it stands still,
    // glides left a pixel per frame until its end shows, holds there and jumps back.
    if (!parent || !parent->hasFocus()) {
        scrollCounter = 0;
        return 0;
    }
    // Only the padding before the text counts: a text of 200 with padding 5 in a width of 180
    // overflows by 210 - 5 - 180 = 25, which brings a left-aligned text's end to the right edge.
    const int overflow = std::max(0, componentWidth() - padding - width);
    // With an overflow of 25 the text rests up to count 25, glides until count 50 and stays there
    // up to 75; the next call finds 75 - 25 > 49 and starts over. A text that fits runs the same
    // counter without moving.
    if (scrollCounter - overflow > SCROLL_HOLD) {
        scrollCounter = 0;
        return 0;
    }
    ++scrollCounter;
    return std::min(std::max(scrollCounter - SCROLL_DELAY, 0), overflow);
}

void Label::describeShown(ShownState& state)
{
    // The same overflow test as in countScrollFrame, against the width of the last print.
    if (parent && parent->hasFocus() && componentWidth() - padding > shownWidth) {
        state.addUnknown();
        return;
    }
    describeComponent(state);
    state.addText(text.text);
    state.add(font);
    state.add(alignment);
}

void Label::printLeftOut()
{
    // Only a label the last redraw printed (not one scrolled out of sight) counts on.
    if (printedFrame == framesDrawn)
        countScrollFrame(shownWidth);
}

bool Label::buttonClicked(ButtonCode code, int repeat)
{
    const bool used = FormComponent::buttonClicked(code, repeat);
    if (used || code != KEY_ENTER)
        return used;
    returnFocus();
    return true;
}

// --- LabelFormatted ------------------------------------------------------------------------------

LabelFormatted::LabelFormatted(const String& format, bool rightAlign, short padding, Font_Enum font)
    : FormComponent(false, uint8_t(padding)), format(format), expressionCallback(nullptr),
      expressionContext(nullptr), font(font), flags(rightAlign ? FLAG_RIGHT : 0)
{
}

LabelFormatted::~LabelFormatted()
{
}

int16_t LabelFormatted::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

String LabelFormatted::expand() const
{
    String out;
    const char* p = format.text;
    while (*p) {
        if (*p != '{') {
            out.append(*p++);
            continue;
        }
        // A field: its expression runs to the next '}'; without one the field is dropped.
        const char* start = ++p;
        while (*p && *p != '}')
            ++p;
        if (!*p)
            break;
        String expression;
        for (const char* q = start; q < p; ++q)
            expression.append(*q);
        ++p;

        Expr expr(expressionCallback, expressionContext);
        const int value = expr.parseString(&expression);  // errors show the value as it came

        // Digits and an x right behind the brace belong to the field and are not printed as text.
        // Each digit replaces the one before, so "{a}12" gives 2.
        uint8_t digits = 0;
        while (*p >= '0' && *p <= '9')
            digits = uint8_t(*p++ - '0');
        if (*p == 'x' || *p == 'X') {
            // Two digits keep the low 8 bits, so -1 becomes 0xFF. Eight digits need no mask, and
            // shifting by 32 would be undefined; 0 leaves the value whole.
            uint32_t v = uint32_t(value);
            if (digits != 0 && digits < 8)
                v &= (1u << (4 * digits)) - 1;
            out.hex2string(v, digits, true);
            ++p;
        } else {
            out.int2string(value, digits, 0, '.', false);
        }
    }
    return out;
}

void LabelFormatted::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const String text = expand();
    const int tw = Font::getTextWidth(font, text.text);
    const int visible = adapter->getClipWidth();
    const int x = (flags & FLAG_RIGHT) ? visible - padding - tw
        : (flags & FLAG_CENTRE)        ? (visible - tw) / 2
                                       : padding;
    // Centred in the label's own height, not the adapter's: a fixed height of 30 and a font height
    // of 20 give 5.
    const int y = (layoutHeightOf(*this) - Font::getFontHeight(font)) / 2;

    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, text.text, font);
}

bool LabelFormatted::buttonClicked(ButtonCode code, int)
{
    if (code != KEY_ENTER)
        return false;
    returnFocus();
    return true;
}

// --- Spacer --------------------------------------------------------------------------------------

Spacer::Spacer(short width, short height) : FormComponent(false, 0)
{
    // The size is held in the fixed fields, as componentWidth and componentHeight report 0.
    fixedWidth = width;
    fixedHeight = height;
    focusFlags |= FOCUS_STRETCH;
}

Spacer::~Spacer()
{
}

void Spacer::describeShown(ShownState& state)
{
    describeComponent(state);
}

int16_t Spacer::componentWidth() const
{
    return 0;
}

int16_t Spacer::componentHeight() const
{
    return 0;
}
