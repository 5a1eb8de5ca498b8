#pragma once

// The common body of the placeholder screens listed in SRC/STANDINS.md: the screen records its
// opening in the call log and shows its class name as the title. It either closes on its first
// tick with a fixed answer, or waits for one of its keys and answers that key's value.

#include "gui/form.h"
#include "runtime/standinlog.h"

#include <initializer_list>

// A key that closes a placeholder screen, the answer it leaves and the soft-key label that names
// it (null: no label; only F1..F5 have one).
struct StandInKey {
    ButtonCode key;
    long answer;
    const char* label;
};

class StandInForm : public Form {
public:
    static constexpr int MAX_KEYS = 6;

    const char* name;  // the screen's class name, also its title

    // Closes on its first tick, answering `answer`.
    StandInForm(const char* name_, int32_t arg, long answer_)
        : name(name_), titleText(name_), answer(answer_), closeOnFirstTick(true)
    {
        StandInLog::record(name_, arg);
        setTitle(&titleText);
    }

    // Stays until one of `keys` is pressed.
    StandInForm(const char* name_, int32_t arg, std::initializer_list<StandInKey> keys_)
        : name(name_), titleText(name_), answer(0), closeOnFirstTick(false)
    {
        StandInLog::record(name_, arg);
        setTitle(&titleText);
        for (const StandInKey& k : keys_) {
            if (keyCount == MAX_KEYS)
                break;
            keys[keyCount++] = k;
            const int slot = softKeySlot(k.key);
            if (slot >= 0 && k.label) {
                labels[slot].assign(k.label);
                softKey(SoftKeySlot(slot)) = textKey(&labels[slot]);
            }
        }
    }

    int16_t getTimeout() override { return closeOnFirstTick ? 20 : 0; }
    bool timerCallback() override
    {
        if (closeOnFirstTick)
            removeForm();
        return false;
    }
    bool buttonClicked(ButtonCode code, int repeat) override
    {
        for (int i = 0; i < keyCount; ++i) {
            if (keys[i].key == code) {
                answer = keys[i].answer;
                chosen(keys[i]);
                removeForm();
                return true;
            }
        }
        return Form::buttonClicked(code, repeat);
    }
    long returnValue() override { return answer; }

protected:
    // Runs when a key closes the screen, before it closes.
    virtual void chosen(const StandInKey&) {}

private:
    static int softKeySlot(ButtonCode key)
    {
        for (int i = 0; i < SOFTKEY_COUNT; ++i)
            if (key == ButtonCode(1u << i))
                return i;
        return -1;
    }

    String titleText;
    String labels[SOFTKEY_COUNT];
    StandInKey keys[MAX_KEYS] = {};
    int keyCount = 0;
    long answer;
    bool closeOnFirstTick;
};
