// The serial library's receive ring: against a plain queue at every head and tail position of
// small sizes, and the edge cases of a full, empty and unallocated buffer.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "lua/buffer.h"
#include "runtime/sdram_allocator.h"

namespace test_luabuffer {

namespace {

// Checks a byte ring in two ways: with fixed cases for full, empty, unallocated and refused
// buffers, and by replaying the same writes and reads on a std::deque and comparing the results.
// Both tests call ensureHeap first, because Buffer::init takes its storage from the SDRAM pool
// they share. The pool is set up only while its used size reads zero, so a later call leaves
// existing allocations alone.
void ensureHeap()
{
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
}

}  // namespace

TEST(Buffer, KeepsOneByteFreeAndDropsWhatDoesNotFit)
{
    ensureHeap();
    Buffer b;
    EXPECT_EQ(b.write(reinterpret_cast<const uint8_t*>("x"), 1), 0u);  // never initialised
    ASSERT_EQ(b.init(4), 1);
    EXPECT_EQ(b.flags, Buffer::INITIALISED | Buffer::OWNED);
    const uint8_t five[] = {1, 2, 3, 4, 5};
    // One slot stays free so that full and empty differ: size 4 takes 3 of the 5 bytes, and write
    // returns the count it stored.
    EXPECT_EQ(b.write(five, 5), 3u);
    EXPECT_EQ(b.write(five, 1), 0u);
    EXPECT_EQ(b.write(five, 0), 0u);
    uint8_t out[10] = {};
    EXPECT_EQ(b.read(out, 10), 3u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(b.read(out, 10), 0u);
    EXPECT_EQ(b.read(out, 0), 0u);

    ASSERT_EQ(b.init(10000), 1);
    const std::vector<uint8_t> flood(12000, 0xAB);
    EXPECT_EQ(b.write(flood.data(), uint32_t(flood.size())), 9999u);
    EXPECT_EQ(b.getFull(), 9999u);
    b.clear();
    EXPECT_EQ(b.getFull(), 0u);
    b.deInit();
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.flags, 0);
    EXPECT_EQ(b.getFull(), 0u);

    const size_t used = get_used_size(sdram_heap);
    // A refused init has to leave an empty record behind: size 0 and no change in heap use.
    EXPECT_EQ(b.init(SDRAM_HEAP_SIZE), 0);  // the heap refuses
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(get_used_size(sdram_heap), used);
}

TEST(Buffer, WritesAndReadsAtEveryPositionMatchAPlainQueue)
{
    ensureHeap();
    for (uint32_t size = 1; size <= 6; size++)
        for (uint32_t start = 0; start < size; start++)
            for (uint32_t w = 0; w <= size + 1; w++)
                for (uint32_t r = 0; r <= size + 1; r++) {
                    SCOPED_TRACE(testing::Message()
                                 << "size " << size << " start " << start << " write " << w << " read " << r);
                    Buffer b;
                    ASSERT_EQ(b.init(size), 1);
                    // Equal indexes mean empty, so this moves the starting point without adding
                    // data. With size 4 and start 3, a write of 2 bytes crosses the end of the
                    // storage.
                    b.head = b.tail = start;
                    std::deque<uint8_t> queue;
                    uint8_t next = 1;
                    // Two rounds: the second writes over the wrap the first left.
                    for (int round = 0; round < 2; round++) {
                        std::vector<uint8_t> in(w);
                        for (uint8_t& byte : in)
                            byte = next++;
                        // The queue holds at most size - 1 bytes, so this cannot underflow. At
                        // size 1 the room is 0 and nothing is accepted.
                        const uint32_t room = size - 1 - uint32_t(queue.size());
                        const uint32_t want = w < room ? w : room;
                        ASSERT_EQ(b.write(in.data(), w), want);
                        queue.insert(queue.end(), in.begin(), in.begin() + want);
                        ASSERT_EQ(b.getFull(), queue.size());
                        // The extra element gives read a real pointer even when r is 0; data() of
                        // an empty vector may be null.
                        std::vector<uint8_t> out(r + 1, 0);
                        const uint32_t got = b.read(out.data(), r);
                        ASSERT_EQ(got, r < queue.size() ? r : queue.size());
                        for (uint32_t i = 0; i < got; i++) {
                            ASSERT_EQ(out[i], queue.front());
                            queue.pop_front();
                        }
                        ASSERT_LT(b.head, size);
                        ASSERT_LT(b.tail, size);
                    }
                }
}

}  // namespace test_luabuffer
