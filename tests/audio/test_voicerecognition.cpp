// The voice-command recogniser: words cut out of tones the tests make (the lead-in, the
// hang-over, the push-to-talk release and the minimum lengths), the feature completion with its
// process-wide cepstral mean, the frame distance, and the banded time warping checked against a
// full-matrix reference over cost tables, the stale cell of its last row included.

#include <gtest/gtest.h>

#include "audio/voicerecognition.h"
#include "audio/voicerecognitiondata.h"
#include "cwdfiles.h"
#include "formharness.h"
#include "runtime/ioc.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace test_voicerecognition {

namespace {

constexpr float PI_F = 3.14159265358979f;
constexpr int BLOCK = 110;

// ---- feeding the recogniser -----------------------------------------------------------------

class Feeder {
public:
    explicit Feeder(VoiceRecognition& r, bool ptt = false) : rec(r), pushToTalk(ptt)
    {
        rec.enabled = 0;
        rec.analyse_frame(nullptr, 0);  // forget any initialisation
        rec.enabled = 1;
    }
    void silence(int blocks) { feed(blocks, 0.0f); }
    void tone(int blocks) { feed(blocks, 1500.0f); }
    // Push-to-talk let go: the next block is the release frame.
    void release()
    {
        pushToTalk = false;
        rec.setPushToTalkActive(false, false);
    }

    VoiceRecognition& rec;

private:
    void feed(int blocks, float amplitude)
    {
        int16_t s[BLOCK];
        for (int b = 0; b < blocks; ++b, ++phase) {
            for (int i = 0; i < BLOCK; ++i) {
                const float t = float(phase * BLOCK + i) / 11025.0f;
                float v = 0.0f;
                for (int h = 1; h <= 5; ++h)
                    v += amplitude * std::sin(2.0f * PI_F * 120.0f * float(h) * t);
                s[i] = int16_t(std::lround(v));
            }
            rec.analyse_frame(s, BLOCK);
            rec.setPushToTalkActive(pushToTalk, false);
        }
    }
    bool pushToTalk;
    int phase = 0;
};

// ---- a word buffer of 39-value frames -------------------------------------------------------

std::vector<float> word(int frames, float base)
{
    std::vector<float> w(size_t(frames) * VOICE_WORD_DIM);
    for (int t = 0; t < frames; ++t)
        for (int i = 0; i < VOICE_FRAME_VALUES; ++i)
            w[size_t(t * VOICE_WORD_DIM + i)] = base + float((t * 7 + i * 3) % 11);
    return w;
}

float average(const std::vector<float>& w, int value)
{
    const int frames = int(w.size()) / VOICE_WORD_DIM;
    float sum = 0.0f;
    for (int t = 0; t < frames; ++t)
        sum += w[size_t(t * VOICE_WORD_DIM + value)];
    return sum / float(frames);
}

// ---- warping over a cost table --------------------------------------------------------------

// Frame i of a series made here holds its side (0 for the first argument) and its index; the
// frame distance looks the pair up in the table.
std::vector<std::vector<float>> costs;  // [index in the longer][index in the shorter]

float tableDistance(const float* a, const float* b, uint8_t)
{
    return costs[size_t(a[1])][size_t(b[1])];
}

struct Series {
    std::vector<float> frames;
    TimeSeries ts;
    Series(int length, float side) : frames(size_t(length) * VOICE_WORD_DIM, 0.0f)
    {
        for (int i = 0; i < length; ++i) {
            frames[size_t(i * VOICE_WORD_DIM)] = side;
            frames[size_t(i * VOICE_WORD_DIM + 1)] = float(i);
        }
        ts.data = frames.data();
        ts.length = uint16_t(length);
        ts.dimension = VOICE_WORD_DIM;
    }
};

// The warping by the rules on a full matrix: band of +-15 from row 1 on, row 0 whole; the left
// neighbour of a band's last cell, and the upper one of its first (beyond column 1); ties to the
// diagonal at 1.8 times the cost. A left cell outside row i's band is the one row i - 2 left.
float referenceWarp(int n, int m)
{
    const int last = std::min(n, m + 15);
    std::vector<std::vector<float>> D(size_t(last + 1), std::vector<float>(size_t(m + 1), 0.0f));
    D[0][0] = costs[0][0];
    for (int j = 1; j <= m; ++j)
        D[0][size_t(j)] = D[0][size_t(j - 1)] + costs[0][size_t(j)];
    for (int i = 1; i <= last; ++i) {
        D[size_t(i)][0] = D[size_t(i - 1)][0] + costs[size_t(i)][0];
        const int lo = std::max(1, i - 15), hi = std::min(i + 15, m);
        for (int j = lo; j <= hi; ++j) {
            const float diagonal = D[size_t(i - 1)][size_t(j - 1)];
            float left = D[size_t(i)][size_t(j - 1)];
            if (j - 1 < lo && j - 1 > 0 && i >= 2)
                left = D[size_t(i - 2)][size_t(j - 1)];
            const float up = D[size_t(i - 1)][size_t(j)];
            const float other = j == hi ? left : (j == lo && j > 1) ? up : std::min(up, left);
            const float c = costs[size_t(i)][size_t(j)];
            D[size_t(i)][size_t(j)] = diagonal <= other ? diagonal + 1.8f * c : other + c;
        }
    }
    return D[size_t(last)][size_t(m)] / float(last + m) * 10.0f;
}

}  // namespace

