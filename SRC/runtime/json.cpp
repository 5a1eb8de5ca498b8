#include "runtime/json.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/json_bytes.h"
#include "runtime/utils.h"

// ---- tree nodes ------------------------------------------------------------------

namespace {

// Freed nodes of one size, kept per thread up to a bound for the next ones.
struct FreeNode {
    FreeNode* next;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int KEPT_NODES = 0;  // the sanitizers see each node's own lifetime
constexpr int KEPT_LIST_BLOCKS = 0;
#else
constexpr int KEPT_NODES = 1024;
// Of each size of a list's storage; a record holds a few lists at most.
constexpr int KEPT_LIST_BLOCKS = 32;
#endif

struct NodeStore {
    FreeNode* head;
    int count;
    bool closed;  // the thread is ending: nodes go back to the heap

    void release(bool cHeap)
    {
        while (head) {
            FreeNode* n = head;
            head = n->next;
            if (cHeap)
                fwFree(n);
            else
                ::operator delete(n);
        }
        count = 0;
        closed = true;
    }
};

// The store itself stays valid to the thread's very end (it has no destructor),
// so a node freed after the release still finds it closed. The blocks of a
// store on the C heap come from fwMalloc and go back through fwFree.
template<size_t Size, bool CHeap = false> NodeStore& nodeStore()
{
    static thread_local NodeStore store{nullptr, 0, false};
    struct Release {
        ~Release() { nodeStore<Size, CHeap>().release(CHeap); }
    };
    static thread_local Release release;
    (void)release;
    return store;
}

// A kept block, or null when there is none.
inline void* takeKeptFrom(NodeStore& store)
{
    FreeNode* n = store.head;
    if (n) {
        store.head = n->next;
        store.count--;
    }
    return n;
}

template<size_t Size, bool CHeap = false> void* takeKeptNode()
{
    return takeKeptFrom(nodeStore<Size, CHeap>());
}

// A node's block as its class's own new takes it: a kept one of the store's
// `size`, else a new one. Containers find their items' store once for all.
inline void* takeBlockFrom(NodeStore& store, size_t size)
{
    void* block = takeKeptFrom(store);
    return block ? block : ::operator new(size);
}

template<size_t Size> void* takeNode()
{
    return takeBlockFrom(nodeStore<Size>(), Size);
}

// False when the store is full or closed: the caller frees the block itself.
inline bool keepIn(NodeStore& store, void* p, int bound)
{
    if (store.closed || store.count >= bound)
        return false;
    auto* n = static_cast<FreeNode*>(p);
    n->next = store.head;
    store.head = n;
    store.count++;
    return true;
}

template<size_t Size, bool CHeap = false> bool keepNodeIfRoom(void* p)
{
    return keepIn(nodeStore<Size, CHeap>(), p, CHeap ? KEPT_LIST_BLOCKS : KEPT_NODES);
}

template<size_t Size> void keepNode(void* p)
{
    if (p && !keepNodeIfRoom<Size>(p))
        ::operator delete(p);
}

}  // namespace

// A key's first eight bytes as the prefix lookups compare: `bytes` holds
// them in memory order (a little-endian load); whatever follows the first
// zero byte is cleared, the letters folded to lower case, and the first byte
// put highest, so two prefixes compare as unsigned numbers in the order
// asciiCaseCompare gives the texts' first eight bytes.
static inline uint64_t prefixOf(uint64_t bytes)
{
    using JsonBytes::HIGH;
    using JsonBytes::ONES;
    const uint64_t zeros = JsonBytes::zeroBytes(bytes);
    if (zeros)
        bytes &= (1ULL << (__builtin_ctzll(zeros) & ~7)) - 1;
    // Adds 0x20 to every byte from 'A' to 'Z', eight bytes at once.
    const uint64_t low7 = bytes & ~HIGH;
    const uint64_t atLeastA = low7 + ONES * (0x80 - 'A');
    const uint64_t pastZ = low7 + ONES * (0x7F - 'Z');
    const uint64_t upper = atLeastA & ~pastZ & ~bytes & HIGH;
    return __builtin_bswap64(bytes + (upper >> 2));
}

// The prefix of a NUL-terminated text of unknown length: eight bytes loaded
// at once where that is safe (the bytes past the terminator are cleared
// unread by the result), byte by byte otherwise.
static uint64_t prefixOfText(const char* text)
{
    if (!text)
        return 0;
    if (JsonBytes::mayLoadEight(text))
        return prefixOf(JsonBytes::load(text));
    unsigned char b[8] = {};
    for (int i = 0; i < 8 && text[i]; i++)
        b[i] = static_cast<unsigned char>(text[i]);
    return prefixOf(JsonBytes::load(b));
}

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

inline JsonKeyValue::JsonKeyValue(const char* name, size_t length)
    : key(name && length < sizeof shortKey ? String(String::Borrow{}, shortKey, static_cast<uint8_t>(length))
                                           : String(name))
{
    if (name && length < sizeof shortKey) {
        std::memset(shortKey, 0, 8);
        std::memcpy(shortKey, name, length);
        shortKey[length] = 0;
        uint64_t bytes;
        std::memcpy(&bytes, shortKey, 8);
        keyPrefix = prefixOf(bytes);
    } else {
        keyPrefix = prefixOfText(key.text);
    }
}

JsonKeyValue::JsonKeyValue(const char* name) : JsonKeyValue(name, name ? std::strlen(name) : 0)
{
}

namespace {

// A container's list: the object itself is a kept node like the tree's.
template<class T> Vector<T*>* newList()
{
    return new (takeNode<sizeof(Vector<T*>)>()) Vector<T*>(0, true);
}

// A list's storage is on the C heap, as its Vector may grow it later. Up to 64
// entries it holds a whole number of the Vector's growth steps, and freed
// blocks of each such size are kept for the next records' lists.
constexpr unsigned LIST_STEP = Vector<void*>::GROWTH;
constexpr unsigned KEPT_LIST_STEPS = 8;

template<unsigned Steps> void* takeKeptStorage(unsigned steps)
{
    if constexpr (Steps > KEPT_LIST_STEPS) {
        return nullptr;
    } else {
        if (steps != Steps)
            return takeKeptStorage<Steps + 1>(steps);
        return takeKeptNode<Steps * LIST_STEP * sizeof(void*), true>();
    }
}

template<unsigned Steps> bool keepStorage(void* p, unsigned steps)
{
    if constexpr (Steps > KEPT_LIST_STEPS) {
        return false;
    } else {
        if (steps != Steps)
            return keepStorage<Steps + 1>(p, steps);
        return keepNodeIfRoom<Steps * LIST_STEP * sizeof(void*), true>(p);
    }
}

// Storage for `n` (> 0) entries; `capacity` gets the entries it holds.
void* newListStorage(unsigned n, uint16_t* capacity)
{
    const unsigned steps = (n + LIST_STEP - 1) / LIST_STEP;
    if (steps > KEPT_LIST_STEPS) {
        *capacity = static_cast<uint16_t>(n);
        return fwMalloc(n * sizeof(void*));
    }
    *capacity = static_cast<uint16_t>(steps * LIST_STEP);
    void* p = takeKeptStorage<1>(steps);
    return p ? p : fwMalloc(steps * LIST_STEP * sizeof(void*));
}

// The capacity tells the block's size also when the list grew after the parse.
template<class T> void freeListStorage(Vector<T*>* list)
{
    if (!list->data || list->capacity % LIST_STEP != 0
        || !keepStorage<1>(list->data, list->capacity / LIST_STEP))
        fwFree(list->data);
    list->data = nullptr;
    list->capacity = 0;
}

// The items go back to their store, found once for the whole list, as their
// own delete would put them there.
template<class T> void freeList(Vector<T*>* list)
{
    if (!list)
        return;
    NodeStore& store = nodeStore<sizeof(T)>();
    for (int i = 0; i < list->count; i++) {
        T* item = list->data[i];
        if (!item)
            continue;
        item->~T();
        if (!keepIn(store, item, KEPT_NODES))
            ::operator delete(item);
    }
    list->count = 0;
    freeListStorage(list);
    list->~Vector();
    keepNode<sizeof(Vector<T*>)>(list);
}

// A string the reader read: the String and its text in one block, the text
// borrowed by the String right behind it. Short ones use kept blocks.
constexpr size_t SHORT_TEXT = 32;
constexpr size_t SHORT_STRING_BLOCK = sizeof(String) + SHORT_TEXT;

String* newTokenString(const char* text, size_t length)
{
    void* block
        = length < SHORT_TEXT ? takeNode<SHORT_STRING_BLOCK>() : ::operator new(sizeof(String) + length + 1);
    char* stored = static_cast<char*>(block) + sizeof(String);
    std::memcpy(stored, text, length);
    stored[length] = 0;
    return new (block) String(String::Borrow{}, stored, static_cast<uint8_t>(length));
}

// A borrowed text is never written, so the length is still the one it was made with.
void freeString(String* s)
{
    if (s->capacity != 0 || s->text != reinterpret_cast<char*>(s + 1)) {
        delete s;  // a String of its own, put in by hand
        return;
    }
    const bool isShort = s->length < SHORT_TEXT;
    s->~String();
    if (isShort)
        keepNode<SHORT_STRING_BLOCK>(s);
    else
        ::operator delete(s);
}

}  // namespace

JsonValue::~JsonValue()
{
    // Integers, most of a tree's values, own nothing.
    if (payload)
        reset();
}

void JsonValue::reset()
{
    switch (kind) {
    case JSON_STRING:
        freeString(static_cast<String*>(payload));
        break;
    case JSON_ARRAY:
        freeList(static_cast<Vector<JsonValue*>*>(payload));
        break;
    case JSON_OBJECT:
        freeList(static_cast<Vector<JsonKeyValue*>*>(payload));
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

Json::~Json()
{
    fwFree(items);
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
    selectObjectsOnly = false;
    writer = nullptr;
    context = nullptr;
    user = nullptr;
    inputEnded = false;
    tokenNumber = 0;
    nestingCount = 0;
    openContainerCount = 0;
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

static bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips blanks, line ends and comments; false at a lone slash, or when the
// input ended inside a comment, which must end with its LF.
bool Json::skipBlanks()
{
    for (;;) {
        int c = peekByte();
        if (c < 0)
            return true;
        if (isBlank(c)) {
            // The blanks inside the chunk in one loop (an indented file is mostly blanks).
            const uint8_t* p = chunk.data + chunk.position;
            const uint8_t* const end = chunk.data + chunk.length;
            for (; p < end && isBlank(*p); p++)
                line += *p == '\n';
            chunk.position = static_cast<int16_t>(p - chunk.data);
            continue;
        }
        if (c != '/')
            return true;
        takeByte();
        if (peekByte() != '/')
            return false;  // only a second slash makes a comment
        takeByte();
        for (c = peekByte(); c >= 0 && c != '\n'; c = peekByte())
            takeByte();
        if (c < 0)
            return false;
        line++;
        takeByte();
    }
}

JsonToken Json::nextToken()
{
    // Most tokens follow the one before them at once: blanks, comments and
    // an exhausted chunk (and a control byte, which is no token) take the
    // slow path.
    int c = chunk.position < chunk.length ? chunk.data[chunk.position] : -1;
    if (c <= ' ' || c == '/') {
        if (!skipBlanks()) {
            lastToken = JSON_TOKEN_ERROR;
            return lastToken;
        }
        c = peekByte();
        if (c < 0) {
            lastToken = JSON_TOKEN_END;
            return lastToken;
        }
    }
    JsonToken t = JSON_TOKEN_ERROR;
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
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        t = scanInteger(static_cast<uint8_t>(c));
        break;
    default:
        break;
    }
    lastToken = t;
    return t;
}

// The token after a key or a value: mostly a colon, a comma or a closing
// bracket right at hand, taken here as nextToken would take it.
inline JsonToken Json::nextSeparator()
{
    if (chunk.position >= chunk.length)
        return nextToken();
    JsonToken t;
    switch (chunk.data[chunk.position]) {
    case ',':
        t = JSON_TOKEN_COMMA;
        break;
    case ':':
        t = JSON_TOKEN_COLON;
        break;
    case ']':
        t = JSON_TOKEN_ARRAY_CLOSE;
        break;
    case '}':
        t = JSON_TOKEN_OBJECT_CLOSE;
        break;
    default:
        return nextToken();
    }
    takeByte();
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

// plainRunEnd's bytes too near the storage's end for sixteen at a time (or all of
// them without SSE2): eight at a time, then one by one. Out of line so that the
// sixteen-byte loop, which ends almost every string, runs without saving registers.
[[gnu::noinline]] static const uint8_t* plainRunTail(const uint8_t* p, const uint8_t* end,
                                                     const uint8_t* storageEnd)
{
    int plain = 8;
    while (plain == 8 && p < end && p + 8 <= storageEnd) {
        plain = JsonBytes::firstSpecial(JsonBytes::load(p));
        p += plain;
    }
    if (p > end)
        p = end;
    while (p < end && *p >= 32 && *p != '"' && *p != '\\')
        p++;
    return p;
}

// The sixteen-bytes-at-a-time part of plainRunEnd: true with `p` at the run's
// end when it found it, false with `p` where plainRunTail must go on (at or past
// `end`, or too near the storage's end).
static inline bool plainRunBy16(const uint8_t*& p, const uint8_t* end, const uint8_t* storageEnd)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Bytes below 0x20 as signed bytes below 0x20 - 0x80, once their top bit is flipped.
    const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i controlBelow = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    while (p < end && p + 16 <= storageEnd) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                           _mm_cmplt_epi8(_mm_xor_si128(bytes, top), controlBelow));
        const int mask = _mm_movemask_epi8(special);
        if (mask) {
            p += __builtin_ctz(static_cast<unsigned>(mask));
            if (p > end)
                p = end;
            return true;
        }
        p += 16;
    }
#else
    (void)end;
    (void)storageEnd;
#endif
    return false;
}

// The end of the run of plain string text from `p` in the chunk: its first
// control byte, quote or backslash, or `end`. The bytes are looked at sixteen
// or eight at a time while they lie in the chunk's storage; those past `end`
// are stale and cut off.
inline const uint8_t* Json::plainRunEnd(const uint8_t* p, const uint8_t* end) const
{
    const uint8_t* const storageEnd = chunk.data + sizeof chunk.data;
    if (plainRunBy16(p, end, storageEnd))
        return p;
    return plainRunTail(p, end, storageEnd);
}

// The string from `start` handed out where it stands when its plain run ends at
// `p` with its closing quote in the chunk: the quote, taken already, becomes the
// terminator. False leaves the chunk as it was.
[[gnu::always_inline]] inline bool Json::stringInPlace(const uint8_t* start, const uint8_t* p)
{
    if (p >= chunk.data + chunk.length || *p != '"' || p - start > JSON_MAX_STRING)
        return false;
    chunk.position = static_cast<int16_t>(p + 1 - chunk.data);
    *const_cast<uint8_t*>(p) = 0;
    tokenText = reinterpret_cast<const char*>(start);
    tokenLength = static_cast<uint8_t>(p - start);
    return true;
}

JsonToken Json::scanString()
{
    // A string that lies whole in the chunk without escapes is handed out where it
    // stands (stringInPlace). The sixteen-byte scan finds the end of almost every
    // string; the rest is left to scanStringFrom, out of line, so that this path
    // saves no registers.
    const uint8_t* const start = chunk.data + chunk.position;
    const uint8_t* p = start;
    if (!plainRunBy16(p, chunk.data + chunk.length, chunk.data + sizeof chunk.data))
        return scanStringFrom(start, p);
    return stringInPlace(start, p) ? JSON_TOKEN_STRING : scanStringByBytes();
}

// scanString from `p`, where the sixteen-byte scan of the string from `start` stopped.
[[gnu::noinline]] JsonToken Json::scanStringFrom(const uint8_t* start, const uint8_t* p)
{
    p = plainRunTail(p, chunk.data + chunk.length, chunk.data + sizeof chunk.data);
    return stringInPlace(start, p) ? JSON_TOKEN_STRING : scanStringByBytes();
}

// Appends one byte to the string being read from several chunks, or with escapes.
bool Json::putTokenByte(int c)
{
    if (tokenLength >= JSON_MAX_STRING)
        return false;  // longer than the token holds
    tokenBuffer[tokenLength++] = static_cast<char>(c);
    return true;
}

// A string across chunks, or with escapes: the plain bytes at hand are copied
// in one go, escapes and chunk ends are taken byte by byte.
JsonToken Json::scanStringByBytes()
{
    tokenLength = 0;
    for (;;) {
        const uint8_t* const start = chunk.data + chunk.position;
        const int plain = static_cast<int>(plainRunEnd(start, chunk.data + chunk.length) - start);
        if (plain > JSON_MAX_STRING - tokenLength)
            break;  // longer than the token holds
        std::memcpy(tokenBuffer + tokenLength, start, static_cast<size_t>(plain));
        tokenLength = static_cast<uint8_t>(tokenLength + plain);
        chunk.position = static_cast<int16_t>(chunk.position + plain);
        int c = peekByte();
        if (c < 32)
            break;  // end of input, or a control byte (LF included)
        if (c != '"' && c != '\\')
            continue;  // the next chunk's plain bytes
        takeByte();
        if (c == '"') {
            tokenBuffer[tokenLength] = 0;
            tokenText = tokenBuffer;
            return JSON_TOKEN_STRING;
        }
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
        if (!putTokenByte(c))
            break;
    }
    clearToken();
    return JSON_TOKEN_ERROR;
}

static bool isDigit(int c)
{
    return static_cast<unsigned>(c - '0') < 10u;
}

// Most numbers end inside the chunk they start in: their digits are read here
// in one loop, and only a number that runs to the chunk's end goes on byte by
// byte across the next ones.
inline JsonToken Json::scanInteger(uint8_t first)
{
    const bool negative = first == '-';
    uint32_t value = negative ? 0u : static_cast<uint32_t>(first - '0');
    const uint8_t* p = chunk.data + chunk.position;
    const uint8_t* const end = chunk.data + chunk.length;
    while (p < end && isDigit(*p))
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    chunk.position = static_cast<int16_t>(p - chunk.data);
    if (p == end)
        return scanIntegerAcrossChunks(value, negative);
    tokenNumber = static_cast<int32_t>(negative ? 0u - value : value);
    return JSON_TOKEN_INTEGER;
}

// Unsigned arithmetic: the value wraps modulo 2^32 without undefined behaviour.
JsonToken Json::scanIntegerAcrossChunks(uint32_t value, bool negative)
{
    for (;;) {
        int c = peekByte();
        if (c < 0)
            return JSON_TOKEN_ERROR;  // a document may not end right after a number
        if (!isDigit(c))
            break;
        // The digits inside the refilled chunk in one loop.
        const uint8_t* p = chunk.data + chunk.position;
        const uint8_t* const end = chunk.data + chunk.length;
        while (p < end && isDigit(*p))
            value = value * 10u + static_cast<uint32_t>(*p++ - '0');
        chunk.position = static_cast<int16_t>(p - chunk.data);
    }
    tokenNumber = static_cast<int32_t>(negative ? 0u - value : value);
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
    if (!select || (selectObjectsOnly && value->kind != JSON_OBJECT))
        return true;
    return select(value, result, user);
}

// Keeps a finished item of the container being read.
inline bool Json::pushItem(void* item)
{
    if (itemCount == itemRoom && !growItems())
        return false;
    items[itemCount++] = item;
    return true;
}

bool Json::growItems()
{
    const int room = itemRoom ? itemRoom * 2 : 64;
    void* grown = fwRealloc(items, static_cast<size_t>(room) * sizeof(void*));
    if (!grown)
        return false;
    items = static_cast<void**>(grown);
    itemRoom = room;
    return true;
}

// The items from `from` on as a container's list of their number; null
// when there are more than a list counts or no memory for them (still kept then).
template<class T> Vector<T*>* Json::takeItems(int from)
{
    const int n = itemCount - from;
    if (n > UINT16_MAX)
        return nullptr;
    T** data = nullptr;
    uint16_t capacity = 0;
    if (n > 0) {
        data = static_cast<T**>(newListStorage(static_cast<unsigned>(n), &capacity));
        if (!data)
            return nullptr;
        std::memcpy(data, items + from, static_cast<size_t>(n) * sizeof(T*));
    }
    Vector<T*>* list = newList<T>();
    list->flags = 0;  // made fixed and empty above only to skip the first storage
    list->data = data;
    list->count = static_cast<uint16_t>(n);
    list->capacity = capacity;
    itemCount = from;
    return list;
}

template<class T> void Json::dropItems(int from)
{
    for (int i = from; i < itemCount; i++)
        delete static_cast<T*>(items[i]);
    itemCount = from;
}

// Offers a finished item's value and keeps the item on the stack when it is
// selected; the select callback's code, or JSON_ERR_FULL.
template<class T> JsonError Json::keepItem(T* item, JsonValue* value, int from)
{
    JsonError result;
    if (!offer(value, &result)) {
        delete item;
        return result;
    }
    if (itemCount - from >= UINT16_MAX || !pushItem(item)) {
        delete item;
        return JSON_ERR_FULL;
    }
    return result;
}

// Ends a container read up to `r`: its list into `into`, or its items freed.
template<class T> JsonError Json::closeList(JsonValue* into, JsonGrammar kind, int from, JsonError r)
{
    Vector<T*>* list = r == JSON_OK ? takeItems<T>(from) : nullptr;
    if (!list) {
        dropItems<T>(from);
        return r == JSON_OK ? JSON_ERR_FULL : r;
    }
    into->kind = kind;
    into->payload = list;
    return JSON_OK;
}

// `depth` counts the containers around `into`, an empty node (a new one, or
// the root, emptied when the parse began), which is filled without a reset.
JsonError Json::parseValue(JsonValue* into, JsonToken first, int depth)
{
    switch (first) {
    case JSON_TOKEN_ARRAY_OPEN:
        return depth < JSON_MAX_DEPTH ? parseArray(into, depth + 1) : JSON_ERR_SYNTAX;
    case JSON_TOKEN_OBJECT_OPEN:
        return depth < JSON_MAX_DEPTH ? parseObject(into, depth + 1) : JSON_ERR_SYNTAX;
    case JSON_TOKEN_STRING:
        into->kind = JSON_STRING;
        into->payload = newTokenString(tokenText, tokenLength);
        return JSON_OK;
    case JSON_TOKEN_INTEGER:
        into->kind = JSON_INT;
        into->number = tokenNumber;
        return JSON_OK;
    case JSON_TOKEN_ERROR:
        return JSON_ERR_LEXICAL;
    default:
        return JSON_ERR_SYNTAX;
    }
}

// Integers, most of a document's values, are filled here without the call.
inline JsonError Json::takeValue(JsonValue* into, JsonToken first, int depth)
{
    if (first != JSON_TOKEN_INTEGER)
        return parseValue(into, first, depth);
    into->kind = JSON_INT;
    into->number = tokenNumber;
    return JSON_OK;
}

JsonError Json::parseArray(JsonValue* into, int depth)
{
    const int from = itemCount;
    NodeStore& store = nodeStore<sizeof(JsonValue)>();
    JsonError r = JSON_OK;
    for (;;) {
        JsonToken t = nextToken();
        if (t == JSON_TOKEN_ARRAY_CLOSE)
            break;  // also after a trailing comma
        auto* element = ::new (takeBlockFrom(store, sizeof(JsonValue))) JsonValue();
        r = takeValue(element, t, depth);
        if (r != JSON_OK) {
            delete element;
            break;
        }
        r = keepItem(element, element, from);
        if (r != JSON_OK)
            break;
        t = nextSeparator();
        if (t == JSON_TOKEN_ARRAY_CLOSE)
            break;
        if (t != JSON_TOKEN_COMMA) {
            r = JSON_ERR_SYNTAX;
            break;
        }
    }
    return closeList<JsonValue>(into, JSON_ARRAY, from, r);
}

JsonError Json::parseObject(JsonValue* into, int depth)
{
    const int from = itemCount;
    NodeStore& store = nodeStore<sizeof(JsonKeyValue)>();
    JsonError r = JSON_OK;
    for (;;) {
        JsonToken t = nextToken();
        if (t == JSON_TOKEN_OBJECT_CLOSE)
            break;  // also after a trailing comma
        if (t != JSON_TOKEN_STRING) {
            r = JSON_ERR_SYNTAX;
            break;
        }
        auto* member = ::new (takeBlockFrom(store, sizeof(JsonKeyValue)))
            JsonKeyValue(tokenText, static_cast<size_t>(tokenLength));
        r = nextSeparator() == JSON_TOKEN_COLON ? takeValue(&member->value, nextToken(), depth)
                                                : JSON_ERR_SYNTAX;
        if (r != JSON_OK) {
            delete member;
            break;
        }
        r = keepItem(member, &member->value, from);
        if (r != JSON_OK)
            break;
        t = nextSeparator();
        if (t == JSON_TOKEN_OBJECT_CLOSE)
            break;
        if (t != JSON_TOKEN_COMMA) {
            r = t == JSON_TOKEN_ERROR ? JSON_ERR_LEXICAL : JSON_ERR_SYNTAX;
            break;
        }
    }
    return closeList<JsonKeyValue>(into, JSON_OBJECT, from, r);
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
    std::memset(chunk.data, 0, sizeof chunk.data);  // the string scan looks past short chunks
    chunk.position = 0;
    chunk.length = 0;
    inputEnded = false;
    itemCount = 0;
    clearToken();
    lastToken = JSON_TOKEN_END;
    error = JSON_OK;

    if (!read || read(chunk.data, 0, true, context) < 0) {
        error = JSON_ERR_IO;
        return error;
    }
    JsonError r = parseValue(&root, nextToken(), 0);
    if (r == JSON_OK && !offer(&root, &r))
        root.reset();
    error = r;
    read(chunk.data, 0, true, nullptr);
    return r;
}

// ---- lookups --------------------------------------------------------------------------

namespace {

// A sought key with its folded prefix, made once per lookup.
struct SoughtKey {
    const char* text;
    uint64_t prefix;
};

inline int foldAscii(char c)
{
    const int b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

// The sign asciiCaseCompare gives the two keys: most keys differ in their
// prefixes; equal prefixes with a terminator inside them are equal keys.
// The rest of a longer key is compared here, as it is short.
inline int compareKeys(const char* a, uint64_t aPrefix, const char* b, uint64_t bPrefix)
{
    if (aPrefix != bPrefix)
        return aPrefix < bPrefix ? -1 : 1;
    if ((aPrefix & 0xFF) == 0)
        return 0;
    // Keys are mostly sought as the file spells them: bytes are folded only
    // where they differ.
    for (a += 8, b += 8;; a++, b++) {
        if (*a == *b) {
            if (*a == 0)
                return 0;
            continue;
        }
        const int ca = foldAscii(*a);
        const int cb = foldAscii(*b);
        if (ca != cb)
            return ca - cb;
    }
}

inline int compareKeys(const JsonKeyValue* member, const SoughtKey& key)
{
    return compareKeys(member->key.text, member->keyPrefix, key.text, key.prefix);
}

bool keyAfter(const JsonKeyValue* a, const JsonKeyValue* b)
{
    return compareKeys(a->key.text, a->keyPrefix, b->key.text, b->keyPrefix) > 0;
}

void insertionSort(JsonKeyValue** a, int n)
{
    for (int i = 1; i < n; i++) {
        JsonKeyValue* m = a[i];
        int j = i;
        for (; j > 0 && keyAfter(a[j - 1], m); j--)
            a[j] = a[j - 1];
        a[j] = m;
    }
}

// Merge sort that keeps equal keys in their order; `spare` holds n / 2 entries.
void mergeSort(JsonKeyValue** a, JsonKeyValue** spare, int n)
{
    if (n <= 16) {
        insertionSort(a, n);
        return;
    }
    const int half = n / 2;
    mergeSort(a, spare, half);
    mergeSort(a + half, spare, n - half);
    if (!keyAfter(a[half - 1], a[half]))
        return;  // already in order
    std::memcpy(spare, a, static_cast<size_t>(half) * sizeof *a);
    int i = 0;
    int j = half;
    int k = 0;
    while (i < half && j < n)
        a[k++] = keyAfter(spare[i], a[j]) ? a[j++] : spare[i++];
    while (i < half)
        a[k++] = spare[i++];
}

void sortLongList(JsonKeyValue** data, int n)
{
    auto** spare = static_cast<JsonKeyValue**>(fwMalloc(static_cast<size_t>(n / 2) * sizeof(JsonKeyValue*)));
    if (!spare) {
        insertionSort(data, n);  // slow, but the same order
        return;
    }
    mergeSort(data, spare, n);
    fwFree(spare);
}

// Records of one kind list the same keys in the same order, so a list is
// first put in the order the last sort of a list like it gave: when its keys
// then rise strictly, that is their sorted order (equal keys, whose document
// order only the sort keeps, fail the check). Kept per thread by the list's
// length and last key; a miss only costs the check.
constexpr int REMEMBERED_MEMBERS = 64;
constexpr int REMEMBERED_ORDERS = 16;

struct MemberOrder {
    uint64_t lastPrefix;
    int count;                             // 0: nothing remembered
    uint8_t position[REMEMBERED_MEMBERS];  // the document position of each sorted member
};

MemberOrder& rememberedOrder(int n, uint64_t lastPrefix)
{
    static thread_local MemberOrder orders[REMEMBERED_ORDERS];
    const unsigned slot = static_cast<unsigned>(n) + 7u * static_cast<unsigned>(lastPrefix >> 40);
    return orders[slot % REMEMBERED_ORDERS];
}

bool sortAsRemembered(JsonKeyValue** data, int n, const MemberOrder& order)
{
    JsonKeyValue* sorted[REMEMBERED_MEMBERS];
    for (int i = 0; i < n; i++)
        sorted[i] = data[order.position[i]];
    for (int i = 1; i < n; i++) {
        if (compareKeys(sorted[i - 1]->key.text, sorted[i - 1]->keyPrefix, sorted[i]->key.text,
                        sorted[i]->keyPrefix)
            >= 0)
            return false;
    }
    std::memcpy(data, sorted, static_cast<size_t>(n) * sizeof *data);
    return true;
}

void rememberOrder(MemberOrder& order, uint64_t lastPrefix, JsonKeyValue* const* original,
                   JsonKeyValue* const* sorted, int n)
{
    for (int i = 0; i < n; i++) {
        int j = 0;
        while (j < n - 1 && original[j] != sorted[i])
            j++;
        order.position[i] = static_cast<uint8_t>(j);
    }
    order.count = n;
    order.lastPrefix = lastPrefix;
}

void sortMembers(Vector<JsonKeyValue*>* members)
{
    const int n = members->count;
    JsonKeyValue** data = members->data;
    if (n < 2)
        return;
    if (n > REMEMBERED_MEMBERS) {
        sortLongList(data, n);
        return;
    }
    const uint64_t lastPrefix = data[n - 1]->keyPrefix;
    MemberOrder& order = rememberedOrder(n, lastPrefix);
    if (order.count == n && order.lastPrefix == lastPrefix && sortAsRemembered(data, n, order))
        return;
    JsonKeyValue* original[REMEMBERED_MEMBERS];
    std::memcpy(original, data, static_cast<size_t>(n) * sizeof *data);
    JsonKeyValue* spare[REMEMBERED_MEMBERS / 2];
    if (n <= 16)
        insertionSort(data, n);
    else
        mergeSort(data, spare, n);
    rememberOrder(order, lastPrefix, original, data, n);
}

// Of equal keys, the first: the document's first, as the sort keeps their order.
JsonValue* findMember(const char* key, Vector<JsonKeyValue*>* members)
{
    if (!key || !members || members->count == 0)
        return nullptr;
    if (!(members->flags & VECTOR_SORTED)) {
        sortMembers(members);
        members->flags |= VECTOR_SORTED;
    }
    const SoughtKey sought{key, prefixOfText(key)};
    JsonKeyValue* const* data = members->data;
    int low = 0;
    int high = members->count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (compareKeys(data[mid], sought) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < members->count && compareKeys(data[low], sought) == 0)
        return &data[low]->value;
    return nullptr;
}

}  // namespace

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
