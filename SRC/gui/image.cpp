#include "gui/image.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "platform/lcd.h"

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

namespace {

using Layer = VectorIcon::Layer;

// A layer whose colours name roles of the current profile (alpha in the top byte).
constexpr int32_t role(int32_t glyph)
{
    return static_cast<int32_t>(VectorIcon::ROLE_COLORS | static_cast<uint32_t>(glyph));
}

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

template<size_t N> constexpr VectorIcon::Entry entry(const Layer (&layers)[N])
{
    return {layers, static_cast<int32_t>(N)};
}

}  // namespace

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
    const int rest = size - scaled;
    *s = scaled;
    *px = x + layer.offsetX * rest / 1000 + rest / 2;
    *py = y + layer.offsetY * rest / 1000 + rest / 2;
}

uint32_t VectorIcon::layerColor(const Layer& layer, bool alternate)
{
    uint32_t colour = alternate ? layer.altColor : layer.color;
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
        const GlyphBitmap g = Font::getUtfChar(code, Font::FACE_ICONS, s > 0 ? static_cast<uint32_t>(s) : 0);
        Current_Color = layerColor(layer, alternate);
        if (g.data)
            adapter->drawBitmap(g.data, px + g.left, py - g.top, g.width, g.height, static_cast<uint8_t>(255),
                                8);
    }
}
