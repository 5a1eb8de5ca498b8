#include "runtime/safesave.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/json_fs.h"

namespace {

constexpr char TEMP_SUFFIX[] = ".tmp";

// The temporary file's name: `base` + `suffix` + "." + this process's id, so
// that two programs over one folder never write into each other's temporary
// file; false when it does not fit.
bool makeTempPath(const char* base, const char* suffix, char (&temp)[300])
{
    const int n = std::snprintf(temp, sizeof temp, "%s%s.%ld", base, suffix, static_cast<long>(getpid()));
    return n >= 0 && n < static_cast<int>(sizeof temp);
}

// The process id in a name this code gives its temporary files ("tmp.<id>"
// or "<name>.tmp.<id>"), or 0 for any other name.
long tempFileOwner(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot[1] < '0' || dot[1] > '9')
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(dot + 1, &end, 10);
    if (*end != '\0' || pid <= 0)
        return 0;
    const size_t stem = static_cast<size_t>(dot - name);
    const size_t suffix = sizeof TEMP_SUFFIX - 1;
    const bool bare = stem == 3 && std::strncmp(name, "tmp", 3) == 0;
    const bool beside = stem > suffix && std::strncmp(dot - suffix, TEMP_SUFFIX, suffix) == 0;
    return bare || beside ? pid : 0;
}

// Left behind by a process that ended during a save: one that no longer
// runs, or an earlier one that had this process's id.
bool isStale(long pid)
{
    if (pid == static_cast<long>(getpid()))
        return true;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace {

// Writes the document into `temp` (made anew) and renames it over `path`.
JsonError writeThenReplace(const char* path, const char* temp, JsonBodyWriter body, void* context,
                           bool* renameFailed)
{
    Json json;
    JsonError r = json.openFile(WriteBufferNew, temp);
    if (r == JSON_OK)
        r = body(json, context);
    if (r == JSON_OK)
        r = json.closeFile();  // flushes and closes; a failed close is an error too
    else
        WriteBuffer(nullptr, false, true, temp);  // close whatever is still open
    if (r == JSON_OK && moveFile(temp, path) != 0) {
        r = JSON_ERR_IO;
        if (renameFailed)
            *renameFailed = true;
    }
    if (r != JSON_OK)
        unlinkFile(temp);
    return r;
}

}  // namespace

JsonError saveJsonSafely(const char* path, JsonBodyWriter body, void* context)
{
    char temp[300];
    if (!path || !body || !makeTempPath(path, TEMP_SUFFIX, temp))
        return JSON_ERR_IO;
    return writeThenReplace(path, temp, body, context, nullptr);
}

JsonError saveJsonThrough(const char* path, const char* tempBase, JsonBodyWriter body, void* context,
                          bool* renameFailed)
{
    if (renameFailed)
        *renameFailed = false;
    char temp[300];
    if (!path || !tempBase || !body || !makeTempPath(tempBase, "", temp))
        return JSON_ERR_IO;
    return writeThenReplace(path, temp, body, context, renameFailed);
}

int saveFileSafely(const char* path, const void* data, int length)
{
    char temp[300];
    if (!path || !data || length < 0 || !makeTempPath(path, TEMP_SUFFIX, temp))
        return 2;
    FILE* f = nullptr;
    if (openFileWriteNew(temp, &f) != 0)
        return 5;
    int r = writeFile(data, length, &f);
    const int closed = closeFile(&f);  // flushes: a full device shows here
    if (r == 0)
        r = closed;
    if (r == 0 && moveFile(temp, path) != 0)
        r = 2;
    if (r != 0)
        unlinkFile(temp);
    return r;
}

void removeStaleTempFiles()
{
    DIR* dir = nullptr;
    if (openDir("", &dir) != 0)
        return;
    FileFolder entry;
    while (readDir("", &dir, &entry) == 0) {
        const long pid = tempFileOwner(entry.name.text);
        if (pid != 0 && !(entry.attributes & FILE_ATTR_FOLDER) && isStale(pid))
            unlinkFile(entry.name.text);
    }
    closeDir(&dir);
}
