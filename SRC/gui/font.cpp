#include "gui/font.h"

#include "gui/fontfile.h"
#include "runtime/localecpp.h"
#include "runtime/stringcpp.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_MODULE_H

#include <climits>
#include <cstring>

// The embedded faces (generated at build time from installed font packages and our icon
// face; both CJK names share one stand-in face).
extern const uint8_t bin2c_RobotoCondensed_Regular_ttf[];
extern const size_t bin2c_RobotoCondensed_Regular_ttf_size;
extern const uint8_t bin2c_RobotoCondensed_Bold_ttf[];
extern const size_t bin2c_RobotoCondensed_Bold_ttf_size;
extern const uint8_t bin2c_NotoSansSymbols2_Regular_ttf[];
extern const size_t bin2c_NotoSansSymbols2_Regular_ttf_size;
extern const uint8_t bin2c_Alibaba_PuHuiTi_Regular_ttf[];
extern const size_t bin2c_Alibaba_PuHuiTi_Regular_ttf_size;
extern const uint8_t* const bin2c_Alibaba_PuHuiTi_Bold_ttf;  // the same data as the regular one
extern const size_t bin2c_Alibaba_PuHuiTi_Bold_ttf_size;
namespace EmbeddedFonts {
extern const uint8_t __TATB_ttf[];
extern const size_t __TATB_ttf_size;
}  // namespace EmbeddedFonts

namespace {
const char FACE_REGULAR_NAME[] = ":RobotoCondensedRegular";
const char FACE_BOLD_NAME[] = ":RobotoCondensedBold";
const char FACE_ICONS_NAME[] = ":TATBIcons";
const char FACE_SYMBOLS_NAME[] = ":NotoSansSymbols2-Regular";
const char FACE_CJK_REGULAR_NAME[] = ":Alibaba-PuHuiTi-Regular";
const char FACE_CJK_BOLD_NAME[] = ":Alibaba-PuHuiTi-Bold";

// The CJK face that stands in for a Latin face's missing glyphs; null for the other faces.
const char* cjkFallback(const char* faceName)
{
    if (std::strcmp(faceName, FACE_REGULAR_NAME) == 0)
        return FACE_CJK_REGULAR_NAME;
    if (std::strcmp(faceName, FACE_BOLD_NAME) == 0)
        return FACE_CJK_BOLD_NAME;
    return nullptr;
}

constexpr FT_ULong CACHE_MAX_FACES = 8;
constexpr FT_ULong CACHE_MAX_SIZES = 14;
constexpr FT_ULong CACHE_MAX_BYTES = 204800;
constexpr FT_Int32 GLYPH_LOAD_FLAGS = FT_LOAD_RENDER;  // 4
}  // namespace

const char* const Font::FONT_FILES[Font::FACE_COUNT] = {
    FACE_REGULAR_NAME, FACE_BOLD_NAME,        FACE_BOLD_NAME,     FACE_ICONS_NAME,
    FACE_SYMBOLS_NAME, FACE_CJK_REGULAR_NAME, FACE_CJK_BOLD_NAME, FACE_CJK_BOLD_NAME,
};

const uint8_t Font::FONT_SIZES[Font::SIZE_COUNT] = {12, 24, 28, 40, 60, 15, 22, 26, 48, 12, 20, 22, 36, 54};

const Font::FontMapEntry Font::s_fontMap[Font::FONT_COUNT] = {
    {FACE_REGULAR, 1},        // FONT_STD
    {FACE_BOLD_ALT, 1},       // FONT_STD_BOLD
    {FACE_BOLD, 2},           // FONT_TITLE
    {FACE_REGULAR, 0},        // FONT_SMALL
    {FACE_BOLD, 4},           // FONT_HUGE
    {FACE_BOLD, 3},           // FONT_LARGE
    {FACE_REGULAR, 6},        // FONT_NORMAL
    {FACE_BOLD_ALT, 6},       // FONT_BOLD
    {FACE_REGULAR, 5},        // FONT_MINI
    {FACE_BOLD, 7},           // FONT_BIG
    {FACE_BOLD, 8},           // FONT_MAXI
    {FACE_CJK_REGULAR, 10},   // FONT_CJK_STD
    {FACE_CJK_BOLD_ALT, 10},  // FONT_CJK_STD_BOLD
    {FACE_CJK_BOLD, 11},      // FONT_CJK_TITLE
    {FACE_CJK_REGULAR, 9},    // FONT_CJK_SMALL
    {FACE_CJK_BOLD, 13},      // FONT_CJK_HUGE
    {FACE_CJK_BOLD, 12},      // FONT_CJK_LARGE
};

uint16_t Font::s_scale = 100;

FT_Library Font::s_ftlibrary = nullptr;
int Font::s_ftiniterror = 0;
FTC_Manager Font::s_cachemanager = nullptr;
FTC_CMapCache Font::s_ccache = nullptr;
FTC_ImageCache Font::s_icache = nullptr;

