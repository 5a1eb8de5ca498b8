#pragma once
// The voice-command set the configuration holds: the command recognised last,
// the user's label of each of the 16 commands, and the sensitivity and volume
// kept in ./Config.jsn.

#include <cstdint>

#include "runtime/json.h"

// STAND-IN (sound subsystem): VoiceRecognitionData keeps only the recognised command (none, -1), the 16
// labels, sensitivity and volume; load and save keep "VoiceSens", "VoiceVol" and "VoiceRec" of ./Config.jsn;
// nothing recognises a command or records a template
class VoiceRecognitionData {
public:
    static constexpr int COMMANDS = 16;   // the keyword and V01..V15
    static constexpr int LABEL_MAX = 15;  // bytes of a label

    int32_t recognised = -1;  // 1..15, negative when none
    char labels[COMMANDS][LABEL_MAX + 1] = {};
    uint8_t loaded = 0;      // the settings were read from the file
    uint8_t voiceSens = 50;  // "VoiceSens"
    uint8_t voiceVol = 50;   // "VoiceVol"

    // Reads "VoiceSens", "VoiceVol" (each clamped 0..255, when present) and
    // the labels from "VoiceRec" up to the first element that is no string
    // (a label is cut at 15 bytes, before a partial UTF-8 character); marks
    // the set loaded; 0.
    int load(Vector<JsonKeyValue*>* members);
    // Writes the three keys as members of the open object; the writer's result.
    JsonError save(Json& json) const;
};
