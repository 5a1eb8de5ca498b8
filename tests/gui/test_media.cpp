// Pictures: PNG and JPEG decoding, crop, bilinear resize, alpha removal and screenshots.

#include "gui/media.h"
#include "lcdhost.h"
#include "picturefiles.h"
#include "platform/driver_display.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstdio>
#include <jpeglib.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace test_media {

using Media::MediaImage;

namespace {

// Feeds small generated pictures through the loaders, image operations and screenshot writer, and
// compares result codes, sizes and exact bytes. Each test writes its files into the fixture's own
// folder and loads them back by bare name. The fixture notes the heap use before the test body and
// compares it after the body's locals are gone, so a MediaImage may clean up by itself while raw
// decoder output must be freed by hand. Media::errorText is shared by the loaders, so it is preset
// to a known text that shows whether a call wrote to it.
class Media_ : public ::testing::Test {
protected:
    TempUserDir dir;
    // Bytes in use before the test body runs; a baseline is needed because the shared heap need
    // not be empty at that point.
    size_t heapAtStart = 0;

    void SetUp() override
    {
        // The heap has to exist before its use is read for the baseline below.
        lcdhost::ensureHeap();
        setFileLogSink([](const char*) {});
        heapAtStart = get_used_size(sdram_heap);
        Media::errorText.assign("untouched");
    }
    void TearDown() override { EXPECT_EQ(get_used_size(sdram_heap), heapAtStart) << "heap not returned"; }
};

// --- decoding ----------------------------------------------------------------------

TEST_F(Media_, PngColourTypesDecodeToBgrOrBgra)
{
    struct Case {
        const char* name;
        LodePNGColorType type;
        std::vector<uint8_t> raw;  // 2 x 1 pixels in the type's layout
        uint8_t bpp;
        std::vector<uint8_t> expected;  // blue, green, red (, alpha) per pixel
    };
    // Only truecolour without alpha comes back with 24 bits; the other types get four bytes, with
    // alpha 255 where the source has none. Truecolour 1, 2, 3 is red, green, blue and so is
    // expected as 3, 2, 1. Palette index 1 must give 60, 50, 40, 128, which is red 40, green 50,
    // blue 60 at alpha 128.
    const Case cases[] = {
        {"grey", LCT_GREY, {7, 200}, 32, {7, 7, 7, 255, 200, 200, 200, 255}},
        {"truecolour", LCT_RGB, {1, 2, 3, 4, 5, 6}, 24, {3, 2, 1, 6, 5, 4}},
        {"palette", LCT_PALETTE, {0, 1}, 32, {30, 20, 10, 255, 60, 50, 40, 128}},
        {"grey with alpha", LCT_GREY_ALPHA, {9, 100, 250, 0}, 32, {9, 9, 9, 100, 250, 250, 250, 0}},
        {"truecolour with alpha", LCT_RGBA, {1, 2, 3, 4, 5, 6, 7, 8}, 32, {3, 2, 1, 4, 7, 6, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mixed-case extension makes each row check as well that the loader ignores letter
        // case.
        dir.writeFile("pic.PnG", encodePng(c.raw, 2, 1, c.type));
        MediaImage image;
        ASSERT_EQ(MediaImage::createImageFromFile(&image, "pic.PnG"), 0);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.bpp, c.bpp);
        // The pixels are packed without row padding, so the length is width x height x bpp / 8: 8
        // bytes for two 32-bit pixels, 6 for two 24-bit ones.
        EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + c.expected.size()), c.expected);
        EXPECT_STREQ(Media::errorText.text, "untouched");
    }
}

TEST_F(Media_, BinFilesAreDecodedAsStoredWithoutAKey)
{
    dir.writeFile("logo.bin", encodePng({1, 2, 3}, 1, 1, LCT_RGB));
    MediaImage image;
    EXPECT_EQ(MediaImage::createPngFromFileAlpha(&image, "logo.bin"), 0);
    ASSERT_EQ(image.bpp, 24);
    // The first byte is blue, the last of the three source values 1, 2, 3.
    EXPECT_EQ(image.pixels[0], 3);
    // The general loader knows no BIN extension.
    MediaImage other;
    // 7 is the same code that a GIF or a name without an extension gets.
    EXPECT_EQ(MediaImage::createImageFromFile(&other, "logo.bin"), 7);
}

