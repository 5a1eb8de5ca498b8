#include "platform/hostfiles.h"

#include "platform/hostfilename.h"

#include <cstring>

// It depends on no other global, so it needs no place in the firmware's ordered globals.
QString fileName;

int hostFileNameUtf8(char* out, int size)
{
    if (!out || size <= 0)
        return -1;
    out[0] = '\0';
    const QByteArray utf8 = fileName.toUtf8();
    if (utf8.size() >= size)
        return -1;
    std::memcpy(out, utf8.constData(), size_t(utf8.size()));
    out[utf8.size()] = '\0';
    return int(utf8.size());
}
