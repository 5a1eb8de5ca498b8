#pragma once

// Where the test programs find the source tree's fixtures and the programs they start. The paths
// are compiled into one small generated file of the build tree, so no other test object holds a
// path of this checkout and a clone in another folder reuses the compiler cache for all of them.
namespace testpaths {

const char* sourceDir();   // the checkout's root
const char* binaryDir();   // the build tree's root
const char* hostDriver();  // orva-hostdriver, empty where the host is not built
const char* langGen();     // orva-langgen, empty where the host is not built

}  // namespace testpaths
