/*
 * Draws the frame around a form's content and handles the keys that forms share. doPrintSequence
 * insets the adapter by the border, then prints the title, the content through printForm, the
 * status message over it and the soft keys last. Colours travel through the global Current_Color,
 * so it has to be set before the shape or text that uses it. usableHeight follows whether a title
 * and the soft keys are present. describeFrame reports what the frame shows and must stay in step
 * with the printing code.
 */
#include "gui/form.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formservices.h"
#include "gui/image.h"
#include "gui/shownstate.h"
#include "platform/firmware_clock.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "runtime/system.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int HELP_HINT_WAIT = 5000;  // ms without keys before the help hint fades in
constexpr int TITLE_RADIUS = 5;
constexpr int MESSAGE_RADIUS = 5;
constexpr int KEY_RADIUS = 10;
constexpr int KEY_HEIGHT = 40;

// Background and content roles of each soft-key type.
struct SoftKeyStyle {
    ColorRole background;
    ColorRole content;
};
// Indexed directly by the soft-key type, so the rows must keep the order of the type values.
// printButtons rejects types outside the table before it looks one up.
constexpr SoftKeyStyle SOFTKEY_STYLES[] = {
    {COLOR_KEY_ALT, COLOR_KEY_ALT_TEXT},  // 0 icon
    {COLOR_KEY_ALT, COLOR_KEY_ALT_TEXT},  // 1 text
    {COLOR_EDIT, COLOR_EDIT_KEY_TEXT},    // 2 text
    {COLOR_PANEL, COLOR_KEY_TEXT},        // 3 text
    {COLOR_PANEL, COLOR_KEY_TEXT},        // 4 image
    {COLOR_EDIT, COLOR_EDIT_KEY_TEXT},    // 5 icon
    {COLOR_PANEL, COLOR_KEY_TEXT},        // 6 empty
};

// The clamp lets callers pass a computed fade value: 300 gives 255, and -5 gives 0 instead of a
// huge unsigned number.
uint32_t roleAlpha(ColorRole role, int alpha)
{
    return withAlpha(GetColor(role), uint32_t(std::clamp(alpha, 0, 255)));
}

}  // namespace

// These are references to the StatusLine members, not copies: a change made through either name is
// seen by both.
String& Form::statusMessage = StatusLine::statusMessage;
uint8_t& Form::messageNew = StatusLine::messageNew;
uint32_t& Form::messageTimeout = StatusLine::messageTimeout;
uint8_t& Form::messageClass = StatusLine::messageClass;
uint8_t& Form::messageType = StatusLine::messageType;
uint8_t& Form::messageVoiceWaiting = StatusLine::messageVoiceWaiting;

// The starting height of 405 goes with the starting state of no title and soft keys shown;
// setTitle and setDisableButtons adjust it from there.
Form::Form()
    : Frame(-1, 5, true, false), title(nullptr), border(10), usableWidth(480), usableHeight(405),
      pageValue(0), backgroundImage(0), flightModeForm(0), buttonsShown(1), scrollFrame(this), helpPage(0),
      openSerial(0)
{
    for (SoftButton& b : softButtons)
        b = NO_KEY;
}

Form::~Form() = default;

void Form::printComponent(DisplayAdapter* adapter, bool selected)
{
    Frame::printComponent(adapter, selected);
}

bool Form::buttonClicked(ButtonCode code, int repeat)
{
    if (FormComponent::buttonClicked(code, repeat))
        return true;
    if (code != KEY_UP && code != KEY_DOWN)
        return false;
    const bool reversed = formServices && formServices->reversedNavigation();
    // The comparison acts as an exclusive or. Normally KEY_UP moves to the next component; with
    // reversed navigation KEY_UP gives true != true, so it moves back and KEY_DOWN moves on.
    // Without formServices the normal direction applies.
    const bool forward = (code == KEY_UP) != reversed;
    return forward ? focusNext() : focusPrev();
}

bool Form::timerCallback()
{
    return false;
}

int16_t Form::getTimeout()
{
    return 0;
}

long Form::returnValue()
{
    return 0;
}

void Form::printForm(DisplayAdapter* adapter)
{
    printComponent(adapter, false);
}

// The base class cannot tell what a derived form draws, so it reports the content as unknown.
void Form::describeShown(ShownState& state)
{
    state.addUnknown();
}

