#pragma once
// Start-up measurement: with ORVA_STARTUP_TRACE=1 in the environment, the moment the firmware's
// first frame reaches the LCD widget is written to standard error with the time since the
// process started, the mapped shared objects and the resident memory. Nothing happens without it.

class DisplayDriver;

void traceFirstFrame(DisplayDriver* lcd);
