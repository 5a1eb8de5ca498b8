// The telemetry log reader on generated logs in a temporary folder: the sensor list of a 20 MB log,
// one window's points at its start, middle and end for windows of 5 to 600 s, and the log chooser's
// page over a folder of 1,000 logs.

#include "benchhost.h"

#include "forms/formdataselectlog.h"
#include "gui/formmanager.h"
#include "loggen.h"
#include "telemetry/telemetryparser.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const LOG = "Log/20260307/09-05-30.log";
constexpr uint32_t LOG_BYTES = 20u * 1024 * 1024;

// The user-data folder of this program's run, made once: the 20 MB log and 1,000 small ones.
struct Folder {
    QTemporaryDir dir;
    uint32_t rows = 0;
    Folder()
    {
        QDir::setCurrent(dir.path());
        rows = loggen::largeLog(LOG, LOG_BYTES);
        QDir().mkpath("Log/20260308");
        for (int i = 0; i < 1000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Log/20260308/00-%02d-%02d.log", i / 60, i % 60);
            if (FILE* f = std::fopen(name, "wb")) {
                std::fputs("# Many\n", f);
                std::fclose(f);
            }
        }
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_GetSensors(benchmark::State& state)
{
    folder();
    for (auto _ : state) {
        TelemetryParser parser;
        Vector<Telemetry> sensors(64);
        benchmark::DoNotOptimize(parser.getSensors(LOG, &sensors));
    }
}
BENCHMARK(BM_GetSensors);

// Arguments: the window in seconds, its place (0 start, 1 middle, 2 end).
void BM_GetCoordinates(benchmark::State& state)
{
    const uint32_t lastSecond = (folder().rows - 1) / 10;
    const uint32_t window = uint32_t(state.range(0));
    const uint32_t at = state.range(1) == 0 ? 0 : state.range(1) == 1 ? lastSecond / 2 : lastSecond - window;
    TelemetryParser parser;
    Vector<Telemetry> sensors(64);
    parser.getSensors(LOG, &sensors);
    Telemetry altitude = sensors.data[1];
    Coord points[128];
    Vector<AlarmCoord> alarms(20, true);
    uint32_t lines = 0;
    for (auto _ : state) {
        int count = 128;
        Buffer128 buffer;
        parser.getCoordinates(LOG, points, &count, at * 1000, (at + window) * 1000, &altitude, &buffer,
                              alarms);
        lines = parser.linesRead;
    }
    state.counters["lines"] = double(lines);
    state.counters["largestStep"] = double(parser.largestStep);
}
BENCHMARK(BM_GetCoordinates)->ArgsProduct({{5, 60, 600}, {0, 1, 2}});

void BM_ChooserPageOf1000Logs(benchmark::State& state)
{
    setUpBenchHost("bench_telemetrylog");
    folder();
    FormManager::instance();
    String target;
    auto form = std::make_unique<FormDataSelectLog>(&target);
    form->folderLevel = false;
    form->folderPath.assign("./Log/20260308");
    for (auto _ : state)
        form->buildMenu();
}
BENCHMARK(BM_ChooserPageOf1000Logs);

}  // namespace
