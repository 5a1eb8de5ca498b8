#pragma once

// The diagnostics page, reached from the quick settings while the configuration's debug setting is
// on: the raw readings of the four stick axes and of eight switches, and the use of the
// large-buffer heap, read anew every 100 ms. The keys only close it.

#include "gui/form.h"

#include <cstdint>

class Label;

class FormDebugConfig : public Form {
public:
    static constexpr int COLUMNS = 4;
    static constexpr int16_t TIMER_MS = 100;
    static constexpr int LEFT_SWITCHES = 8;    // control items 8..11
    static constexpr int RIGHT_SWITCHES = 12;  // control items 12..15

    FormDebugConfig();
    ~FormDebugConfig() override;

    static Form* instance(void*) { return new FormDebugConfig(); }

    void buildMenu();
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    bool buttonClicked(ButtonCode code, int repeat) override;
    void backlitChanged(FormComponent*) {}
    long returnValue() override { return 0; }

    Label* values[COLUMNS] = {};
    Label* missing[COLUMNS] = {};
    Label* leftSwitches[COLUMNS] = {};
    Label* rightSwitches[COLUMNS] = {};
    Label* memoryInternal = nullptr;
    Label* memoryExternal = nullptr;

private:
    void addValueRow(const char* caption, Label** labels);
};