TEST(VoiceWarp, BandedTwoRowWarpingMatchesTheFullMatrixReference)
{
    struct Case {
        int n, m;  // last indexes of the longer and the shorter series
    };
    // Equal lengths, within the band, the longer 15 ahead (the last row is the single stale
    // cell), further ahead (rows past m + 15 are never computed), twice as long.
    const Case cases[] = {{1, 1}, {4, 3}, {20, 18}, {35, 20}, {40, 20}, {44, 30}, {60, 30}, {179, 120}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 4.0f);
    VoiceRecognition& rec = *new VoiceRecognition();
    for (const Case& c : cases) {
        costs.assign(size_t(c.n + 1), std::vector<float>(size_t(c.m + 1)));
        for (auto& row : costs)
            for (float& v : row)
                v = u(rng);
        Series longer(c.n + 1, 0.0f), shorter(c.m + 1, 1.0f);
        const float expected = referenceWarp(c.n, c.m);
        EXPECT_NEAR(rec.getWarpDistBetween(longer.ts, shorter.ts, tableDistance), expected, 1e-3f * expected)
            << c.n << "," << c.m;
        if (c.n != c.m) {  // the longer series leads in either order
            EXPECT_FLOAT_EQ(rec.getWarpDistBetween(shorter.ts, longer.ts, tableDistance),
                            rec.getWarpDistBetween(longer.ts, shorter.ts, tableDistance));
        }
    }
    delete &rec;
}

TEST(VoiceWarp, ATieGoesToTheDiagonalAtItsWeight)
{
    // D(0,0) = 1 and D(1,0) = 1: at cell (1,1) the diagonal and the left neighbour tie.
    costs = {{1.0f, 5.0f}, {0.0f, 2.0f}};
    Series a(2, 0.0f), b(2, 1.0f);
    VoiceRecognition& rec = *new VoiceRecognition();
    EXPECT_FLOAT_EQ(rec.getWarpDistBetween(a.ts, b.ts, tableDistance), (1.0f + 1.8f * 2.0f) / 2.0f * 10.0f);
    delete &rec;
}

TEST(VoiceWarp, LengthsApartByMoreThanTwiceGiveTenThousandInEitherOrder)
{
    struct Case {
        int a, b;  // lengths
        bool apart;
    };
    // By last index: 10 and 20 are at most twice apart, 10 and 21 more; an empty series (last
    // index -1) is apart from everything.
    const Case cases[]
        = {{11, 21, false}, {11, 22, true}, {30, 14, true}, {30, 16, false}, {0, 5, true}, {0, 0, true}};
    VoiceRecognition& rec = *new VoiceRecognition();
    costs.assign(40, std::vector<float>(40, 1.0f));
    for (const Case& c : cases) {
        Series a(c.a, 0.0f), b(c.b, 1.0f);
        EXPECT_EQ(rec.getWarpDistBetween(a.ts, b.ts, tableDistance) == 10000.0f, c.apart)
            << c.a << "," << c.b;
        EXPECT_EQ(rec.getWarpDistBetween(b.ts, a.ts, tableDistance) == 10000.0f, c.apart)
            << c.a << "," << c.b;
    }
    delete &rec;
}

