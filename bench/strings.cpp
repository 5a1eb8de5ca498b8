// Number formatting and the Vector's sort and lookup, the hot paths of every
// screen redraw and table lookup.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

namespace {

// Advances the caller's seed by one multiply-and-add step modulo 2^32, so a fixed starting seed
// gives the same sequence on every run. The shift drops the low eight bits, which repeat with
// short periods under such a modulus, and leaves a result below 2^24 that fits a non-negative int.
uint32_t nextRandom(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

void BM_Int2String(benchmark::State& state)
{
    const int decimals = static_cast<int>(state.range(0));
    String s(64);
    int value = -123456;
    for (auto _ : state) {
        s.clear();
        s.int2string(value, static_cast<uint8_t>(decimals), 8, '.', false);
        benchmark::DoNotOptimize(s.text);
        value += 7919;
    }
}
BENCHMARK(BM_Int2String)->Arg(0)->Arg(2);

void BM_Appendf(benchmark::State& state)
{
    String s(64);
    float value = -1234.567f;
    for (auto _ : state) {
        s.clear();
        s.appendf(value, 2, '.', 10, false);
        benchmark::DoNotOptimize(s.text);
        value += 0.37f;
    }
}
BENCHMARK(BM_Appendf);

void BM_VectorSort(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Vector<int> source;
    uint32_t seed = 1;
    for (int i = 0; i < n; i++)
        source.append(static_cast<int>(nextRandom(seed)));
    Vector<int> v(source);
    for (auto _ : state) {
        // Refilling is linear; pausing the timer would cost more than that.
        for (int i = 0; i < n; i++)
            v.data[i] = source.data[i];
        // Sorts in place, so without the refill every iteration after the first would be handed
        // input already in order.
        v.sort();
        benchmark::DoNotOptimize(v.data);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorSort)->Arg(57)->Arg(58)->Arg(760)->Arg(5000);

void BM_VectorFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Vector<int> v;
    // Stores the even numbers 0 to 2n - 2, while the keys below span 0 to 2n - 1, so about half
    // the lookups miss: with n = 100, key 58 is present and 57 is not.
    for (int i = 0; i < n; i++)
        v.append(i * 2);
    v.sort();
    uint32_t seed = 7;
    for (auto _ : state) {
        int key = static_cast<int>(nextRandom(seed) % (2u * n));
        benchmark::DoNotOptimize(v.find(key));
    }
}
BENCHMARK(BM_VectorFind)->Arg(100)->Arg(760)->Arg(5000);

}  // namespace