// The height changes only when a title appears or disappears; swapping one title for another
// leaves it alone. Only the pointer is kept, so the string must outlive its use as the title.
void Form::setTitle(const String* text)
{
    if (!title && text)
        usableHeight = int16_t(usableHeight - TITLE_SPACE);
    else if (title && !text)
        usableHeight = int16_t(usableHeight + TITLE_SPACE);
    title = text;
}

SoftButton Form::textKey(LocaleMessages message, SoftButtonType type)
{
    return textKey(Locale::get(message), type);
}

// The key stores the pointer, so the text must stay alive as long as the key can be drawn.
SoftButton Form::textKey(const String* text, SoftButtonType type)
{
    return SoftButton{type, {text}};
}

// Keeps the address of the image; a temporary must not be passed.
SoftButton Form::iconKey(const Image& image, SoftButtonType type)
{
    return SoftButton{type, {&image}};
}

// Testing the current state first keeps repeated calls with the same value from shifting
// usableHeight again.
void Form::setDisableButtons(bool hide)
{
    if (hide && buttonsShown)
        usableHeight = int16_t(usableHeight + BUTTONS_SPACE);
    else if (!hide && !buttonsShown)
        usableHeight = int16_t(usableHeight - BUTTONS_SPACE);
    buttonsShown = hide ? 0 : 1;
}

void Form::setColor(DisplayAdapter*, ColorRole role)
{
    Current_Color = GetColor(role);
}

void Form::fillArea(DisplayAdapter* adapter, ColorRole role, int radius)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, role);
    adapter->filledRoundedRectangle(o.x, o.y, adapter->getWidth(), adapter->getHeight(), radius);
}

// Only raises a request in the form manager; the form still exists on return, so a key handler can
// finish normally.
void Form::removeForm()
{
    FormManager::instance()->closeRequested = 1;
}

bool Form::closeOnKey5OrEsc(ButtonCode code)
{
    if (code != KEY_5 && code != KEY_ESC)
        return false;
    removeForm();
    return true;
}

bool Form::disableLuaBackup()
{
    return formServices && formServices->disableLuaBackup();
}

void Form::enableLuaLoad(int argument)
{
    if (formServices)
        formServices->enableLuaLoad(argument);
}

void Form::printTitle(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int width = adapter->getClipWidth();

    if (displayMemory) {
        String line(96);
        fillIntRam(line, "I: ");
        line.append(" | Dbg ");
        for (int i = 0; i < 5; ++i) {
            if (i)
                line.append(' ');
            line.int2string(TestVar[i], 0, 0, '.', false);
        }
        adapter->string(o.x + 5, o.y, line.text, Font::getFont(3));
    }
    if (!title)
        return;

    const Font_Enum titleFont = Font::getFont(2);
    Current_Color = GetColor(COLOR_BAR);
    // The bar is the font height plus 20, while doPrintSequence reserves the font height plus 25,
    // which leaves 5 pixels between bar and content.
    adapter->filledRoundedRectangle(o.x, o.y, width, Font::getFontHeight(titleFont) + 20, TITLE_RADIUS);
    Current_Color = GetColor(COLOR_BAR_TEXT);
    adapter->string(o.x + 12, o.y + 10, title->text, titleFont);

    if (Locale::isChineseActive() || Locale::isJapaneseActive() || helpPage == 0)
        return;

    // The help icon, and once after five seconds without keys the hint next to it: it fades in
    // until 10 s, out until 15 s, and is not shown again.
    const Image& icon = Images::Help;
    // These positions leave out the adapter's origin because drawBitmap is given them as they are;
    // the hint's rectangle and text below add o.x and o.y themselves.
    const int iconX = width - icon.width - 5;
    const int iconY = 5;
    int iconAlpha = 127;
    int hintAlpha = 0;
    if (helpDisplayed) {
        helpTimeout = 0;
    } else {
        const int t = helpTimeout;
        if (t > 15000) {
            helpDisplayed = 1;
        } else if (t > HELP_HINT_WAIT) {
            // The strength changes by 1 every 8 ms. At t = 5800 it is 800 / 8 = 100, so the hint
            // gets 100 and the icon 227. The cap of 255 is reached at 7040 and held until 12960,
            // when (15000 - t) / 8 drops below it.
            const int v = t <= 9999 ? (t - 5000) / 8 : (t <= 14999 ? (15000 - t) / 8 : 0);
            hintAlpha = std::min(v, 255);
            iconAlpha = std::min(v + 127, 255);
        }
    }
    if (hintAlpha > 0) {
        const Font_Enum hintFont = Font::getFont(3);
        const char* hint = Locale::get(MSG_HELP_HINT)->text;
        const int w = Font::getTextWidth(hintFont, hint);
        Current_Color = roleAlpha(COLOR_PANEL, hintAlpha);
        // The panel begins 15 pixels left of the text and ends 34 pixels right of iconX, so it
        // also lies behind the icon, which is drawn afterwards.
        adapter->filledRoundedRectangle(o.x + iconX - w - 20, o.y + 1, w + 54, 30, TITLE_RADIUS);
        Current_Color = roleAlpha(COLOR_TEXT, hintAlpha);
        adapter->string(o.x + iconX - w - 5, o.y + 8, hint, hintFont);
    }
    Current_Color = GetColor(COLOR_TEXT);
    adapter->drawBitmap(icon.data, iconX, iconY, icon.width, icon.height, uint8_t(iconAlpha), icon.bpp);
}

