// Pictures of the `lcd` library: the "ImageData" userdata, lcd.loadImage, lcd.createImage and
// lcd.drawImage. An application holds a picture as {width = w, height = h, data = image data};
// the pixels live on the large-buffer heap and are freed when Lua collects the userdata.

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "gui/display.h"
#include "gui/image.h"
#include "gui/media.h"
#include "lua/luaengine.h"
#include "lua/lualcd.h"

namespace Lua {

namespace {

constexpr lua_Integer MAX_CREATED_SIZE = 720;

// Frees the pixels and leaves the picture empty but alive: an application can reach __gc through
// the metatable and call it again, or keep drawing with the userdata.
int imagedata_gc(lua_State* L)
{
    static_cast<Media::MediaImage*>(luaL_checkudata(L, 1, IMAGE_METATABLE))->reset();
    return 0;
}

// Pushes a new, empty image data userdata.
Media::MediaImage* pushImageData(lua_State* L)
{
    void* block = lua_newuserdata(L, sizeof(Media::MediaImage));
    auto* image = new (block) Media::MediaImage();
    luaL_setmetatable(L, IMAGE_METATABLE);
    return image;
}

// Pushes {width = w, height = h, data = the userdata at the top}, which it takes off the stack.
void pushImageTable(lua_State* L, lua_Integer w, lua_Integer h)
{
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, w);
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, h);
    lua_setfield(L, -2, "height");
    lua_rotate(L, -2, 1);
    lua_setfield(L, -2, "data");
}

// The parts of an image table that drawing needs; anything missing leaves it unusable.
struct ImageWindow {
    lua_Integer width = 0;
    lua_Integer height = 0;
    const Media::MediaImage* image = nullptr;

    bool usable() const { return width > 0 && height > 0 && image && !image->isEmpty(); }
};

// Reads "width", "height" (integers) and "data" (image data) of the table at idx; other keys,
// and values of other types, are passed over.
ImageWindow readImageTable(lua_State* L, int idx)
{
    ImageWindow window;
    lua_getfield(L, idx, "width");
    window.width = lua_tointegerx(L, -1, nullptr);
    lua_getfield(L, idx, "height");
    window.height = lua_tointegerx(L, -1, nullptr);
    lua_getfield(L, idx, "data");
    window.image = testImageData(L, -1);
    lua_pop(L, 3);
    return window;
}

// A built-in picture by its ":name", at its own pixel size.
int drawInternalImage(lua_State* L, int32_t x, int32_t y, uint8_t alpha)
{
    const char* name = lua_tostring(L, 3);
    const Image* image = getInternalImage(name);
    if (!image)
        return luaL_error(L, "Image '%s' not found", name);
    lcd->drawBitmap(image->data, x, y, image->width, image->height, alpha, image->bpp);
    return 0;
}

// The window of width x height units onto the picture scaled by 4600/3200, placed at (x, y); a
// negative position shows the picture's right or lower part from the area's edge. No Lua call
// happens while the scaled copy exists, so no error can skip its release.
void drawImageWindow(const ImageWindow& window, lua_Integer x, lua_Integer y, uint8_t alpha)
{
    uint32_t scaledW = 0, scaledH = 0, windowW = 0, windowH = 0;
    sizeInPixels(window.image->width, scaledW);
    sizeInPixels(window.image->height, scaledH);
    sizeInPixels(window.width, windowW);
    sizeInPixels(window.height, windowH);
    Media::MediaImage scaled;
    window.image->getResized(&scaled, scaledW, scaledH, Media::RESIZE_FIT);
    if (scaled.isEmpty())
        return;
    const int32_t px = pixelsFromUnits(x), py = pixelsFromUnits(y);
    DisplayAdapter view(lcd);
    view.setDimensions(x < 0 ? 0 : px, y < 0 ? 0 : py, int(windowW), int(windowH));
    view.drawBitmap(scaled.pixels, x < 0 ? px : 0, y < 0 ? py : 0, scaled.width, scaled.height, alpha,
                    scaled.bpp);
}

}  // namespace

Media::MediaImage* testImageData(lua_State* L, int idx)
{
    return static_cast<Media::MediaImage*>(luaL_testudata(L, idx, IMAGE_METATABLE));
}

void openImageData(lua_State* L)
{
    luaL_newmetatable(L, IMAGE_METATABLE);
    lua_pushcfunction(L, imagedata_gc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

int lcd_drawImage(lua_State* L)
{
    if (!lcd)
        return 0;
    const lua_Integer x = luaL_checkinteger(L, 1);
    const lua_Integer y = luaL_checkinteger(L, 2);
    const uint8_t alpha = uint8_t(luaL_optinteger(L, 4, 255) & 255);
    if (lua_type(L, 3) == LUA_TSTRING)
        return drawInternalImage(L, pixelsFromUnits(x), pixelsFromUnits(y), alpha);
    luaL_checktype(L, 3, LUA_TTABLE);
    const ImageWindow window = readImageTable(L, 3);
    if (window.usable())
        drawImageWindow(window, x, y, alpha);
    return 0;
}

int lcd_loadImage(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    Media::MediaImage* image = pushImageData(L);
    // The decoder checks the announced size against the heap before it allocates.
    if (Media::MediaImage::createImageFromFile(image, path) != 0 || image->isEmpty())
        return 0;  // the userdata is collected later
    pushImageTable(L, image->width, image->height);
    return 1;
}

int lcd_createImage(lua_State* L)
{
    const lua_Integer w = luaL_checkinteger(L, 1);
    luaL_argcheck(L, w >= 1 && w <= MAX_CREATED_SIZE, 1, "Width must be a sane value.");
    const lua_Integer h = luaL_checkinteger(L, 2);
    luaL_argcheck(L, h >= 1 && h <= MAX_CREATED_SIZE, 2, "Height must be a sane value.");
    Media::MediaImage* image = pushImageData(L);
    image->createImage(uint16_t(w), uint16_t(h), 32);
    if (image->isEmpty())
        return 0;
    std::memset(image->pixels, 0, image->byteSize());  // blank: transparent black
    pushImageTable(L, w, h);
    return 1;
}

}  // namespace Lua
