// Fonts: the font map, metrics, glyph lookup with the symbol fallback, the CJK faces by
// language, faces from files through the file API, FreeType's memory on the TLSF heap, and
// the text and number primitives of DisplayAdapter.

#include "gui/display.h"
#include "gui/font.h"
#include "gui/fontfile.h"
#include "lcdhost.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/sdram_allocator.h"
#include "runtime/stringcpp.h"
#include "tempuserdir.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace test_font {

namespace {

// Checks glyph lookup, measuring and text drawing against FreeType's own face data, glyphs
// requested straight from a face, and the pixels left in the draw layer. The fixture brings up
// heap, driver and a first Font in that order, and the tests then share the static FreeType
// library and cache manager. Measuring tests recompute the expected values from the face behind a
// font. Drawing tests clear the layer, draw through a DisplayAdapter, then read the layer back as
// an ink box or a full copy. The language, the font scale and the file log sink are global, so a
// test that changes one puts it back for those that follow.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // FreeType's memory comes from here: before the first Font
        lcdhost::driver();
        // Built only for its effect on the static members checked next; the object itself is not
        // used.
        const Font start(FONT_STD);
        ASSERT_EQ(Font::s_ftiniterror, 0);
        ASSERT_NE(Font::s_ftlibrary, nullptr);
    }
};

// Makes Japanese ("jp") or Chinese ("zh") the active language for the test's life.
class ActiveLanguage {
public:
    // The folders must exist before getLanguages() scans for them, and the index can only be
    // looked up after that scan.
    explicit ActiveLanguage(const char* code)
    {
        dir.writeFile("Lang/jp/.keep", "");
        dir.writeFile("Lang/zh/.keep", "");
        dir.writeFile("Lang/en/.keep", "");
        locale.getLanguages();
        config.languageIndex = static_cast<int16_t>(locale.getIndexByCode(code));
    }
    ~ActiveLanguage()
    {
        // Sets -1 rather than a remembered index, so the tests count on -1 selecting the Latin
        // fonts. The folder object is still alive here, because members are destroyed after the
        // destructor body.
        config.languageIndex = -1;
        locale.getLanguages();
    }

private:
    TempUserDir dir;
};

// Returns a face owned by the cache manager, so callers must not release it. The manager tells
// faces apart by the pointer and not by the text, so pass the FONT_FILES entry itself: an equal
// string at another address would count as another face. The error code is dropped; a failed
// lookup shows as null, which callers have to check.
FT_Face face(const char* name)
{
    FT_Face f = nullptr;
    FTC_Manager_LookupFace(Font::s_cachemanager, const_cast<char*>(name), &f);
    return f;
}

// Scales font units to pixels, rounding up: 1100 units at 24 px with 1000 units per em give (26400
// + 999) / 1000 = 27, where the exact value is 26.4. Holds for non-negative units only, since
// integer division truncates towards zero.
int ceilScale(long units, int px, int upem)
{
    return static_cast<int>((units * px + upem - 1) / upem);
}

// Returns a copy, so one drawing can be kept while the layer is cleared and drawn again for
// comparison.
std::vector<uint8_t> frame()
{
    const uint8_t* f = LCD_CurrentFrameBuffer();
    return std::vector<uint8_t>(f, f + DisplayDriver::LAYER_BYTES);
}

// Starts inside out, so the first pixel found sets all four edges through min and max. All edges
// are inclusive, and right stays at -1 when nothing was drawn.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The box of all non-black pixels of the draw layer.
Box inkBox()
{
    Box b;
    for (int y = 0; y < DisplayDriver::HEIGHT; ++y)
        for (int x = 0; x < DisplayDriver::WIDTH; ++x)
            if (lcdhost::pixel(x, y) != 0) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

void clearFrame()
{
    // Opaque black has to read back as 0 through lcdhost::pixel, or inkBox() would count the whole
    // background as ink.
    LCD_Clear(0xFF000000);
    Current_Color = 0xFFFFFFFF;
}

}  // namespace

