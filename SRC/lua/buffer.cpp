/*
 * Stores bytes in a ring: write advances head, read advances tail, and equal positions mean empty.
 * Without storage size is 0, and both calls then return 0.
 */
#include "lua/buffer.h"

#include <algorithm>
#include <cstring>

#include "runtime/sdram_allocator.h"

Buffer::~Buffer()
{
    deInit();
}

int Buffer::init(uint32_t n)
{
    deInit();
    data = n ? static_cast<uint8_t*>(tlsf_malloc(n, sdram_heap)) : nullptr;
    if (!data)
        return 0;
    size = n;
    head = tail = 0;
    flags = INITIALISED | OWNED;
    return 1;
}

void Buffer::deInit()
{
    if ((flags & OWNED) && data)
        tlsf_free(data, sdram_heap);
    data = nullptr;
    flags = 0;
    size = 0;
    head = tail = 0;
}

void Buffer::clear()
{
    head = tail = 0;
}

uint32_t Buffer::getFull() const
{
    // Adding size first keeps the unsigned difference from wrapping: size 8, head 2 and tail 6
    // give 4.
    return size ? (size + head - tail) % size : 0;
}

uint32_t Buffer::write(const uint8_t* bytes, uint32_t n)
{
    if (n == 0 || size == 0)
        return 0;
    uint32_t room;
    if (head >= size) {
        head = 0;
        room = tail ? tail : size;
    } else if (head == tail) {
        room = size;
    } else {
        room = head < tail ? tail - head : size - head + tail;
    }
    if (room <= 1)
        return 0;
    const uint32_t count = std::min(n, room - 1);
    // Splits the copy at the end of the storage. With size 8, head 6 and tail 3, room is 5, so at
    // most 4 bytes fit: two at the end, two at the start, leaving head at 2.
    const uint32_t first = std::min(count, size - head);
    std::memcpy(data + head, bytes, first);
    std::memcpy(data, bytes + first, count - first);
    head = (head + count) % size;
    return count;
}

uint32_t Buffer::read(uint8_t* out, uint32_t n)
{
    if (n == 0 || size == 0)
        return 0;
    if (tail >= size)
        tail = 0;
    const uint32_t count = std::min(n, getFull());
    const uint32_t first = std::min(count, size - tail);
    std::memcpy(out, data + tail, first);
    std::memcpy(out + first, data, count - first);
    tail = (tail + count) % size;
    return count;
}
