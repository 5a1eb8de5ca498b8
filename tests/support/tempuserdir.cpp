/*
 * Moves the whole process into a new temporary folder and back out again, so only one such object
 * should be changing directory at a time.
 */
#include "tempuserdir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

TempUserDir::TempUserDir()
{
    previous = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "orva-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    fs::current_path(dir);
}

TempUserDir::~TempUserDir()
{
    // With an error code these calls report failure without throwing from the destructor, and the
    // process leaves the folder before it is removed.
    std::error_code ec;
    fs::current_path(previous, ec);
    fs::remove_all(dir, ec);
}

void TempUserDir::writeFile(const std::string& relPath, const std::string& bytes) const
{
    fs::path p = fs::path(dir) / relPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempUserDir::readFile(const std::string& relPath) const
{
    std::ifstream in(fs::path(dir) / relPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