TEST_F(FontTest, MapGivesFacesAndPixelSizes)
{
    struct Case {
        Font_Enum font;
        Font::FONT_FACE face;
        uint32_t px;
    };
    const Case cases[] = {
        {FONT_STD, Font::FACE_REGULAR, 24},
        {FONT_STD_BOLD, Font::FACE_BOLD_ALT, 24},
        {FONT_TITLE, Font::FACE_BOLD, 28},
        {FONT_SMALL, Font::FACE_REGULAR, 12},
        {FONT_HUGE, Font::FACE_BOLD, 60},
        {FONT_LARGE, Font::FACE_BOLD, 40},
        {FONT_NORMAL, Font::FACE_REGULAR, 22},
        {FONT_BOLD, Font::FACE_BOLD_ALT, 22},
        {FONT_MINI, Font::FACE_REGULAR, 15},
        {FONT_BIG, Font::FACE_BOLD, 26},
        {FONT_MAXI, Font::FACE_BOLD, 48},
        {FONT_CJK_STD, Font::FACE_CJK_REGULAR, 20},
        {FONT_CJK_STD_BOLD, Font::FACE_CJK_BOLD_ALT, 20},
        {FONT_CJK_TITLE, Font::FACE_CJK_BOLD, 22},
        {FONT_CJK_SMALL, Font::FACE_CJK_REGULAR, 12},
        {FONT_CJK_HUGE, Font::FACE_CJK_BOLD, 54},
        {FONT_CJK_LARGE, Font::FACE_CJK_BOLD, 36},
        // flags are masked off before the map lookup
        {FONT_BOLD | FONT_GRAYED, Font::FACE_BOLD_ALT, 22},
        {FONT_STD | FONT_AND, Font::FACE_REGULAR, 24},
    };
    for (const Case& c : cases) {
        Font::FONT_FACE face;
        uint32_t px;
        // Stops the test on failure, because face and px start uninitialised and could not be
        // compared.
        ASSERT_TRUE(Font::faceAndSize(c.font, &face, &px)) << c.font;
        EXPECT_EQ(face, c.face) << c.font;
        EXPECT_EQ(px, c.px) << c.font;
    }
    Font::FONT_FACE face;
    uint32_t px;
    // 17 is one past the highest font getFont() returns, 5 + 11 = 16. A font outside the map must
    // give false, a height of 0 and a glyph without data.
    EXPECT_FALSE(Font::faceAndSize(static_cast<Font_Enum>(17), &face, &px));
    EXPECT_EQ(Font::getFontHeight(static_cast<Font_Enum>(0x7FF)), 0);
    EXPECT_EQ(Font(static_cast<Font_Enum>(17)).getUtfChar('A').data, nullptr);

    // the scale rounds to the nearest pixel
    Font::s_scale = 133;
    ASSERT_TRUE(Font::faceAndSize(FONT_STD, &face, &px));
    // The scale is static and would resize the fonts of later tests, so it goes back before the
    // check; px already holds the scaled size.
    Font::s_scale = 100;
    // 24 * 1.33 is 31.92, so plain truncation would give 31.
    EXPECT_EQ(px, 32u);  // (24 * 133 + 50) / 100
}

// Font numbers 0 to 5 map to themselves under a Latin language and to the number plus 11 under
// Japanese or Chinese, so 2 becomes 13, FONT_CJK_TITLE.
TEST_F(FontTest, GetFontSwitchesToCjkFacesUnderChineseAndJapanese)
{
    for (uint8_t i = 0; i <= 5; ++i)
        EXPECT_EQ(Font::getFont(i), static_cast<Font_Enum>(i));
    for (const char* code : {"jp", "zh"}) {
        // Lives for one pass of the loop, so each language is undone before the next is set and
        // before the Latin check after the loop.
        const ActiveLanguage lang(code);
        EXPECT_EQ(Font::getFont(2), FONT_CJK_TITLE) << code;
        for (uint8_t i = 0; i <= 5; ++i)
            EXPECT_EQ(Font::getFont(i), static_cast<Font_Enum>(i + 11)) << code;
    }
    EXPECT_EQ(Font::getFont(2), FONT_TITLE);
}

TEST_F(FontTest, MetricsAreTheFaceMetricsRoundedUp)
{
    for (int i = 0; i < Font::FONT_COUNT; ++i) {
        const auto font = static_cast<Font_Enum>(i);
        Font::FONT_FACE faceIndex;
        uint32_t px;
        ASSERT_TRUE(Font::faceAndSize(font, &faceIndex, &px));
        FT_Face f = face(Font::FONT_FILES[faceIndex]);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(Font::getFontAscend(font), ceilScale(f->ascender, px, f->units_per_EM)) << i;
        EXPECT_EQ(Font::getFontHeight(font), ceilScale(f->height, px, f->units_per_EM)) << i;
        // A lower bound that does not depend on ceilScale(): at 24 px the height must exceed 24 *
        // 9 / 10 = 21.
        EXPECT_GT(Font::getFontHeight(font), static_cast<int>(px) * 9 / 10) << i;
        // flags never change measuring
        EXPECT_EQ(Font::getFontHeight(font | FONT_GRAYED | FONT_XOR), Font::getFontHeight(font)) << i;
    }
}