const EmbeddedFonts::FontData EmbeddedFonts::Fonts[EmbeddedFonts::FONT_COUNT] = {
    {":RobotoCondensedRegular", bin2c_RobotoCondensed_Regular_ttf,
     static_cast<uint32_t>(bin2c_RobotoCondensed_Regular_ttf_size)},
    {":RobotoCondensedBold", bin2c_RobotoCondensed_Bold_ttf,
     static_cast<uint32_t>(bin2c_RobotoCondensed_Bold_ttf_size)},
    {":TATBIcons", EmbeddedFonts::__TATB_ttf, static_cast<uint32_t>(EmbeddedFonts::__TATB_ttf_size)},
    {":NotoSansSymbols2-Regular", bin2c_NotoSansSymbols2_Regular_ttf,
     static_cast<uint32_t>(bin2c_NotoSansSymbols2_Regular_ttf_size)},
    {":Alibaba-PuHuiTi-Regular", bin2c_Alibaba_PuHuiTi_Regular_ttf,
     static_cast<uint32_t>(bin2c_Alibaba_PuHuiTi_Regular_ttf_size)},
    {":Alibaba-PuHuiTi-Bold", bin2c_Alibaba_PuHuiTi_Bold_ttf,
     static_cast<uint32_t>(bin2c_Alibaba_PuHuiTi_Bold_ttf_size)},
};

namespace {

// The cache manager's face-request callback; the face identifier is the name pointer.
FT_Error private_frequester(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* out)
{
    return Font::faceRequester(static_cast<const char*>(faceId), library, out);
}

// Metric in units of the em scaled to px, rounded up for positive values.
int scaleUp(FT_Long units, uint32_t px, FT_UShort unitsPerEm)
{
    if (unitsPerEm == 0)
        return 0;
    return static_cast<int>((static_cast<int64_t>(units) * px + unitsPerEm - 1) / unitsPerEm);
}

FT_Face lookupFace(const char* faceName)
{
    FT_Face face = nullptr;
    if (!Font::s_cachemanager || !faceName)
        return nullptr;
    if (FTC_Manager_LookupFace(Font::s_cachemanager, const_cast<char*>(faceName), &face) != 0)
        return nullptr;
    return face;
}

// A face metric (ascender, height) of a font value in whole pixels, rounded up; 0 when the
// face cannot be opened.
int faceMetric(Font_Enum font, FT_Short FT_FaceRec::*metric)
{
    Font::FONT_FACE face;
    uint32_t px;
    if (!Font::faceAndSize(font, &face, &px))
        return 0;
    FT_Face f = lookupFace(Font::FONT_FILES[face]);
    return f ? scaleUp(f->*metric, px, f->units_per_EM) : 0;
}

}  // namespace

Font::Font(Font_Enum font) : m_font(font)
{
    if (!s_ftlibrary && s_ftiniterror == 0)
        startFreeType();
}

Font::~Font() = default;

void Font::startFreeType()
{
    FT_Memory memory = FtSystem::FT_New_Memory();
    if (!memory) {
        s_ftiniterror = FT_Err_Out_Of_Memory;
        return;
    }
    FT_Error error = FT_New_Library(memory, &s_ftlibrary);
    if (error) {
        s_ftlibrary = nullptr;
        FtSystem::FT_Done_Memory(memory);
        s_ftiniterror = error;
        return;
    }
    FT_Add_Default_Modules(s_ftlibrary);

    error = FTC_Manager_New(s_ftlibrary, CACHE_MAX_FACES, CACHE_MAX_SIZES, CACHE_MAX_BYTES,
                            private_frequester, nullptr, &s_cachemanager);
    if (!error)
        error = FTC_CMapCache_New(s_cachemanager, &s_ccache);
    if (!error)
        error = FTC_ImageCache_New(s_cachemanager, &s_icache);
    if (error) {
        if (s_cachemanager)
            FTC_Manager_Done(s_cachemanager);
        FT_Done_Library(s_ftlibrary);
        FtSystem::FT_Done_Memory(memory);
        s_cachemanager = nullptr;
        s_ccache = nullptr;
        s_icache = nullptr;
        s_ftlibrary = nullptr;
        s_ftiniterror = error;
    }
}

Font_Enum Font::getFont(uint8_t uiIndex)
{
    if (Locale::isChineseActive() || Locale::isJapaneseActive())
        return static_cast<Font_Enum>(uiIndex + 11);
    return static_cast<Font_Enum>(uiIndex);
}

bool Font::faceAndSize(Font_Enum font, FONT_FACE* face, uint32_t* px)
{
    const uint32_t index = static_cast<uint32_t>(font) & FONT_INDEX_MASK;
    if (index >= FONT_COUNT)
        return false;
    const FontMapEntry& e = s_fontMap[index];
    *face = static_cast<FONT_FACE>(e.face);
    *px = (static_cast<uint32_t>(FONT_SIZES[e.size]) * s_scale + 50) / 100;
    return true;
}

