#pragma once
// Joins a page's folder and a reference from the page (link, style sheet, image) into a path
// inside the user-data folder. Lexical only: "." and empty parts are dropped, ".." removes the
// folder before it. Refused: a reference with a scheme ("x:"), an absolute reference, and any
// ".." that would climb above the user-data folder. A fragment ("#...") or query ("?...")
// is cut off.

#include "forms/string2.h"

// `out` := the joined path (no leading "./"); false, and `out` empty, when refused or when
// memory ran out.
bool htmlJoinPath(const char* base, const char* reference, String2& out);

// A file's path (not a reference: "#", "?" and ":" are parts of its names) made lexical in the
// same way, a leading slash naming the user-data folder; false, and `out` empty, when ".." climbs
// above the folder, nothing is left or memory ran out.
bool htmlCleanPath(const char* path, String2& out);
