// The gpio, dir and json modules of the applications.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "cwdfiles.h"
#include "luatest.h"
#include "tempuserdir.h"

namespace test_luamodules {

using luatest::LuaState;
using luatest::openDescriptors;

// One script and the exact text it must produce. Several results are joined with a comma and a
// space, so two zero counts read "0, 0".
struct Case {
    const char* code;
    const char* result;  // the results through tostring, or "error: " and the message
};

// The cases run in list order in one state, so a global set by one script would still be there for
// the next; the scripts in these lists keep their variables local for that reason. A mismatch does
// not stop the loop, and the script's text is printed with it.
void expectAll(LuaState& lua, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(lua.eval(c.code), c.result) << c.code;
}

// Reading gives 0, while mode and write return nothing at all. select('#', ...) counts the
// results, which tells an empty return from a nil that tostring would show. Arguments are still
// checked although the calls do nothing.
TEST(LuaModules, GpioIsInert)
{
    LuaState lua;
    expectAll(
        lua,
        {
            {"return gpio.read(5)", "0"},
            {"return select('#', gpio.mode(5, 'out')), select('#', gpio.mode(5, 'in', 'pullup'))", "0, 0"},
            {"return select('#', gpio.write(5, 1))", "0"},
            {"return gpio.read('x')",
             "error: test:1: bad argument #1 to 'read' (number expected, got string)"},
            {"return gpio.mode(5)",
             "error: test:1: bad argument #2 to 'mode' (string expected, got no value)"},
            {"return gpio.write(5, {})",
             "error: test:1: bad argument #2 to 'write' (number expected, got table)"},
        });
}

TEST(LuaModules, DirListsAFolder)
{
    TempUserDir dir;
    ASSERT_EQ(mkdir("apps", 0755), 0);
    // Ten bytes, which the listing below must report as ten.txt:file:10.
    ASSERT_TRUE(cwdfiles::writeFile("apps/ten.txt", "0123456789"));
    ASSERT_EQ(mkdir("apps/sub", 0755), 0);
    LuaState lua;
    // The names are sorted before joining because a directory has no guaranteed order. The empty
    // path lists the working directory, where apps must appear once. For a missing folder dir
    // returns no iterator, so a for loop over it fails by calling nil. A number is refused as a
    // path, although Lua's usual string arguments accept one.
    expectAll(
        lua,
        {
            {"local seen = {} for name, kind, size in dir('apps') do "
             "seen[#seen + 1] = name .. ':' .. kind .. (kind == 'file' and (':' .. size) or '') end "
             "table.sort(seen) return table.concat(seen, ' ')",
             "..:folder .:folder sub:folder ten.txt:file:10"},
            {"local n = 0 for name in dir('') do if name == 'apps' then n = n + 1 end end return n", "1"},
            {"return math.type(select(3, dir('apps')()))", "integer"},
            {"return dir()", "error: test:1: Arguments do not match"},
            {"return dir('apps', 'x')", "error: test:1: Arguments do not match"},
            {"return select('#', dir('missing'))", "0"},
            {"for name in dir('missing') do end", "error: test:1: attempt to call a nil value"},
            {"return dir(5)", "error: test:1: bad argument #1 to 'dir' (string expected, got number)"},
            // The iterator past the end keeps giving nothing.
            {"local it = dir('apps') while it() do end return select('#', it()), select('#', it())", "0, 0"},
        });
}

// A loop left early leaves its folder open until the collector closes it; a finished one is
// closed at its end and not again.
TEST(LuaModules, DirHandlesCloseOnCollection)
{
    TempUserDir dir;
    ASSERT_EQ(mkdir("apps", 0755), 0);
    LuaState lua;
    // Counted after the state exists, so descriptors the state itself may hold do not disturb the
    // comparison.
    const int before = openDescriptors();
    // The iterator is kept in a global so that it outlives this script. One call cannot finish it,
    // since even an empty folder lists . and .., and the handle therefore stays open.
    EXPECT_EQ(lua.eval("left = dir('apps') left() return 'kept'"), "kept");
    EXPECT_EQ(openDescriptors(), before + 1);
    // Clearing the global drops the last reference; the full collection then closes the folder.
    EXPECT_EQ(lua.eval("left = nil collectgarbage() return 'gone'"), "gone");
    EXPECT_EQ(openDescriptors(), before);
    // 200 loops that break at the first name and 200 that run to the end must together leave no
    // descriptor behind.
    EXPECT_EQ(lua.eval("for i = 1, 200 do for name in dir('apps') do break end end "
                       "for i = 1, 200 do for name in dir('apps') do end end collectgarbage() return 'done'"),
              "done");
    EXPECT_EQ(openDescriptors(), before);
}

// Integers and floats take different paths. 16777217 is one more than 2^24 and has no exact single
// float, so its exact text proves it was never converted. Floats are written with seven
// significant digits, as 1 / 3 shows.
TEST(LuaModules, JsonEncodesAndDecodes)
{
    LuaState lua;
    // When decoding, -2147483648 still fits an integer, 3000000000 does not and becomes a float,
    // and 1e2 is a float because of its exponent. A gap in an array is filled with null, and an
    // empty table becomes an object. The key 3e9 is beyond the integer range, so it is written as
    // a string key.
    expectAll(
        lua,
        {
            {"return json.encode({1.5})", "[1.5]"},
            {"return json.encode(0.1), json.encode(1 / 3), json.encode(123456789.0)",
             "0.1, 0.3333333, 1.234568e+08"},
            {"return json.encode(16777217), json.encode(math.maxinteger), json.encode(math.mininteger)",
             "16777217, 2147483647, -2147483648"},
            {"return json.encode({a = 1}), json.encode({}), json.encode('q\"\\n'), json.encode(true)",
             "{\"a\":1}, {}, \"q\\\"\\n\", true"},
            {"return json.encode({[3] = 1, [1] = 2})", "[2,null,1]"},
            {"local t = json.decode('[1, 2.5, \"x\", true, -2147483648, 3000000000, 1e2]') "
             "return math.type(t[1]), math.type(t[2]), t[3], t[4], math.type(t[5]), t[5], math.type(t[6]), "
             "math.type(t[7])",
             "integer, float, x, true, integer, -2147483648, float, float"},
            {"local t = json.decode('{\"a\": {\"b\": [7]}}') return t.a.b[1]", "7"},
            {"return json.decode(json.encode({1, 2, 3, 2147483647}))[4]", "2147483647"},
            {"return json.decode('[1,')", "error: test:1: Expected value but found T_END at character 4"},
            {"return json.decode('{1:2}')",
             "error: test:1: Expected object key string but found T_NUMBER at character 2"},
            {"return json.encode(print)", "error: test:1: Cannot serialise function: type not supported"},
            {"return json.encode({[{}] = 1})",
             "error: test:1: Cannot serialise table: table key must be a number or string"},
            {"return json.encode(0 / 0)", "error: test:1: Cannot serialise number: must not be NaN or Inf"},
            {"return json.encode()", "error: test:1: bad argument #1 to 'encode' (expected 1 argument)"},
            {"return json.decode('1', 2)",
             "error: test:1: bad argument #1 to 'decode' (expected 1 argument)"},
            {"local t = {} t[3e9] = 1 return json.encode(t)", "{\"3e+09\":1}"},
        });
}

}  // namespace test_luamodules
