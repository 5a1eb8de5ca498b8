/*
 * Asks whether the model's receiver should be switched on or off and hands the command to the
 * configuration only when the answer is yes. The timer does the upkeep: it counts ticks, copies
 * the model's name while it holds the model access, and closes a question that came from the
 * switch once it expires or the switch has moved back. Drawing works from that copy and the tick
 * count, so it does not touch the model.
 */
#include "forms/formpowerrx.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/metrics.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstdio>

namespace {

constexpr int QUESTION_TOP = 70;
constexpr int COUNTDOWN_SECONDS = 5;

// A text centred in the adapter's width with its top at y.
void centred(DisplayAdapter* adapter, int y, const char* text, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int x = (adapter->getWidth() - Font::getTextWidth(font, text)) / 2;
    adapter->string(o.x + x, o.y + y, text, font);
}

}  // namespace

FormPowerRx::FormPowerRx(bool turnOn_, bool byRequest_) : turnOn(turnOn_), byRequest(byRequest_)
{
    setSoftKeys({textKey(MSG_NO), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_YES)});
    if (!turnOn)
        config.model.stopTelemetry();
}

FormPowerRx::~FormPowerRx() = default;

bool FormPowerRx::timerCallback()
{
    ++ticks;
    if (ticks > GIVE_UP_TICKS && !byRequest)
        removeForm();
    Model::startEditing();
    // The control switch moved back: the question no longer stands.
    if (!byRequest && (config.model.rcSwitch.getValue() > 0) != turnOn)
        removeForm();
    modelName.assign(config.model.name.text);
    config.model.finishEditing(false);
    return false;
}

bool FormPowerRx::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_5:
    case KEY_ENTER:
        Model::startEditing();
        config.setRxPowerCommand(turnOn ? 1 : 0,
                                 (config.model.powerSwitchFlags & POWER_RCSWITCH_OPTION) != 0);
        config.model.finishEditing(false);
        // Set before the form goes, since returnValue reports it; the No branch leaves the initial
        // 0.
        result = 1;
        removeForm();
        return true;
    case KEY_1:
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}

void FormPowerRx::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    setColor(adapter, COLOR_TEXT);
    const Font_Enum big = Font::getFont(2);
    const int bigHeight = Font::getFontHeight(big);
    centred(adapter, QUESTION_TOP, Locale::get(turnOn ? MSG_TURN_MODEL_ON : MSG_SHUTDOWN_MODEL)->text, big);
    centred(adapter, QUESTION_TOP + bigHeight, modelName.text, Font::getFont(1));
    if (byRequest || ticks < COUNTDOWN_FROM_TICK)
        return;
    char digit[8];
    // At ten ticks a second, tick 20 shows 5 - 2 = 3, tick 30 shows 2 and tick 40 shows 1; tick 50
    // shows 0 and tick 51 closes the form.
    std::snprintf(digit, sizeof digit, "%d", COUNTDOWN_SECONDS - ticks / 10);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // Two digit widths from the right edge: one for the digit, one as margin.
    const int x = adapter->getWidth() - 2 * Font::getTextWidth(big, "0");
    adapter->string(o.x + x, o.y + QUESTION_TOP + 2 * bigHeight, digit, big);
}
