// The application runtime as luaL_openlibs opens it: 32-bit numbers, the library set and its
// order, the preloaded modules, and hostile code that must end in a Lua error with the state
// still usable.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cwdfiles.h"
#include "luatest.h"
#include "tempuserdir.h"

namespace test_luaruntime {

using luatest::LuaState;

// An expected error carries the position "test:1:" when the message was raised with one; a plain
// memory error comes without it.
struct Case {
    const char* code;
    const char* result;  // the results through tostring, or "error: " and the message
};

// Takes a half-open range, so that each test can keep its cases in a plain array. The scripts
// share one state and run in order.
void expectAll(LuaState& lua, const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; c++)
        EXPECT_EQ(lua.eval(c->code), c->result) << c->code;
}

TEST(LuaRuntime, NumbersAre32BitIntegersAndSingleFloats)
{
    // Floor division rounds down, so -7 // 2 is -4 and 7 % -2 is 7 - 8 = -1. Integer arithmetic
    // wraps: 2147483647 * 2 gives -2. A hexadecimal literal wraps too, making 0xffffffff -1, while
    // the decimal 2147483648 becomes a float. The power operator yields a float, so 2^24 + 1
    // rounds back to 2^24, and 1e39 exceeds the largest single float and reads as inf.
    const Case cases[] = {
        {"return 7 // 2, 7 / 2, -7 // 2, 7 % -2", "3, 3.5, -4, -1"},
        {"return 7.0 // 2, 2^2, 1 / 0, -1 / 0", "3.0, 4.0, inf, -inf"},
        {"return math.maxinteger, math.mininteger", "2147483647, -2147483648"},
        {"return math.maxinteger + 1 == math.mininteger, math.maxinteger * 2", "true, -2"},
        {"return 0xffffffff, 2147483648", "-1, 2.147484e+09"},
        {"return math.tointeger(2^30), math.tointeger(2^31)", "1073741824, nil"},
        {"return 0.1, 1 / 3, math.pi, 100000000.0", "0.1, 0.3333333, 3.141593, 1e+08"},
        {"return 16777217.0 == 16777216.0, 2^24 + 1 == 2^24", "true, true"},
        {"return string.format('%d %.7g', 3.0, 2 / 3)", "3 0.6666667"},
        {"return #string.pack('j', 1), #string.pack('n', 1)", "4, 4"},
        {"return 1e39, math.type(1), math.type(1.0)", "inf, integer, float"},
        {"return 10 // 0", "error: test:1: attempt to divide by zero"},
    };
    LuaState lua;
    expectAll(lua, std::begin(cases), std::end(cases));
}

TEST(LuaRuntime, LibrarySetInItsOrderWithPreloads)
{
    LuaState lua;
    // Every library is a global and the same table in package.loaded.
    const char* libraries[]
        = {"_G",   "package", "table", "io",   "string", "utf8", "debug", "coroutine", "os",
           "math", "system",  "lcd",   "form", "json",   "gps",  "gpio",  "serial"};
    // Comparing two tables with == tests identity, so a copy registered under the same name would
    // fail.
    for (const char* name : libraries) {
        const std::string code
            = std::string("return type(") + name + "), package.loaded." + name + " == " + name;
        EXPECT_EQ(lua.eval(code), "table, true") << name;
    }
    // The counts are exact, so adding or removing a function in io or json needs a change here.
    // The same holds for the preload names, which are sorted because pairs gives no fixed order.
    // dir is a plain function, not a table, which is why it is checked here and not in the loop
    // above.
    const Case cases[] = {
        {"return package.loaded.system == system", "true"},
        {"return type(dir), bit32, io.lines, io.stdout", "function, nil, nil, nil"},
        {"local n = 0 for k in pairs(io) do n = n + 1 end return n", "10"},
        {"local n = 0 for k in pairs(json) do n = n + 1 end return n, type(json.encode), type(json.decode)",
         "2, function, function"},
        {"local names = {} for k in pairs(package.preload) do names[#names + 1] = k end table.sort(names) "
         "return table.concat(names, ' ')",
         "ltn12 mime mime.core mobdebug socket socket.core socket.ftp socket.headers socket.http socket.mbox "
         "socket.smtp socket.tp socket.url"},
        {"return package.path, package.cpath", "./?.lua;./?/init.lua, ./?.so"},
        {"return _VERSION, math.type(os.time())", "Lua 5.3, integer"},
    };
    expectAll(lua, std::begin(cases), std::end(cases));
}

