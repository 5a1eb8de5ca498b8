/*
 * Asks before switching off, counts down to switching off on the charger, and warns about controls
 * in a violated position. In FormPower the keys and the timeout only set the answered and
 * confirmed flags; the timer acts on them, first allowing a redraw, then saving, then closing the
 * form or turning off. FormViolated changes nothing in the model: it polls the model's preflight
 * flag, closes when that clears, and draws its marks from a position table chosen by device type.
 */
#include "forms/formpower.h"

#include "forms/formpassword.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/control.h"
#include "model/saveall.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"

namespace {

constexpr int16_t POWER_PERIOD = 100;
constexpr int16_t VIOLATED_PERIOD = 500;
constexpr int16_t TIMEOUT_TICKS = 50;  // 5 s after the delay ran out

constexpr int16_t POWER_CHARGER = 0x04;   // getPowerStatus: on the charger
constexpr int16_t POWER_CHARGING = 0x08;  // getPowerStatus: the battery charges

// Fills the whole viewport as a rounded panel.
void fillPanel(DisplayAdapter* adapter)
{
    // Paints in Current_Color, which the caller has to set first.
    if (adapter->getWidth() < 1 || adapter->getHeight() < 1 || adapter->isClipEmpty())
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->filledRoundedRectangle(o.x, o.y, adapter->getWidth(), adapter->getHeight(), PANEL_RADIUS);
}

}  // namespace

// ---- FormPower --------------------------------------------------------------------------

FormPower::FormPower(short delay_, bool charging_)
    : confirmed(0), answered(0), redrawn(0), saveFailed(0), tickCount(0), charging(charging_ ? 1 : 0),
      delay(delay_)
{
    // The charging variant gets no keys, since buttonClicked ignores them all. "Yes" takes its
    // active look at once only when there is no delay to wait for.
    if (!charging)
        setSoftKeys({textKey(MSG_NO), NO_KEY, NO_KEY, NO_KEY,
                     textKey(MSG_YES, delay > 0 ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT)});

    // A locked transmitter is switched off only by the pilot who can unlock it.
    if (config.isLocked())
        FormManager::instance()->addForm(new FormPassword(false), true);

    Model& model = config.model;
    model.stopTelemetry();

    // A receiver powered through the Rellix is shut down first: the receiver-bind check asks for
    // that and opens this form again once the receiver is off.
    Model::startEditing();
    // powerFormRequest limits this detour to one pass. At 0 the form sets it to 1, asks for the
    // recheck and closes; when opened again it finds 1, skips the test, sets it back to 0 and
    // stays. Both branches end the editing begun above.
    if (!powerFormRequest && (model.alarmFlags & ALARM_RCSWITCH_ENABLED) && model.rcSwitchId != 0
        && (model.powerSwitchFlags & BIND_RX_POWER_SEEN_ON)) {
        model.powerSwitchFlags |= BIND_RECHECK_REQUESTED;
        powerFormRequest = 1;
        model.finishEditing(false);
        removeForm();
    } else {
        model.finishEditing(false);
        powerFormRequest = 0;
    }

    // Still locked means the password form was left without the right code, so the shutdown
    // question goes away as well.
    if (config.isLocked())
        removeForm();
}

FormPower::~FormPower()
{
    enableLuaLoad(0);
}

bool FormPower::buttonClicked(ButtonCode key, int repeat)
{
    if (charging)
        return false;
    if (Form::buttonClicked(key, repeat))
        return true;
    switch (key) {
    case KEY_1:  // No
    case KEY_ESC:
    case KEY_ENTER:  // Enter is not taken as "Yes"
        // "No" saves too: the timer calls saveAll for either answer and, with confirmed still 0,
        // then closes the form.
        answered = 1;
        break;
    case KEY_5:
        // An early "Yes" is swallowed until the delay has run out; "No" works from the start.
        if (delay > 0)
            return true;
        confirmed = 1;
        answered = 1;
        break;
    default:
        return false;
    }
    setStatusMessage(Locale::get(MSG_SAVING), 1);
    return true;
}

