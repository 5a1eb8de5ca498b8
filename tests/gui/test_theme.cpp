// Colour profiles and the cached model and background pictures.

#include "gui/theme.h"
#include "lcdhost.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/sdram_allocator.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace test_theme {

namespace {

// The checks run in a child process and come back as its exit code, 0 when all four hold, because
// expectations made in the child would not reach the parent. The threadsafe style starts the test
// program anew for the child, so a profile chosen earlier in the parent does not carry over.
TEST(ColorProfileDeathTest, BlueIsCurrentBeforeAnyProfileIsChosen)
{
    // A fresh process: no test before this one may have chosen a profile.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool blue = GetColor(COLOR_BACKGROUND) == 0xFFFFF1E0
                && GetColor(COLOR_BATTERY) == 0xFFF88800 && THEME.loaded == 0 && THEME.currentIndex == -1;
            std::exit(blue ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ColorProfile, SetColorProfileFindsByIdAndFallsBackToBlue)
{
    struct Case {
        uint8_t id;
        uint32_t expectedId;
        int index;
        uint32_t background;
    };
    // An id is matched by value and says nothing about the place in the list: 15 sits at index 4,
    // 22 at index 9. Ids 0 and 23 are both unknown and end at index 0 with id 13.
    const Case cases[] = {
        {15, 15, 4, 0xFFCDCDF5}, {22, 22, 9, 0xFF2F2F2F}, {17, 17, 2, 0xFFC0DEC6},
        {13, 13, 0, 0xFFFFF1E0}, {0, 13, 0, 0xFFFFF1E0},  {23, 13, 0, 0xFFFFF1E0},
    };
    for (const Case& c : cases) {
        const ColorProfile* p = SetColorProfile(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->id, c.expectedId) << int(c.id);
        EXPECT_EQ(THEME.currentIndex, c.index) << int(c.id);
        EXPECT_EQ(CurrentProfile, p);
        EXPECT_EQ(GetColor(COLOR_BACKGROUND), c.background) << int(c.id);
    }
    // Six choices have been made by now, yet the list holds ten profiles: a later choice reuses it
    // and does not append to it.
    EXPECT_EQ(THEME.loaded, 1);
    EXPECT_EQ(THEME.profiles.count, 10);
}

TEST(ColorProfile, ListOrderAndLookups)
{
    // The lookups by index return null while the list is empty, so a profile is chosen first to
    // fill it.
    SetColorProfile(13);
    const uint32_t order[] = {13, 14, 17, 18, 15, 16, 19, 20, 21, 22};
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(GetColorProfile(i), nullptr);
        EXPECT_EQ(GetColorProfile(i)->id, order[i]);
        EXPECT_EQ(GetColorIndexOf(uint8_t(order[i])), i);
    }
    EXPECT_EQ(GetColorIndexOf(15), 4);
    // An unknown id gives -1 here, whereas SetColorProfile turns it into blue, so the result must
    // be checked before it serves as an index.
    EXPECT_EQ(GetColorIndexOf(12), -1);
    EXPECT_EQ(GetColorProfile(10), nullptr);
    EXPECT_EQ(GetColorProfile(-1), nullptr);
}

TEST(ColorProfile, TableCellsByRole)
{
    struct Case {
        uint8_t id;
        ColorRole role;
        uint32_t colour;
    };
    // Colours are 0xAABBGGRR: 0xFFBE0F00 is opaque with blue 0xBE, green 0x0F and red 0, and
    // 0x50FFFFFF is white at alpha 80 of 255.
    const Case cases[] = {
        {13, COLOR_FOCUS, 0xFFBE0F00},        {13, COLOR_BATTERY, 0xFFF88800},
        {14, COLOR_EDIT, 0xFFE9CAC5},         {17, COLOR_FOCUS, 0xFF028D32},
        {17, COLOR_KEY_ALT_TEXT, 0xFF00AC21}, {18, COLOR_EDIT, 0xFF63FF7E},
        {15, COLOR_ALERT, 0xFF1B11DB},        {16, COLOR_EDIT, 0xFF7178FF},
        {19, COLOR_ALERT, 0xFFFE5A3D},        {20, COLOR_EDIT, 0xFF9FE1FF},
        {21, COLOR_BACKGROUND, 0xFF7E7E7E},   {22, COLOR_KEY_TEXT, 0x50FFFFFF},
        {14, COLOR_KEY_TEXT, 0x50FFFFFF},     {22, COLOR_FOCUS, 0xFF909090},
        {19, COLOR_TRANSPARENT, 0x00000000},
    };
    for (const Case& c : cases) {
        SetColorProfile(c.id);
        EXPECT_EQ(GetColor(c.role), c.colour) << int(c.id) << " role " << int(c.role);
        EXPECT_EQ(GetColor(int(c.role)), c.colour);
    }
    EXPECT_EQ(GetColor(17), 0u);  // past the roles: transparent, never past the record
    // The current profile is shared by the whole process, so blue is put back for the tests that
    // follow.
    SetColorProfile(13);
}

// In every profile the soft keys' captions, drawn translucent over the panel, stand out from it.
TEST(ColorProfile, KeyCaptionsStandOutFromThePanel)
{
    // Grey level (0..255) of 0xAABBGGRR, and of `over` drawn with its alpha onto `under`.
    auto grey = [](uint32_t c) { return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3; };
    // Works on grey levels, not on single channels. White at alpha 0x50 (80) over a panel of grey
    // 60 gives (255 * 80 + 60 * 175) / 255 = 121, which is 61 above the panel.
    auto blend = [&](uint32_t over, uint32_t under) {
        const uint32_t a = over >> 24;
        return (grey(over) * a + grey(under) * (255 - a)) / 255;
    };
    for (const ColorProfile& p : COLOR_PROFILES) {
        SetColorProfile(p.id);
        const int panel = int(grey(GetColor(COLOR_PANEL)));
        const int caption = int(blend(GetColor(COLOR_KEY_TEXT), GetColor(COLOR_PANEL)));
        // The absolute difference lets a caption be lighter or darker than its panel.
        EXPECT_GE(std::abs(caption - panel), 40) << "profile " << int(p.id);
    }
    SetColorProfile(13);
}

TEST(ColorProfile, NamesFollowTheLanguageAtCallTime)
{
    SetColorProfile(13);
    const char* const* names = nullptr;
    ASSERT_EQ(GetColorProfileNames(&names), 10);
    const char* const english[] = {"Blue",     "Dark Blue", "Green",       "Dark Green", "Red",
                                   "Dark Red", "Orange",    "Dark Orange", "Gray",       "Dark"};
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(names[i], english[i]);

    // Another language's text for message 747.
    String& blue = locale.messages[747];
    // The message belongs to the global locale, so its text pointer is kept and put back below;
    // otherwise later tests in this process would read "Blau".
    const char* saved = blue.text;
    blue.replaceConstString("Blau", false);
    EXPECT_EQ(GetColorProfileNames(&names), 10);
    EXPECT_STREQ(names[0], "Blau");
    EXPECT_STREQ(names[1], "Dark Blue");
    blue.replaceConstString(saved, false);
    EXPECT_EQ(GetColorProfileNames(nullptr), 10);
}

// Background 0xFF2F2F2F belongs to profile 16, not to blue (0xFFFFF1E0), so the colour check after
// clear() would notice a fall back to blue. Clearing drops the list and the index only, and the
// next choice fills the list again with ten entries, not twenty.
TEST(ColorProfile, ClearEmptiesTheListUntilTheNextChoice)
{
    SetColorProfile(16);
    THEME.clear();
    EXPECT_EQ(THEME.loaded, 0);
    EXPECT_EQ(THEME.currentIndex, -1);
    EXPECT_EQ(THEME.profiles.count, 0);
    EXPECT_EQ(GetColorProfile(0), nullptr);
    EXPECT_EQ(GetColor(COLOR_BACKGROUND), 0xFF2F2F2Fu);  // the current profile stays in use
    EXPECT_EQ(SetColorProfile(16)->id, 16u);
    EXPECT_EQ(THEME.profiles.count, 10);
    SetColorProfile(13);
}

// --- cached pictures -----------------------------------------------------------------

void writeRgbaPng(const TempUserDir& dir, const std::string& name, unsigned w, unsigned h,
                  void (*pixel)(unsigned x, unsigned y, uint8_t* rgba))
{
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            pixel(x, y, &raw[(size_t(y) * w + x) * 4]);
    // The encoder allocates the buffer with malloc, so it is released with free. The string gets
    // an explicit size because PNG data contains zero bytes. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    unsigned char* out = nullptr;
    size_t size = 0;
    ASSERT_EQ(lodepng_encode32(&out, &size, raw.data(), w, h), 0u);
    dir.writeFile(name, std::string(reinterpret_cast<char*>(out), size));
    std::free(out);
}

// Each test gets its own fixture object and with it a new TempUserDir for its pictures. The heap
// is set up before any picture is loaded, and the log sink drops its messages, since some tests
// ask for files that do not exist.
class PictureCache : public ::testing::Test {
protected:
    TempUserDir dir;
    void SetUp() override
    {
        lcdhost::ensureHeap();
        setFileLogSink([](const char*) {});
    }
};

TEST_F(PictureCache, ModelPictureIsScaledOncePerPath)
{
    writeRgbaPng(dir, "Img/plane.png", 450, 364, [](unsigned x, unsigned, uint8_t* p) {
        p[0] = uint8_t(x);
        p[1] = 10;
        p[2] = 20;
        p[3] = 255;
    });
    const String path("Img/plane.png");
    struct Case {
        uint8_t type;
        uint16_t w, h;
    };
    // Type 2 is fitted from the 225 x 182 copy: 225 x 101 / 182 = 124 wide.
    const Case cases[] = {{0, 450, 364}, {1, 225, 182}, {2, 124, 101}, {7, 225, 182}};
    // Type 1 is exactly half of type 0. Type 2 must fit a height of 101, and 22725 / 182 = 124.86
    // is cut to 124. Type 7 is no size of its own and answers with the dimensions of type 1.
    for (const Case& c : cases) {
        const Media::MediaImage* image = GetModelImage(path, c.type);
        EXPECT_EQ(image->width, c.w) << int(c.type);
        EXPECT_EQ(image->height, c.h) << int(c.type);
        EXPECT_EQ(image->bpp, 32);
    }
    // The returned pointer leads into the shared ModelImages array, so a caller does not own it,
    // and its contents change once another path is asked for.
    EXPECT_EQ(&ModelImages[1], GetModelImage(path, 1));
    const uint8_t* medium = GetModelImage(path, 1)->pixels;
    const size_t used = get_used_size(sdram_heap);
    EXPECT_EQ(GetModelImage(path, 1)->pixels, medium);  // not resized again
    EXPECT_EQ(get_used_size(sdram_heap), used);

    // Another letter case is the same path: nothing is reloaded, even with the file gone.
    std::filesystem::remove("Img/plane.png");
    EXPECT_EQ(GetModelImage(String("IMG/PLANE.PNG"), 1)->pixels, medium);
    EXPECT_EQ(GetModelImage(String("img/plane.png"), 0)->width, 450);

    // A new path that cannot be loaded empties all three.
    for (uint8_t type : {0, 1, 2})
        EXPECT_TRUE(GetModelImage(String("Img/none.png"), type)->isEmpty());
}

TEST_F(PictureCache, BackgroundIsCroppedFromTheCentreWithoutAlpha)
{
    // 1024 x 768: the crop keeps 768 x 480 / 440 = 837 columns from 93 to 929. Outside them red
    // and blue; inside green, with the top 100 rows fully transparent.
    writeRgbaPng(dir, "bg.png", 1024, 768, [](unsigned x, unsigned y, uint8_t* p) {
        // The kept width is 837.8 cut to 837, and (1024 - 837) / 2 = 93.5 cut to 93 gives the left
        // edge. Red on the left and blue on the right make a crop that is off to either side show
        // up as a wrong channel.
        const bool centre = x >= 93 && x <= 929;
        p[0] = x < 93 ? 255 : 0;
        p[1] = centre ? 200 : 0;
        p[2] = x > 929 ? 255 : 0;
        // Transparent pixels still carry green 200, so white in the result proves that alpha was
        // applied over white; merely dropping the alpha byte would leave them green.
        p[3] = centre && y < 100 ? 0 : 255;
    });
    const Media::MediaImage* bg = GetBgImage(String("bg.png"));
    ASSERT_EQ(bg->width, 480);
    ASSERT_EQ(bg->height, 440);
    ASSERT_EQ(bg->bpp, 24);
    for (int y = 0; y < 440; ++y)
        for (int x = 0; x < 480; ++x) {
            const uint8_t* p = bg->pixels + (size_t(y) * 480 + x) * 3;
            // Rows mapped from source rows below 100 were transparent: white; the rest green
            // (single-precision weights may sum a hair below 1, and the result truncates).
            const float sourceY = (767.0f / 440.0f) * float(y);
            // Source rows between 99 and 100 mix transparent and opaque pixels and are not
            // checked. Row 56 maps to 97.6 and must be white, row 57 to 99.4 is skipped, and row
            // 58 to 101.1 must be green.
            if (sourceY < 99.0f) {
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
            } else if (sourceY >= 100.0f) {
                ASSERT_TRUE(p[0] == 0 && p[1] >= 199 && p[2] == 0)
                    << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
            }
        }
    const uint8_t* pixels = bg->pixels;
    EXPECT_EQ(GetBgImage(String("BG.PNG"))->pixels, pixels);

    // A picture that cannot be loaded leaves the background empty, and is not retried.
    EXPECT_TRUE(GetBgImage(String("missing.jpg"))->isEmpty());
    // Now a valid picture exists under the failed path, so a second attempt would succeed; the
    // empty result shows that the path is remembered even after a failure.
    writeRgbaPng(dir, "missing.jpg", 4, 4, [](unsigned, unsigned, uint8_t* p) { std::memset(p, 255, 4); });
    EXPECT_TRUE(GetBgImage(String("missing.jpg"))->isEmpty());
}

}  // namespace

}  // namespace test_theme