TEST_F(FontTest, GlyphLookupEdgeCases)
{
    const int ascR = Font::getFontAscend(FONT_STD);
    FT_Face symbols = face(Font::FONT_FILES[Font::FACE_SYMBOLS]);
    ASSERT_NE(symbols, nullptr);
    // Uses 24 because that is the pixel size of FONT_STD, the font whose fallback is compared
    // below.
    const int ascS = ceilScale(symbols->ascender, 24, symbols->units_per_EM);

    // U+2654 (chess king) is not in Roboto Condensed but in Noto Sans Symbols 2.
    ASSERT_EQ(FT_Get_Char_Index(face(Font::FONT_FILES[Font::FACE_REGULAR]), 0x2654), 0u);
    const GlyphBitmap viaStd = Font(FONT_STD).getUtfChar(0x2654);
    const GlyphBitmap direct = Font::getUtfChar(0x2654, Font::FACE_SYMBOLS, 24);
    ASSERT_NE(viaStd.data, nullptr);
    EXPECT_EQ(viaStd.width, direct.width);  // same size
    EXPECT_EQ(viaStd.height, direct.height);
    EXPECT_EQ(viaStd.advance, direct.advance);
    // The top of a glyph is measured from the line top and is negative below it, so adding the
    // ascent gives its height above the baseline. With an ascent of 25, a glyph reaching 18 above
    // the baseline has top -7. The two lookups may differ in top, but must agree in height above
    // the baseline.
    EXPECT_EQ(viaStd.top + ascR, direct.top + ascS);  // placed by Roboto's ascent
    // A character in neither comes from the CJK face of the same weight and size.
    const GlyphBitmap hanzi = Font(FONT_STD).getUtfChar(0x4E2D);
    const GlyphBitmap hanziDirect = Font::getUtfChar(0x4E2D, Font::FACE_CJK_REGULAR, 24);
    ASSERT_NE(hanziDirect.data, nullptr);
    EXPECT_EQ(hanzi.width, hanziDirect.width);
    EXPECT_EQ(hanzi.advance, hanziDirect.advance);

    struct Case {
        const char* what;
        Font_Enum font;
        uint32_t codePoint;
        bool found;
    };
    const Case cases[] = {
        {"latin letter", FONT_STD, 'A', true},
        {"space: an advance without pixels", FONT_STD, ' ', true},
        // Under a Latin UI language a model name in CJK characters still shows.
        {"hanzi in a Latin font: from the CJK face", FONT_STD, 0x4E2D, true},
        {"kana in a bold Latin font: from the CJK face", FONT_TITLE, 0x3042, true},
        {"past the last plane", FONT_STD, 0x10FFFD, false},
        {"grey flag renders like the plain font", FONT_BOLD | FONT_GRAYED, 'g', true},
    };
    for (const Case& c : cases) {
        const GlyphBitmap g = Font(c.font).getUtfChar(c.codePoint);
        if (c.found) {
            EXPECT_GT(g.advance, 0) << c.what;
            EXPECT_EQ(g.bpp, 8) << c.what;
        } else {
            // A missing glyph must equal a zeroed one byte for byte, so no field may keep a
            // leftover value and the text position does not advance.
            const GlyphBitmap zero{};
            EXPECT_EQ(0, std::memcmp(&g, &zero, sizeof g)) << c.what;
            EXPECT_EQ(Font::getFontWidth(c.font, static_cast<int>(c.codePoint)), 0) << c.what;
        }
    }
    const GlyphBitmap plain = Font(FONT_BOLD).getUtfChar('g');
    const GlyphBitmap greyed = Font(FONT_BOLD | FONT_GRAYED).getUtfChar('g');
    // The same data pointer, not merely equal pixels: the grey flag must reach the bitmap already
    // cached for the plain font.
    EXPECT_EQ(plain.data, greyed.data);
    EXPECT_EQ(plain.top, greyed.top);

    // A ":" name that is not embedded fails every lookup, fallback included.
    static const char unknown[] = ":NoSuchFace";
    FT_Glyph glyph = nullptr;
    EXPECT_FALSE(Font::findGlyph('A', unknown, 24, &glyph));
    EXPECT_FALSE(Font::findGlyph(0x2654, unknown, 24, &glyph));
    EXPECT_EQ(glyph, nullptr);
    FT_Face opened = nullptr;
    EXPECT_NE(Font::faceRequester(unknown, Font::s_ftlibrary, &opened), 0);
    EXPECT_NE(Font::faceRequester(nullptr, Font::s_ftlibrary, &opened), 0);
    EXPECT_EQ(opened, nullptr);
}

