#include "runtime/sdram_allocator.h"

#include <cstring>

alignas(32) uint8_t sdram_heap[SDRAM_HEAP_SIZE];

namespace {

// Every size is a multiple of 32; the smallest payload is 32 bytes.
constexpr size_t ALIGN = 32;
constexpr size_t HEADER = 32;
constexpr size_t MIN_PAYLOAD = 32;
// A found block is split only when the rest can hold a header and a payload.
constexpr size_t MIN_SPLIT = HEADER + MIN_PAYLOAD;

constexpr size_t SMALL_BLOCK = 128;  // below: row 0, second-level index size / 4
constexpr int SL_LOG2 = 5;           // 32 second-level lists per row
constexpr int SL_COUNT = 1 << SL_LOG2;
constexpr int FL_OFFSET = 6;
constexpr int FL_COUNT = 24;  // the largest size class is 2^30
constexpr size_t SIZE_LIMIT = size_t(1) << (FL_COUNT + FL_OFFSET);

constexpr size_t FREE_BIT = 1;       // this block is free
constexpr size_t PREV_FREE_BIT = 2;  // the block before it is free
constexpr size_t FLAG_MASK = 7;

constexpr uint32_t SIGNATURE = 0x2A59FA59;

struct Block {
    Block* prevPhys;  // the block physically before; kept while that one is free
    size_t sizeWord;  // payload size | flags
    uint8_t padding[16];

