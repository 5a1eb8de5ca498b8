/*
 * Checks the writing half of Json: the streaming calls, the indented Serialize, the shared file
 * callbacks, round trips through Parse, and the btea block cipher. Many tests describe a document
 * as a list of Steps and run it into a MemorySink, which records the write calls and can fail a
 * chosen one, so chunk sizes, call order and error codes are tested along with the bytes. Code 4
 * stands for refused output and 2 for a failed read or write, and both must stick until the next
 * openFile. The stream tests use real files in a TempUserDir and watch wopened and ropened, the
 * flags of the one shared handle.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filesizelimit.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "tempuserdir.h"

namespace test_json_writer {

namespace {

// ---- a write callback that collects the bytes in memory ---------------------------

struct Call {
    bool open;
    bool close;
    int length;
};

struct MemorySink {
    std::string bytes;
    std::vector<Call> calls;
    // Counted from 0, with the opening call as 0. The default matches no index, so nothing fails.
    int failAtCall = -1;  // index of the call that fails
    // Set by a closing call that succeeds. If the closing call is the one told to fail, this stays
    // false.
    bool closed = false;
};

// Write callback for openFile and Serialize. The call is recorded before it may fail, so a failed
// call counts in `calls` while its bytes are left out. It returns -1 on failure, 0 for a close and
// 1 otherwise.
int memoryWrite(Buffer128* chunk, bool open, bool close, const void* context)
{
    auto* sink = static_cast<MemorySink*>(const_cast<void*>(context));
    int index = static_cast<int>(sink->calls.size());
    sink->calls.push_back({open, close, chunk->length});
    if (index == sink->failAtCall)
        return -1;
    sink->bytes.append(reinterpret_cast<const char*>(chunk->data), chunk->length);
    if (close)
        sink->closed = true;
    return close ? 0 : 1;
}

using Step = std::function<JsonError(Json&)>;

// Each step returns the code of its call, so a test can tell which call of a list was refused.
Step openObject = [](Json& j) { return j.openObject(); };
Step openArray = [](Json& j) { return j.openArray(); };
Step closeObject = [](Json& j) { return j.closeObject(); };
Step closeArray = [](Json& j) { return j.closeArray(); };
Step closeVar = [](Json& j) { return j.closeObjectVar(); };
Step endFile = [](Json& j) { return j.closeFile(); };
Step var(const char* name)
{
    // Keeps the pointer, not the characters, so the name must outlive the step. The callers pass
    // string literals.
    return [name](Json& j) { return j.openObjectVar(name); };
}
Step integer(int n)
{
    return [n](Json& j) { return j.addInt(n); };
}
Step text(std::string s)
{
    // Captures its own copy of the string, so a temporary may be passed, unlike in var().
    return [s](Json& j) { return j.addString(s.c_str()); };
}

// Repeats the whole list in order: two times {a, b} is a, b, a, b. Nested documents are built from
// one repeat that opens and another that closes.
std::vector<Step> repeat(int times, const std::vector<Step>& steps)
{
    std::vector<Step> out;
    for (int i = 0; i < times; i++)
        out.insert(out.end(), steps.begin(), steps.end());
    return out;
}

std::string repeatText(int times, const std::string& piece)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += piece;
    return out;
}

// Taking the left list by value gives a copy to extend, so a chain of + leaves its operands
// unchanged.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a document wrote: its bytes, its write calls (open, close, length) and every call's code.
struct Written {
    std::string bytes;
    std::vector<std::string> calls;
    // Holds openFile's code first, then those of `before`, those `middle` adds, and five for the
    // tail. Two variants compare equal only if their middles add the same number of codes.
    std::vector<JsonError> codes;
};

// Writes `before`, then `middle`, then one more member and the document's end, through a sink
// whose call `failAt` fails.
Written writeAround(const std::vector<Step>& before, const std::function<void(Json&, Written&)>& middle,
                    int failAt)
{
    // Carries on after a refusal or a failed write instead of stopping, so the later codes show
    // whether the error sticks.
    MemorySink sink;
    sink.failAtCall = failAt;
    Json json;
    Written r;
    r.codes.push_back(json.openFile(memoryWrite, &sink));
    for (const Step& step : before)
        r.codes.push_back(step(json));
    middle(json, r);
    // The extra member shows whether `middle` left the writer in the right state, for instance
    // whether a comma is due. Where `before` leaves an array open these calls are refused, and the
    // codes are compared just the same.
    for (const Step& step : {var("z"), integer(2), closeVar, closeObject, endFile})
        r.codes.push_back(step(json));
    r.bytes = sink.bytes;
    // A bool prints as 0 or 1, so a closing call that carries 17 bytes becomes "0117".
    for (const Call& call : sink.calls)
        r.calls.push_back(std::to_string(call.open) + std::to_string(call.close)
                          + std::to_string(call.length));
    return r;
}

}  // namespace

// ---- streaming writer ---------------------------------------------------------------

TEST(JsonWriter, WritesTheCompactSeventeenByteObject)
{
    MemorySink sink;
    Json json;
    ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
    const std::vector<Step> steps = {openObject, var("a"),   integer(1), closeVar, var("b"),    openArray,
                                     integer(1), integer(2), closeArray, closeVar, closeObject, endFile};
    for (const Step& step : steps)
        ASSERT_EQ(0, step(json));
    EXPECT_EQ("{\"a\":1,\"b\":[1,2]}", sink.bytes);
    EXPECT_EQ(17u, sink.bytes.size());
    // one open call, one close call that carries the bytes
    ASSERT_EQ(2u, sink.calls.size());
    // The opening call carries no bytes. A document shorter than a chunk stays in the buffer until
    // the closing call brings it out.
    EXPECT_TRUE(sink.calls[0].open);
    EXPECT_EQ(0, sink.calls[0].length);
    EXPECT_TRUE(sink.calls[1].close);
    EXPECT_EQ(17, sink.calls[1].length);
}

TEST(JsonWriter, WritesEveryKindOfItem)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string bytes;
    };
    // The last case shows that closing gives depth back. The outer array and 63 more reach 64 and
    // return to 1; then 31 object and array pairs make 63, and the empty array inside makes 64
    // again. The limit therefore applies to what is open, not to what has been opened.
    const Case cases[] = {
        {"integer root", {integer(-7)}, "-7"},
        {"string root", {text("x")}, "\"x\""},
        {"extreme integers",
         {openArray, integer(INT_MIN), integer(INT_MAX), integer(0), integer(-1), closeArray},
         "[-2147483648,2147483647,0,-1]"},
        {"empty containers",
         {openArray, openArray, closeArray, openObject, closeObject, closeArray},
         "[[],{}]"},
        {"objects in an array",
         {openArray, openObject, var("a"), text("b"), closeVar, var("c"), openObject, closeObject, closeVar,
          closeObject, openObject, closeObject, closeArray},
         "[{\"a\":\"b\",\"c\":{}},{}]"},
        {"64 nested arrays", repeat(64, {openArray}) + repeat(64, {closeArray}),
         std::string(64, '[') + std::string(64, ']')},
        {"64 deep again after closing, through members",
         std::vector<Step>{openArray} + repeat(63, {openArray}) + repeat(63, {closeArray})
             + repeat(31, {openObject, var("k"), openArray}) + std::vector<Step>{openArray, closeArray}
             + repeat(31, {closeArray, closeVar, closeObject}) + std::vector<Step>{closeArray},
         "[" + std::string(63, '[') + std::string(63, ']') + "," + repeatText(31, "{\"k\":[") + "[]"
             + repeatText(31, "]}") + "]"},
    };
    // Each case gets a new sink and writer, because state left from one document would change the
    // commas and the depth of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        Json json;
        ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
        for (const Step& step : c.steps)
            ASSERT_EQ(0, step(json));
        ASSERT_EQ(0, json.closeFile());
        EXPECT_EQ(c.bytes, sink.bytes);
    }
}

TEST(JsonWriter, RefusesMalformedOutputWithFourAndStaysRefused)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;  // the last one is refused
        std::string bytes;        // what the file holds after the refusal
    };
    // The expected bytes are what was accepted before the refusal, with nothing of the refused
    // item, not even its comma. In the nesting case 32 objects and 32 arrays fill the 64 levels,
    // and the next object is the 65th.
    const Case cases[] = {
        {"second root", {integer(1), integer(2)}, "1"},
        {"value directly in an object", {openObject, integer(1)}, "{"},
        {"second value of a member", {openObject, var("a"), integer(1), integer(2)}, "{\"a\":1"},
        {"member name at the top", {var("a")}, ""},
        {"member name in an array", {openArray, var("a")}, "["},
        {"member name in a member", {openObject, var("a"), var("b")}, "{\"a\":"},
        {"member closed without a value", {openObject, var("a"), closeVar}, "{\"a\":"},
        {"closeObject on an array", {openArray, closeObject}, "["},
        {"closeArray on an object", {openObject, closeArray}, "{"},
        {"closeObject with a member open", {openObject, var("a"), integer(1), closeObject}, "{\"a\":1"},
        {"closeObjectVar at the top", {closeVar}, ""},
        {"closeArray at the top", {closeArray}, ""},
        {"65 nested containers",
         repeat(32, {openObject, var("k"), openArray}) + std::vector<Step>{openObject},
         repeatText(32, "{\"k\":[")},
        {"unclosed object at closeFile", {openObject, var("a"), integer(1), closeVar, endFile}, "{\"a\":1"},
        {"nothing written at closeFile", {endFile}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        Json json;
        ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
        // Writing the bound as i + 1 runs all steps but the last without subtracting from an
        // unsigned size.
        for (size_t i = 0; i + 1 < c.steps.size(); i++)
            ASSERT_EQ(0, c.steps[i](json));
        EXPECT_EQ(4, c.steps.back()(json));
        EXPECT_EQ(4, json.error);
        // The refusal itself makes the closing call, which also brings out the bytes still in the
        // buffer. That is why "{" is in the sink although no chunk was full.
        EXPECT_TRUE(sink.closed) << "a refusal closes the file";
        EXPECT_EQ(c.bytes, sink.bytes);
        // sticky: nothing more is written, every call gives 4
        size_t calls = sink.calls.size();
        // closeFile is among the calls tried here: after a refusal it must report 4 again without
        // closing the sink a second time.
        EXPECT_EQ(4, json.openArray());
        EXPECT_EQ(4, json.addInt(1));
        EXPECT_EQ(4, json.addString("x"));
        EXPECT_EQ(4, json.closeFile());
        EXPECT_EQ(calls, sink.calls.size());
    }
}

TEST(JsonWriter, EscapesAndBoundsStrings)
{
    const std::string ascii200(200, 'a');
    std::string utf8;
    for (int i = 0; i < 100; i++)
        utf8 += "\xc3\xa9";  // 200 bytes of two-byte characters
    std::string euro;
    for (int i = 0; i < 50; i++)
        euro += "\xe2\x82\xac";  // 150 bytes of three-byte characters
    struct Case {
        const char* name;
        std::string in;
        std::string out;  // between the quotes
    };
    // The limit of 127 counts input bytes, not written ones: 127 quotes are kept and come out as
    // 254 bytes. A cut does not split a character: 63 two-byte characters make 126 bytes, the 64th
    // would end at 128, so it is dropped whole. With three bytes each, 42 characters also end at
    // 126.
    const Case cases[] = {
        {"tab and double quote", "a\tb\"c", "a\\tb\\\"c"},
        {"the five escapes", "\t\n\r\"\\", "\\t\\n\\r\\\"\\\\"},
        {"slash and UTF-8 as they are", "a/b \xc3\xa9\xe2\x82\xac", "a/b \xc3\xa9\xe2\x82\xac"},
        {"other control bytes become ?", "\x01x\x1f\x7f", "?x?\x7f"},
        {"cut to 127 bytes", ascii200, ascii200.substr(0, 127)},
        {"cut before a two-byte character", utf8, utf8.substr(0, 126)},
        {"cut before a three-byte character", euro, euro.substr(0, 126)},
        {"127 escaped bytes stay", std::string(127, '"'), repeatText(127, "\\\"")},
        {"126 plain bytes", std::string(126, 'b'), std::string(126, 'b')},
        {"127 plain bytes", std::string(127, 'b'), std::string(127, 'b')},
        {"128 plain bytes cut", std::string(128, 'b'), std::string(127, 'b')},
        {"a two-byte character ending at 127", std::string(125, 'b') + "\xc3\xa9",
         std::string(125, 'b') + "\xc3\xa9"},
        {"an escape after 120 plain bytes", std::string(120, 'b') + "\"", std::string(120, 'b') + "\\\""},
        {"empty", "", ""},
        {"a backslash after eight plain bytes", "abcdefghij\\k", "abcdefghij\\\\k"},
        {"a quote after eight plain bytes", "abcdefgh\"", "abcdefgh\\\""},
        {"a control byte after plain bytes", "abcdefghijklm\x02", "abcdefghijklm?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        Json json;
        ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
        ASSERT_EQ(0, json.openObject());
        ASSERT_EQ(0, json.openObjectVar(c.in.c_str()));
        ASSERT_EQ(0, json.addString(c.in.c_str()));
        ASSERT_EQ(0, json.closeObjectVar());
        ASSERT_EQ(0, json.closeObject());
        ASSERT_EQ(0, json.closeFile());
        // The string was used as name and as text, so both have to follow the same escaping and
        // cutting rules.
        EXPECT_EQ("{\"" + c.out + "\":\"" + c.out + "\"}", sink.bytes);
        // The same string starting at every place in the chunk.
        for (int pad = 0; pad <= JSON_MAX_STRING; pad++) {
            // Before the text stand a bracket, the padding in quotes, a comma and a quote, so its
            // first byte is byte pad + 5 of the document. Raising pad moves an escape or a cut
            // across the chunk's end.
            MemorySink padded;
            Json j;
            ASSERT_EQ(0, j.openFile(memoryWrite, &padded));
            ASSERT_EQ(0, j.openArray());
            ASSERT_EQ(0, j.addString(std::string(static_cast<size_t>(pad), 'p').c_str()));
            ASSERT_EQ(0, j.addString(c.in.c_str()));
            ASSERT_EQ(0, j.closeArray());
            ASSERT_EQ(0, j.closeFile());
            ASSERT_EQ("[\"" + std::string(static_cast<size_t>(pad), 'p') + "\",\"" + c.out + "\"]",
                      padded.bytes)
                << pad;
            // Leaves out the opening and the closing call. Those between must be full, so an
            // escape that does not fit has to be split over two chunks rather than sent on early.
            for (size_t k = 1; k + 1 < padded.calls.size(); k++)
                ASSERT_EQ(128, padded.calls[k].length) << pad;
        }
    }
}

// Strings that end on the last byte before a page that cannot be read: the
// writer looks at several bytes at once, never past the terminator's page.
TEST(JsonWriter, StringsEndingBeforeAnUnreadablePageAreWrittenWhole)
{
    // Asked from the system because page sizes differ between machines.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, pages);
    // With the second page closed to reads, one byte too far stops the process with a fault. A
    // stray read cannot pass unnoticed.
    ASSERT_EQ(0, mprotect(pages + page, page, PROT_NONE));
    // Twenty-one lengths move the start over as many neighbouring addresses, so reads of 8 or 16
    // bytes are tried from each alignment.
    for (size_t length = 0; length <= 20; length++) {
        // Puts the terminator on the last readable byte, pages + page - 1. For length 0 the text
        // starts on the terminator itself.
        char* text = pages + page - 1 - length;
        std::memset(text, 'k', length);
        text[length] = 0;
        MemorySink sink;
        Json json;
        ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
        ASSERT_EQ(0, json.openObject());
        ASSERT_EQ(0, json.openObjectVar(text));
        ASSERT_EQ(0, json.addString(text));
        ASSERT_EQ(0, json.closeObjectVar());
        ASSERT_EQ(0, json.closeObject());
        ASSERT_EQ(0, json.closeFile());
        const std::string quoted = "\"" + std::string(length, 'k') + "\"";
        EXPECT_EQ("{" + quoted + ":" + quoted + "}", sink.bytes) << length;
    }
    munmap(pages, 2 * page);
}

TEST(JsonWriter, ChunkBoundaryIsInvisible)
{
    // [ + quoted strings of 100, 100 and 96 bytes + two commas + ] = 300 bytes
    MemorySink sink;
    Json json;
    ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
    ASSERT_EQ(0, json.openArray());
    // None of the three strings ends on a chunk's edge, so the chunks have to break inside text.
    ASSERT_EQ(0, json.addString(std::string(98, 'a').c_str()));
    ASSERT_EQ(0, json.addString(std::string(98, 'b').c_str()));
    ASSERT_EQ(0, json.addString(std::string(94, 'c').c_str()));
    ASSERT_EQ(0, json.closeArray());
    ASSERT_EQ(0, json.closeFile());
    EXPECT_EQ("[\"" + std::string(98, 'a') + "\",\"" + std::string(98, 'b') + "\",\"" + std::string(94, 'c')
                  + "\"]",
              sink.bytes);
    ASSERT_EQ(300u, sink.bytes.size());
    // 300 bytes are 128 + 128 + 44: an opening call, two full chunks, and a closing call that
    // carries the rest.
    ASSERT_EQ(4u, sink.calls.size());
    EXPECT_TRUE(sink.calls[0].open);
    EXPECT_EQ(0, sink.calls[0].length);
    EXPECT_EQ(128, sink.calls[1].length);
    EXPECT_FALSE(sink.calls[1].open || sink.calls[1].close);
    EXPECT_EQ(128, sink.calls[2].length);
    EXPECT_EQ(44, sink.calls[3].length);
    EXPECT_TRUE(sink.calls[3].close);
}

// Integers at every offset in the chunk, as their decimal text: each length's
// edges, both ends of the range and every small number; the chunk is handed
// on whole each time it fills.
TEST(JsonWriter, IntegersComeOutAsTheirDecimalTextAtEveryChunkOffset)
{
    // The lowest int has no positive counterpart, so a conversion that negates first goes wrong
    // here and nowhere else in the range.
    std::vector<int> values = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1};
    // The loop runs in long long because the last step takes power to 10000000000, beyond an int.
    // Around 10 it adds 9, 10, 11 and their negatives, the places where the number of digits
    // changes.
    for (long long power = 10; power <= 1000000000LL; power *= 10)
        for (long long v : {power - 1, power, power + 1})
            values.insert(values.end(), {static_cast<int>(v), static_cast<int>(-v)});
    for (int v = -1100; v <= 1100; v++)
        values.push_back(v);
    // The leading string grows by one byte per round, which moves the whole list of numbers by one
    // place in the chunk.
    for (int lead = 0; lead < 128; lead++) {
        SCOPED_TRACE(lead);
        MemorySink sink;
        Json json;
        ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
        ASSERT_EQ(0, json.openArray());
        ASSERT_EQ(0, json.addString(std::string(lead, 'x').c_str()));
        std::string expected = "[\"" + std::string(lead, 'x') + "\"";
        for (int v : values) {
            ASSERT_EQ(0, json.addInt(v));
            // The string in front makes a comma due before the first number too. std::to_string
            // serves as the independent reference for the digits.
            expected += "," + std::to_string(v);
        }
        ASSERT_EQ(0, json.closeArray());
        ASSERT_EQ(0, json.closeFile());
        EXPECT_EQ(expected + "]", sink.bytes);
        for (size_t i = 1; i + 1 < sink.calls.size(); i++)
            ASSERT_EQ(128, sink.calls[i].length) << i;
    }
}

// A member in one call against openObjectVar, the value and closeObjectVar:
// the same bytes, chunks and codes, before and after it, wherever it stands
// and whichever write fails.
TEST(JsonWriter, MemberInOneCallWritesWhatThreeCallsWrite)
{
    // With this text the first member ends at byte 107 and a comma follows, so the new name starts
    // at byte 108. Its 12 written bytes and the colon reach 121, and the value runs over the end
    // at 128.
    const std::string pad(100, 'p');  // puts the member across a chunk's end
    struct Context {
        const char* name;
        std::vector<Step> steps;
    };
    // Includes places where a member is not allowed, since the refusal must match as well. In the
    // 64 deep case the member still fits, because a plain value opens no further container.
    const Context contexts[] = {
        {"first member", {openObject}},
        {"after a member", {openObject, var("a"), integer(1), closeVar}},
        {"across a chunk's end", {openObject, var("a"), text(pad), closeVar}},
        {"at the top level", {}},
        {"in an array", {openArray}},
        {"in a member without its value", {openObject, var("a")}},
        {"64 deep", repeat(63, {openObject, var("k")}) + std::vector<Step>{openObject}},
        {"after a refusal", {openArray, closeObject}},
    };
    struct Value {
        const char* name;
        // Tells which of the next two fields the case uses; the other one is ignored.
        bool isText;
        int number;
        const char* text;
    };
    const Value values[] = {{"integer", false, INT_MIN, nullptr},
                            {"string", true, 0, "a\"b\\c\td"},
                            {"long string", true, 0, "0123456789012345678901234567890123456789"}};
    // The quote at the end sends the name through escaping as well.
    const char* const key = "Some-Key\"";
    auto run = [&](const Context& c, const Value& v, bool oneCall, int failAt) {
        // The inner lambda captures by reference. That holds because writeAround calls it before
        // returning and does not keep it.
        return writeAround(
            c.steps,
            [&](Json& json, Written& r) {
                if (oneCall) {
                    r.codes.push_back(v.isText ? json.addStringMember(key, v.text)
                                               : json.addIntMember(key, v.number));
                } else {
                    // Just the last of the three codes is recorded. Errors stick, so
                    // closeObjectVar also reports a refusal or failure of the two calls before it,
                    // and both variants add exactly one code.
                    json.openObjectVar(key);
                    v.isText ? json.addString(v.text) : json.addInt(v.number);
                    r.codes.push_back(json.closeObjectVar());
                }
            },
            failAt);
    };
    for (const Context& c : contexts) {
        for (const Value& v : values) {
            // -1 lets all writes pass and 0 fails the opening call. In documents too short to
            // reach the higher numbers, those runs pass without a failure.
            for (int failAt = -1; failAt <= 3; failAt++) {
                SCOPED_TRACE(std::string(c.name) + ", " + v.name + ", failing call "
                             + std::to_string(failAt));
                const Written expected = run(c, v, false, failAt);
                const Written actual = run(c, v, true, failAt);
                EXPECT_EQ(expected.bytes, actual.bytes);
                EXPECT_EQ(expected.calls, actual.calls);
                EXPECT_EQ(expected.codes, actual.codes);
            }
        }
    }
}

// Names and texts passed as literals skip the escape scan: the same bytes in
// the same chunks, and the same codes, as the calls that scan them, with the
// member at every offset of a chunk, after a refusal and with a failing write.
TEST(JsonWriter, LiteralsWriteWhatTheScanningCallsWrite)
{
    // Has to stay alive for the whole test, because names[] below keeps a pointer into it.
    const std::string longName(JSON_MAX_STRING, 'n');
    // Runs from no name at all, through an empty one, to the longest that is not cut. For the null
    // name the test asks only that both forms agree.
    const char* const names[] = {nullptr, "", "K", "Curve-Type", longName.c_str()};
    enum Kind { VAR, INT_MEMBER, STRING_MEMBER, LITERAL_MEMBER };
    auto run = [](const std::vector<Step>& before, const char* name, Kind kind, int number, bool literal,
                  int failAt) {
        // Built from the same pointer as the plain name, so the two variants differ in the
        // overload chosen and in nothing else.
        const JsonLiteral key(name);
        return writeAround(
            before,
            [&](Json& json, Written& r) {
                switch (kind) {
                case VAR:
                    // The argument's type selects the overload: a JsonLiteral is taken as it
                    // stands, a char pointer is scanned for bytes to escape. The two following
                    // calls are the same in both variants.
                    r.codes.push_back(literal ? json.openObjectVar(key) : json.openObjectVar(name));
                    r.codes.push_back(json.addInt(-7));
                    r.codes.push_back(json.closeObjectVar());
                    break;
                case INT_MEMBER:
                    r.codes.push_back(literal ? json.addIntMember(key, number)
                                              : json.addIntMember(name, number));
                    break;
                case STRING_MEMBER:
                    // Here the name alone is a literal. The text holds a quote and must still be
                    // escaped.
                    r.codes.push_back(literal ? json.addStringMember(key, "a\"b")
                                              : json.addStringMember(name, "a\"b"));
                    break;
                case LITERAL_MEMBER:
                    // Name and text both go in as literals, the one combination in which neither
                    // is scanned.
                    r.codes.push_back(literal ? json.addStringMember(key, JsonLiteral("Function-Spec"))
                                              : json.addStringMember(name, "Function-Spec"));
                    break;
                }
            },
            failAt);
    };
    struct Context {
        std::string name;
        std::vector<Step> before;
        int failAt;
    };
    std::vector<Context> contexts;
    // 128 text lengths for a chunk of 128 bytes, so the member after the text starts once at each
    // offset.
    for (int pad = 0; pad < 128; pad++)
        contexts.push_back(
            {"after a text of " + std::to_string(pad),
             {openObject, var("a"), text(std::string(static_cast<size_t>(pad), 'p')), closeVar},
             -1});
    // The text of 100 bytes makes the documents long enough for some members to cross into a
    // second chunk, so a failure can strike in the middle of a member.
    for (int failAt = 0; failAt <= 3; failAt++) {
        contexts.push_back({"failing call " + std::to_string(failAt),
                            {openObject, var("a"), text(std::string(100, 'p')), closeVar},
                            failAt});
    }
    contexts.push_back({"first member", {openObject}, -1});
    contexts.push_back({"in an array", {openArray}, -1});
    contexts.push_back({"after a refusal", {openArray, closeObject}, -1});
    for (const Context& c : contexts) {
        for (const char* name : names) {
            for (Kind kind : {VAR, INT_MEMBER, STRING_MEMBER, LITERAL_MEMBER}) {
                for (int number : {INT_MIN, -10, -1, 0, 9, 10, 1234, INT_MAX}) {
                    // The number matters to addIntMember alone. The other kinds run once, with 0,
                    // instead of repeating the same document eight times.
                    if (kind != INT_MEMBER && number != 0)
                        continue;
                    // strlen may not be given a null pointer, so the nameless case is reported
                    // with length 0.
                    SCOPED_TRACE(c.name + ", name of " + std::to_string(name ? std::strlen(name) : 0)
                                 + ", call " + std::to_string(kind) + ", number " + std::to_string(number));
                    const Written expected = run(c.before, name, kind, number, false, c.failAt);
                    const Written actual = run(c.before, name, kind, number, true, c.failAt);
                    // Stops at the first difference. One fault would otherwise repeat over
                    // thousands of combinations.
                    ASSERT_EQ(expected.bytes, actual.bytes);
                    ASSERT_EQ(expected.calls, actual.calls);
                    ASSERT_EQ(expected.codes, actual.codes);
                }
            }
        }
    }
}

TEST(JsonWriter, WriteFailureGivesTwoAndSticks)
{
    for (int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        MemorySink sink;
        sink.failAtCall = failAt;  // a full chunk (1) or the close call (2)
        Json json;
        ASSERT_EQ(0, json.openFile(memoryWrite, &sink));
        ASSERT_EQ(0, json.openArray());
        JsonError r = 0;
        // Stops at the first code that is not 0. A bracket, 40 numbers of four digits and 39
        // commas make 200 bytes, so one chunk fills on the way and 72 bytes wait for the close.
        for (int i = 0; i < 40 && r == 0; i++)
            r = json.addInt(1000 + i);  // 200 bytes: one full chunk
        if (failAt == 1) {
            EXPECT_EQ(2, r);
            EXPECT_TRUE(sink.calls.back().close) << "the failure closes the file";
        } else {
            EXPECT_EQ(0, r);
            // With the closing call set to fail, nothing is wrong yet: the bracket just joins the
            // waiting bytes, and closeFile is the first to report 2.
            EXPECT_EQ(0, json.closeArray());
        }
        size_t calls = sink.calls.size();
        // When the chunk has already failed, closeFile repeats the stored 2 and makes no further
        // write call, as the count below shows.
        EXPECT_EQ(2, json.closeFile());
        if (failAt == 1) {
            EXPECT_EQ(calls, sink.calls.size());
            EXPECT_EQ(2, json.addInt(1));
        }
    }
}

TEST(JsonWriter, OpenFailureGivesTwo)
{
    MemorySink sink;
    sink.failAtCall = 0;
    Json json;
    EXPECT_EQ(2, json.openFile(memoryWrite, &sink));
    EXPECT_EQ(2, json.error);
    EXPECT_EQ(2, json.openObject());
    EXPECT_EQ(2, json.closeFile());
    // A failed opening call is not followed by a closing one, because there is nothing to close.
    EXPECT_EQ(1u, sink.calls.size());
    // a new openFile starts afresh
    MemorySink good;
    // The same Json object is used again on purpose: openFile has to clear the stored error, or
    // the 2 would stay for good.
    EXPECT_EQ(0, json.openFile(memoryWrite, &good));
    EXPECT_EQ(0, json.addInt(3));
    EXPECT_EQ(0, json.closeFile());
    EXPECT_EQ("3", good.bytes);
}

// ---- indented form -----------------------------------------------------------------

namespace {

JsonValue* intValue(int n)
{
    auto* v = new JsonValue();
    // Passes the address of the parameter, which is gone once this returns, so the value must not
    // need that address later.
    v->setValue(JSON_INT, &n);
    return v;
}

// The payload has to fit the kind: an int's address for JSON_INT, a String for JSON_STRING, a
// Vector of the right element type for the containers. It travels as void*, so the compiler does
// not catch a mix-up.
JsonKeyValue* member(const char* key, JsonGrammar kind, void* payload)
{
    auto* m = new JsonKeyValue(key);
    m->value.setValue(kind, payload);
    return m;
}

}  // namespace

TEST(JsonSerialize, WritesTheIndentedForm)
{
    struct Case {
        const char* name;
        std::function<void(JsonValue&)> build;
        std::string bytes;
    };
    // The cases fix the layout: two spaces for each level, no space after a colon, a comma at the
    // line's end, and a line feed after the last bracket. An empty container still takes two
    // lines, its closing bracket indented like the line that opened it.
    const Case cases[] = {
        {"empty array", [](JsonValue& root) { root.setValue(JSON_ARRAY, new Vector<JsonValue*>()); },
         "[\n]\n"},
        {"empty object", [](JsonValue& root) { root.setValue(JSON_OBJECT, new Vector<JsonKeyValue*>()); },
         "{\n}\n"},
        {"integer",
         [](JsonValue& root) {
             int n = INT_MIN;
             root.setValue(JSON_INT, &n);
         },
         "-2147483648\n"},
        {"language file",
         [](JsonValue& root) {
             auto* rows = new Vector<JsonValue*>();
             for (int id : {1, 2}) {
                 auto* members = new Vector<JsonKeyValue*>();
                 // The loop variable's address is passed, and id is gone before the tree is
                 // written. The two rows must still come out as 1 and 2.
                 members->append(member("id", JSON_INT, &id));
                 members->append(member("text", JSON_STRING, new String(id == 1 ? "Ja\t\"" : "b")));
                 auto* row = new JsonValue();
                 row->setValue(JSON_OBJECT, members);
                 rows->append(row);
             }
             root.setValue(JSON_ARRAY, rows);
         },
         "[\n  {\n    \"id\":1,\n    \"text\":\"Ja\\t\\\"\"\n  },\n  {\n    \"id\":2,\n"
         "    \"text\":\"b\"\n  }\n]\n"},
        {"members in stored order, nested arrays",
         [](JsonValue& root) {
             auto* members = new Vector<JsonKeyValue*>();
             auto* inner = new Vector<JsonValue*>();
             inner->append(intValue(1));
             auto* empty = new JsonValue();
             empty->setValue(JSON_ARRAY, new Vector<JsonValue*>());
             // An empty array as the last element shows that its closing bracket is indented but
             // gets no comma.
             inner->append(empty);
             members->append(member("z", JSON_ARRAY, inner));
             members->append(member("a", JSON_STRING, new String("")));
             root.setValue(JSON_OBJECT, members);
         },
         "{\n  \"z\":[\n    1,\n    [\n    ]\n  ],\n  \"a\":\"\"\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        Json json;
        // Fills the root inside the Json, since Serialize writes that tree and takes no other. No
        // openFile is needed before it.
        c.build(json.root);
        EXPECT_EQ(0, json.Serialize(memoryWrite, &sink));
        EXPECT_EQ(c.bytes, sink.bytes);
        EXPECT_TRUE(sink.closed);
    }
}

TEST(JsonSerialize, RefusesTreesTheReaderWouldReject)
{
    struct Case {
        const char* name;
        std::function<void(JsonValue&)> build;
    };
    const Case cases[] = {
        {"empty root", [](JsonValue&) {}},
        {"empty element",
         [](JsonValue& root) {
             auto* elements = new Vector<JsonValue*>();
             elements->append(new JsonValue());
             root.setValue(JSON_ARRAY, elements);
         }},
        {"65 nested arrays",
         [](JsonValue& root) {
             JsonValue* v = &root;
             // Makes 65 arrays, one inside the other. Each round but the last appends a value and
             // steps into it, which the next round turns into an array.
             for (int i = 0; i < 65; i++) {
                 auto* elements = new Vector<JsonValue*>();
                 v->setValue(JSON_ARRAY, elements);
                 // The innermost array stays empty. A value without a kind left inside it would be
                 // refused too, and the case would no longer test the depth alone.
                 if (i < 64) {
                     elements->append(new JsonValue());
                     v = elements->data[0];
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        Json json;
        c.build(json.root);
        EXPECT_EQ(4, json.Serialize(memoryWrite, &sink));
        // No call at all, not even the opening one, which would truncate the file. The whole tree
        // therefore has to be checked before anything is opened.
        EXPECT_TRUE(sink.calls.empty()) << "the old file must stay untouched";
    }
}

TEST(JsonSerialize, WriteFailureGivesTwo)
{
    for (int failAt : {0, 1, 2}) {
        SCOPED_TRACE(failAt);
        MemorySink sink;
        sink.failAtCall = failAt;  // open, the first full chunk, close
        Json json;
        auto* elements = new Vector<JsonValue*>();
        for (int i = 0; i < 30; i++)
            elements->append(intValue(i));  // 173 bytes
        // Ten lines of 5 bytes and twenty of 6, less the last comma, plus 4 for the brackets and
        // their line feeds, make 173. That is one full chunk and 45 bytes for the close.
        json.root.setValue(JSON_ARRAY, elements);
        EXPECT_EQ(2, json.Serialize(memoryWrite, &sink));
        // A failed opening call stands alone. A failed chunk is still followed by a closing call,
        // which makes three, and a failed close is the third call itself.
        EXPECT_EQ(static_cast<size_t>(failAt == 1 ? 3 : failAt + 1), sink.calls.size());
    }
}

// ---- the shared file stream ------------------------------------------------------------

TEST(JsonFileStream, WritesAndReadsRealFiles)
{
    TempUserDir dir;
    Json json;
    // With WriteBuffer and ReadChunk the context is the file's name instead of a sink.
    ASSERT_EQ(0, json.openFile(WriteBuffer, "out.jsn"));
    EXPECT_TRUE(wopened);
    ASSERT_EQ(0, json.openArray());
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(0, json.addInt(i * 1000));
    ASSERT_EQ(0, json.closeArray());
    ASSERT_EQ(0, json.closeFile());
    EXPECT_FALSE(wopened);
    std::string expected = "[";
    // Puts the comma before each number except the first, the compact form the streaming calls
    // write.
    for (int i = 0; i < 100; i++)
        expected += (i ? "," : "") + std::to_string(i * 1000);
    EXPECT_EQ(expected + "]", dir.readFile("out.jsn"));

    // the writer's document ends right after ']', which the reader accepts
    Json reader;
    ASSERT_EQ(0, reader.Parse(ReadChunk, nullptr, "out.jsn", nullptr));
    EXPECT_EQ(100, reader.root.getArray()->count);
    EXPECT_FALSE(ropened);

    // an existing file is truncated
    ASSERT_EQ(0, json.openFile(WriteBuffer, "out.jsn"));
    // One byte replaces the several hundred written before. If the old content were kept, the file
    // would read back as more than "1".
    ASSERT_EQ(0, json.addInt(1));
    ASSERT_EQ(0, json.closeFile());
    EXPECT_EQ("1", dir.readFile("out.jsn"));

    // a folder that does not exist
    EXPECT_EQ(2, json.openFile(WriteBuffer, "absent/out.jsn"));
    // A failed open must leave the flag down, because reads are refused while it is up.
    EXPECT_FALSE(wopened);
}

TEST(JsonFileStream, WriteCutShortGivesTwo)
{
    TempUserDir dir;
    FileSizeLimit full(2);
    Json json;
    ASSERT_EQ(0, json.openFile(WriteBuffer, "out.jsn"));
    // Succeeds although the file cannot take the document: the three bytes wait in the chunk, and
    // the close is the first to write them.
    ASSERT_EQ(0, json.addString("x"));
    EXPECT_EQ(2, json.closeFile());
    EXPECT_FALSE(wopened);

    auto* elements = new Vector<JsonValue*>();
    for (int i = 0; i < 100; i++)
        elements->append(intValue(i));
    json.root.setValue(JSON_ARRAY, elements);
    // The same Json is used after its failed close, so the earlier 2 must not be what makes
    // Serialize fail; the indented list is well over the limit by itself.
    EXPECT_EQ(2, json.Serialize(WriteBuffer, "out.jsn"));
    EXPECT_FALSE(wopened);
}

namespace {

struct Nested {
    // Differs from the 2 the test expects, so a callback that did not run shows up as a failure.
    JsonError writeResult = -99;
};

// Tries to use the shared handle for writing while a parse holds it.
bool writeDuringRead(JsonValue*, JsonError*, void* user)
{
    // The user pointer given to Parse comes back here and carries the result out to the test.
    auto* n = static_cast<Nested*>(user);
    Json writer;
    n->writeResult = writer.openFile(WriteBuffer, "other.jsn");
    // True keeps the value in the tree, which the test relies on when it counts the two elements
    // afterwards.
    return true;
}

}  // namespace

TEST(JsonFileStream, ReadAndWriteNeverShareTheHandle)
{
    TempUserDir dir;
    dir.writeFile("doc.jsn", "[1,2]\n");

    // a write holds the handle: every read call fails, the write goes on
    Json writer;
    ASSERT_EQ(0, writer.openFile(WriteBuffer, "out.jsn"));
    ASSERT_EQ(0, writer.openArray());
    unsigned char buf[128];
    // Refused at the opening call and also at a plain read, so a reader that ignores the first
    // answer still gets no bytes.
    EXPECT_EQ(-1, ReadChunk(buf, 0, true, "doc.jsn"));
    EXPECT_EQ(-1, ReadChunk(buf, 128, false, "doc.jsn"));
    Json reader;
    EXPECT_EQ(2, reader.Parse(ReadChunk, nullptr, "doc.jsn", nullptr));
    EXPECT_TRUE(wopened);
    // The refused reads must not have closed or moved the writer's file, or these steps would fail
    // or lose bytes.
    ASSERT_EQ(0, writer.addInt(5));
    ASSERT_EQ(0, writer.closeArray());
    ASSERT_EQ(0, writer.closeFile());
    EXPECT_EQ("[5]", dir.readFile("out.jsn"));

    // a read holds the handle: writing fails, the parse goes on
    Nested nested;
    // The opening call inside the callback is refused, and the parse must still reach the end of
    // its own file.
    EXPECT_EQ(0, reader.Parse(ReadChunk, writeDuringRead, "doc.jsn", &nested));
    EXPECT_EQ(2, nested.writeResult);
    ASSERT_NE(nullptr, reader.root.getArray());
    EXPECT_EQ(2, reader.root.getArray()->count);
    EXPECT_FALSE(ropened);
    EXPECT_FALSE(wopened);
    EXPECT_EQ("", dir.readFile("other.jsn"));  // never created
    // A call that does not open needs a file opened earlier. The parse has closed its handle, so
    // both directions now answer -1.
    EXPECT_EQ(-1, WriteBuffer(nullptr, false, false, "out.jsn")) << "no write open";
    EXPECT_EQ(-1, ReadChunk(buf, 128, false, "doc.jsn")) << "no read open";
}

TEST(JsonFileStream, OpeningCallClosesAStaleHandle)
{
    TempUserDir dir;
    dir.writeFile("a.jsn", "aaaa");
    dir.writeFile("b.jsn", "bb");
    unsigned char buf[128];

    // an abandoned read
    ASSERT_EQ(0, ReadChunk(buf, 0, true, "a.jsn"));
    // Takes two of the four bytes and leaves the file open, as a loader that gives up half way
    // would.
    ASSERT_EQ(2, ReadChunk(buf, 2, false, "a.jsn"));
    // Opening while a read is still open closes the old file first. The next read must give bytes
    // of b.jsn, not the rest of a.jsn.
    ASSERT_EQ(0, ReadChunk(buf, 0, true, "b.jsn"));
    ASSERT_EQ(2, ReadChunk(buf, 128, false, "b.jsn"));
    EXPECT_EQ(0, memcmp(buf, "bb", 2));
    // The read before gave the two bytes and left the file open. The end is noticed by this
    // further call, which then lowers the flag.
    EXPECT_EQ(-1, ReadChunk(buf, 128, false, "b.jsn")) << "the end closes the file";
    EXPECT_FALSE(ropened);

    // an abandoned write: its bytes stay in its own file
    Json first, second;
    ASSERT_EQ(0, first.openFile(WriteBuffer, "c.jsn"));
    ASSERT_EQ(0, first.openArray());
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(0, first.addInt(12345));  // more than one chunk reaches c.jsn
    // Takes the handle over while `first` has not been closed.
    ASSERT_EQ(0, second.openFile(WriteBuffer, "d.jsn"));
    ASSERT_EQ(0, second.addInt(7));
    ASSERT_EQ(0, second.closeFile());
    EXPECT_EQ("7", dir.readFile("d.jsn"));
    // The abandoned document has 180 bytes so far: a bracket, 150 digits and 29 commas. The full
    // chunk of 128 had reached the file; the other 52 were still in the buffer of `first` and must
    // not turn up in either file.
    EXPECT_EQ(128u, dir.readFile("c.jsn").size());
    EXPECT_FALSE(wopened);
}

// ---- round trips -----------------------------------------------------------------------

namespace {

struct Settings {
    int version = 0;
    std::string name;
    std::vector<int> trims;
    std::vector<std::pair<int, std::string>> timers;
    // Counts inner and outer objects alike, so the test can tell that the callback ran once for
    // each.
    int objectsSeen = 0;
};

// Handles every object as it completes and drops it, as the firmware's loaders do.
bool loadSettings(JsonValue* v, JsonError* result, void* user)
{
    auto* s = static_cast<Settings*>(user);
    Vector<JsonKeyValue*>* members = v->getObject();
    // Null for a value that is not an object. Returning true keeps such values, so the object
    // around them can still find its members.
    if (!members)
        return true;
    s->objectsSeen++;
    // The names here are spelled in another case than in the file, "timer-id" for "Timer-ID", so
    // the lookup has to ignore case.
    if (int* id = Json::findInt("timer-id", members)) {
        String* label = Json::findString("LABEL", members);
        s->timers.push_back({*id, label ? label->text : "?"});
        // False drops the object. With it goes the memory behind id and label, which is why their
        // contents are copied first.
        return false;
    }
    // Inner objects complete before the one around them, so the timers are already in the list
    // when this outer object arrives.
    if (int* version = Json::findInt("Version", members)) {
        s->version = *version;
        if (String* name = Json::findString("name", members))
            s->name = name->text;
        if (Vector<JsonValue*>* trims = Json::findArray("trims", members))
            for (int i = 0; i < trims->count; i++)
                if (int* t = Json::findInt(i, trims))
                    s->trims.push_back(*t);
        if (Json::findArray("timers", members)->count != 0)
            *result = 99;  // the timers should have been dropped
    }
    return false;
}

// Works out what the reader should return for a string after the writer has changed it: a question
// mark for control bytes other than tab, line feed and carriage return, then a cut to 127 bytes at
// a character's start.
std::string readable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s)
        out += c < 32 && c != '\t' && c != '\n' && c != '\r' ? '?' : static_cast<char>(c);
    if (out.size() > 127) {
        size_t cut = 127;
        // Steps back while the first byte to be dropped is a UTF-8 continuation byte, 10xxxxxx.
        // With three-byte characters byte 127 is the second of one; byte 126 starts it, so 126
        // bytes stay.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            cut--;
        out.resize(cut);
    }
    return out;
}

}  // namespace

TEST(JsonRoundTrip, ConfigurationObjectComesBackThroughSelect)
{
    TempUserDir dir;
    Json json;
    ASSERT_EQ(0, json.openFile(WriteBuffer, "Config.jsn"));
    // The codes of these calls are not checked one by one. An error sticks, so closeFile would
    // report it.
    json.openObject();
    json.openObjectVar("version");
    json.addInt(603);
    json.closeObjectVar();
    json.openObjectVar("Name");
    json.addString("Glider \"Ka 8\"\tÄ");
    json.closeObjectVar();
    json.openObjectVar("Trims");
    json.openArray();
    for (int t : {-4000, 0, 4000, INT_MIN})
        json.addInt(t);
    json.closeArray();
    json.closeObjectVar();
    json.openObjectVar("Timers");
    json.openArray();
    for (int i = 1; i <= 3; i++) {
        json.openObject();
        json.openObjectVar("Timer-ID");
        json.addInt(i);
        json.closeObjectVar();
        json.openObjectVar("Label");
        json.addString(("T" + std::to_string(i)).c_str());
        json.closeObjectVar();
        json.closeObject();
    }
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
    ASSERT_EQ(0, json.closeFile());

    Settings s;
    Json reader;
    ASSERT_EQ(0, reader.Parse(ReadChunk, loadSettings, "Config.jsn", &s));
    EXPECT_EQ(603, s.version);
    EXPECT_EQ("Glider \"Ka 8\"\tÄ", s.name);
    EXPECT_EQ((std::vector<int>{-4000, 0, 4000, INT_MIN}), s.trims);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "T1"}, {2, "T2"}, {3, "T3"}}), s.timers);
    // The three timers and the object around them; the arrays are not counted.
    EXPECT_EQ(4, s.objectsSeen);
    // The callback returned false for the outer object too, so a successful parse ends with no
    // tree.
    EXPECT_EQ(JSON_NONE, reader.root.kind);
}

TEST(JsonRoundTrip, RandomStringsAndIntegersAlwaysReadBack)
{
    TempUserDir dir;
    std::mt19937 random(20240501);
    // Each entry holds the bytes of one character, written as one number with the first byte on
    // top, so 0xC3A9 stands for C3 A9. None contains a zero byte, which would end the string early
    // for the writer.
    const uint32_t pieces[] = {0x24, 0x0A, 0x5C, 0x22, 0x01, 0x1F, 0x7F, 0xC3A9, 0xE282AC, 0xF09F9880};
    std::vector<std::string> strings;
    // The fixed numbers come first and one more is added per string, so there are more numbers
    // than strings and the index used below stays in range.
    std::vector<int> numbers = {INT_MIN, INT_MAX, 0, -1, 1, INT_MIN + 1, INT_MAX - 1};
    for (int i = 0; i < 300; i++) {
        std::string s;
        int length = static_cast<int>(random() % 160);
        // The last piece may pass the wanted length by up to three bytes. It is kept whole, so the
        // strings hold no broken characters of their own.
        while (static_cast<int>(s.size()) < length) {
            uint32_t p = pieces[random() % 10];
            if (random() % 3 == 0)
                p = static_cast<uint32_t>('a' + random() % 26);
            // the bytes of p, most significant first, without leading zeros
            std::string bytes;
            // Takes the lowest byte and puts it in front of those already there. For 0xC3A9 that
            // is A9 first, then C3 before it.
            for (; p; p >>= 8)
                bytes.insert(bytes.begin(), static_cast<char>(p & 0xFF));
            s += bytes;
        }
        strings.push_back(s);
        numbers.push_back(static_cast<int>(random()));
    }
    // the generator must have produced what the writer has to fix
    EXPECT_TRUE(std::any_of(strings.begin(), strings.end(), [](const std::string& s) {
        // Byte 127 is the first one beyond the limit. A continuation byte there means a plain cut
        // would split a character, the case the writer has to handle.
        return s.size() > 127 && (static_cast<unsigned char>(s[127]) & 0xC0) == 0x80;
    }));

    // Both ways of writing have to read back to the same members, though their bytes differ in
    // line breaks and spaces.
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "Serialize" : "streaming");
        Json json;
        if (pretty) {
            auto* members = new Vector<JsonKeyValue*>();
            for (size_t i = 0; i < strings.size(); i++) {
                // The same string serves as name and as text, each made separately from the
                // source.
                members->append(member(strings[i].c_str(), JSON_STRING, new String(strings[i].c_str())));
                members->append(member("n", JSON_INT, &numbers[i]));
            }
            json.root.setValue(JSON_OBJECT, members);
            ASSERT_EQ(0, json.Serialize(WriteBuffer, "r.jsn"));
        } else {
            ASSERT_EQ(0, json.openFile(WriteBuffer, "r.jsn"));
            json.openObject();
            for (size_t i = 0; i < strings.size(); i++) {
                json.openObjectVar(strings[i].c_str());
                json.addString(strings[i].c_str());
                json.closeObjectVar();
                json.openObjectVar("n");
                json.addInt(numbers[i]);
                json.closeObjectVar();
            }
            json.closeObject();
            ASSERT_EQ(0, json.closeFile());
        }

        Json reader;
        ASSERT_EQ(0, reader.Parse(ReadChunk, nullptr, "r.jsn", nullptr));
        Vector<JsonKeyValue*>* members = reader.root.getObject();
        ASSERT_NE(nullptr, members);
        // All pairs must come back, although "n" repeats 300 times and random names may repeat
        // too. A reader that merged equal names would give fewer.
        ASSERT_EQ(2 * strings.size(), members->count);
        for (size_t i = 0; i < strings.size(); i++) {
            const std::string& source = strings[i];
            // Members keep the order in which they were written, so the string of pair i is at 2i
            // and its number at 2i + 1.
            JsonKeyValue* s = members->data[2 * i];
            JsonKeyValue* n = members->data[2 * i + 1];
            ASSERT_EQ(readable(source), s->key.text) << i;
            ASSERT_EQ(JSON_STRING, s->value.kind);
            ASSERT_EQ(readable(source), static_cast<String*>(s->value.payload)->text) << i;
            ASSERT_EQ(JSON_INT, n->value.kind);
            ASSERT_EQ(numbers[i], n->value.number);
        }
    }
}

// ---- block cipher hook -------------------------------------------------------------------

TEST(JsonBtea, EnciphersAndDeciphersXxtea)
{
    struct Case {
        std::vector<uint32_t> plain;
        uint32_t key[4];
        std::vector<uint32_t> cipher;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0, 0, 0}, {0x053704AB, 0x575D8C80}},
        {{1, 2}, {0x08040201, 0x80402010, 0xF8FCFEFF, 0x80C0E0F0}, {0x1E05AB56, 0x3421756F}},
        {{1, 2, 3, 4, 5, 6, 7, 8},
         {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210},
         {0x5A8750DB, 0x4C6D4B1F, 0x63DCF2FE, 0xC4832A16, 0xA5CAA326, 0xA53DB995, 0xA296F6F8, 0xF6AD065B}},
    };
    for (const Case& c : cases) {
        // btea works in place, so it gets a copy and the plain words stay for the comparison after
        // deciphering.
        std::vector<uint32_t> v = c.plain;
        int n = static_cast<int>(v.size());
        btea(v.data(), n, c.key);
        EXPECT_EQ(c.cipher, v);
        // A negative count asks for deciphering of that many words, so this call has to undo the
        // one above.
        btea(v.data(), -n, c.key);
        EXPECT_EQ(c.plain, v);
    }
}

TEST(JsonBtea, DoesNothingWithoutKeyOrBlock)
{
    EXPECT_EQ(nullptr, BTEA_GetKey(0));
    EXPECT_EQ(nullptr, BTEA_GetKey(2));
    EXPECT_EQ(0, BTEA_FileDate);
    EXPECT_EQ(0, BTEA_FileVersion);
    const uint32_t key[4] = {1, 2, 3, 4};
    std::vector<uint32_t> v = {10, 20, 30};
    // Without a key the block must stay as it is. The two checks above make sure that this
    // argument really is null.
    btea(v.data(), 3, BTEA_GetKey(2));
    // XXTEA mixes each word with its neighbours and needs at least two, so counts of 1, 0 and -1
    // must change nothing in either direction, even with a key.
    for (int n : {1, 0, -1})
        btea(v.data(), n, key);
    EXPECT_EQ((std::vector<uint32_t>{10, 20, 30}), v);
}

}  // namespace test_json_writer
