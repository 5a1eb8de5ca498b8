#pragma once

// A logical switch: two conditioned inputs, their combination and its delays.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"

enum : uint8_t {
    LOGIC_ENABLED = 0x01,
    LOGIC_LATCH = 0x02,  // set/reset latch of logic type 5
};

class LogicSwitch {
public:
    char shortName[4] = {};          // "L1".."L24"
    FixedString<31> label;           // "Label"
    SwitchItem input1{true, false};  // "Switch1"
    SwitchItem input2{true, false};  // "Switch2"
    uint8_t conditions = 1;          // low nibble "Cond1", high nibble "Cond2"
    int16_t value1 = 0;
    int16_t value2 = 0;
    int16_t state1 = 0;
    int16_t state2 = 0;
    int32_t logicType = 0;   // "Log-Type"
    int8_t upTime = 0;       // "Up-Time"
    int8_t downTime = 0;     // "Dn-Time"
    uint8_t delayTypes = 0;  // low nibble "Up-Type", high nibble "Dn-Type"
    int16_t delayTimer = 0;
    int16_t nextOutput = 0;
    int16_t output = 0;
    uint8_t flags = 0;  // bit 0 "Enabled", bit 1 latch of type 5

    // Back to the defaults, keeping the short name.
    void reset();

    // One evaluation step of dt ms: writes nextOutput (the caller publishes
    // it into output); a disabled switch rests at 0.
    void updateValue(int16_t dt)
    {
        if (flags & LOGIC_ENABLED)
            evaluate(dt);
        else
            nextOutput = 0;
    }
    // The switch gives intermediate values (a bar rather than on/off).
    bool isProportionalView() const;

private:
    // updateValue of an enabled switch (model_support.cpp).
    void evaluate(int16_t dt);
};

// Conditions of a logical switch input (LogSwCondition).
enum LogSwCondition : uint8_t {
    LOGSW_LESS = 0,         // "X<"
    LOGSW_GREATER = 1,      // "X>"
    LOGSW_LINEAR = 2,       // "Lin"
    LOGSW_ABS_LESS = 3,     // "|X|<"
    LOGSW_ABS_GREATER = 4,  // "|X|>"
    LOGSW_EQUAL = 5,        // "X="
    LOGSW_NEAR = 6,         // "X~"
};

// Combinations of the two inputs (LogSwType).
enum LogSwType : int32_t {
    LOGSW_PASS = 0,  // "..."
    LOGSW_AND = 1,
    LOGSW_OR = 2,
    LOGSW_MULTI = 3,
    LOGSW_XOR = 4,
    LOGSW_SET_RESET = 5,  // a rising edge of A sets, of B resets
    LOGSW_A_GREATER = 6,
    LOGSW_A_LESS = 7,
    LOGSW_A_EQUAL = 8,
};

// The condition rule of a logical switch input: the value compared with
// `compare` through a dead band of 100 that keeps the previous state.
int16_t evaluateControl(int16_t value, int16_t previous, LogSwCondition condition, int16_t compare);
