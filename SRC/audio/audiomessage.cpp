/*
 * Reads and writes the timer announcement lists as JSON and turns sounds that would be played into
 * entries of the sound record. loadTimeAudio lets the parser hand the file's values to
 * parseAudioJsonCallback, which builds an AudioItem through readAudioItem and appends it; a failed
 * parse ends in the built-in tones, saved in place of the file. Single sounds meet in recordItem,
 * which picks the volume, while recordVoiceList builds its own entry. The file choice list keeps
 * pointers into its name vector, so both have to be rebuilt together.
 */
#include "audio/audiomessage.h"

#include <cstring>

#include "audio/soundrecord.h"
#include "model/config.h"
#include "model/model_save_load.h"
#include "runtime/ioc.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/safesave.h"
#include "runtime/statusline.h"
#include "runtime/utils.h"

namespace {

constexpr int MAX_FILE_NAME = 14;
constexpr int LIST_SAVE_FAILED = 18;
constexpr uint8_t VIB_MODE_ALLOWED = 0x02;  // the only mode bit that leaves the vibration on

// A clamped integer member when present (and an integer).
bool readClamped(Vector<JsonKeyValue*>* members, const char* key, int lo, int hi, int* out)
{
    const int* v = Json::findInt(key, members);
    if (!v)
        return false;
    *out = *v;
    checkLimits(out, lo, hi);
    return true;
}

struct DefaultTone {
    int16_t time;
    int16_t freq;
    int16_t length;
    int16_t cnt;
};

// The built-in list, in the order it is written.
const DefaultTone DEFAULT_TONES[] = {
    {0, 5500, 1000, 1},  {-1, 5500, 200, 1},  {-2, 5500, 200, 1},  {-3, 5500, 200, 1},
    {-4, 5500, 200, 1},  {-5, 5500, 200, 1},  {-6, 4000, 200, 1},  {-7, 4000, 200, 1},
    {-8, 4000, 200, 1},  {-9, 4000, 200, 1},  {-10, 4000, 200, 1}, {-20, 4000, 200, 2},
    {-30, 4000, 200, 3}, {-40, 4000, 200, 1}, {-50, 4000, 200, 1}, {-60, 4000, 200, 1},
};

JsonError writeItem(Json& json, const AudioItem& item)
{
    json.openObject();
    ModelFile::writeInt(json, "Time", item.time);
    ModelFile::writeInt(json, "Type", item.type);
    if (item.type == AUDIO_TONE) {
        ModelFile::writeInt(json, "Freq", item.tone.freq);
        ModelFile::writeInt(json, "Cnt", item.tone.cnt);
        ModelFile::writeInt(json, "Length", item.tone.length);
    } else if (item.type == AUDIO_FILE) {
        // One byte more than the field and zeroed, so the string ends even if all 15 bytes of the
        // field are used.
        char name[sizeof item.file + 1] = {};
        std::memcpy(name, item.file, sizeof item.file);
        ModelFile::writeString(json, "File", name);
    }
    return json.closeObject();
}

JsonError writeList(Json& json, void* context)
{
    const Vector<AudioItem>& list = *static_cast<const Vector<AudioItem>*>(context);
    json.openArray();
    for (unsigned i = 0; i < list.count; i++)
        writeItem(json, list.data[i]);
    return json.closeArray();
}

// A list that failed to load is kept beside its replacement, so a hand-edited
// file is never lost; an older copy is replaced. Only a plain file is moved.
void keepFailedList(const char* path)
{
    char kept[300];
    FileFolder info;
    // The 5 is ".bak" and its terminator: a path of 295 bytes just fills the 300, one of 296 is
    // left alone.
    if (std::strlen(path) + 5 > sizeof kept || fileInfo(path, &info) != 1 || info.attributes != 0)
        return;
    std::strcpy(kept, path);
    std::strcat(kept, ".bak");
    moveFile(path, kept);
}

uint8_t volumeOf(const AudioItem& item)
{
    if (AUDIO_mute || item.type == AUDIO_NONE)
        return 0;
    return item.type == AUDIO_TONE ? AUDIO_beepVolume : AUDIO_playbackVolume;
}

void recordItem(const AudioItem& item, bool vibrated)
{
    SoundRecordEntry e;
    e.kind = static_cast<SoundKind>(item.type);  // none, tone and file share their numbers
    if (item.type == AUDIO_TONE) {
        e.freq = item.tone.freq;
        e.length = item.tone.length;
        e.cnt = item.tone.cnt;
    } else if (item.type == AUDIO_FILE) {
        std::memcpy(e.text, item.file, sizeof item.file);
    }
    e.volume = volumeOf(item);
    e.vib = vibrated ? item.vib : 0;
    SoundRecord::add(e);
}

}  // namespace

// "Type" is read first since it decides which union member the rest fills. The item may be partly
// changed when this returns false, so the caller has to drop it.
bool readAudioItem(Vector<JsonKeyValue*>* members, AudioItem& item)
{
    int v = 0;
    if (!readClamped(members, "Type", 0, 2, &v))
        return false;
    item.type = v;
    if (readClamped(members, "Vib", 0, 8, &v))
        item.vib = static_cast<uint8_t>(v);
    if (item.type == AUDIO_TONE) {
        if (readClamped(members, "Freq", 200, 8000, &v))
            item.tone.freq = static_cast<int16_t>(v);
        if (readClamped(members, "Cnt", 1, 10, &v))
            item.tone.cnt = static_cast<int16_t>(v);
        if (readClamped(members, "Length", 10, 8000, &v))
            item.tone.length = static_cast<int16_t>(v);
    } else if (item.type == AUDIO_FILE) {
        const String* file = Json::findString("File", members);
        if (!file || file->length > MAX_FILE_NAME)
            return false;
        // The name shares its bytes with the tone defaults 3000, 100 and 1; without clearing, they
        // would follow a short name instead of a terminator.
        std::memset(item.file, 0, sizeof item.file);
        std::memcpy(item.file, file->text, file->length);
    }
    return true;
}

