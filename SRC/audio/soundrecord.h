#pragma once
// The record of everything that would have sounded. The desktop has no sound
// output, so every tone, sound file and composed announcement is noted here
// instead, with its volume and vibration; the headless driver prints it. The
// firmware thread appends, any thread may read; the lock is held only while an
// entry is copied, so the tick never waits on a reader.

#include <cstdint>

enum SoundKind : uint8_t {
    SOUNDREC_NONE = 0,   // no sound: only the vibration
    SOUNDREC_TONE = 1,   // a tone pattern
    SOUNDREC_FILE = 2,   // one sound file
    SOUNDREC_VOICE = 3,  // a composed announcement: its files in speaking order
};

struct SoundRecordEntry {
    SoundKind kind = SOUNDREC_NONE;
    int16_t freq = 0;     // tone: Hz
    int16_t length = 0;   // tone: ms
    int16_t cnt = 0;      // tone: number of tones
    uint8_t volume = 0;   // 0..100
    uint8_t vib = 0;      // vibration pattern started with it, 0 none
    char text[160] = {};  // file: its name; voice: the names separated by blanks (cut when longer)
};

namespace SoundRecord {

constexpr uint32_t CAPACITY = 256;

void add(const SoundRecordEntry& entry);
void clear();
// Entries added since the last clear; the oldest ones drop out past CAPACITY.
uint32_t size();
// Entry i, 0 = the oldest kept; a default entry past the end.
SoundRecordEntry at(uint32_t i);
// One line of the driver's listing: "tone 4000 200 1 vol 80 vib 0",
// "file warn.wav vol 80 vib 5", "voice height.wav 1m.wav vol 80 vib 0",
// "none vol 0 vib 5".
void format(const SoundRecordEntry& entry, char* out, unsigned size);

}  // namespace SoundRecord
