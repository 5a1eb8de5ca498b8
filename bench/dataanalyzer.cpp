// The data analyzer opening a log: the sensor list read and the three sensor choices built, for a
// log describing 100 sensors and for a log larger than the firmware's 8 MiB heap (only its header
// is read).

#include "benchhost.h"

#include "forms/formdataanalyzer.h"
#include "gui/formmanager.h"
#include "loggen.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const MANY = "./Log/20260307/many.log";
const char* const LARGE = "./Log/20260307/large.log";
constexpr uint32_t LARGE_BYTES = 9u * 1024 * 1024;

// The user-data folder of this program's run, made once.
struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        QDir::setCurrent(dir.path());
        QDir().mkpath("Log/20260307");
        loggen::Log log;
        log.header("Many");
        for (uint32_t device = 1; device <= 10; ++device) {
            const uint32_t id = (device << 16) | 0x11u;
            log.deviceName(id, "Device" + std::to_string(device));
            for (uint32_t p = 1; p <= 9; ++p)
                log.describe(id, p, "Value" + std::to_string(p), p % 2 ? "m" : "m/s");
        }
        if (FILE* f = std::fopen(MANY, "wb")) {
            std::fwrite(log.text().data(), 1, log.text().size(), f);
            std::fclose(f);
        }
        loggen::largeLog(LARGE, LARGE_BYTES);
    }
};

void openLogBenchmark(benchmark::State& state, const char* path)
{
    setUpBenchHost("bench_dataanalyzer");
    static Folder folder;
    FormManager::instance();
    auto form = std::make_unique<FormDataAnalyzer>();
    form->logPath.assign(path);
    for (auto _ : state)
        form->openLog();
    state.counters["choices"] = form->optionTexts.count;
}

void BM_OpenLogOf100Sensors(benchmark::State& state)
{
    openLogBenchmark(state, MANY);
}
BENCHMARK(BM_OpenLogOf100Sensors);

void BM_OpenLogLargerThanTheHeap(benchmark::State& state)
{
    openLogBenchmark(state, LARGE);
}
BENCHMARK(BM_OpenLogLargerThanTheHeap);

}  // namespace
