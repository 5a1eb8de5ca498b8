#pragma once
// Voice announcements of the current UI language.

#include <cstdint>

// STAND-IN (sound subsystem): Voice only records the language it is switched
// to and answers `result`; nothing is loaded and nothing is spoken. The first
// switch logs that voice output is not built yet.
class Voice {
public:
    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Switches the voice language; the code is taken as the caller gives it.
    int setLocale(const char* code);

    char lastCode[8] = {}; // the last code asked for, cut to 7 bytes ("" for null)
    int8_t result = 0;     // what setLocale answers
};
