#include "runtime/json_fs.h"

#include <algorithm>
#include <cstring>

FILE* rwFile = nullptr;
bool ropened = false;
bool wopened = false;

namespace {

// The stream's buffer, read or write (one JSON file is open at a time): a
// whole settings file (a rich model's is about 40 KB) reaches the kernel in
// one write at the close, or comes from it in one read, instead of in the
// stream's own 4 KB pieces.
char streamBuffer[64 * 1024];

// A read's bytes come from the file into streamBuffer a whole buffer at a
// time and are handed out from there: these are the bytes not handed out yet.
size_t readStart = 0;
size_t readEnd = 0;

}  // namespace

uint16_t BTEA_FileDate = 0;
uint8_t BTEA_FileVersion = 0;

static void closeRead()
{
    closeFile(&rwFile);
    rwFile = nullptr;
    ropened = false;
}

int ReadChunk(unsigned char* buf, int len, bool open, const void* path)
{
    if (wopened)
        return -1;
    if (open) {
        if (ropened)
            closeRead();
        if (!path || openFileRead(static_cast<const char*>(path), &rwFile) != 0)
            return -1;
        // The whole file (a rich model's is about 40 KB) in one or two reads
        // straight into streamBuffer, rather than 4 KB reads into the
        // stream's own buffer and a library call per chunk.
        std::setvbuf(rwFile, nullptr, _IONBF, 0);
        readStart = 0;
        readEnd = 0;
        ropened = true;
        return 0;
    }
    if (!ropened || !buf)
        return -1;
    if (len < 1)
        return 0;
    if (readStart == readEnd) {
        int count = 0;
        if (readFile(streamBuffer, sizeof streamBuffer, &rwFile, &count) != 0 || count <= 0) {
            closeRead();
            return -1;
        }
        readStart = 0;
        readEnd = static_cast<size_t>(count);
    }
    const size_t n = std::min(static_cast<size_t>(len), readEnd - readStart);
    std::memcpy(buf, streamBuffer + readStart, n);
    readStart += n;
    return static_cast<int>(n);
}

static int closeWrite()
{
    int r = closeFile(&rwFile);
    rwFile = nullptr;
    wopened = false;
    return r;
}

using FileOpener = int (*)(const char* path, FILE** handle);

static int writeChunk(Buffer128* buf, bool open, bool close, const void* path, FileOpener opener)
{
    if (ropened)
        return -1;
    if (open) {
        // A writer that never closed its file must not get the next one's bytes.
        if (wopened)
            closeWrite();
        if (!path || opener(static_cast<const char*>(path), &rwFile) != 0)
            return -1;
        std::setvbuf(rwFile, streamBuffer, _IOFBF, sizeof streamBuffer);
        wopened = true;
    } else if (!wopened) {
        return -1;
    }
    bool ok = true;
    if (buf && buf->length > 0)
        ok = writeFile(buf->data, buf->length, &rwFile) == 0;
    if (!ok) {
        // The data is lost: the caller must keep the old file.
        closeWrite();
        return -1;
    }
    if (close)
        return closeWrite() == 0 ? 0 : -1;
    return 1;
}

int WriteBuffer(Buffer128* buf, bool open, bool close, const void* path)
{
    return writeChunk(buf, open, close, path, openFileWrite);
}

int WriteBufferNew(Buffer128* buf, bool open, bool close, const void* path)
{
    return writeChunk(buf, open, close, path, openFileWriteNew);
}

// ---- XXTEA ----------------------------------------------------------------------------

static const uint32_t XXTEA_DELTA = 0x9E3779B9u;

static inline uint32_t xxteaMix(uint32_t y, uint32_t z, uint32_t sum, unsigned p, unsigned e,
                                const uint32_t* key)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

void btea(uint32_t* v, int n, const uint32_t* key)
{
    if (!v || !key)
        return;
    if (n > 1) {
        unsigned count = static_cast<unsigned>(n);
        unsigned rounds = 6 + 52 / count;
        uint32_t sum = 0;
        uint32_t z = v[count - 1];
        uint32_t y;
        do {
            sum += XXTEA_DELTA;
            unsigned e = (sum >> 2) & 3;
            unsigned p;
            for (p = 0; p < count - 1; p++) {
                y = v[p + 1];
                z = v[p] += xxteaMix(y, z, sum, p, e, key);
            }
            y = v[0];
            z = v[count - 1] += xxteaMix(y, z, sum, p, e, key);
        } while (--rounds);
    } else if (n < -1) {
        unsigned count = 0u - static_cast<unsigned>(n);
        unsigned rounds = 6 + 52 / count;
        uint32_t sum = rounds * XXTEA_DELTA;
        uint32_t y = v[0];
        uint32_t z;
        do {
            unsigned e = (sum >> 2) & 3;
            unsigned p;
            for (p = count - 1; p > 0; p--) {
                z = v[p - 1];
                y = v[p] -= xxteaMix(y, z, sum, p, e, key);
            }
            z = v[count - 1];
            y = v[0] -= xxteaMix(y, z, sum, p, e, key);
            sum -= XXTEA_DELTA;
        } while (--rounds);
    }
}

const uint32_t* BTEA_GetKey(int index)
{
    (void)index;
    return nullptr;
}
