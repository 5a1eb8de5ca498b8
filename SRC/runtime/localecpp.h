#pragma once
// UI messages and languages. Every text the firmware shows is a UI message
// addressed by its number; `locale` holds them as Strings that borrow their
// text: the built-in English table, or the texts of a language file copied
// into LocaleBuffer. It also lists the installed languages (./Lang/<code>)
// and switches the voice language with the UI language through its hook.

#include <cstdint>

#include "runtime/messages.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

constexpr uint16_t LOCALE_BUFFER_SIZE = 18432;
constexpr uint8_t MAX_LANGUAGES = 10;
constexpr uint8_t MAX_LANGUAGE_NAME = 15;  // bytes of a language's own name in the list
constexpr uint8_t MAX_MESSAGE_CHARS = 50;  // UTF-8 characters of a message in a language file

// The texts of the loaded language file, NUL-terminated, back to back.
extern char LocaleBuffer[LOCALE_BUFFER_SIZE];

// A language code as listed: at most three bytes and a terminator.
struct LanguageCode {
    char code[4] = {};
};

class Locale {
public:
    Vector<String> messages;      // fixed, MESSAGE_COUNT; message N is element N
    Vector<LanguageCode> codes;   // fixed, at most MAX_LANGUAGES, in list order
    Vector<String*> names;        // fixed, at most MAX_LANGUAGES, owned
    uint16_t bufferUsed = 0;      // bytes of LocaleBuffer in use
    uint8_t languageChanged = 0;  // set when the user picked another language
    String* noYes[2];             // MSG_NO and MSG_YES: a yes/no option list

    Locale();
    ~Locale();
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    // Message n of the global locale; never null: a number past the table
    // gives message 0.
    static String* get(LocaleMessages n);
    // The built-in English text of message n (message 0 past the table).
    static const char* getDefault(LocaleMessages n);

    // Loads language `code`; the voice language is switched with it whatever
    // switchVoice says. Same result as setLocaleFromFile.
    int setLocale(const char* code, bool switchVoice);
    // 0 when ./Lang/<code>/lang.jsn was loaded (the voice is then switched
    // too), 5 when the file could not be read completely (the texts set before
    // the fault stay, the rest are English). A language without voice rules is
    // still a good UI language: the voice's own result does not count.
    int setLocaleFromFile(const char* code);

    // Switches the voice to a language code. The voice sits above the runtime,
    // so the firmware's top layer sets it (app/globals.cpp); null switches nothing.
    using VoiceLanguageHook = int (*)(const char* code);
    static VoiceLanguageHook voiceLanguage;

    // Rebuilds the names and codes lists from the folders of ./Lang and
    // returns the names list.
    Vector<String*>* getLanguages();
    const char* getCodeByIndex(int i) const;     // null when i is out of the list
    int getIndexByCode(const char* code) const;  // -1 when null or not listed

    // The configuration's language index names "zh" / "jp".
    static bool isChineseActive();
    static bool isJapaneseActive();
    // The configuration's language index (-1: none chosen). The configuration sits above the
    // runtime, so the firmware's globals point this at its index; null counts as none.
    static const int16_t* configuredIndex;

private:
    void resetToDefault();
    void clearLanguages();
    // The configured language is the listed language `code`.
    static bool isConfigured(const char* code);
    // Lists one folder of ./Lang (getLanguages' visitor); false once both lists are full.
    static bool addLanguageFolder(const char* folder, void* context);
};

extern Locale locale;
