// The streaming JSON writer and Serialize.
#include "runtime/json.h"

#include <cassert>
#include <cstring>

#include "runtime/json_bytes.h"
#include "runtime/stringcpp.h"

// ---- writer -------------------------------------------------------------------------------

// Collects a byte in the chunk and hands the chunk to the write callback when
// it is full. A zero byte hands over what the chunk holds at once, with the
// given flags: that is how the file is opened and closed.
int Json::write(uint8_t byte, bool open, bool close)
{
    if (byte != 0) {
        chunk.data[chunk.length++] = byte;
        chunk.position = chunk.length;
        if (chunk.length < static_cast<int>(sizeof chunk.data))
            return 1;
    }
    int r = writer ? writer(&chunk, open, close, context) : -1;
    chunk.position = 0;
    chunk.length = 0;
    return r;
}

bool Json::closeOutput()
{
    return write(0, false, true) >= 0;
}

inline bool Json::put(uint8_t byte)
{
    if (error != JSON_OK)
        return false;
    // Most bytes only join the chunk; write() hands it on once it is full.
    if (byte != 0 && chunk.length < static_cast<int>(sizeof chunk.data) - 1) {
        chunk.data[chunk.length++] = byte;
        chunk.position = chunk.length;
        return true;
    }
    if (write(byte, false, false) < 0) {
        error = JSON_ERR_IO;
        closeOutput();
        return false;
    }
    return true;
}

// Copies runs of bytes (none of them zero) into the chunk; the byte that fills
// it goes through put(), which hands the chunk on.
void Json::putText(const char* text, int length)
{
    const int last = static_cast<int>(sizeof chunk.data) - 1;
    while (length > 0 && error == JSON_OK) {
        const int room = last - chunk.length;
        if (room <= 0) {
            put(static_cast<uint8_t>(*text++));
            length--;
            continue;
        }
        const int n = length < room ? length : room;
        std::memcpy(chunk.data + chunk.length, text, static_cast<size_t>(n));
        chunk.length = static_cast<int16_t>(chunk.length + n);
        chunk.position = chunk.length;
        text += n;
        length -= n;
    }
}

// Whether a string byte goes out as it is.
static bool plainByte(uint8_t c)
{
    return c >= 32 && c != '"' && c != '\\';
}

// Writes a quoted string the reader takes back byte for byte: at most 127
// bytes (cut before a partial UTF-8 character), control bytes other than
// TAB, LF and CR replaced by '?'.
void Json::putEscaped(const char* text)
{
    if (!text)
        text = "";
    // Most strings are plain, short and fit the chunk: copied there in one
    // loop that finds their end too (a string that ends within 127 bytes is
    // never cut).
    const int room = static_cast<int>(sizeof chunk.data) - 1 - chunk.length;
    if (error == JSON_OK && room >= 2) {
        const int limit = room - 2 < JSON_MAX_STRING ? room - 2 : JSON_MAX_STRING;
        uint8_t* out = chunk.data + chunk.length;
        *out++ = '"';
        int i = 0;
        // Eight bytes at a time where they may be loaded; all eight are
        // stored, those from the first special byte on are overwritten or
        // lie past the chunk's length.
        for (int plain = 8; plain == 8 && i + 8 <= limit && JsonBytes::mayLoadEight(text + i);) {
            const uint64_t bytes = JsonBytes::load(text + i);
            std::memcpy(out, &bytes, sizeof bytes);
            plain = JsonBytes::firstSpecial(bytes);
            out += plain;
            i += plain;
        }
        for (; i < limit && plainByte(static_cast<uint8_t>(text[i])); i++)
            *out++ = static_cast<uint8_t>(text[i]);
        if (text[i] == 0) {
            *out++ = '"';
            chunk.length = static_cast<int16_t>(out - chunk.data);
            chunk.position = chunk.length;
            return;
        }
    }
    const int length
        = static_cast<int>(utf8CutLength(text, strnlen(text, JSON_MAX_STRING + 1), JSON_MAX_STRING));
    put('"');
    for (int i = 0; i < length; i++) {
        int run = i;
        while (run < length && plainByte(static_cast<uint8_t>(text[run])))
            run++;
        putText(text + i, run - i);
        if (run == length)
            break;
        i = run;
        uint8_t c = static_cast<uint8_t>(text[i]);
        switch (c) {
        case '\t':
            putText("\\t", 2);
            break;
        case '\n':
            putText("\\n", 2);
            break;
        case '\r':
            putText("\\r", 2);
            break;
        case '"':
            putText("\\\"", 2);
            break;
        case '\\':
            putText("\\\\", 2);
            break;
        default:
            put(c < 32 ? '?' : c);
            break;
        }
    }
    put('"');
}

