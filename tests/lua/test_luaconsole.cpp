// The console ring: what printed text and engine errors leave in its eleven lines.

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>
#include <vector>

#include "formharness.h"
#include "lua/formluadebug.h"
#include "lua/luaconsole.h"
#include "lua/luaengine.h"
#include "lua/luaport.h"
#include "luaprobe.h"

namespace test_luaconsole {

// Writes text and errors to the engine's console and compares what its eleven lines hold with
// exact expectations, by direct reads, through the copied text and as a drawn screen. The ring is
// global, so each test clears it before writing. ring() collects the lines oldest first as text
// with an error mark, and written() strips the blank ones at the front.
struct Line {
    std::string text;
    bool error;
    bool operator==(const Line& o) const { return text == o.text && error == o.error; }
};

// Has to stay in Line's namespace, where gtest finds it by argument-dependent lookup to print a
// failed comparison.
std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << (line.error ? "E:" : "") << '"' << line.text << '"';
}

// All eleven lines, oldest first.
std::vector<Line> ring()
{
    std::vector<Line> lines;
    // The bound matters: getTextLine gives null outside the range, and a std::string must not be
    // built from null.
    for (int age = 0; age < Lua::CONSOLE_LINES; age++)
        lines.push_back({Lua::getTextLine(age), Lua::isErrorLine(age)});
    return lines;
}

// The lines from the oldest that holds text on.
std::vector<Line> written()
{
    std::vector<Line> lines = ring();
    // An empty line of the error kind stops the stripping, so the comparison still sees it.
    while (!lines.empty() && lines.front().text.empty() && !lines.front().error)
        lines.erase(lines.begin());
    return lines;
}

TEST(LuaConsole, TextWrapsAndKindsKeepTheirOwnLines)
{
    const std::string long130(130, 'a');
    const std::string error200(200, 'e');
    struct Case {
        const char* name;
        void (*write)(const std::string& long130, const std::string& error200);
        std::vector<Line> expect;
    };
    // Lines hold 59 bytes: 130 splits into 59 + 59 + 12, and an error cut to 127 into 59 + 59 + 9.
    // An error does not continue an unfinished print: "half" keeps its own line, the error's two
    // pieces join on the next, and the line opened after them is already marked as error.
    const Case cases[] = {
        {"130 bytes without a line end",
         [](const std::string& t, const std::string&) { lua_writestring(t.c_str(), t.size()); },
         {{std::string(59, 'a'), false}, {std::string(59, 'a'), false}, {std::string(12, 'a'), false}}},
        {"a print, then an engine error",
         [](const std::string&, const std::string&) {
             lua_writestring("hello", 5);
             lua_writeline();
             lua_writestring("half", 4);
             lua_writestringerror("Error in %s: ", "app");
             lua_writestringerror("%s\n", "bad");
         },
         {{"hello", false}, {"half", false}, {"Error in app: bad", true}, {"", true}}},
        {"a 200-byte error keeps 127 bytes",
         [](const std::string&, const std::string& e) { lua_writestringerror("%s", e.c_str()); },
         {{std::string(59, 'e'), true}, {std::string(59, 'e'), true}, {std::string(9, 'e'), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lua::clearTextLines();
        c.write(long130, error200);
        EXPECT_EQ(written(), c.expect);
    }
}

TEST(LuaConsole, TwelveLinesKeepTheLastTenAndTheLineBeingWritten)
{
    Lua::clearTextLines();
    for (int i = 1; i <= 12; i++) {
        const std::string line = "line " + std::to_string(i) + "\n";
        Lua::writestring(line.c_str(), false);
    }
    const std::vector<Line> lines = ring();
    for (int age = 0; age < 10; age++)
        EXPECT_EQ(lines[age].text, "line " + std::to_string(age + 3));
    EXPECT_EQ(lines[10].text, "");
    EXPECT_EQ(Lua::getTextLine(-1), nullptr);
    EXPECT_EQ(Lua::getTextLine(11), nullptr);
}

TEST(LuaConsole, TheCopyForOtherThreadsListsKindAndText)
{
    Lua::clearTextLines();
    Lua::writestring("out\n", false);
    Lua::writeError("%s\n", "err");
    char copy[1024];
    Lua::copyConsole(copy, sizeof copy);
    const std::string text(copy);
    std::string expect;
    // Two finished lines and the open one take three of the eleven rows, which leaves eight blank.
    for (int i = 0; i < 8; i++)
        expect += "0\t\n";
    EXPECT_EQ(text, expect + "0\tout\n1\terr\n1\t\n");
}

TEST(LuaConsole, PrintFromAnAppReachesTheRing)
{
    // A bare state is enough here, since print reaches the ring without the engine being started.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Lua::clearTextLines();
    ASSERT_EQ(luaL_dostring(L, "print('a', 1, nil)"), LUA_OK);
    lua_close(L);
    EXPECT_EQ(luaprobe::consoleLines(), std::vector<std::string>{"a\t1\tnil"});
}

// A line wraps at 59 bytes, so a two-byte character can be split there: the next line still shows
// the characters after it.
TEST(LuaConsole, TheLineAfterASplitCharacterIsShown)
{
    formharness::Harness h;
    auto letters = [](int n) {
        std::string text;
        for (int i = 0; i < n; i++)
            text += "\xd1\x8f";
        return text;
    };
    auto shown = [] {
        FormLuaDebug console;
        return formharness::Harness::printInto(console, 10, 50, 460, 375);
    };
    Lua::clearTextLines();
    Lua::writestring((letters(50) + "\n").c_str(), false);  // 29 letters and the split 30th
    const QImage split = shown();
    Lua::clearTextLines();
    // The reference without a split: 50 letters less the 29 before and the divided one leave 20.
    // Equal pictures mean that neither half of the divided letter leaves a mark.
    Lua::writestring((letters(29) + "\n" + letters(20) + "\n").c_str(), false);
    EXPECT_EQ(split, shown());
    Lua::clearTextLines();
}

}  // namespace test_luaconsole