// Width is the plain sum of the advances, without kerning. The count is in code points: the mixed
// case is five bytes but three characters. Counts past the end stop at the end, and zero, negative
// counts and null text measure 0.
TEST_F(FontTest, StringWidthCountsCodePoints)
{
    const int a = Font::getFontWidth(FONT_STD, 'a');
    const int b = Font::getFontWidth(FONT_STD, 'b');
    const int c = Font::getFontWidth(FONT_STD, 'c');
    const int hanzi = Font::getFontWidth(FONT_STD, 0x4E2D);
    ASSERT_GT(a, 0);
    ASSERT_GT(hanzi, 0);
    struct Case {
        const char* text;
        int n;
        int width;
    };
    // Literals are split after a hex escape because a following b or c would be read as more hex
    // digits.
    const Case cases[] = {
        {"abc", 2, a + b},
        {"abc", 3, a + b + c},
        {"abc", 99, a + b + c},
        {"abc", 0, 0},
        {"abc", -1, 0},
        {nullptr, 5, 0},
        {"a\xE4\xB8\xAD"
         "b",
         3, a + hanzi + b},  // a hanzi in a Latin font takes the CJK face's room
        {"\xC3"
         "bc",
         3, 0},  // an invalid sequence ends the text
    };
    for (const Case& k : cases)
        EXPECT_EQ(Font::getFontWidth(FONT_STD, k.text, k.n), k.width)
            << (k.text ? k.text : "null") << " " << k.n;
}

TEST_F(FontTest, KanaAndHanziDrawFromTheCjkFaceWhenActive)
{
    const ActiveLanguage lang("jp");
    // Must come after the language switch, since getFont() picks the CJK font from the active
    // language.
    const Font_Enum font = Font::getFont(0);
    ASSERT_EQ(font, FONT_CJK_STD);
    for (uint32_t cp : {0x3042u /* hiragana a */, 0x30ABu /* katakana ka */, 0x4E2Du /* hanzi */}) {
        const GlyphBitmap g = Font(font).getUtfChar(cp);
        EXPECT_NE(g.data, nullptr) << std::hex << cp;
        EXPECT_GT(g.advance, 0) << std::hex << cp;
    }
    clearFrame();
    DisplayAdapter root(nullptr);
    root.string(10, 10, "\xE3\x81\x82\xE4\xB8\xAD", font);
    const Box box = inkBox();
    ASSERT_FALSE(box.empty());
    // The font is 20 px, so ink spanning more than 20 columns indicates that both characters were
    // drawn, not just one.
    EXPECT_GT(box.right - box.left, 20);
}

TEST_F(FontTest, IconFaceHasAGlyphAtEveryIconCode)
{
    FT_Face icons = face(Font::FONT_FILES[Font::FACE_ICONS]);
    ASSERT_NE(icons, nullptr);
    for (uint32_t code = 2; code <= 21; ++code) {
        // Index 0 is FreeType's missing glyph. Asking the icon face directly proves the code is in
        // that face, whatever the lookup below might find elsewhere.
        EXPECT_NE(FT_Get_Char_Index(icons, code), 0u) << code;
        const GlyphBitmap g = Font::getUtfChar(code, Font::FACE_ICONS, 40);
        EXPECT_NE(g.data, nullptr) << code;
        EXPECT_GT(g.width, 0) << code;
    }
}

TEST_F(FontTest, FreeTypeMemoryComesFromTheHeap)
{
    // A size and glyph not used elsewhere: the cache allocates for them.
    const size_t before = get_used_size(sdram_heap);
    // Has to be the first request for this glyph at this size, since one already cached need not
    // allocate anything.
    const GlyphBitmap g = Font::getUtfChar(0x6F22, Font::FACE_CJK_REGULAR, 97);
    ASSERT_NE(g.data, nullptr);
    EXPECT_GT(get_used_size(sdram_heap), before);
    EXPECT_GE(get_max_size(sdram_heap), get_used_size(sdram_heap));
    // The glyph's pixels live in the heap area.
    EXPECT_GE(g.data, sdram_heap);
    EXPECT_LT(g.data, sdram_heap + SDRAM_HEAP_SIZE);
}

