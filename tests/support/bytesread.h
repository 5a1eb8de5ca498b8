#pragma once

// What a reader took from the disk, for tests that bound it instead of timing it.

#include <fstream>
#include <string>

// Bytes this process has read through system calls so far ("rchar" of /proc/self/io); -1 when
// the count is not available.
inline long long processBytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}