// A literal the reader takes back as it is written.
[[maybe_unused]] static bool plainLiteral(JsonLiteral text)
{
    if (!text.text || text.length > JSON_MAX_STRING)
        return false;
    for (int i = 0; i < text.length; i++)
        if (!plainByte(static_cast<uint8_t>(text.text[i])))
            return false;
    return true;
}

// Writes the literal in quotes at `out`, which has room; gives the byte after it.
static inline uint8_t* putQuoted(uint8_t* out, JsonLiteral text)
{
    *out++ = '"';
    std::memcpy(out, text.text, static_cast<size_t>(text.length));
    out += text.length;
    *out++ = '"';
    return out;
}

// Writes what putEscaped and then put(after), when `after` is not zero, would
// write, copying the text without a look at its bytes.
void Json::putLiteral(JsonLiteral text, char after)
{
    assert(plainLiteral(text));
    const int last = static_cast<int>(sizeof chunk.data) - 1;
    const int n = text.length + (after ? 3 : 2);
    if (error == JSON_OK && chunk.length + n <= last) {
        uint8_t* out = putQuoted(chunk.data + chunk.length, text);
        *out = static_cast<uint8_t>(after);  // past the length when zero
        chunk.length = static_cast<int16_t>(chunk.length + n);
        chunk.position = chunk.length;
        return;
    }
    put('"');
    putText(text.text, text.length);
    put('"');
    if (after)
        put(static_cast<uint8_t>(after));
}

// Decimal digits of a magnitude.
static int digitCount(uint32_t magnitude)
{
    int digits = 1;
    for (uint32_t bound = 10; digits < 10 && magnitude >= bound; bound *= 10)
        digits++;
    return digits;
}

// The longest number, "-2147483648".
constexpr int LONGEST_INT = 11;

// Writes the number's decimal text at `out` (filled from its end); gives the
// byte after it.
static inline uint8_t* putDigits(uint8_t* out, int value)
{
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        magnitude = 0u - magnitude;
        *out++ = '-';
    }
    if (magnitude < 10) {  // most numbers in a model file
        *out++ = static_cast<uint8_t>('0' + magnitude);
        return out;
    }
    out += digitCount(magnitude);
    uint8_t* digit = out;
    do {
        *--digit = static_cast<uint8_t>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    return out;
}

int jsonIntText(int value, char (&text)[12])
{
    uint8_t digits[LONGEST_INT];
    const int length = static_cast<int>(putDigits(digits, value) - digits);
    const int first = LONGEST_INT - length;
    std::memcpy(text + first, digits, static_cast<size_t>(length));
    text[LONGEST_INT] = 0;
    return first;
}

void Json::putInt(int value)
{
    // With room for the longest number the digits go straight into the chunk.
    const int last = static_cast<int>(sizeof chunk.data) - 1;
    if (error == JSON_OK && chunk.length + LONGEST_INT <= last) {
        uint8_t* out = putDigits(chunk.data + chunk.length, value);
        chunk.length = static_cast<int16_t>(out - chunk.data);
        chunk.position = chunk.length;
        return;
    }
    // Near the chunk's end: the digits go through putText, which hands the full chunk on.
    uint8_t digits[LONGEST_INT];
    putText(reinterpret_cast<const char*>(digits), static_cast<int>(putDigits(digits, value) - digits));
}

JsonError Json::refuse()
{
    closeOutput();
    error = JSON_ERR_SYNTAX;
    return error;
}

JsonGrammar Json::topFrame() const
{
    return nestingCount ? static_cast<JsonGrammar>(nesting[nestingCount - 1]) : JSON_NONE;
}

// Ends the innermost frame.
void Json::popFrame()
{
    nestingCount--;
    if (nesting[nestingCount] != JSON_MEMBER)
        openContainerCount--;
}

// Refuses an item that would make the document malformed (so the reader
// would not take it back), and writes the comma an item needs.
JsonError Json::checkNesting(JsonGrammar kind)
{
    if (error != JSON_OK)
        return error;
    const JsonGrammar top = topFrame();
    bool allowed;
    switch (top) {
    case JSON_OBJECT:
        allowed = kind == JSON_MEMBER;
        break;
    case JSON_ARRAY:
        allowed = kind != JSON_MEMBER;
        break;
    default:  // top level (one root per file) or a member (one value)
        allowed = kind != JSON_MEMBER && lastWritten == JSON_NONE;
        break;
    }
    if (allowed && (kind == JSON_ARRAY || kind == JSON_OBJECT) && openContainerCount >= JSON_MAX_DEPTH)
        allowed = false;
    if (!allowed)
        return refuse();
    if ((top == JSON_ARRAY || top == JSON_OBJECT) && lastWritten != JSON_NONE)
        put(',');
    return error;
}

