#include "runtime/utils.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// CRC-16 over one kilobyte, the size of a typical serial-link block.
static void BM_Crc16_1KiB(benchmark::State& state)
{
    uint8_t data[1024];
    for (unsigned i = 0; i < sizeof data; ++i)
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(data);
        uint16_t crc = getCrc16Init(data, sizeof data, 0);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof data));
}
BENCHMARK(BM_Crc16_1KiB);
