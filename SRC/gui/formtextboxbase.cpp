/*
 * Keeps its own copy of the text being edited, puts a character cursor over it and draws both as
 * one edit line. Keys arrive in buttonClicked, which moves the cursor, deletes or closes here and
 * hands keyboard steps, the mode change and Enter to the derived form; that form writes through
 * writeLatin, replaceAtCursor or appendAtEnd. The text, cursorPos and currentChar must be kept in
 * step, as drawing takes the width of the cursor bar from currentChar. A derived constructor has
 * to call init and then checkButtons, because from the base constructor the virtual call would not
 * reach its version.
 */
#include "gui/formtextboxbase.h"

#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

namespace {

constexpr int16_t BLINK_PERIOD = 50;  // ms
constexpr uint32_t ALPHA_FULL = 255;
constexpr uint32_t BLINK_STEP = 30;
// Fading out, the bar first loses one step per period down to here: it holds near full opacity
// for 8 periods.
constexpr uint32_t BLINK_HOLD_ABOVE = 247;
// One less than BLINK_STEP, so a fading step is taken only from 30 or more and the unsigned
// cursorAlpha cannot wrap below zero.
constexpr uint32_t BLINK_LOW = 29;  // at or below, fading in begins

// Edit line geometry.
constexpr int BOX_RADIUS = 5;
constexpr int INNER_INSET = 10;
constexpr int TEXT_X = 20;
constexpr int COUNTER_PAD = 5;
constexpr int NO_COUNTER_RESERVE = 20;
constexpr int CURSOR_HEIGHT = 3;
constexpr int END_CURSOR_WIDTH = 10;

}  // namespace

FormTextboxBase::FormTextboxBase(String* source, int maxLength_, bool latinOnly_, bool countBytes_,
                                 uint8_t startMode)
    : target(source), maxLength(maxLength_), keyIndex(0), cursorPos(0), mode(startMode), result(0),
      modified(0), cursorAlpha(ALPHA_FULL), cursorRising(0), latinOnly(latinOnly_ ? 1 : 0),
      countBytes(countBytes_ ? 1 : 0)
{
    if (source)
        editText.assign(*source);
    // Behind the last character, so typing starts by appending.
    cursorPos = charCount();
    updateCurrentChar();
}

int FormTextboxBase::length() const
{
    return countBytes ? editText.length : editText.utfSize();
}

// The third key gets the address of modeLabel, since the derived checkButtons assigns a new
// caption there without setting the key again.
void FormTextboxBase::init()
{
    setTitle(Locale::get(MSG_EDIT));
    setSoftKeys({iconKey(Images::ButtonLeft), iconKey(Images::ButtonRight), textKey(&modeLabel),
                 iconKey(Images::Backspace), textKey(MSG_OK)});
}

// Has to run after anything that may change the length, since the Ok key takes its look from the
// same test that accept uses to refuse.
void FormTextboxBase::checkButtons()
{
    // A greyed key is a plain text slot; an active one is highlighted.
    softKey(F5).type = length() > maxLength ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT;
    restartBlink();
}

void FormTextboxBase::restartBlink()
{
    cursorAlpha = ALPHA_FULL;
    cursorRising = 0;
}

void FormTextboxBase::updateCurrentChar()
{
    editText.utfSubstringAt(&currentChar, cursorPos, 1);
}

// The last position allowed is charCount(), where typing appends: in a text of 3 characters the
// cursor runs from 0 to 3 and stops at either end.
void FormTextboxBase::moveCursor(Move move)
{
    if (move > MOVE_PREVIOUS)
        return;
    const bool forward = (move & 1) == 0;
    if (forward && cursorPos < charCount())
        ++cursorPos;
    else if (!forward && cursorPos > 0)
        --cursorPos;
    updateCurrentChar();
    restartBlink();
}

// Checks no bound, so it may only follow a successful write: there is then a character under the
// cursor, and the step ends at charCount() at most.
void FormTextboxBase::advance()
{
    ++cursorPos;
    updateCurrentChar();
}