bool FormPower::timerCallback()
{
    // The delay is in milliseconds and the timeout starts only after it. With a delay of 300,
    // three ticks bring it to 0 and the fourth makes tickCount 1.
    if (delay > 0) {
        delay = int16_t(delay - POWER_PERIOD);
        if (delay <= 0 && !charging) {
            softKey(F1).type = SOFTKEY_TEXT_ALT;
            softKey(F5).type = SOFTKEY_TEXT_ALT;
        }
    } else {
        ++tickCount;
    }

    // Taken off the charger, the transmitter stays on. Clearing charging keeps the timeout below
    // from confirming a shutdown in this same tick.
    if (charging && !(config.getPowerStatus() & POWER_CHARGER)) {
        removeForm();
        charging = 0;
    }

    if (tickCount == TIMEOUT_TICKS)
        setStatusMessage(Locale::get(MSG_SAVING), 1);
    // Tick 50 shows the message and tick 51 answers. An ignored question counts as "No", so it
    // saves and closes; on the charger the timeout counts as "Yes" and switches off.
    if (tickCount > TIMEOUT_TICKS) {
        answered = 1;
        if (charging)
            confirmed = 1;
    }

    if (!answered)
        return false;
    // One redraw with "Saving..." on screen before the save blocks this thread.
    if (!redrawn) {
        redrawn = 1;
        return true;
    }

    disableLuaBackup();
    const ResultCode r = saveAll();
    if (!confirmed) {
        removeForm();
        return false;
    }
    // Both flags are cleared so that a failed save needs a new answer. tickCount keeps running:
    // without a key the question later closes itself, while on the charger the next tick confirms
    // again and switches off whatever the save returns.
    confirmed = 0;
    answered = 0;
    if (r == 0 || saveFailed) {
        TurnOff();
        return false;
    }
    // The first failed save keeps the transmitter on with the error shown; a second "Yes"
    // switches off all the same.
    saveFailed = 1;
    softKey(F5).type = SOFTKEY_TEXT_EDIT;
    return false;
}

int16_t FormPower::getTimeout()
{
    return POWER_PERIOD;
}

void FormPower::printForm(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    Current_Color = GetColor(COLOR_PANEL);
    fillPanel(adapter);

    Current_Color = GetColor(COLOR_TEXT);
    const Font_Enum font = Font::getFont(2);
    const char* title = Locale::get(charging ? MSG_SHUTTING_DOWN : MSG_REALLY_SHUTDOWN)->text;
    adapter->string(o.x + (adapter->getClipWidth() - Font::getTextWidth(font, title)) / 2, o.y + 70, title,
                    font);

    if (charging) {
        if (config.getPowerStatus() & (POWER_CHARGER | POWER_CHARGING))
            adapter->string(o.x + 10, o.y + 150, Locale::get(MSG_CHARGING)->text, font);
        // Seconds left at ten ticks a second: 5 for ticks 0 to 9, 4 from tick 10, 0 from tick 50.
        // The number stands still while the delay runs.
        adapter->number(5 - tickCount / 10, o.x + 280, o.y + 150, font, nullptr);
    }
}

// ---- FormViolated -----------------------------------------------------------------------

const int16_t TBXX_POSITION[VIOLATED_POSITION_COUNT][4] = {
    {322, 195, 60, 10}, {347, 170, 10, 60}, {93, 170, 10, 60},  {68, 195, 60, 10}, {426, 116, 20, 40},
    {2, 116, 20, 40},   {254, 230, 28, 28}, {166, 230, 28, 28}, {21, 58, 18, 20},  {41, 50, 18, 20},
    {50, 86, 18, 20},   {78, 76, 18, 20},   {353, 76, 18, 20},  {381, 86, 18, 20}, {390, 50, 18, 20},
    {410, 58, 18, 20},  {352, 200, 1, 1},   {98, 200, 1, 1},    {86, 188, 24, 24}, {340, 188, 24, 24},
};

// Each row is x, y, width and height from the picture's upper left corner, and row n belongs to
// control id n + 1. Both tables must keep the same number and order of rows, because getPositions
// reports one count for either.
const int16_t TAXX_POSITION[VIOLATED_POSITION_COUNT][4] = {
    {338, 200, 60, 10}, {363, 175, 10, 60}, {78, 175, 10, 60},  {53, 200, 60, 10},  {433, 128, 20, 40},
    {-5, 128, 20, 40},  {322, 125, 28, 28}, {99, 125, 28, 28},  {25, 94, 18, 20},   {48, 113, 18, 20},
    {71, 113, 18, 20},  {109, 94, 18, 20},  {143, 241, 18, 20}, {287, 241, 18, 20}, {321, 94, 18, 20},
    {359, 113, 18, 20}, {382, 113, 18, 20}, {405, 94, 18, 20},  {71, 193, 24, 24},  {356, 193, 24, 24},
};

// Marks are drawn in phase 0, so starting at 1 leaves the first paint without them until the first
// tick.
FormViolated::FormViolated() : blinkPhase(1), model(&config.model)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    powerFormDisabled = 1;
}