void Form::printStatusMessage(DisplayAdapter* adapter)
{
    const uint32_t now = txGetTime();
    if (txTimeReached(now, messageTimeout) || statusMessage.length == 0) {
        StatusLine::clearStatusMessage();
        return;
    }

    // One line, or two split at the first line break.
    char first[256];
    // Points into statusMessage rather than at a copy, so the message must not change until
    // drawing is done. Further line breaks stay in this second part.
    const char* second = nullptr;
    const int split = statusMessage.find('\n');
    if (split >= 0) {
        std::memcpy(first, statusMessage.text, size_t(split));
        first[split] = 0;
        second = statusMessage.text + split + 1;
    } else {
        std::memcpy(first, statusMessage.text, size_t(statusMessage.length) + 1);
    }

    const Font_Enum font = Font::getFont(1);
    const int h = Font::getFontHeight(font);
    // Text starts 10 pixels down and 14 remain below it. With h = 20 one line gives 44; two give
    // 68, the second line running from 34 to 54.
    const int boxHeight = second ? 2 * h + 28 : h + 24;
    // The box fades out during its last 255 ms.
    const int alpha = std::min<int32_t>(int32_t(messageTimeout - now), 255);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int width = adapter->getClipWidth();

    Current_Color = roleAlpha(COLOR_PANEL, alpha);
    adapter->filledRoundedRectangle(o.x, o.y, width, boxHeight, MESSAGE_RADIUS);
    // A second, weaker layer tints the panel and fades along with it: at full strength its alpha
    // is 255 / 3 = 85.
    Current_Color = roleAlpha(COLOR_EDIT, alpha / 3);
    adapter->filledRoundedRectangle(o.x, o.y, width, boxHeight, MESSAGE_RADIUS);
    Current_Color = roleAlpha(COLOR_EDIT, alpha);
    adapter->string(o.x + (width - Font::getTextWidth(font, first)) / 2, o.y + 10, first, font);
    if (second)
        adapter->string(o.x + (width - Font::getTextWidth(font, second)) / 2, o.y + h + 14, second, font);
}

void Form::printButtons(DisplayAdapter* adapter)
{
    if (!buttonsShown)
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // The 20 pixels are the four gaps of 5 between five keys. A clip width of 460 gives W = 440,
    // slots of 88 and a step of 93, so the fifth key runs from 372 to 460.
    const int W = adapter->getClipWidth() - 20;
    const int slotWidth = W / 5;
    const int y = adapter->getClipHeight() - BUTTONS_SPACE;
    const Font_Enum keyFont = Font::getFont(2);
    const int lineHeight = Font::getFontHeight(keyFont);

    for (int i = 0; i < SOFTKEY_COUNT; ++i) {
        const SoftButton& b = softButtons[i];
        if (b.type < SOFTKEY_ICON_ALT || b.type > SOFTKEY_EMPTY)
            continue;
        const SoftKeyStyle& style = SOFTKEY_STYLES[b.type];
        const int x = i * (slotWidth + 5);
        if (W > 4) {
            Current_Color = GetColor(style.background);
            adapter->filledRoundedRectangle(o.x + x, o.y + y, slotWidth, KEY_HEIGHT, KEY_RADIUS);
        }
        // W / 10 is half a slot, which makes this the middle of the key.
        const int centreX = x + W / 10;
        const int centreY = y + KEY_HEIGHT / 2;
        Current_Color = GetColor(style.content);
        switch (b.type) {
        case SOFTKEY_TEXT_ALT:
        case SOFTKEY_TEXT_EDIT:
        case SOFTKEY_TEXT:
            if (b.text) {
                const Font_Enum f = b.type == SOFTKEY_TEXT_ALT ? keyFont | FONT_REVERSED : keyFont;
                adapter->string(o.x + centreX - Font::getTextWidth(f, b.text->text) / 2,
                                o.y + y + (KEY_HEIGHT - lineHeight) / 2, b.text->text, f);
            }
            break;
        case SOFTKEY_ICON_ALT:
        case SOFTKEY_IMAGE:
        case SOFTKEY_ICON_EDIT:
            if (b.image) {
                const Image& img = *b.image;
                // Positions without the origin again, unlike the rectangle and text of the same
                // key.
                adapter->drawBitmap(img.data, centreX - img.width / 2, centreY - img.height / 2, img.width,
                                    img.height, b.type == SOFTKEY_ICON_ALT ? FONT_REVERSED : FONT_STD,
                                    img.bpp);
            }
            break;
        default:
            break;
        }
    }
}

