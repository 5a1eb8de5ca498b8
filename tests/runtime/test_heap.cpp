#include "runtime/sdram_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace test_heap {

namespace {

constexpr int64_t FREE_PAYLOAD = 8382240;  // the one free block of a fresh 8 MiB pool
constexpr size_t INITIAL_USED = 6368;      // the pool's own overhead
constexpr size_t LARGEST_FRESH = 8257536;  // lower bound of the list holding that block

class Heap : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap), FREE_PAYLOAD); }

    static size_t used() { return get_used_size(sdram_heap); }
    static size_t peak() { return get_max_size(sdram_heap); }
    static void* alloc(size_t n) { return tlsf_malloc(n, sdram_heap); }
    static void release(void* p) { tlsf_free(p, sdram_heap); }
    static void* resize(void* p, size_t n) { return tlsf_realloc(p, n, sdram_heap); }
    static uint8_t* bytes(void* p) { return static_cast<uint8_t*>(p); }
};

TEST_F(Heap, FreshPoolCountsItsOverheadAsUsed)
{
    EXPECT_EQ(used(), INITIAL_USED);
    EXPECT_EQ(peak(), INITIAL_USED);
}

TEST(HeapInit, RefusesNullSmallOrMisalignedAreas)
{
    alignas(32) static uint8_t area[8192];
    struct Case {
        const char* what;
        void* pool;
        size_t size;
        int64_t result;
    };
    const Case cases[] = {
        {"null area", nullptr, sizeof area, -1}, {"one byte below the minimum", area, 6519, -1},
        {"4-byte aligned", area + 4, 7000, -1},  {"the minimum", area, 6520, 160},
        {"8-byte aligned", area + 8, 7000, 640},
    };
    for (const Case& c : cases) {
        std::memset(area, 0, sizeof area);
        EXPECT_EQ(init_memory_pool(c.size, c.pool), c.result) << c.what;
        if (c.result < 0) {
            // Nothing was set up: the area is no pool.
            EXPECT_EQ(tlsf_malloc(32, area), nullptr) << c.what;
            EXPECT_EQ(get_used_size(area), 0u) << c.what;
        }
    }
}

TEST_F(Heap, RoundsRequestsToTheirBlockSize)
{
    // Block size: a multiple of 32, and from 128 on the lower bound of a list
    // (4,128 rounds to a multiple of 128).
    struct Case {
        size_t request;
        size_t block;
    };
    const Case cases[]
        = {{0, 32}, {1, 32}, {32, 32}, {33, 64}, {100, 128}, {129, 160}, {4128, 4224}, {65537, 67584}};
    for (const Case& c : cases) {
        ASSERT_EQ(init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap), FREE_PAYLOAD);
        uint8_t* a = bytes(alloc(c.request));
        ASSERT_NE(a, nullptr) << c.request;
        EXPECT_EQ(used(), INITIAL_USED + c.block + 32) << c.request;
        EXPECT_EQ(peak(), used()) << c.request;
        // On a fresh pool blocks are carved from the front, one after another.
        uint8_t* b = bytes(alloc(1));
        EXPECT_EQ(b - a, ptrdiff_t(c.block + 32)) << c.request;
    }
}

TEST_F(Heap, PayloadsAre32ByteAligned)
{
    for (size_t n : {1, 40, 100, 333, 5000}) {
        void* p = alloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << n;
    }
}

TEST_F(Heap, GoodFitBoundaryOnAFreshPool)
{
    // The free block sits in the list starting at 8,257,536: every request up
    // to that bound is served, the next byte maps to an empty list above it.
    void* p = alloc(LARGEST_FRESH);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(used(), INITIAL_USED + LARGEST_FRESH + 32);
    release(p);

    const size_t peakBefore = peak();
    EXPECT_EQ(alloc(LARGEST_FRESH + 1), nullptr);
    EXPECT_EQ(used(), INITIAL_USED);
    EXPECT_EQ(peak(), peakBefore);
}

