#pragma once

#include <cstdint>

// Font selector: the low 11 bits index the font map, the bits above are drawing flags.
enum Font_Enum : uint32_t {
    FONT_STD = 0,
    FONT_STD_BOLD = 1,
    FONT_TITLE = 2,
    FONT_SMALL = 3,
    FONT_HUGE = 4,
    FONT_LARGE = 5,
    FONT_NORMAL = 6,
    FONT_BOLD = 7,
    FONT_MINI = 8,
    FONT_BIG = 9,
    FONT_MAXI = 10,
    FONT_CJK_STD = 11,
    FONT_CJK_STD_BOLD = 12,
    FONT_CJK_TITLE = 13,
    FONT_CJK_SMALL = 14,
    FONT_CJK_HUGE = 15,
    FONT_CJK_LARGE = 16,

    FONT_INDEX_MASK = 0x7FF,
    // Flags. Only FONT_GRAYED changes drawing (1-bpp masks are dithered); FONT_REVERSED has no effect.
    FONT_REVERSED = 0x800,
    FONT_GRAYED = 0x1000,
    FONT_XOR = 0x2000,
    FONT_OR = 0x4000,
    FONT_AND = 0x8000,
};

inline constexpr Font_Enum operator|(Font_Enum a, Font_Enum b)
{
    return static_cast<Font_Enum>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// ---------------------------------------------------------------------------------------
// Font handles over FreeType's cache (font.cpp). FreeType's own types are only declared
// here so that drawing code does not pull in its headers.

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_GlyphRec_* FT_Glyph;
typedef struct FTC_ManagerRec_* FTC_Manager;
typedef struct FTC_CMapCacheRec_* FTC_CMapCache;
typedef struct FTC_ImageCacheRec_* FTC_ImageCache;

// One rendered glyph. All fields zero when the glyph exists in neither the face nor the
// fallback face.
struct GlyphBitmap {
    const uint8_t* data;  // 8-bit coverage, rows of `width` bytes; owned by the glyph cache
    uint16_t width;
    uint16_t height;
    uint8_t bpp;      // 8
    int16_t top;      // subtracted from the line box top to place the first row
    int16_t left;     // added to the pen x
    int16_t advance;  // pen advance in whole pixels
};

class Font {
public:
    enum FONT_FACE : uint8_t {
        FACE_REGULAR = 0,
        FACE_BOLD = 1,
        FACE_BOLD_ALT = 2,
        FACE_ICONS = 3,
        FACE_SYMBOLS = 4,
        FACE_CJK_REGULAR = 5,
        FACE_CJK_BOLD = 6,
        FACE_CJK_BOLD_ALT = 7,
    };
    static constexpr int FACE_COUNT = 8;
    static constexpr int SIZE_COUNT = 14;
    static constexpr int FONT_COUNT = 17;

    struct FontMapEntry {
        int32_t face;  // FONT_FACE
        int32_t size;  // index into FONT_SIZES
    };

    // Face names; a name is also the cache's face identifier (the pointer itself), so the
    // same pointer must be passed wherever a face is meant. ":" names are embedded faces.
    static const char* const FONT_FILES[FACE_COUNT];
    static const uint8_t FONT_SIZES[SIZE_COUNT];  // nominal pixel sizes
    static const FontMapEntry s_fontMap[FONT_COUNT];
    static uint16_t s_scale;  // percent; px = (nominal * s_scale + 50) / 100

    static FT_Library s_ftlibrary;
    static int s_ftiniterror;  // start-up error, 0 = none; a failed start is never retried
    static FTC_Manager s_cachemanager;
    static FTC_CMapCache s_ccache;
    static FTC_ImageCache s_icache;

    // The first construction starts FreeType (the host does it on the GUI thread).
    explicit Font(Font_Enum font);
    ~Font();

    Font_Enum font() const { return m_font; }

    // UI font index 0..5; 11..16 while Chinese or Japanese is the active language.
    static Font_Enum getFont(uint8_t uiIndex);

    GlyphBitmap getUtfChar(uint32_t codePoint) const;
    static GlyphBitmap getUtfChar(uint32_t codePoint, FONT_FACE face, uint32_t px);

    // Metrics in whole pixels, rounded up; 0 when the face cannot be opened.
    static int getFontAscend(Font_Enum font);
    static int getFontHeight(Font_Enum font);
    static int getFontWidth(Font_Enum font, int codePoint);
    // Sum of the advances of at most n code points; 0 for a null text or n below 1.
    static int getFontWidth(Font_Enum font, const char* text, int n);
    // Width of a whole NUL-terminated text; 0 for a null text.
    static int getTextWidth(Font_Enum font, const char* text);

    // Face and pixel size of a font value (flags masked off); false for an index past the map.
    static bool faceAndSize(Font_Enum font, FONT_FACE* face, uint32_t* px);

    // Opens the face of a name for the cache manager: ":" names from the embedded data,
    // other names as files through the firmware file API. 0 or a FreeType error.
    static int faceRequester(const char* faceName, FT_Library library, FT_Face* out);
    // True when a bitmap glyph of the code point was found in the face, or else in the
    // symbol face.
    static bool findGlyph(uint32_t codePoint, const char* faceName, uint32_t px, FT_Glyph* out);

private:
    static void startFreeType();

    Font_Enum m_font;
};

// The faces compiled into the program.
namespace EmbeddedFonts {
struct FontData {
    const char* name;
    const uint8_t* data;
    uint32_t size;
};
constexpr int FONT_COUNT = 6;
extern const FontData Fonts[FONT_COUNT];
}  // namespace EmbeddedFonts
