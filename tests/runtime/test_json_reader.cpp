/*
 * Checks a JSON reader end to end: parse results, line counting, limits, the read and select
 * callback protocols, lookups by key and index, and values built by hand. Most documents are fed
 * from memory through memoryRead, which hands out bytes in pieces of a chosen size and counts
 * opens, reads and closes; others go through ReadChunk and real files. Results are compared as
 * text: dump turns a tree into a string, and a tree with nothing in it becomes the empty string.
 * Because the close call has no context, parseMemory publishes the current source in a global for
 * the length of one parse. The sorting tests compute the expected order on their own, with a
 * stable sort or a linear scan, and compare it with what the lookups leave behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/utils.h"
#include "tempuserdir.h"

namespace test_json_reader {

namespace {

// ---- a read callback over bytes in memory, handed out in pieces of a given size

struct MemorySource {
    std::string bytes;
    // Upper bound for one read. A small value puts chunk borders inside tokens, so the reader must
    // carry its state from one read to the next.
    size_t piece = 128;
    // Opening does not rewind this, so a source serves a single parse; a test that parses twice
    // makes a second source.
    size_t position = 0;
    bool failOpen = false;
    int opens = 0;
    int reads = 0;
    int closes = 0;
    // Set by a plain read whose context differs from the active source; the open and close
    // branches leave it alone.
    bool closeHadContext = false;
    bool readAfterEnd = false;
    // Becomes true with the first read that had no bytes to give. Any read after that sets
    // readAfterEnd.
    bool ended = false;
};

// The close call carries no context, so the source is found through this.
MemorySource* activeSource = nullptr;

// Serves three requests told apart by two arguments: open with a context opens, open without one
// closes, and everything else is a read. A read returns the number of bytes copied, or -1 once
// nothing is left.
int memoryRead(unsigned char* buf, int len, bool open, const void* context)
{
    MemorySource* s = activeSource;
    if (open) {
        if (context) {
            s->opens++;
            return s->failOpen ? -1 : 0;
        }
        s->closes++;
        // Parses are expected to succeed although closing answers -1 here.
        return -1;
    }
    if (context != s)
        s->closeHadContext = true;
    s->reads++;
    if (s->ended)
        s->readAfterEnd = true;
    // The smallest of piece, buffer room and remaining bytes wins. With 200 bytes, pieces of 128
    // and a buffer of 128, the reads give 128, then 72, then -1.
    size_t n = std::min<size_t>({s->piece, static_cast<size_t>(len), s->bytes.size() - s->position});
    if (n == 0) {
        s->ended = true;
        return -1;
    }
    memcpy(buf, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<int>(n);
}

// Runs one parse with the source as both the read context and activeSource, so memoryRead can
// compare the two. The pointer is cleared afterwards, and the source has to outlive only this
// call.
JsonError parseMemory(Json& json, MemorySource& source, JsonSelectCallback select = nullptr,
                      void* user = nullptr)
{
    activeSource = &source;
    JsonError r = json.Parse(memoryRead, select, &source, user);
    activeSource = nullptr;
    return r;
}

// ---- a compact text of a tree, to compare trees

std::string dump(const JsonValue* v)
{
    // Recurses through containers in their stored order, so duplicate keys and a reordering by a
    // lookup both show. Strings are written as decoded, without escaping them again: an escaped
    // quote in the document comes out as a bare quote in this text.
    std::string out;
    switch (v->kind) {
    case JSON_INT:
        return std::to_string(v->number);
    case JSON_STRING:
        return "\"" + std::string(static_cast<String*>(v->payload)->text) + "\"";
    case JSON_ARRAY: {
        out = "[";
        Vector<JsonValue*>* elements = v->getArray();
        for (int i = 0; i < elements->count; i++)
            out += (i ? "," : "") + dump(elements->data[i]);
        return out + "]";
    }
    case JSON_OBJECT: {
        out = "{";
        Vector<JsonKeyValue*>* members = v->getObject();
        // The separator is wrapped in std::string below because two character pointers cannot be
        // added.
        for (int i = 0; i < members->count; i++)
            out += std::string(i ? "," : "") + "\"" + members->data[i]->key.text
                + "\":" + dump(&members->data[i]->value);
        return out + "}";
    }
    default:
        // A value of kind JSON_NONE ends here, which is why an empty expected tree means that
        // nothing was kept.
        return "";
    }
}

// Writes all the openers, then all the closers, then a line feed: depth 2 with square brackets
// gives [[]] and the line feed. The line feed is not part of a dump, so callers comparing trees
// cut it off.
std::string nested(int depth, const char* open, const char* close)
{
    std::string s;
    for (int i = 0; i < depth; i++)
        s += open;
    for (int i = 0; i < depth; i++)
        s += close;
    return s + "\n";
}

struct Case {
    const char* name;
    std::string doc;
    // 0 is success. The failure code depends on where the bad byte stands as well as on what it
    // is: a stray x after an array element gives 4, after an object member 3.
    JsonError result;
    std::string tree;  // dump of the root after the parse ("" when nothing was kept)
    int line;          // line counter after the parse; 0 = not checked
};

// Defined ahead of the table because objects at namespace scope in one file are initialised in
// order, and the rows copy it. 127 bytes is the longest string accepted; one more x gives 3 for a
// value and 4 for a key.
const std::string s127(127, 'x');

// Lines count from 1 and go up with each line feed read between tokens; the one after the root is
// not counted, so an empty array with a line feed stays at 1. Integers wrap at 32 bits: 4294967295
// becomes -1 and 4294967296 becomes 0. String length is measured after decoding: 126 bytes plus an
// escaped n make 127 and fit, while 126 plus an unknown escape, kept as two bytes, make 128 and
// fail. For 64 nested arrays the expected tree is cut to 64 + 64 = 128 characters to lose the line
// feed.
const Case cases[] = {
    // containers
    {"empty array", "[]\n", 0, "[]", 1},
    {"empty object", "{}\n", 0, "{}", 1},
    {"trailing comma in array", "[1,2,]\n", 0, "[1,2]", 1},
    {"trailing comma in object", "{\"a\":1,}\n", 0, "{\"a\":1}", 1},
    {"nested", "{\"a\":[1,{\"b\":\"c\"}],\"d\":{}}\n", 0, "{\"a\":[1,{\"b\":\"c\"}],\"d\":{}}", 0},
    {"duplicate keys kept", "{\"a\":1,\"a\":2}\n", 0, "{\"a\":1,\"a\":2}", 0},
    // keys and strings around 32 bytes, where short ones are kept beside their node
    {"keys and strings of 31 to 33 bytes",
     "{\"" + std::string(31, 'k') + "\":\"" + std::string(31, 's') + "\",\"" + std::string(32, 'k') + "\":\""
         + std::string(32, 's') + "\",\"" + std::string(33, 'k') + "\":\"" + std::string(33, 's') + "\"}\n",
     0,
     "{\"" + std::string(31, 'k') + "\":\"" + std::string(31, 's') + "\",\"" + std::string(32, 'k') + "\":\""
         + std::string(32, 's') + "\",\"" + std::string(33, 'k') + "\":\"" + std::string(33, 's') + "\"}",
     0},
    {"blanks everywhere", " \t\r\n[ 1 ,\r\n\t2 ] ", 0, "[1,2]", 3},
    // syntax errors
    {"member value is ]", "{\"a\":]}\n", 4, "", 0},
    {"object closed by ]", "[{\"a\":1},{\"b\":2]\n", 4, "", 0},
    {"whitespace only", "  \n\t \r\n", 4, "", 3},
    {"empty input", "", 4, "", 1},
    {"comma where element expected", "[,]\n", 4, "", 0},
    {"double comma", "[1,,2]\n", 4, "", 0},
    {"missing comma", "[1 2]\n", 4, "", 0},
    {"key not a string", "{1:2}\n", 4, "", 0},
    {"key without colon", "{\"a\" 1}\n", 4, "", 0},
    {"lexical error where key expected", "{x:1}\n", 4, "", 0},
    {"lexical error after element", "[1 x]\n", 4, "", 0},
    {"lexical error after member", "{\"a\":1 x}\n", 3, "", 0},
    {"closing bracket at root", "]\n", 4, "", 0},
    {"unclosed array", "[1,2\n", 4, "", 2},
    {"unclosed object", "{\"a\":1\n", 4, "", 2},
    // integers
    {"root integer without a byte after it", "5", 3, "", 1},
    {"root integer with a trailing LF", "5\n", 0, "5", 1},
    {"most negative", "[-2147483648]\n", 0, "[-2147483648]", 0},
    {"2^32 wraps to 0", "[4294967296]\n", 0, "[0]", 0},
    {"2^31 wraps negative", "[2147483648,4294967295]\n", 0, "[-2147483648,-1]", 0},
    {"lone minus reads as 0", "[-]\n", 0, "[0]", 0},
    {"leading zeros and minus zero", "[007,-0,-12]\n", 0, "[7,0,-12]", 0},
    // words and fractions
    {"true in array", "[true]\n", 3, "", 0},
    {"true at root", "true\n", 3, "", 0},
    {"null in object", "{\"a\":null}\n", 3, "", 0},
    {"fraction in array", "[1.5]\n", 4, "", 0},
    {"fraction in object", "{\"a\":1.5}\n", 3, "", 0},
    {"exponent in array", "[1e3]\n", 4, "", 0},
    {"exponent in object", "{\"a\":1e3}\n", 3, "", 0},
    // strings
    {"127-byte string", "[\"" + s127 + "\"]\n", 0, "[\"" + s127 + "\"]", 0},
    {"128-byte string", "[\"" + s127 + "x\"]\n", 3, "", 0},
    {"128-byte key", "{\"" + s127 + "x\":1}\n", 4, "", 0},
    {"known escapes", "[\"\\\"\\\\\\n\\r\\t\"]\n", 0, "[\"\"\\\n\r\t\"]", 0},
    {"unknown escape keeps the backslash", "[\"\\q\",\"a\\/b\",\"\\u0041\"]\n", 0,
     "[\"\\q\",\"a\\/b\",\"\\u0041\"]", 0},
    {"escapes count decoded bytes", "[\"" + std::string(126, 'x') + "\\n\"]\n", 0,
     "[\"" + std::string(126, 'x') + "\n\"]", 0},
    {"unknown escape needs two bytes", "[\"" + std::string(126, 'x') + "\\q\"]\n", 3, "", 0},
    {"UTF-8 passes", "[\"\xc3\xa9\xe2\x82\xac\"]\n", 0, "[\"\xc3\xa9\xe2\x82\xac\"]", 0},
    {"raw LF in string", "[\"a\nb\"]\n", 3, "", 1},
    {"control byte in string", "[\"a\x01\"]\n", 3, "", 0},
    {"control byte after backslash", "[\"a\\\x01\"]\n", 3, "", 0},
    {"unterminated string", "[\"abc", 3, "", 0},
    {"string root ends at its quote", "\"abc\"", 0, "\"abc\"", 1},
    // bytes between tokens
    {"control byte between tokens", "[1,\x01 2]\n", 3, "", 0},
    {"high byte between tokens", "[1,\xc3\xa9]\n", 3, "", 0},
    // comments
    {"comment before root", "// x\n[1]\n", 0, "[1]", 2},
    {"comment inside array", "[1, // one\n 2 // two\n]\n", 0, "[1,2]", 3},
    {"single slash", "/[1]\n", 3, "", 0},
    {"slash blank slash", "/ / x\n[1]\n", 3, "", 0},
    {"input ends in a comment", "// x", 3, "", 1},
    // after the root
    {"text after the root is not read", "[1] garbage \x01", 0, "[1]", 1},
    {"extra closing brace not read", "{\"a\":1}}", 0, "{\"a\":1}", 1},
    {"comment after root without LF", "[1]// x", 0, "[1]", 1},
    // line counter stops where the error stands
    {"line of a syntax error", "[\n1,\n2\nx]\n", 4, "", 4},
    // nesting bound
    {"64 nested arrays", nested(64, "[", "]"), 0, nested(64, "[", "]").substr(0, 128), 0},
    {"65 nested arrays", nested(65, "[", "]"), 4, "", 0},
    {"65 nested objects", nested(65, "{\"a\":", "}"), 4, "", 0},
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as Case. A
// failure then prints the row's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class JsonReaderCases : public ::testing::TestWithParam<Case> {};

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// "2^32 wraps to 0" becomes 2_32_wraps_to_0. Two rows that differ only in punctuation would
// collide. The cast keeps isalnum defined for bytes above 0x7F.
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string n;
    for (const char* p = info.param.name; *p; p++)
        n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

}  // namespace

TEST_P(JsonReaderCases, SameResultThroughFilesAndEveryPieceSize)
{
    const Case& c = GetParam();

    TempUserDir dir;
    dir.writeFile("doc.jsn", c.doc);
    Json fromFile;
    EXPECT_EQ(c.result, fromFile.Parse(ReadChunk, nullptr, "doc.jsn", nullptr));
    EXPECT_EQ(c.result, fromFile.error);
    EXPECT_EQ(c.tree, dump(&fromFile.root));
    if (c.line) {
        EXPECT_EQ(c.line, fromFile.line);
    }
    // Holds for failing rows too: a parse that stops on an error still has to close its file.
    EXPECT_FALSE(ropened) << "the file was left open";

    // Going through every size from 1 to 128 puts a chunk border at each possible place in the
    // short documents. The assertions inside end the test at the first size that differs, instead
    // of repeating one failure up to 128 times.
    for (size_t piece = 1; piece <= 128; piece++) {
        MemorySource source;
        source.bytes = c.doc;
        source.piece = piece;
        Json json;
        ASSERT_EQ(c.result, parseMemory(json, source)) << "pieces of " << piece;
        ASSERT_EQ(c.tree, dump(&json.root)) << "pieces of " << piece;
        ASSERT_EQ(fromFile.line, json.line) << "pieces of " << piece;
        ASSERT_EQ(1, source.opens);
        // One close for one open, whatever the result of the parse.
        ASSERT_EQ(1, source.closes) << "pieces of " << piece;
        ASSERT_FALSE(source.readAfterEnd);
        ASSERT_FALSE(source.closeHadContext);
    }
}

INSTANTIATE_TEST_SUITE_P(JsonReader, JsonReaderCases, ::testing::ValuesIn(cases), caseName);

// Each of the 32 repeats adds an object and an array, which makes 64 levels, the deepest nesting
// accepted. The walk below goes down one level a step and counts them.
TEST(JsonReader, SixtyFourNestedContainersKeepTheirShape)
{
    MemorySource source;
    source.bytes = nested(32, "{\"k\":[", "]}");
    Json json;
    ASSERT_EQ(0, parseMemory(json, source));
    JsonValue* v = &json.root;
    int depth = 0;
    while (v->kind == JSON_OBJECT || v->kind == JSON_ARRAY) {
        depth++;
        if (v->kind == JSON_OBJECT) {
            ASSERT_EQ(1, v->getObject()->count);
            v = &v->getObject()->data[0]->value;
        } else if (v->getArray()->count) {
            v = v->getArray()->data[0];
        } else {
            // The innermost array is empty. It has been counted already, so the walk ends at 64.
            break;
        }
    }
    EXPECT_EQ(64, depth);
}

// Every token kind, comments and escapes; cut after every byte, in pieces that put the cut
// and every string both inside one chunk and across chunks.
TEST(JsonReader, DocumentCutAtEveryByteFailsUntilItsLastBrace)
{
    // Mixes line comments, CR LF, a tab, negative and extreme integers, empty containers, an empty
    // string, and known and unknown escapes, so that a cut can land inside any of them.
    const std::string doc
        = "// every kind of token\n{\"name\":\"Glider \\\"A\\\"\\n\",\"n\":[0,-1,2147483647,"
          "-2147483648],\r\n\t\"e\":{},\"a\":[[],{\"k\":\"\"}],\"t\":\"\\q\\t\"} // end\n";
    const std::string tree = "{\"name\":\"Glider \"A\"\n\",\"n\":[0,-1,2147483647,-2147483648],\"e\":{},"
                             "\"a\":[[],{\"k\":\"\"}],\"t\":\"\\q\t\"}";
    // The trailing comment has no brace, so the last one found closes the root. From that length
    // on every cut must succeed, even one inside the trailing comment, because reading stops at
    // the root's end.
    const size_t complete = doc.rfind('}') + 1;
    for (size_t cut = 0; cut <= doc.size(); cut++) {
        for (size_t piece : {1, 5, 128}) {
            MemorySource source;
            source.bytes = doc.substr(0, cut);
            source.piece = piece;
            Json json;
            const JsonError r = parseMemory(json, source);
            if (cut < complete) {
                ASSERT_NE(0, r) << "cut after " << cut << " bytes, pieces of " << piece;
                // A failed parse leaves no partial tree behind, however many values had been built
                // before the cut.
                ASSERT_EQ(JSON_NONE, json.root.kind) << "cut after " << cut;
            } else {
                ASSERT_EQ(0, r) << "cut after " << cut << " bytes, pieces of " << piece;
                ASSERT_EQ(tree, dump(&json.root)) << "cut after " << cut;
            }
            ASSERT_EQ(1, source.closes);
            ASSERT_FALSE(source.readAfterEnd);
        }
    }
}

// Records made and dropped one after another, as a model file loads: each record arrives
// whole however the nodes of the ones before were freed.
TEST(JsonReader, RecordsDroppedOneByOneArriveWhole)
{
    // Builds 300 records in one array. Each holds its own index in several places, so text left
    // over from a freed record would show up in the comparison.
    std::string doc = "[";
    std::vector<std::string> expected;
    for (int i = 0; i < 300; i++) {
        const std::string n = std::to_string(i);
        const std::string m = std::to_string(i + 1);
        const std::string record
            = "{\"Type\":\"R\",\"N\":" + n + ",\"S\":\"s" + n + "\",\"A\":[" + n + ",{\"x\":-" + m + "}]}";
        doc += (i ? "," : "") + record;
        expected.push_back(record);
    }
    doc += "]\n";
    struct Seen {
        std::vector<std::string> records;
    } seen;
    // Returning true keeps a value, false drops it. Numbers, strings, arrays and the inner object
    // without a Type are kept, so a record is complete when its own turn comes; it is then copied
    // as text and dropped.
    const JsonSelectCallback keepNothingTyped = [](JsonValue* v, JsonError*, void* user) {
        Vector<JsonKeyValue*>* members = v->getObject();
        // The null test has to come first, since getObject gives null for a value that is not an
        // object. The lookup also sorts the members, before dump reads them.
        if (!members || !Json::findString("Type", members))
            return true;
        static_cast<Seen*>(user)->records.push_back(dump(v));
        return false;
    };
    for (size_t piece : {3, 128}) {
        seen.records.clear();
        MemorySource source;
        source.bytes = doc;
        source.piece = piece;
        Json json;
        ASSERT_EQ(0, parseMemory(json, source, keepNothingTyped, &seen));
        // Every record was dropped on its visit, so the root array is left empty.
        EXPECT_EQ("[]", dump(&json.root));
        ASSERT_EQ(expected.size(), seen.records.size());
        for (size_t i = 0; i < expected.size(); i++) {
            // dump() shows the members as the lookup sorted them: A, N, S, Type.
            const std::string n = std::to_string(i);
            const std::string m = std::to_string(i + 1);
            // For index 0 this is {"A":[0,{"x":-1}],"N":0,"S":"s0","Type":"R"}.
            ASSERT_EQ("{\"A\":[" + n + ",{\"x\":-" + m + "}],\"N\":" + n + ",\"S\":\"s" + n
                          + "\",\"Type\":\"R\"}",
                      seen.records[i]);
        }
    }
}

// ---- the read callback protocol --------------------------------------------------

TEST(JsonReader, FailedOpenGivesTwoWithoutReadsOrClose)
{
    // A source that refuses to open must be left alone afterwards: no read, and no close to match
    // the failed open.
    MemorySource source;
    source.bytes = "[1]\n";
    source.failOpen = true;
    Json json;
    EXPECT_EQ(2, parseMemory(json, source));
    EXPECT_EQ(2, json.error);
    EXPECT_EQ(0, source.reads);
    EXPECT_EQ(0, source.closes);
}

TEST(JsonReader, MissingFileGivesTwo)
{
    TempUserDir dir;
    Json json;
    EXPECT_EQ(2, json.Parse(ReadChunk, nullptr, "absent.jsn", nullptr));
    // A null name gives 2 as well. An open request with a null name is how ReadChunk is told to
    // close.
    EXPECT_EQ(2, json.Parse(ReadChunk, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ropened);
}

// Parses three times into one Json. The second tree replaces the first, and the failing third
// parse leaves the root empty instead of keeping the second tree.
TEST(JsonReader, ParseReplacesTheOldTree)
{
    MemorySource first, second;
    first.bytes = "[1,2,3]\n";
    second.bytes = "{\"a\":1}\n";
    Json json;
    ASSERT_EQ(0, parseMemory(json, first));
    ASSERT_EQ(0, parseMemory(json, second));
    EXPECT_EQ("{\"a\":1}", dump(&json.root));
    MemorySource bad;
    bad.bytes = "[1,\n";
    EXPECT_EQ(4, parseMemory(json, bad));
    EXPECT_EQ(JSON_NONE, json.root.kind);
    EXPECT_EQ(2, json.line);
    json.reset();
    EXPECT_EQ(0, json.error);
    EXPECT_EQ(1, json.line);
}

// ---- the select callback protocol ------------------------------------------------

namespace {

// Settings and log of recordVisit, passed through the user pointer. With storeAt at 0 no visit
// stops the parse, and the two drop flags decide what is kept.
struct Visits {
    std::vector<std::string> seen;
    JsonError storeAt = 0;  // code stored on the visit with this index (+1) ...
    size_t stopIndex = 0;   // ... when storeAt is set
    bool dropObjects = false;
    bool dropArrays = false;
    bool keepOnStop = false;
};

// Logs the value and then decides on it. The text has to be taken during the call, because a value
// that is refused is gone from the tree afterwards.
bool recordVisit(JsonValue* v, JsonError* result, void* user)
{
    auto* visits = static_cast<Visits*>(user);
    EXPECT_EQ(0, *result) << "the result must be preset to 0";
    visits->seen.push_back(dump(v));
    // The current visit is already in the log, so stopIndex counts from 0: with 1, the log holds
    // two entries when the code is stored. This test comes before the drop flags, so keepOnStop
    // alone decides on that visit.
    if (visits->storeAt && visits->seen.size() == visits->stopIndex + 1) {
        *result = visits->storeAt;
        return visits->keepOnStop;
    }
    if (visits->dropArrays && v->kind == JSON_ARRAY)
        return false;
    return !(visits->dropObjects && v->kind == JSON_OBJECT);
}

}  // namespace

// A container is offered after everything inside it, and children come in document order. Scalars
// get a visit of their own; keys do not.
TEST(JsonReader, SelectSeesInnermostFirstAndRootLast)
{
    MemorySource source;
    source.bytes = "{\"a\":[1,{\"b\":2}],\"c\":\"x\"}\n";
    Visits visits;
    Json json;
    ASSERT_EQ(0, parseMemory(json, source, recordVisit, &visits));
    const std::vector<std::string> expected
        = {"1", "2", "{\"b\":2}", "[1,{\"b\":2}]", "\"x\"", "{\"a\":[1,{\"b\":2}],\"c\":\"x\"}"};
    EXPECT_EQ(expected, visits.seen);
}

// With selectObjectsOnly set, numbers, strings and arrays go into the tree without a visit. In the
// second row the object with c is dropped first, so its parent is offered as {"b":[]}, and the
// root ends as [2,"s",[]].
TEST(JsonReader, ObjectsOnlySelectSeesTheObjectsAndKeepsTheRest)
{
    struct Case {
        const char* doc;
        bool dropObjects;
        std::vector<std::string> seen;
        const char* tree;
    };
    const Case cases[] = {
        {"{\"a\":[1,{\"b\":2}],\"c\":\"x\"}",
         false,
         {"{\"b\":2}", "{\"a\":[1,{\"b\":2}],\"c\":\"x\"}"},
         "{\"a\":[1,{\"b\":2}],\"c\":\"x\"}"},
        {"[{\"a\":1},2,{\"b\":[{\"c\":3}]},\"s\",[]]",
         true,
         {"{\"a\":1}", "{\"c\":3}", "{\"b\":[]}"},
         "[2,\"s\",[]]"},
        {"[1,[2]]", false, {}, "[1,[2]]"},
        {"7", false, {}, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        MemorySource source;
        // The line feed is needed by the row holding just 7: an integer at the root ends only when
        // another byte follows it.
        source.bytes = c.doc + std::string("\n");
        Visits visits;
        visits.dropObjects = c.dropObjects;
        Json json;
        json.selectObjectsOnly = true;
        ASSERT_EQ(0, parseMemory(json, source, recordVisit, &visits));
        EXPECT_EQ(c.seen, visits.seen);
        EXPECT_EQ(c.tree, dump(&json.root));
        // A second parse with the same Json keeps the setting.
        MemorySource again;
        again.bytes = source.bytes;
        Visits second;
        second.dropObjects = c.dropObjects;
        ASSERT_EQ(0, parseMemory(json, again, recordVisit, &second));
        EXPECT_EQ(c.seen, second.seen);
    }
}

TEST(JsonReader, DroppedValuesLeaveTheirContainers)
{
    MemorySource source;
    source.bytes = "[{\"a\":1},2,{\"b\":[{\"c\":3}]},4]\n";
    Visits visits;
    visits.dropObjects = true;
    Json json;
    ASSERT_EQ(0, parseMemory(json, source, recordVisit, &visits));
    // Dropped elements leave no gap: 2 and 4 become neighbours.
    EXPECT_EQ("[2,4]", dump(&json.root));
    // the inner object was dropped before its enclosing array was offered
    EXPECT_EQ("[]", visits.seen[5]);
}

// Dropping the root is not an error: the result stays 0 and the root kind is JSON_NONE.
TEST(JsonReader, DroppingTheRootEmptiesTheTree)
{
    MemorySource source;
    source.bytes = "[1]\n";
    Visits visits;
    visits.dropArrays = true;
    Json json;
    EXPECT_EQ(0, parseMemory(json, source, recordVisit, &visits));
    EXPECT_EQ(JSON_NONE, json.root.kind);
}

// A code stored by the callback ends the parse at once and becomes its result. Below the root the
// keep answer makes no difference, because the unfinished containers around the value are
// discarded; for the root itself it decides whether the tree stays.
TEST(JsonReader, StoredCodeStopsTheParseAndFreesEverything)
{
    struct StopCase {
        const char* doc;
        size_t stopIndex;
        JsonError code;
        bool keep;
        // Visits made up to and including the one that stops. In the first row these are the
        // number 1 and then the object around it.
        size_t visits;
        JsonGrammar rootKind;
    };
    const StopCase stops[] = {
        // 6 on the first element of an array of two objects: nothing kept
        {"[{\"a\":1},{\"b\":2}]\n", 1, 6, false, 2, JSON_NONE},
        {"[{\"a\":1},{\"b\":2}]\n", 1, 6, true, 2, JSON_NONE},
        // a code of the caller's own passes through unchanged
        {"{\"x\":[[1,2],[3]]}\n", 0, 19, true, 1, JSON_NONE},
        // a code stored for the root: the root stays as the callback chose
        {"[1]\n", 1, 2, true, 2, JSON_ARRAY},
        {"[1]\n", 1, 2, false, 2, JSON_NONE},
    };
    for (const StopCase& s : stops) {
        SCOPED_TRACE(s.doc);
        MemorySource source;
        source.bytes = s.doc;
        Visits visits;
        visits.storeAt = s.code;
        visits.stopIndex = s.stopIndex;
        visits.keepOnStop = s.keep;
        Json json;
        EXPECT_EQ(s.code, parseMemory(json, source, recordVisit, &visits));
        EXPECT_EQ(s.code, json.error);
        EXPECT_EQ(s.visits, visits.seen.size());
        // A stop from the callback has to close the source just as a normal end does.
        EXPECT_EQ(1, source.closes);
        EXPECT_EQ(s.rootKind, json.root.kind);
    }
}

// Visits alternate between a number and its object, so index 10 is the number 5 in the sixth
// record. Most of the file is still unread at that point, and it has to be closed all the same.
TEST(JsonReader, StopInAFileClosesIt)
{
    TempUserDir dir;
    std::string doc = "[";
    for (int i = 0; i < 200; i++)
        doc += "{\"n\":" + std::to_string(i) + "},";
    dir.writeFile("big.jsn", doc + "]\n");
    Visits visits;
    visits.storeAt = 6;
    visits.stopIndex = 10;
    Json json;
    EXPECT_EQ(6, json.Parse(ReadChunk, recordVisit, "big.jsn", &visits));
    EXPECT_FALSE(ropened);
}

// Everything ReadChunk hands out of `name`, asked for `len` bytes a call.
std::string readAllChunks(const char* name, int len)
{
    // Takes one file through open, reads until a result of 0 or less, and close. A length above
    // 256 would overrun the local buffer; the callers use 128, 100 and 1.
    std::string got;
    unsigned char buf[256];
    if (ReadChunk(buf, 0, true, name) != 0)
        return "<not opened>";
    for (int n; (n = ReadChunk(buf, len, false, name)) > 0;)
        got.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    // Closes the stream. Without it the file would stay open into the next open or write.
    ReadChunk(buf, 0, true, nullptr);
    return got;
}

// The read stream shares its buffer with the write stream: files of any size,
// also past the buffer's 64 KB, come back byte for byte, also when read, written
// and read again in turns, or when a read is abandoned halfway.
TEST(JsonReader, FilesComeThroughReadChunkByteForByte)
{
    TempUserDir dir;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Sizes lie just below, at and just above one chunk of 128 and the 65536 bytes of the buffer;
    // the last one needs the buffer filled several times.
    for (size_t size : {0u, 1u, 127u, 128u, 129u, 65535u, 65536u, 65537u, 200003u}) {
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        dir.writeFile("in.bin", bytes);
        // 100 does not divide 65536, so with that length a request falls across the end of the
        // buffer.
        for (int len : {128, 100, 1}) {
            // Leaves out the 200003-byte file at one byte a call, which would take that many
            // calls.
            if (len == 1 && size > 70000)
                continue;
            EXPECT_EQ(bytes, readAllChunks("in.bin", len)) << size << " bytes, " << len << " a call";
        }

        // Half a read abandoned, then a write through the same buffer, then both files read.
        unsigned char buf[128];
        ASSERT_EQ(0, ReadChunk(buf, 0, true, "in.bin"));
        // size / 256 reads of 128 bytes cover about half the file: 65536 bytes give 256 reads and
        // 32768 bytes. Files below 256 bytes are opened and closed without a read.
        for (size_t i = 0; i < size / 256; i++)
            ReadChunk(buf, 128, false, "in.bin");
        ReadChunk(buf, 0, true, nullptr);
        // Reversing the bytes makes the two files differ, so data left in the shared buffer by one
        // stream would show in the other.
        std::string written = bytes;
        std::reverse(written.begin(), written.end());
        Buffer128 chunk;
        // Writing goes open, chunks, close. Open and each chunk answer 1, the final close 0. For
        // size 0 no chunk is sent, yet the file must exist afterwards and be empty.
        ASSERT_EQ(1, WriteBuffer(nullptr, true, false, "out.bin"));
        for (size_t at = 0; at < written.size(); at += 128) {
            // The last chunk carries the rest: 129 bytes go out as 128 and 1.
            chunk.length = static_cast<int16_t>(std::min<size_t>(128, written.size() - at));
            std::memcpy(chunk.data, written.data() + at, static_cast<size_t>(chunk.length));
            ASSERT_EQ(1, WriteBuffer(&chunk, false, false, "out.bin"));
        }
        ASSERT_EQ(0, WriteBuffer(nullptr, false, true, "out.bin"));
        EXPECT_EQ(written, readAllChunks("out.bin", 128)) << size << " bytes written";
        EXPECT_EQ(bytes, readAllChunks("in.bin", 128)) << size << " bytes after the write";
    }
    EXPECT_FALSE(ropened);
}

// ---- lookups ---------------------------------------------------------------------

TEST(JsonReader, FindByKeyIgnoresAsciiCaseAndKind)
{
    // Each lookup matches the key without regard to ASCII case and then checks the kind. A key
    // that exists with another kind gives null, the same as a missing key.
    MemorySource source;
    source.bytes = "{\"id\":7,\"Name\":\"x\",\"list\":[1],\"Sub\":{\"k\":1},\"\xc3\xa9\":1}\n";
    Json json;
    ASSERT_EQ(0, parseMemory(json, source));
    Vector<JsonKeyValue*>* members = json.root.getObject();
    ASSERT_NE(nullptr, members);

    ASSERT_NE(nullptr, Json::findInt("ID", members));
    EXPECT_EQ(7, *Json::findInt("ID", members));
    ASSERT_NE(nullptr, Json::findString("name", members));
    EXPECT_STREQ("x", Json::findString("NAME", members)->text);
    ASSERT_NE(nullptr, Json::findArray("LIST", members));
    EXPECT_EQ(1, Json::findArray("list", members)->count);
    ASSERT_NE(nullptr, Json::findObject("sub", members));
    EXPECT_NE(nullptr, Json::findInt("K", Json::findObject("sub", members)));

    // absent keys, other kinds, null arguments
    EXPECT_EQ(nullptr, Json::findInt("name", members));
    EXPECT_EQ(nullptr, Json::findString("id", members));
    EXPECT_EQ(nullptr, Json::findArray("sub", members));
    EXPECT_EQ(nullptr, Json::findObject("list", members));
    // A prefix of an existing key and a longer key that starts with it must both miss.
    EXPECT_EQ(nullptr, Json::findInt("i", members));
    EXPECT_EQ(nullptr, Json::findInt("idx", members));
    EXPECT_EQ(nullptr, Json::findInt(nullptr, members));
    EXPECT_EQ(nullptr, Json::findInt("id", static_cast<Vector<JsonKeyValue*>*>(nullptr)));
    Vector<JsonKeyValue*> empty;
    EXPECT_EQ(nullptr, Json::findInt("id", &empty));
    // bytes above 0x7F are not folded
    EXPECT_NE(nullptr, Json::findInt("\xc3\xa9", members));
    // 0xA9 and 0x89 differ only in bit 0x20, the bit that separates ASCII upper and lower case, so
    // a fold applied to all bytes would wrongly match here.
    EXPECT_EQ(nullptr, Json::findInt("\xc3\x89", members));
}

TEST(JsonReader, FindByKeySortsTheMembersOnce)
{
    // Keys around the letters, where folding to upper or lower case would
    // order them differently ('_' sits between 'Z' and 'a').
    const char* keys[]
        = {"b", "_x", "A", "[", "Zeta", "a_", "~", "10", "alpha", "B2", "z", "`", "Ab", "m", "@", "ab_"};
    const int n = sizeof keys / sizeof keys[0];
    std::string doc = "{";
    for (int i = 0; i < n; i++)
        doc += std::string(i ? "," : "") + "\"" + keys[i] + "\":" + std::to_string(i);
    MemorySource source;
    source.bytes = doc + "}\n";
    Json json;
    ASSERT_EQ(0, parseMemory(json, source));
    Vector<JsonKeyValue*>* members = json.root.getObject();
    // Parsing leaves the members in document order; the first lookup by key sorts them and sets
    // the flag.
    EXPECT_FALSE(members->flags & VECTOR_SORTED);

    for (int i = 0; i < n; i++) {
        int* v = Json::findInt(keys[i], members);
        ASSERT_NE(nullptr, v) << keys[i];
        // The value is the key's position in the document, so it shows that each value moved
        // together with its key.
        EXPECT_EQ(i, *v) << keys[i];
    }
    EXPECT_TRUE(members->flags & VECTOR_SORTED);
    EXPECT_STREQ("10", members->data[0]->key.text);  // reordered in place
    // Neighbours are compared after folding to lower case. std::string compares bytes as unsigned,
    // so '_' comes before the letters and '~' after them.
    for (int i = 1; i < n; i++) {
        std::string a = members->data[i - 1]->key.text, b = members->data[i]->key.text;
        for (auto& ch : a)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        for (auto& ch : b)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        EXPECT_LE(a, b);
    }
}

TEST(JsonReader, OfEqualKeysTheFirstInTheDocumentIsFound)
{
    // Short lists and long ones (sorted another way), equal keys spelt in
    // other cases, the first of them anywhere in the list.
    struct Case {
        int members;  // keys "k0".."k<n-1>", each given three times in a row of blocks
        int blocks;
    };
    // Multiplied out, the lists run from 4 to 999 entries. The first number must not be a multiple
    // of 7, as the key formula below depends on it.
    const Case cases[] = {{2, 2}, {3, 3}, {5, 3}, {8, 2}, {17, 3}, {40, 3}, {333, 3}};
    for (const Case& c : cases) {
        std::string doc = "{";
        for (int b = 0; b < c.blocks; b++) {
            for (int i = 0; i < c.members; i++) {
                // Each block in another order and case, so equal keys meet in every arrangement.
                const int k = b % 2 ? c.members - 1 - i : (i * 7 + b) % c.members;
                std::string key = "k" + std::to_string(k);
                if (b == 1)
                    key[0] = 'K';
                // The value records the block as well as the key: key 3 holds 3 in block 0, 100003
                // in block 1 and 200003 in block 2. The first of equal keys is therefore the one
                // with the smallest value.
                doc += "\"" + key + "\":" + std::to_string(b * 100000 + k) + ",";
            }
        }
        MemorySource source;
        source.bytes = doc + "}\n";
        Json json;
        ASSERT_EQ(0, parseMemory(json, source));
        Vector<JsonKeyValue*>* members = json.root.getObject();
        for (int k = 0; k < c.members; k++) {
            const std::string key = "K" + std::to_string(k);
            int* v = Json::findInt(key.c_str(), members);
            ASSERT_NE(nullptr, v) << c.members << " " << key;
            EXPECT_EQ(k, *v) << c.members << " " << key;  // the value of the first block
        }
        // Equal keys stay in the document's order after the sort.
        for (int i = 1; i < members->count; i++) {
            // Values of equal keys grow with the block number, so a pair out of document order
            // shows as a decrease.
            if (asciiCaseCompare(members->data[i - 1]->key.text, members->data[i]->key.text) == 0) {
                EXPECT_LT(members->data[i - 1]->value.number, members->data[i]->value.number)
                    << c.members << " " << members->data[i]->key.text;
            }
        }
    }
}

// Keys made of the bytes where a case fold or a prefix compare could slip: the
// letters' edges, the bytes beside them, bytes above 0x7F (some equal to a
// letter plus 0x80), and lengths on both sides of 8 and of the inline 31.
std::string randomKey(std::mt19937& random)
{
    // Holds no quote, backslash or control byte, so the keys can go into a document unescaped. The
    // sizeof - 1 below leaves out the terminating zero, which would cut a key short.
    static const char bytes[] = "@AZ[`az{-0\x7f\x80\xc1\xda\xe1\xfa\xff";
    // Includes 0, so empty keys occur too. 8 and 9 are listed twice and are drawn twice as often
    // as the others.
    static const int lengths[] = {0, 1, 2, 7, 8, 8, 9, 9, 10, 15, 16, 17, 31, 32, 40};
    const int length = lengths[random() % (sizeof lengths / sizeof lengths[0])];
    std::string key;
    for (int i = 0; i < length; i++)
        key += bytes[random() % (sizeof bytes - 1)];
    return key;
}

// The same key with its ASCII letters in random case, or one byte changed.
std::string variantOf(const std::string& key, std::mt19937& random)
{
    std::string v = key;
    for (char& c : v) {
        // Flipping bit 0x20 swaps the case of an ASCII letter: 0x41 becomes 0x61. Other bytes are
        // left alone, so up to here the result still equals the key when case is ignored.
        if (random() % 2 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            c = static_cast<char>(c ^ 0x20);
    }
    // One time in four a byte changes by xor with 1 or 2. Only its two lowest bits can move, which
    // keeps the keys free of quotes, backslashes and control bytes.
    if (!v.empty() && random() % 4 == 0)
        v[random() % v.size()] ^= static_cast<char>(1 + random() % 2);
    // One time in eight the last byte goes, which gives a key that is a proper prefix.
    if (!v.empty() && random() % 8 == 0)
        v.pop_back();
    return v;
}

TEST(JsonReader, LookupsAndTheSortAgreeWithAByteByByteCompare)
{
    // The oracle: the members in document order stably sorted by
    // asciiCaseCompare, and of equal keys the first in the document.
    std::mt19937 random(74);
    // Sought keys are also placed so that they end at a page's last bytes.
    const size_t PAGE = 4096;
    // aligned_alloc wants a size that is a multiple of the alignment, which two whole pages
    // satisfy.
    auto* pages = static_cast<char*>(std::aligned_alloc(PAGE, 2 * PAGE));
    ASSERT_NE(nullptr, pages);
    for (int round = 0; round < 400; round++) {
        // Every tenth round allows up to 120 keys, the others up to 20. At least one key is
        // needed, since the queries below take a remainder by n.
        const int n = 1 + static_cast<int>(random() % (round % 10 == 0 ? 120 : 20));
        std::vector<std::string> keys;
        std::string doc = "{";
        for (int i = 0; i < n; i++) {
            // The first key has no earlier one to vary, so i is tested before the remainder. About
            // a third of the later keys are variants, which brings equal and nearly equal keys
            // into one list.
            keys.push_back(i && random() % 3 == 0 ? variantOf(keys[random() % i], random)
                                                  : randomKey(random));
            doc += "\"" + keys.back() + "\":" + std::to_string(i) + ",";
        }
        MemorySource source;
        source.bytes = doc + "}\n";
        Json json;
        ASSERT_EQ(0, parseMemory(json, source)) << doc;
        Vector<JsonKeyValue*>* members = json.root.getObject();

        for (int q = 0; q < 2 * n + 4; q++) {
            const std::string sought = q % 2 ? variantOf(keys[random() % n], random) : randomKey(random);
            // Every fourth query puts the terminating zero on the last byte of the first page; the
            // others start up to 63 bytes earlier, which varies the alignment of the text.
            char* text = pages + PAGE - sought.size() - 1 - (q % 4 == 0 ? 0 : random() % 64);
            std::memcpy(text, sought.c_str(), sought.size() + 1);
            // A scan in document order gives the expected answer: the index of the first equal
            // key, or -1. Values are those same indices, so -1 cannot be confused with a hit.
            int expected = -1;
            for (int i = 0; i < n && expected < 0; i++) {
                if (asciiCaseCompare(keys[i].c_str(), text) == 0)
                    expected = i;
            }
            const int* found = Json::findInt(text, members);
            ASSERT_EQ(expected, found ? *found : -1) << "round " << round << " key " << sought;
        }
        // By now the queries above have sorted the members, so position i must hold the value
        // order[i].
        std::vector<int> order(n);
        for (int i = 0; i < n; i++)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            return asciiCaseCompare(keys[a].c_str(), keys[b].c_str()) < 0;
        });
        for (int i = 0; i < n; i++)
            ASSERT_EQ(order[i], members->data[i]->value.number) << "round " << round << " position " << i;
    }
    std::free(pages);
}

// Lists sorted one after another with the same length and last key: the
// order one sort found must not be taken for the next list where that list's
// keys differ, are in another order, or hold equal keys.
TEST(JsonReader, ListsOfOneShapeSortByTheirOwnKeys)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // the keys of the list after the first, last key kept
    };
    // Sorted without regard to case, these keys stand at positions 4, 1, 3, 2, 5, 0: Curve, Index,
    // Max-Positive, Middle, Offset, Type.
    const std::vector<std::string> first = {"Type", "Index", "Middle", "Max-Positive", "Curve", "Offset"};
    // Reusing the first list's order would fail in several rows. With MIDDLE at 2 and Middle at 3
    // that order puts 3 ahead of 2, but equal keys must keep document order, so the right result
    // is 4, 1, 2, 3, 5, 0. Max-PositiveA and Max-PositiveB agree in their first eight bytes and
    // are told apart only at the end.
    const Case cases[] = {
        {"the same keys", first},
        {"the same keys in other cases", {"TYPE", "index", "MIDDLE", "max-positive", "curve", "Offset"}},
        {"two keys swapped", {"Type", "Middle", "Index", "Max-Positive", "Curve", "Offset"}},
        {"a key renamed", {"Type", "Index", "Zz", "Max-Positive", "Curve", "Offset"}},
        {"equal keys in other cases", {"Type", "index", "Middle", "Index", "Curve", "Offset"}},
        {"keys differing after eight bytes",
         {"Type", "Max-PositiveB", "Middle", "Max-PositiveA", "Curve", "Offset"}},
        {"equal keys the first order swaps", {"Type", "Index", "MIDDLE", "Middle", "Curve", "Offset"}},
        {"equal keys after eight bytes",
         {"Type", "Index", "max-positive", "Max-Positive", "Curve", "Offset"}},
    };
    for (const Case& c : cases) {
        Json json;
        MemorySource source;
        std::string doc = "[";
        // The changed list comes twice, so it is sorted once right after a different list and once
        // right after its own twin.
        for (const std::vector<std::string>* keys : {&first, &c.keys, &c.keys}) {
            doc += doc.size() > 1 ? ",{" : "{";
            for (size_t i = 0; i < keys->size(); i++)
                doc += std::string(i ? "," : "") + "\"" + (*keys)[i] + "\":" + std::to_string(i);
            doc += "}";
        }
        source.bytes = doc + "]\n";
        ASSERT_EQ(0, parseMemory(json, source)) << c.name;
        for (int list = 0; list < 3; list++) {
            const std::vector<std::string>& keys = list ? c.keys : first;
            Vector<JsonKeyValue*>* members = Json::findObject(list, json.root.getArray());
            // The lookup is what sorts this list. Going through the lists in order makes each sort
            // follow the one before it.
            ASSERT_NE(nullptr, Json::findInt(keys[0].c_str(), members)) << c.name;
            std::vector<int> order(keys.size());
            for (size_t i = 0; i < keys.size(); i++)
                order[i] = static_cast<int>(i);
            std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
                return asciiCaseCompare(keys[a].c_str(), keys[b].c_str()) < 0;
            });
            for (size_t i = 0; i < keys.size(); i++)
                ASSERT_EQ(order[i], members->data[i]->value.number)
                    << c.name << ", list " << list << ", " << i;
        }
    }
}

// A nonzero result from append means the list did not take the item, so it still belongs to the
// caller and is deleted here. On success the list owns it.
template<class T> int appendOrDelete(Vector<T*>* list, T* item)
{
    const int refused = list->append(item);
    if (refused)
        delete item;
    return refused;
}

// 65535 is the largest 16-bit count. One entry more fails the whole parse, also when the full list
// is an inner one, and no tree is left. Each entry text ends in a comma, which relies on a
// trailing comma being accepted.
TEST(JsonReader, ListsHoldAtMost65535Entries)
{
    struct Case {
        const char* name;
        const char* open;
        const char* entry;
        const char* close;
        int entries;
        JsonError result;
    };
    const Case cases[] = {
        {"short array", "[", "1,", "]", 3, 0},
        {"short object", "{", "\"k\":1,", "}", 3, 0},
        {"array at the limit", "[", "1,", "]", 65535, 0},
        {"array past it", "[", "1,", "]", 65536, JSON_ERR_FULL},
        {"object at the limit", "{", "\"k\":1,", "}", 65535, 0},
        {"object past it", "{", "\"k\":1,", "}", 65536, JSON_ERR_FULL},
        {"nested array past it", "[[", "1,", "]]", 65536, JSON_ERR_FULL},
    };
    for (const Case& c : cases) {
        std::string doc = c.open;
        for (int i = 0; i < c.entries; i++)
            doc += c.entry;
        MemorySource source;
        source.bytes = doc + c.close + "\n";
        Json json;
        EXPECT_EQ(c.result, parseMemory(json, source)) << c.name;
        Vector<JsonValue*>* elements = json.root.getArray();
        Vector<JsonKeyValue*>* members = json.root.getObject();
        // After a failed parse both pointers are null, so the count is 0, as the next line
        // expects.
        const int count = elements ? elements->count : members ? members->count : 0;
        EXPECT_EQ(c.result == 0 ? c.entries : 0, count) << c.name;
        if (c.result == 0) {
            // A list read still grows, up to the limit.
            const int refused = elements ? appendOrDelete(elements, new JsonValue())
                                         : appendOrDelete(members, new JsonKeyValue("k"));
            EXPECT_EQ(c.entries == 65535 ? 1 : 0, refused) << c.name;
        }
    }
}

// Freed lists hand their storage on to the lists of later parses, also after
// the program grew them: every list of the next documents must come out whole.
TEST(JsonReader, ListsGrownAfterTheParseLeaveRoomForTheNextOnes)
{
    // Writes n consecutive integers as an array: from 0 with 3 gives [0,1,2].
    const auto numbers = [](int from, int n) {
        std::string text = "[";
        for (int i = 0; i < n; i++)
            text += (i ? "," : "") + std::to_string(from + i);
        return text + "]";
    };
    // Lists of 1 to 70 elements, the one of length n starting at 1000 * n. No value appears in two
    // lists, so elements that end up in the wrong list are visible.
    std::string later = "[";
    for (int n = 1; n <= 70; n++)
        later += (n > 1 ? "," : "") + numbers(1000 * n, n);
    later += "]";
    for (int read : {1, 7, 8, 9, 33, 64, 65}) {
        // Combines lists read at various lengths with various amounts of growth, 0 being the
        // control without growth.
        for (int grown : {0, 1, 8, 9, 40}) {
            Json json;
            MemorySource source;
            source.bytes = "[" + numbers(0, read) + "," + numbers(0, read) + "]\n";
            ASSERT_EQ(0, parseMemory(json, source));
            for (int i = 0; i < 2; i++) {
                Vector<JsonValue*>* list = Json::findArray(i, json.root.getArray());
                for (int k = 0; k < grown; k++)
                    ASSERT_EQ(0, appendOrDelete(list, new JsonValue()));
            }
            // The first round's parse frees the grown lists while replacing the tree; the second
            // frees the seventy lists the first one made.
            for (int round = 0; round < 2; round++) {
                MemorySource next;
                next.bytes = later + "\n";
                ASSERT_EQ(0, parseMemory(json, next));
                ASSERT_EQ(later, dump(&json.root)) << read << " read, " << grown << " grown";
            }
        }
    }
}

// An index lookup gives null outside 0 to count - 1, for an element of another kind and for a null
// list.
TEST(JsonReader, FindByIndexChecksRangeAndKind)
{
    MemorySource source;
    source.bytes = "[5,\"s\",[1,2],{\"a\":1}]\n";
    Json json;
    ASSERT_EQ(0, parseMemory(json, source));
    Vector<JsonValue*>* elements = json.root.getArray();
    ASSERT_NE(nullptr, elements);
    ASSERT_NE(nullptr, Json::findInt(0, elements));
    EXPECT_EQ(5, *Json::findInt(0, elements));
    EXPECT_STREQ("s", Json::findString(1, elements)->text);
    EXPECT_EQ(2, Json::findArray(2, elements)->count);
    EXPECT_EQ(1, Json::findObject(3, elements)->count);

    EXPECT_EQ(nullptr, Json::findString(0, elements));
    EXPECT_EQ(nullptr, Json::findInt(1, elements));
    EXPECT_EQ(nullptr, Json::findObject(2, elements));
    EXPECT_EQ(nullptr, Json::findArray(3, elements));
    EXPECT_EQ(nullptr, Json::findInt(-1, elements));
    EXPECT_EQ(nullptr, Json::findInt(4, elements));
    EXPECT_EQ(nullptr, Json::findInt(0, static_cast<Vector<JsonValue*>*>(nullptr)));
    EXPECT_EQ(4, elements->count);  // lookups past the end do not grow the list
}

// ---- values built by hand -----------------------------------------------------------

TEST(JsonValue, SetValueCopiesIntegersAndAdoptsPayloads)
{
    JsonValue v;
    EXPECT_EQ(JSON_NONE, v.kind);
    EXPECT_EQ(nullptr, v.getArray());
    EXPECT_EQ(nullptr, v.getObject());

    // An integer is passed by address and copied at once: the local variable is set to 0
    // afterwards and the value still reads -42.
    int n = -42;
    v.setValue(JSON_INT, &n);
    n = 0;
    EXPECT_EQ(JSON_INT, v.kind);
    EXPECT_EQ(-42, v.number);

    // Strings, arrays and objects must come from new, because the value takes ownership and frees
    // them when it is replaced or reset.
    v.setValue(JSON_STRING, new String("text"));
    EXPECT_EQ("\"text\"", dump(&v));

    auto* elements = new Vector<JsonValue*>();
    auto* element = new JsonValue();
    int one = 1;
    element->setValue(JSON_INT, &one);
    // The element now belongs to the list, and the list to v after the next call, so freeing v's
    // content frees both.
    elements->append(element);
    v.setValue(JSON_ARRAY, elements);  // frees the string
    EXPECT_EQ(elements, v.getArray());
    EXPECT_EQ(nullptr, v.getObject());

    auto* members = new Vector<JsonKeyValue*>();
    auto* member = new JsonKeyValue("k");
    member->value.setValue(JSON_ARRAY, new Vector<JsonValue*>());
    members->append(member);
    // After this call elements and element point to freed memory and must not be used again.
    v.setValue(JSON_OBJECT, members);  // frees the array with its element
    EXPECT_EQ("{\"k\":[]}", dump(&v));
    EXPECT_EQ(nullptr, v.getArray());

    // Frees the object with its member and the inner array, and leaves the value in the same empty
    // state as a new one.
    v.reset();
    EXPECT_EQ(JSON_NONE, v.kind);
    EXPECT_EQ(nullptr, v.payload);
}

}  // namespace test_json_reader