TEST_F(Heap, OversizedRequestsFailWithoutTouchingCounters)
{
    void* keep = alloc(1000);
    void* guard = alloc(32);  // no free block behind keep to grow into
    ASSERT_NE(keep, nullptr);
    std::memset(keep, 0x5A, 1000);
    const size_t usedBefore = used();
    const size_t peakBefore = peak();
    const size_t sizes[] = {size_t(FREE_PAYLOAD), SDRAM_HEAP_SIZE, size_t(1) << 30, size_t(1) << 40,
                            SIZE_MAX - 31,        SIZE_MAX - 5,    SIZE_MAX};
    for (size_t n : sizes) {
        EXPECT_EQ(alloc(n), nullptr) << n;
        EXPECT_EQ(resize(keep, n), nullptr) << n;
        EXPECT_EQ(used(), usedBefore) << n;
        EXPECT_EQ(peak(), peakBefore) << n;
    }
    // A failed resize leaves the old block in place and intact.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(bytes(keep)[i], 0x5A);
    release(keep);
    release(guard);
    EXPECT_EQ(used(), INITIAL_USED);
}

TEST_F(Heap, FreeingAdjacentBlocksMergesThemIntoOne)
{
    uint8_t* a = bytes(alloc(1000));  // 1,024
    uint8_t* b = bytes(alloc(2048));
    void* guard = alloc(32);
    ASSERT_TRUE(a && b && guard);

    // Merging with the next block (b after a) and with the previous one.
    struct Order {
        const char* what;
        bool aFirst;
    };
    for (const Order o : {Order{"a then b", true}, Order{"b then a", false}}) {
        release(o.aFirst ? a : b);
        release(o.aFirst ? b : a);
        // One free block of 1,024 + 32 + 2,048 = 3,104 bytes now sits in front
        // of guard; 3,072 is the bound of its list (3,104 itself would round up).
        uint8_t* whole = bytes(alloc(3072));
        EXPECT_EQ(whole, a) << o.what;
        release(whole);
        a = bytes(alloc(1000));
        b = bytes(alloc(2048));
        ASSERT_EQ(b - a, 1024 + 32);
    }
    release(a);
    release(guard);
    release(b);  // merges with both neighbours and the pool's big free block
    EXPECT_EQ(used(), INITIAL_USED);
    // Everything is one block again: the largest fresh-pool request fits.
    EXPECT_NE(alloc(LARGEST_FRESH), nullptr);
}

TEST_F(Heap, FreeIgnoresNullAndGivesZero)
{
    EXPECT_EQ(tlsf_free(nullptr, sdram_heap), 0);
    EXPECT_EQ(tlsf_free(alloc(64), sdram_heap), 0);
    EXPECT_EQ(used(), INITIAL_USED);
}