// Starts a new document on `write`: no error, nothing open, nothing written yet.
void Json::beginOutput(JsonWriteCallback write, const void* path)
{
    writer = write;
    context = path;
    error = JSON_OK;
    nestingCount = 0;
    openContainerCount = 0;
    lastWritten = JSON_NONE;
    chunk.position = 0;
    chunk.length = 0;
}

JsonError Json::openFile(JsonWriteCallback write, const void* path)
{
    beginOutput(write, path);
    if (this->write(0, true, false) < 0)
        error = JSON_ERR_IO;
    return error;
}

// Opens an object or array: the bracket goes out, the kind onto the nesting stack.
JsonError Json::openContainer(JsonGrammar kind, char bracket)
{
    if (checkNesting(kind) != JSON_OK || !put(uint8_t(bracket)))
        return error;
    return pushFrame(kind);
}

// Records a newly opened frame. checkNesting keeps the stack within its
// room; should it be full all the same, the document ends.
JsonError Json::pushFrame(JsonGrammar kind)
{
    if (nestingCount == sizeof nesting) {
        closeOutput();
        return error = JSON_ERR_FULL;
    }
    nesting[nestingCount++] = static_cast<uint8_t>(kind);
    if (kind != JSON_MEMBER)
        openContainerCount++;
    lastWritten = JSON_NONE;
    return error;
}

JsonError Json::openObject()
{
    return openContainer(JSON_OBJECT, '{');
}

JsonError Json::openArray()
{
    return openContainer(JSON_ARRAY, '[');
}

// Closes the innermost container, which must be of this kind.
JsonError Json::closeContainer(JsonGrammar kind, char bracket)
{
    if (error != JSON_OK)
        return error;
    if (topFrame() != kind)
        return refuse();
    if (put(uint8_t(bracket))) {
        popFrame();
        lastWritten = kind;
    }
    return error;
}

JsonError Json::closeObject()
{
    return closeContainer(JSON_OBJECT, '}');
}

JsonError Json::closeArray()
{
    return closeContainer(JSON_ARRAY, ']');
}

// Writes a member's name and colon where a member may stand.
bool Json::openMember(const char* name)
{
    if (checkNesting(JSON_MEMBER) != JSON_OK)
        return false;
    putEscaped(name);
    return put(':');
}

bool Json::openMember(JsonLiteral name)
{
    if (checkNesting(JSON_MEMBER) != JSON_OK)
        return false;
    putLiteral(name, ':');
    return error == JSON_OK;
}

JsonError Json::openObjectVar(const char* name)
{
    if (!openMember(name))
        return error;
    return pushFrame(JSON_MEMBER);
}

JsonError Json::openObjectVar(JsonLiteral name)
{
    if (!openMember(name))
        return error;
    return pushFrame(JSON_MEMBER);
}

JsonError Json::closeObjectVar()
{
    if (error != JSON_OK)
        return error;
    // A member without its value would leave "name":} in the file.
    if (topFrame() != JSON_MEMBER || lastWritten == JSON_NONE)
        return refuse();
    popFrame();
    lastWritten = JSON_MEMBER;
    return error;
}

// Records a value as written, once it went out whole.
JsonError Json::itemWritten(JsonGrammar kind)
{
    if (error == JSON_OK)
        lastWritten = kind;
    return error;
}

JsonError Json::addString(const char* text)
{
    if (checkNesting(JSON_STRING) != JSON_OK)
        return error;
    putEscaped(text);
    return itemWritten(JSON_STRING);
}

JsonError Json::addInt(int value)
{
    // Most numbers are array elements with room in the chunk for a comma and
    // the longest number: what checkNesting and putInt would write.
    const int last = static_cast<int>(sizeof chunk.data) - 1;
    if (error == JSON_OK && topFrame() == JSON_ARRAY && chunk.length + 1 + LONGEST_INT <= last) {
        uint8_t* out = chunk.data + chunk.length;
        if (lastWritten != JSON_NONE)
            *out++ = ',';
        out = putDigits(out, value);
        chunk.length = static_cast<int16_t>(out - chunk.data);
        chunk.position = chunk.length;
        lastWritten = JSON_INT;
        return error;
    }
    if (checkNesting(JSON_INT) != JSON_OK)
        return error;
    putInt(value);
    return itemWritten(JSON_INT);
}

// The member frame a value needs is left out: a member may stand only right
// inside an object, so the stack always has room for it, and a new member
// frame takes exactly one value, which these write.
JsonError Json::addIntMember(const char* name, int value)
{
    if (openMember(name))
        putInt(value);
    return itemWritten(JSON_MEMBER);
}

JsonError Json::addStringMember(const char* name, const char* text)
{
    if (openMember(name))
        putEscaped(text);
    return itemWritten(JSON_MEMBER);
}

