// An application's print callback drawing through the `lcd` library on the full screen: 200
// primitives (lines, rectangles, circles, ellipses, text and numbers), a 334 x 334 picture scaled
// to 480 x 480 pixels, a 256-point anti-aliased polygon, and all three in one callback.

#include "benchhost.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/display.h"
#include "lua/luaengine.h"

namespace {

const char* const APP = R"(
local img = lcd.createImage(334, 334)
local painter = lcd.renderer({data = img.data})
lcd.setColor(30, 140, 220)
painter:addPoint(0, 0) painter:addPoint(334, 60) painter:addPoint(200, 334) painter:addPoint(0, 200)
local poly = lcd.renderer()
for i = 0, 255 do
  local a = i * 2 * math.pi / 256
  local r = (i % 2 == 0) and 150 or 110
  poly:addPoint(167 + math.cos(a) * r, 167 + math.sin(a) * r)
end

function primitives()
  for i = 0, 39 do
    lcd.setColor(i * 6, 255 - i * 6, 128)
    lcd.drawLine(i * 8, 0, 334 - i * 8, 334)
    lcd.drawRectangle(i * 8, i * 4, 40, 30, i % 3)
    lcd.drawCircle(167, 167, 10 + i * 3)
    lcd.drawEllipse(167, 167, 20 + i * 3, 10 + i * 2)
    lcd.drawText(i * 7, i * 8, "Text", FONT_NORMAL)
  end
end

function picture()
  lcd.drawImage(0, 0, img)
end

function polygon()
  lcd.setColor(255, 200, 0)
  poly:renderPolygon(0.8)
end

function everything()
  picture()
  primitives()
  polygon()
end

-- The picture is painted once, inside a print callback.
function prepare()
  painter:renderPolygon()
end
)";

// A Lua state with the program's library set on the large-buffer heap, the application loaded.
lua_State* startApp()
{
    setUpBenchHost("bench_lua_lcd");
    lua_State* L = lua_newstate(Lua::allocator, nullptr);
    luaL_openlibs(L);
    if (luaL_dostring(L, APP) != LUA_OK)
        std::abort();
    return L;
}

// Runs the global function `name` with Lua::lcd set to a fresh full-screen area, as the print
// runner does.
void runPrint(lua_State* L, const DisplayAdapter& screen, const char* name)
{
    DisplayAdapter area(&screen);
    Lua::lcd = &area;
    lua_getglobal(L, name);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK)
        std::abort();
    Lua::lcd = nullptr;
}

void printCallback(benchmark::State& state, const char* name)
{
    lua_State* L = startApp();
    DisplayAdapter root(nullptr);
    runPrint(L, root, "prepare");
    for (auto _ : state) {
        runPrint(L, root, name);
        benchmark::ClobberMemory();
    }
    lua_close(L);
}

void BM_LuaLcdPrimitives200(benchmark::State& state)
{
    printCallback(state, "primitives");
}
BENCHMARK(BM_LuaLcdPrimitives200);

void BM_LuaLcdScaledPicture(benchmark::State& state)
{
    printCallback(state, "picture");
}
BENCHMARK(BM_LuaLcdScaledPicture);

void BM_LuaLcdPolygon256(benchmark::State& state)
{
    printCallback(state, "polygon");
}
BENCHMARK(BM_LuaLcdPolygon256);

void BM_LuaLcdPrintCallback(benchmark::State& state)
{
    printCallback(state, "everything");
}
BENCHMARK(BM_LuaLcdPrintCallback);

}  // namespace
