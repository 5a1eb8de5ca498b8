#include "runtime/safesave.h"

#include <cstdio>
#include <cstring>

#include "runtime/json_fs.h"

namespace {

// The temporary file beside `path`: `path` + ".tmp"; false when it does not fit.
bool makeTempPath(const char* path, char (&temp)[300])
{
    const int n = std::snprintf(temp, sizeof temp, "%s.tmp", path);
    return n >= 0 && n < static_cast<int>(sizeof temp);
}

}  // namespace

JsonError saveJsonSafely(const char* path, JsonBodyWriter body, void* context)
{
    if (!path || !body)
        return JSON_ERR_IO;
    char temp[300];
    if (!makeTempPath(path, temp))
        return JSON_ERR_IO;
    return saveJsonThrough(path, temp, body, context, nullptr);
}

JsonError saveJsonThrough(const char* path, const char* temp, JsonBodyWriter body, void* context,
                          bool* renameFailed)
{
    if (renameFailed)
        *renameFailed = false;
    if (!path || !temp || !body)
        return JSON_ERR_IO;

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

int saveFileSafely(const char* path, const void* data, int length)
{
    char temp[300];
    if (!path || !data || length < 0 || !makeTempPath(path, temp))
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
