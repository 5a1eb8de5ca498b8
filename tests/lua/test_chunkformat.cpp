// The 32-bit precompiled-chunk format: the bytes string.dump writes, compared with the format's
// header and tag tables by a reader of the tests' own, and the reader's refusals of foreign,
// damaged and hostile chunks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "childprocess.h"
#include "cwdfiles.h"
#include "luatest.h"
#include "tempuserdir.h"

namespace test_chunkformat {

using luatest::LuaState;

// The header (bytes 0..24) every chunk starts with.
const unsigned char HEADER[25] = {
    0x1B, 0x4C, 0x75, 0x61,              // escape, "Lua"
    0x53, 0x00,                          // version 5.3, format 0
    0x19, 0x93, 0x0D, 0x0A, 0x1A, 0x0A,  // conversion-check bytes
    4,    4,    4,    4,    4,           // int, size field, instruction, integer, float
    0x78, 0x56, 0x00, 0x00,              // 0x5678
    0x00, 0x40, 0xB9, 0x43,              // 370.5f
};

// One constant as the chunk holds it: its tag, its payload bytes and the tag's offset.
struct Constant {
    int tag;
    std::string payload;
    size_t at;
};

// One function record as read back by the tests; offsets point into the chunk.
struct Function {
    bool nullSource = false;
    size_t codeCountAt = 0;  // offset of the code count
    int codeCount = 0;
    std::vector<Constant> constants;
    int lineInfo = 0, locals = 0, upvalueNames = 0;
    size_t localsAt = 0;  // offset of the first local variable's name
    std::vector<Function> nested;
};

// Reads a chunk by the format's tables alone, independent of the runtime's reader.
class ChunkWalker {
public:
    explicit ChunkWalker(const std::string& chunk) : b(chunk) {}

    Function main()
    {
        pos = 26;
        return function();
    }

private:
    uint8_t byte() { return static_cast<uint8_t>(b.at(pos++)); }
    int32_t i32()
    {
        int32_t v;
        std::memcpy(&v, b.substr(pos, 4).data(), 4);
        pos += 4;
        return v;
    }
    // The string's payload; `null` tells a null string.
    std::string string(bool* null = nullptr)
    {
        uint32_t size = byte();
        if (size == 0xFF) {
            size = static_cast<uint32_t>(i32());
        }
        if (null)
            *null = size == 0;
        if (size == 0)
            return {};
        std::string s = b.substr(pos, size - 1);
        pos += size - 1;
        return s;
    }
    Constant constant()
    {
        Constant c{0, {}, pos};
        c.tag = byte();
        const size_t start = pos;
        switch (c.tag) {
        case 1:
            pos += 1;
            break;
        case 5:
        case 21:
            pos += 4;
            break;
        case 6:
        case 22:
            string();
            break;
        default:
            break;
        }
        c.payload = b.substr(start, pos - start);
        return c;
    }
    Function function()
    {
        Function f;
        string(&f.nullSource);
        pos += 4 + 4 + 3;  // line defined, last line, parameters, vararg, stack size
        f.codeCountAt = pos;
        f.codeCount = i32();
        pos += 4 * static_cast<size_t>(f.codeCount);
        for (int n = i32(); n > 0; n--)
            f.constants.push_back(constant());
        pos += 2 * static_cast<size_t>(i32());  // upvalues
        for (int n = i32(); n > 0; n--)
            f.nested.push_back(function());
        f.lineInfo = i32();
        pos += 4 * static_cast<size_t>(f.lineInfo);
        f.locals = i32();
        f.localsAt = pos;
        for (int n = 0; n < f.locals; n++) {
            string();
            pos += 8;
        }
        f.upvalueNames = i32();
        for (int n = 0; n < f.upvalueNames; n++)
            string();
        return f;
    }

    const std::string& b;
    size_t pos = 0;
};

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int c : list)
        s += static_cast<char>(c);
    return s;
}

// string.dump of the chunk `source`.
std::string dump(LuaState& lua, const std::string& source, bool strip = false)
{
    lua_settop(lua.L, 0);
    EXPECT_EQ(luaL_loadbuffer(lua.L, source.data(), source.size(), "=dumped"), LUA_OK);
    lua_getglobal(lua.L, "string");
    lua_getfield(lua.L, -1, "dump");
    lua_pushvalue(lua.L, 1);
    lua_pushboolean(lua.L, strip);
    EXPECT_EQ(lua_pcall(lua.L, 2, 1, 0), LUA_OK);
    size_t length = 0;
    const char* text = lua_tolstring(lua.L, -1, &length);
    std::string chunk(text, length);
    lua_settop(lua.L, 0);
    return chunk;
}