namespace {
// The log sink is a plain function without a context argument, so the captured lines are kept at
// namespace scope.
std::vector<std::string> g_fileLog;
void captureLog(const char* line)
{
    g_fileLog.emplace_back(line);
}
}  // namespace

// Opens the same font at three levels: the stream, the face requester and the glyph cache. The
// file is a copy of an embedded font, so its size and first bytes are known.
TEST_F(FontTest, FaceFromAFileGoesThroughTheFileApi)
{
    TempUserDir dir;
    const EmbeddedFonts::FontData& roboto = EmbeddedFonts::Fonts[0];
    dir.writeFile("Fonts/face.ttf", std::string(reinterpret_cast<const char*>(roboto.data), roboto.size));
    dir.writeFile("Fonts/empty.ttf", "");

    // The stream layer's own codes.
    FT_StreamRec stream{};
    // A null stream, a missing file and an empty file each give their own code, and the requester
    // must pass the last two on unchanged.
    EXPECT_EQ(FtSystem::FT_Stream_Open(nullptr, "Fonts/face.ttf"), 40);
    EXPECT_EQ(FtSystem::FT_Stream_Open(&stream, "Fonts/missing.ttf"), 1);
    EXPECT_EQ(FtSystem::FT_Stream_Open(&stream, "Fonts/empty.ttf"), 81);
    ASSERT_EQ(FtSystem::FT_Stream_Open(&stream, "Fonts/face.ttf"), 0);
    EXPECT_EQ(stream.size, roboto.size);
    unsigned char head[4] = {};
    EXPECT_EQ(stream.read(&stream, 0, head, 4), 4u);
    EXPECT_EQ(0, std::memcmp(head, roboto.data, 4));
    // With a count of 0 the read callback only seeks and returns an error code instead of a byte
    // count, so here nonzero means failure.
    EXPECT_NE(stream.read(&stream, roboto.size + 1, nullptr, 0), 0u);  // seek past the end fails
    stream.close(&stream);
    EXPECT_EQ(stream.descriptor.pointer, nullptr);
    EXPECT_EQ(stream.size, 0u);

    // Through the face requester, as the cache opens it.
    FT_Face opened = nullptr;
    EXPECT_EQ(Font::faceRequester("Fonts/missing.ttf", Font::s_ftlibrary, &opened), 1);
    EXPECT_EQ(Font::faceRequester("Fonts/empty.ttf", Font::s_ftlibrary, &opened), 81);
    g_fileLog.clear();
    setFileLogSink(captureLog);
    ASSERT_EQ(Font::faceRequester("Fonts/face.ttf", Font::s_ftlibrary, &opened), 0);
    EXPECT_GT(opened->num_glyphs, 100);
    EXPECT_EQ(FT_Load_Char(opened, 'A', FT_LOAD_RENDER), 0);
    // This face came straight from the requester and not from the cache, so the test owns it and
    // must release it.
    FT_Done_Face(opened);
    setFileLogSink(nullptr);
    bool openedThroughApi = false;
    for (const std::string& line : g_fileLog)
        openedThroughApi |= line.find("Opened file (read): Fonts/face.ttf") != std::string::npos;
    EXPECT_TRUE(openedThroughApi);

    // And through the glyph cache (the face name pointer is the face's identity).
    static const char path[] = "Fonts/face.ttf";
    FT_Glyph glyph = nullptr;
    EXPECT_TRUE(Font::findGlyph('A', path, 24, &glyph));
    // Drops the cached face while the temporary folder object still exists, so the cache does not
    // keep a face whose file belongs to this test.
    FTC_Manager_RemoveFaceID(Font::s_cachemanager, const_cast<char*>(path));
}

// --- DisplayAdapter::string and ::number --------------------------------------------------

