/*
 * Builds a two-digit code from key presses and pauses, then locks or unlocks the configuration
 * with it. The key handler and the timer share the entry state: a digit is written to chars at
 * once, stays pending while its key can still change it, and is taken by another key, by the pause
 * or by OK. Saving and reloading are not done in the key handler: unlock() only sets a flag and a
 * message, and the next timer tick does the work.
 */
#include "forms/formpassword.h"

#include "forms/formviolatedinputs.h"
#include "forms/menutables.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/metrics.h"
#include "model/config.h"
#include "model/model_timer.h"
#include "model/saveall.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int LINE1_Y = 10;
constexpr int LINE2_Y = 30;
constexpr int DIGITS_Y = 70;
constexpr int CURSOR_OFFSET = 68;  // below the digits' top, less the font height
constexpr int CURSOR_HEIGHT = 5;
// At 100 ms a tick the cycle lasts 600 ms: 400 ms with the cursor (steps 0..3) and 200 ms without.
constexpr uint8_t BLINK_STEPS = 6;
constexpr uint8_t BLINK_SHOWN = 3;  // the cursor shows at steps 0..3
constexpr int DIGIT_FONT = 4;       // 60 px bold
constexpr int WRONG_CODE_SECONDS = 2;
constexpr int PROGRESS_SECONDS = 1;
constexpr int FAILURE_SECONDS = 3;
constexpr int LOAD_ATTEMPTS = 2;
constexpr short RECEIVER_PAUSE_MS = 1000;
constexpr ResultCode CARD_FAILURE = 5;

const char* const DIGIT_CAPTIONS[FormPassword::DIGIT_KEYS] = {"1/2/3", "4/5/6", "7/8/9"};

void showResult(ResultCode r)
{
    const LocaleMessages id = r == CARD_FAILURE ? MSG_SD_CARD_ERROR : resultMessage(r);
    Form::setStatusMessage(Locale::get(id), FAILURE_SECONDS);
}

}  // namespace

FormPassword::FormPassword(bool saveOnUnlock_)
    : chars{' ', ' '}, position(0), pending(0), tapTimer(0), blink(0), reloading(0), saving(0),
      savedPowerFormDisabled(powerFormDisabled), saveOnUnlock(saveOnUnlock_ ? 1 : 0),
      locking(!config.isLocked())
{
    setTitle(Locale::get(locking ? MSG_MODEL_LOCK : MSG_MODEL_UNLOCK));
    for (int i = 0; i < DIGIT_KEYS; ++i)
        captions[i].assign(DIGIT_CAPTIONS[i]);
    // The digits and OK take their look from the entry (setDigitKeys, setOkKey).
    setSoftKeys({textKey(&captions[0]), textKey(&captions[1]), textKey(&captions[2]), textKey(MSG_CLEAR),
                 textKey(MSG_OK)});
    setDigitKeys(true);
    setOkKey(false);
    // The old value was saved by the initializer list before this line. The destructor puts it
    // back instead of writing 0, because this form can open on top of another one.
    powerFormDisabled = 1;
}

FormPassword::~FormPassword()
{
    powerFormDisabled = savedPowerFormDisabled;
    enableLuaLoad(0);
}

void FormPassword::setDigitKeys(bool accent)
{
    for (int i = 0; i < DIGIT_KEYS; ++i)
        softKey(SoftKeySlot(F1 + i)).type = accent ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;
}

void FormPassword::setOkKey(bool accent)
{
    softKey(F5).type = accent ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;
}

void FormPassword::updateChar(bool commit)
{
    // The digit being left is already in chars, so taking it only moves the position. With 5
    // pending as first digit, F1 moves to position 1 and writes '1' there. With the second digit
    // pending, another key moves to COMPLETE and its own digit is dropped, which keeps the write
    // below inside the two characters.
    if (commit && position < COMPLETE)
        ++position;
    if (position == COMPLETE) {
        pending = 0;
        setDigitKeys(false);
        tapTimer = 0;
        setOkKey(true);
        return;
    }
    chars[position] = char('0' + pending);
    tapTimer = 0;
    setDigitKeys(true);
    // OK lights up while the second digit is still pending, matching the test in confirm().
    setOkKey(position == 1 && pending != 0);
}

// key 0..2: F1..F3, each owning three digits.
void FormPassword::digitKey(int key)
{
    if (position == COMPLETE)
        return;
    const int first = 3 * key + 1;
    // The same key again steps through its three digits and wraps: F2 gives 4, 5, 6, then 4. Two
    // digits of one key, such as 11 or 12, therefore need the pause between them, after which
    // pending is 0 and the key starts the next position.
    if (pending != 0 && (pending - 1) / 3 == key) {
        pending = uint8_t(first + (pending - first + 1) % 3);
        updateChar(false);
        return;
    }
    const bool commit = pending != 0;  // another key's digit is taken first
    pending = uint8_t(first);
    updateChar(commit);
}

void FormPassword::clearEntry()
{
    position = 0;
    pending = 0;
    tapTimer = 0;
    chars[0] = chars[1] = ' ';
    setDigitKeys(true);
    setOkKey(false);
}

