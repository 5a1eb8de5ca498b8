#pragma once
// Whole files by a path relative to the working folder, which the form harness makes the
// temporary user-data folder.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace cwdfiles {

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// The file written whole; false when it could not be.
inline bool writeFile(const char* path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    return !out.fail();
}

}  // namespace cwdfiles
