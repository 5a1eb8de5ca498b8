// Composition of spoken values: the example rules of the tests and the shipped English rules,
// over values that use every part of a composition (thousands, hundreds, tens, a fraction).
// The voice-command recogniser: one block of 110 samples (100 a second of audio), the warping
// distance of two 180-frame words, and a 10 s pass of a spoken-like tone between silences.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QtGlobal>

#include "../tests/support/voicerules.h"
#include "audio/voice.h"
#include "audio/voicerecognition.h"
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

// ---- the voice-command recogniser ----------------------------------------------------------

constexpr int BLOCK = 110;

// The recogniser's trace lines are not what is measured.
void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Block b of a 120 Hz tone with five harmonics, silent outside [from, to).
void block(int16_t* s, int b, int from, int to)
{
    for (int i = 0; i < BLOCK; ++i) {
        float v = 0.0f;
        if (b >= from && b < to)
            for (int h = 1; h <= 5; ++h)
                v += 1500.0f
                    * std::sin(2.0f * 3.14159265f * 120.0f * float(h) * float(b * BLOCK + i) / 11025.0f);
        s[i] = int16_t(std::lround(v));
    }
}

std::unique_ptr<VoiceRecognition> enabledRecogniser()
{
    auto rec = std::make_unique<VoiceRecognition>();
    rec->enabled = 1;
    return rec;
}

void BM_VoiceAnalyseBlock(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    auto rec = enabledRecogniser();
    int16_t s[BLOCK];
    int b = 0;
    for (auto _ : state) {
        block(s, b, 0, 1 << 30);
        rec->analyse_frame(s, BLOCK);
        ++b;
    }
    state.SetItemsProcessed(state.iterations());
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_VoiceAnalyseBlock);

void BM_VoiceWarpDistance180(benchmark::State& state)
{
    std::vector<float> a(180 * VOICE_WORD_DIM), b(180 * VOICE_WORD_DIM);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = std::sin(0.01f * float(i));
        b[i] = std::cos(0.013f * float(i));
    }
    TimeSeries x, y;
    x.data = a.data();
    y.data = b.data();
    x.length = y.length = 180;
    x.dimension = y.dimension = VOICE_WORD_DIM;
    auto rec = enabledRecogniser();
    for (auto _ : state)
        benchmark::DoNotOptimize(rec->getWarpDistBetween(x, y, &VoiceRecognition::EuklideanDistance));
}
BENCHMARK(BM_VoiceWarpDistance180);

// Ten seconds: four of silence, one and a half of tone, the rest silence; the word taken at the end.
void BM_VoiceTenSecondPass(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    std::vector<int16_t> audio(1000 * BLOCK);
    for (int b = 0; b < 1000; ++b)
        block(audio.data() + b * BLOCK, b, 400, 550);
    for (auto _ : state) {
        auto rec = enabledRecogniser();
        for (int b = 0; b < 1000; ++b)
            rec->analyse_frame(audio.data() + b * BLOCK, BLOCK);
        TimeSeries word = rec->getNewWord();
        benchmark::DoNotOptimize(word.length);
        word.destroy();
    }
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_VoiceTenSecondPass);

}  // namespace
