#include "runtime/json.h"

#include <cstring>

#include "runtime/utils.h"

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
        case '[':
            t = JSON_TOKEN_ARRAY_OPEN;
            break;
        case ']':
            t = JSON_TOKEN_ARRAY_CLOSE;
            break;
        case '{':
            t = JSON_TOKEN_OBJECT_OPEN;
            break;
        case '}':
            t = JSON_TOKEN_OBJECT_CLOSE;
            break;
        case ':':
            t = JSON_TOKEN_COLON;
            break;
        case ',':
            t = JSON_TOKEN_COMMA;
            break;
        case '"':
            t = scanString();
            break;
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
    case '\\':
        return e;
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return -1;
    }
}

JsonToken Json::scanString()
{
    token.clear();
    for (;;) {
        int c = peekByte();
        if (c < 32)
            break;  // end of input, or a control byte (LF included)
        takeByte();
        if (c == '"')
            return JSON_TOKEN_STRING;
        if (c == '\\') {
            int e = peekByte();
            if (e < 32)
                break;  // end of input, or a control byte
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
            break;  // longer than the token holds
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
            return JSON_TOKEN_ERROR;  // a document may not end right after a number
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
            return JSON_OK;  // also after a trailing comma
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
            return JSON_OK;  // also after a trailing comma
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

JsonError Json::Parse(JsonReadCallback read, JsonSelectCallback selectValue, const void* readContext,
                      void* userPointer)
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

// Shell sort with halving gaps; reorders the members in place.
static void sortMembers(Vector<JsonKeyValue*>* members)
{
    int n = members->count;
    JsonKeyValue** a = members->data;
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = 0; i < n - gap; i++) {
            for (int j = i; j >= 0 && asciiCaseCompare(a[j]->key.text, a[j + gap]->key.text) > 0; j -= gap) {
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
        int c = asciiCaseCompare(members->data[mid]->key.text, key);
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
