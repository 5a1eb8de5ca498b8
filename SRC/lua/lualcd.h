#pragma once
// What the three files of the `lcd` library share (luacpp_lcd.cpp, luacpp_lcd_image.cpp,
// luarenderer.cpp): application units, the image userdata and the functions each file adds to
// the library table.

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>

namespace Media {
class MediaImage;
}

namespace Lua {

// Application units: 334 x 334 over the 480 x 480 display, one unit 4600/3200 pixels. Values are
// held within UNIT_LIMIT first, so the 32-bit products below never overflow; anything beyond it
// lies far off the display anyway.
constexpr int32_t UNIT_LIMIT = 466000;
constexpr int32_t APP_UNITS = 334;

inline int32_t clampUnits(lua_Integer u)
{
    return u < -UNIT_LIMIT ? -UNIT_LIMIT : u > UNIT_LIMIT ? UNIT_LIMIT : int32_t(u);
}

// Pixels from units, truncating toward zero: 334 -> 480, 2 -> 3, -1 -> 0, -2 -> -2.
inline int32_t pixelsFromUnits(lua_Integer u)
{
    return (clampUnits(u) * 4600 + 1600) / 3200;
}

// A size in pixels: sizes are unsigned, so a negative one has no sensible meaning and gives false
// (the caller draws nothing) instead of a shape billions of pixels wide.
inline bool sizeInPixels(lua_Integer u, uint32_t& px)
{
    if (u < 0)
        return false;
    px = (uint32_t(clampUnits(u)) * 4600u + 1600u) / 3200u;
    return true;
}

// Units from pixels: 480 -> 334, 460 -> 320, 22 -> 15.
inline int32_t unitsFromPixels(int32_t px)
{
    const int32_t limit = 671000;  // keeps px * 3200 inside 32 bits
    px = px < -limit ? -limit : px > limit ? limit : px;
    return (px * 3200 + 2300) / 4600;
}

// The renderer's conversion: the same formula in single precision, not truncated.
inline float pixelsFromUnitsF(float u)
{
    return (u * 4600.0f + 1600.0f) / 3200.0f;
}

// The userdata holding a decoded or created picture.
constexpr const char* IMAGE_METATABLE = "ImageData";
constexpr const char* RENDERER_METATABLE = "Renderer";

// The picture of an "ImageData" value at idx, or null for any other value.
Media::MediaImage* testImageData(lua_State* L, int idx);

// The functions of the three files, in the order the library table lists them.
int lcd_drawImage(lua_State* L);
int lcd_loadImage(lua_State* L);
int lcd_createImage(lua_State* L);
int lcd_renderer(lua_State* L);

// The metatables "ImageData" (luacpp_lcd_image.cpp) and "Renderer" (luarenderer.cpp).
void openImageData(lua_State* L);
void openRenderer(lua_State* L);

}  // namespace Lua
