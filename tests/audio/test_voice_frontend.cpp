// The voice-command front end on signals the tests make: silence, harmonic tones pitched inside
// and outside the detector's 84..200 Hz, a quiet hum and noise. Each frame's cepstrum and log
// energy are checked against a plain float reference of the analysis written here (a direct
// transform instead of the FFT, a full recomputation instead of the kept tables); the detector's
// decisions and the RASTA warm-up are checked step by step.

#include <gtest/gtest.h>

#include "audio/voice_mfcc.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace test_voice_frontend {

namespace {

constexpr float PI_F = 3.14159265358979f;
constexpr int RATE = 11025;
constexpr int BLOCK = 110;

// n samples of a tone with its first `harmonics` harmonics, each of amplitude `amplitude`.
std::vector<int16_t> harmonicTone(float hz, int harmonics, float amplitude, int n)
{
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        for (int h = 1; h <= harmonics; ++h)
            v += amplitude * std::sin(2.0f * PI_F * hz * float(h) * float(i) / float(RATE));
        s[size_t(i)] = int16_t(std::lround(v));
    }
    return s;
}

std::vector<int16_t> noise(float amplitude, int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (auto& v : s)
        v = int16_t(std::lround(u(rng)));
    return s;
}

// ---- the reference analysis of one 256-sample frame (oldest first) ----------------------------

struct Reference {
    float cepstrum[VOICE_CEPSTRA];  // liftered, before RASTA
    float logEnergy;
};

float melOf(float hz)
{
    return 1127.0f * std::log(1.0f + hz / 700.0f);
}

Reference analyse(const float* samples)
{
    float x[VOICE_WINDOW];
    float mean = 0.0f;
    for (int i = 0; i < VOICE_WINDOW; ++i)
        mean += samples[i];
    mean /= float(VOICE_WINDOW);
    for (int i = 0; i < VOICE_WINDOW; ++i)
        x[i] = samples[i] - mean;
    for (int i = VOICE_WINDOW - 1; i > 0; --i)
        x[i] -= 0.97f * x[i - 1];
    x[0] *= 0.03f;
    Reference r{};
    float energy = 0.0f;
    for (int i = 0; i < VOICE_WINDOW; ++i) {
        x[i] *= 0.54f - 0.46f * std::cos(2.0f * PI_F * float(i) / 255.0f);
        energy += x[i] * x[i];
    }
    r.logEnergy = std::log(1.0f + energy);
    // Power spectrum by the plain transform, divided by its mean unless that is tiny.
    float power[VOICE_SPECTRUM];
    float sum = 0.0f;
    for (int k = 0; k < VOICE_SPECTRUM; ++k) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < VOICE_WINDOW; ++i) {
            re += x[i] * std::cos(2.0 * M_PI * k * i / VOICE_WINDOW);
            im -= x[i] * std::sin(2.0 * M_PI * k * i / VOICE_WINDOW);
        }
        power[k] = float(re * re + im * im);
        sum += power[k];
    }
    const float m = sum / float(VOICE_SPECTRUM);
    if (m > 0.001f)
        for (float& p : power)
            p /= m;
    // Triangular mel channels 1..24 over centres c/25 of the Nyquist mel; bin k (k = 2..128,
    // frequency (k-1) * 11025/256) weighs the power of bin k - 1.
    float channels[VOICE_CHANNELS + 2] = {};
    const float top = melOf(5512.5f);
    for (int k = 2; k <= 128; ++k) {
        const float mel = melOf(float(k - 1) * float(RATE) / 256.0f);
        int c = 0;
        while (c < 25 && float(c + 1) / 25.0f * top < mel)
            ++c;
        const float lo = float(c) / 25.0f * top;
        const float hi = float(c + 1) / 25.0f * top;
        const float w = (hi - mel) / (hi - lo);
        channels[c] += w * power[k - 1];
        channels[c + 1] += (1.0f - w) * power[k - 1];
    }
    for (int n = 1; n <= VOICE_CEPSTRA; ++n) {
        float c = 0.0f;
        for (int j = 1; j <= VOICE_CHANNELS; ++j)
            c += std::log(1.0f + channels[j]) * std::cos(PI_F * float(n) * (float(j) - 0.5f) / 24.0f);
        c *= std::sqrt(2.0f / 24.0f);
        r.cepstrum[n - 1]
            = c * (1.0f + 11.0f * std::sin(PI_F * float(n) / 22.0f)) * std::pow(0.95f, float(n - 1));
    }
    return r;
}

