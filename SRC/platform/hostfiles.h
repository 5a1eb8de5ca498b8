#pragma once

// The file names the desktop host hands the firmware, as Qt objects. Only the host, the platform
// and the tests include this header.

#include <QString>

// The model file chosen in the host's file-open dialog (runtime/hostcontrols.h hands it over);
// empty when cancelled.
extern QString fileName;