// Does not look at maxLength. With countBytes, a one-byte letter replaced by a three-byte kana
// adds 2 to length(), which may pass the limit; accept then refuses until the text is shorter.
bool FormTextboxBase::replaceAtCursor(const char* c)
{
    // Remove, then insert; should the insertion be refused the old text comes back.
    const String before(editText);
    editText.utfRemoveAt(cursorPos, 1);
    if (!editText.utfInsertAt(c, cursorPos)) {
        editText.assign(before);
        return false;
    }
    currentChar.assign(c);
    return true;
}

bool FormTextboxBase::appendAtEnd(const char* c)
{
    if (editText.append(c) != 0)
        return false;
    currentChar.assign(c);
    return true;
}

// A Latin key adds one byte and one character, so a single test serves both measures: with
// maxLength 5 a length of 4 still takes a letter, 5 does not. Replacing stays possible at the
// limit because it cannot add length.
bool FormTextboxBase::writeLatin(const char* c)
{
    if (!atEnd())
        return replaceAtCursor(c);
    if (length() >= maxLength)
        return false;
    return appendAtEnd(c);
}

bool FormTextboxBase::buttonClicked(ButtonCode code, int)
{
    switch (code) {
    case KEY_1:
        moveCursor(MOVE_LEFT);
        return true;
    case KEY_2:
        moveCursor(MOVE_RIGHT);
        return true;
    case KEY_3:
        nextMode();
        return true;
    case KEY_4:
        backspace();
        return true;
    case KEY_5:
        accept();
        return true;
    case KEY_ESC:
        leave();
        return true;
    case KEY_ENTER:
        enter();
        return true;
    case KEY_UP:
        moveSymbol(MOVE_NEXT);
        checkButtons();
        return true;
    case KEY_DOWN:
        moveSymbol(MOVE_PREVIOUS);
        checkButtons();
        return true;
    default:
        return false;
    }
}

// With abc and the cursor at 3, the first press moves to 2, the second removes c and moves to 1,
// onto b. At position 0 the first character goes and the cursor stays, so the next one slides
// under it.
void FormTextboxBase::backspace()
{
    // Removes the character under the cursor and steps left; at the end of the text the first
    // press only steps onto the last character.
    if (!atEnd())
        editText.utfRemoveAt(cursorPos, 1);
    // Set even when nothing was removed, so Esc may ask after a mere step left too.
    modified = 1;
    if (cursorPos > 0)
        --cursorPos;
    checkButtons();
    updateCurrentChar();
}

// A text over the limit keeps the form open. Otherwise the form closes whether or not the write
// succeeded, and only result tells which.
void FormTextboxBase::accept()
{
    if (length() > maxLength)
        return;
    // The caller's String may refuse the text (a fixed one too small for it): then nothing was
    // written and the form says so.
    if (target && target->assign(editText) == 0)
        result = 1;
    removeForm();
}

// Closes in every case, unlike accept. A change made by the rotary alone does not set modified and
// is dropped without a question, as is a text over the limit.
void FormTextboxBase::leave()
{
    if (modified && length() <= maxLength) {
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES) /* "Apply changes?" */, nullptr,
                                       nullptr, 0, false, 0),
                         true);
        // Relies on addForm coming back with the answer given, as returnValue is read straight
        // after it.
        if (manager->returnValue == 1 && target && target->assign(editText) == 0)
            result = 1;
    }
    removeForm();
}

int16_t FormTextboxBase::getTimeout()
{
    return BLINK_PERIOD;
}

// One blink takes 25 calls: 8 from 255 down to 247, 8 from there in steps of 30 down to 7, then 9
// up again through 37 and 247 to 255, where the last step is cut off.
bool FormTextboxBase::timerCallback()
{
    if (cursorRising) {
        cursorAlpha += BLINK_STEP;
        if (cursorAlpha > ALPHA_FULL - 1) {
            cursorAlpha = ALPHA_FULL;
            cursorRising = 0;
        }
    } else if (cursorAlpha > BLINK_HOLD_ABOVE) {
        cursorAlpha -= 1;
    } else {
        cursorAlpha -= BLINK_STEP;
        if (cursorAlpha <= BLINK_LOW)
            cursorRising = 1;
    }
    return true;
}

long FormTextboxBase::returnValue()
{
    return result;
}