bool FormPassword::timerCallback()
{
    if (reloading) {
        reload();
        return false;
    }
    // The work waits for this tick so that the message set by unlock() can appear before saveAll
    // blocks.
    if (saving) {
        saving = 0;
        disableLuaBackup();
        saveAll();
        removeForm();
        return false;
    }
    blink = uint8_t((blink + 1) % BLINK_STEPS);
    if (pending == 0) {
        tapTimer = 0;
        return false;
    }
    // Each digit key press restarts this count. The eighth tick reaches 800 and takes the digit;
    // it is already in chars, so only the position and the key looks change.
    tapTimer = uint16_t(tapTimer + TIMER_MS);
    if (tapTimer < COMMIT_MS)
        return false;
    pending = 0;
    tapTimer = 0;
    if (position < COMPLETE)
        ++position;
    setDigitKeys(position < COMPLETE);
    setOkKey(position == COMPLETE);
    return false;
}

void FormPassword::confirm()
{
    const bool ready = position == COMPLETE || (position == 1 && pending != 0);
    if (!ready)
        return;
    // '4' and '7' give 47. Without a zero key the code lies in 11..99, so it fits a char.
    const int code = 10 * (chars[0] - '0') + (chars[1] - '0');
    if (!locking) {
        unlock(code);
        return;
    }
    FormManager* manager = FormManager::instance();
    manager->addForm(
        new FormYesNo(Locale::get(MSG_APPLY_CHANGES), Locale::get(MSG_MODEL_LOCK), nullptr, 0, false, 0),
        true);
    // addForm has run the question to its end here, so returnValue holds the answer. Without a
    // Yes, or if the lock is refused, the form stays open with the entry kept.
    if (manager->returnValue == 1 && config.setLocked(char(code), true))
        removeForm();
}

void FormPassword::unlock(int code)
{
    // This call both checks the code and unlocks. The question below is asked of an already
    // unlocked transmitter and decides only what happens to the changes.
    if (!config.setLocked(char(code), false)) {
        setStatusMessage(Locale::get(MSG_SET_CORRECT_PASSPHRASE), WRONG_CODE_SECONDS);
        clearEntry();
        return;
    }
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_SAVE_ALL_MODEL_CHANGES), nullptr, nullptr, 0, false, 0),
                     true);
    if (manager->returnValue == 1) {
        // FormPower opens this form without saveOnUnlock because its own timer saves everything
        // afterwards.
        if (!saveOnUnlock) {
            removeForm();
            return;
        }
        saving = 1;
        setStatusMessage(Locale::get(MSG_SAVING), PROGRESS_SECONDS);
        return;
    }
    // Any answer other than Yes leads to the reload.
    reloading = 1;
    setStatusMessage(Locale::get(MSG_LOADING), PROGRESS_SECONDS);
}

// Throws away what was changed while locked: the configuration and the model from their files.
void FormPassword::reload()
{
    reloading = 0;
    FormManager* manager = FormManager::instance();
    int result = config.load();
    // One retry at most; the model is loaded only once the configuration has been read.
    for (int attempt = 1; result != 0 && attempt < LOAD_ATTEMPTS; ++attempt)
        result = config.load();
    if (result != 0) {
        showResult(ResultCode(result));
    } else {
        timerButtonState = 0;
        config.clearFlight();
        disableLuaBackup();
        result = loadCurrentModel();
        if (result != 0) {
            showResult(ResultCode(result));
        } else {
            manager->setReceiverDifferentTimeout(RECEIVER_PAUSE_MS);
            if (config.model.controlDifferent != 0)
                manager->addForm(new FormViolatedInputs(), true);
        }
    }
    // Runs after a failed load too, so the menus are reset and the way home is requested in either
    // case.
    TResetMenu();
    manager->returnHome = 1;
}

bool FormPassword::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_2:
    case KEY_3:
        digitKey(code == KEY_1 ? 0 : code == KEY_2 ? 1 : 2);
        return true;
    case KEY_4:
        clearEntry();
        return true;
    case KEY_5:
    case KEY_ENTER:
        confirm();
        return true;
    case KEY_ESC:
        // The pending save or reload runs from this form's timer, so Esc must not remove the form
        // before it is done.
        if (!reloading && !saving)
            removeForm();
        return true;
    default:
        return false;
    }
}

void FormPassword::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    if (reloading || saving)
        return;
    const int w = adapter->getWidth();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    const Font_Enum font = Font::getFont(1);
    auto centred = [&](LocaleMessages id, int y) {
        const char* text = Locale::get(id)->text;
        adapter->string(o.x + (w - Font::getTextWidth(font, text)) / 2, o.y + y, text, font);
    };
    if (locking) {
        centred(MSG_LOCK_HINT_TYPE, LINE1_Y);
        centred(MSG_LOCK_HINT_REMEMBER, LINE2_Y);
    } else {
        centred(MSG_SET_CORRECT_PASSPHRASE, LINE1_Y);
    }
    const Font_Enum digits = Font::getFont(DIGIT_FONT);
    const int digitWidth = Font::getTextWidth(digits, "0");
    const char text[3] = {chars[0], chars[1], 0};
    // The gap between the digits falls on the centre line. With a width of 400 and digits 30 wide
    // the text starts at 170, and the cursor stands at 170 for the first digit and 200 for the
    // second.
    adapter->string(o.x + w / 2 - digitWidth, o.y + DIGITS_Y, text, digits);
    if (position < COMPLETE && blink <= BLINK_SHOWN) {
        const int x = position == 0 ? w / 2 - digitWidth : w / 2;
        adapter->filledRectangle(o.x + x, o.y + Font::getFontHeight(digits) + CURSOR_OFFSET, digitWidth,
                                 CURSOR_HEIGHT);
    }
}
