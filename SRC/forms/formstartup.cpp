/*
 * Runs the power-on question, or a charging notice in its place; the constructor picks one of the
 * two and chargingScreen then steers the handlers. The 20 ms timer drives both the countdown and
 * the treatment of keys held since power-on, which works by clearing bits in the form manager's
 * shared keyMask. Button presses go through answer, which stores result before the form is
 * removed; a countdown that runs out leaves result at 0. Drawing changes no form state: it reads
 * the countdown, the power status and the model header loaded at construction.
 */
#include "forms/formstartup.h"

#include "forms/formload.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "model/config.h"
#include "platform/firmware_clock.h"
#include "platform/lcd.h"
#include "runtime/globals.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// 20 ms a tick times 50 ticks makes one second, so changing one of these two without the other
// alters the length of the countdown.
constexpr int16_t TIMER_PERIOD = 20;
constexpr int16_t TICKS_PER_SECOND = 50;
constexpr int16_t QUESTION_SECONDS = 10;
constexpr int16_t CHARGING_SECONDS = 6;
constexpr int16_t DIGITS_BELOW = 6;  // the countdown shows its last five seconds
// f5HoldCount is 1 on the first tick and has to pass 9, so F5 itself is masked on the tenth tick,
// about 200 ms in.
constexpr uint8_t F5_HOLD_TICKS = 9;

constexpr uint32_t ALL_KEYS = 0xFFFFFF;
constexpr uint32_t ROTARY_KEYS = KEY_UP | KEY_DOWN;

constexpr int16_t POWER_CHARGER = 0x04;   // getPowerStatus: external power is present
constexpr int16_t POWER_CHARGING = 0x08;  // getPowerStatus: the battery charges

// Layout, local to the form.
constexpr int PANEL_TOP = 180;
constexpr int NOTICE_Y = 40;
constexpr int MODEL_Y = 220;
constexpr int LEFT_X = 10;
constexpr int RIGHT_MARGIN = 5;
constexpr int NAME_WIDTH = 480;  // the model's name is centred on the whole screen's width
constexpr uint32_t DESCRIPTION_COLOUR = 0xFF777777u;
constexpr char ELLIPSIS[] = "\xE2\x80\xA6";

// Service notices of the factory tools; the message table has no entry for them.
constexpr char BOOTLOADER_UPDATED[] = "Bootloader updated.";
constexpr char IDS_CHANGED[] = "!!!IDs changed!!!";
constexpr char TRANSMITTER_RESET[] = "Transmitter reset. ";

const char* text(LocaleMessages id)
{
    return Locale::get(id)->text;
}

// The name of the first held key in the notice's order; false when none of them is held.
bool heldKeyName(uint32_t keys, String& out)
{
    // Bit n of the key word stands for soft key n + 1, so bit 2 gives "F (3)".
    for (int n = 0; n < Form::SOFTKEY_COUNT; ++n) {
        if (keys & (1u << n)) {
            char name[8];
            std::snprintf(name, sizeof name, "F (%d)", n + 1);
            out.append(name);
            return true;
        }
    }
    const struct {
        uint32_t keys;
        LocaleMessages name;
    } named[] = {{KEY_ESC, MSG_ESC},
                 {KEY_ENTER | KEY_UP | KEY_DOWN, MSG_ROTARY},
                 {KEY_MENU, MSG_MENU},
                 {KEY_POWER, MSG_OFF}};
    for (const auto& k : named) {
        if (keys & k.keys) {
            out.append(text(k.name));
            return true;
        }
    }
    const uint32_t trims[] = {KEY_TRIM1_UP | KEY_TRIM1_DOWN, KEY_TRIM2_UP | KEY_TRIM2_DOWN,
                              KEY_TRIM3_UP | KEY_TRIM3_DOWN, KEY_TRIM4_UP | KEY_TRIM4_DOWN};
    // Both directions of a trim share one entry: with KEY_TRIM3_DOWN held the loop stops at t = 2
    // and puts a 3 after the trim label.
    for (int t = 0; t < 4; ++t) {
        if (keys & trims[t]) {
            out.append(text(MSG_TRIM));
            out.append(' ');
            out.int2string(t + 1, 0, 0, '.', false);
            return true;
        }
    }
    return false;
}

