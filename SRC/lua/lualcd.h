#pragma once
// What the three files of the `lcd` library share (luacpp_lcd.cpp, luacpp_lcd_image.cpp,
// luarenderer.cpp): application units, the image userdata and the functions each file adds to
// the library table.

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>

#include "lua/luaunits.h"

namespace Media {
class MediaImage;
}

namespace Lua {

// A size in pixels: sizes are unsigned, so a negative one has no sensible meaning and gives false
// (the caller draws nothing) instead of a shape billions of pixels wide.
inline bool sizeInPixels(lua_Integer u, uint32_t& px)
{
    if (u < 0)
        return false;
    px = (uint32_t(clampUnits(u)) * 4600u + 1600u) / 3200u;
    return true;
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
