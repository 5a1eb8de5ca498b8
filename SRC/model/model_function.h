#pragma once

// A model function (aileron, throttle, a user function, ...): its code, control, trim and
// trainer settings.

#include <cstdint>

#include "model/functioncodes.h"
#include "model/model_record.h"
#include "model/model_switches.h"

// Sort key of a function code: the user functions come after all others.
inline int functionSortKey(int16_t code)
{
    return code >= FUNC_USER_FIRST && code <= FUNC_USER_LAST ? code + 114 : code;
}

// The key Vector::find bisects the function lists with: the sort key, and
// the code itself, so that a code above 42 whose number equals a user
// function's sort key (128..143) does not find that user function.
struct FunctionKey {
    int key;
    int16_t code;
};

enum : uint8_t {
    FUNCTION_TRAINER = 0x01,           // trainer enabled
    FUNCTION_TRAINER_REPLACES = 0x02,  // the student replaces the control
    FUNCTION_G_TRIM = 0x04,
    FUNCTION_G_CURVE = 0x08,
    FUNCTION_G_DR = 0x10,
};

class ModelFunction {
public:
    int16_t code = 0;                    // "ID", FunctionCode 1..42
    FixedString<49> label;               // "Label"
    SwitchItem control{true, true};      // "Control"
    SwitchItem trimControl{true, true};  // "Trim-Control", proportional by default
    int8_t trimMax = 50;                 // "Trim-Max", percent
    uint8_t flags = FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR;
    int8_t trainerValue = 100;  // "Trainer-Value", percent
    int8_t trainerChannel = 0;  // "Trainer-Channel", 1-based, 0 = none
    // Run time, kept by the function stage.
    int16_t outputPercent = 0;
    int16_t delayState = 0;
    int16_t mirroredDelayState = 0;
    int16_t output = 0;
    int16_t mirroredOutput = 0;
    int32_t positiveTotal = 0;
    int32_t negativeTotal = 0;
    int32_t previousPositiveTotal = 0;
    int32_t previousNegativeTotal = 0;

    ModelFunction() { trimControl.setProportionalWhenAllowed(); }

    // The control's value; inline, as the function stage reads it for every function.
    int16_t updateInputs() { return control.getValue(); }
    // The input in teacher mode, given the student's channel value.
    int16_t updateTrainerInputs(int16_t student);
    // The analog trim: trim control × trim max / 100; 0 without a source id.
    int16_t getTrimValue() { return trimControl.id > 0 ? readTrimControl() : 0; }

    bool operator<(const ModelFunction& o) const { return functionSortKey(code) < functionSortKey(o.code); }
    bool operator==(FunctionKey k) const { return code == k.code && functionSortKey(code) == k.key; }
    bool operator<(FunctionKey k) const { return functionSortKey(code) < k.key; }

private:
    // (model_support.cpp) getTrimValue of an assigned trim control.
    int16_t readTrimControl();
};

constexpr uint16_t MAX_FUNCTIONS = 24;
