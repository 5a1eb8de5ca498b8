/*
 * Builds one-bit BMP files in memory: headers, a two-entry colour table, then the pixel rows from
 * bottom to top. The header fields come from the struct and are not checked against the rows, so a
 * test can make them disagree.
 */
#include "bmpfile.h"

#include <algorithm>
#include <cstring>

namespace bmpfile {

// Overwrites bytes in place, so the string must already be long enough.
void put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::string Bmp::bytes() const
{
    std::string pixels;
    // Width 16 needs 2 bytes, rounded up to 4. Shorter rows are filled with zeros and longer ones
    // cut.
    const int rowBytes = (width / 8 + 3) & ~3;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        std::string row(rowBytes, '\0');
        std::memcpy(&row[0], r->data(), std::min<size_t>(r->size(), rowBytes));
        pixels += row;
    }
    const uint32_t offset = 14 + headerSize + 8;
    std::string s(offset, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 2, offset + uint32_t(pixels.size()));
    put32(s, 10, offset);
    put32(s, 14, headerSize);
    put32(s, 18, uint32_t(width));
    put32(s, 22, uint32_t(height));
    put16(s, 26, 1);
    put16(s, 28, bpp);
    const uint32_t white = 0x00FFFFFF, black = 0;
    put32(s, 14 + headerSize, blackFirst ? black : white);
    put32(s, 14 + headerSize + 4, blackFirst ? white : black);
    return s + pixels;
}

std::string solid(int w, int h)
{
    Bmp bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.rows.assign(size_t(h), std::vector<uint8_t>(size_t(w / 8), 0xFF));
    return bmp.bytes();
}

}  // namespace bmpfile
