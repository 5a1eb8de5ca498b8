#pragma once
// Start-up measurement: with ORVA_STARTUP_TRACE=1 in the environment, the moment the firmware's
// first frame reaches the LCD widget is written to standard error with the time since the
// process started, the CPU time, the page faults, the mapped shared objects and the resident
// memory, after a line with the moments of the start's steps (so a slow start shows which step
// took the time). Nothing happens without it.

class DisplayDriver;

void traceFirstFrame(DisplayDriver* lcd);
// Notes the moment a step of the start ends ("main", "application", ...); GUI thread only.
void traceStartupStep(const char* name);
