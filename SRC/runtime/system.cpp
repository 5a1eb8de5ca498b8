#include "runtime/system.h"

#include "gui/display.h"
#include "gui/image.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry_units.h"

#include <cstdio>
#include <cstring>

void appendTxName(String& s)
{
    s.append("ORVA TB-24 II");
}

void appendID(String& s, uint32_t id)
{
    s.uint2string(id & 0xFFFFu, 0, 5, '.', true);
    s.append(':');
    s.uint2string(id >> 16, 0, 5, '.', true);
}

void appendLogRowHeader(String& s, uint32_t time, uint16_t a, uint16_t b)
{
    s.uint2string(time, 0, 9, '.', true);
    s.append(';');
    s.uint2string(a, 0, 5, '.', true);
    s.uint2string(b, 0, 5, '.', true);
    s.append(';');
}

void appendLogRowHeader(String& s, uint32_t time, uint32_t id)
{
    appendLogRowHeader(s, time, static_cast<uint16_t>(id & 0xFFFFu), static_cast<uint16_t>(id >> 16));
}

void fillExtRam(String& s, const char* label)
{
    s.clear();
    s.append(label);
    appendFileSize(s, static_cast<int64_t>(get_used_size(sdram_heap)));
    s.append(" / ");
    appendFileSize(s, static_cast<int64_t>(get_max_size(sdram_heap)));
}

void fillIntRam(String& s, const char* label)
{
    s.clear();
    s.append(label);
    s.append("N/A");
}

void printLogo(DisplayAdapter* adapter, int x, int y)
{
    const Image& logo = Images::LogoTB;
    adapter->drawBitmap(logo.data, x, y + 10, logo.width, logo.height, FONT_STD, logo.bpp);
}

namespace {

constexpr uint32_t BMP_MAX_SIDE = 480;
constexpr uint32_t BMP_MAX_PIXELS = 32000;

uint32_t le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads exactly n bytes; false on a short read.
bool readExactly(void* buf, int n, FILE** file)
{
    int got = 0;
    readFile(buf, n, file, &got);
    return got == n;
}

// Closes the file whatever way the loader leaves.
struct FileCloser {
    FILE* file = nullptr;
    ~FileCloser()
    {
        if (file)
            closeFile(&file);
    }
};

}  // namespace

int LoadBitmap(const char* path, Image** out)
{
    if (!path || !out)
        return 1;
    FileCloser f;
    if (openFileRead(path, &f.file) != 0)
        return 5;

    uint8_t fileHeader[14];
    if (!readExactly(fileHeader, sizeof fileHeader, &f.file) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return 7;
    uint8_t info[40];
    if (!readExactly(info, sizeof info, &f.file))
        return 7;
    const uint32_t headerSize = le32(info);
    if (headerSize < 40)
        return 7;

    // Compared unsigned: a negative (top-down) height or width counts as too large.
    const uint32_t width = le32(info + 4);
    const uint32_t height = le32(info + 8);
    const uint16_t bitsPerPixel = le16(info + 14);
    if (bitsPerPixel != 1 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
        return 4;
    if (width * height > BMP_MAX_PIXELS || width % 8 != 0)
        return 4;

    // The first colour-table entry decides the polarity: black there means set bits are
    // the background, so the picture is inverted.
    const uint64_t paletteAt = 14ull + headerSize;
    if (paletteAt > UINT32_MAX || fSeek(static_cast<uint32_t>(paletteAt), &f.file) != 0)
        return 5;
    uint8_t entry[4];
    if (!readExactly(entry, sizeof entry, &f.file))
        return 6;
    const bool invert = entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0;

    if (fSeek(le32(fileHeader + 10), &f.file) != 0)
        return 5;

    const uint32_t rowBytes = width / 8;
    const uint32_t paddedRow = (rowBytes + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * height;
    auto* block = static_cast<uint8_t*>(tlsf_malloc(sizeof(Image) + pixelBytes, sdram_heap));
    if (!block)
        return 1;
    auto* image = reinterpret_cast<Image*>(block);
    uint8_t* pixels = block + sizeof(Image);
    image->data = pixels;
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->bpp = 1;

    // File rows run bottom-up, each padded to 4 bytes; stored top row first.
    uint8_t padding[3];
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* dst = pixels + (height - 1 - row) * rowBytes;
        // The padding after the last row may be missing; nothing is read past what is needed.
        const bool skipPadding = paddedRow > rowBytes && row + 1 < height;
        if (!readExactly(dst, static_cast<int>(rowBytes), &f.file)
            || (skipPadding && !readExactly(padding, static_cast<int>(paddedRow - rowBytes), &f.file))) {
            tlsf_free(block, sdram_heap);
            return 6;
        }
    }
    if (invert) {
        for (uint32_t i = 0; i < pixelBytes; ++i)
            pixels[i] = static_cast<uint8_t>(~pixels[i]);
    }
    *out = image;
    return 0;
}

void FreeBitmap(Image* image)
{
    tlsf_free(image, sdram_heap);
}
