#pragma once
// The firmware's JSON dialect: integers only, strings of at most 127 bytes,
// `//` line comments. The reader streams a document through a read callback
// in 128-byte chunks and offers every completed value to a select callback,
// which keeps it in the tree or drops it at once. The writer streams a
// document out through a write callback without building a tree; Serialize
// writes a whole tree in the indented form.

#include <cstddef>
#include <cstdint>

#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

// Value kinds (also the writer's nesting frames).
enum JsonGrammar : int32_t {
    JSON_NONE = 0,
    JSON_INT = 1,
    JSON_STRING = 2,
    JSON_ARRAY = 3,
    JSON_OBJECT = 4,
    JSON_MEMBER = 5,  // an object member; used only by the writer's nesting
};

// Results of the reader, the writer and the select callbacks. Callbacks may
// store codes of their own; the reader passes any nonzero code through.
using JsonError = int;
enum : int {
    JSON_OK = 0,
    JSON_ERR_IO = 2,       // the file could not be opened or written
    JSON_ERR_LEXICAL = 3,  // a byte that starts or continues no token
    JSON_ERR_SYNTAX = 4,   // tokens in the wrong order, or nesting too deep
    JSON_ERR_FULL = 5,     // a container could not take another entry
    JSON_ERR_STOPPED = 6,  // a select callback has what it was looking for
};

enum JsonToken : uint8_t {
    JSON_TOKEN_ARRAY_OPEN = 0,
    JSON_TOKEN_ARRAY_CLOSE = 1,
    JSON_TOKEN_OBJECT_OPEN = 2,
    JSON_TOKEN_OBJECT_CLOSE = 3,
    JSON_TOKEN_COLON = 4,
    JSON_TOKEN_COMMA = 5,
    JSON_TOKEN_STRING = 6,
    JSON_TOKEN_INTEGER = 7,
    JSON_TOKEN_END = 8,
    JSON_TOKEN_ERROR = 9,
};

// Containers deeper than this are refused by the reader and the writer alike.
constexpr int JSON_MAX_DEPTH = 64;
// Longest string, in bytes, the reader takes (its token holds one byte more).
constexpr int JSON_MAX_STRING = 127;

struct JsonKeyValue;

// A text the writer copies as it is, without looking for bytes to escape:
// a member name or value the program spells out, such as a model file's keys
// and record types. It holds no quote, backslash or control byte; a literal
// of more than JSON_MAX_STRING bytes does not compile, and neither does a
// char buffer, whose bytes may be anything. Where such a text comes as a
// pointer (a table of names), it is named explicitly; a null one is empty.
struct JsonLiteral {
    template<size_t N> constexpr JsonLiteral(const char (&literal)[N]) : JsonLiteral(&literal[0])
    {
        static_assert(N - 1 <= JSON_MAX_STRING, "a literal the reader takes back");
    }
    template<size_t N> JsonLiteral(char (&buffer)[N]) = delete;
    constexpr explicit JsonLiteral(const char* name)
        : text(name ? name : ""), length(name ? static_cast<int>(__builtin_strlen(name)) : 0)
    {
    }

    const char* text;
    int length;  // bytes before the terminator
};

// Writes `value` in decimal as the writer writes an integer into the end of
// `text` (its terminator at text[11]); gives the index of its first character.
int jsonIntText(int value, char (&text)[12]);

class JsonValue {
public:
    JsonGrammar kind = JSON_NONE;
    int32_t number = 0;
    // JSON_STRING: String*, JSON_ARRAY: Vector<JsonValue*>*,
    // JSON_OBJECT: Vector<JsonKeyValue*>*, all owned; null otherwise.
    void* payload = nullptr;

    JsonValue() = default;
    ~JsonValue();
    // Nodes come from a per-thread store of freed ones (see JsonKeyValue).
    static void* operator new(size_t bytes);
    static void operator delete(void* p, size_t bytes);
    JsonValue(const JsonValue&) = delete;
    JsonValue& operator=(const JsonValue&) = delete;

    // Frees the payload with its whole subtree; the kind becomes JSON_NONE.
    void reset();
    // Frees the old payload and stores the new kind. JSON_INT copies the int
    // that `payload` points to (0 for null); JSON_STRING, JSON_ARRAY and
    // JSON_OBJECT adopt the pointer; other kinds keep no payload.
    void setValue(JsonGrammar kind, void* payload);
    Vector<JsonValue*>* getArray() const;
    Vector<JsonKeyValue*>* getObject() const;
};

