#pragma once
// Sound items and the timer announcement lists. An AudioItem is one sound to
// play: a tone pattern, a sound file or nothing, each with an optional
// vibration pattern, and a timer second in the announcement lists. Filestr is
// the slot in which sound file names travel (play lists, file choices).

#include <cstdint>

#include "runtime/vector.h"

class Json;
class JsonValue;
struct JsonKeyValue;

enum AudioItemType : int32_t {
    AUDIO_NONE = 0,
    AUDIO_TONE = 1,
    AUDIO_FILE = 2,
};

constexpr uint16_t MAX_TIMER_AUDIO_ITEMS = 80;

#pragma pack(push, 1)
struct AudioItem {
    int32_t type = AUDIO_NONE;  // AudioItemType
    int16_t time = -1;          // timer second of an announcement; -1 elsewhere
    uint8_t vib = 0;            // vibration pattern 0..8, 0 none
    union {
        struct {
            int16_t freq;    // Hz, 200..8000
            int16_t length;  // ms, 10..8000
            int16_t cnt;     // number of tones, 1..10
        } tone;
        char file[15];  // sound file name, at most 14 bytes; shares the tone's bytes
    };

    AudioItem() : tone{3000, 100, 1} {}

    // The announcement lists are sorted and searched by time.
    bool operator<(const AudioItem& o) const { return time < o.time; }
    // The seconds key of a timer announcement (Vector::find).
    bool operator==(int16_t key) const { return time == key; }
    bool operator<(int16_t key) const { return time < key; }
};
#pragma pack(pop)

// One sound-file name slot: at most 14 bytes and the terminator.
struct Filestr {
    char name[15] = {};

    // Sound files are listed and searched without regard to case.
    bool operator<(const Filestr& o) const;
    bool operator==(const Filestr& o) const;
};

// Fills `list` from the timer announcement list at `path` and sorts it by
// time. A file that is missing or fails to load is replaced by the default
// list (an existing one is first kept as "<path>.bak"); more than 80 items
// keep the first 80. Returns 0.
int loadTimeAudio(const char* path, Vector<AudioItem>& list);
// Writes `list` to `path` through a temporary file; 0, or 18 when it cannot
// be written.
int saveTimeAudio(const char* path, Vector<AudioItem>& list);
// Replaces the content of `list` by the 16 built-in tone items.
void loadDefaultTimeAudio(Vector<AudioItem>& list);
// Applies the sound members of one JSON object to `item`, each clamped: "Type",
// "Vib", a tone's "Freq", "Cnt" and "Length", a file item's "File"; members not
// given keep the item's values. False when "Type" is missing or a file item
// has no "File" of at most 14 bytes.
bool readAudioItem(Vector<JsonKeyValue*>* members, AudioItem& item);
// The reader's select callback for one list object; `user` is the list.
bool parseAudioJsonCallback(JsonValue* value, int* result, void* user);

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

// Plays one item: starts its vibration pattern unless `vibrationMode` has a
// bit other than bit 1 set, shows "On" for a second and notes the item in the
// sound record. The desktop has no sound output; nothing waits. `systemMessage`
// has no effect.
void playAudioItem(const AudioItem* item, uint8_t vibrationMode, bool systemMessage);

// Notes a sound file that falls due (an alarm's or an event sound's) in the
// sound record at the playback volume, with the vibration pattern it asks for.
// Unlike playAudioItem it shows nothing, so the alarm's own text stays on the
// status line; an empty name with no vibration is not noted.
void recordSoundFile(const char* file, uint8_t vibration);

// Notes a composed announcement (its files in speaking order) in the sound
// record, at the playback volume; an empty list is not noted.
void recordVoiceList(const Vector<Filestr>& files);