int Font::faceRequester(const char* faceName, FT_Library library, FT_Face* out)
{
    if (!faceName || !out)
        return FT_Err_Invalid_Argument;
    *out = nullptr;
    if (faceName[0] == ':') {
        for (const EmbeddedFonts::FontData& f : EmbeddedFonts::Fonts) {
            if (std::strcmp(f.name, faceName) == 0) {
                FT_Open_Args args{};
                args.flags = FT_OPEN_MEMORY;
                args.memory_base = f.data;
                args.memory_size = static_cast<FT_Long>(f.size);
                return FT_Open_Face(library, &args, 0, out);
            }
        }
        return FT_Err_Cannot_Open_Resource;
    }

    // A font file, read through the firmware file API. FreeType closes the stream (and so
    // releases it) when the face is dropped, or at once when opening fails.
    FT_Error error = 0;
    FT_Stream stream = FtSystem::openFileStream(faceName, &error);
    if (!stream)
        return error;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    return FT_Open_Face(library, &args, 0, out);
}

bool Font::findGlyph(uint32_t codePoint, const char* faceName, uint32_t px, FT_Glyph* out)
{
    *out = nullptr;
    if (!s_cachemanager || px == 0 || px > 0xFFFF)
        return false;
    // A face that cannot be opened has no glyphs at all, not even fallback ones.
    if (!lookupFace(faceName))
        return false;
    // The face itself, then the symbols, then for a Latin face the CJK face of its weight (a
    // model name in CJK characters under a Latin UI language).
    const char* const tried[] = {faceName, FONT_FILES[FACE_SYMBOLS], cjkFallback(faceName)};
    const char* usedFace = nullptr;
    FT_UInt index = 0;
    for (const char* name : tried) {
        if (!name || index != 0)
            continue;
        usedFace = name;
        index = FTC_CMapCache_Lookup(s_ccache, const_cast<char*>(name), -1, codePoint);
    }
    if (index == 0)
        return false;
    FTC_ImageTypeRec type{};
    type.face_id = const_cast<char*>(usedFace);
    type.width = 0;
    type.height = px;
    type.flags = GLYPH_LOAD_FLAGS;
    FT_Glyph glyph = nullptr;
    if (FTC_ImageCache_Lookup(s_icache, &type, index, &glyph, nullptr) != 0 || !glyph
        || glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return false;
    *out = glyph;
    return true;
}

GlyphBitmap Font::getUtfChar(uint32_t codePoint, FONT_FACE face, uint32_t px)
{
    GlyphBitmap g{};
    if (static_cast<int>(face) >= FACE_COUNT)
        return g;
    const char* faceName = FONT_FILES[face];
    FT_Glyph glyph = nullptr;
    if (!findGlyph(codePoint, faceName, px, &glyph))
        return g;
    // The requested face's ascent places the glyph, also when it came from the fallback.
    FT_Face requested = lookupFace(faceName);
    if (!requested)
        return g;
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bm = bitmapGlyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows != 0 && bm.width != 0)
        return g;  // only 8-bit coverage is drawable as a glyph
    const int ascent = scaleUp(requested->ascender, px, requested->units_per_EM);
    g.data = bm.buffer;
    // Rows are `pitch` bytes apart; drawing uses the width as the row length.
    g.width = static_cast<uint16_t>(bm.pitch > static_cast<int>(bm.width) ? bm.pitch : bm.width);
    g.height = static_cast<uint16_t>(bm.rows);
    g.bpp = 8;
    g.left = static_cast<int16_t>(bitmapGlyph->left);
    g.top = static_cast<int16_t>(bitmapGlyph->top - ascent);
    g.advance = static_cast<int16_t>(glyph->advance.x >> 16);
    return g;
}

GlyphBitmap Font::getUtfChar(uint32_t codePoint) const
{
    FONT_FACE face;
    uint32_t px;
    if (!faceAndSize(m_font, &face, &px))
        return GlyphBitmap{};
    return getUtfChar(codePoint, face, px);
}

int Font::getFontAscend(Font_Enum font)
{
    return faceMetric(font, &FT_FaceRec::ascender);
}

int Font::getFontHeight(Font_Enum font)
{
    return faceMetric(font, &FT_FaceRec::height);
}

int Font::getFontWidth(Font_Enum font, int codePoint)
{
    return Font(font).getUtfChar(static_cast<uint32_t>(codePoint)).advance;
}

int Font::getTextWidth(Font_Enum font, const char* text)
{
    // The walk stops at the terminator, so no count needs to be taken first.
    return getFontWidth(font, text, INT_MAX);
}

int Font::getFontWidth(Font_Enum font, const char* text, int n)
{
    if (!text)
        return 0;
    const Font f(font);
    int width = 0;
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        int codePoint = 0;
        p = String::utf8_decode(p, &codePoint);
        if (!p)
            break;
        width += f.getUtfChar(static_cast<uint32_t>(codePoint)).advance;
    }
    return width;
}
