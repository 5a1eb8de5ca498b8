#include "runtime/localecpp.h"

#include <cstdio>
#include <cstring>

#include "platform/folders.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/messageids.h"

char LocaleBuffer[LOCALE_BUFFER_SIZE];

namespace {

constexpr char LANG_FOLDER[] = "./Lang";
constexpr char LANG_FILE[] = "lang.jsn";

// Only a code of two or three ASCII letters may become part of a path; it
// names a folder directly inside ./Lang or none at all.
bool isPathSafeCode(const char* code)
{
    if (!code)
        return false;
    int n = 0;
    for (; code[n]; ++n) {
        char c = code[n];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter || n == 3)
            return false;
    }
    return n >= 2;
}

// Builds ./Lang/<folder>/lang.jsn; false when it does not fit.
bool languageFilePath(char* out, size_t size, const char* folder)
{
    int n = std::snprintf(out, size, "%s/%s/%s", LANG_FOLDER, folder, LANG_FILE);
    return n > 0 && static_cast<size_t>(n) < size;
}

// Takes one {"id", "text"} object of a language file into the locale's pool.
bool languageCallback(JsonValue* value, JsonError* result, void* user)
{
    if (value->kind != JSON_OBJECT)
        return true;  // keep arrays so the enclosing list survives
    Locale* self = static_cast<Locale*>(user);
    Vector<JsonKeyValue*>* members = value->getObject();
    const int* id = Json::findInt("id", members);
    const String* text = Json::findString("text", members);
    if (!id || *id <= 0 || !text || text->utfSize() > MAX_MESSAGE_CHARS || *id - 1 >= MESSAGE_COUNT)
        return false;
    unsigned length = text->length;
    if (length + self->bufferUsed > LOCALE_BUFFER_SIZE - 1u) {
        *result = JSON_ERR_IO;  // the pool is full: stop here
        return false;
    }
    char* copy = LocaleBuffer + self->bufferUsed;
    std::memcpy(copy, text->text, length);
    copy[length] = '\0';
    self->messages[*id - 1].replaceConstString(copy, false);
    self->bufferUsed = static_cast<uint16_t>(self->bufferUsed + length + 1);
    return false;
}

// Finds a language's own name (message 0, "id" 1) and stops at once.
bool nameProbeCallback(JsonValue* value, JsonError* result, void* user)
{
    if (value->kind != JSON_OBJECT)
        return true;
    Vector<String*>* names = static_cast<Vector<String*>*>(user);
    Vector<JsonKeyValue*>* members = value->getObject();
    const int* id = Json::findInt("id", members);
    if (!id || *id != 1)
        return false;
    const String* text = Json::findString("text", members);
    if (!text || text->length > MAX_LANGUAGE_NAME) {
        *result = JSON_ERR_SYNTAX;
        return false;
    }
    String* name = new String(text->text);
    if (names->append(name) != 0) {
        delete name;
        *result = JSON_ERR_FULL;
        return false;
    }
    *result = JSON_ERR_STOPPED;
    return false;
}

}  // namespace

Locale::Locale() : messages(MESSAGE_COUNT, true), codes(MAX_LANGUAGES, true), names(MAX_LANGUAGES, true)
{
    for (uint16_t i = 0; i < MESSAGE_COUNT; ++i)
        messages.append(String());
    resetToDefault();
    noYes[0] = &messages[MSG_NO];
    noYes[1] = &messages[MSG_YES];
}

Locale::~Locale()
{
    clearLanguages();
}

void Locale::resetToDefault()
{
    for (uint16_t i = 0; i < messages.count; ++i)
        messages[i].replaceConstString(Messages[i], true);
    bufferUsed = 0;
}

void Locale::clearLanguages()
{
    for (uint16_t i = 0; i < names.count; ++i)
        delete names[i];
    names.clear();
    codes.clear();
}

String* Locale::get(LocaleMessages n)
{
    return &locale.messages[n < MESSAGE_COUNT ? n : 0];
}

const char* Locale::getDefault(LocaleMessages n)
{
    return Messages[n < MESSAGE_COUNT ? n : 0];
}

int Locale::setLocale(const char* code, bool switchVoice)
{
    (void)switchVoice;  // the voice always follows the UI language
    return setLocaleFromFile(code);
}

int Locale::setLocaleFromFile(const char* code)
{
    // Any other code (null, too short or long, digits, separators, dots)
    // reads the English file, so no code can lead a path out of ./Lang.
    char path[32];
    languageFilePath(path, sizeof path, isPathSafeCode(code) ? code : "en");

    // Every load starts from English: a file sets only what it holds.
    resetToDefault();
    Json json;
    if (json.Parse(ReadChunk, languageCallback, path, this) != JSON_OK)
        return 5;
    if (voiceLanguage)
        voiceLanguage(code);
    return 0;
}

Vector<String*>* Locale::getLanguages()
{
    clearLanguages();
    txListFolders(LANG_FOLDER, addLanguageFolder, this);
    return &names;
}

bool Locale::addLanguageFolder(const char* folder, void* context)
{
    Locale* self = static_cast<Locale*>(context);
    if (self->names.count >= MAX_LANGUAGES && self->codes.count >= MAX_LANGUAGES)
        return false;  // the lists are full; later folders are not listed
    char path[300];
    JsonError r = JSON_ERR_IO;
    if (languageFilePath(path, sizeof path, folder)) {
        Json json;
        r = json.Parse(ReadChunk, nameProbeCallback, path, &self->names);
    }
    if (r != JSON_ERR_STOPPED && self->names.count < MAX_LANGUAGES) {
        String* name = new String(folder);
        if (self->names.append(name) != 0)
            delete name;
    }
    if (self->codes.count < MAX_LANGUAGES) {
        LanguageCode c;
        std::strncpy(c.code, folder, sizeof c.code - 1);
        self->codes.append(c);
    }
    return true;
}

const char* Locale::getCodeByIndex(int i) const
{
    if (i < 0 || i >= codes.count)
        return nullptr;
    return codes.data[i].code;
}

int Locale::getIndexByCode(const char* code) const
{
    if (!code)
        return -1;
    for (int i = 0; i < codes.count; ++i)
        if (std::strcmp(codes.data[i].code, code) == 0)
            return i;
    return -1;
}

bool Locale::isChineseActive()
{
    return isConfigured("zh");
}

bool Locale::isJapaneseActive()
{
    return isConfigured("jp");
}

bool Locale::isConfigured(const char* code)
{
    // An index of -1 (nothing chosen) never matches a missing code.
    const int16_t index = configuredIndex ? *configuredIndex : -1;
    return index >= 0 && index == locale.getIndexByCode(code);
}