bool parseAudioJsonCallback(JsonValue* value, int* result, void* user)
{
    if (value->kind != JSON_OBJECT)
        return true;
    Vector<AudioItem>& list = *static_cast<Vector<AudioItem>*>(user);
    Vector<JsonKeyValue*>* members = value->getObject();
    AudioItem item;
    int time = 0;
    // An object without "Time" or with unusable sound members reports an error, unlike the stop
    // code below, which loadTimeAudio accepts.
    if (!readClamped(members, "Time", -32768, 32767, &time) || !readAudioItem(members, item)) {
        *result = 1;
        return false;
    }
    item.time = static_cast<int16_t>(time);
    if (item.type == AUDIO_NONE)
        return false;  // read, but not kept
    // The 81st item to be kept ends the reading with the stop code, which loadTimeAudio accepts,
    // so the first 80 stay; items of type none are not counted.
    if (list.count >= MAX_TIMER_AUDIO_ITEMS || list.append(item) != 0)
        *result = JSON_ERR_STOPPED;
    return false;
}

int loadTimeAudio(const char* path, Vector<AudioItem>& list)
{
    list.clear();
    list.flags &= ~VECTOR_SORTED;
    Json json;
    const JsonError r = json.Parse(ReadChunk, parseAudioJsonCallback, path, &list);
    if (r != JSON_OK && r != JSON_ERR_STOPPED) {
        // The failed file has to be moved before saveTimeAudio writes the defaults to the same
        // path.
        keepFailedList(path);
        loadDefaultTimeAudio(list);
        saveTimeAudio(path, list);
    }
    // Ascending by time: the built-in list, written from 0 down to -60, ends up with -60 first and
    // 0 last.
    list.sort();
    return 0;
}

int saveTimeAudio(const char* path, Vector<AudioItem>& list)
{
    return saveJsonSafely(path, writeList, &list) == JSON_OK ? 0 : LIST_SAVE_FAILED;
}

void loadDefaultTimeAudio(Vector<AudioItem>& list)
{
    list.clear();
    for (const DefaultTone& d : DEFAULT_TONES) {
        AudioItem item;
        item.type = AUDIO_TONE;
        item.time = d.time;
        item.tone.freq = d.freq;
        item.tone.length = d.length;
        item.tone.cnt = d.cnt;
        list.append(item);
    }
}

bool Filestr::operator<(const Filestr& o) const
{
    // Ordering and equality use the same comparison, so a search in a sorted list finds "BEEP"
    // under "beep".
    return asciiCaseCompare(name, o.name, sizeof name) < 0;
}

bool Filestr::operator==(const Filestr& o) const
{
    return asciiCaseCompare(name, o.name, sizeof name) == 0;
}

void prepareAudioFiles(Vector<Filestr>& names, Vector<const char*>& pointers)
{
    names.clear();
    if (pointers.data)
        pointers.clear();
    Filestr none;
    copyString(none.name, "...", sizeof none.name - 1);
    names.append(none);
    names.sort();
    // Filled after the sort, because the pointers refer to the slots inside names.data; changing
    // `names` later would leave them pointing at other or released memory.
    for (unsigned i = 0; i < names.count; i++)
        pointers.append(names.data[i].name);
}

int SoundFileList::indexOf(const char* name)
{
    Filestr key;
    copyString(key.name, name, sizeof key.name - 1);
    const int found = names.find(key);
    return found < 0 ? 0 : found;
}

void playAudioItem(const AudioItem* item, uint8_t vibrationMode, bool)
{
    if (!item)
        return;
    // Mode 0 and mode 2 pass; mode 3 leaves bit 0 after the mask and keeps the vibration off.
    const bool vibrate = item->vib != 0 && (vibrationMode & ~VIB_MODE_ALLOWED) == 0;
    if (vibrate)
        config.startVibration(item->vib);
    StatusLine::setStatusMessage(Locale::get(MSG_ON), 1);
    if (item->type != AUDIO_NONE || vibrate)
        recordItem(*item, vibrate);
}

void recordSoundFile(const char* file, uint8_t vibration)
{
    AudioItem item;
    // A null or empty name becomes type none, which is still noted when there is a vibration.
    item.type = file && file[0] ? AUDIO_FILE : AUDIO_NONE;
    if (item.type == AUDIO_FILE)
        strlcpy(item.file, file, sizeof item.file);
    item.vib = vibration;
    if (item.type != AUDIO_NONE || vibration != 0)
        recordItem(item, vibration != 0);
}

void recordVoiceList(const Vector<Filestr>& files)
{
    if (files.count == 0)
        return;
    SoundRecordEntry e;
    e.kind = SOUNDREC_VOICE;
    e.volume = AUDIO_mute ? 0 : AUDIO_playbackVolume;
    for (unsigned i = 0; i < files.count; i++) {
        // The names are joined by single spaces and strlcat cuts what exceeds the text field, so a
        // long announcement is recorded shortened.
        if (i > 0)
            strlcat(e.text, " ", sizeof e.text);
        strlcat(e.text, files.data[i].name, sizeof e.text);
    }
    SoundRecord::add(e);
}