TEST(VoiceWarp, FrameDistanceSkipsTheEnergyAndDoublesTheDynamicValues)
{
    float a[VOICE_WORD_DIM] = {}, b[VOICE_WORD_DIM] = {};
    a[0] = 3.0f;   // counts once
    a[12] = 9.0f;  // the normalised energy: not at all
    a[13] = 2.0f;  // a delta: twice
    EXPECT_FLOAT_EQ(VoiceRecognition::EuklideanDistance(a, b, VOICE_WORD_DIM), std::sqrt(9.0f + 16.0f));
    EXPECT_EQ(VoiceRecognition::EuklideanDistance(a, nullptr, VOICE_WORD_DIM), 0.0f);
    EXPECT_EQ(VoiceRecognition::EuklideanDistance(a, b, 0), 0.0f);
}

TEST(VoiceFeatures, LogEnergyIsNormalisedToTheLoudestFrameWithinFiftyDecibels)
{
    std::vector<float> w = word(3, 0.0f);
    w[12] = 20.0f;
    w[VOICE_WORD_DIM + 12] = 15.0f;
    w[2 * VOICE_WORD_DIM + 12] = 2.0f;  // below the floor of 20 - 11.51
    NormaliseLogE(w.data(), 3);
    EXPECT_FLOAT_EQ(w[12], 1.0f);
    EXPECT_FLOAT_EQ(w[VOICE_WORD_DIM + 12], -4.0f);
    EXPECT_NEAR(w[2 * VOICE_WORD_DIM + 12], 1.0f - 11.512926f, 1e-5f);
}

TEST(VoiceFeatures, DeltasRepeatTheEdgeFramesAndAccelerationsDifferenceTheDeltas)
{
    // Value 0 runs 0, 1, 4, 9, 16 over five frames.
    std::vector<float> w(5 * VOICE_WORD_DIM, 0.0f);
    for (int t = 0; t < 5; ++t)
        w[size_t(t * VOICE_WORD_DIM)] = float(t * t);
    Delta(w.data(), 5);
    Accel(w.data(), 5);
    auto v = [&](int t, int i) { return w[size_t(t * VOICE_WORD_DIM + i)]; };
    EXPECT_FLOAT_EQ(v(0, 13), (1.0f + 2.0f * 4.0f) / 10.0f);  // frames -1, -2 are frame 0
    EXPECT_FLOAT_EQ(v(2, 13), ((9.0f - 1.0f) + 2.0f * (16.0f - 0.0f)) / 10.0f);
    EXPECT_FLOAT_EQ(v(4, 13), ((16.0f - 9.0f) + 2.0f * (16.0f - 4.0f)) / 10.0f);  // frames 5, 6 are frame 4
    EXPECT_FLOAT_EQ(v(2, 26), ((v(3, 13) - v(1, 13)) + 2.0f * (v(4, 13) - v(0, 13))) / 10.0f);
}

