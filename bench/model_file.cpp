// Load and save of the full-feature model file (an aeroplane and a
// helicopter with three flight modes and every list record) through real
// files in a temporary user-data folder.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/model/fixtures/modelfile2_full.h"
#include "model/model.h"

namespace {

// A temporary folder made current with the fixture as ./Model/full.jsn.
class BenchFolder {
public:
    explicit BenchFolder(modelfile2::Variant v) : previous(std::filesystem::current_path())
    {
        char pattern[] = "/tmp/orva-bench-model-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("Model");
        std::ofstream("Model/full.jsn") << modelfile2::fullDocument(v);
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

modelfile2::Variant variantOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? modelfile2::Variant::Aero : modelfile2::Variant::Heli;
}

void BM_ModelLoad(benchmark::State& state)
{
    BenchFolder folder(variantOf(state));
    Model m(24);
    for (auto _ : state) {
        if (m.load("full.jsn", false) != 0) {
            state.SkipWithError("the fixture did not load");
            break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "aero" : "heli");
}
BENCHMARK(BM_ModelLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ModelSave(benchmark::State& state)
{
    BenchFolder folder(variantOf(state));
    Model m(24);
    if (m.load("full.jsn", false) != 0) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    for (auto _ : state) {
        if (m.save(true) != 0) {
            state.SkipWithError("the model was not saved");
            break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "aero" : "heli");
}
BENCHMARK(BM_ModelSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
