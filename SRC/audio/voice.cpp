/*
 * Loads the rules of one language into sorted tables and answers label and message lookups. Both
 * setLocale and setLocaleFile end in load, which empties the tables, reads the file into memory
 * and lets the JSON reader hand its values to parseVoiceCallback; that picks a reader by the
 * entry's type, and the reader fills a table. Sorting and the loaded mark come last, after a parse
 * without errors. Message sounds take a separate path: processVoiceMessage needs a loaded voice
 * and a valid code, then parses msg.jsn with its own callback and leaves the tables alone.
 */
#include "audio/voice.h"

#include <cstdio>
#include <cstring>

#include "runtime/ioc.h"
#include "runtime/json.h"
#include "runtime/utils.h"

namespace {

constexpr int LOAD_FAILED = 5;
constexpr int ENTRY_MALFORMED = 1;
constexpr int MAX_FILE = VOICE_NAME - 1;
constexpr int MAX_LABEL = VOICE_LABEL - 1;
constexpr int MAX_UNIT = 4;
constexpr int MAX_OPT = 3;
// A rules file of full tables is about 40 KiB; anything far larger is not one.
constexpr int MAX_VOICE_FILE = 256 * 1024;

// A whole file in memory. The voice reads through this rather than the shared
// JSON file handle, so the voice tester can load its rules on the GUI thread.
struct FileImage {
    unsigned char* data = nullptr;
    int size = 0;
    int position = 0;

    FileImage() = default;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage() { fwFree(data); }

    // Call it once per image: data is not released before a new allocation and position is not
    // rewound. An empty or oversized file is refused before memory is taken, and size stays 0
    // unless every byte arrived.
    bool read(const char* path)
    {
        FILE* f = nullptr;
        if (!path || openFileRead(path, &f) != 0)
            return false;
        const uint32_t n = fSize(&f);
        bool ok = n > 0 && n <= uint32_t(MAX_VOICE_FILE);
        if (ok) {
            data = static_cast<unsigned char*>(fwMalloc(n));
            int count = 0;
            ok = data && readFile(data, int(n), &f, &count) == 0 && count == int(n);
            size = ok ? count : 0;
        }
        closeFile(&f);
        return ok;
    }
};

// The reader's read callback over a FileImage; the open and the final close
// calls have nothing to do.
int readImage(unsigned char* buf, int len, bool open, const void* context)
{
    if (open)
        return 0;
    FileImage* image = static_cast<FileImage*>(const_cast<void*>(context));
    if (!image || !buf || image->position >= image->size)
        return -1;
    // The last piece may be short: with 10 bytes left and len 64 it returns 10, and the next call
    // returns -1.
    const int n = image->size - image->position < len ? image->size - image->position : len;
    std::memcpy(buf, image->data + image->position, size_t(n));
    image->position += n;
    return n;
}

// Parses the file at `path` with `select`; JSON_ERR_IO when it cannot be read.
int parseFile(Json& json, const char* path, JsonSelectCallback select, void* user)
{
    FileImage image;
    if (!image.read(path)) {
        // The reader has not run, so the line that load copies into errorLine is set here.
        json.line = 1;
        return JSON_ERR_IO;
    }
    return json.Parse(readImage, select, &image, user);
}

// Copies a string member of at most `max` bytes into `out` (max + 1 bytes).
// False when missing, of another type or too long; `out` is then unchanged.
bool readName(Vector<JsonKeyValue*>* members, const char* key, char* out, int max)
{
    // A name that is too long is refused, not cut: with a limit of 14, a 15-byte name counts as
    // missing.
    const String* s = Json::findString(key, members);
    if (!s || s->length > max)
        return false;
    std::memcpy(out, s->text, s->length);
    out[s->length] = 0;
    return true;
}

// A missing member leaves the caller's default in place, so an entry without "Minus" keeps 0.
void readNumber(Vector<JsonKeyValue*>* members, const char* key, int32_t* out)
{
    if (const int* v = Json::findInt(key, members))
        *out = *v;
}

// "Gender": each of the first eight characters shifts in one bit, '1' set;
// bit 0 is never set and the first of eight characters falls out of the byte.
uint8_t readGender(Vector<JsonKeyValue*>* members)
{
    const String* s = Json::findString("Gender", members);
    uint8_t mask = 0;
    // The shift follows every character, so a bit's place depends on how many come after it: "1"
    // gives 2, "10" gives 4 and "11" gives 6.
    for (int i = 0; s && i < s->length && i < 8; i++) {
        if (s->text[i] == '1')
            mask |= 1;
        mask = uint8_t(mask << 1);
    }
    return mask;
}

// Options are optional: text that is missing or longer than three letters gives an entry without
// options, not a malformed one.
void readOptions(Vector<JsonKeyValue*>* members, char (&opt)[4])
{
    if (!readName(members, "Opt", opt, MAX_OPT))
        opt[0] = 0;
}

template<class T> int appendEntry(Vector<T>& table, const T& entry)
{
    return table.append(entry) == 0 ? 0 : LOAD_FAILED;
}

// ---- msg.jsn -----------------------------------------------------------------------------------

struct MessageLookup {
    int messageClass;
    int id;
    AudioItem exact;
    AudioItem classDefault;
};

bool parseMessageCallback(JsonValue* value, int* result, void* user)
{
    if (value->kind != JSON_OBJECT)
        return true;
    MessageLookup& m = *static_cast<MessageLookup*>(user);
    Vector<JsonKeyValue*>* members = value->getObject();
    const int* cls = Json::findInt("Class", members);
    const int* id = Json::findInt("ID", members);
    if (!cls || !id) {
        *result = ENTRY_MALFORMED;
        return false;
    }
    // Asked for class 3 and ID 7, this keeps the entries 3/7 and 3/0, the class default, and
    // passes over 3/8 and 4/7.
    if (*cls != m.messageClass || (*id != m.id && *id != 0))
        return false;
    // A request for ID 0 makes the class entry the exact match. An exact entry without a sound
    // does not stop the search, so the class default can still be used.
    const bool exact = *id == m.id;
    AudioItem& target = exact ? m.exact : m.classDefault;
    if (!readAudioItem(members, target))
        *result = ENTRY_MALFORMED;
    else if (exact && target.type != AUDIO_NONE)
        *result = JSON_ERR_STOPPED;
    return false;
}

}  // namespace

