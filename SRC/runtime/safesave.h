#pragma once
// Saving a JSON settings file without ever losing the old one: the document
// is written completely to a temporary file beside the target, which then
// replaces the target in one rename. The temporary file is always made anew
// (whatever held its name, a planted link too, is removed first). When
// anything fails on the way the temporary file is removed and the old file
// stays as it was.

#include "runtime/json.h"

// Writes the whole document through `json` (openFile has been called by the
// helper; the body opens, fills and closes its containers) and gives the
// writer's result.
using JsonBodyWriter = JsonError (*)(Json& json, void* context);

// 0 when `path` now holds the new document; JSON_ERR_IO when the temporary
// file could not be written, closed or renamed; the writer's own code when
// it refused the document. The temporary file is `path` + ".tmp." + the
// process id: two programs over one folder never share one.
JsonError saveJsonSafely(const char* path, JsonBodyWriter body, void* context);

// The same through the temporary file `tempBase` + "." + the process id.
// *renameFailed (when given) is set only when the document was written
// completely and the final rename failed, and cleared otherwise.
JsonError saveJsonThrough(const char* path, const char* tempBase, JsonBodyWriter body, void* context,
                          bool* renameFailed);

// The same for plain bytes: 0; 5 when the temporary file cannot be opened; 2
// when a write, the final flush and close, or the rename failed.
int saveFileSafely(const char* path, const void* data, int length);

// Removes from the user-data folder the temporary files that a process left
// behind when it ended during a save: those of processes that no longer run
// (and of an earlier one with this process's id). Run at start-up.
void removeStaleTempFiles();