struct JsonKeyValue {
    // A short key is kept in the node itself (borrowed by `key`), a longer one
    // on the heap; either way `key` is never written after construction.
    String key;
    JsonValue value;
    // The key's first eight bytes, ASCII case folded, packed first byte
    // highest and padded with zeros: most lookups compare only this.
    uint64_t keyPrefix = 0;

    explicit JsonKeyValue(const char* name);
    explicit JsonKeyValue(const String& name) : JsonKeyValue(name.text) {}
    JsonKeyValue(const JsonKeyValue&) = delete;
    JsonKeyValue& operator=(const JsonKeyValue&) = delete;

    // A model file's load makes and frees thousands of nodes, record by record,
    // far more than the C heap keeps ready per thread: freed nodes are kept for
    // the next record instead.
    static void* operator new(size_t bytes);
    static void operator delete(void* p, size_t bytes);

private:
    // The reader's: `length` bytes before the terminator. Inline in the
    // reader's member loop, made there alone.
    friend class Json;
    inline JsonKeyValue(const char* name, size_t length);

    char shortKey[32];
};

// Read callback: open (buf, 0, true, context) gives < 0 when the input
// cannot be opened; chunk reads (buf, 128, false, context) give 1..128 bytes
// placed at buf, or < 0 at the end or on failure; the final close call is
// (buf, 0, true, nullptr).
using JsonReadCallback = int (*)(unsigned char* buf, int len, bool open, const void* context);
// Select callback: true keeps the value in its container; a nonzero code
// stored in *result stops the parse with that code.
using JsonSelectCallback = bool (*)(JsonValue* value, JsonError* result, void* user);
// Write callback: gets the chunk (its `length` bytes are due), the open and
// close flags and the context; < 0 is a failure.
using JsonWriteCallback = int (*)(Buffer128* chunk, bool open, bool close, const void* context);

class Json {
public:
    // Reader state. `line` is first so callers can report where a parse stopped.
    int line = 1;
    Buffer128 chunk;
    JsonValue root;
    JsonError error = JSON_OK;
    JsonToken lastToken = JSON_TOKEN_END;
    JsonReadCallback reader = nullptr;
    JsonSelectCallback select = nullptr;
    // When set, only objects are offered to the select callback; every other
    // value is kept as a callback that keeps it would keep it. Parse leaves it
    // as it is.
    bool selectObjectsOnly = false;
    JsonWriteCallback writer = nullptr;
    const void* context = nullptr;
    void* user = nullptr;

    // Writer state: the open frames (JSON_ARRAY, JSON_OBJECT, JSON_MEMBER),
    // innermost last, how many of them are containers, and the kind of the
    // last complete item at the current level. At most JSON_MAX_DEPTH
    // containers are open, a member frame only right inside an object.
    uint8_t nesting[2 * JSON_MAX_DEPTH] = {};
    uint8_t nestingCount = 0;
    uint8_t openContainerCount = 0;
    JsonGrammar lastWritten = JSON_NONE;

    Json();
    ~Json();
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;

    void reset();

    // Reads one document into `root`; see JsonReadCallback/JsonSelectCallback.
    JsonError Parse(JsonReadCallback read, JsonSelectCallback select, const void* context, void* user);

    // Lookups by key (ASCII case ignored) in an object's member list. The
    // first lookup sorts the list by key in place, keeping the document's
    // order among equal keys; of two equal keys the first in the document is
    // found.
    static int* findInt(const char* key, Vector<JsonKeyValue*>* members);
    static String* findString(const char* key, Vector<JsonKeyValue*>* members);
    static Vector<JsonValue*>* findArray(const char* key, Vector<JsonKeyValue*>* members);
    static Vector<JsonKeyValue*>* findObject(const char* key, Vector<JsonKeyValue*>* members);
    // Lookups by index in an array's element list.
    static int* findInt(int index, Vector<JsonValue*>* elements);
    static String* findString(int index, Vector<JsonValue*>* elements);
    static Vector<JsonValue*>* findArray(int index, Vector<JsonValue*>* elements);
    static Vector<JsonKeyValue*>* findObject(int index, Vector<JsonValue*>* elements);

