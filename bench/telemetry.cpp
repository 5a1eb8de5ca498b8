// Telemetry on a full sensor list (80 records): a scrambled data frame of 15 items as the link
// delivers it each cycle, and the lookups by id that the header, tiles, alarms and voice output
// make every cycle (one per displayed value). The servo telemetry decoder's tick over 16 servos
// on two pins each, in its status watch and with one servo's values listed.

#include "model/config.h"
#include "model/model.h"
#include "model/telemetry_scramble.h"
#include "runtime/standinlog.h"
#include "telemetry/vkmtelemetry.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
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

// 16 devices, pins 1 and 2, each a full report of eight 2-byte values; status bits clear.
std::vector<std::vector<uint8_t>> servoReports()
{
    std::vector<std::vector<uint8_t>> reports;
    for (uint32_t d = 0; d < 16; d++) {
        for (uint8_t pin = 1; pin <= 2; pin++) {
            const uint32_t id = 0x00C10000u + d;
            std::vector<uint8_t> p
                = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), pin, 1, 0};
            for (uint8_t v = 0; v < 16; v++)
                p.push_back(uint8_t(v * 7 + d));
            reports.push_back(p);
        }
    }
    return reports;
}

// The decoder as the model feeds it every tick: one report a tick, in turn.
void BM_VkmUpdateBuffer(benchmark::State& state)
{
    char folder[] = "/tmp/orva-bench-vkm-XXXXXX";
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || !mkdtemp(folder) || chdir(folder) != 0
        || mkdir("Devices", 0700) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string text = R"([{"Type": "Telem", "Protocol": 1, "Name": "Servo", "Data": [)";
    for (int i = 0; i < 8; i++)
        text += std::string(i ? "," : "") + R"({"addr": )" + std::to_string(2 * i)
            + R"(, "size": 2, "label": "Value", "unit": "V"})";
    text
        += R"(]}, {"Type": "Status", "Protocol": 1, "Data": [{"bit": 3, "label": "Hot", "file": "", "meaning": 1}]}])";
    if (FILE* f = std::fopen("Devices/TELEM.jsn", "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    const std::vector<std::vector<uint8_t>> reports = servoReports();
    VKMTelemetry decoder;
    if (state.range(0) == VKM_DISCOVER_ONE) {
        // Servo 5 on pin 2, its description loaded by its first report.
        const std::vector<uint8_t>& selected = reports[5 * 2 + 1];
        decoder.discoverDevice(0x00C10005u, 2);
        decoder.updateBuffer(selected.data(), uint8_t(selected.size()), 20);
    }
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& p = reports[next];
        next = (next + 1) % reports.size();
        benchmark::DoNotOptimize(decoder.updateBuffer(p.data(), uint8_t(p.size()), 20));
    }
    if (state.range(0) == VKM_DISCOVER_ONE && decoder.paramCount() != 9)
        state.SkipWithError("the selected servo was not described");
    std::remove("Devices/TELEM.jsn");
    rmdir("Devices");
    if (chdir(previous) == 0)
        rmdir(folder);
}
BENCHMARK(BM_VkmUpdateBuffer)->Arg(VKM_STATUS_WATCH)->Arg(VKM_DISCOVER_ONE);

}  // namespace