FormViolated::~FormViolated()
{
    powerFormDisabled = 0;
}

bool FormViolated::buttonClicked(ButtonCode key, int)
{
    // Closing by key leaves the preflight flag as it is; the form only stops showing the warning.
    if (key == KEY_5 || key == KEY_ESC) {
        removeForm();
        return true;
    }
    return false;
}

bool FormViolated::timerCallback()
{
    blinkPhase = blinkPhase ? 0 : 1;
    // The flag is polled, so the form can stay up to 500 ms after the last violation has gone.
    // Returning true has the marks redrawn in their new phase.
    if (!(model->modelFlags & MODEL_PREFLIGHT_VIOLATED))
        removeForm();
    return true;
}

int16_t FormViolated::getTimeout()
{
    return VIOLATED_PERIOD;
}

const int16_t* FormViolated::getPositions(uint8_t* count)
{
    // count may be null when only the table is wanted. The result is a flat array with four values
    // for each position.
    if (count)
        *count = VIOLATED_POSITION_COUNT;
    return isTBXX() ? &TBXX_POSITION[0][0] : &TAXX_POSITION[0][0];
}

// Hands the picture's corner back through x and y, so that the marks, stored relative to the
// picture, land on it. An area 480 wide and a picture 460 wide give x = 10.
void FormViolated::printDevice(DisplayAdapter* adapter, int* x, int* y)
{
    Current_Color = 0xFFFFFFFFu;
    fillPanel(adapter);

    Current_Color = 0xFF000000u;
    const Image& picture = isTBXX() ? Images::DeviceTB : Images::Device;
    *x = (adapter->getWidth() - picture.width) / 2;
    *y = (adapter->getHeight() - picture.height) / 2;
    adapter->drawBitmap(picture.data, *x, *y, picture.width, picture.height, FONT_STD, picture.bpp);
}

void FormViolated::printMark(DisplayAdapter* adapter, int x, int y, int id)
{
    uint8_t count = 0;
    const int16_t* positions = getPositions(&count);
    // Ids start at 1; anything outside the table is refused before it is used as an index. Id 3
    // starts at element 8, the third row.
    if (id < 1 || id > count)
        return;
    Current_Color = withAlpha(GetColor(COLOR_ALERT), 0xDD);
    const int16_t* mark = positions + (id - 1) * 4;
    adapter->drawBitmap(nullptr, x + mark[0], y + mark[1], mark[2], mark[3], FONT_STD, 0);
}

void FormViolated::printForm(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    int x0 = 0;
    int y0 = 0;
    printDevice(adapter, &x0, &y0);

    String left(96);
    String right(96);
    uint8_t count = 0;
    getPositions(&count);
    for (ControlItem& item : config.control.items) {
        // A violated control with a place in the table blinks on the picture. Ids 21 to 26 have no
        // place there and are listed by name without blinking, even ids on the left and odd ones
        // on the right.
        if (item.type == CONTROL_ABSENT || !item.violated || item.id < 1)
            continue;
        if (item.id <= count) {
            if (!blinkPhase)
                printMark(adapter, x0, y0, item.id);
        } else if (item.id >= 21 && item.id <= 26) {
            String& list = item.id % 2 == 0 ? left : right;
            if (list.length)
                list.append(", ");
            list.append(item.name);
        }
    }

    if (!left.length && !right.length)
        return;
    const Font_Enum font = Font::getFont(1);
    const int fontHeight = Font::getFontHeight(font);
    const int clipWidth = adapter->getClipWidth();
    const int height = adapter->getHeight();
    const uint32_t background = GetColor(COLOR_BACKGROUND);
    // Keeps the theme's colour but only the top two bits of its alpha, so an opaque 0xFF becomes
    // 0xC0 and the picture shows through the band.
    Current_Color = (background & 0x00FFFFFFu) | (background & 0xC0000000u);
    adapter->filledRectangle(o.x, o.y + height - fontHeight - 10, clipWidth, fontHeight + 10);
    Current_Color = GetColor(COLOR_TEXT);
    const int y = o.y + height - fontHeight - 5;
    // Each list is centred in its half. With a clip width of 480 and a text 100 wide the left one
    // starts at 70 and the right one at 310, centred on 120 and 360.
    adapter->string(o.x + (clipWidth / 2 - Font::getTextWidth(font, left.text)) / 2, y, left.text, font);
    adapter->string(o.x + (3 * clipWidth / 2 - Font::getTextWidth(font, right.text)) / 2, y, right.text,
                    font);
}