void overwrite(std::string& chunk, size_t at, const std::string& with)
{
    chunk.replace(at, with.size(), with);
}

TEST(ChunkFormat, HeaderAndConstantTagsFollowTheFormatTables)
{
    LuaState lua;
    const std::string chunk = dump(lua, "return 1.5, 2, 'x'");
    ASSERT_GT(chunk.size(), 26u);
    EXPECT_EQ(chunk.substr(0, 25), std::string(reinterpret_cast<const char*>(HEADER), 25));
    EXPECT_EQ(chunk[25], 1) << "the main function's one upvalue, _ENV";

    const Function f = ChunkWalker(chunk).main();
    ASSERT_EQ(f.constants.size(), 3u);
    EXPECT_EQ(f.constants[0].tag, 5);
    EXPECT_EQ(f.constants[0].payload, bytes({0x00, 0x00, 0xC0, 0x3F})) << "1.5 as a single float";
    EXPECT_EQ(f.constants[1].tag, 21);
    EXPECT_EQ(f.constants[1].payload, bytes({2, 0, 0, 0}));
    EXPECT_EQ(f.constants[2].tag, 6);
    EXPECT_EQ(f.constants[2].payload, bytes({2, 'x'}));

    // The chunk loads back to the same function.
    EXPECT_EQ(lua.run(chunk, "=chunk"), "");
    ASSERT_EQ(lua_gettop(lua.L), 3);
    EXPECT_TRUE(lua_isinteger(lua.L, 2));
    EXPECT_FALSE(lua_isinteger(lua.L, 1));
    EXPECT_EQ(lua_tonumber(lua.L, 1), 1.5f);
    EXPECT_EQ(lua_tointeger(lua.L, 2), 2);
    EXPECT_STREQ(lua_tostring(lua.L, 3), "x");
}

TEST(ChunkFormat, ConstantsOfEveryKindAndStringSize)
{
    const std::string s253(253, 'a'), s254(254, 'b'), s40(40, 'c'), s41(41, 'd');
    struct Case {
        const char* what;
        std::string source;
        int tag;
        std::string payload;
    };
    const Case cases[] = {
        {"nil", "local t = {} return t[nil]", 0, ""},
        {"true", "local t = {} return t[true]", 1, bytes({1})},
        {"negative integer", "return -100000", 21, bytes({0x60, 0x79, 0xFE, 0xFF})},
        {"float", "return 0.25", 5, bytes({0, 0, 0x80, 0x3E})},
        {"40 bytes: short", "return '" + s40 + "'", 6, bytes({41}) + s40},
        {"41 bytes: long", "return '" + s41 + "'", 22, bytes({42}) + s41},
        {"253 bytes: one size byte", "return '" + s253 + "'", 22, bytes({254}) + s253},
        {"254 bytes: 0xFF and a u32", "return '" + s254 + "'", 22, bytes({0xFF, 255, 0, 0, 0}) + s254},
    };
    LuaState lua;
    for (const Case& c : cases) {
        const Function f = ChunkWalker(dump(lua, c.source)).main();
        ASSERT_FALSE(f.constants.empty()) << c.what;
        const Constant& k = f.constants.back();
        EXPECT_EQ(k.tag, c.tag) << c.what;
        EXPECT_EQ(k.payload, c.payload) << c.what;
    }
}

TEST(ChunkFormat, StrippedChunkHasNullSourcesAndNoDebugInformation)
{
    LuaState lua;
    const std::string source
        = "local a = 1\nlocal function f(x) local y = x + a return function() return y end end\nreturn f";
    const Function full = ChunkWalker(dump(lua, source)).main();
    EXPECT_FALSE(full.nullSource);
    EXPECT_GT(full.lineInfo, 0);
    EXPECT_GT(full.locals, 0);
    EXPECT_EQ(full.upvalueNames, 1);

    const Function stripped = ChunkWalker(dump(lua, source, true)).main();
    std::vector<const Function*> all{&stripped};
    for (size_t i = 0; i < all.size(); i++) {
        for (const Function& n : all[i]->nested)
            all.push_back(&n);
    }
    EXPECT_EQ(all.size(), 3u);
    for (const Function* f : all) {
        EXPECT_TRUE(f->nullSource);
        EXPECT_EQ(f->lineInfo, 0);
        EXPECT_EQ(f->locals, 0);
        EXPECT_EQ(f->upvalueNames, 0);
    }
    EXPECT_EQ(lua.eval(dump(lua, "return 6 * 7", true)), "42") << "a stripped chunk loads";
}