    size_t size() const { return sizeWord & ~FLAG_MASK; }
    bool isFree() const { return sizeWord & FREE_BIT; }
    bool isPrevFree() const { return sizeWord & PREV_FREE_BIT; }
    uint8_t* payload() { return reinterpret_cast<uint8_t*>(this) + HEADER; }
    Block* next() { return reinterpret_cast<Block*>(payload() + size()); }
};
static_assert(sizeof(Block) == HEADER, "block header is 32 bytes");

// A free block keeps its list links in the first 16 bytes of its payload.
struct FreeLinks {
    Block* prev;
    Block* next;
};

FreeLinks* links(Block* b)
{
    return reinterpret_cast<FreeLinks*>(b->payload());
}

Block* blockOf(void* ptr)
{
    return reinterpret_cast<Block*>(static_cast<uint8_t*>(ptr) - HEADER);
}

struct Control {
    uint64_t usedSize;
    uint64_t maxSize;
    uint32_t flBitmap;
    uint32_t slBitmap[FL_COUNT];
    uint32_t signature;  // fills the gap before the 8-byte aligned heads
    Block* heads[FL_COUNT][SL_COUNT];
};
static_assert(sizeof(Control) == 6264, "pool control structure is 6,264 bytes");

constexpr size_t CONTROL_SPAN = (sizeof(Control) + ALIGN - 1) & ~(ALIGN - 1);
constexpr size_t POOL_MINIMUM = sizeof(Control) + 8 * ALIGN;

// Highest set bit of each byte value (0 for 0; callers never ask about 0).
struct MsbTable {
    uint8_t bit[256];
    constexpr MsbTable() : bit()
    {
        for (int i = 2; i < 256; ++i)
            bit[i] = uint8_t(bit[i / 2] + 1);
    }
};
constexpr MsbTable msbTable;

int msBit(uint32_t x)
{
    if (x & 0xFFFF0000u)
        return (x & 0xFF000000u) ? 24 + msbTable.bit[x >> 24] : 16 + msbTable.bit[x >> 16];
    return (x & 0xFF00u) ? 8 + msbTable.bit[x >> 8] : msbTable.bit[x];
}

int lsBit(uint32_t x)
{
    return msBit(x & (~x + 1));
}

// The list a free block of `size` bytes belongs to.
void mapInsert(size_t size, int& fl, int& sl)
{
    if (size < SMALL_BLOCK) {
        fl = 0;
        sl = int(size / (SMALL_BLOCK / SL_COUNT));
        return;
    }
    int h = msBit(uint32_t(size));
    sl = int(size >> (h - SL_LOG2)) - SL_COUNT;
    fl = h - FL_OFFSET;
}

// The first list whose every block holds `size`; rounds `size` up to that
// list's lower bound so that the allocated block gets exactly that size.
void mapSearch(size_t& size, int& fl, int& sl)
{
    if (size >= SMALL_BLOCK) {
        size_t step = size_t(1) << (msBit(uint32_t(size)) - SL_LOG2);
        size = (size + step - 1) & ~(step - 1);
    }
    mapInsert(size, fl, sl);
}

Control* controlOf(void* pool)
{
    Control* c = static_cast<Control*>(pool);
    return (c && c->signature == SIGNATURE) ? c : nullptr;
}

void insertBlock(Control* c, Block* b)
{
    int fl, sl;
    mapInsert(b->size(), fl, sl);
    Block* head = c->heads[fl][sl];
    links(b)->prev = nullptr;
    links(b)->next = head;
    if (head)
        links(head)->prev = b;
    c->heads[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

void removeBlock(Control* c, Block* b)
{
    int fl, sl;
    mapInsert(b->size(), fl, sl);
    FreeLinks* l = links(b);
    if (l->next)
        links(l->next)->prev = l->prev;
    if (l->prev)
        links(l->prev)->next = l->next;
    else
        c->heads[fl][sl] = l->next;
    if (!c->heads[fl][sl]) {
        c->slBitmap[fl] &= ~(1u << sl);
        if (!c->slBitmap[fl])
            c->flBitmap &= ~(1u << fl);
    }
}

// Lowest non-empty list at or above (fl, sl): first within the row, then the
// next non-empty row.
Block* findSuitable(Control* c, int fl, int sl)
{
    uint32_t rowBits = c->slBitmap[fl] & (~0u << sl);
    if (!rowBits) {
        uint32_t rows = (fl + 1 < FL_COUNT) ? c->flBitmap & (~0u << (fl + 1)) : 0;
        if (!rows)
            return nullptr;
        fl = lsBit(rows);
        rowBits = c->slBitmap[fl];
    }
    return c->heads[fl][lsBit(rowBits)];
}

void countAdded(Control* c, Block* b)
{
    c->usedSize += b->size() + HEADER;
    if (c->usedSize > c->maxSize)
        c->maxSize = c->usedSize;
}

void countRemoved(Control* c, Block* b)
{
    c->usedSize -= b->size() + HEADER;
}

// Request size as stored: at least 32, a multiple of 32; 0 when too large.
size_t adjustRequest(size_t size)
{
    if (size >= SIZE_LIMIT)
        return 0;
    if (size < MIN_PAYLOAD)
        return MIN_PAYLOAD;
    return (size + ALIGN - 1) & ~(ALIGN - 1);
}

// Cuts a used block `b` down to `size`, giving the rest back as a free block
// when it is large enough to stand on its own. The block after `b` must be
// used (the caller has absorbed a free one).
void trimUsed(Control* c, Block* b, size_t size)
{
    size_t have = b->size();
    Block* after = b->next();
    if (have - size >= MIN_SPLIT) {
        b->sizeWord = size | (b->sizeWord & PREV_FREE_BIT);
        Block* rest = b->next();
        rest->prevPhys = b;
        rest->sizeWord = (have - size - HEADER) | FREE_BIT;
        insertBlock(c, rest);
        after->prevPhys = rest;
        after->sizeWord |= PREV_FREE_BIT;
    } else {
        after->sizeWord &= ~PREV_FREE_BIT;
    }
}

// Merges the free block after used block `b` into it.
void absorbNext(Control* c, Block* b)
{
    Block* n = b->next();
    removeBlock(c, n);
    b->sizeWord += n->size() + HEADER;
}

}  // namespace

int64_t init_memory_pool(size_t poolSize, void* pool)
{
    if (!pool || poolSize < POOL_MINIMUM || (reinterpret_cast<uintptr_t>(pool) & 7))
        return -1;
    size_t payload = ((poolSize - sizeof(Control)) & ~(ALIGN - 1)) - 3 * HEADER;
    if (payload >= SIZE_LIMIT)
        return -1;

    Control* c = static_cast<Control*>(pool);
    std::memset(c, 0, sizeof(Control));

    Block* b = reinterpret_cast<Block*>(static_cast<uint8_t*>(pool) + CONTROL_SPAN);
    b->prevPhys = nullptr;
    b->sizeWord = payload | FREE_BIT;
    Block* sentinel = b->next();
    sentinel->prevPhys = b;
    sentinel->sizeWord = PREV_FREE_BIT;  // zero size, used: never merged
    insertBlock(c, b);

    c->usedSize = c->maxSize = poolSize - payload;
    c->signature = SIGNATURE;
    return int64_t(payload);
}

void* tlsf_malloc(size_t size, void* pool)
{
    Control* c = controlOf(pool);
    size = adjustRequest(size);
    if (!c || !size)
        return nullptr;
    int fl, sl;
    mapSearch(size, fl, sl);
    if (fl >= FL_COUNT)
        return nullptr;
    Block* b = findSuitable(c, fl, sl);
    if (!b)
        return nullptr;

    removeBlock(c, b);
    b->sizeWord &= ~FREE_BIT;
    trimUsed(c, b, size);
    countAdded(c, b);
    return b->payload();
}

int tlsf_free(void* ptr, void* pool)
{
    Control* c = controlOf(pool);
    if (!ptr || !c)
        return 0;
    Block* b = blockOf(ptr);
    countRemoved(c, b);

    if (b->next()->isFree())
        absorbNext(c, b);
    if (b->isPrevFree()) {
        Block* prev = b->prevPhys;
        removeBlock(c, prev);
        prev->sizeWord += b->size() + HEADER;
        b = prev;
    }
    b->sizeWord |= FREE_BIT;
    insertBlock(c, b);
    Block* after = b->next();
    after->prevPhys = b;
    after->sizeWord |= PREV_FREE_BIT;
    return 0;
}

void* tlsf_realloc(void* ptr, size_t size, void* pool)
{
    if (!ptr)
        return size ? tlsf_malloc(size, pool) : nullptr;
    if (!size) {
        tlsf_free(ptr, pool);
        return nullptr;
    }
    Control* c = controlOf(pool);
    size_t wanted = adjustRequest(size);
    if (!c || !wanted)
        return nullptr;

    Block* b = blockOf(ptr);
    size_t have = b->size();
    Block* n = b->next();
    size_t reach = n->isFree() ? have + HEADER + n->size() : have;
    if (wanted <= reach) {
        countRemoved(c, b);
        if (n->isFree())
            absorbNext(c, b);
        trimUsed(c, b, wanted);
        countAdded(c, b);
        return ptr;
    }

    void* moved = tlsf_malloc(size, pool);
    if (!moved)
        return nullptr;
    std::memcpy(moved, ptr, have < size ? have : size);
    tlsf_free(ptr, pool);
    return moved;
}

size_t get_used_size(void* pool)
{
    Control* c = controlOf(pool);
    return c ? size_t(c->usedSize) : 0;
}

size_t get_max_size(void* pool)
{
    Control* c = controlOf(pool);
    return c ? size_t(c->maxSize) : 0;
}

void* sdram_malloc(size_t size)
{
    return tlsf_malloc(size, sdram_heap);
}

void* sdram_realloc(void* ptr, size_t size)
{
    return tlsf_realloc(ptr, size, sdram_heap);
}

void sdram_free(void* ptr)
{
    tlsf_free(ptr, sdram_heap);
}
