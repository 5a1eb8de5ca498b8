// Writes the ten built-in language files (<code>.jsn) into the folder given on the command
// line, with the firmware's own JSON writer. English comes from the built-in message table:
// id N holds message N - 1. The other nine carry the English texts under their own names until
// their translations are added.
//
// Usage: orva-langgen OUTPUT-FOLDER

#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/messages.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct Language {
    const char* code;
    const char* name;     // the text of id 1, shown by the language chooser
    int highestId;        // the last id written
    bool skipUnusedPair;  // leaves out the ids of two unused message numbers
};

const Language LANGUAGES[] = {
    {"cz", "Čeština", 759, true},  {"jp", "Japanese", 759, false},  {"en", "English", 760, true},
    {"de", "Deutsch", 759, true},  {"fr", "Français", 759, true},   {"it", "Italiano", 759, true},
    {"es", "Spanish", 759, true},  {"pt", "Portuguese", 759, true}, {"se", "Svenska", 759, true},
    {"zh", "Chinese", 759, false},
};

// Two message numbers that no screen uses (their built-in text is empty).
constexpr int UNUSED_A = 587;
constexpr int UNUSED_B = 588;

// Writes <code>.jsn into the current folder (the firmware's file API writes
// relative paths only).
int writeLanguage(const Language& language)
{
    const std::string path = std::string(language.code) + ".jsn";
    Json json;
    json.openFile(WriteBuffer, path.c_str());
    json.openArray();
    for (int id = 1; id <= language.highestId; ++id) {
        const int message = id - 1;
        if (language.skipUnusedPair && (message == UNUSED_A || message == UNUSED_B))
            continue;
        json.openObject();
        json.openObjectVar("id");
        json.addInt(id);
        json.closeObjectVar();
        json.openObjectVar("text");
        json.addString(id == 1 ? language.name : Messages[message]);
        json.closeObjectVar();
        json.closeObject();
    }
    json.closeArray();
    const JsonError result = json.closeFile();
    if (result != JSON_OK)
        std::fprintf(stderr, "orva-langgen: writing %s failed (%d)\n", path.c_str(), result);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orva-langgen OUTPUT-FOLDER\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "orva-langgen: cannot enter %s\n", argv[1]);
        return 1;
    }
    for (const Language& language : LANGUAGES) {
        if (writeLanguage(language) != JSON_OK)
            return 1;
    }
    return 0;
}