// The analyser fed block by block, with the latest 256 samples kept beside it.
struct Feed {
    VoiceMFCC mfcc;
    std::vector<float> last = std::vector<float>(VOICE_WINDOW, 0.0f);

    Feed() { mfcc.init(); }
    void block(const int16_t* s, int n, bool inWord = false)
    {
        mfcc.addSamples(s, n);
        mfcc.vad.processVAD(s, n, inWord);
        mfcc.updateMFCC(inWord);
        for (int i = 0; i < n; ++i) {
            last.erase(last.begin());
            last.push_back(float(s[i]));
        }
    }
};

float tolerance(float v)
{
    return 2e-3f * std::fabs(v) + 2e-3f;
}

}  // namespace

TEST(VoiceFrontEnd, CepstrumAndLogEnergyFollowTheReferenceDuringTheWarmUp)
{
    struct Case {
        const char* name;
        std::vector<int16_t> signal;
    };
    const Case cases[] = {
        {"silence", std::vector<int16_t>(5 * BLOCK, 0)},
        {"tone at 120 Hz", harmonicTone(120.0f, 5, 1500.0f, 5 * BLOCK)},
        {"tone at 50 Hz", harmonicTone(50.0f, 8, 1000.0f, 5 * BLOCK)},
        {"quiet hum", harmonicTone(60.0f, 1, 1.0f, 5 * BLOCK)},
        {"noise", noise(4000.0f, 5 * BLOCK)},
    };
    for (const Case& c : cases) {
        Feed f;
        // The first five frames pass the RASTA filter unchanged.
        for (int b = 0; b < 5; ++b) {
            f.block(c.signal.data() + b * BLOCK, BLOCK);
            const Reference r = analyse(f.last.data());
            EXPECT_NEAR(f.mfcc.output[VOICE_CEPSTRA], r.logEnergy, tolerance(r.logEnergy)) << c.name << b;
            for (int n = 0; n < VOICE_CEPSTRA; ++n)
                EXPECT_NEAR(f.mfcc.output[n], r.cepstrum[n], tolerance(r.cepstrum[n]) * 5)
                    << c.name << " frame " << b << " c" << n + 1;
        }
    }
}

TEST(VoiceFrontEnd, SilenceGivesZerosAndALogEnergyOfZero)
{
    Feed f;
    const std::vector<int16_t> zeros(BLOCK, 0);
    for (int b = 0; b < 8; ++b)
        f.block(zeros.data(), BLOCK);
    for (float v : f.mfcc.output)
        EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(f.mfcc.vad.isActive());
    EXPECT_TRUE(std::isnan(f.mfcc.vad.clarity));
}

TEST(VoiceFrontEnd, RastaPassesFiveFramesThenFiltersFromTheFifthAsItsLastOutput)
{
    VoiceMFCC m;
    m.init();
    // Frame t's coefficient n is t + n / 8; the filter's taps run over the last five inputs.
    auto input = [](int t, int n) { return float(t) + float(n) / 8.0f; };
    float previous[VOICE_CEPSTRA];
    for (int t = 1; t <= 8; ++t) {
        float c[VOICE_CEPSTRA];
        for (int n = 0; n < VOICE_CEPSTRA; ++n)
            c[n] = input(t, n);
        m.Rasta(c, VOICE_CEPSTRA);
        for (int n = 0; n < VOICE_CEPSTRA; ++n) {
            if (t <= 5) {
                EXPECT_EQ(c[n], input(t, n)) << t;
            } else {
                const float expected = 0.2f * input(t, n) + 0.1f * input(t - 1, n) - 0.1f * input(t - 3, n)
                    - 0.2f * input(t - 4, n) + 0.94f * previous[n];
                EXPECT_NEAR(c[n], expected, 1e-5f) << t;
            }
            previous[n] = c[n];
        }
    }
    // init starts a new warm-up without clearing the states: the next frame passes unchanged.
    m.init();
    float c[VOICE_CEPSTRA] = {42.0f};
    m.Rasta(c, VOICE_CEPSTRA);
    EXPECT_EQ(c[0], 42.0f);
}

