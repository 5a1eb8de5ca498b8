#pragma once
// Large-buffer heap: a two-level segregated-fit allocator over one fixed area.
//
// Images, font-engine memory, the HTML engine, Lua and sound buffers come from
// here; small objects (String, Vector, records) use the process heap. Allocation
// and release take constant time. No locks: only the firmware thread uses a
// pool once it has been set up.

#include <cstddef>
#include <cstdint>

constexpr size_t SDRAM_HEAP_SIZE = 8388608;

// The 8 MiB area behind the firmware's heap. 32-byte alignment makes every
// payload 32-aligned, which FreeType, Lua and the image code rely on.
alignas(32) extern uint8_t sdram_heap[SDRAM_HEAP_SIZE];

// Turns `pool` into an empty heap of `poolSize` bytes. Gives the payload size
// of the one free block, or -1 (nothing written) when `pool` is null, not
// 8-byte aligned, smaller than 6,520 bytes, or so large (about 1 GiB) that its
// free block would pass the largest size class.
int64_t init_memory_pool(size_t poolSize, void* pool);

// A payload of at least `size` bytes, or null when no free block is large
// enough (counters unchanged).
void* tlsf_malloc(size_t size, void* pool);

// Returns a block (null is ignored) and merges it with free neighbours; 0.
int tlsf_free(void* ptr, void* pool);

// Resizes in place when the block, or the block and a free next block, can
// hold `size`; otherwise moves. A null `ptr` allocates (null for size 0),
// size 0 frees and gives null. On failure gives null and `ptr` stays valid.
void* tlsf_realloc(void* ptr, size_t size, void* pool);

// Bytes in use (payloads plus their 32-byte headers plus the pool's own
// overhead) and the peak of that count.
size_t get_used_size(void* pool);
size_t get_max_size(void* pool);

// The same operations on `sdram_heap`.
void* sdram_malloc(size_t size);
void* sdram_realloc(void* ptr, size_t size);
void sdram_free(void* ptr);
