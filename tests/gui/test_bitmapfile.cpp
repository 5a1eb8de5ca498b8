// One-bit BMP files loaded into pictures, and the start-up logo.

#include "bmpfile.h"
#include "gui/display.h"
#include "gui/image.h"
#include "lcdhost.h"
#include "platform/lcd.h"
#include "runtime/sdram_allocator.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_bitmapfile {

using bmpfile::Bmp;

// Writes BMP files into a temporary user folder, loads them with LoadBitmap and checks the result
// code, the pixel bytes and the heap. Used heap is read before each tabled load and again
// afterwards, so a picture must be given back in full by FreeBitmap and a refused file must leave
// nothing behind. The last test draws the start-up logo twice, once directly and once through
// printLogo, and compares the two whole frames.
TEST(LoadBitmap, LoadsRowsTopDown)
{
    lcdhost::ensureHeap();
    TempUserDir dir;
    struct Case {
        const char* what;
        Bmp bmp;
        std::vector<uint8_t> expected;  // top row first
    };
    Bmp inverted;
    inverted.blackFirst = true;
    Bmp narrow;  // 8 pixels: one byte a row, three bytes of padding each
    narrow.width = 8;
    narrow.rows = {{0x12}, {0x34}, {0x56}, {0x78}};
    narrow.height = 4;
    // BMP files store the bottom row first and pad each row to four bytes, so a match needs both
    // the row order turned round and the padding dropped. With the palette swapped each byte is
    // inverted: 0x80 becomes 0x7F and 0xF0 becomes 0x0F.
    const Case cases[] = {
        {"normal", Bmp{}, {0x80, 0x01, 0xF0, 0x0F, 0x00, 0xFF}},
        {"palette entry 0 black: every byte complemented", inverted, {0x7F, 0xFE, 0x0F, 0xF0, 0xFF, 0x00}},
        {"padded rows", narrow, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const Case& c : cases) {
        dir.writeFile("pic.bmp", c.bmp.bytes());
        const size_t before = get_used_size(sdram_heap);
        Image* image = nullptr;
        ASSERT_EQ(LoadBitmap("pic.bmp", &image), 0) << c.what;
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.bmp.width) << c.what;
        EXPECT_EQ(image->height, c.bmp.height) << c.what;
        EXPECT_EQ(image->bpp, 1) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(image->data, image->data + c.expected.size()), c.expected) << c.what;
        // Shows that the picture really took heap; without this the check after FreeBitmap could
        // pass with nothing ever allocated.
        EXPECT_GT(get_used_size(sdram_heap), before);
        FreeBitmap(image);
        EXPECT_EQ(get_used_size(sdram_heap), before) << c.what;
    }
}

TEST(LoadBitmap, RefusesWhatItCannotShow)
{
    lcdhost::ensureHeap();
    TempUserDir dir;
    // Starts from a default picture and changes only what the case needs, so a refusal can be put
    // down to that change.
    auto with = [](auto change) {
        Bmp b;
        change(b);
        return b.bytes();
    };
    struct Case {
        const char* what;
        std::string file;
        int expected;
    };
    const std::string good = Bmp{}.bytes();
    // Code 4 answers a header whose picture is not supported, 7 a wrong or short header, 6 a file
    // that ends in the colour table or the pixels. The two headers take 14 + 40 = 54 bytes: a cut
    // at 10 falls in the first, at 30 in the second, and at 54 just before the colour table.
    const Case cases[] = {
        {"24 bits per pixel", with([](Bmp& b) { b.bpp = 24; }), 4},
        {"488 pixels wide", with([](Bmp& b) {
             // 488 is a multiple of 8 and the single row keeps the pixel count small, which leaves
             // the width as the reason.
             b.width = 488;
             b.height = 1;
         }),
         4},
        {"481 pixels high", with([](Bmp& b) {
             b.height = 481;
             b.width = 8;
         }),
         4},
        {"200 x 200 = 40,000 pixels", with([](Bmp& b) {
             // Both sides are below those of the two cases above and 200 is a multiple of 8, so it
             // is the product that is refused.
             b.width = 200;
             b.height = 200;
         }),
         4},
        {"12 pixels wide", with([](Bmp& b) { b.width = 12; }), 4},
        {"top-down (negative height)", with([](Bmp& b) { b.height = -3; }), 4},
        {"negative width", with([](Bmp& b) { b.width = -16; }), 4},
        {"not BM", "XM" + good.substr(2), 7},
        {"file header cut", good.substr(0, 10), 7},
        {"information header cut", good.substr(0, 30), 7},
        {"header size below 40", with([](Bmp& b) { b.headerSize = 12; }), 7},
        {"no colour table", good.substr(0, 54), 6},
        {"pixel rows cut", good.substr(0, good.size() - 5), 6},
        {"empty file", "", 7},
    };
    for (const Case& c : cases) {
        dir.writeFile("bad.bmp", c.file);
        const size_t before = get_used_size(sdram_heap);
        Image* image = nullptr;
        EXPECT_EQ(LoadBitmap("bad.bmp", &image), c.expected) << c.what;
        // The caller's pointer must still hold the null it started with, so a failed load cannot
        // be taken for a picture.
        EXPECT_EQ(image, nullptr) << c.what;
        EXPECT_EQ(get_used_size(sdram_heap), before) << c.what << ": nothing kept";
    }
    Image* image = nullptr;
    EXPECT_EQ(LoadBitmap("missing.bmp", &image), 5);
    EXPECT_EQ(LoadBitmap(nullptr, &image), 1);
    // The same missing file gives 5 with a valid pointer and 1 here, so the argument check comes
    // before the file is looked up.
    EXPECT_EQ(LoadBitmap("missing.bmp", nullptr), 1);
}

TEST(Logo, DrawnTenPixelsBelowItsPosition)
{
    lcdhost::driver();
    DisplayAdapter root(nullptr);
    const Image& logo = Images::LogoTB;
    ASSERT_EQ(logo.width, 218);
    ASSERT_EQ(logo.height, 53);
    ASSERT_EQ(logo.bpp, 32);

    LCD_Clear(0xFF000000);
    Current_Color = 0xFFFFFFFF;
    root.drawBitmap(logo.data, 242, 55, logo.width, logo.height, FONT_STD, logo.bpp);
    // A copy is needed because the next clear and draw reuse the display memory.
    const std::vector<uint8_t> expected(LCD_CurrentFrameBuffer(), LCD_CurrentFrameBuffer() + LCD_LAYER_BYTES);

    LCD_Clear(0xFF000000);
    // 45 + 10 = 55, the y passed to drawBitmap above.
    printLogo(&root, 242, 45);
    const std::vector<uint8_t> drawn(LCD_CurrentFrameBuffer(), LCD_CurrentFrameBuffer() + LCD_LAYER_BYTES);
    EXPECT_TRUE(drawn == expected);
    // Two blank frames would be equal as well, so at least one byte must differ from the cleared
    // black.
    bool inked = false;
    for (uint8_t b : drawn)
        inked |= b != 0;
    EXPECT_TRUE(inked);
}

}  // namespace test_bitmapfile
