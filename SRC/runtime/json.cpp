#include "runtime/json.h"

#include <cstring>

#include "runtime/utils.h"

// ---- tree nodes ------------------------------------------------------------------

namespace {

// Freed nodes of one size, kept per thread up to a bound for the next ones.
struct FreeNode {
    FreeNode* next;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int KEPT_NODES = 0;  // the sanitizers see each node's own lifetime
#else
constexpr int KEPT_NODES = 1024;
#endif

struct NodeStore {
    FreeNode* head;
    int count;
    bool closed;  // the thread is ending: nodes go back to the heap

    void release()
    {
        while (head) {
            FreeNode* n = head;
            head = n->next;
            ::operator delete(n);
        }
        count = 0;
        closed = true;
    }
};

// The store itself stays valid to the thread's very end (it has no destructor),
// so a node freed after the release still finds it closed.
template<size_t Size> NodeStore& nodeStore()
{
    static thread_local NodeStore store{nullptr, 0, false};
    struct Release {
        ~Release() { nodeStore<Size>().release(); }
    };
    static thread_local Release release;
    (void)release;
    return store;
}

template<size_t Size> void* takeNode()
{
    NodeStore& store = nodeStore<Size>();
    if (!store.head)
        return ::operator new(Size);
    FreeNode* n = store.head;
    store.head = n->next;
    store.count--;
    return n;
}

template<size_t Size> void keepNode(void* p)
{
    if (!p)
        return;
    NodeStore& store = nodeStore<Size>();
    if (store.closed || store.count >= KEPT_NODES) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FreeNode*>(p);
    n->next = store.head;
    store.head = n;
    store.count++;
}

}  // namespace

void* JsonValue::operator new(size_t bytes)
{
    return bytes == sizeof(JsonValue) ? takeNode<sizeof(JsonValue)>() : ::operator new(bytes);
}

void JsonValue::operator delete(void* p, size_t bytes)
{
    if (bytes == sizeof(JsonValue))
        keepNode<sizeof(JsonValue)>(p);
    else
        ::operator delete(p);
}

void* JsonKeyValue::operator new(size_t bytes)
{
    return bytes == sizeof(JsonKeyValue) ? takeNode<sizeof(JsonKeyValue)>() : ::operator new(bytes);
}

void JsonKeyValue::operator delete(void* p, size_t bytes)
{
    if (bytes == sizeof(JsonKeyValue))
        keepNode<sizeof(JsonKeyValue)>(p);
    else
        ::operator delete(p);
}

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

Json::Json()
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
    clearToken();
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
// Bytes are taken from the chunk, which is refilled whenever it runs dry, so a
// token may straddle chunk boundaries at any byte. The common cases (blanks, a
// whole string or number inside the chunk) are scanned in place without a
// call per byte.

int Json::refill()
{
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
    return chunk.data[0];
}

inline int Json::peekByte()
{
    return chunk.position < chunk.length ? chunk.data[chunk.position] : refill();
}

inline void Json::takeByte()
{
    chunk.position++;
}

// Skips blanks, line ends and comments; false at a lone slash, or when the
// input ended inside a comment, which must end with its LF.
bool Json::skipBlanks()
{
    for (;;) {
        int c = peekByte();
        if (c < 0)
            return true;
        if (c == '\n') {
            line++;
        } else if (c == '/') {
            takeByte();
            if (peekByte() != '/')
                return false;  // only a second slash makes a comment
            takeByte();
            for (c = peekByte(); c >= 0 && c != '\n'; c = peekByte())
                takeByte();
            if (c < 0)
                return false;
            line++;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return true;
        }
        takeByte();
    }
}

JsonToken Json::nextToken()
{
    JsonToken t = JSON_TOKEN_ERROR;
    if (!skipBlanks()) {
        lastToken = t;
        return t;
    }
    int c = peekByte();
    if (c < 0) {
        lastToken = JSON_TOKEN_END;
        return lastToken;
    }
    takeByte();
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
    // A string that lies whole in the chunk without escapes is handed out where it
    // stands: its closing quote, taken already, becomes the terminator.
    const uint8_t* start = chunk.data + chunk.position;
    const uint8_t* end = chunk.data + chunk.length;
    const uint8_t* p = start;
    while (p < end && *p >= 32 && *p != '"' && *p != '\\')
        p++;
    if (p < end && *p == '"' && p - start <= JSON_MAX_STRING) {
        chunk.position = static_cast<int16_t>(p + 1 - chunk.data);
        *const_cast<uint8_t*>(p) = 0;
        tokenText = reinterpret_cast<const char*>(start);
        tokenLength = static_cast<uint8_t>(p - start);
        return JSON_TOKEN_STRING;
    }
    return scanStringByBytes();
}

// Appends one byte to the string being read from several chunks, or with escapes.
bool Json::putTokenByte(int c)
{
    if (tokenLength >= JSON_MAX_STRING)
        return false;  // longer than the token holds
    tokenBuffer[tokenLength++] = static_cast<char>(c);
    return true;
}

JsonToken Json::scanStringByBytes()
{
    tokenLength = 0;
    for (;;) {
        int c = peekByte();
        if (c < 32)
            break;  // end of input, or a control byte (LF included)
        takeByte();
        if (c == '"') {
            tokenBuffer[tokenLength] = 0;
            tokenText = tokenBuffer;
            return JSON_TOKEN_STRING;
        }
        if (c == '\\') {
            int e = peekByte();
            if (e < 32)
                break;  // end of input, or a control byte
            takeByte();
            c = unescape(e);
            if (c < 0) {
                // Unknown escapes stay as written, backslash included.
                if (!putTokenByte('\\'))
                    break;
                c = e;
            }
        }
        if (!putTokenByte(c))
            break;
    }
    clearToken();
    return JSON_TOKEN_ERROR;
}

JsonToken Json::scanInteger(uint8_t first)
{
    bool negative = first == '-';
    // Unsigned arithmetic: the value wraps modulo 2^32 without undefined behaviour.
    uint32_t value = negative ? 0u : static_cast<uint32_t>(first - '0');
    for (;;) {
        // The digits inside the chunk in one loop; a refill only at its end.
        const uint8_t* p = chunk.data + chunk.position;
        const uint8_t* end = chunk.data + chunk.length;
        while (p < end && *p >= '0' && *p <= '9')
            value = value * 10u + static_cast<uint32_t>(*p++ - '0');
        chunk.position = static_cast<int16_t>(p - chunk.data);
        int c = peekByte();
        if (c < 0)
            return JSON_TOKEN_ERROR;  // a document may not end right after a number
        if (c < '0' || c > '9')
            break;
    }
    if (negative)
        value = 0u - value;
    tokenNumber = static_cast<int32_t>(value);
    return JSON_TOKEN_INTEGER;
}

void Json::clearToken()
{
    tokenBuffer[0] = 0;
    tokenText = tokenBuffer;
    tokenLength = 0;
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
        into->setValue(JSON_STRING, new String(tokenText));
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
        auto* member = new JsonKeyValue(tokenText);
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
    clearToken();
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