// Centres within the given width, not the adapter's own, counted from the adapter's origin: a text
// 100 pixels wide in a width of 480 starts at 190.
void centred(DisplayAdapter* adapter, int width, int y, const char* s, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + (width - Font::getTextWidth(font, s)) / 2, o.y + y, s, font);
}

// The text, or as many of its first characters as fit `width` with "…" after them.
String fitted(const char* s, Font_Enum font, int width)
{
    String out(s);
    if (Font::getTextWidth(font, s) <= width)
        return out;
    const int dots = Font::getTextWidth(font, ELLIPSIS);
    int n = String(s).utfSize();
    // n counts characters, not bytes, and shrinks until the head and the ellipsis fit together. If
    // not even one character fits, it ends at 0 and the ellipsis stands alone.
    while (n > 0 && Font::getFontWidth(font, s, n) + dots > width)
        --n;
    char head[String::MAX_LENGTH + 1];
    // Turns the character count into a byte position, since a UTF-8 character may take several
    // bytes. A null pointer is taken as zero bytes, and the length is capped to leave room for the
    // terminator.
    const char* cut = String::utf8_at(s, n);
    const size_t bytes = cut ? std::min(size_t(cut - s), sizeof head - 1) : 0;
    std::memcpy(head, s, bytes);
    head[bytes] = '\0';
    out.assign(head);
    out.append(ELLIPSIS);
    return out;
}

void rightAligned(DisplayAdapter* adapter, int y, const char* s, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + adapter->getWidth() - RIGHT_MARGIN - Font::getTextWidth(font, s), o.y + y, s, font);
}

void atLeft(DisplayAdapter* adapter, const char* s, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + LEFT_X, o.y + MODEL_Y, s, font);
}

// Parity of the timestamp, used to swap two texts that share one place on the screen.
bool oddSecond()
{
    return Config::getTimestamp() & 1u;
}

}  // namespace

// The choice of screen is made once, here: a charger connected later does not bring up the
// charging screen. On the charging path the early return leaves the soft keys unset and modelRead
// at 0, so no model is drawn.
FormStartup::FormStartup()
    : countdown(QUESTION_SECONDS), tickCount(0), result(0), modelRead(0), f5HoldCount(0), logQuestionAsked(0),
      chargingScreen(0)
{
    powerFormDisabled = 1;
    if (shutDownWhenCharging() && (config.getPowerStatus() & POWER_CHARGER)) {
        chargingScreen = 1;
        countdown = CHARGING_SECONDS;
        return;
    }
    // The order is F1 to F5 and has to match the cases in buttonClicked; F4 has no function.
    setSoftKeys(
        {textKey(MSG_NO), iconKey(Images::DontSave), iconKey(Images::ModelSelect), NO_KEY, textKey(MSG_YES)});
    readModelHeader();
}

FormStartup::~FormStartup()
{
    // followHeldKeys clears bits in this shared mask, and the countdown can close the form while a
    // key is still down. Without the reset those bits would stay cleared after the form is gone.
    FormManager::instance()->keyMask = ALL_KEYS;
}

void FormStartup::readModelHeader()
{
    // The configuration only takes a plain file name, so the path stays inside ./Model.
    char path[40];
    // The buffer holds 39 characters and "./Model/" takes 8 of them, which leaves 31 for the file
    // name; anything longer is cut off.
    std::snprintf(path, sizeof path, "./Model/%s", config.modelFile);
    Json json;
    const JsonError r = json.Parse(ReadChunk, parseModelsCallback, path, &modelInfo);
    // A parse that was stopped early counts as success too, as the header alone is wanted. On any
    // other result modelRead is 0 and printForm leaves the model out.
    modelRead = r == JSON_OK || r == JSON_ERR_STOPPED;
}

int16_t FormStartup::getTimeout()
{
    return TIMER_PERIOD;
}

long FormStartup::returnValue()
{
    return result;
}

