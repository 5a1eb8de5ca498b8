// Load and save of the full-feature model files (an aeroplane and a
// helicopter with three flight modes and every list record, and the
// aeroplane with every telemetry and sound record) through real files in a
// temporary user-data folder. The counters split each iteration's CPU time
// into the process's own work (user) and the kernel's file create, write and
// rename (system). Each load and save logs its file's opening and closing on
// standard error, as the program does; the second argument 1 sends those
// lines to a sink that drops them, to show what they cost.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/model/fixtures/telemetrysound_full.h"
#include "model/model.h"
#include "runtime/ioc.h"

namespace {

// A temporary folder made current with the fixture as ./Model/full.jsn.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& document) : previous(std::filesystem::current_path())
    {
        char pattern[] = "/tmp/orva-bench-model-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("Model");
        std::ofstream("Model/full.jsn") << document;
    }
    ~BenchFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

private:
    std::filesystem::path previous;
    std::filesystem::path folder;
};

// Argument 0 the aeroplane, 1 the helicopter, 2 the aeroplane with telemetry and sounds.
std::string documentOf(const benchmark::State& state)
{
    switch (state.range(0)) {
    case 0:
        return listrecords::fullDocument(listrecords::Variant::Aero);
    case 1:
        return listrecords::fullDocument(listrecords::Variant::Heli);
    default:
        return telemetrysound::fullDocument();
    }
}

// CPU time of this thread so far, in microseconds: user and system apart.
struct CpuTimes {
    double user;
    double system;

    static CpuTimes now()
    {
        struct rusage r {};
        getrusage(RUSAGE_THREAD, &r);
        return {r.ru_utime.tv_sec * 1e6 + r.ru_utime.tv_usec, r.ru_stime.tv_sec * 1e6 + r.ru_stime.tv_usec};
    }
};

void reportCpu(benchmark::State& state, const CpuTimes& start)
{
    const CpuTimes end = CpuTimes::now();
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["user_us"] = (end.user - start.user) / n;
    state.counters["system_us"] = (end.system - start.system) / n;
}

const char* labelOf(const benchmark::State& state)
{
    static const char* const labels[] = {"aero", "heli", "telemetry and sounds"};
    static const char* const quiet[]
        = {"aero, no log lines", "heli, no log lines", "telemetry and sounds, no log lines"};
    return (state.range(1) ? quiet : labels)[state.range(0) < 2 ? state.range(0) : 2];
}

// The file log lines dropped for the benchmark's time when its second argument is 1.
class LogLines {
public:
    explicit LogLines(const benchmark::State& state)
    {
        if (state.range(1))
            setFileLogSink([](const char*) {});
    }
    ~LogLines() { setFileLogSink(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
};

void fileArguments(benchmark::internal::Benchmark* b)
{
    for (int quiet = 0; quiet <= 1; quiet++)
        for (int file = 0; file <= 2; file++)
            b->Args({file, quiet});
}

void BM_ModelLoad(benchmark::State& state)
{
    BenchFolder folder(documentOf(state));
    LogLines lines(state);
    Model m(24);
    const CpuTimes start = CpuTimes::now();
    for (auto _ : state) {
        if (m.load("full.jsn", false) != 0) {
            state.SkipWithError("the fixture did not load");
            break;
        }
    }
    reportCpu(state, start);
    state.SetLabel(labelOf(state));
}
BENCHMARK(BM_ModelLoad)->Apply(fileArguments)->Unit(benchmark::kMicrosecond);

void BM_ModelSave(benchmark::State& state)
{
    BenchFolder folder(documentOf(state));
    LogLines lines(state);
    Model m(24);
    if (m.load("full.jsn", false) != 0) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    const CpuTimes start = CpuTimes::now();
    for (auto _ : state) {
        if (m.save(true) != 0) {
            state.SkipWithError("the model was not saved");
            break;
        }
    }
    reportCpu(state, start);
    state.SetLabel(labelOf(state));
}
BENCHMARK(BM_ModelSave)->Apply(fileArguments)->Unit(benchmark::kMicrosecond);

}  // namespace
