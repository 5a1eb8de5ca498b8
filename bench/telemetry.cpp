// Telemetry on a full sensor list (80 records): a scrambled data frame of 15 items as the link
// delivers it each cycle, and the lookups by id that the header, tiles, alarms and voice output
// make every cycle (one per displayed value).

#include "model/config.h"
#include "model/model.h"
#include "model/telemetry_scramble.h"
#include "runtime/standinlog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t FIRST_DEVICE = 0x0000A821;
constexpr int DEVICES = 5;  // 16 records each: the name entry and parameters 1..15

std::vector<uint8_t> framePacket(uint8_t type, uint32_t id, const std::vector<uint8_t>& body)
{
    // Built at its full size: growing a short vector makes GCC warn about a copy it never does.
    const uint8_t head[]
        = {2, 0x0F, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), 0};
    std::vector<uint8_t> p(sizeof head + body.size() + 1, 0);
    std::copy(std::begin(head), std::end(head), p.begin());
    std::copy(body.begin(), body.end(), p.begin() + sizeof head);
    p[2] = static_cast<uint8_t>(type << 6 | (p.size() - 3));
    // The sender's scrambling is the same key run as the receiver's.
    unscrambleTelemetry(p.data(), static_cast<uint8_t>(p.size()));
    return p;
}

// A model whose list is full: five devices of sixteen records.
void fillList(Model& m)
{
    m.alarmFlags &= static_cast<uint8_t>(~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2));
    m.radioFlags &= static_cast<uint8_t>(~RADIO_PAIRING900);
    for (int d = 0; d < DEVICES; d++) {
        for (uint8_t param = 0; param < 16; param++) {
            const std::vector<uint8_t> body = {param, uint8_t(4 << 3 | 1), 'V', 'a', 'l', 'u', 'm'};
            const std::vector<uint8_t> p = framePacket(0, FIRST_DEVICE + d, body);
            m.parseTelemetry(p.data(), static_cast<uint8_t>(p.size()));
        }
    }
}

void BM_DataFrameOnAFullList(benchmark::State& state)
{
    StandInLog::clear();
    Model m(8);
    fillList(m);
    config.loggingStatus = LOGGING_ON;
    // Fifteen items of three bytes: parameter 1..15, type 1 (two value bytes).
    std::vector<uint8_t> items;
    for (uint8_t param = 1; param <= 15; param++) {
        items.push_back(static_cast<uint8_t>(param << 4 | 1));
        items.push_back(param);
        items.push_back(0x20);
    }
    const std::vector<uint8_t> p = framePacket(1, FIRST_DEVICE + DEVICES - 1, items);
    for (auto _ : state) {
        m.parseTelemetry(p.data(), static_cast<uint8_t>(p.size()));
        benchmark::ClobberMemory();
    }
    if (m.telemDetect.count != DEVICES * 16 || m.getTelemetryById(FIRST_DEVICE + DEVICES - 1, 15).age != 0)
        state.SkipWithError("the frame did not reach the list");
    StandInLog::clear();
}
BENCHMARK(BM_DataFrameOnAFullList);

void BM_LookupsById(benchmark::State& state)
{
    StandInLog::clear();
    Model m(8);
    fillList(m);
    int32_t sum = 0;
    for (auto _ : state) {
        // Eight displayed values, one of them a VKM slot.
        for (int i = 0; i < 7; i++)
            sum += m.getTelemetryById(FIRST_DEVICE + i % DEVICES, static_cast<uint8_t>(1 + 2 * i)).age;
        sum += m.getTelemetryById(14, 3).age;
        benchmark::DoNotOptimize(sum);
    }
    StandInLog::clear();
}
BENCHMARK(BM_LookupsById);

}  // namespace