// The modules come from the embedded chunks, not from files on package.path.
TEST(LuaRuntime, PreloadedModulesLoadFromTheEmbeddedChunks)
{
    TempUserDir dir;
    // package.path starts with ./?.lua, so these files would be found if the preload entries were
    // not searched first. A script would then receive the string 'planted' instead of the module's
    // table.
    ASSERT_TRUE(cwdfiles::writeFile("socket.lua", "return 'planted'"));
    ASSERT_TRUE(cwdfiles::writeFile("mobdebug.lua", "return 'planted'"));
    LuaState lua;
    // The extra parentheses around unb64 and ltn12.sink.table cut their results to one. Without
    // them the sink's second result, the table, would reach pump.all as its step argument.
    const Case cases[] = {
        {"local s = require('socket') return s._VERSION, type(s.tcp), s == package.loaded.socket",
         "LuaSocket 3.0.0, function, true"},
        {"return require('socket.core') == require('socket')", "true"},
        {"local http = require('socket.http') return type(http.request), http.USERAGENT, http.TIMEOUT",
         "function, LuaSocket 3.0.0, 60"},
        {"return require('mime').b64('hello'), (require('mime').unb64('aGVsbG8='))", "aGVsbG8=, hello"},
        {"local ltn12 = require('ltn12') local t = {} "
         "ltn12.pump.all(ltn12.source.string('abc'), (ltn12.sink.table(t))) return table.concat(t)",
         "abc"},
        {"return require('socket.url').escape('a b'), type(require('socket.headers').canonic)",
         "a%20b, table"},
        {"for _, m in ipairs{'socket.ftp', 'socket.smtp', 'socket.tp', 'socket.mbox'} do "
         "assert(type(require(m)) == 'table', m) end return 'ok'",
         "ok"},
        {"local md = require('mobdebug') return type(md.start), type(md.listen), type(md.loop), type(md.on), "
         "type(md.off), type(md.coro), type(md.done), md.checkcount",
         "function, function, function, function, function, function, function, 200"},
        // A single float is good to a few minutes at today's clock: still a number in seconds.
        {"return math.type(require('socket').gettime())", "float"},
        {"local ok, err = pcall(require, 'socket.missing') return ok", "false"},
    };
    expectAll(lua, std::begin(cases), std::end(cases));
    // The C cores check their arguments.
    EXPECT_NE(
        lua.eval("return select(2, pcall(require('mime').b64, {}))").find("(string expected, got table)"),
        std::string::npos);
}

// The error must be an ordinary one that pcall can catch, and the process must survive it.
TEST(LuaRuntime, OsExitRaisesAnErrorAndTheStateGoesOn)
{
    LuaState lua;
    EXPECT_EQ(lua.eval("os.exit()"), "error: test:1: os.exit is not available");
    EXPECT_EQ(lua.eval("os.exit(true, true)"), "error: test:1: os.exit is not available");
    // Here pcall calls os.exit directly, so there is no Lua line to name and the message has no
    // position.
    EXPECT_EQ(lua.eval("return pcall(os.exit, 1)"), "false, os.exit is not available");
    EXPECT_EQ(lua.eval("return 1 + 1"), "2");
}

// Hostile code ends in a Lua error; the state stays usable and gives all its heap memory back.
TEST(LuaRuntime, HostileCodeEndsInAnErrorAndTheStateStaysUsable)
{
    // It stays alive until the end of the test, so its own memory is part of both measurements and
    // cancels out.
    LuaState probe;  // makes the pool
    const size_t before = get_used_size(sdram_heap);
    {
        // The inner block destroys this state before the final measurement.
        LuaState lua;
        // The json module's working memory runs out while the Lua heap still has room.
        const std::string error
            = lua.eval("local s = string.rep('x', 2 * 1024 * 1024) return json.encode({s})");
        // A pattern is used because the byte count in the message is not fixed.
        EXPECT_TRUE(
            std::regex_match(error, std::regex("error: test:1: json realloc: out of mem \\([0-9]+ bytes\\)")))
            << error;
        // A small encode right after the failure shows that the json module's working memory is
        // available again.
        EXPECT_EQ(lua.eval("return json.encode({'after'})"), "[\"after\"]");
        // The Lua heap itself runs out.
        const Case cases[] = {
            {"local t = {} t.t = t return json.encode(t)",
             "error: test:1: Cannot serialise, excessive nesting (1001)"},
            {"return json.decode(string.rep('[', 100000))",
             "error: test:1: Found too many nested data structures (1001) at character 1001"},
            {"local s = 'x' while true do s = s .. s end", "error: not enough memory"},
            {"local t = {} for i = 1, 1e9 do t[i] = i end", "error: not enough memory"},
            {"local function f() return f() + 1 end return f()", "error: not enough memory"},
            {"return string.rep('x', 1 << 30)", "error: test:1: not enough memory"},
        };
        // The self-containing table and the row of brackets stop at a nesting limit, at level
        // 1001, well before memory is exhausted. The recursion adds 1 to the call's result, so it
        // is not a tail call and each level keeps its frame until the heap is full. The last case
        // asks for 1073741824 bytes at once.
        for (const Case& c : cases) {
            const std::string result = lua.eval(c.code);
            // Just the beginning is compared, so a message with further text after the expected
            // part also passes.
            EXPECT_EQ(result.substr(0, std::strlen(c.result)), c.result) << c.code;
            // Run after each failure in the same state, so damage is reported against the script
            // that caused it.
            EXPECT_EQ(lua.eval("return 'usable', json.encode({1, 2})"), "usable, [1,2]") << c.code;
        }
    }
    // The sizes must match exactly, so even a small block left behind by one of the failed scripts
    // would show.
    EXPECT_EQ(get_used_size(sdram_heap), before) << "everything the state took is back";
}

}  // namespace test_luaruntime