void Form::doPrintSequence(DisplayAdapter* adapter)
{
    // The full size is read before the inset, since the soft keys are laid out from it at the end.
    const int fullWidth = adapter->getWidth();
    const int fullHeight = adapter->getHeight();
    const int b = border;
    adapter->setDimensions(b, b, fullWidth - 2 * b, fullHeight - 2 * b);

    DisplayAdapter titleArea(adapter);
    printTitle(&titleArea);

    const int titleHeight = title ? Font::getFontHeight(Font::getFont(2)) + 25 : 0;
    const int buttonsHeight = buttonsShown ? BUTTONS_SPACE : 0;
    DisplayAdapter content(adapter);
    content.setDimensions(0, titleHeight, adapter->getClipWidth(),
                          adapter->getClipHeight() - buttonsHeight - titleHeight);
    Current_Color = GetColor(COLOR_TEXT);
    DisplayAdapter formArea(&content);
    printForm(&formArea);

    // The message box overlays the top of the form.
    printStatusMessage(&titleArea);

    adapter->resetDimensions();
    // The keys keep the side borders but use the full height. Their row therefore starts one
    // border width below the end of the content, which was measured inside the inset area.
    adapter->setDimensions(b, 0, fullWidth - 2 * b, fullHeight);
    printButtons(adapter);
}

void Form::describeFrame(ShownState& state)
{
    // The memory line, the help hint's fading and the message box's fading follow the clock. The
    // hint waits five seconds without keys before it fades in; until then the title stands still.
    const bool helpHint = title && helpPage != 0 && !helpDisplayed && !Locale::isChineseActive()
        && !Locale::isJapaneseActive();
    // The waiting time must match the one in printTitle, or a fading hint would be described as
    // standing still.
    if (displayMemory || (helpHint && helpTimeout > HELP_HINT_WAIT) || statusMessage.length != 0) {
        state.addUnknown();
        return;
    }
    state.addText(title ? title->text : nullptr);
    state.add(helpPage);
    state.add(border);
    state.add(buttonsShown);
    for (const SoftButton& b : softButtons) {
        state.add(b.type);
        // The pointer reveals a key that was given another text or image; the text added below
        // also reveals a string that changed in place.
        state.add(b.pointer);
        const bool text = b.type == SOFTKEY_TEXT_ALT || b.type == SOFTKEY_TEXT_EDIT || b.type == SOFTKEY_TEXT;
        if (text && b.text)
            state.addText(b.text->text);
    }
}

bool Form::buttonClickedDefault(ButtonCode code, int)
{
    if (code == KEY_POWER) {
        // The key counts as handled even when the power form is disabled, so it is not passed on.
        if (powerFormDisabled)
            return true;
        powerFormBtnPressed = 1;
        FormManager::instance()->returnHome = 1;
        return true;
    }
    if (code & TRIM_KEYS) {
        // Bit pairs from 2048: up, down for trims 0..3.
        int bit = 0;
        // Ends at the lowest set bit, and one exists because the mask test above passed. One call
        // moves a single trim.
        while (!((uint32_t(code) >> bit) & 1u))
            ++bit;
        // Bit 11 is 2048, the first trim key. For 16384 the bit is 14, so index is 3: trim 3 / 2 =
        // 1, and the odd index means down.
        const int index = bit - 11;
        handleTrim(index / 2, (index & 1) == 0);
        return true;
    }
    return false;
}

// Without formServices nothing moves, yet buttonClickedDefault still reports the key as handled.
void Form::handleTrim(int trim, bool up)
{
    if (formServices)
        formServices->moveTrim(trim, up);
}
