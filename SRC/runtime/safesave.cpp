#include "safesave.h"

#include <cstdio>
#include <cstring>

#include "json_fs.h"

JsonError saveJsonSafely(const char* path, JsonBodyWriter body, void* context)
{
    if (!path || !body)
        return JSON_ERR_IO;
    char temp[300];
    const int n = std::snprintf(temp, sizeof temp, "%s.tmp", path);
    if (n < 0 || n >= static_cast<int>(sizeof temp))
        return JSON_ERR_IO;

    Json json;
    JsonError r = json.openFile(WriteBuffer, temp);
    if (r == JSON_OK)
        r = body(json, context);
    if (r == JSON_OK)
        r = json.closeFile(); // flushes and closes; a failed close is an error too
    else
        WriteBuffer(nullptr, false, true, temp); // close whatever is still open
    if (r == JSON_OK && moveFile(temp, path) != 0)
        r = JSON_ERR_IO;
    if (r != JSON_OK)
        unlinkFile(temp);
    return r;
}