TEST(ChunkFormat, UpvalueCountOfTheDumpedFunction)
{
    LuaState lua;
    ASSERT_EQ(lua.run("local a, b = 1, 2\nreturn string.dump(function() return a + b end)"), "");
    size_t length = 0;
    const char* chunk = lua_tolstring(lua.L, 1, &length);
    ASSERT_GT(length, 25u);
    EXPECT_EQ(chunk[25], 2);
}

// The reader refuses what is not one of its chunks, and damaged or hostile ones, with an error
// and without reading past the input; the state stays usable.
TEST(ChunkFormat, DamagedAndForeignChunksAreRefused)
{
    LuaState lua;
    const std::string good = dump(lua, "local s = 'abc' return s .. 'def'");
    const Function f = ChunkWalker(good).main();
    ASSERT_EQ(f.constants.size(), 2u);
    const size_t stringAt = f.constants[0].at + 1;  // the size byte of 'abc'

    std::string sizeField = good, swapped = good, cut = good.substr(0, f.codeCountAt + 4 + 6);
    std::string negative = good, oversized = good, nullString = good, hugeString = good;
    std::string nullLocal = good;
    sizeField[13] = 8;
    overwrite(swapped, 17, bytes({0, 0, 0x56, 0x78}));
    overwrite(negative, f.codeCountAt, bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    overwrite(oversized, f.codeCountAt, bytes({0xFF, 0xFF, 0xFF, 0x7F}));
    nullString[stringAt] = 0;
    overwrite(hugeString, stringAt, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(f.locals, 1);
    nullLocal.replace(f.localsAt, 2, bytes({0}));  // "s" as a null string
    struct Case {
        const char* what;
        std::string chunk;
        const char* error;
    };
    const Case cases[] = {
        {"size field of 8", sizeField, "bad: int size mismatch in precompiled chunk"},
        {"byte-swapped check integer", swapped, "bad: endianness mismatch in precompiled chunk"},
        {"cut in the code", cut, "bad: truncated precompiled chunk"},
        {"negative count", negative, "bad: malformed precompiled chunk"},
        {"count past the input", oversized, "bad: truncated precompiled chunk"},
        {"null string constant", nullString, "bad: malformed precompiled chunk"},
        {"null local variable name", nullLocal, "bad: malformed precompiled chunk"},
        {"string length past the input", hugeString, "bad: truncated precompiled chunk"},
        {"header only", good.substr(0, 12), "bad: truncated precompiled chunk"},
        {"wrong version", good.substr(0, 4) + "\x52" + good.substr(5),
         "bad: version mismatch in precompiled chunk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lua.run(c.chunk, "=bad"), c.error) << c.what;
    EXPECT_EQ(lua.eval(good), "abcdef") << "the state still works";
}

// An instruction that would take the interpreter outside the function (a constant, register,
// jump target or companion instruction that is not there) is refused on loading, never run.
TEST(ChunkFormat, InstructionsReachingOutsideTheirFunctionAreRefused)
{
    LuaState lua;
    // Opcode in bits 0-5, A in 6-13, C in 14-22, B in 23-31; Bx and sBx (offset 131071) from 14.
    const auto abx = [](uint32_t op, uint32_t a, uint32_t bx) { return op | a << 6 | bx << 14; };
    const auto abc
        = [](uint32_t op, uint32_t a, uint32_t b, uint32_t c) { return op | a << 6 | c << 14 | b << 23; };
    const auto jump = [](uint32_t op, uint32_t a, int32_t offset) {
        return op | a << 6 | uint32_t(offset + 131071) << 14;
    };
    struct Case {
        const char* what;
        const char* source;
        uint32_t first;  // the main function's first instruction, replaced
    };
    const Case cases[] = {
        {"a constant past the function's", "return 'abc'", abx(1, 0, 5000)},    // LOADK
        {"a register past the frame", "local a = 1 return a", abx(1, 250, 0)},  // LOADK
        {"a jump past the code", "return 1", jump(30, 0, 100000)},              // JMP
        {"a jump before the code", "return 1", jump(30, 0, -2)},                // JMP
        {"a compare without its jump", "return 1", abc(31, 0, 0, 0)},           // EQ
        {"an upvalue past the function's", "return x", abc(6, 0, 40, 0x100)},   // GETTABUP
        {"a nested function past the list", "return 1", abx(44, 0, 3)},         // CLOSURE
        {"a constant of an extra argument", "return 1", abx(2, 0, 0)},          // LOADKX
        {"an opcode past the last", "return 1", abc(60, 0, 0, 0)},
        {"a concatenation of one value", "local s = 'x' return s .. s", abc(29, 0, 0, 0)},  // CONCAT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string chunk = dump(lua, c.source, true);
        const Function f = ChunkWalker(chunk).main();
        std::string word(4, '\0');
        for (int i = 0; i < 4; i++)
            word[size_t(i)] = static_cast<char>(c.first >> (8 * i));
        overwrite(chunk, f.codeCountAt + 4, word);
        EXPECT_EQ(lua.run(chunk, "=bad"), "bad: malformed precompiled chunk");
    }
    EXPECT_EQ(lua.eval("return 6 * 7"), "42") << "the state still works";
}

// Instruction fields: opcode in bits 0-5, A in 6-13.
enum Opcode : uint32_t {
    OP_VARARG = 45,
    OP_MOVE = 0,
    OP_LOADK = 1,
    OP_NEWTABLE = 11,
    OP_SELF = 12,
    OP_JMP = 30,
    OP_FORPREP = 40
};

uint32_t opcode(uint32_t i)
{
    return i & 0x3F;
}

uint32_t argA(uint32_t i)
{
    return (i >> 6) & 0xFF;
}

uint32_t moveInstruction(uint32_t to, uint32_t from)
{
    return OP_MOVE | to << 6 | from << 23;
}

using CodeEdit = void (*)(std::vector<uint32_t>& code, const Function& f);

// string.dump of `source` with the main function's code changed by `edit`.
std::string forged(LuaState& lua, const char* source, CodeEdit edit)
{
    std::string chunk = dump(lua, source);
    const Function f = ChunkWalker(chunk).main();
    std::vector<uint32_t> code(size_t(f.codeCount));
    std::memcpy(code.data(), chunk.data() + f.codeCountAt + 4, code.size() * 4);
    edit(code, f);
    std::memcpy(&chunk[f.codeCountAt + 4], code.data(), code.size() * 4);
    return chunk;
}

// Operands no load-time check can vouch for (what a register holds when the instruction runs)
// are looked at when it runs: forged code gets a value of the right type or an error, and the
// program goes on.
TEST(ChunkFormat, ForgedCodeNeverTakesAValueForAnotherType)
{
    struct Case {
        const char* what;
        const char* source;
        CodeEdit edit;
        const char* result;  // through LuaState::eval
    };
    const Case cases[] = {
        // The loop is reached by a jump instead of its preparation, its index holding the table.
        {"a float loop over a table",
         "local t = {} for i = 0.5, 3e38, 1e30 do collectgarbage() return 'ran' end return 'ran'",
         [](std::vector<uint32_t>& code, const Function&) {
             for (size_t k = 0; k < code.size(); k++) {
                 if (opcode(code[k]) != OP_FORPREP)
                     continue;
                 for (size_t j = k; j-- > 0;) {
                     if (opcode(code[j]) == OP_LOADK && argA(code[j]) == argA(code[k])) {
                         code[j] = moveInstruction(argA(code[k]), 0);
                         break;
                     }
                 }
                 code[k] = OP_JMP | (code[k] & ~0x3FFFu);  // A 0, same offset
             }
         },
         "ran"},
        {"a list filled into a number", "local n = 7 local t = {n} return t",
         [](std::vector<uint32_t>& code, const Function&) {
             for (uint32_t& i : code)
                 if (opcode(i) == OP_NEWTABLE)
                     i = moveInstruction(argA(i), 0);
         },
         "error: dumped:1: attempt to index a number value (local 'n')"},
        {"a method named by a number", "local o = {[5] = function() return 'five' end} return o:len()",
         [](std::vector<uint32_t>& code, const Function& f) {
             uint32_t five = 0;
             while (f.constants.at(five).tag != 21 || f.constants.at(five).payload != bytes({5, 0, 0, 0}))
                 five++;
             for (uint32_t& i : code)
                 if (opcode(i) == OP_SELF)
                     i = (i & ~(0x1FFu << 14)) | (0x100 | five) << 14;  // C: constant `five`
         },
         "five"},
    };
    LuaState lua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lua.eval(forged(lua, c.source, c.edit)), c.result);
        EXPECT_EQ(lua.eval("collectgarbage() return 6 * 7"), "42") << "the state still works";
    }
}

// An open count takes the values from its register up to where the instruction before it left
// the top; forged code that leaves the top below the register raises instead of counting back.
TEST(ChunkFormat, AnOpenCountWithTheTopBelowItsRegisterRaises)
{
    // The varargs go to register 0 instead of above the register that takes them.
    const CodeEdit varargsLow = [](std::vector<uint32_t>& code, const Function&) {
        for (uint32_t& i : code)
            if (opcode(i) == OP_VARARG)
                i &= ~(0xFFu << 6);
    };
    const char* const sources[] = {
        "local a, b, c, d = 1, 2, 3, 4 return (function() collectgarbage() return 'x' end)(...)",
        "local a, b, c, d = 1, 2, 3, 4 local f = function() collectgarbage() end f(...) return 'x'",
        "local a, b, c, d = 1, 2, 3, 4 local t = {...} return #t",
        "local a, b, c, d = 1, 2, 3, 4 return a, ...",
    };
    LuaState lua;
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(lua.eval(forged(lua, source, varargsLow)),
                  "error: dumped:1: open count below its register");
        EXPECT_EQ(lua.eval("collectgarbage() return 6 * 7"), "42") << "the state still works";
    }
}

// Everything the compiler writes passes the instruction checks: a program using every kind of
// instruction gives the same results from its chunk as from its source.
TEST(ChunkFormat, CompiledCodeOfEveryKindPassesTheChecks)
{
    LuaState lua;
    const std::string program = R"(
local t = {}
for i = 1, 120 do t[i] = i end
local list = {1, 2, 3, table.unpack(t)}
local s = 0
for _, v in ipairs(t) do s = s + v end
local function va(...) local a, b = ... return select('#', ...), a, b, ... end
local o = {n = 2}
function o:m(x) return self.n * x end
local up = 0
local function inc() up = up + 1 return up end
inc() inc()
local x = (s > 10) and 1 or 2
local y = not (s == 3)
local z = {-s, #t, ~s, s // 3, s % 7, s ^ 2, s & 3, s | 4, s ~ 5, s << 1, s >> 1, s / 2, s * 3, s - 1}
while up < 5 do up = up + 1 end
repeat up = up - 1 until up <= 0
for i = 10, 1, -3 do up = up + i end
local function tail(n) if n == 0 then return 'done' end return tail(n - 1) end
local k = 'a' .. 'b' .. tostring(s) .. (y and 'y' or 'n')
local big = {x = 1, y = 2, [3] = 3, 'one', 'two'}
local r = {}
for w in string.gmatch('a b c', '%a') do r[#r + 1] = w end
goto skip
r = nil
::skip::
return s, #list, table.concat({va(1, 2, 3)}, '/'), o:m(3), k, x, y, tail(5), table.concat(z, '/'),
  up, big.x + big[3], #big, table.concat(r), G_UNSET, 2^53, 0.1
)";
    const std::string fromSource = lua.eval(program);
    ASSERT_EQ(fromSource.find("error"), std::string::npos) << fromSource;
    EXPECT_EQ(lua.eval(dump(lua, program)), fromSource);
    EXPECT_EQ(lua.eval(dump(lua, program, true)), fromSource);
}

// Every prefix of a chunk is refused as truncated, never read past.
TEST(ChunkFormat, EveryPrefixOfAChunkIsTruncated)
{
    LuaState lua;
    const std::string good = dump(lua,
                                  "local t = {1.5, 'x', 2}\nreturn function(a) return t[a] .. 'long string "
                                  "beyond forty bytes ......' end");
    for (size_t n = 1; n < good.size(); n++) {
        const std::string error = lua.run(good.substr(0, n), "=cut");
        EXPECT_TRUE(error == "cut: truncated precompiled chunk" || error == "cut: not a precompiled chunk")
            << "prefix of " << n << " bytes: " << error;
    }
}

// Any one damaged byte after the header either loads or is refused; the half-read functions of a
// refused chunk go to the collector without harm.
TEST(ChunkFormat, EveryDamagedByteLoadsOrIsRefused)
{
    LuaState lua;
    const std::string good
        = dump(lua,
               "local t = {1.5, 'x', 2, true}\nlocal u = 'long string beyond forty bytes ......'\n"
               "return function(a) return t[a] .. u end");
    const char* prefix = "damaged: ";
    for (size_t at = 25; at < good.size(); at++) {
        for (int value : {0x00, 0x7F, 0xFF, (static_cast<uint8_t>(good[at]) + 1) & 0xFF}) {
            std::string chunk = good;
            chunk[at] = static_cast<char>(value);
            lua_settop(lua.L, 0);
            if (luaL_loadbuffer(lua.L, chunk.data(), chunk.size(), "=damaged") != LUA_OK) {
                const std::string error = lua_tostring(lua.L, -1);
                EXPECT_EQ(error.compare(0, std::strlen(prefix), prefix), 0) << "byte " << at << ": " << error;
            }
            lua_settop(lua.L, 0);
            lua_gc(lua.L, LUA_GCCOLLECT, 0);
        }
    }
    EXPECT_EQ(lua.eval("return 6 * 7"), "42") << "the state still works";
}

TEST(ChunkFormat, UnknownConstantTagIsNilWithoutPayload)
{
    LuaState lua;
    std::string chunk = dump(lua, "local t = {[1] = 'one'} return t[nil], 'after'");
    const Function f = ChunkWalker(chunk).main();
    ASSERT_EQ(f.constants.size(), 4u);
    ASSERT_EQ(f.constants[2].tag, 0) << "1, 'one', nil, 'after'";
    chunk[f.constants[2].at] = 9;
    EXPECT_EQ(lua.eval(chunk), "nil, after");
}

// Debian's stock 64-bit compiler writes chunks this runtime refuses at its size check.
TEST(ChunkFormat, StockCompilerChunkIsRefused)
{
    TempUserDir dir;
    ASSERT_TRUE(cwdfiles::writeFile("app.lua", "return 1\n"));
    ChildProcess luac;
    ASSERT_TRUE(luac.start("luac5.3", {"-o", "app.luac", "app.lua"}))
        << "luac5.3 (Debian package lua5.3, ./deps.sh)";
    ASSERT_TRUE(luac.waitForFinished());
    ASSERT_EQ(luac.exitCode(), 0) << luac.output();
    const std::string stock = cwdfiles::readFile("app.luac");
    ASSERT_GT(stock.size(), 13u);
    EXPECT_EQ(stock[13], 8) << "a 64-bit size field";

    LuaState lua;
    EXPECT_EQ(lua.run(stock, "=app.luac"), "app.luac: int size mismatch in precompiled chunk");
    EXPECT_EQ(luaL_loadfilex(lua.L, "app.luac", "c"), LUA_ERRSYNTAX);
    EXPECT_STREQ(lua_tostring(lua.L, -1), "app.luac: int size mismatch in precompiled chunk");
}

// Mode "c" of the file loader takes text and chunks alike; "t" and "b" keep their checks.
TEST(ChunkFormat, FileLoaderModes)
{
    TempUserDir dir;
    LuaState lua;
    ASSERT_TRUE(cwdfiles::writeFile("text.lua", "return 'text'"));
    ASSERT_TRUE(cwdfiles::writeFile("binary.lc", dump(lua, "return 'binary'")));
    struct Case {
        const char* file;
        const char* mode;
        const char* result;  // the chunk's result, or the load error
    };
    const Case cases[] = {
        {"text.lua", "c", "text"},
        {"binary.lc", "c", "binary"},
        {"text.lua", nullptr, "text"},
        {"binary.lc", nullptr, "binary"},
        {"text.lua", "t", "text"},
        {"binary.lc", "b", "binary"},
        {"binary.lc", "t", "attempt to load a binary chunk (mode is 't')"},
        {"text.lua", "b", "attempt to load a text chunk (mode is 'b')"},
        {"text.lua", "x", "attempt to load a text chunk (mode is 'x')"},
    };
    for (const Case& c : cases) {
        lua_settop(lua.L, 0);
        if (luaL_loadfilex(lua.L, c.file, c.mode) == LUA_OK)
            lua_call(lua.L, 0, 1);
        EXPECT_STREQ(lua_tostring(lua.L, -1), c.result) << c.file << " mode " << (c.mode ? c.mode : "null");
    }
    lua_settop(lua.L, 0);
    // Only the file loader knows "c": load() checks it as any other mode.
    EXPECT_EQ(lua.eval("return load('return 1', 'x', 'c')"),
              "nil, attempt to load a text chunk (mode is 'c')");
}

}  // namespace test_chunkformat
