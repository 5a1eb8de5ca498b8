// The `lcd` library of the applications: colour, points, lines, text, numbers, rectangles, circles
// and ellipses in application units, the clipping window, text metrics and the colour profile's
// colours. Pictures are in luacpp_lcd_image.cpp, the polygon renderer in luarenderer.cpp.
//
// Drawing is only possible while a print callback runs (Lua::lcd set); at any other time the
// drawing functions return before they read an argument, so wrong types raise nothing there.

#include <lauxlib.h>
#include <lua.h>

#include <cmath>
#include <cstdint>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "lua/lualcd.h"
#include "lua/lualibs.h"
#include "platform/lcd.h"

namespace Lua {

namespace {

constexpr lua_Integer DEFAULT_FONT = FONT_NORMAL;
constexpr int ELLIPSE_CHORDS = 30;

// The drawing area for primitives placed in screen coordinates; null when nothing can be drawn.
const DisplayAdapter* absoluteArea()
{
    return lcd && !lcd->isClipEmpty() ? lcd : nullptr;
}

// Pixel position of a unit argument pair, in screen coordinates of the area.
struct ScreenPoint {
    int32_t x;
    int32_t y;
};
ScreenPoint screenPoint(lua_State* L, const DisplayAdapter* area, int xArg)
{
    const DisplayAdapter::PositionOffset o = area->origin();
    return {o.x + pixelsFromUnits(luaL_checkinteger(L, xArg)),
            o.y + pixelsFromUnits(luaL_checkinteger(L, xArg + 1))};
}

// Four unit arguments from `first` on, in pixels.
struct PixelArgs {
    int32_t a, b, c, d;
};
PixelArgs fourPixelArgs(lua_State* L, int first)
{
    PixelArgs p;
    p.a = pixelsFromUnits(luaL_checkinteger(L, first));
    p.b = pixelsFromUnits(luaL_checkinteger(L, first + 1));
    p.c = pixelsFromUnits(luaL_checkinteger(L, first + 2));
    p.d = pixelsFromUnits(luaL_checkinteger(L, first + 3));
    return p;
}

Font_Enum fontArgument(lua_State* L, int arg)
{
    return Font_Enum(uint32_t(luaL_optinteger(L, arg, DEFAULT_FONT)));
}

int lcd_setColor(lua_State* L)
{
    if (!lcd)
        return 0;
    const uint32_t r = uint32_t(luaL_checkinteger(L, 1)) & 255;
    const uint32_t g = uint32_t(luaL_checkinteger(L, 2)) & 255;
    const uint32_t b = uint32_t(luaL_checkinteger(L, 3)) & 255;
    const uint32_t a = uint32_t(luaL_optinteger(L, 4, 255)) & 255;
    Current_Color = a << 24 | b << 16 | g << 8 | r;
    return 0;
}

int lcd_drawPoint(lua_State* L)
{
    const DisplayAdapter* area = absoluteArea();
    if (!area)
        return 0;
    const ScreenPoint p = screenPoint(L, area, 1);
    area->setPixel(p.x, p.y, Current_Color);
    return 0;
}

int lcd_drawLine(lua_State* L)
{
    if (!lcd)
        return 0;
    const PixelArgs p = fourPixelArgs(L, 1);
    lcd->drawLine(p.a, p.b, p.c, p.d, 1, false);
    return 0;
}

int lcd_drawText(lua_State* L)
{
    const DisplayAdapter* area = absoluteArea();
    if (!area)
        return 0;
    const ScreenPoint p = screenPoint(L, area, 1);
    const char* text = luaL_checkstring(L, 3);
    area->string(p.x, p.y, text, fontArgument(L, 4));
    return 0;
}

int lcd_drawNumber(lua_State* L)
{
    const DisplayAdapter* area = absoluteArea();
    if (!area)
        return 0;
    const ScreenPoint p = screenPoint(L, area, 1);
    const lua_Integer value = luaL_checkinteger(L, 3);
    area->number(int(value), p.x, p.y, fontArgument(L, 4), nullptr);
    return 0;
}

int lcd_drawRectangle(lua_State* L)
{
    const DisplayAdapter* area = absoluteArea();
    if (!area)
        return 0;
    const ScreenPoint p = screenPoint(L, area, 1);
    const lua_Integer wu = luaL_checkinteger(L, 3), hu = luaL_checkinteger(L, 4),
                      ru = luaL_optinteger(L, 5, 0);
    uint32_t w = 0, h = 0, r = 0;
    if (!sizeInPixels(wu, w) || !sizeInPixels(hu, h) || !sizeInPixels(ru, r) || w == 0 || h == 0)
        return 0;
    if (r == 0)
        area->rectangle(p.x, p.y, int(w), int(h));
    else
        area->roundedRectangle(p.x, p.y, int(w), int(h), int(r));
    return 0;
}

int lcd_drawFilledRectangle(lua_State* L)
{
    if (!lcd)
        return 0;
    const PixelArgs box = fourPixelArgs(L, 1);
    const uint32_t alpha = uint32_t(luaL_optinteger(L, 5, 255)) & 255;
    // A fill takes its opacity from the colour: the colour's own alpha scaled by the argument.
    const uint32_t colour = Current_Color;
    Current_Color = withAlpha(colour, (colour >> 24) * alpha / 255);
    lcd->drawBitmap(nullptr, box.a, box.b, box.c, box.d, uint8_t(255), 32);
    Current_Color = colour;
    return 0;
}

int lcd_drawCircle(lua_State* L)
{
    const DisplayAdapter* area = absoluteArea();
    if (!area)
        return 0;
    const ScreenPoint p = screenPoint(L, area, 1);
    uint32_t r = 0;
    if (!sizeInPixels(luaL_checkinteger(L, 3), r) || r == 0)
        return 0;
    area->circle(p.x, p.y, int(r));
    return 0;
}

// A closed outline of 30 chords, traced from (x + rx, y) in steps of 12 degrees; the corners are
// rounded to whole units before they are converted.
int lcd_drawEllipse(lua_State* L)
{
    if (!lcd)
        return 0;
    const int32_t x = clampUnits(luaL_checkinteger(L, 1));
    const int32_t y = clampUnits(luaL_checkinteger(L, 2));
    const lua_Integer rxArg = luaL_checkinteger(L, 3);
    const lua_Integer ryArg = luaL_checkinteger(L, 4);
    if (rxArg < 0 || ryArg < 0)
        return 0;
    const float rx = float(clampUnits(rxArg)), ry = float(clampUnits(ryArg));
    int32_t px = pixelsFromUnits(x + int32_t(rx)), py = pixelsFromUnits(y);
    for (int step = 1; step <= ELLIPSE_CHORDS; ++step) {
        const float a = float(step * 12) * 3.14159265f / 180.0f;
        const int32_t ux = x + int32_t(std::floor(std::cos(a) * rx + 0.5f));
        const int32_t uy = y + int32_t(std::floor(std::sin(a) * ry + 0.5f));
        const int32_t nx = pixelsFromUnits(ux), ny = pixelsFromUnits(uy);
        lcd->drawLine(px, py, nx, ny, 1, false);
        px = nx;
        py = ny;
    }
    return 0;
}

int lcd_setClipping(lua_State* L)
{
    if (!lcd)
        return 0;
    const PixelArgs box = fourPixelArgs(L, 1);
    // The callback's area is a fresh child of the form's area: its dimensions are replaced, not
    // nested, and its parent cuts them.
    lcd->setDimensions(box.a, box.b, box.c, box.d);
    return 0;
}

int lcd_resetClipping(lua_State*)
{
    if (lcd)
        lcd->resetDimensions();
    return 0;
}

int lcd_getTextHeight(lua_State* L)
{
    const Font_Enum font = Font_Enum(uint32_t(luaL_checkinteger(L, 1)));
    lua_pushinteger(L, unitsFromPixels(Font::getFontHeight(font)));
    return 1;
}

int lcd_getTextWidth(lua_State* L)
{
    const Font_Enum font = Font_Enum(uint32_t(luaL_checkinteger(L, 1)));
    const char* text = luaL_checkstring(L, 2);
    const lua_Integer maxChars = luaL_optinteger(L, 3, 2147483647);
    const int16_t width = int16_t(Font::getFontWidth(font, text, int(maxChars)));
    lua_pushinteger(L, unitsFromPixels(width));
    return 1;
}

int pushColour(lua_State* L, ColorRole role)
{
    const uint32_t c = GetColor(role);
    lua_pushinteger(L, c & 255);
    lua_pushinteger(L, (c >> 8) & 255);
    lua_pushinteger(L, (c >> 16) & 255);
    return 3;
}

int lcd_getBgColor(lua_State* L)
{
    return pushColour(L, COLOR_BACKGROUND);
}

int lcd_getFgColor(lua_State* L)
{
    return pushColour(L, COLOR_FOCUS);
}

}  // namespace

const luaL_Reg lcdlib[] = {
    {"setColor", lcd_setColor},           {"drawPoint", lcd_drawPoint},
    {"drawLine", lcd_drawLine},           {"drawText", lcd_drawText},
    {"drawRectangle", lcd_drawRectangle}, {"drawFilledRectangle", lcd_drawFilledRectangle},
    {"drawCircle", lcd_drawCircle},       {"drawEllipse", lcd_drawEllipse},
    {"drawNumber", lcd_drawNumber},       {"drawImage", lcd_drawImage},
    {"loadImage", lcd_loadImage},         {"createImage", lcd_createImage},
    {"getTextHeight", lcd_getTextHeight}, {"getTextWidth", lcd_getTextWidth},
    {"getBgColor", lcd_getBgColor},       {"getFgColor", lcd_getFgColor},
    {"setClipping", lcd_setClipping},     {"resetClipping", lcd_resetClipping},
    {"renderer", lcd_renderer},           {nullptr, nullptr},
};

int luaopen_lcd(lua_State* L)
{
    luaL_checkversion(L);
    openImageData(L);
    openRenderer(L);
    luaL_newlib(L, lcdlib);
    lua_pushinteger(L, APP_UNITS);
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, APP_UNITS);
    lua_setfield(L, -2, "height");
    return 1;
}

}  // namespace Lua
