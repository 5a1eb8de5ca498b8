/*
 * A number field that is edited with the keys and shown as text, as a bar or as both. It keeps two
 * numbers: value is what is shown and stepped, reference is what was last committed. Enter starts
 * editing, Up and Down move value within min and max, and a short Enter copies it to reference on
 * release, while Esc copies reference back. Changes of value made by stepping, resetting or Esc
 * are reported through notifyChange, so listeners also see uncommitted values.
 */
#include "gui/intbox32.h"

#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

#include <algorithm>
#include <cstdint>

namespace {

// n / d rounded to the nearest integer, halves away from zero.
int64_t roundedDivide(int64_t n, int64_t d)
{
    // Adds half the divisor in the direction of the quotient's sign before truncating: 7 / 2
    // becomes 8 / 2 = 4, and -7 / 2 becomes -8 / 2 = -4. d must not be 0.
    return ((n < 0) != (d < 0) ? n - d / 2 : n + d / 2) / d;
}

}  // namespace

// The starting value also becomes the reference and the default, and is not clamped. The suffix is
// borrowed, since FLAG_OWNS_SUFFIX is not set, so it must outlive its use here.
Intbox32::Intbox32(int min, int max, int value, int step, unsigned char minWidth, String* suffix,
                   Font_Enum font)
    : FormComponent(true, 5), value(value), reference(value), min(min), max(max), step(step),
      defaultValue(value), minWidth(minWidth), font(font), flags(FLAG_TEXT), multiplier(0), suffix(suffix)
{
}

Intbox32::~Intbox32()
{
    releaseSuffix();
}

// Deletes the suffix only if it is owned, and clears the flag so that a borrowed one set next is
// not deleted later.
void Intbox32::releaseSuffix()
{
    if (flags & FLAG_OWNS_SUFFIX)
        delete suffix;
    suffix = nullptr;
    flags &= uint16_t(~FLAG_OWNS_SUFFIX);
}

void Intbox32::setToAppend(String* s)
{
    releaseSuffix();
    suffix = s;
}

void Intbox32::setToAppend(const char* s)
{
    // Copied before the old suffix is released, because s may point into its text. A null s leaves
    // the field without a suffix.
    String* copy = s ? new String(s) : nullptr;
    releaseSuffix();
    suffix = copy;
    flags |= FLAG_OWNS_SUFFIX;
}

// Clamps v, except when FLAG_UNCLAMPED_REFERENCE is set and the reference is written too; then v
// is stored as it is. Without setReference the reference stays, so Esc can still go back. Only a
// real change of value is notified.
void Intbox32::setValue(int v, bool setReference)
{
    const int32_t before = value;
    if ((flags & FLAG_UNCLAMPED_REFERENCE) && setReference) {
        value = reference = v;
    } else {
        if (v > max)
            v = max;
        if (v < min)
            v = min;
        value = v;
        if (setReference)
            reference = value;
    }
    if (value != before)
        notifyChange();
}

// Returns the text, with "Off" standing for both number and suffix at zero if the flag asks for
// it. textWidth is the width of this text, reservedWidth the room kept for it, which is never
// smaller.
String Intbox32::getTextFormatted(int& textWidth, int& reservedWidth) const
{
    String text;
    const bool off = (flags & FLAG_ZERO_IS_OFF) != 0;
    if (off && value == 0) {
        text.assign(*Locale::get(MSG_OFF));
    } else {
        text.int2string(value, decimals(), minWidth, '.', false);
        if (suffix)
            text.append(*suffix);
    }
    textWidth = Font::getTextWidth(font, text.text);

    // The field keeps its width while the value changes: room for minWidth digits and the
    // suffix, or for "Off".
    int layout
        = Font::getFontWidth(font, '0') * minWidth + (suffix ? Font::getTextWidth(font, suffix->text) : 0);
    if (off)
        layout = std::max(layout, Font::getTextWidth(font, Locale::get(MSG_OFF)->text));
    reservedWidth = std::max(textWidth, layout);
    return text;
}

int Intbox32::arrowWidth() const
{
    return (flags & FLAG_TEXT) && !(flags & FLAG_NO_ARROW) ? Images::ListIcon.width + ARROW_SPACE : 0;
}