TEST(VoiceFrontEnd, DetectorWantsThreeVoicedFramesOutsideAWordAndOneInside)
{
    struct Case {
        const char* name;
        std::vector<int16_t> signal;
        bool inWord;
        std::vector<bool> active;  // after each of the blocks that follow the first 256 samples
    };
    const Case cases[] = {
        {"voiced, outside a word",
         harmonicTone(120.0f, 5, 1500.0f, 256 + 4 * BLOCK),
         false,
         {false, false, true, true}},
        {"voiced, inside a word", harmonicTone(120.0f, 5, 1500.0f, 256 + 2 * BLOCK), true, {true, true}},
        {"pitch below the range",
         harmonicTone(50.0f, 8, 1000.0f, 256 + 4 * BLOCK),
         true,
         {false, false, false, false}},
        {"noise", noise(4000.0f, 256 + 4 * BLOCK), true, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        VoiceVADCorr vad;
        vad.init();
        vad.processVAD(c.signal.data(), 256, false);
        vad.state = 0;
        for (size_t b = 0; b < c.active.size(); ++b) {
            vad.processVAD(c.signal.data() + 256 + b * BLOCK, BLOCK, c.inWord);
            EXPECT_EQ(vad.isActive(), c.active[b]) << c.name << " block " << b;
        }
    }
}

TEST(VoiceFrontEnd, AnEmptyBlockRepeatsTheDecisionAndStillShiftsTheState)
{
    VoiceVADCorr vad;
    vad.init();
    const std::vector<int16_t> tone = harmonicTone(150.0f, 4, 2000.0f, 256);
    vad.processVAD(tone.data(), 256, false);
    ASSERT_EQ(vad.state, 4);
    vad.processVAD(nullptr, 0, false);
    EXPECT_EQ(vad.state, 6);
    vad.processVAD(nullptr, 0, false);
    EXPECT_TRUE(vad.isActive());
    const std::vector<int16_t> zeros(256, 0);
    vad.processVAD(zeros.data(), 256, false);
    EXPECT_EQ(vad.state, 3);
    vad.processVAD(nullptr, 0, false);
    EXPECT_EQ(vad.state, 1);
}

TEST(VoiceFrontEnd, TransformMatchesThePlainTransform)
{
    for (int log2n : {1, 3, 8, 9}) {
        const int n = 1 << log2n;
        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            re[size_t(i)] = std::sin(0.37f * float(i)) + float(i % 5);
            im[size_t(i)] = std::cos(0.11f * float(i));
        }
        const std::vector<float> inRe = re, inIm = im;
        FFT(re.data(), im.data(), log2n);
        for (int k = 0; k < n; ++k) {
            double sr = 0.0, si = 0.0;
            for (int i = 0; i < n; ++i) {
                const double a = -2.0 * M_PI * k * i / n;
                sr += inRe[size_t(i)] * std::cos(a) - inIm[size_t(i)] * std::sin(a);
                si += inRe[size_t(i)] * std::sin(a) + inIm[size_t(i)] * std::cos(a);
            }
            EXPECT_NEAR(re[size_t(k)], sr, 1e-3 * n) << n << " bin " << k;
            EXPECT_NEAR(im[size_t(k)], si, 1e-3 * n) << n << " bin " << k;
        }
    }
}

}  // namespace test_voice_frontend