TEST(VoiceFeatures, CepstralMeanStartsWithTheFirstWordAndBlendsHalfAndHalf)
{
    initStage = 0;
    std::vector<float> first = word(20, 1.0f), second = word(30, 5.0f);
    float m1[VOICE_CEPSTRA], m2[VOICE_CEPSTRA];
    for (int i = 0; i < VOICE_CEPSTRA; ++i) {
        m1[i] = average(first, i);
        m2[i] = average(second, i);
    }
    CMN(first.data(), 20);
    CMN(second.data(), 30);
    for (int i = 0; i < VOICE_CEPSTRA; ++i) {
        EXPECT_NEAR(average(first, i), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(average(second, i), m2[i] - 0.5f * (m1[i] + m2[i]), 1e-4f) << i;
    }
    EXPECT_FLOAT_EQ(average(first, 12), average(word(20, 1.0f), 12));  // the energy is left alone

    // A mean that is no number forgets the average and changes nothing; the next word starts anew.
    std::vector<float> broken = word(10, 0.0f);
    broken[3] = NAN;
    const std::vector<float> before = broken;
    CMN(broken.data(), 10);
    EXPECT_EQ(initStage, 0);
    EXPECT_FLOAT_EQ(broken[4], before[4]);
    std::vector<float> third = word(12, 9.0f);
    CMN(third.data(), 12);
    EXPECT_NEAR(average(third, 0), 0.0f, 1e-4f);
}

TEST(VoiceSegmentation, AToneBetweenSilencesIsOneWordAndFreezesTheRingUntilTaken)
{
    initStage = 0;
    VoiceRecognition& rec = *new VoiceRecognition();
    Feeder f(rec);
    f.silence(30);
    f.tone(60);
    EXPECT_TRUE(rec.isWord());
    EXPECT_FALSE(rec.isWordReady());
    f.silence(40);
    ASSERT_TRUE(rec.isWordReady());
    const int32_t frozen = rec.position;
    f.silence(5);
    EXPECT_EQ(rec.position, frozen);
    TimeSeries w = rec.getNewWord();
    ASSERT_NE(w.data, nullptr);
    EXPECT_EQ(w.dimension, VOICE_WORD_DIM);
    EXPECT_EQ(w.start, 0);
    EXPECT_GE(w.length, 55);
    EXPECT_LE(w.length, 65);
    float loudest = -1e9f;
    for (int t = 0; t < w.length; ++t)
        loudest = std::max(loudest, w.frame(t)[12]);
    EXPECT_FLOAT_EQ(loudest, 1.0f);
    EXPECT_EQ(rec.getWarpDistBetween(w, w, &VoiceRecognition::EuklideanDistance), 0.0f);
    // Taken: nothing waits any more, and the next word needs a new warm-up.
    EXPECT_FALSE(rec.isWordReady());
    EXPECT_EQ(rec.getNewWord().data, nullptr);
    EXPECT_EQ(rec.warmup, 0);
    w.destroy();
    EXPECT_EQ(w.data, nullptr);
    delete &rec;
}

TEST(VoiceSegmentation, AWordNeedsTwentySpeechFramesAndFifteenBeforeItsLastTen)
{
    // Push-to-talk released while the tone still sounds ends the recording on the release
    // frame, which counts as silent. Releasing after r tone frames: the first r that is judged a
    // word (20 speech frames) still leaves too few once the last ten are cut off (the silent
    // release frame is the last of them: 11 are left); four more make 15.
    VoiceRecognition& rec = *new VoiceRecognition();
    int firstReady = -1;
    std::vector<int> lengths(80, -1);
    for (int r = 5; r < 60; ++r) {
        Feeder f(rec, true);
        f.silence(30);
        f.tone(r);
        f.release();
        f.tone(1);
        if (rec.isWordReady() && firstReady < 0)
            firstReady = r;
        if (rec.isWordReady()) {
            TimeSeries w = rec.getNewWord();
            lengths[size_t(r)] = w.length;
            w.destroy();
        } else {
            EXPECT_FALSE(rec.isWord()) << r;  // dropped, not still recording
        }
    }
    ASSERT_GT(firstReady, 0);
    EXPECT_EQ(lengths[size_t(firstReady)], 0);
    EXPECT_EQ(lengths[size_t(firstReady + 3)], 0);
    EXPECT_EQ(lengths[size_t(firstReady + 4)], 15);
    delete &rec;
}

TEST(VoiceSegmentation, ToneTooShortAndDisablingLeaveNoWord)
{
    VoiceRecognition& rec = *new VoiceRecognition();
    Feeder f(rec);
    f.silence(30);
    f.tone(12);
    f.silence(40);
    EXPECT_FALSE(rec.isWordReady());
    EXPECT_EQ(rec.wordStart, -1);
    f.tone(40);
    ASSERT_TRUE(rec.isWord());
    rec.enabled = 0;
    f.tone(1);
    EXPECT_FALSE(rec.isWord());
    EXPECT_EQ(rec.initialised, 0);
    delete &rec;
}

TEST(VoiceRecognitionData, ResetDeletesExactlyTheCommandsThreeTemplateFiles)
{
    formharness::Harness h;
    createDirRecursive("./Voice/Samples/x", true);
    const char* files[]
        = {"./Voice/Samples/VC01-1.bin", "./Voice/Samples/VC01-2.bin", "./Voice/Samples/VC01-3.bin",
           "./Voice/Samples/VC01-4.bin", "./Voice/Samples/VC02-1.bin", "./Voice/Samples/VC16-3.bin"};
    for (const char* file : files)
        ASSERT_TRUE(cwdfiles::writeFile(file, "x"));
    VoiceRecognitionData data;
    data.reset(0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cwdfiles::exists(files[i]), i >= 3) << files[i];
    data.reset(15);
    EXPECT_FALSE(cwdfiles::exists(files[5]));
    data.reset(15);  // files already gone: no error, nothing else touched
    data.reset(16);
    EXPECT_TRUE(cwdfiles::exists(files[4]));
}

}  // namespace test_voicerecognition