int16_t Intbox32::componentWidth() const
{
    int textWidth = 0;
    int reserved = 0;
    getTextFormatted(textWidth, reserved);
    return int16_t(reserved + 2 * padding + arrowWidth());
}

int16_t Intbox32::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

int32_t Intbox32::scaledStep() const
{
    static const int32_t powers[4] = {1, 10, 100, 1000};
    // Multiplied in 64 bits, as step * 1000 may not fit in 32. The mask keeps the index within the
    // four powers; step 5 with multiplier 2 gives 500.
    return saturate32(int64_t(step) * powers[multiplier & 3]);
}

// The base class sees the key first. Committing takes two events: Enter while editing sets
// FLAG_PENDING_RELEASE, and the release then stores the value. The Enter that starts editing does
// not set the flag, so its own release commits nothing.
bool Intbox32::buttonClicked(ButtonCode code, int repeat)
{
    if (FormComponent::buttonClicked(code, repeat))
        return true;

    if (code == KEY_RELEASED) {
        if (!(flags & FLAG_PENDING_RELEASE))
            return false;
        // The short Enter commits on its release.
        focusFlags &= uint8_t(~FOCUS_EDITING);
        flags &= uint16_t(~FLAG_PENDING_RELEASE);
        reference = value;
        multiplier = 0;
        return true;
    }

    if (code == KEY_ENTER) {
        if (!isEditing()) {
            if (setFocus())
                focusFlags |= FOCUS_EDITING;
            value = reference;
        } else if (!(flags & FLAG_PENDING_RELEASE)) {
            flags |= FLAG_PENDING_RELEASE;
        } else {
            // Enter repeats while held: back to the default, and the key stays quiet until released.
            flags &= uint16_t(~FLAG_PENDING_RELEASE);
            // The reference is left alone, so the default is still uncommitted: editing goes on,
            // and Esc restores the earlier value.
            setValue(defaultValue, false);
            FormManager::instance()->ignoreHeldKey = 1;
        }
        return true;
    }

    // Another key between Enter and its release cancels the commit.
    flags &= uint16_t(~FLAG_PENDING_RELEASE);
    if (!isEditing())
        return false;

    switch (code) {
    case KEY_MENU: {
        // Steps through 1, 10, 100 and 1000 and back to 1; the message shows the resulting step in
        // the field's own decimals.
        multiplier = uint8_t((multiplier + 1) % 4);
        String message("x");
        message.int2string(scaledStep(), decimals(), 0, '.', false);
        Form::setStatusMessage(&message, 1);
        return true;
    }
    case KEY_UP:
        // Added in 64 bits so that a value near the int limit cannot wrap round before setValue
        // clamps it.
        setValue(saturate32(int64_t(value) + scaledStep()), false);
        return true;
    case KEY_DOWN:
        setValue(saturate32(int64_t(value) - scaledStep()), false);
        return true;
    case KEY_ESC:
        focusFlags &= uint8_t(~FOCUS_EDITING);
        multiplier = 0;
        // Assigned directly rather than through setValue, which would clamp a reference that lies
        // outside min and max.
        if (value != reference) {
            value = reference;
            notifyChange();
        }
        return true;
    default:
        return false;
    }
}

void Intbox32::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const uint32_t colour = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    const bool editing = isEditing();
    const bool bar = (flags & FLAG_BAR) != 0;

    int barWidth = W;
    if (flags & FLAG_TEXT) {
        int textWidth = 0;
        int reserved = 0;
        const String text = getTextFormatted(textWidth, reserved);
        // The text field sits at the right and the bar gets the rest. With W 200, reserved 50,
        // padding 4 and an arrow width of 19, x0 is 200 - 50 - 8 - 19 = 123.
        const int x0 = W - reserved - 2 * padding - arrowWidth();
        barWidth = x0;
        const int fontHeight = Font::getFontHeight(font);

        if (editing) {
            Current_Color = GetColor(COLOR_EDIT);
            if (bar)
                adapter->filledRoundedRectangle(o.x + x0, o.y, W - x0, H, EDIT_RADIUS);
            else
                adapter->filledRoundedRectangle(o.x, o.y, W, H, EDIT_RADIUS);
        }
        if (!(flags & FLAG_NO_ARROW)) {
            const Image& icon = Images::ListIcon;
            Current_Color = colour;
            // drawBitmap takes coordinates local to the adapter, so the origin is not added here
            // as it is for the shapes and the string.
            adapter->drawBitmap(icon.data, W - padding - icon.width, (fontHeight - icon.height) / 2,
                                icon.width, icon.height, font, icon.bpp);
        }
        Current_Color = editing ? GetColor(COLOR_EDIT_KEY_TEXT) : colour;
        // Right-aligned in the reserved room, so the last digit stays put while the number changes
        // length.
        const int x = std::max(0, x0 + padding + reserved - textWidth);
        adapter->string(o.x + x, o.y + (H - fontHeight) / 2, text.text, font);
    }

    if (bar && barWidth > 2)
        printBar(adapter, barWidth, selected);
}

