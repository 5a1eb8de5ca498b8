#pragma once

// The common body of the placeholder screens listed in SRC/STANDINS.md: the screen records its
// opening in the call log and closes on its first tick with a fixed answer.

#include "form.h"
#include "standinlog.h"

class StandInForm : public Form {
public:
    StandInForm(const char* name, int32_t arg, long answer) : answer(answer) { StandInLog::record(name, arg); }

    int16_t getTimeout() override { return 20; }
    bool timerCallback() override
    {
        removeForm();
        return false;
    }
    long returnValue() override { return answer; }

private:
    long answer;
};