TEST_F(Media_, JpegScalesLargePicturesAndCropsTheRoundedUpSize)
{
    struct Case {
        int w, h;
        bool thumbnail;
        int outW, outH;
        bool progressive = false;
    };
    // The expected sizes follow from dividing by 1, 2, 4 or 8 until the longer side is at most
    // 480, with 8 as the limit: 900 / 2 = 450 fits, 1000 / 2 = 500 does not and goes to 250, and
    // 4000 stays at 500. The thumbnail takes 1/8 even at 480. Sizes are cut down, not rounded up:
    // 1001 x 701 at 1/4 is 250.25 x 175.25 and gives 250 x 175.
    const Case cases[] = {
        {900, 600, false, 450, 300},        {1000, 700, false, 250, 175},
        {480, 480, false, 480, 480},        {481, 10, false, 240, 5},
        {2000, 100, false, 250, 12},        {1001, 701, false, 250, 175},
        {4000, 3000, false, 500, 375},      {480, 480, true, 60, 60},
        {1000, 700, false, 250, 175, true},  // progressive, within the heap's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.progressive ? " progressive" : ""));
        dir.writeFile("p.jpg", encodeJpeg(c.w, c.h, 200, 100, 50, c.progressive));
        uint8_t* pixels = nullptr;
        uint32_t w = 0, h = 0;
        // On success the decoder hands over a bare buffer from the SDRAM heap; the caller owns it
        // and releases it with sdram_free at the end of the row.
        ASSERT_EQ(Media::createJpgFromFile(&pixels, &w, &h, "p.jpg", c.thumbnail), 0);
        EXPECT_EQ(int(w), c.outW);
        EXPECT_EQ(int(h), c.outH);
        // Blue, green, red; JPEG is lossy, a flat colour comes back within a step or two.
        const uint8_t* last = pixels + (size_t(w) * h - 1) * 3;
        // The last pixel is checked besides the first to show that the picture is filled to its
        // end after the crop.
        for (const uint8_t* p : {static_cast<const uint8_t*>(pixels), last}) {
            EXPECT_NEAR(p[0], 50, 3);
            EXPECT_NEAR(p[1], 100, 3);
            EXPECT_NEAR(p[2], 200, 3);
        }
        sdram_free(pixels);
    }
    // Through the general loader, any letter case of either extension.
    dir.writeFile("q.JpEg", encodeJpeg(20, 10, 0, 0, 0));
    MediaImage image;
    EXPECT_EQ(MediaImage::createImageFromFile(&image, "q.JpEg"), 0);
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.bpp, 24);
}

