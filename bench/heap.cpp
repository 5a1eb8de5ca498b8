// Allocate/free pairs on the large-buffer heap: the time per pair must not
// depend on how many blocks are live or how fragmented the pool is.
#include "runtime/sdram_allocator.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

// Mixed request sizes: small records, picture rows, decode buffers, a font.
constexpr size_t SIZES[] = {24, 100, 333, 1500, 4128, 20000, 64, 70000, 250, 9000, 48, 130000};
constexpr size_t SIZE_COUNT = sizeof SIZES / sizeof SIZES[0];

void allocFreePairs(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        void* p = sdram_malloc(SIZES[i]);
        benchmark::DoNotOptimize(p);
        sdram_free(p);
        i = (i + 1) % SIZE_COUNT;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AllocFreeEmptyPool(benchmark::State& state)
{
    init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    allocFreePairs(state);
}
BENCHMARK(BM_AllocFreeEmptyPool);

// state.range(0) live blocks of random sizes with every other one released, so
// the free lists hold many scattered holes of many sizes.
void BM_AllocFreeFragmentedPool(benchmark::State& state)
{
    init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    const int live = int(state.range(0));
    std::mt19937 rng(7);
    std::vector<void*> blocks;
    blocks.reserve(size_t(live) * 2);
    for (int i = 0; i < live * 2; ++i) {
        void* p = sdram_malloc(32 + rng() % 1200);
        if (!p)
            break;
        blocks.push_back(p);
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        sdram_free(blocks[i]);

    allocFreePairs(state);

    for (size_t i = 1; i < blocks.size(); i += 2)
        sdram_free(blocks[i]);
}
BENCHMARK(BM_AllocFreeFragmentedPool)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000);

// Growing a block that has room behind it stays in place: a resize costs the
// same as an allocation.
void BM_ReallocGrowShrink(benchmark::State& state)
{
    init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    void* p = sdram_malloc(1000);
    bool grow = true;
    for (auto _ : state) {
        p = sdram_realloc(p, grow ? 200000 : 1000);
        benchmark::DoNotOptimize(p);
        grow = !grow;
    }
    sdram_free(p);
}
BENCHMARK(BM_ReallocGrowShrink);

}  // namespace