bool isVoiceFolderCode(const char* code)
{
    if (!code)
        return false;
    int n = 0;
    for (; code[n]; n++) {
        const char c = code[n];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-';
        // An eighth character meets n == 7 and fails, so an accepted code fits the 8-byte member
        // with its terminator. Dots and slashes are refused, which keeps the code a single folder
        // name in the path.
        if (!plain || n == 7)
            return false;
    }
    return n > 0;
}

bool VoiceUnit::operator<(const VoiceUnit& o) const
{
    const int c = std::strncmp(unit, o.unit, sizeof unit);
    return c != 0 ? c < 0 : from < o.from;
}

bool VoiceLabel::operator<(const VoiceLabel& o) const
{
    // The binary search in findLabel uses this same order, so sorting and searching must change
    // together. A label and a translation with equal text remain distinct keys.
    if (translation != o.translation)
        return translation < o.translation;
    return asciiCaseCompare(label, o.label, sizeof label) < 0;
}

// ---- loading -----------------------------------------------------------------------------------

void Voice::clearTables()
{
    for (char* name : {minusMark, decimalMark, silence, tFile, hFile, uFile, aFile, bFile})
        name[0] = 0;
    loaded = 0;
    groups.clear();
    numbers.clear();
    units.clear();
    labels.clear();
    // The marks must go with the contents: a load that stops midway leaves entries in file order,
    // and translateLabel looks at the mark to decide whether to sort.
    numbers.flags &= ~VECTOR_SORTED;
    units.flags &= ~VECTOR_SORTED;
    labels.flags &= ~VECTOR_SORTED;
    errorLine = 0;
}

int Voice::load(const char* path)
{
    clearTables();
    Json json;
    // On failure loaded stays 0, but the entries read before the error remain in the tables.
    if (parseFile(json, path, parseVoiceCallback, this) != JSON_OK) {
        errorLine = json.line;
        return LOAD_FAILED;
    }
    numbers.sort();
    units.sort();
    labels.sort();
    loaded = 1;
    return 0;
}

int Voice::setLocale(const char* language)
{
    if (!isVoiceFolderCode(language)) {
        clearTables();
        // A refused code also drops the previous language, and the empty code makes
        // processVoiceMessage fail until a valid one is set.
        code[0] = 0;
        // This must follow clearTables, which sets the line to 0.
        errorLine = 1;
        return LOAD_FAILED;
    }
    copyString(code, language, sizeof code - 1);
    // The longest path takes 8 + 7 + 12 bytes and a terminator, so it is never cut.
    char path[48];
    std::snprintf(path, sizeof path, "./Voice/%s/numbers.jsn", code);
    return load(path);
}

// The member code is left alone, so device messages still come from the folder of the last
// setLocale.
int Voice::setLocaleFile(const char* path)
{
    return load(path);
}

// The pointer leads into the table itself, so it must not be kept across a load or a sort.
const char* Voice::getLabel(int i) const
{
    if (i < 0 || i >= int(labels.count))
        return nullptr;
    return labels.data[i].label;
}

bool Voice::parseVoiceCallback(JsonValue* value, int* result, void* user)
{
    if (value->kind != JSON_OBJECT)
        return true;
    Voice* self = static_cast<Voice*>(user);
    Vector<JsonKeyValue*>* members = value->getObject();
    const int* type = Json::findInt("Type", members);
    // An object without a type is passed over without an error, whereas an unknown type keeps
    // ENTRY_MALFORMED and reports it.
    if (!type)
        return false;
    int r = ENTRY_MALFORMED;
    switch (*type) {
    case 0:
        r = self->parseVoiceGeneral(members);
        break;
    case 1:
        r = self->parseVoiceNumber(members);
        break;
    case 2:
        r = self->parseVoiceLabel(members);
        break;
    case 3:
        r = self->parseVoiceUnit(members);
        break;
    case 4:
        r = self->parseVoiceLabelTrans(members);
        break;
    default:
        break;
    }
    if (r != 0)
        *result = r;
    return false;
}

