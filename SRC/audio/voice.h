#pragma once
// The voice composer: turns numbers into sequences of recorded fragments by the
// rules of one language, ./Voice/<lang>/numbers.jsn. The rules are loaded into
// tables of fixed capacity, reserved once and never grown; a composition only
// reads them (and its own 16-entry group table) and allocates nothing but the
// list it fills. The sounds of device messages come from msg.jsn in the same
// folder, read anew for every message.

#include <cstdint>

#include "audio/audiomessage.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

class JsonValue;
struct JsonKeyValue;
struct Telemetry;

constexpr uint16_t VOICE_MAX_NUMBERS = 128;
constexpr uint16_t VOICE_MAX_UNITS = 150;
constexpr uint16_t VOICE_MAX_LABELS = 128;
constexpr uint16_t VOICE_MAX_GROUPS = 16;
constexpr int VOICE_NAME = 15;   // a fragment name: 14 bytes and the terminator
constexpr int VOICE_LABEL = 45;  // a sensor label: 44 bytes and the terminator

// One number form (rules Type 1).
struct VoiceNumber {
    int16_t group = 0;   // kept with the entry; the composition does not use it
    uint8_t gender = 0;  // the genders this form serves (bit mask)
    int32_t minus = 0;   // taken off the remainder once this form is spoken
    int32_t from = 0;
    int32_t to = 0;
    char file[VOICE_NAME] = {};
    char opt[4] = {};  // up to three option letters

    bool operator<(const VoiceNumber& o) const { return from < o.from; }
};

// One unit form (rules Type 3); the unit "D" is the decimal connector.
struct VoiceUnit {
    int32_t from = 0;
    int32_t to = 0;
    char file[VOICE_NAME] = {};
    char unit[5] = {};
    char opt[4] = {};
    uint8_t gender = 0;

    bool operator<(const VoiceUnit& o) const;  // by unit text (bytes), then from
};

// A label's fragment (Type 2) or a label's translation (Type 4, `file` the
// translated text).
struct VoiceLabel {
    char file[VOICE_NAME] = {};
    char label[VOICE_LABEL] = {};
    uint8_t translation = 0;

    bool operator<(const VoiceLabel& o) const;  // label entries first, then by label, case ignored
};

// The position a composed part stands for.
enum GroupOptions : int32_t {
    GROUP_UNITS = 2,  // 2..8 and up: integer remainders of 1, 2, 3, ... digits
    GROUP_TENS = 3,
    GROUP_FRACTION = 10,  // 10, 11: fraction remainders of 1 and 2 digits
    GROUP_FRACTION_ZERO = 11,
    GROUP_T = 14,
    GROUP_H = 15,
    GROUP_U = 16,
    GROUP_A = 17,
    GROUP_B = 18,
};

// A composed part: its position and the fragment name held by the Voice.
struct VoiceGroup {
    int32_t code = 0;
    const char* file = nullptr;
};

class Voice {
public:
    String groups;  // the spoken order of the parts; empty when not loaded
    char minusMark[VOICE_NAME] = {};
    char decimalMark[VOICE_NAME] = {};
    char silence[VOICE_NAME] = {};
    char tFile[VOICE_NAME] = {};
    char hFile[VOICE_NAME] = {};
    char uFile[VOICE_NAME] = {};
    char aFile[VOICE_NAME] = {};
    char bFile[VOICE_NAME] = {};
    Vector<VoiceNumber> numbers{VOICE_MAX_NUMBERS, true};
    Vector<VoiceUnit> units{VOICE_MAX_UNITS, true};
    Vector<VoiceLabel> labels{VOICE_MAX_LABELS, true};
    Vector<VoiceGroup> composition{VOICE_MAX_GROUPS, true};
    uint8_t loaded = 0;
    int32_t errorLine = 0;  // line of the rules file where the last load failed
    char code[8] = {};      // the language setLocale loaded; msg.jsn lives beside its rules

    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Loads ./Voice/<code>/numbers.jsn: 0, or 5 on any failure (also for a code
    // that is not a plain folder name: letters, digits, '_' and '-', 1..7 bytes).
    int setLocale(const char* code);
    // The same from an explicit path (the voice tester).
    int setLocaleFile(const char* path);
    // Label text of labels entry i in sorted order; null out of range.
    const char* getLabel(int i) const;

    // Composes the value into `files`, emptied first: 2 when not loaded, else 0.
    int processVoiceOutput(Telemetry* value, Vector<Filestr>& files);
    // Replaces `label` (a 45-byte buffer) by its translation: 1 when one was
    // found, else 0 with the text unchanged.
    int translateLabel(char* label);
    // The sound of a device message from msg.jsn: 2 when not loaded, 5 when the
    // file cannot be read or is malformed, else 0 (`item` untouched when no
    // entry has a sound).
    int processVoiceMessage(int messageClass, int id, AudioItem* item) const;

    // The reader's select callback and the readers of the entry types; each
    // reader answers 0, 1 (a malformed entry) or 5 (a full table).
    static bool parseVoiceCallback(JsonValue* value, int* result, void* user);
    int parseVoiceGeneral(Vector<JsonKeyValue*>* members);
    int parseVoiceNumber(Vector<JsonKeyValue*>* members);
    int parseVoiceLabel(Vector<JsonKeyValue*>* members);
    int parseVoiceLabelTrans(Vector<JsonKeyValue*>* members);
    int parseVoiceUnit(Vector<JsonKeyValue*>* members);

    // Lookups of the composition (voice_compose.cpp).
    struct NumberQuery {
        int64_t value;
        bool following;        // a part after the leading one
        bool fractionPresent;  // the value has a non-zero fraction
        bool fractionLookup;   // the part belongs to the fraction
        uint8_t gender;
    };
    int findInNumbers(const NumberQuery& q) const;
    int findUnit(int64_t integerPart, const char* unit, bool fraction) const;
    int findGroup(int32_t code) const;
    // Index of the label or translation entry with that text, -1 when none.
    int findLabel(const char* text, uint8_t translation) const;

private:
    void clearTables();
    int load(const char* path);
    int parseLabelEntry(Vector<JsonKeyValue*>* members, uint8_t translation);

    struct Composition;
    void composeInteger(Composition& c);
    void composeFraction(Composition& c);
    void addAttachments(const VoiceNumber& form, bool fraction);
    void addGroup(int32_t code, const char* file);
    void addGroupFile(Composition& c, int32_t code);
    void walkGroups(Composition& c);
};

// The voice of the UI language (app/globals.cpp); Locale switches it through
// its voice hook.
extern Voice globalVoice;

// A language code usable as a folder name of ./Voice.
bool isVoiceFolderCode(const char* code);
