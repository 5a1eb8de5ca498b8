#pragma once

// Loads one of the program's modules from the program's own folder, kept until the program ends,
// and finds its entry function; null (with `why` set, and a warning) when the module or its entry
// is missing.

#include <string>

void* loadModuleEntry(const char* file, const char* entry, std::string& why);
