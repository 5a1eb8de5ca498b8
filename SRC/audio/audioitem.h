#pragma once
// One sound to play: a tone pattern, a sound file or nothing, each with an
// optional vibration pattern, and a timer second in the announcement lists.

#include <cstdint>

// STAND-IN (sound subsystem): AudioItem is the record with its defaults only; no announcement list is loaded
// or played
struct AudioItem {
    int32_t type = 0;   // 0 none, 1 tone, 2 file
    int16_t time = -1;  // timer second of an announcement; -1 elsewhere
    uint8_t vib = 0;    // vibration pattern 0..8, 0 none
    union {
        struct {
            int16_t freq;    // Hz
            int16_t length;  // ms
            int16_t cnt;     // number of tones
        } tone;
        char file[15];  // sound file name, at most 14 bytes
    };

    AudioItem() : tone{3000, 100, 1} {}

    // The announcement lists are sorted and searched by time.
    bool operator<(const AudioItem& o) const { return time < o.time; }
    // The seconds key of a timer announcement (Vector::find).
    bool operator==(int16_t key) const { return time == key; }
    bool operator<(int16_t key) const { return time < key; }
};

#include "audio/voice.h"
#include "runtime/vector.h"

// STAND-IN (sound subsystem): loadTimeAudio empties the list and records its call (argument the report type
// whose file the path names, 1..4, else 0); no list file is read or written
int loadTimeAudio(const char* path, Vector<AudioItem>& list);

// The sound files a choice box offers: empties both lists, puts the single
// entry "..." (no file; the desktop has no sound folder to scan), sorts the
// names and points one entry of `pointers` at each name, in order. The
// callers' limits of both vectors apply.
void prepareAudioFiles(Vector<Filestr>& names, Vector<const char*>& pointers);

// A sound-file choice list as the sound forms hold it: the names and the parallel pointers a
// FileSelectbox shows.
struct SoundFileList {
    static constexpr uint16_t CAPACITY = 500;
    Vector<Filestr> names{CAPACITY};
    Vector<const char*> pointers{CAPACITY};

    void prepare() { prepareAudioFiles(names, pointers); }
    // The entry whose name equals `name` without regard to case, 0 ("...") when it is missing.
    int indexOf(const char* name);
};
