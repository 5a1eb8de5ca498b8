#pragma once
// The voice-command set the configuration holds: the command recognised last
// and the user's label of each of the 16 commands.

#include <cstdint>

// STAND-IN (sound subsystem): VoiceRecognitionData keeps only the recognised command (none, -1) and empty labels; nothing recognises a command or loads the set
class VoiceRecognitionData {
public:
    static constexpr int COMMANDS = 16; // the keyword and V01..V15

    int32_t recognised = -1;            // 1..15, negative when none
    char labels[COMMANDS][16] = {};
};