int Voice::parseVoiceGeneral(Vector<JsonKeyValue*>* members)
{
    // These marks may be absent and then stay empty after clearTables; "Groups" is the one member
    // this entry must have.
    readName(members, "Minus-Mark", minusMark, MAX_FILE);
    readName(members, "Silence", silence, MAX_FILE);
    readName(members, "Decimal-Mark", decimalMark, MAX_FILE);
    const String* order = Json::findString("Groups", members);
    if (!order)
        return ENTRY_MALFORMED;
    groups.assign(*order);
    const struct {
        const char* key;
        char* field;
    } names[] = {{"T", tFile}, {"H", hFile}, {"U", uFile}, {"A", aFile}, {"B", bFile}};
    for (const auto& n : names)
        readName(members, n.key, n.field, MAX_FILE);
    return 0;
}

int Voice::parseVoiceNumber(Vector<JsonKeyValue*>* members)
{
    VoiceNumber n;
    int32_t group = 0;
    readNumber(members, "Group", &group);
    n.group = int16_t(group);
    readNumber(members, "Minus", &n.minus);
    readNumber(members, "From", &n.from);
    readNumber(members, "To", &n.to);
    if (!readName(members, "File", n.file, MAX_FILE))
        return ENTRY_MALFORMED;
    readOptions(members, n.opt);
    n.gender = readGender(members);
    return appendEntry(numbers, n);
}

// A label entry names its fragment in "File", a translation its text in "Trans".
int Voice::parseLabelEntry(Vector<JsonKeyValue*>* members, uint8_t translation)
{
    // Both kinds share the file field, so a translated text is held to 14 bytes just like a
    // fragment name, and a longer one makes the entry malformed.
    VoiceLabel l;
    l.translation = translation;
    if (!readName(members, "Label", l.label, MAX_LABEL)
        || !readName(members, translation ? "Trans" : "File", l.file, MAX_FILE))
        return ENTRY_MALFORMED;
    return appendEntry(labels, l);
}

int Voice::parseVoiceLabel(Vector<JsonKeyValue*>* members)
{
    return parseLabelEntry(members, 0);
}

int Voice::parseVoiceLabelTrans(Vector<JsonKeyValue*>* members)
{
    return parseLabelEntry(members, 1);
}

int Voice::parseVoiceUnit(Vector<JsonKeyValue*>* members)
{
    VoiceUnit u;
    readNumber(members, "From", &u.from);
    readNumber(members, "To", &u.to);
    if (!readName(members, "File", u.file, MAX_FILE) || !readName(members, "Unit", u.unit, MAX_UNIT))
        return ENTRY_MALFORMED;
    readOptions(members, u.opt);
    u.gender = readGender(members);
    return appendEntry(units, u);
}

// ---- labels ------------------------------------------------------------------------------------

int Voice::findLabel(const char* text, uint8_t translation) const
{
    // The text goes into a key entry so that the table's own ordering can compare it, which
    // ignores case. The labels must already be sorted; among entries with equal text, the one the
    // search meets first is returned.
    VoiceLabel key;
    key.translation = translation;
    copyString(key.label, text, MAX_LABEL);
    int lo = 0;
    int hi = int(labels.count) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const VoiceLabel& e = labels.data[mid];
        if (e < key)
            lo = mid + 1;
        else if (key < e)
            hi = mid - 1;
        else
            return mid;
    }
    return -1;
}

int Voice::translateLabel(char* label)
{
    if (!label || labels.count == 0)
        return 0;
    // This covers labels left unsorted by a load that failed midway, since loaded is not checked
    // here.
    if (!(labels.flags & VECTOR_SORTED))
        labels.sort();
    const int i = findLabel(label, 1);
    if (i < 0)
        return 0;
    // The translation overwrites the label in place; at most 14 bytes, it fits the 45-byte buffer.
    copyString(label, labels.data[i].file, MAX_FILE);
    return 1;
}

// ---- device messages ---------------------------------------------------------------------------

int Voice::processVoiceMessage(int messageClass, int id, AudioItem* item) const
{
    if (!loaded)
        return 2;
    if (!isVoiceFolderCode(code))
        return LOAD_FAILED;
    char path[48];
    std::snprintf(path, sizeof path, "./Voice/%s/msg.jsn", code);
    MessageLookup m{messageClass, id, AudioItem(), AudioItem()};
    Json json;
    const int r = parseFile(json, path, parseMessageCallback, &m);
    // JSON_ERR_STOPPED counts as success: the callback sets it once the exact entry has given a
    // sound, so entries after that one are not checked.
    if (r != JSON_OK && r != JSON_ERR_STOPPED)
        return LOAD_FAILED;
    // With a null item the call still reports whether the file could be read and parsed.
    if (!item)
        return 0;
    if (m.exact.type != AUDIO_NONE)
        *item = m.exact;
    else if (m.classDefault.type != AUDIO_NONE)
        *item = m.classDefault;
    return 0;
}