TEST_F(Heap, ReallocGrowsTheLastBlockInPlace)
{
    void* p = alloc(1000);
    std::memset(p, 0x11, 1000);
    for (size_t n : {2000, 100000, 4000000}) {
        void* q = resize(p, n);
        ASSERT_EQ(q, p) << n;
        EXPECT_EQ(used(), INITIAL_USED + (n + 31) / 32 * 32 + 32) << n;
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(bytes(p)[i], 0x11);
    EXPECT_EQ(peak(), used());
}

TEST_F(Heap, ReallocShrinksInPlaceAndReturnsTheTail)
{
    uint8_t* p = bytes(alloc(4096));
    void* guard = alloc(32);
    std::memset(p, 0x22, 4096);
    const size_t peakBefore = peak();

    ASSERT_EQ(resize(p, 1000), p);
    EXPECT_EQ(used(), INITIAL_USED + 1024 + 32 + 32 + 32);
    EXPECT_EQ(peak(), peakBefore);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(p[i], 0x22);
    // The tail became a free block right behind p.
    EXPECT_EQ(alloc(3000), p + 1024 + 32);

    // A rest under 64 bytes stays with the block.
    uint8_t* q = bytes(alloc(256));
    void* guard2 = alloc(32);
    const size_t usedBefore = used();
    ASSERT_EQ(resize(q, 200), q);
    EXPECT_EQ(used(), usedBefore);
    release(guard);
    release(guard2);
}

TEST_F(Heap, ReallocGrowsIntoAFreeNextBlock)
{
    uint8_t* a = bytes(alloc(1024));
    void* b = alloc(4096);
    void* guard = alloc(32);
    std::memset(a, 0x33, 1024);
    release(b);

    // a and the freed b together hold 1,024 + 32 + 4,096 bytes.
    ASSERT_EQ(resize(a, 2048), a);
    EXPECT_EQ(alloc(3000), a + 2048 + 32);  // the rest went back as a free block
    ASSERT_EQ(resize(a, 2048), a);          // same size: nothing moves
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(a[i], 0x33);
    release(guard);
}

TEST_F(Heap, ReallocMovesWhenNoRoomAndKeepsContents)
{
    uint8_t* a = bytes(alloc(1024));
    void* guard = alloc(32);
    for (int i = 0; i < 1024; ++i)
        a[i] = uint8_t(i * 7);
    uint8_t* moved = bytes(resize(a, 5000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(moved[i], uint8_t(i * 7));
    // The old block was released: a request of its size takes its place.
    EXPECT_EQ(alloc(1024), a);
    release(guard);
}

TEST_F(Heap, ReallocNullAndZeroSizes)
{
    EXPECT_EQ(resize(nullptr, 0), nullptr);
    EXPECT_EQ(used(), INITIAL_USED);
    void* p = resize(nullptr, 50);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(used(), INITIAL_USED + 64 + 32);
    EXPECT_EQ(resize(p, 0), nullptr);
    EXPECT_EQ(used(), INITIAL_USED);
}

TEST_F(Heap, SdramFunctionsUseTheSdramHeap)
{
    void* p = sdram_malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(used(), INITIAL_USED + 160);
    p = sdram_realloc(p, 300);
    EXPECT_EQ(used(), INITIAL_USED + 320 + 32);
    sdram_free(p);
    EXPECT_EQ(used(), INITIAL_USED);
}

// Random malloc/realloc/free: blocks stay inside the pool, never overlap,
// keep their contents, and the count returns to the start.
TEST_F(Heap, RandomRunKeepsBlocksApartAndContentsIntact)
{
    struct Live {
        size_t size;
        uint8_t fill;
    };
    std::map<uint8_t*, Live> live;
    std::mt19937 rng(20240229);
    const uint8_t* poolEnd = sdram_heap + SDRAM_HEAP_SIZE;

    auto randomSize = [&rng]() -> size_t {
        switch (rng() % 8) {
        case 0:
            return 1 + rng() % 32;
        case 1:
            return 100000 + rng() % 400000;
        default:
            return 1 + rng() % 4000;
        }
    };
    auto intact = [](uint8_t* p, const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (p[i] != l.fill)
                return false;
        return true;
    };
    auto place = [&](uint8_t* p, size_t size, uint8_t fill) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        ASSERT_GE(p, sdram_heap);
        ASSERT_LE(p + size, poolEnd);
        auto after = live.lower_bound(p);
        if (after != live.end()) {
            ASSERT_LE(p + size, after->first) << "overlaps the next block";
        }
        if (after != live.begin()) {
            auto before = std::prev(after);
            ASSERT_LE(before->first + before->second.size, p) << "overlaps the previous block";
        }
        std::memset(p, fill, size);
        live[p] = {size, fill};
    };

    for (int step = 0; step < 20000; ++step) {
        const unsigned op = rng() % 10;
        if (live.empty() || op < 4) {
            size_t n = randomSize();
            uint8_t* p = bytes(alloc(n));
            if (p)
                place(p, n, uint8_t(step));
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint8_t* p = it->first;
            Live l = it->second;
            ASSERT_TRUE(intact(p, l)) << "step " << step;
            if (op < 7) {
                release(p);
                live.erase(it);
            } else {
                size_t n = randomSize();
                uint8_t* q = bytes(resize(p, n));
                if (!q) {
                    ASSERT_TRUE(intact(p, l));  // failure keeps the old block
                    continue;
                }
                live.erase(it);
                const size_t kept = n < l.size ? n : l.size;
                for (size_t i = 0; i < kept; ++i)
                    ASSERT_EQ(q[i], l.fill) << "step " << step;
                place(q, n, uint8_t(step));
            }
        }
        if (HasFatalFailure())
            return;
    }
    for (auto& [p, l] : live) {
        ASSERT_TRUE(intact(p, l));
        release(p);
    }
    EXPECT_EQ(used(), INITIAL_USED);
    EXPECT_NE(alloc(LARGEST_FRESH), nullptr);
}

}  // namespace

}  // namespace test_heap