// The counter's width decides how much room the text gives up. A counter 20 wide gets a badge from
// W - 45 to W - 15, and the reserve of 50 ends the text 5 short of it.
int FormTextboxBase::printEditLine(DisplayAdapter* adapter, Font_Enum textFont, Font_Enum counterFont,
                                   ColorRole outerRole)
{
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    const int W = adapter->getClipWidth();
    const int F = Font::getFontHeight(textFont);
    const int A = Font::getFontAscend(textFont);
    const int boxHeight = 2 * F;

    setColor(adapter, outerRole);
    adapter->filledRoundedRectangle(o.x, o.y, W, boxHeight, BOX_RADIUS);
    setColor(adapter, COLOR_BACKGROUND);
    adapter->filledRoundedRectangle(o.x + INNER_INSET, o.y + INNER_INSET, W - 2 * INNER_INSET,
                                    boxHeight - 2 * INNER_INSET, BOX_RADIUS);

    int reserve = NO_COUNTER_RESERVE;
    if (maxLength >= 0) {
        String counter;
        // A stored text longer than the limit shows 0 (with Ok greyed) until it is shortened.
        counter.int2string(std::max(0, maxLength - length()), 0, 2, '.', false);
        const int Wc = Font::getFontWidth(counterFont, counter.text, counter.length);
        const int F1 = Font::getFontHeight(counterFont);
        const int y = (boxHeight - F1) / 2;
        setColor(adapter, COLOR_FOCUS);
        adapter->filledRoundedRectangle(o.x + W - Wc - 25, o.y + y - COUNTER_PAD, Wc + 2 * COUNTER_PAD,
                                        F1 + 2 * COUNTER_PAD, BOX_RADIUS);
        setColor(adapter, COLOR_FOCUS_TEXT);
        adapter->string(o.x + W - Wc - 20, o.y + y, counter.text, counterFont);
        reserve = Wc + 30;
    }

    DisplayAdapter view(adapter);
    view.setDimensions(TEXT_X, (boxHeight - A) / 2, W - TEXT_X - reserve, F);
    DisplayAdapter::PositionOffset t{0, 0};
    view.getPositionOffset(t);
    setColor(adapter, COLOR_TEXT);
    view.string(t.x, t.y, editText.text, textFont);

    // Puts the blink opacity into the top byte above the theme colour's 24 bits, so cursorAlpha
    // must stay within 0..255. Comes after the text is drawn, so that the text keeps its own
    // colour.
    Current_Color = (GetColor(COLOR_FOCUS) & 0x00FFFFFFu) | (cursorAlpha << 24);
    if (!atEnd()) {
        const int x = Font::getFontWidth(textFont, editText.text, cursorPos);
        const int w = Font::getFontWidth(textFont, currentChar.text, 1);
        if (w > 0)
            view.filledRectangle(t.x + x, t.y + A + 2, w, CURSOR_HEIGHT);
    } else {
        // String::MAX_LENGTH as the count measures the whole text. No character stands here to
        // give a width, hence the fixed one.
        const int x = Font::getFontWidth(textFont, editText.text, String::MAX_LENGTH) + 1;
        view.filledRectangle(t.x + x, t.y + A + 2, END_CURSOR_WIDTH, CURSOR_HEIGHT);
    }
    return boxHeight;
}

// labelRole counts only for a key that is not selected. A label wider than the key gets a negative
// centring offset and sticks out on both sides.
void FormTextboxBase::printKey(DisplayAdapter* adapter, int x, int y, int w, int h, const char* label,
                               Font_Enum font, bool selected, ColorRole labelRole)
{
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    setColor(adapter, selected ? COLOR_FOCUS : COLOR_BAR);
    adapter->filledRoundedRectangle(o.x + x, o.y + y, w, h, KEY_RADIUS);
    const int labelWidth = Font::getFontWidth(font, label, String::MAX_LENGTH);
    setColor(adapter, selected ? COLOR_FOCUS_TEXT : labelRole);
    adapter->string(o.x + x + (w - labelWidth) / 2, o.y + y + (h - Font::getFontHeight(font)) / 2, label,
                    font);
}
