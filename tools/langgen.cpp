// Writes the ten built-in language files (<code>.jsn) into OUTPUT-FOLDER with the firmware's own
// JSON writer. English comes from the built-in message table (id N holds message N - 1); the nine
// others come from their translation sources SOURCE-FOLDER/<code>.json. A source that breaks a
// rule (tools/langsource.h) stops the run with an exit code of 1 and a line per fault naming
// the file, the id and the rule; nothing is cut or dropped to make a text fit.
//
// Usage: orva-langgen OUTPUT-FOLDER SOURCE-FOLDER

#include "langsource.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/messages.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Two message numbers that no screen uses (their built-in text is empty).
constexpr int UNUSED_A = 587;
constexpr int UNUSED_B = 588;

void writeEntry(Json& json, int id, const char* text)
{
    json.openObject();
    json.openObjectVar("id");
    json.addInt(id);
    json.closeObjectVar();
    json.openObjectVar("text");
    json.addString(text);
    json.closeObjectVar();
    json.closeObject();
}

// Writes <code>.jsn into the current folder (the firmware's file API writes relative paths only).
int finish(Json& json, const std::string& path)
{
    json.closeArray();
    const JsonError result = json.closeFile();
    if (result != JSON_OK)
        std::fprintf(stderr, "orva-langgen: writing %s failed (%d)\n", path.c_str(), result);
    return result;
}

int writeEnglish()
{
    Json json;
    json.openFile(WriteBuffer, "en.jsn");
    json.openArray();
    for (int id = 1; id <= MESSAGE_COUNT; ++id) {
        const int message = id - 1;
        if (message != UNUSED_A && message != UNUSED_B)
            writeEntry(json, id, Messages[message]);
    }
    return finish(json, "en.jsn");
}

int writeTranslation(const langsource::Source& source)
{
    const std::string path = source.code + ".jsn";
    Json json;
    json.openFile(WriteBuffer, path.c_str());
    json.openArray();
    for (const langsource::Entry& e : source.entries)
        writeEntry(json, e.id, e.text.c_str());
    return finish(json, path);
}

// Reads and checks all nine sources before anything is written.
bool readSources(const std::string& folder, std::vector<langsource::Source>& sources)
{
    bool ok = true;
    for (const langsource::Language& l : langsource::TRANSLATED) {
        langsource::Source source;
        std::string error;
        if (!langsource::read(folder + "/" + l.code + ".json", l.code, source, error)) {
            std::fprintf(stderr, "orva-langgen: %s\n", error.c_str());
            ok = false;
            continue;
        }
        for (const std::string& problem : langsource::check(source)) {
            std::fprintf(stderr, "orva-langgen: %s\n", problem.c_str());
            ok = false;
        }
        sources.push_back(std::move(source));
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orva-langgen OUTPUT-FOLDER SOURCE-FOLDER\n");
        return 2;
    }
    std::vector<langsource::Source> sources;
    if (!readSources(argv[2], sources))
        return 1;
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "orva-langgen: cannot enter %s\n", argv[1]);
        return 1;
    }
    if (writeEnglish() != JSON_OK)
        return 1;
    for (const langsource::Source& source : sources)
        if (writeTranslation(source) != JSON_OK)
            return 1;
    return 0;
}
