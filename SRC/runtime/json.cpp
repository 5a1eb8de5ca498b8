#include "json.h"

#include <cstring>

// ---- tree nodes ------------------------------------------------------------------

static void freeElements(Vector<JsonValue*>* elements)
{
    if (!elements)
        return;
    for (int i = 0; i < elements->count; i++)
        delete elements->data[i];
    delete elements;
}

static void freeMembers(Vector<JsonKeyValue*>* members)
{
    if (!members)
        return;
    for (int i = 0; i < members->count; i++)
        delete members->data[i];
    delete members;
}

JsonValue::~JsonValue()
{
    reset();
}

void JsonValue::reset()
{
    switch (kind) {
    case JSON_STRING:
        delete static_cast<String*>(payload);
        break;
    case JSON_ARRAY:
        freeElements(static_cast<Vector<JsonValue*>*>(payload));
        break;
    case JSON_OBJECT:
        freeMembers(static_cast<Vector<JsonKeyValue*>*>(payload));
        break;
    default:
        break;
    }
    kind = JSON_NONE;
    payload = nullptr;
}

void JsonValue::setValue(JsonGrammar newKind, void* newPayload)
{
    reset();
    kind = newKind;
    switch (newKind) {
    case JSON_INT:
        number = newPayload ? *static_cast<const int*>(newPayload) : 0;
        break;
    case JSON_STRING:
    case JSON_ARRAY:
    case JSON_OBJECT:
        payload = newPayload;
        break;
    default:
        break;
    }
}

Vector<JsonValue*>* JsonValue::getArray() const
{
    return kind == JSON_ARRAY ? static_cast<Vector<JsonValue*>*>(payload) : nullptr;
}

Vector<JsonKeyValue*>* JsonValue::getObject() const
{
    return kind == JSON_OBJECT ? static_cast<Vector<JsonKeyValue*>*>(payload) : nullptr;
}

// ---- document ---------------------------------------------------------------------

Json::Json() : token(JSON_MAX_STRING + 1)
{
    reset();
}

void Json::reset()
{
    line = 1;
    chunk.position = 0;
    chunk.length = 0;
    error = JSON_OK;
    root.reset();
    token.clear();
    lastToken = JSON_TOKEN_END;
    reader = nullptr;
    select = nullptr;
    writer = nullptr;
    context = nullptr;
    user = nullptr;
    inputEnded = false;
    tokenNumber = 0;
    nesting.clear();
    lastWritten = JSON_NONE;
}

// ---- tokenizer ---------------------------------------------------------------------
// Bytes are pulled one at a time from the chunk, which is refilled whenever it
// runs dry, so a token may straddle chunk boundaries at any byte.

int Json::peekByte()
{
    if (chunk.position >= chunk.length) {
        if (inputEnded)
            return -1;
        int n = reader(chunk.data, sizeof chunk.data, false, context);
        // A callback that gives nothing would otherwise be asked forever.
        if (n <= 0) {
            inputEnded = true;
            chunk.position = 0;
            chunk.length = 0;
            return -1;
        }
        if (n > static_cast<int>(sizeof chunk.data))
            n = sizeof chunk.data;
        chunk.position = 0;
        chunk.length = static_cast<int16_t>(n);
    }
    return chunk.data[chunk.position];
}

void Json::takeByte()
{
    chunk.position++;
}