void Intbox32::describeShown(ShownState& state)
{
    describeComponent(state);
    for (int32_t field : {value, min, max, int32_t(flags), int32_t(minWidth), int32_t(font)})
        state.add(field);
    int textWidth = 0;
    int reserved = 0;
    state.addText(getTextFormatted(textWidth, reserved).text);
}

void Intbox32::printBar(DisplayAdapter* adapter, int barWidth, bool selected)
{
    const int H = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const bool editing = isEditing();

    // Never wider than barWidth: 120 gives 119 and 121 stays 121.
    const int wb = (barWidth - 1) | 1;  // odd, so the centre line has a middle
    const uint32_t track = GetColor(selected && !editing ? COLOR_PANEL : COLOR_BACKGROUND);
    if (H > 2) {
        Current_Color = track;
        adapter->filledRoundedRectangle(o.x + 1, o.y + 1, wb - 2, H - 2, (H - 2) / 2);
    }

    uint32_t fill = GetColor(editing ? COLOR_EDIT : COLOR_FOCUS);
    // An unfocusable field gets a faded bar, or with the flag one in the track colour, which
    // blends into the track.
    if (!isFocusable())
        fill = withAlpha((flags & FLAG_HIDE_BAR_UNFOCUSABLE) ? track : fill, 0x40);

    if (!(flags & FLAG_BAR_CENTRED)) {
        if (max == min || H <= 4)
            return;  // an empty range has no proportion to show
        // With wb 119 the full length is 115, so 25 in a range of 0 to 100 gives 25 * 115 / 100 =
        // 28 pixels.
        const int64_t length = int64_t(value - int64_t(min)) * (wb - 4) / (int64_t(max) - min);
        if (length > 0) {
            Current_Color = fill;
            adapter->filledRoundedRectangle(o.x + 2, o.y + 2, int(length), H - 4, (H - 4) / 2);
        }
        return;
    }

    const uint32_t saved = Current_Color;
    const int centre = wb / 2;
    Current_Color = fill;
    adapter->vLineOrdered(o.y, o.y + H - 1, o.x + centre);
    const int r = (H - 4) / 2;
    const int64_t half = (wb - 2) / 2;
    // Each side has its own scale. With half 58 and a range of -100 to 50, both 25 and -50 give q
    // = 29; dividing by the negative min makes q positive.
    int64_t q = 0;
    if (value > 0 && max != 0)
        q = roundedDivide(int64_t(value) * half, max);
    else if (value < 0 && min != 0)
        q = roundedDivide(int64_t(value) * half, min);
    if (value != 0 && H > 4) {
        // The bar is drawn r pixels too long, so that its rounded inner end lies beyond the centre
        // and can be painted over. With centre 59, r 8 and q 29 it covers 51 to 87, and the track
        // then hides 51 to 58.
        const int width = int(r + q);
        if (value > 0) {
            adapter->filledRoundedRectangle(o.x + centre - r, o.y + 2, width, H - 4, r);
            Current_Color = track;
            adapter->filledRectangle(o.x + centre - r, o.y + 2, r, H - 4);  // squares off the centre end
        } else {
            adapter->filledRoundedRectangle(o.x + centre - int(q) + 1, o.y + 2, width, H - 4, r);
            Current_Color = track;
            adapter->filledRectangle(o.x + centre + 1, o.y + 2, r, H - 4);
        }
    }
    Current_Color = saved;
}
