#pragma once
// Voice announcements of the current UI language.

#include <cstdint>

#include "runtime/vector.h"

struct AudioItem;
struct Telemetry;

// One sound-file name slot of 15 characters.
struct Filestr {
    char name[16] = {};

    // Sound files are listed and searched without regard to case.
    bool operator<(const Filestr& o) const;
    bool operator==(const Filestr& o) const;
};

// STAND-IN (sound subsystem): Voice only records the language it is switched
// to and answers `result`; nothing is loaded and nothing is spoken. The first
// switch logs that voice output is not built yet. A device message finds no
// sound (processVoiceMessage answers `messageResult`).
class Voice {
public:
    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Switches the voice language; the code is taken as the caller gives it.
    int setLocale(const char* code);
    // The sound of a device message (class and id) into `item`: records its
    // call (argument the class) and answers `messageResult`, leaving the item
    // as it is; 2 means the language has no voice.
    int processVoiceMessage(int messageClass, int id, AudioItem* item) const;
    // STAND-IN (sound subsystem): Voice::translateLabel records its call and leaves the label unchanged (no
    // translation table is loaded) Replaces a sensor label (45-byte buffer) by its translation in the voice
    // language.
    void translateLabel(char* label) const;
    // STAND-IN (sound subsystem): Voice::processVoiceOutput records its call (argument the value) and adds no
    // file (no voice files are loaded) Appends to `files` the sound files that speak the value with its
    // label and unit.
    void processVoiceOutput(Telemetry* value, Vector<Filestr>& files) const;

    // Voice language data present: label translation and spoken values run only then. Nothing
    // loads it here; tests set it.
    bool dataLoaded = false;
    char lastCode[8] = {};     // the last code asked for, cut to 7 bytes ("" for null)
    int8_t result = 0;         // what setLocale answers
    int8_t messageResult = 2;  // what processVoiceMessage answers (no voice loaded)
};
