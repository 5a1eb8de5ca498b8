#pragma once

// Picture files the tests write: PNG through lodepng and JPEG through libjpeg, solid or from raw
// pixels, and hostile ones whose headers announce another size than their bodies hold.

#include <lodepng.h>

#include <cstdint>
#include <string>
#include <vector>

// raw: w x h pixels in the type's layout (a palette type uses two fixed entries).
std::string encodePng(const std::vector<uint8_t>& raw, unsigned w, unsigned h, LodePNGColorType type);
// A truecolour PNG of one colour.
std::string solidPng(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b);
// A baseline (or progressive) JPEG of one colour.
std::string encodeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool progressive = false);
// A PNG whose header announces w x h (the CRC is made to match), with a tiny body.
std::string pngAnnouncing(uint32_t w, uint32_t h);
// A JPEG whose frame header announces w x h. A progressive one holds the scans of 16 x 16
// pixels: the decoder meets the end of each scan early and fills the rest of the picture in grey.
std::string jpegAnnouncing(uint16_t w, uint16_t h, bool progressive = false);
// A progressive JPEG of w x h whose last scan is repeated `repeats` more times before its end:
// each repeat is a valid scan the decoder works through over the whole picture.
std::string jpegWithRepeatedScans(int w, int h, int repeats);
