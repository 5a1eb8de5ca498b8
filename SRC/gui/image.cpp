/*
 * Finds built-in pictures by name, loads one-bit BMP files onto the SDRAM heap and draws icons
 * stacked from glyphs. A loaded file becomes one heap block, the Image followed by its pixels,
 * which the caller owns until FreeBitmap. An icon goes from its id through iconList to a table of
 * layers, and draw then places, colours and paints them one after another. The tint travels in the
 * shared Current_Color, so a caller has to set its own colour again afterwards.
 */
#include "gui/image.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"

#include <cstdio>
#include <cstring>

const Image* getInternalImage(const char* name)
{
    if (!name)
        return nullptr;
    for (const FormImage* e = FormImages; e->image; ++e) {
        if (std::strcmp(e->name, name) == 0)
            return e->image;
    }
    return nullptr;
}

void printLogo(DisplayAdapter* adapter, int x, int y)
{
    const Image& logo = Images::LogoTB;
    adapter->drawBitmap(logo.data, x, y + 10, logo.width, logo.height, FONT_STD, logo.bpp);
}

namespace {

constexpr uint32_t BMP_MAX_SIDE = 480;
// Limits the area as well as the sides: a picture 480 wide may have at most 66 rows, since 480 *
// 66 = 31,680 fits and 67 rows do not.
constexpr uint32_t BMP_MAX_PIXELS = 32000;

uint32_t le32(const uint8_t* p)
{
    // The top byte is made unsigned first; as an int it would be shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads exactly n bytes; false on a short read.
bool readExactly(void* buf, int n, FILE** file)
{
    int got = 0;
    // The byte count alone decides, and got starts at 0, so a read that delivers nothing fails
    // too.
    readFile(buf, n, file, &got);
    return got == n;
}

// Closes the file whatever way the loader leaves.
struct FileCloser {
    FILE* file = nullptr;
    ~FileCloser()
    {
        if (file)
            closeFile(&file);
    }
};

}  // namespace

int LoadBitmap(const char* path, Image** out)
{
    if (!path || !out)
        return 1;
    // Declared before the open, so each return below also closes the file.
    FileCloser f;
    if (openFileRead(path, &f.file) != 0)
        return 5;

    uint8_t fileHeader[14];
    if (!readExactly(fileHeader, sizeof fileHeader, &f.file) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return 7;
    uint8_t info[40];
    if (!readExactly(info, sizeof info, &f.file))
        return 7;
    // Longer headers pass: the fields used here lie within the first 40 bytes, and the colour
    // table is found from the stated size.
    const uint32_t headerSize = le32(info);
    if (headerSize < 40)
        return 7;

    // Compared unsigned: a negative (top-down) height or width counts as too large.
    const uint32_t width = le32(info + 4);
    const uint32_t height = le32(info + 8);
    const uint16_t bitsPerPixel = le16(info + 14);
    if (bitsPerPixel != 1 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
        return 4;
    // The side limits above keep this 32-bit product from wrapping. A width in whole bytes leaves
    // no spare bits at the row ends, which the row copy and the inversion rely on.
    if (width * height > BMP_MAX_PIXELS || width % 8 != 0)
        return 4;

    // The first colour-table entry decides the polarity: black there means set bits are
    // the background, so the picture is inverted.
    const uint64_t paletteAt = 14ull + headerSize;
    // The sum is 64 bits wide because a huge header size in the file would wrap in 32 bits and
    // seek to a wrong place.
    if (paletteAt > UINT32_MAX || fSeek(static_cast<uint32_t>(paletteAt), &f.file) != 0)
        return 5;
    uint8_t entry[4];
    if (!readExactly(entry, sizeof entry, &f.file))
        return 6;
    const bool invert = entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0;

    if (fSeek(le32(fileHeader + 10), &f.file) != 0)
        return 5;

    const uint32_t rowBytes = width / 8;
    // Rounds up to a multiple of 4: a width of 40 gives 5 pixel bytes and a padded row of 8, so 3
    // bytes to skip, the most that can occur.
    const uint32_t paddedRow = (rowBytes + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * height;
    auto* block = static_cast<uint8_t*>(tlsf_malloc(sizeof(Image) + pixelBytes, sdram_heap));
    if (!block)
        return 1;
    auto* image = reinterpret_cast<Image*>(block);
    uint8_t* pixels = block + sizeof(Image);
    image->data = pixels;
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->bpp = 1;

    // File rows run bottom-up, each padded to 4 bytes; stored top row first.
    uint8_t padding[3];
    for (uint32_t row = 0; row < height; ++row) {
        // With a height of 3, file rows 0, 1 and 2 land in rows 2, 1 and 0.
        uint8_t* dst = pixels + (height - 1 - row) * rowBytes;
        // The padding after the last row may be missing; nothing is read past what is needed.
        const bool skipPadding = paddedRow > rowBytes && row + 1 < height;
        if (!readExactly(dst, static_cast<int>(rowBytes), &f.file)
            || (skipPadding && !readExactly(padding, static_cast<int>(paddedRow - rowBytes), &f.file))) {
            // The block has not been handed out yet, so it must be released here; *out keeps its
            // old value.
            tlsf_free(block, sdram_heap);
            return 6;
        }
    }
    if (invert) {
        for (uint32_t i = 0; i < pixelBytes; ++i)
            pixels[i] = static_cast<uint8_t>(~pixels[i]);
    }
    *out = image;
    return 0;
}

void FreeBitmap(Image* image)
{
    tlsf_free(image, sdram_heap);
}

namespace {

using Layer = VectorIcon::Layer;

// A layer whose colours name roles of the current profile (alpha in the top byte).
constexpr int32_t role(int32_t glyph)
{
    // role(16) gives 0x80000010; draw masks the flag off again before it looks up the glyph.
    return static_cast<int32_t>(VectorIcon::ROLE_COLORS | static_cast<uint32_t>(glyph));
}

// Layers are painted in array order, so the full-size background glyph has to come first.
const Layer MODEL[] = {
    {2, 0xFF035AFF, 0xFF035AFF, 1000, 0, 0},
    {3, 0xFFFFFFFF, 0xFFFFFFFF, 600, 0, -333},
    {4, 0xA0FFFFFF, 0xA0FFFFFF, 500, 0, 333},
};
const Layer FINETUNING[] = {
    {2, 0xFF1EBC55, 0xFF1EBC55, 1000, 0, 0},
    {5, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0},
};
const Layer ADVANCED[] = {
    {2, 0xFF0C5DBC, 0xFF0C5DBC, 1000, 0, 0},
    {6, 0xFFFFFFFF, 0xFFFFFFFF, 600, 0, 0},
};
const Layer TIMERS[] = {
    {2, 0xFFE8BF4F, 0xFFE8BF4F, 1000, 0, 0},
    {7, 0xFFFFFFFF, 0xFFFFFFFF, 600, 0, 0},
};
const Layer APPS[] = {
    {2, 0xFF5FBE00, 0xFF5FBE00, 1000, 0, 0},
    {8, 0xFFFFFFFF, 0xFFFFFFFF, 600, 0, 0},
};
const Layer SYSTEM[] = {
    {2, 0xFF8E6FDC, 0xFF8E6FDC, 1000, 0, 0},
    {9, 0xFFFFFFFF, 0xFFFFFFFF, 600, 0, 0},
};
const Layer SIGNAL_FULL[] = {{10, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0}};
const Layer SIGNAL_MEDIUM[] = {{11, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0}};
const Layer SIGNAL_LOW[] = {{12, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0}};
const Layer SIGNAL_NONE[] = {{13, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0}};
const Layer MODULE_CHECK[] = {{14, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0}};
const Layer MODULE_CROSS[] = {{15, 0xFFFFFFFF, 0xFFFFFFFF, 1000, 0, 0}};
const Layer MODULE_INACTIVE[] = {{15, 0x80FFFFFF, 0x80FFFFFF, 1000, 0, 0}};
const Layer BATTERY[] = {{role(16), 0xFF000000 | COLOR_BATTERY, 0xFF000000 | COLOR_BATTERY, 1000, 0, 0}};
// The offset of 1700 pushes the second layer below the icon's square: at size 100 it is 86 pixels
// high, starts at 23 + 7 = 30 and ends at 116.
const Layer LOCK_LOCKED[] = {
    {role(18), 0x66000000 | COLOR_TEXT, 0x66000000 | COLOR_TEXT, 570, 0, -260},
    {role(17), 0xFF000000 | COLOR_ALERT, 0xFF000000 | COLOR_ALERT, 860, 0, 1700},
};
const Layer LOCK_UNLOCKED[] = {
    {role(18), 0x66000000 | COLOR_TEXT, 0x66000000 | COLOR_TEXT, 570, 0, -540},
    {role(17), 0xFF000000 | COLOR_HEADER_ICON, 0xFF000000 | COLOR_HEADER_ICON, 860, 0, 1700},
};
const Layer BT_RUNE[]
    = {{role(19), 0xFF000000 | COLOR_HEADER_ICON, 0xFF000000 | COLOR_HEADER_ICON, 1000, 0, 0}};
const Layer BT_LOGO[] = {{role(20), 0xFF000000 | COLOR_TEXT, 0xFF000000 | COLOR_TEXT, 1000, 0, 0}};
const Layer HELI_WIZARD[] = {
    {2, 0xFFD077B6, 0xFFD077B6, 1000, 0, 0},
    {21, 0xFFFFFFFF, 0xFFFFFFFF, 700, 0, 0},
};

// Takes the array by reference so that N is deduced, and the count follows when a layer is added
// or removed.
template<size_t N> constexpr VectorIcon::Entry entry(const Layer (&layers)[N])
{
    return {layers, static_cast<int32_t>(N)};
}

}  // namespace

// Indexed by IconId, so the order must match the enum. Entry 0 has no layers, which is why id 0
// draws nothing.
const VectorIcon::Entry iconList[VectorIcon::ICON_COUNT] = {
    {nullptr, 0},       entry(MODEL),         entry(FINETUNING),   entry(ADVANCED),        entry(TIMERS),
    entry(APPS),        entry(SYSTEM),        entry(SIGNAL_FULL),  entry(SIGNAL_MEDIUM),   entry(SIGNAL_LOW),
    entry(SIGNAL_NONE), entry(MODULE_CHECK),  entry(MODULE_CROSS), entry(MODULE_INACTIVE), entry(BATTERY),
    entry(LOCK_LOCKED), entry(LOCK_UNLOCKED), entry(BT_RUNE),      entry(BT_LOGO),         entry(HELI_WIZARD),
};

void VectorIcon::placeLayer(const Layer& layer, int x, int y, int size, int* px, int* py, int* s)
{
    // Integer division truncates toward zero, also for negative offsets.
    const int scaled = size * layer.scale / 1000;
    // The space left over is halved to centre the layer, then shifted by the offsets. For size
    // 100, scale 600 and offsetY -333, scaled is 60, rest is 40 and py is y - 13 + 20 = y + 7. At
    // scale 1000 nothing is left, so offsets have no effect.
    const int rest = size - scaled;
    *s = scaled;
    *px = x + layer.offsetX * rest / 1000 + rest / 2;
    *py = y + layer.offsetY * rest / 1000 + rest / 2;
}

uint32_t VectorIcon::layerColor(const Layer& layer, bool alternate)
{
    uint32_t colour = alternate ? layer.altColor : layer.color;
    // For a role the low 24 bits are looked up in the profile, while the alpha stays the layer's
    // own.
    if (static_cast<uint32_t>(layer.glyph) & ROLE_COLORS)
        colour = (colour & 0xFF000000u) | (GetColor(static_cast<int>(colour & 0xFFFFFFu)) & 0xFFFFFFu);
    return colour;
}

void VectorIcon::draw(DisplayAdapter* adapter, int x, int y, int size, bool alternate) const
{
    if (!adapter || id < 0 || id >= ICON_COUNT)
        return;
    const Entry& e = iconList[id];
    for (int i = 0; i < e.count; ++i) {
        const Layer& layer = e.layers[i];
        int px, py, s;
        placeLayer(layer, x, y, size, &px, &py, &s);
        const uint32_t code = static_cast<uint32_t>(layer.glyph) & 0x0FFFFFFFu;
        // A size of zero or less is passed as 0, as a negative one would turn into a huge unsigned
        // number.
        const GlyphBitmap g = Font::getUtfChar(code, Font::FACE_ICONS, s > 0 ? static_cast<uint32_t>(s) : 0);
        Current_Color = layerColor(layer, alternate);
        if (g.data)
            adapter->drawBitmap(g.data, px + g.left, py - g.top, g.width, g.height, static_cast<uint8_t>(255),
                                8);
    }
}