    // Streaming writer. Every call returns `error`, which sticks: once it is
    // nonzero nothing more is written. A refused call closes the file and
    // gives 4; a failed write closes it and gives 2.
    JsonError openFile(JsonWriteCallback write, const void* context);
    JsonError openObject();
    JsonError openArray();
    JsonError closeObject();
    JsonError closeArray();
    JsonError openObjectVar(const char* name);
    JsonError closeObjectVar();
    JsonError addString(const char* text);
    JsonError addInt(int value);
    // A whole member with an integer or string value: what openObjectVar,
    // addInt or addString and closeObjectVar write and give, in one call.
    JsonError addIntMember(const char* name, int value);
    JsonError addStringMember(const char* name, const char* text);
    // The same with a name (and text) copied as they are. A string literal
    // argument takes the overloads above; pass a JsonLiteral to take these.
    JsonError openObjectVar(JsonLiteral name);
    JsonError addIntMember(JsonLiteral name, int value);
    JsonError addStringMember(JsonLiteral name, const char* text);
    JsonError addStringMember(JsonLiteral name, JsonLiteral text);
    JsonError closeFile();

    // Writes the tree in `root`, indented by two blanks per level, and closes
    // the file: 0, 2 when a write fails, 4 when the tree holds something the
    // reader would not take back (an empty node, nesting too deep).
    JsonError Serialize(JsonWriteCallback write, const void* context);

private:
    // Reader
    int refill();
    int peekByte();
    void takeByte();
    bool skipBlanks();
    JsonToken nextToken();
    JsonToken nextSeparator();
    const uint8_t* plainRunEnd(const uint8_t* p, const uint8_t* end) const;
    JsonToken scanString();
    bool stringInPlace(const uint8_t* start, const uint8_t* p);
    JsonToken scanStringFrom(const uint8_t* start, const uint8_t* p);
    JsonToken scanStringByBytes();
    bool putTokenByte(int c);
    JsonToken scanInteger(uint8_t first);
    JsonToken scanIntegerAcrossChunks(uint32_t value, bool negative);
    void clearToken();
    JsonError parseValue(JsonValue* into, JsonToken first, int depth);
    JsonError takeValue(JsonValue* into, JsonToken first, int depth);
    JsonError parseArray(JsonValue* into, int depth);
    JsonError parseObject(JsonValue* into, int depth);
    bool offer(JsonValue* value, JsonError* result);
    bool pushItem(void* item);
    bool growItems();
    template<class T> Vector<T*>* takeItems(int from);
    template<class T> void dropItems(int from);
    template<class T> JsonError keepItem(T* item, JsonValue* value, int from);
    template<class T> JsonError closeList(JsonValue* into, JsonGrammar kind, int from, JsonError r);

    bool inputEnded = false;
    int32_t tokenNumber = 0;
    // The last string token, NUL-terminated: in the chunk where it stood whole,
    // or in tokenBuffer when it straddled chunks or held escapes.
    const char* tokenText = tokenBuffer;
    uint8_t tokenLength = 0;
    char tokenBuffer[JSON_MAX_STRING + 1] = {};
    // The items of the containers being read, innermost last: each container's
    // list is made once, when it closes.
    void** items = nullptr;
    int itemCount = 0;
    int itemRoom = 0;

    // Writer
    void beginOutput(JsonWriteCallback write, const void* context);
    int write(uint8_t byte, bool open, bool close);
    bool put(uint8_t byte);
    void putText(const char* text, int length);
    void putEscaped(const char* text);
    void putLiteral(JsonLiteral text, char after);
    void putInt(int value);
    JsonError refuse();
    JsonError checkNesting(JsonGrammar kind);
    JsonError openContainer(JsonGrammar kind, char bracket);
    JsonError closeContainer(JsonGrammar kind, char bracket);
    JsonError pushFrame(JsonGrammar kind);
    JsonError itemWritten(JsonGrammar kind);
    bool openMember(const char* name);
    bool openMember(JsonLiteral name);
    bool closeOutput();
    JsonGrammar topFrame() const;
    void popFrame();
    void putIndent(int blanks);
    void putItemStart(int index, int level);
    void putContainerEnd(int level, char bracket);
    void serializeValue(const JsonValue* value, int level);
};
