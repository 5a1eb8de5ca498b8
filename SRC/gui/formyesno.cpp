/*
 * Shows a question with up to two further lines and turns a key press or an elapsed time-out into
 * a stored answer. Each timer tick uses up the key delay first and the time-out after it;
 * checkButtons fills in the soft keys once the delay is spent. Keys and time-out both end in
 * answer, which stores the result before it removes the form, so that returnValue has it.
 */
#include "gui/formyesno.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int16_t TIMER_PERIOD = 100;

// Draws text centred on the adapter's visible width at row y.
void centred(DisplayAdapter* adapter, const String* text, int y, Font_Enum font)
{
    if (!text)
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int w = Font::getTextWidth(font, text->text);
    adapter->string(o.x + (adapter->getClipWidth() - w) / 2, o.y + y, text->text, font);
}

}  // namespace

FormYesNo::FormYesNo(String* question_, String* line1_, String* line2_, short timeoutMs, bool okOnly_,
                     short keyDelayMs)
    : question(question_), result(0), line1(line1_), line2(line2_), timeout(timeoutMs), keyDelay(keyDelayMs),
      okOnly(okOnly_ ? 1 : 0), savedPowerFormDisabled(0)
{
    // Needs keyDelay and okOnly already set. With a delay pending it leaves the soft keys alone,
    // and timerCallback calls it again.
    checkButtons();
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);  // a colour, not a role
    // The old value is kept, not assumed to be 0: a dialog opened over another must leave the
    // power form disabled when it goes.
    savedPowerFormDisabled = powerFormDisabled;
    powerFormDisabled = 1;
}

FormYesNo::~FormYesNo()
{
    powerFormDisabled = savedPowerFormDisabled;
}

void FormYesNo::checkButtons()
{
    if (keyDelay > 0)
        return;
    softKey(F5) = textKey(okOnly ? MSG_OK : MSG_YES);
    if (!okOnly)
        softKey(F1) = textKey(MSG_NO);
}

void FormYesNo::answer(int32_t value)
{
    result = value;
    removeForm();
}

bool FormYesNo::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (keyDelay > 0)
        return false;
    switch (code) {
    case KEY_5:
    case KEY_ENTER:
        answer(1);
        return true;
    case KEY_1:
        if (okOnly)
            return false;
        answer(0);
        return true;
    case KEY_ESC:
        answer(0);
        return true;
    default:
        return false;
    }
}

bool FormYesNo::timerCallback()
{
    // A key answered in this tick: the time-out running out in the same tick must not turn that
    // answer into a "No".
    if (FormManager::instance()->closeRequested)
        return false;
    // The key delay runs out before the time-out starts counting.
    if (keyDelay > 0) {
        // A delay of 250 goes to 150, 50 and -50, so the keys start working at the third tick.
        keyDelay = int16_t(keyDelay - TIMER_PERIOD);
        checkButtons();
    } else if (timeout > 0) {
        timeout = int16_t(timeout - TIMER_PERIOD);
        if (timeout <= 0)
            answer(0);
    }
    return false;
}

int16_t FormYesNo::getTimeout()
{
    return TIMER_PERIOD;
}

long FormYesNo::returnValue()
{
    return result;
}

void FormYesNo::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    Current_Color = GetColor(COLOR_TEXT);
    centred(adapter, line1, 30, Font::getFont(1));
    centred(adapter, line2, 65, Font::getFont(0));
    centred(adapter, question, 110, Font::getFont(2));
    // Rounds up to whole seconds: 2999 shows 3, 1000 shows 2 and 999 shows 1.
    if (timeout >= 1 && timeout <= 2999) {
        const DisplayAdapter::PositionOffset o = adapter->origin();
        adapter->number(timeout / 1000 + 1, o.x + 280, o.y + 150, Font::getFont(2), nullptr);
    }
}
