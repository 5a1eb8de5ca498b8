/*
 * Builds the description as one JSON array by appending to a single string, with no file access or
 * shared state, so equal arguments give equal text. The sections come in a fixed order: languages,
 * parameters, lists, hidden rules, commands, then one object for each page and language. Items
 * name their parameters and lists by ids wrapped round the generated counts.
 */
#pragma once
// A generated device description of hardware 259, protocol 1, for the loader's tests and
// benchmark: `params` parameters, `lists` value lists of eight keys, hidden rules over the first
// parameters, commands, and pages 1 and 2 of `items` items each in English and German, every item
// type in turn, with show-if texts.

#include <string>

namespace devicedescription {

// A count of zero leaves the matching Data array empty, and the text is still well-formed JSON.
inline std::string large(int params, int items, int lists)
{
    std::string s = "[\n{\"Type\": \"Lang\", \"Data\": [\"en\", \"de\"], \"Version\": [[1, 2, 0]]},\n";
    s += "{\"Type\": \"Params\", \"HW\": [258, 259], \"Protocol\": 1, \"Name\": \"Large\", \"Data\": [\n";
    for (int i = 0; i < params; i++) {
        // Addresses run backwards so that the load has to sort them.
        s += "{\"paramId\": " + std::to_string(i + 1) + ", \"addr\": " + std::to_string(4 * (params - i))
            + ", \"size\": " + std::to_string(1 + i % 4) + ", \"spec\": \"" + (i % 3 ? "RW" : "R") + "\"}";
        // JSON allows no comma after the last element, so the last one gets only a newline.
        s += i + 1 < params ? ",\n" : "\n";
    }
    s += "]},\n{\"Type\": \"Lists\", \"HW\": 259, \"Protocol\": 1, \"Data\": [\n";
    for (int i = 0; i < lists; i++) {
        s += "{\"id\": " + std::to_string(i + 1)
            + ", \"keys\": [\"Off\", \"Low\", \"Medium\", \"High\", \"Max\", \"Auto\", \"Left\", \"Right\"], "
              "\"values\": [0, 1, 2, 3, 4, 5, 6, 7]}";
        s += i + 1 < lists ? ",\n" : "\n";
    }
    s += "]},\n{\"Type\": \"Hidden\", \"HW\": 259, \"Protocol\": 1, \"Data\": [\n";
    // The count is fixed at 20 whatever `params` is, so the rules name ids 1 to 20 even when fewer
    // parameters are generated.
    for (int i = 0; i < 20; i++)
        s += "{\"paramId\": " + std::to_string(i + 1) + ", \"values\": [0], \"paramGroup\": ["
            + std::to_string(i % 5 + 1) + "]}" + (i < 19 ? ",\n" : "\n");
    s += "]},\n{\"Type\": \"Commands\", \"HW\": 259, \"Protocol\": 1, \"Data\": [\n";
    for (int i = 0; i < 20; i++)
        s += "{\"addr\": " + std::to_string(1000 + i) + ", \"id\": " + std::to_string(i + 1)
            + ", \"size\": 2, \"text\": \"Command\"}" + (i < 19 ? ",\n" : "\n");
    // No separator here: each page object below starts with its own comma, which leaves none after
    // the last.
    s += "]}";
    static const char* const types[] = {"label", "int", "list", "channel", "button", "time", "text", "link"};
    for (int page = 1; page <= 2; page++) {
        for (const char* lang : {"en", "de"}) {
            s += ",\n{\"Type\": \"Page\", \"HW\": 259, \"Protocol\": 1, \"Lang\": \"" + std::string(lang)
                + "\", \"pageId\": " + std::to_string(page) + ", \"Name\": \"Page " + std::to_string(page)
                + "\", \"Data\": [\n";
            for (int i = 0; i < items; i++) {
                // Ids start at 1 and wrap: with 3 parameters, item 7 gets 7 % 3 + 1 = 2. With
                // none, the divisor 1 avoids a division by zero and the id is 1.
                const std::string id = std::to_string(i % (params > 0 ? params : 1) + 1);
                const std::string type = types[i % 8];
                s += "{\"itemType\": \"" + type + "\", \"text\": \"Item " + std::to_string(i)
                    + "\", \"paramGroup\": " + std::to_string(i % 5) + ", \"show-if\": \"p(" + id
                    + ") == 1 || in(p(" + id + "), 2, 3)\"";
                // Adds the fields particular to the type; channel, button and time items take only
                // a paramId, and a label takes nothing more.
                if (type == "int")
                    s += ", \"paramId\": " + id + ", \"min\": -100, \"max\": 100, \"decimals\": 1";
                else if (type == "list")
                    s += ", \"paramId\": " + id
                        + ", \"listId\": " + std::to_string(i % (lists > 0 ? lists : 1) + 1);
                else if (type == "text")
                    s += ", \"paramId\": " + id + ", \"values\": 2";
                else if (type == "link")
                    s += ", \"page\": 2";
                else if (type != "label")
                    s += ", \"paramId\": " + id;
                s += "}";
                s += i + 1 < items ? ",\n" : "\n";
            }
            s += "]}";
        }
    }
    s += "\n]\n";
    return s;
}

}  // namespace devicedescription
