#pragma once
// The translation sources of the built-in languages (resources/lang/<code>.json) and the rules
// every text in them keeps. orva-langgen refuses to write a language file that breaks a rule;
// the tests run the same checks over the sources. resources/lang/README.md explains the rules.

#include <string>
#include <vector>

namespace langsource {

// One entry of a source: message id - 1 is the message number.
struct Entry {
    int id = 0;
    std::string en;    // the built-in English text it was translated from
    std::string text;  // the translation
    std::string keep;  // why the text equals the English, when it does on purpose
    std::string note;
    int line = 0;
};

struct Source {
    std::string code;  // cz, jp, de, ...
    std::string path;
    std::vector<Entry> entries;
};

// The nine translated languages and the text of their id 1 (the name the chooser lists).
struct Language {
    const char* code;
    const char* name;
};
extern const Language TRANSLATED[9];
const char* nameOf(const char* code);  // null for a code not translated

// Bytes of the firmware's language buffer a file may fill, terminators included.
constexpr int BUFFER_BYTES = 18431;
constexpr int MAX_CHARACTERS = 50;
constexpr int MAX_BYTES = 127;

// The ids every language file carries: those of the English file, ascending.
std::vector<int> expectedIds();

// Reads a source file, one entry object a line. On failure `error` names the file and line.
bool read(const std::string& path, const std::string& code, Source& out, std::string& error);

// Every broken rule of the source, one line each, naming the file, the id and the rule.
std::vector<std::string> check(const Source& source);

// Helpers the checks are made of (also used by the tests).
bool validUtf8(const std::string& text);
int characters(const std::string& text);      // UTF-8 characters
int displayColumns(const std::string& text);  // wide (CJK) characters count two
int bytesInBuffer(const Source& source);      // texts with their terminators

}  // namespace langsource