TEST_F(FontTest, StringPlacesGlyphsBelowTheLineTop)
{
    clearFrame();
    DisplayAdapter root(nullptr);
    root.string(100, 200, "H", FONT_STD);
    const GlyphBitmap g = Font(FONT_STD).getUtfChar('H');
    const Box box = inkBox();
    ASSERT_FALSE(box.empty());
    // Roboto's H has full-coverage edges: the ink box is the glyph bitmap's box.
    EXPECT_EQ(box.left, 100 + g.left);
    EXPECT_EQ(box.top, 200 - g.top);
    // Edges are inclusive, hence the -1: a top of -7 and a height of 17 fill rows 207 to 223.
    EXPECT_EQ(box.bottom, 200 - g.top + g.height - 1);
    EXPECT_GT(box.top, 200);                                     // below the line top
    EXPECT_LE(box.bottom, 200 + Font::getFontAscend(FONT_STD));  // on the baseline

    // The second glyph starts one advance further.
    clearFrame();
    root.string(100, 200, "HH", FONT_STD);
    // The right edge moves by exactly one advance, so nothing is added or taken away between the
    // two letters.
    EXPECT_EQ(inkBox().right, box.right + g.advance);
}

TEST_F(FontTest, StringClipsToTheViewport)
{
    DisplayAdapter root(nullptr);
    DisplayAdapter child(&root);
    // The clip covers columns 50 to 89 and rows 50 to 79. Text coordinates are those of the
    // screen, not relative to the child, so x = 90 is the first column outside.
    child.setDimensions(50, 50, 40, 30);
    struct Case {
        const char* what;
        int x, y;
        bool drawsInside;
    };
    const Case cases[] = {
        {"straddling the left edge", 35, 50, true},
        {"straddling the bottom edge", 55, 65, true},
        {"wholly right of the clip", 90, 50, false},
        {"wholly below the clip", 55, 80, false},
        {"ending above the clip", 55, 50 - Font::getFontHeight(FONT_STD), false},
        {"far left of the clip", 50 - 16383, 50, false},
    };
    for (const Case& c : cases) {
        clearFrame();
        child.string(c.x, c.y, "WMW", FONT_STD);
        const Box box = inkBox();
        EXPECT_EQ(!box.empty(), c.drawsInside) << c.what;
        if (!box.empty()) {
            EXPECT_GE(box.left, 50) << c.what;
            EXPECT_LE(box.right, 89) << c.what;
            EXPECT_GE(box.top, 50) << c.what;
            EXPECT_LE(box.bottom, 79) << c.what;
        }
    }
    clearFrame();
    root.string(10, 10, nullptr, FONT_STD);
    EXPECT_TRUE(inkBox().empty());
}

TEST_F(FontTest, NumberDrawsLikeItsText)
{
    String km("km");
    km.cursor = 1;  // the suffix is read from its start whatever its cursor
    struct Case {
        int value;
        String* suffix;
        const char* text;
    };
    // INT_MIN is listed because its magnitude, 2147483648, does not fit in an int, so negating it
    // first would overflow.
    const Case cases[] = {
        {0, nullptr, "0"},
        {-1234, nullptr, "-1234"},
        {1000000000, nullptr, "1000000000"},
        {INT_MIN, nullptr, "-2147483648"},
        {INT_MAX, nullptr, "2147483647"},
        {42, &km, "42km"},
        {-7, &km, "-7km"},
    };
    DisplayAdapter root(nullptr);
    for (const Case& c : cases) {
        clearFrame();
        root.string(20, 100, c.text, FONT_NORMAL);
        const std::vector<uint8_t> expected = frame();
        clearFrame();
        root.number(c.value, 20, 100, FONT_NORMAL, c.suffix);
        // Compared inside EXPECT_TRUE so that a mismatch reports the text and not the contents of
        // two whole frames.
        EXPECT_TRUE(frame() == expected) << c.text;
        // Two blank frames would also be equal, so this makes sure that something was drawn.
        EXPECT_FALSE(inkBox().empty()) << c.text;
    }
    // Outside the clip nothing at all.
    DisplayAdapter child(&root);
    child.setDimensions(0, 0, 10, 10);
    clearFrame();
    // The child covers columns 0 to 9, so a number starting at x = 10 lies just outside it.
    child.number(123, 10, 0, FONT_STD, nullptr);
    EXPECT_TRUE(inkBox().empty());
}

// Greying thins out 1-bit masks, but these glyphs are 8 bits per pixel and must come out identical
// with or without the flag.
TEST_F(FontTest, GreyedFlagDrawsTextLikeThePlainFont)
{
    DisplayAdapter root(nullptr);
    clearFrame();
    root.string(30, 30, "Grey 12", FONT_BOLD);
    const std::vector<uint8_t> plain = frame();
    clearFrame();
    root.string(30, 30, "Grey 12", FONT_BOLD | FONT_GRAYED);
    EXPECT_TRUE(frame() == plain);
}

}  // namespace test_font