TEST_F(Media_, FailuresGiveTheirCodesAndLeaveTheImageAlone)
{
    const std::string goodJpeg = encodeJpeg(480, 480, 10, 20, 30);
    std::string garbagePng = "\x89PNG\r\n\x1a\n this is not a PNG body at all";
    std::string corruptBody = encodePng(std::vector<uint8_t>(64 * 64 * 3, 77), 64, 64, LCT_RGB);
    corruptBody[corruptBody.size() / 2] ^= 0x55;  // inside IDAT: the CRC no longer matches
    const char* sentinel = "untouched";
    const std::string openError = "Error opening file", lowMemory = "Low on memory";
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;  // empty: the file is not written
        int code;
        std::string errorText;  // "" = the decoder's own text
    };
    // The codes group by cause: 5 for a file that cannot be opened or a PNG that does not decode,
    // 6 for a JPEG that does not decode, 7 for an unknown extension and 1 for a picture too large.
    // PNG failures set errorText, while a JPEG sets it only when the open fails. The 70000 x 1
    // picture is refused for its width, which does not fit in 16 bits.
    const Case cases[] = {
        {"missing png", "none.png", "", 5, openError},
        {"missing jpeg", "none.jpg", "", 5, openError},
        {"gif", "anim.gif", "GIF89a", 7, sentinel},
        {"no extension", "picture", "x", 7, sentinel},
        {"not a png", "bad.png", "hello", 5, ""},
        {"png with garbage after the signature", "bad2.png", garbagePng, 5, ""},
        {"png with a corrupt body", "bad3.png", corruptBody, 5, ""},
        {"empty png", "empty.png", std::string(), 5, ""},
        {"png larger than the heap", "huge.png", pngAnnouncing(20000, 20000), 1, lowMemory},
        {"png wider than an image can be", "wide.png", pngAnnouncing(70000, 1), 1, lowMemory},
        {"not a jpeg", "bad.jpg", "hello, world", 6, sentinel},
        {"truncated jpeg", "cut.jpg", goodJpeg.substr(0, goodJpeg.size() / 2), 6, sentinel},
        {"jpeg cut in its header", "cut2.jpg", goodJpeg.substr(0, 120), 6, sentinel},
        {"jpeg larger than the heap", "huge.jpg", jpegAnnouncing(65000, 65000), 1, sentinel},
        // Its scaled picture fits the heap, but its coefficients would take ~430 MB.
        {"progressive jpeg of 12000 x 12000", "prog.jpg", jpegAnnouncing(12000, 12000, true), 6, sentinel},
        // Each scan is decoded over the whole picture: thousands of them stall the firmware.
        {"progressive jpeg repeating a scan 2000 times", "scans.jpg", jpegWithRepeatedScans(64, 64, 2000), 6,
         sentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Missing files and the empty file both have no bytes in the table, so the name alone
        // decides that a zero-length file is written.
        if (!c.bytes.empty() || std::string(c.name) == "empty png")
            dir.writeFile(c.file, c.bytes);
        // Earlier rows may have changed the shared text, so it is set again for each one.
        Media::errorText.assign(sentinel);
        const size_t heapBefore = get_used_size(sdram_heap);
        MediaImage image;
        // A small filled image stands in the target: a failed load must keep this very buffer,
        // which the pointer comparison below shows, so the loader may replace the old pixels only
        // after decoding has succeeded.
        image.createImage(3, 2, 24);
        uint8_t* const before = image.pixels;
        EXPECT_EQ(MediaImage::createImageFromFile(&image, c.file), c.code);
        EXPECT_EQ(image.pixels, before);
        EXPECT_EQ(image.width, 3);
        // The 3 x 2 image is released first, so that any difference left in the heap comes from
        // the failed load.
        image.reset();
        EXPECT_EQ(get_used_size(sdram_heap), heapBefore);
        if (c.errorText.empty()) {
            // The decoder's own text, cut to the 39 bytes errorText holds.
            unsigned w, h;
            LodePNGState state;
            lodepng_state_init(&state);
            // The expected text is worked out with lodepng itself. A bad header already fails
            // here; the corrupt body lies behind a good header, passes this check and gets its
            // error only from the full decode below.
            const unsigned error = lodepng_inspect(
                &w, &h, &state, reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
            lodepng_state_cleanup(&state);
            std::string expected = error ? lodepng_error_text(error) : "";
            if (!error) {
                unsigned char* out = nullptr;
                const unsigned e = lodepng_decode24(
                    &out, &w, &h, reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
                std::free(out);
                expected = lodepng_error_text(e);
            }
            EXPECT_EQ(std::string(Media::errorText.text), expected.substr(0, 39));
        } else {
            EXPECT_EQ(std::string(Media::errorText.text), c.errorText);
        }
    }
}

TEST_F(Media_, LoadingIntoAFilledImageReplacesItsPixels)
{
    dir.writeFile("a.png", encodePng({1, 2, 3}, 1, 1, LCT_RGB));
    MediaImage image;
    image.createImage(100, 100, 32);
    EXPECT_EQ(MediaImage::createImageFromFile(&image, "a.png"), 0);
    EXPECT_EQ(image.width, 1);
    // TearDown checks that the 100 x 100 pixels went back to the heap.
}

// --- image operations ------------------------------------------------------------

TEST_F(Media_, CreateImageAcceptsOnlyColourDepthsAndSizes)
{
    struct Case {
        uint16_t w, h;
        uint8_t bpp;
        bool made;
    };
    const Case cases[] = {{2, 3, 24, true},  {2, 3, 32, true},       {2, 3, 8, false}, {0, 3, 24, false},
                          {2, 0, 32, false}, {4000, 4000, 32, false}};  // 64 MB: more than the heap
    for (const Case& c : cases) {
        MediaImage image;
        // The image starts filled, so a refused size must also drop the old pixels. This differs
        // from a failed load, which keeps them.
        image.createImage(5, 5, 24);
        image.createImage(c.w, c.h, c.bpp);
        EXPECT_EQ(!image.isEmpty(), c.made) << c.w << "x" << c.h << "x" << int(c.bpp);
        if (!c.made) {
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
}

TEST_F(Media_, CroppedCopyTakesTheRectangle)
{
    MediaImage source;
    source.createImage(4, 3, 24);
    for (int i = 0; i < 36; ++i)
        source.pixels[i] = uint8_t(i);
    MediaImage part;
    ASSERT_EQ(source.getCropped(&part, 1, 1, 2, 2), 0);
    ASSERT_EQ(part.bpp, 24);
    // Each byte holds its own offset. A source row is 4 x 3 = 12 bytes, so pixel (1, 1) starts at
    // 12 + 3 = 15 and two pixels cover 15 to 20; the next row starts 12 bytes later, at 27.
    const std::vector<uint8_t> expected = {15, 16, 17, 18, 19, 20, 27, 28, 29, 30, 31, 32};
    EXPECT_EQ(std::vector<uint8_t>(part.pixels, part.pixels + 12), expected);

    // Sizes an image cannot hold: refused, never copied into a destination
    // made from the cut-down 16-bit sizes.
    EXPECT_EQ(source.getCropped(&part, 0, 0, 65537, 2), 1);
    // 65537 cut to 16 bits would be 1. The refusal also discards the 2 x 2 crop that the image
    // held from the call above.
    EXPECT_TRUE(part.isEmpty());
    EXPECT_EQ(source.getCropped(&part, 0, 0, 2, 65537), 1);
    EXPECT_TRUE(part.isEmpty());
}

// Every byte of every pixel holds the same value: one grey plane.
void fillGrey(MediaImage& image, const std::vector<std::vector<int>>& rows, uint8_t bpp)
{
    // The width comes from the first row, so all rows must be as long as that one, and the values
    // must lie in 0 to 255 because each is stored as a single byte.
    image.createImage(uint16_t(rows[0].size()), uint16_t(rows.size()), bpp);
    const int n = bpp / 8;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[0].size(); ++x)
            std::memset(image.pixels + (y * rows[0].size() + x) * n, rows[y][x], n);
}

std::vector<std::vector<int>> greyOf(const MediaImage& image)
{
    // Returns the first channel as rows that can be compared directly with a table; the check on
    // the other channels lets this one plane speak for the whole image.
    std::vector<std::vector<int>> rows(image.height, std::vector<int>(image.width));
    const int n = image.bpp / 8;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixels + (size_t(y) * image.width + x) * n;
            rows[y][x] = p[0];
            for (int c = 1; c < n; ++c)
                EXPECT_EQ(p[c], p[0]);  // every channel resampled alike
        }
    return rows;
}

TEST_F(Media_, BilinearUsesTheSourceSpanOverTheTargetSize)
{
    // Steps are (sw - 1) / dw and (sh - 1) / dh: here 0.5 and 0.5, so the last column and row
    // of the source are never reached; results truncate.
    struct Case {
        const char* name;
        std::vector<std::vector<int>> source;
        uint32_t w, h;
        uint8_t bpp;
        std::vector<std::vector<int>> expected;
    };
    // In the first row set x runs 0, 0.5, 1, 1.5, so the top line gives 0, 50.5, 101, 150.5 and
    // truncates to 0, 50, 101, 150. The second line lies at y 0.5, where x 0.5 averages 0, 101, 50
    // and 150 to 75.25, hence 75. A source one pixel high has a vertical step of 0; its x step is
    // 1/3, so 10 to 90 gives 10, 36.67 and 63.33.
    const Case cases[] = {
        {"3 x 2 to 4 x 2",
         {{0, 101, 200}, {50, 150, 250}},
         4,
         2,
         24,
         {{0, 50, 101, 150}, {25, 75, 125, 175}}},
        {"4 channels", {{0, 101, 200}, {50, 150, 250}}, 4, 2, 32, {{0, 50, 101, 150}, {25, 75, 125, 175}}},
        {"one pixel wide", {{0}, {100}, {200}}, 2, 2, 24, {{0, 0}, {100, 100}}},
        {"one pixel high", {{10, 90}}, 3, 1, 24, {{10, 36, 63}}},
    };
    for (const Case& c : cases) {
        MediaImage source, target;
        fillGrey(source, c.source, c.bpp);
        EXPECT_EQ(source.getResized(&target, c.w, c.h, Media::RESIZE_STRETCH), 0);
        ASSERT_EQ(target.width, c.w) << c.name;
        ASSERT_EQ(target.height, c.h) << c.name;
        EXPECT_EQ(target.bpp, c.bpp);
        EXPECT_EQ(greyOf(target), c.expected) << c.name;
    }
}

TEST_F(Media_, ResizeModesPickSizeAndRegion)
{
    // 400 x 100: columns 145..253 (the centre 109 columns) hold 20..128, the rest 0 or 255.
    MediaImage wide;
    wide.createImage(400, 100, 24);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            std::memset(wide.pixels + (y * 400 + x) * 3, x < 145 ? 0 : x > 253 ? 255 : x - 145 + 20, 3);
    struct Case {
        Media::ResizeOperation op;
        uint32_t w, h, outW, outH;
    };
    // Fit scales both sides by the smaller of the two ratios: for 225 x 182 that is 225 / 400 =
    // 0.5625, so the height is 56.25, cut to 56. For 800 x 100 the height ratio of 1 decides and
    // the size stays 400 x 100. Stretch and crop give exactly the size asked for.
    const Case cases[] = {
        {Media::RESIZE_FIT, 225, 182, 225, 56},   {Media::RESIZE_FIT, 200, 100, 200, 50},
        {Media::RESIZE_FIT, 800, 100, 400, 100},  {Media::RESIZE_STRETCH, 225, 182, 225, 182},
        {Media::RESIZE_CROP, 480, 440, 480, 440},
    };
    for (const Case& c : cases) {
        MediaImage out;
        EXPECT_EQ(wide.getResized(&out, c.w, c.h, c.op), 0);
        EXPECT_EQ(out.width, c.outW) << int(c.op);
        EXPECT_EQ(out.height, c.outH) << int(c.op);
    }
    // The crop to 480 x 440 keeps cw = 100 x 480 / 440 = 109 columns from (400 - 109) / 2 = 145.
    MediaImage cropped;
    wide.getResized(&cropped, 480, 440, Media::RESIZE_CROP);
    ASSERT_EQ(cropped.width, 480);
    for (int y : {0, 439})
        for (int x = 0; x < 480; ++x) {
            // Columns outside the kept region are 0 or 255, so a region that is off by a column or
            // blends in a neighbour leaves the range 20 to 128.
            const uint8_t v = cropped.pixels[(y * 480 + x) * 3];
            ASSERT_GE(v, 20) << x;
            ASSERT_LE(v, 128) << x;
        }
    EXPECT_EQ(cropped.pixels[0], 20);
    EXPECT_EQ(cropped.pixels[479 * 3], 127);  // (109 - 1) / 480 x 479 = 107.775 between 127 and 128
}

TEST_F(Media_, ResizeToTheSameSizeCopiesInEveryMode)
{
    MediaImage source;
    source.createImage(3, 2, 32);
    for (int i = 0; i < 24; ++i)
        source.pixels[i] = uint8_t(i * 7);
    // The same size needs a path of its own: the bilinear step for 3 columns would be (3 - 1) / 3,
    // which would blend neighbouring pixels instead of copying them.
    for (Media::ResizeOperation op : {Media::RESIZE_STRETCH, Media::RESIZE_FIT, Media::RESIZE_CROP}) {
        MediaImage copy;
        EXPECT_EQ(source.getResized(&copy, 3, 2, op), 0);
        ASSERT_EQ(copy.bpp, 32);
        // The copy must have its own buffer, since each image releases its pixels separately.
        EXPECT_NE(copy.pixels, source.pixels);
        EXPECT_EQ(std::memcmp(copy.pixels, source.pixels, 24), 0) << int(op);
    }
    MediaImage none;
    // A target width of 0 counts as success with an empty result, not as an error.
    EXPECT_EQ(source.getResized(&none, 0, 5, Media::RESIZE_CROP), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(Media_, RemoveAlphaWhitensOnlyFullyTransparentPixels)
{
    MediaImage image;
    image.createImage(3, 1, 32);
    const uint8_t bgra[12] = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255};
    std::memcpy(image.pixels, bgra, 12);

    uint8_t buffer[9];
    // Three pixels need 3 x 3 = 9 bytes without alpha, so a buffer of 8 is refused with 4 and one
    // of exactly 9 is accepted.
    EXPECT_EQ(image.removeAlpha(buffer, 8, 0xFFFFFFFF), 4);
    EXPECT_EQ(image.removeAlpha(buffer, 9, 0xFF332211), 0);
    const uint8_t coloured[9] = {0x33, 0x22, 0x11, 4, 5, 6, 7, 8, 9};  // blue, green, red of 0xAABBGGRR
    EXPECT_EQ(std::memcmp(buffer, coloured, 9), 0);

    // Source and target are the same image here, so the 32-bit pixels are replaced by 24-bit ones.
    // The pixel with alpha 128 keeps its colour 4, 5, 6 unblended; only alpha 0 takes the fill
    // colour.
    EXPECT_EQ(image.removeAlpha(&image, 0xFFFFFFFF), 0);
    ASSERT_EQ(image.bpp, 24);
    const uint8_t white[9] = {255, 255, 255, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(std::memcmp(image.pixels, white, 9), 0);
    // A 24-bit image is left alone.
    uint8_t* const pixels = image.pixels;
    // The fill colour plays no part without an alpha channel, and the unchanged pointer shows that
    // the buffer was not even reallocated.
    EXPECT_EQ(image.removeAlpha(&image, 0), 0);
    EXPECT_EQ(image.pixels, pixels);
}

// --- screenshots ------------------------------------------------------------------

class Screenshot : public Media_ {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so it must call it; otherwise the heap baseline
        // would stay 0 and TearDown would compare against that.
        Media_::SetUp();
        lcdhost::driver();
        // A frame that shows any swap of rows, columns or channels.
        uint8_t* frame = LCD_CurrentFrameBuffer();
        // A row is 480 x 3 = 1440 bytes. With i * 7 alone the rows would repeat after 8, as 1440 *
        // 7 is 96 modulo 256; adding the row number makes the step 97, so a row start does not
        // recur for 256 rows.
        for (int i = 0; i < DisplayDriver::LAYER_BYTES; ++i)
            frame[i] = uint8_t(i * 7 + i / 1440);
    }

    static std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("."))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting lets two listings be compared with ==. Folders
        // are listed too.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Screenshot, TakesTheNextNumberAfterTheHighest)
{
    struct Case {
        const char* name;
        std::vector<std::string> present;
        const char* expected;  // null: refused with 5
    };
    // The highest number below 1000 plus one is used, written with three digits: 1, 5 and 10 give
    // 011, and a gap such as 2 to 4 is not filled. After 999 no three-digit number is left, so the
    // call is refused even though lower numbers are free.
    const Case cases[] = {
        {"empty folder", {}, "Screen001.png"},
        {"letter case ignored", {"Screen001.png", "Screen005.png", "screen010.PNG"}, "Screen011.png"},
        {"the limit", {"Screen999.png"}, nullptr},
        {"numbers from 1000 ignored", {"Screen1000.png", "Screen002.png"}, "Screen003.png"},
        {"short numbers", {"Screen3.png"}, "Screen004.png"},
        {"digits stop at the first other character", {"Screen12b.png"}, "Screen013.png"},
        {"no overflow", {"Screen99999999999999999999.png"}, "Screen001.png"},
        {"others ignored",
         {"Screenshot.png", "Screen007.jpg", "MyScreen050.png", ".Screen100.png", "Screen060",
          "Screen070.png.bak"},
         "Screen001.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the screenshots of earlier rows out of the numbering.
        TempUserDir folder;
        for (const std::string& f : c.present)
            folder.writeFile(f, "x");
        // If folders counted, the empty-folder row would give Screen501.png instead of
        // Screen001.png.
        std::filesystem::create_directory("Screen500.png");  // folders never count
        const std::vector<std::string> before = files();
        String message("Screenshot: ");
        const int result = MediaImage::SaveBitmap(nullptr, &message);
        if (!c.expected) {
            EXPECT_EQ(result, 5);
            EXPECT_EQ(files(), before);
            // The name is appended to the caller's text only on success; a refusal leaves the text
            // as it was.
            EXPECT_STREQ(message.text, "Screenshot: ");
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::string(message.text), std::string("Screenshot: ") + c.expected);
        EXPECT_TRUE(std::filesystem::exists(c.expected));
        EXPECT_EQ(files().size(), before.size() + 1);
    }
}

TEST_F(Screenshot, FileDecodesBackToTheDrawLayer)
{
    LCD_SwitchLayer();
    LCD_Clear(0xFF00FF00);  // the draw layer is saved, not the shown one
    uint8_t* frame = LCD_CurrentFrameBuffer();
    // A step of 5 bytes over 3-byte pixels reaches all three channels in turn, so the green fill
    // is broken up in each of them.
    for (int i = 0; i < DisplayDriver::LAYER_BYTES; i += 5)
        frame[i] = uint8_t(i / 3);
    ASSERT_EQ(MediaImage::SaveBitmap(nullptr, nullptr), 0);
    const std::string png = dir.readFile("Screen001.png");
    unsigned w = 0, h = 0;
    LodePNGState state;
    lodepng_state_init(&state);
    // The stored format is read from the header because lodepng_decode24 converts to RGB whatever
    // the file holds; a file with alpha or a palette would otherwise go unnoticed.
    ASSERT_EQ(lodepng_inspect(&w, &h, &state, reinterpret_cast<const unsigned char*>(png.data()), png.size()),
              0u);
    EXPECT_EQ(state.info_png.color.colortype, LCT_RGB);
    EXPECT_EQ(state.info_png.color.bitdepth, 8u);
    lodepng_state_cleanup(&state);
    unsigned char* decoded = nullptr;
    ASSERT_EQ(
        lodepng_decode24(&decoded, &w, &h, reinterpret_cast<const unsigned char*>(png.data()), png.size()),
        0u);
    EXPECT_EQ(w, 480u);
    EXPECT_EQ(h, 480u);
    // The decoded bytes are red, green, blue and must equal the frame buffer directly, so the
    // layer holds red first, unlike the blue-first pixels of a MediaImage.
    EXPECT_EQ(std::memcmp(decoded, frame, DisplayDriver::LAYER_BYTES), 0);
    std::free(decoded);
    lcdhost::saveDrawLayer("/tmp/lcd_screenshot_source.png");
}

TEST_F(Screenshot, FailedWritesLeaveNoFile)
{
    // A folder in the way of the name: the open fails with the file API's code.
    std::filesystem::create_directory("Screen001.png");
    const std::vector<std::string> before = files();
    String message("Screenshot: ");
    // The folder does not count for the numbering, so the next name is still Screen001.png and the
    // open runs into it.
    EXPECT_EQ(MediaImage::SaveBitmap(nullptr, &message), 5);
    EXPECT_EQ(files(), before);
    EXPECT_STREQ(message.text, "Screenshot: ");
    std::filesystem::remove("Screen001.png");

    // A file-size limit makes the write fail part way: code 2, and the partial file is gone.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; when it is ignored, the
    // write returns an error that the code under test can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered, since an ordinary process may raise that again up to the
    // hard limit.
    tight.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const int result = MediaImage::SaveBitmap(nullptr, &message);
    // The limit and the signal handler apply to the whole process, so both are restored before the
    // checks, which may themselves write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(files().empty());
    EXPECT_STREQ(message.text, "Screenshot: ");
}

}  // namespace

}  // namespace test_media
