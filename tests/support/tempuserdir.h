#pragma once
#include <string>
#include <unistd.h>

// The name this process gives the temporary file of a safe save made from
// `base` ("tmp", "Config.jsn.tmp"): one per process.
inline std::string tempFileName(const std::string& base)
{
    return base + "." + std::to_string(getpid());
}

// A fresh temporary user-data folder made the current directory for the
// lifetime of the object; the previous directory is restored and the folder
// removed (with everything in it) on destruction.
class TempUserDir {
public:
    TempUserDir();
    ~TempUserDir();
    TempUserDir(const TempUserDir&) = delete;
    TempUserDir& operator=(const TempUserDir&) = delete;

    const std::string& path() const { return dir; }
    // Writes bytes to a file relative to the folder, creating parent folders.
    void writeFile(const std::string& relPath, const std::string& bytes) const;
    // Reads a whole file relative to the folder ("" when missing).
    std::string readFile(const std::string& relPath) const;

private:
    std::string dir;
    std::string previous;
};
