#pragma once
// The voice-command recogniser.

#include <cstdint>

// STAND-IN (sound subsystem): VoiceRecognition holds only its two flags, both
// clear (idle); there is no recogniser behind it yet.
class VoiceRecognition {
public:
    uint8_t enabled = 0;
    uint8_t initialised = 0;
};

extern VoiceRecognition voiceRecognition;
