#pragma once
// Shared by the language tests: the translation sources as the build reads them.

#include "langsource.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <string>

namespace languagetest {

inline const std::string SOURCES = std::string(testpaths::sourceDir()) + "/resources/lang";

inline langsource::Source readSource(const char* code, const std::string& folder = SOURCES)
{
    langsource::Source source;
    std::string error;
    EXPECT_TRUE(langsource::read(folder + "/" + code + ".json", code, source, error)) << error;
    return source;
}

inline std::string textOf(const langsource::Source& s, int id)
{
    for (const langsource::Entry& e : s.entries)
        if (e.id == id)
            return e.text;
    ADD_FAILURE() << "no id " << id;
    return "";
}

}  // namespace languagetest
