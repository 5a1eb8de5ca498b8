/*
 * Encodes small one-colour or raw pictures in memory and returns the finished files as byte
 * strings. The special files start from a valid encoding by encodePng or encodeJpeg, whose bytes
 * are then patched or extended at positions the format fixes.
 */
#include "picturefiles.h"

#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

std::string encodePng(const std::vector<uint8_t>& raw, unsigned w, unsigned h, LodePNGColorType type)
{
    LodePNGState state;
    lodepng_state_init(&state);
    state.info_raw.colortype = type;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = type;
    state.info_png.color.bitdepth = 8;
    // Left on, lodepng would choose a colour type from the pixels and the file might not have the
    // one asked for.
    state.encoder.auto_convert = 0;
    if (type == LCT_PALETTE) {
        const uint8_t palette[2][4] = {{10, 20, 30, 255}, {40, 50, 60, 128}};
        for (const auto& p : palette) {
            // Both colour modes need the same entries, so that raw bytes 0 and 1 pass through as
            // palette indices.
            lodepng_palette_add(&state.info_raw, p[0], p[1], p[2], p[3]);
            lodepng_palette_add(&state.info_png.color, p[0], p[1], p[2], p[3]);
        }
    }
    unsigned char* out = nullptr;
    size_t size = 0;
    const unsigned error = lodepng_encode(&out, &size, raw.data(), w, h, &state);
    lodepng_state_cleanup(&state);
    EXPECT_EQ(error, 0u) << lodepng_error_text(error);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

std::string solidPng(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> raw(size_t(w) * h * 3);
    for (size_t i = 0; i < raw.size(); i += 3) {
        raw[i] = r;
        raw[i + 1] = g;
        raw[i + 2] = b;
    }
    return encodePng(raw, w, h, LCT_RGB);
}

std::string encodeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool progressive)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The standard handler ends the process on a fatal error, so no call below checks for one.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    // libjpeg allocated this buffer and leaves it to the caller; pointer and size are final only
    // after jpeg_finish_compress.
    std::free(out);
    jpeg_destroy_compress(&c);
    return bytes;
}

std::string pngAnnouncing(uint32_t w, uint32_t h)
{
    std::string png = encodePng({1, 2, 3, 4}, 1, 1, LCT_RGBA);
    for (int i = 0; i < 4; ++i) {
        // Width sits at byte 16 and height at 20, behind the signature (8), chunk length (4) and
        // type (4), high byte first: 300 becomes 0, 0, 1, 44.
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    // The header chunk starts at byte 8. With the old CRC a decoder could reject the file for its
    // checksum instead of its size.
    lodepng_chunk_generate_crc(reinterpret_cast<unsigned char*>(&png[8]));
    return png;
}

std::string jpegAnnouncing(uint16_t w, uint16_t h, bool progressive)
{
    std::string jpg = encodeJpeg(16, 16, 1, 2, 3, progressive);
    const size_t sof = jpg.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    // Behind the two marker bytes come a length (2) and the precision (1), then the height before
    // the width.
    jpg[sof + 5] = char(h >> 8);
    jpg[sof + 6] = char(h);
    jpg[sof + 7] = char(w >> 8);
    jpg[sof + 8] = char(w);
    return jpg;
}

std::string jpegWithRepeatedScans(int w, int h, int repeats)
{
    const std::string file = encodeJpeg(w, h, 90, 160, 30, true);
    const size_t end = file.size() - 2;  // the end-of-image marker
    // Scan data follows each 0xFF with a zero or a restart marker, so this match cannot lie inside
    // the last scan.
    const size_t lastScan = file.rfind("\xFF\xDA", end);
    std::string out = file.substr(0, end);
    const std::string scan = file.substr(lastScan, end - lastScan);
    for (int i = 0; i < repeats; ++i)
        out += scan;
    return out + file.substr(end);
}
