#pragma once
// The call log of the placeholder services that stand in for subsystems not built yet (see
// SRC/STANDINS.md). Each placeholder records its name and one argument here and does nothing
// else, so tests can check which services ran, with what and in which order. Firmware thread
// only; the log keeps the most recent CAPACITY calls.

#include <cstdint>

struct StandInCall {
    const char* name;     // the service, e.g. "Model::updateTimers" (a string literal)
    int32_t arg;          // its main argument (0 when it has none)
    uint8_t modelAccess;  // the model access was open during the call
};

namespace StandInLog {

constexpr uint32_t CAPACITY = 16384;

// Whether the model access is open, noted with each call. The model sits above the runtime, so
// the firmware's top layer sets it (app/globals.cpp); without one every call counts as outside.
extern bool (*modelAccessOpen)();

// Appends a call with the state of the model access at that moment.
void record(const char* name, int32_t arg = 0);
void clear();

// Calls recorded since the last clear (the oldest ones drop out past CAPACITY).
uint32_t size();
// Call i, 0 = the oldest kept; a null name past the end.
StandInCall at(uint32_t i);
// How many kept calls carry this name.
uint32_t count(const char* name);

}  // namespace StandInLog
