#pragma once
// A print callback's drawing area for the tests of the `lcd` library: a Lua state with the
// program's library set, a form's content area offset on the screen, and reference frames drawn
// with DisplayAdapter calls in the same kind of area.

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/display.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "luatest.h"
#include "platform/lcd.h"
#include "testcomponents.h"

namespace lualcd_fixture {

using Draw = std::function<void(DisplayAdapter&)>;

inline constexpr uint32_t BACKGROUND = 0xFF302010;  // 0xAABBGGRR
inline constexpr uint32_t INK = 0xFF20C0F0;
inline const char* const SET_INK = "lcd.setColor(240, 192, 32) ";

// A form's content area at (10, 40) on the screen, 460 x 420 pixels; each print callback gets a
// fresh child viewport of it.
class LcdTest : public ::testing::Test {
protected:
    luatest::LuaState lua;
    DisplayAdapter root{nullptr};
    DisplayAdapter form{&root};

    void SetUp() override { form.setDimensions(10, 40, 460, 420); }

    // Runs `code` as a print callback: "" or the error message.
    std::string print(const std::string& code)
    {
        testgui::ensureLcd(BACKGROUND);
        DisplayAdapter area(&form);
        Lua::lcd = &area;
        const std::string error = lua.run(code);
        Lua::lcd = nullptr;
        return error;
    }
    // The frame `draw` makes in the same kind of area, in INK.
    QImage reference(const Draw& draw)
    {
        testgui::ensureLcd(BACKGROUND);
        DisplayAdapter area(&form);
        Current_Color = INK;
        draw(area);
        return lcdhost::drawLayer();
    }
    QImage blank()
    {
        return reference([](DisplayAdapter&) {});
    }
};

// The print callback's area in screen coordinates (what absolute primitives add).
inline DisplayAdapter::PositionOffset at(const DisplayAdapter& a, int x, int y)
{
    const DisplayAdapter::PositionOffset o = a.origin();
    return {o.x + x, o.y + y};
}

}  // namespace lualcd_fixture
