#pragma once
// The system configuration.

#include <cstdint>

// STAND-IN (system configuration): Config holds only the UI language fields and
// the two navigation flags the form framework reads;
// nothing reads or writes ./Config.jsn yet.
class Config {
public:
    char language[3] = {'e', 'n', '\0'}; // two-letter UI language code
    int16_t languageIndex = -1;          // its index in the installed language list
    bool reversedNavigation = false;     // the rotary keys move the focus the other way
    bool rolloverNavigation = true;      // the focus wraps around at the ends of a list
};

extern Config config;
