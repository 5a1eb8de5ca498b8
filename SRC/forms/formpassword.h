#pragma once

// The model lock: a two-digit passphrase, typed by multi-tap on F1..F3 (1/2/3, 4/5/6, 7/8/9; no
// zero), locks an unlocked transmitter or unlocks a locked one. After an unlock the user either
// saves the model and configuration in memory or reloads both from their files, discarding what
// was changed while locked. A guard against accidents, not against attackers.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FormPassword : public Form {
public:
    static constexpr int DIGIT_KEYS = 3;
    static constexpr uint8_t COMPLETE = 2;      // position once both digits are in
    static constexpr uint16_t COMMIT_MS = 800;  // a pending digit is taken after this pause
    static constexpr int16_t TIMER_MS = 100;

    // saveOnUnlock: "Yes" after an unlock saves everything; without it "Yes" only closes.
    explicit FormPassword(bool saveOnUnlock);
    ~FormPassword() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    // Writes the pending digit at the position, or with commit first moves past it.
    void updateChar(bool commit);
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;

    char chars[2];      // the entered characters, ' ' while empty
    uint8_t position;   // 0 first digit, 1 second, 2 complete
    uint8_t pending;    // 0 none, else the digit 1..9 still changing with its key
    uint16_t tapTimer;  // ms since the last digit key while one is pending
    uint8_t blink;      // 0..5, the cursor shows at 0..3
    uint8_t reloading;
    uint8_t saving;

private:
    void digitKey(int key);
    void clearEntry();
    void confirm();
    void unlock(int code);
    void setDigitKeys(bool accent);
    void setOkKey(bool accent);
    void reload();

    uint8_t savedPowerFormDisabled;
    uint8_t saveOnUnlock;
    bool locking;  // opened on an unlocked transmitter
    String captions[DIGIT_KEYS];
};
