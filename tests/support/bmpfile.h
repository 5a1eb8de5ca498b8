#pragma once
// Test-only one-bit BMP files, built byte by byte so that a test can make the headers and rows
// it needs, including the odd ones.

#include <cstdint>
#include <string>
#include <vector>

namespace bmpfile {

// Little-endian fields written into `s` at byte `at`.
void put16(std::string& s, size_t at, uint16_t v);
void put32(std::string& s, size_t at, uint32_t v);

// A bitmap file; rows are given top row first and written bottom-up, padded to 4 bytes.
struct Bmp {
    int32_t width = 16;
    int32_t height = 3;
    uint16_t bpp = 1;
    uint32_t headerSize = 40;
    bool blackFirst = false;  // colour-table entry 0 black
    std::vector<std::vector<uint8_t>> rows = {{0x80, 0x01}, {0xF0, 0x0F}, {0x00, 0xFF}};

    std::string bytes() const;
};

// A one-bit BMP of w x h (w a multiple of 8) with every pixel set.
std::string solid(int w, int h);

}  // namespace bmpfile
