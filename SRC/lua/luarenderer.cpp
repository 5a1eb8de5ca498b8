// The "Renderer" userdata of the `lcd` library: anti-aliased polygons and polylines in
// application units over the display framework's Poly, drawn into the print callback's area or
// into a picture of the application.

#include <lauxlib.h>
#include <lua.h>

#include <cstring>
#include <new>

#include "gui/display.h"
#include "gui/media.h"
#include "gui/poly.h"
#include "lua/luaengine.h"
#include "lua/lualcd.h"
#include "platform/lcd.h"

namespace Lua {

namespace {

constexpr float POINT_LIMIT = 10000.0f;
// The renderer's clip rectangle, in units: the display and half of it beyond the left and top.
constexpr float CLIP_MIN_POS = -167.0f;
constexpr float CLIP_MAX = 501.0f;

// The options table keeps the target picture alive while the application holds it; the picture
// is referenced on its own as well, so replacing the table's "data" cannot free the pixels the
// Poly draws into.
struct LuaRenderer {
    Poly poly;
    int optionsRef = LUA_NOREF;
    int imageRef = LUA_NOREF;

    explicit LuaRenderer(const Media::MediaImage* image) : poly(image, LUA_NOREF) {}
    bool drawsOnDisplay() const { return imageRef == LUA_NOREF; }
};

// The userdata: `__gc` is one of the methods, so an application can call it; the renderer is
// destroyed once and a released one is refused afterwards.
struct RendererSlot {
    bool live;
    alignas(LuaRenderer) unsigned char storage[sizeof(LuaRenderer)];

    LuaRenderer* renderer() { return reinterpret_cast<LuaRenderer*>(storage); }
};

LuaRenderer* checkRenderer(lua_State* L)
{
    auto* slot = static_cast<RendererSlot*>(luaL_checkudata(L, 1, RENDERER_METATABLE));
    luaL_argcheck(L, slot->live, 1, "released Renderer");
    return slot->renderer();
}

float unitArgument(lua_State* L, int arg)
{
    float u = float(luaL_checknumber(L, arg));
    u = u < -POINT_LIMIT ? -POINT_LIMIT : u > POINT_LIMIT ? POINT_LIMIT : u;
    return pixelsFromUnitsF(u);
}

// Reads the options table at index 1: every key must be a string, and "data" an image data.
// Leaves the target picture's userdata on the stack (nil without one) and returns its pixels.
const Media::MediaImage* readOptions(lua_State* L)
{
    lua_pushnil(L);
    for (lua_pushnil(L); lua_next(L, 1) != 0; lua_pop(L, 1)) {
        if (lua_type(L, -2) != LUA_TSTRING)
            luaL_argerror(L, 1, lua_pushfstring(L, "string keys expected, got %s", luaL_typename(L, -2)));
        if (std::strcmp(lua_tostring(L, -2), "data") != 0)
            continue;
        if (!testImageData(L, -1))
            luaL_argerror(L, 1,
                          lua_pushfstring(L, "%s expected, got %s", IMAGE_METATABLE, luaL_typename(L, -1)));
        lua_pushvalue(L, -1);
        lua_replace(L, -4);  // the target, in the nil's place
    }
    return testImageData(L, -1);
}

// The renderer is drawn only inside a print callback, attached to its area unless it draws into
// a picture.
bool prepareRender(LuaRenderer* r, float opacity)
{
    if (!lcd)
        return false;
    if (r->drawsOnDisplay())
        r->poly.setDisplay(lcd);
    r->poly.setOpacity(opacity);
    return true;
}

int renderer_renderPolygon(lua_State* L)
{
    LuaRenderer* r = checkRenderer(L);
    const float opacity = float(luaL_optnumber(L, 2, 1.0));
    if (prepareRender(r, opacity))
        r->poly.renderPolygon(Current_Color);
    return 0;
}

int renderer_renderPolyline(lua_State* L)
{
    LuaRenderer* r = checkRenderer(L);
    const float width = unitArgument(L, 2);
    const float opacity = float(luaL_optnumber(L, 3, 1.0));
    if (prepareRender(r, opacity))
        r->poly.renderPolyline(width, Current_Color);
    return 0;
}

// Each value is checked as it is read, so the first value out of range names its argument.
float clipArgument(lua_State* L, int arg, bool size, const char* message)
{
    const float u = float(luaL_checknumber(L, arg));
    const bool sane = size ? u > 0.0f && u <= CLIP_MAX : u >= CLIP_MIN_POS && u <= CLIP_MAX;
    luaL_argcheck(L, sane, arg, message);
    return pixelsFromUnitsF(u);
}

int renderer_setClipping(lua_State* L)
{
    LuaRenderer* r = checkRenderer(L);
    const float x = clipArgument(L, 2, false, "X must be a sane value.");
    const float y = clipArgument(L, 3, false, "Y must be a sane value.");
    const float w = clipArgument(L, 4, true, "Width must be a sane value.");
    const float h = clipArgument(L, 5, true, "Height must be a sane value.");
    r->poly.setClipping(x, y, w, h);
    return 0;
}

int renderer_resetClipping(lua_State* L)
{
    checkRenderer(L)->poly.resetClipping();
    return 0;
}

int renderer_addPoint(lua_State* L)
{
    LuaRenderer* r = checkRenderer(L);
    const float x = unitArgument(L, 2);
    const float y = unitArgument(L, 3);
    r->poly.addPoint(x, y);  // a full list drops it
    return 0;
}

int renderer_reset(lua_State* L)
{
    checkRenderer(L)->poly.reset();
    return 0;
}

int renderer_gc(lua_State* L)
{
    auto* slot = static_cast<RendererSlot*>(luaL_checkudata(L, 1, RENDERER_METATABLE));
    if (!slot->live)
        return 0;
    slot->live = false;
    LuaRenderer* r = slot->renderer();
    luaL_unref(L, LUA_REGISTRYINDEX, r->optionsRef);
    luaL_unref(L, LUA_REGISTRYINDEX, r->imageRef);
    r->~LuaRenderer();
    return 0;
}

}  // namespace

const luaL_Reg renderer_meta[] = {
    {"renderPolygon", renderer_renderPolygon},
    {"setClipping", renderer_setClipping},
    {"resetClipping", renderer_resetClipping},
    {"renderPolyline", renderer_renderPolyline},
    {"addPoint", renderer_addPoint},
    {"reset", renderer_reset},
    {"__gc", renderer_gc},
    {nullptr, nullptr},
};

void openRenderer(lua_State* L)
{
    luaL_newmetatable(L, RENDERER_METATABLE);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_setfuncs(L, renderer_meta, 0);
    lua_pop(L, 1);
}

int lcd_renderer(lua_State* L)
{
    const bool hasOptions = lua_type(L, 1) == LUA_TTABLE;
    lua_settop(L, 1);
    const Media::MediaImage* target = nullptr;
    if (hasOptions)
        target = readOptions(L);  // the target userdata (or nil) at 2
    else
        lua_pushnil(L);
    auto* slot = static_cast<RendererSlot*>(lua_newuserdata(L, sizeof(RendererSlot)));
    auto* r = new (slot->storage) LuaRenderer(target);
    slot->live = true;
    luaL_setmetatable(L, RENDERER_METATABLE);
    if (hasOptions) {
        lua_pushvalue(L, 1);
        r->optionsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    if (target) {
        lua_pushvalue(L, 2);
        r->imageRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return 1;
}

}  // namespace Lua