// Takes one second off after 50 calls, so an unanswered question closes after 500 ticks.
// followHeldKeys still runs on the tick that removes the form.
bool FormStartup::timerCallback()
{
    if (++tickCount >= TICKS_PER_SECOND) {
        tickCount = 0;
        --countdown;
    }
    if (countdown <= 0)
        removeForm();  // unanswered: 0 switches the transmitter off
    followHeldKeys(txReadButtons());
    return true;
}

// While the manager ignores a held F5, the key is highlighted and masked; once nothing but rotary
// bits is down, its look and the mask go back to normal. logQuestionAsked stays set after F2's
// question, so the first state is not entered again from then on.
void FormStartup::followHeldKeys(uint32_t keys)
{
    FormManager* manager = FormManager::instance();
    if ((keys & KEY_5) && manager->ignoreHeldKey && !logQuestionAsked) {
        if (chargingScreen)
            return;
        // F5 held since power-on: highlighted until released, and never taken as "Yes".
        if (f5HoldCount == 0) {
            // The first tick masks the other held keys but leaves F5 in: with F2 and F5 down, F2's
            // bit alone is cleared.
            f5HoldCount = 1;
            softKey(F5).type = SOFTKEY_TEXT_EDIT;
            manager->keyMask &= ~(keys & ~uint32_t(KEY_5));
        } else if (f5HoldCount <= F5_HOLD_TICKS) {
            ++f5HoldCount;
        }
        // Repeated on the ticks that follow, so a key pressed in addition to the held F5 is masked
        // as well.
        if (f5HoldCount > F5_HOLD_TICKS)
            manager->keyMask &= ~keys;
        return;
    }
    // A key still down puts off the restore, so its bit does not come back while it is pressed.
    // The rotary bits do not count as held here.
    if ((keys & ~ROTARY_KEYS) || chargingScreen)
        return;
    softKey(F5).type = SOFTKEY_TEXT_ALT;
    manager->keyMask = ALL_KEYS;
}

// Stores the value before the form is removed, so returnValue already gives it when the form
// closes. The fixed true lets buttonClicked return the call directly.
bool FormStartup::answer(int32_t value)
{
    result = value;
    removeForm();
    return true;
}

// The dialog's answer is read from the manager as soon as addForm returns. An answer other than 1
// brings back the start question with a full 10 seconds; 1 turns logging off and goes on exactly
// as F5 would.
void FormStartup::askLogging()
{
    logQuestionAsked = 1;
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_DISABLE_LOGGING), nullptr, nullptr, 0, false, 0), true);
    powerFormDisabled = 1;  // whatever the dialog left behind
    if (manager->returnValue != 1) {
        countdown = QUESTION_SECONDS;
        return;
    }
    config.disableLogStatus();  // for this run only
    answer(1);
}

bool FormStartup::buttonClicked(ButtonCode code, int)
{
    // Each key is reported as used, so Esc cannot cut the charging screen's 6 seconds short.
    if (chargingScreen)
        return true;
    switch (code) {
    case KEY_5:
        return answer(1);
    case KEY_3:
        return answer(2);
    case KEY_1:
    case KEY_ESC:
        return answer(0);
    case KEY_2:
        askLogging();
        return true;
    default:
        return false;
    }
}

// ---- drawing ----------------------------------------------------------------------------

void FormStartup::printForm(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // An adapter 180 pixels high or less gets no panel, as the rectangle's height would be zero or
    // negative.
    if (adapter->getHeight() > PANEL_TOP) {
        Current_Color = GetColor(COLOR_PANEL);
        adapter->filledRoundedRectangle(o.x, o.y + PANEL_TOP, adapter->getWidth(),
                                        adapter->getHeight() - PANEL_TOP, PANEL_RADIUS);
    }
    Current_Color = GetColor(COLOR_TEXT);
    const Font_Enum font = Font::getFont(2);
    printNotice(adapter, NOTICE_Y);

    // Leaves one line for the model's name and one for its description, so the question keeps its
    // place whether or not they are drawn.
    const int questionY = MODEL_Y + Font::getFontHeight(font) + Font::getFontHeight(Font::getFont(0));
    centred(adapter, adapter->getWidth(), questionY,
            text(chargingScreen ? MSG_SHUTTING_DOWN : MSG_START_TRANSMITTER), font);

    const bool charging = config.getPowerStatus() & POWER_CHARGING;
    if (charging)
        printCharging(adapter);
    // Applies to both screens; the charging screen starts at 6, so its first second shows no
    // digit.
    if (countdown < DIGITS_BELOW) {
        String digits(8);
        digits.int2string(countdown, 0, 0, '.', false);
        rightAligned(adapter, questionY, digits.text, font);
    }
    // While charging, the power source and the charging label share the left end of this row: the
    // label has the odd seconds, the power source the even ones. The model is drawn when the
    // battery is not charging and no power source took its place.
    if ((!charging || !oddSecond()) && printPowerSource(adapter))
        return;
    if (modelRead && !charging)
        printModel(adapter);
}