JsonToken Json::nextToken()
{
    JsonToken t = JSON_TOKEN_ERROR;
    for (;;) {
        int c = peekByte();
        if (c < 0) {
            t = JSON_TOKEN_END;
            break;
        }
        takeByte();
        if (c == '\n') {
            line++;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        if (c == '/') {
            if (peekByte() != '/')
                break;
            takeByte();
            // The comment must end with its LF: a document may not stop inside one.
            for (c = peekByte(); c >= 0 && c != '\n'; c = peekByte())
                takeByte();
            if (c < 0)
                break;
            takeByte();
            line++;
            continue;
        }
        switch (c) {
        case '[': t = JSON_TOKEN_ARRAY_OPEN; break;
        case ']': t = JSON_TOKEN_ARRAY_CLOSE; break;
        case '{': t = JSON_TOKEN_OBJECT_OPEN; break;
        case '}': t = JSON_TOKEN_OBJECT_CLOSE; break;
        case ':': t = JSON_TOKEN_COLON; break;
        case ',': t = JSON_TOKEN_COMMA; break;
        case '"': t = scanString(); break;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                t = scanInteger(static_cast<uint8_t>(c));
            break;
        }
        break;
    }
    lastToken = t;
    return t;
}

// The byte an escape stands for, or -1 for an escape the dialect does not know.
static int unescape(int e)
{
    switch (e) {
    case '"':
    case '\\': return e;
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return -1;
    }
}

JsonToken Json::scanString()
{
    token.clear();
    for (;;) {
        int c = peekByte();
        if (c < 32)
            break; // end of input, or a control byte (LF included)
        takeByte();
        if (c == '"')
            return JSON_TOKEN_STRING;
        if (c == '\\') {
            int e = peekByte();
            if (e < 32)
                break; // end of input, or a control byte
            takeByte();
            c = unescape(e);
            if (c < 0) {
                // Unknown escapes stay as written, backslash included.
                if (token.append('\\') != 0)
                    break;
                c = e;
            }
        }
        if (token.append(static_cast<char>(c)) != 0)
            break; // longer than the token holds
    }
    token.clear();
    return JSON_TOKEN_ERROR;
}

JsonToken Json::scanInteger(uint8_t first)
{
    bool negative = first == '-';
    // Unsigned arithmetic: the value wraps modulo 2^32 without undefined behaviour.
    uint32_t value = negative ? 0u : static_cast<uint32_t>(first - '0');
    for (;;) {
        int c = peekByte();
        if (c < 0)
            return JSON_TOKEN_ERROR; // a document may not end right after a number
        if (c < '0' || c > '9')
            break;
        takeByte();
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    if (negative)
        value = 0u - value;
    tokenNumber = static_cast<int32_t>(value);
    return JSON_TOKEN_INTEGER;
}

// ---- grammar -----------------------------------------------------------------------

bool Json::offer(JsonValue* value, JsonError* result)
{
    *result = JSON_OK;
    return select ? select(value, result, user) : true;
}

// `depth` counts the containers around `into`.
JsonError Json::parseValue(JsonValue* into, JsonToken first, int depth)
{
    switch (first) {
    case JSON_TOKEN_ARRAY_OPEN: {
        if (depth >= JSON_MAX_DEPTH)
            return JSON_ERR_SYNTAX;
        auto* elements = new Vector<JsonValue*>();
        JsonError r = parseArray(elements, depth + 1);
        if (r != JSON_OK) {
            freeElements(elements);
            return r;
        }
        into->setValue(JSON_ARRAY, elements);
        return JSON_OK;
    }
    case JSON_TOKEN_OBJECT_OPEN: {
        if (depth >= JSON_MAX_DEPTH)
            return JSON_ERR_SYNTAX;
        auto* members = new Vector<JsonKeyValue*>();
        JsonError r = parseObject(members, depth + 1);
        if (r != JSON_OK) {
            freeMembers(members);
            return r;
        }
        into->setValue(JSON_OBJECT, members);
        return JSON_OK;
    }
    case JSON_TOKEN_STRING:
        into->setValue(JSON_STRING, new String(token));
        return JSON_OK;
    case JSON_TOKEN_INTEGER:
        into->setValue(JSON_INT, &tokenNumber);
        return JSON_OK;
    case JSON_TOKEN_ERROR:
        return JSON_ERR_LEXICAL;
    default:
        return JSON_ERR_SYNTAX;
    }
}

JsonError Json::parseArray(Vector<JsonValue*>* elements, int depth)
{
    for (;;) {
        JsonToken t = nextToken();
        if (t == JSON_TOKEN_ARRAY_CLOSE)
            return JSON_OK; // also after a trailing comma
        auto* element = new JsonValue();
        JsonError r = parseValue(element, t, depth);
        if (r != JSON_OK) {
            delete element;
            return r;
        }
        JsonError result;
        if (offer(element, &result)) {
            if (elements->append(element) != 0) {
                delete element;
                return JSON_ERR_FULL;
            }
        } else {
            delete element;
        }
        if (result != JSON_OK)
            return result;
        t = nextToken();
        if (t == JSON_TOKEN_ARRAY_CLOSE)
            return JSON_OK;
        if (t != JSON_TOKEN_COMMA)
            return JSON_ERR_SYNTAX;
    }
}

JsonError Json::parseObject(Vector<JsonKeyValue*>* members, int depth)
{
    for (;;) {
        JsonToken t = nextToken();
        if (t == JSON_TOKEN_OBJECT_CLOSE)
            return JSON_OK; // also after a trailing comma
        if (t != JSON_TOKEN_STRING)
            return JSON_ERR_SYNTAX;
        auto* member = new JsonKeyValue(token);
        if (nextToken() != JSON_TOKEN_COLON) {
            delete member;
            return JSON_ERR_SYNTAX;
        }
        JsonError r = parseValue(&member->value, nextToken(), depth);
        if (r != JSON_OK) {
            delete member;
            return r;
        }
        JsonError result;
        if (offer(&member->value, &result)) {
            if (members->append(member) != 0) {
                delete member;
                return JSON_ERR_FULL;
            }
        } else {
            delete member;
        }
        if (result != JSON_OK)
            return result;
        t = nextToken();
        if (t == JSON_TOKEN_OBJECT_CLOSE)
            return JSON_OK;
        if (t != JSON_TOKEN_COMMA)
            return t == JSON_TOKEN_ERROR ? JSON_ERR_LEXICAL : JSON_ERR_SYNTAX;
    }
}

JsonError Json::Parse(JsonReadCallback read, JsonSelectCallback selectValue,
                      const void* readContext, void* userPointer)
{
    root.reset();
    reader = read;
    select = selectValue;
    context = readContext;
    user = userPointer;
    line = 1;
    chunk.position = 0;
    chunk.length = 0;
    inputEnded = false;
    token.clear();
    lastToken = JSON_TOKEN_END;
    error = JSON_OK;

    if (!read || read(chunk.data, 0, true, context) < 0) {
        error = JSON_ERR_IO;
        return error;
    }
    JsonError r = parseValue(&root, nextToken(), 0);
    if (r == JSON_OK && select) {
        if (!select(&root, &r, user))
            root.reset();
    }
    error = r;
    read(chunk.data, 0, true, nullptr);
    return r;
}

// ---- lookups --------------------------------------------------------------------------

// ASCII-only case folding: strcasecmp would follow the C locale, which Qt sets
// from the user's environment.
static int compareKeys(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = static_cast<unsigned char>(*a);
        int cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// Shell sort with halving gaps; reorders the members in place.
static void sortMembers(Vector<JsonKeyValue*>* members)
{
    int n = members->count;
    JsonKeyValue** a = members->data;
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = 0; i < n - gap; i++) {
            for (int j = i; j >= 0 && compareKeys(a[j]->key.text, a[j + gap]->key.text) > 0;
                 j -= gap) {
                JsonKeyValue* t = a[j];
                a[j] = a[j + gap];
                a[j + gap] = t;
            }
        }
    }
}

static JsonValue* findMember(const char* key, Vector<JsonKeyValue*>* members)
{
    if (!key || !members || members->count == 0)
        return nullptr;
    if (!(members->flags & VECTOR_SORTED)) {
        sortMembers(members);
        members->flags |= VECTOR_SORTED;
    }
    int low = 0;
    int high = members->count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = compareKeys(members->data[mid]->key.text, key);
        if (c == 0)
            return &members->data[mid]->value;
        if (c > 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

static JsonValue* findElement(int index, Vector<JsonValue*>* elements)
{
    if (!elements || index < 0 || index >= elements->count)
        return nullptr;
    return elements->data[index];
}

static int* asInt(JsonValue* v)
{
    return v && v->kind == JSON_INT ? &v->number : nullptr;
}

static String* asString(JsonValue* v)
{
    return v && v->kind == JSON_STRING ? static_cast<String*>(v->payload) : nullptr;
}

int* Json::findInt(const char* key, Vector<JsonKeyValue*>* members)
{
    return asInt(findMember(key, members));
}

String* Json::findString(const char* key, Vector<JsonKeyValue*>* members)
{
    return asString(findMember(key, members));
}

Vector<JsonValue*>* Json::findArray(const char* key, Vector<JsonKeyValue*>* members)
{
    JsonValue* v = findMember(key, members);
    return v ? v->getArray() : nullptr;
}

Vector<JsonKeyValue*>* Json::findObject(const char* key, Vector<JsonKeyValue*>* members)
{
    JsonValue* v = findMember(key, members);
    return v ? v->getObject() : nullptr;
}

int* Json::findInt(int index, Vector<JsonValue*>* elements)
{
    return asInt(findElement(index, elements));
}

String* Json::findString(int index, Vector<JsonValue*>* elements)
{
    return asString(findElement(index, elements));
}

Vector<JsonValue*>* Json::findArray(int index, Vector<JsonValue*>* elements)
{
    JsonValue* v = findElement(index, elements);
    return v ? v->getArray() : nullptr;
}

Vector<JsonKeyValue*>* Json::findObject(int index, Vector<JsonValue*>* elements)
{
    JsonValue* v = findElement(index, elements);
    return v ? v->getObject() : nullptr;
}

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

bool Json::put(uint8_t byte)
{
    if (error != JSON_OK)
        return false;
    if (write(byte, false, false) < 0) {
        error = JSON_ERR_IO;
        closeOutput();
        return false;
    }
    return true;
}

void Json::putText(const char* text, int length)
{
    for (int i = 0; i < length; i++)
        put(static_cast<uint8_t>(text[i]));
}

// Writes a quoted string the reader takes back byte for byte: at most 127
// bytes (cut before a partial UTF-8 character), control bytes other than
// TAB, LF and CR replaced by '?'.
void Json::putEscaped(const char* text)
{
    if (!text)
        text = "";
    int length = static_cast<int>(strnlen(text, JSON_MAX_STRING + 1));
    if (length > JSON_MAX_STRING) {
        length = JSON_MAX_STRING;
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
            length--;
    }
    put('"');
    for (int i = 0; i < length; i++) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        switch (c) {
        case '\t': putText("\\t", 2); break;
        case '\n': putText("\\n", 2); break;
        case '\r': putText("\\r", 2); break;
        case '"': putText("\\\"", 2); break;
        case '\\': putText("\\\\", 2); break;
        default: put(c < 32 ? '?' : c); break;
        }
    }
    put('"');
}

void Json::putInt(int value)
{
    char digits[12];
    int n = 0;
    // Unsigned magnitude, so the most negative int has one too.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0)
        magnitude = 0u - magnitude;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0)
        put('-');
    while (n > 0)
        put(static_cast<uint8_t>(digits[--n]));
}

JsonError Json::refuse()
{
    closeOutput();
    error = JSON_ERR_SYNTAX;
    return error;
}

int Json::openContainers() const
{
    int n = 0;
    for (int i = 0; i < nesting.count; i++)
        if (nesting.data[i] != JSON_MEMBER)
            n++;
    return n;
}

// Refuses an item that would make the document malformed (so the reader
// would not take it back), and writes the comma an item needs.
JsonError Json::checkNesting(JsonGrammar kind)
{
    if (error != JSON_OK)
        return error;
    JsonGrammar top = nesting.count ? nesting.data[nesting.count - 1] : JSON_NONE;
    bool allowed;
    switch (top) {
    case JSON_OBJECT: allowed = kind == JSON_MEMBER; break;
    case JSON_ARRAY: allowed = kind != JSON_MEMBER; break;
    default: // top level (one root per file) or a member (one value)
        allowed = kind != JSON_MEMBER && lastWritten == JSON_NONE;
        break;
    }
    if (allowed && (kind == JSON_ARRAY || kind == JSON_OBJECT) &&
        openContainers() >= JSON_MAX_DEPTH)
        allowed = false;
    if (!allowed)
        return refuse();
    if ((top == JSON_ARRAY || top == JSON_OBJECT) && lastWritten != JSON_NONE)
        put(',');
    return error;
}

JsonError Json::openFile(JsonWriteCallback write, const void* path)
{
    writer = write;
    context = path;
    error = JSON_OK;
    nesting.clear();
    lastWritten = JSON_NONE;
    chunk.position = 0;
    chunk.length = 0;
    if (this->write(0, true, false) < 0)
        error = JSON_ERR_IO;
    return error;
}

JsonError Json::openObject()
{
    if (checkNesting(JSON_OBJECT) != JSON_OK || !put('{'))
        return error;
    if (nesting.append(JSON_OBJECT) != 0) {
        closeOutput();
        return error = JSON_ERR_FULL;
    }
    lastWritten = JSON_NONE;
    return error;
}

JsonError Json::openArray()
{
    if (checkNesting(JSON_ARRAY) != JSON_OK || !put('['))
        return error;
    if (nesting.append(JSON_ARRAY) != 0) {
        closeOutput();
        return error = JSON_ERR_FULL;
    }
    lastWritten = JSON_NONE;
    return error;
}

JsonError Json::closeObject()
{
    if (error != JSON_OK)
        return error;
    if (nesting.count == 0 || nesting.data[nesting.count - 1] != JSON_OBJECT)
        return refuse();
    if (put('}')) {
        nesting.removeLast();
        lastWritten = JSON_OBJECT;
    }
    return error;
}

JsonError Json::closeArray()
{
    if (error != JSON_OK)
        return error;
    if (nesting.count == 0 || nesting.data[nesting.count - 1] != JSON_ARRAY)
        return refuse();
    if (put(']')) {
        nesting.removeLast();
        lastWritten = JSON_ARRAY;
    }
    return error;
}

JsonError Json::openObjectVar(const char* name)
{
    if (checkNesting(JSON_MEMBER) != JSON_OK)
        return error;
    putEscaped(name);
    if (!put(':'))
        return error;
    if (nesting.append(JSON_MEMBER) != 0) {
        closeOutput();
        return error = JSON_ERR_FULL;
    }
    lastWritten = JSON_NONE;
    return error;
}

JsonError Json::closeObjectVar()
{
    if (error != JSON_OK)
        return error;
    // A member without its value would leave "name":} in the file.
    if (nesting.count == 0 || nesting.data[nesting.count - 1] != JSON_MEMBER ||
        lastWritten == JSON_NONE)
        return refuse();
    nesting.removeLast();
    lastWritten = JSON_MEMBER;
    return error;
}

JsonError Json::addString(const char* text)
{
    if (checkNesting(JSON_STRING) != JSON_OK)
        return error;
    putEscaped(text);
    if (error == JSON_OK)
        lastWritten = JSON_STRING;
    return error;
}

JsonError Json::addInt(int value)
{
    if (checkNesting(JSON_INT) != JSON_OK)
        return error;
    putInt(value);
    if (error == JSON_OK)
        lastWritten = JSON_INT;
    return error;
}

JsonError Json::closeFile()
{
    if (error != JSON_OK)
        return error;
    if (!closeOutput())
        error = JSON_ERR_IO;
    else if (nesting.count != 0 || lastWritten == JSON_NONE)
        error = JSON_ERR_SYNTAX; // unclosed frames, or no root value at all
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

void Json::serializeValue(const JsonValue* v, int level)
{
    // Indents of 2 x level blanks, put in pieces of the blanks line.
    auto indent = [this](int n) {
        while (n > 0) {
            int piece = n < static_cast<int>(sizeof blanks - 1) ? n : sizeof blanks - 1;
            putText(blanks, piece);
            n -= piece;
        }
    };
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
            put('\n');
            indent(2 * level);
            serializeValue(elements->data[i], level + 1);
            if (i + 1 < n)
                put(',');
        }
        put('\n');
        indent(2 * (level - 1));
        put(']');
        break;
    }
    case JSON_OBJECT: {
        const Vector<JsonKeyValue*>* members = v->getObject();
        int n = members ? members->count : 0;
        put('{');
        for (int i = 0; i < n; i++) {
            put('\n');
            indent(2 * level);
            putEscaped(members->data[i]->key.text);
            put(':');
            serializeValue(&members->data[i]->value, level + 1);
            if (i + 1 < n)
                put(',');
        }
        put('\n');
        indent(2 * (level - 1));
        put('}');
        break;
    }
    default:
        break;
    }
}

JsonError Json::Serialize(JsonWriteCallback write, const void* path)
{
    writer = write;
    context = path;
    error = JSON_OK;
    nesting.clear();
    lastWritten = JSON_NONE;
    chunk.position = 0;
    chunk.length = 0;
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
