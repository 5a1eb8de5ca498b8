// Composition of spoken values: the example rules of the tests and the shipped English rules,
// over values that use every part of a composition (thousands, hundreds, tens, a fraction).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "../tests/support/voicerules.h"
#include "audio/voice.h"
#include "runtime/telemetry.h"

namespace {

// The rules written into a temporary file and loaded; false when either fails.
bool loadText(Voice& voice, const char* text)
{
    char path[] = "/tmp/orva-bench-voice-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "w");
    const bool written = f && std::fputs(text, f) >= 0 && std::fclose(f) == 0;
    const bool loaded = written && voice.setLocaleFile(path) == 0;
    std::remove(path);
    return loaded;
}

Telemetry value(const char* label, const char* unit, int32_t v, uint8_t decimals)
{
    Telemetry t;
    std::strncpy(t.label, label, sizeof t.label - 1);
    std::strncpy(t.unit, unit, sizeof t.unit - 1);
    t.value = v;
    t.decimals = decimals;
    return t;
}

void compose(benchmark::State& state, Voice& voice, const char* label, const char* unit)
{
    Telemetry values[] = {value(label, unit, 1234, 0), value(label, unit, -5, 2), value(label, unit, 105, 2),
                          value(label, unit, 21, 0)};
    Vector<Filestr> files(0, false);
    for (auto _ : state) {
        for (Telemetry& t : values)
            voice.processVoiceOutput(&t, files);
        benchmark::DoNotOptimize(files.count);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(values)));
}

void BM_ComposeExampleRules(benchmark::State& state)
{
    static Voice voice;
    if (!voice.loaded && !loadText(voice, EXAMPLE_VOICE_RULES)) {
        state.SkipWithError("the example rules did not load");
        return;
    }
    compose(state, voice, "Height", "m");
}
BENCHMARK(BM_ComposeExampleRules);

void BM_ComposeEnglishRules(benchmark::State& state)
{
    static Voice voice;
    if (!voice.loaded && voice.setLocaleFile(englishRules().c_str()) != 0) {
        state.SkipWithError("the English rules did not load");
        return;
    }
    compose(state, voice, "U Rx", "V");
}
BENCHMARK(BM_ComposeEnglishRules);

void BM_LoadEnglishRules(benchmark::State& state)
{
    static Voice voice;
    for (auto _ : state)
        benchmark::DoNotOptimize(voice.setLocaleFile(englishRules().c_str()));
}
BENCHMARK(BM_LoadEnglishRules);

}  // namespace