void FormStartup::printNotice(DisplayAdapter* adapter, int y) const
{
    const Font_Enum font = Font::getFont(2);
    // Odd countdown values ask for the key to be released and even ones show the notice below, so
    // the two swap each second: 9 asks, 8 shows the notice.
    if (FormManager::instance()->ignoreHeldKey && (countdown & 1)) {
        centred(adapter, adapter->getWidth(), y, text(MSG_RELEASE_BUTTON), font);
        String name(32);
        if (heldKeyName(buttonStates.load(), name))
            centred(adapter, adapter->getWidth(), y + Font::getFontHeight(font), name.text, font);
        return;
    }
    String notice(40);
    // The first condition that holds wins, so a single notice shows at a time; the logos are drawn
    // when none holds.
    if (bldrOverwritten) {
        notice.append(BOOTLOADER_UPDATED);
    } else if (service.idsChanged) {
        notice.append(IDS_CHANGED);
    } else if (resetSource) {
        notice.append(TRANSMITTER_RESET);
        notice.int2string(resetSource, 0, 0, '.', false);
    } else {
        FormLoad::printLogos(adapter);
        return;
    }
    centred(adapter, adapter->getWidth(), y, notice.text, font);
}

void FormStartup::printCharging(DisplayAdapter* adapter) const
{
    const Font_Enum font = Font::getFont(2);
    if (oddSecond())
        atLeft(adapter, text(MSG_CHARGING), font);
    // Zeroed first, so a field that getStats left alone would print as 0 and not as a random
    // value.
    Stats stats = {};
    config.getStats(&stats, false);
    String line(40);
    line.int2string(stats.voltage, 2, 4, '.', false);
    line.append(text(MSG_VOLT));
    line.append("  ");
    line.uint2string(stats.percent, 0, 3, '.', false);
    line.append(text(MSG_PERCENT));
    rightAligned(adapter, MODEL_Y, line.text, font);
}

// The power source in place of the model; true when one was drawn.
bool FormStartup::printPowerSource(DisplayAdapter* adapter) const
{
    const Font_Enum font = Font::getFont(2);
    // External power is tested first, so its text wins when USB_Connected is set as well.
    if (config.getPowerStatus() & POWER_CHARGER) {
        atLeft(adapter, text(MSG_USB_POWER_SUPPLY), font);
        return true;
    }
    if (USB_Connected.load()) {
        atLeft(adapter, text(MSG_USB), font);
        return true;
    }
    return false;
}

void FormStartup::printModel(DisplayAdapter* adapter) const
{
    const Font_Enum font = Font::getFont(2);
    centred(adapter, NAME_WIDTH, MODEL_Y, modelInfo.name.text, font);
    if (!modelInfo.description.length)
        return;
    Current_Color = DESCRIPTION_COLOUR;
    // Centred like the name, so the panel's width (less a margin each side) bounds it twice over.
    const int room = 2 * (adapter->getWidth() - LEFT_X) - NAME_WIDTH;
    // With a panel 400 wide, room is 2 * 390 - 480 = 300; a text of that width centred on 240 runs
    // from 90 to 390, just 10 short of the right edge.
    const String shown = fitted(modelInfo.description.text, Font::getFont(0), room);
    centred(adapter, NAME_WIDTH, MODEL_Y + Font::getFontHeight(font), shown.text, Font::getFont(0));
}