JsonError Json::addIntMember(JsonLiteral name, int value)
{
    // Most members stand in an object with room in the chunk for a comma, the
    // quoted name, the colon and the longest number: what checkNesting,
    // putLiteral and putInt would write.
    assert(plainLiteral(name));
    const int last = static_cast<int>(sizeof chunk.data) - 1;
    if (error == JSON_OK && topFrame() == JSON_OBJECT
        && chunk.length + name.length + 4 + LONGEST_INT <= last) {
        uint8_t* out = chunk.data + chunk.length;
        if (lastWritten != JSON_NONE)
            *out++ = ',';
        out = putQuoted(out, name);
        *out++ = ':';
        out = putDigits(out, value);
        chunk.length = static_cast<int16_t>(out - chunk.data);
        chunk.position = chunk.length;
        lastWritten = JSON_MEMBER;
        return error;
    }
    if (openMember(name))
        putInt(value);
    return itemWritten(JSON_MEMBER);
}

JsonError Json::addStringMember(JsonLiteral name, const char* text)
{
    if (openMember(name))
        putEscaped(text);
    return itemWritten(JSON_MEMBER);
}

JsonError Json::addStringMember(JsonLiteral name, JsonLiteral text)
{
    if (openMember(name))
        putLiteral(text, 0);
    return itemWritten(JSON_MEMBER);
}

JsonError Json::closeFile()
{
    if (error != JSON_OK)
        return error;
    if (!closeOutput())
        error = JSON_ERR_IO;
    else if (nestingCount != 0 || lastWritten == JSON_NONE)
        error = JSON_ERR_SYNTAX;  // unclosed frames, or no root value at all
    return error;
}

// ---- indented form ------------------------------------------------------------------------

// True when the tree can be written so that the reader takes it back.
static bool serializable(const JsonValue* v, int depth)
{
    if (!v)
        return false;
    switch (v->kind) {
    case JSON_INT:
    case JSON_STRING:
        return true;
    case JSON_ARRAY: {
        if (depth > JSON_MAX_DEPTH)
            return false;
        const Vector<JsonValue*>* elements = v->getArray();
        for (int i = 0; elements && i < elements->count; i++)
            if (!serializable(elements->data[i], depth + 1))
                return false;
        return true;
    }
    case JSON_OBJECT: {
        if (depth > JSON_MAX_DEPTH)
            return false;
        const Vector<JsonKeyValue*>* members = v->getObject();
        for (int i = 0; members && i < members->count; i++)
            if (!members->data[i] || !serializable(&members->data[i]->value, depth + 1))
                return false;
        return true;
    }
    default:
        return false;
    }
}

static const char blanks[] = "                                                                ";

// Indents by n blanks, put in pieces of the blanks line.
void Json::putIndent(int n)
{
    while (n > 0) {
        int piece = n < static_cast<int>(sizeof blanks - 1) ? n : sizeof blanks - 1;
        putText(blanks, piece);
        n -= piece;
    }
}

// Each item of a container at `level` on its own line, 2 x level blanks in, after the comma
// that ends the item before it.
void Json::putItemStart(int index, int level)
{
    if (index > 0)
        put(',');
    put('\n');
    putIndent(2 * level);
}

// The closing bracket on its own line, one level out.
void Json::putContainerEnd(int level, char bracket)
{
    put('\n');
    putIndent(2 * (level - 1));
    put(uint8_t(bracket));
}

void Json::serializeValue(const JsonValue* v, int level)
{
    switch (v->kind) {
    case JSON_INT:
        putInt(v->number);
        break;
    case JSON_STRING: {
        const String* s = static_cast<const String*>(v->payload);
        putEscaped(s ? s->text : "");
        break;
    }
    case JSON_ARRAY: {
        const Vector<JsonValue*>* elements = v->getArray();
        int n = elements ? elements->count : 0;
        put('[');
        for (int i = 0; i < n; i++) {
            putItemStart(i, level);
            serializeValue(elements->data[i], level + 1);
        }
        putContainerEnd(level, ']');
        break;
    }
    case JSON_OBJECT: {
        const Vector<JsonKeyValue*>* members = v->getObject();
        int n = members ? members->count : 0;
        put('{');
        for (int i = 0; i < n; i++) {
            putItemStart(i, level);
            putEscaped(members->data[i]->key.text);
            put(':');
            serializeValue(&members->data[i]->value, level + 1);
        }
        putContainerEnd(level, '}');
        break;
    }
    default:
        break;
    }
}

JsonError Json::Serialize(JsonWriteCallback write, const void* path)
{
    beginOutput(write, path);
    // Checked before the file is opened, so a refused tree leaves the old file as it was.
    if (!serializable(&root, 1))
        return error = JSON_ERR_SYNTAX;
    if (this->write(0, true, false) < 0)
        return error = JSON_ERR_IO;
    serializeValue(&root, 1);
    put('\n');
    if (error == JSON_OK && !closeOutput())
        error = JSON_ERR_IO;
    return error;
}
