#include "audio/voicerecognition.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/hostlog.h"
#include "runtime/sdram_allocator.h"

alignas(32) uint8_t voiceWordPool[VOICE_WORD_POOL_SIZE];
float last_mfcc_ave[VOICE_CEPSTRA];
uint8_t initStage = 0;

namespace {

constexpr float NOISE_START = 10.0f;
constexpr float NOISE_MIN = 10.0f;
constexpr float NOISE_MAX = 55.0f;
constexpr float SPEECH_ENERGY = 13.0f;
constexpr float LOG_E_RANGE = 11.512926f;  // ln(10^5): 50 dB below the loudest frame
constexpr float NO_MATCH = 10000.0f;
constexpr int WARP_BAND = 15;
constexpr float DIAGONAL_WEIGHT = 1.8f;
constexpr int ENERGY = VOICE_CEPSTRA;  // index of the log energy in a frame

int wrap(int index)
{
    return (index % VOICE_RING + VOICE_RING) % VOICE_RING;
}

void* wordHeap()
{
    if (get_used_size(voiceWordPool) == 0)
        init_memory_pool(VOICE_WORD_POOL_SIZE, voiceWordPool);
    return voiceWordPool;
}

// Values [from, from + 13) of every frame differenced into [from + 13, from + 26): frames
// before the first count as the first, frames after the last as the last.
void differences(float* word, int frames, int from)
{
    auto at = [&](int t, int i) {
        t = t < 0 ? 0 : (t >= frames ? frames - 1 : t);
        return word[t * VOICE_WORD_DIM + i];
    };
    for (int t = 0; t < frames; ++t)
        for (int i = from; i < from + VOICE_FRAME_VALUES; ++i)
            word[t * VOICE_WORD_DIM + i + VOICE_FRAME_VALUES]
                = (1.0f * (at(t + 1, i) - at(t - 1, i)) + 2.0f * (at(t + 2, i) - at(t - 2, i))) / 10.0f;
}

}  // namespace

int voiceTruncated(float v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= float(INT_MAX) || v <= float(INT_MIN))
        return v > 0 ? INT_MAX : INT_MIN;
    return int(v);
}

// ---- word series ----------------------------------------------------------------------------

void TimeSeries::destroy()
{
    if (data)
        tlsf_free(data, pool ? pool : sdram_heap);
    data = nullptr;
    length = 0;
}

const float* TimeSeries::frame(int k) const
{
    if (!data || k < 0 || int(start) + k >= int(length))
        return nullptr;
    return data + size_t(start + k) * dimension;
}

void NormaliseLogE(float* word, int frames)
{
    float loudest = -INFINITY;
    for (int t = 0; t < frames; ++t)
        loudest = std::fmax(loudest, word[t * VOICE_WORD_DIM + ENERGY]);
    const float floor = loudest - LOG_E_RANGE;
    for (int t = 0; t < frames; ++t) {
        float& e = word[t * VOICE_WORD_DIM + ENERGY];
        e = 1.0f - (loudest - std::fmax(e, floor));
    }
}

void Delta(float* word, int frames)
{
    differences(word, frames, 0);
}

void Accel(float* word, int frames)
{
    differences(word, frames, VOICE_FRAME_VALUES);
}

// The word's cepstral means, blended half and half into the running average (the first word
// sets it), are taken off every frame. A mean that is no number forgets the average.
void CMN(float* word, int frames)
{
    float mean[VOICE_CEPSTRA] = {};
    for (int t = 0; t < frames; ++t)
        for (int i = 0; i < VOICE_CEPSTRA; ++i)
            mean[i] += word[t * VOICE_WORD_DIM + i];
    for (float& m : mean) {
        m /= float(frames);
        if (std::isnan(m)) {
            initStage = 0;
            return;
        }
    }
    for (int i = 0; i < VOICE_CEPSTRA; ++i)
        last_mfcc_ave[i] = initStage ? 0.5f * last_mfcc_ave[i] + 0.5f * mean[i] : mean[i];
    initStage = 1;
    for (int t = 0; t < frames; ++t)
        for (int i = 0; i < VOICE_CEPSTRA; ++i)
            word[t * VOICE_WORD_DIM + i] -= last_mfcc_ave[i];
}

// ---- the recogniser -------------------------------------------------------------------------

VoiceRecognition::VoiceRecognition()
{
    std::memset(ring, 0, sizeof ring);
    std::memset(flags, 0, sizeof flags);
    std::memset(warpRows, 0, sizeof warpRows);
}

void VoiceRecognition::init()
{
    wordReady = 0;
    wordStart = -1;
    position = 0;
    wordState = 0;
    hangMask = HANG_MASK_TOP;
    hangBits = 0;
    noise = NOISE_START;
    pttActive = 0;
    pttRequired = 1;
    pttPrevious = 0;
    warmup = 0;
    margin = 0.1f;
    std::memset(flags, 0, sizeof flags);
}

void VoiceRecognition::setPushToTalkActive(bool active, bool required)
{
    pttActive = active ? 1 : 0;
    pttRequired = required ? 1 : 0;
}

void VoiceRecognition::analyse_frame(const int16_t* samples, int count)
{
    if (!enabled) {
        wordState = 0;
        initialised = 0;
        return;
    }
    if (!initialised) {
        init();
        analyser.init();
        initialised = 1;
    }
    count = count < 0 ? 0 : (count > VOICE_WINDOW ? VOICE_WINDOW : count);
    const bool inWord = wordState == 1;
    analyser.addSamples(samples, count);
    analyser.vad.processVAD(samples, count, inWord);
    analyser.updateMFCC(inWord);
    segment(analyser.output);
    trace();
}

void VoiceRecognition::trace() const
{
    const float* v = analyser.output;
    txDebug("VAD: %4d; Energy %5d, MFCC: %4d, %4d, %4d, %4d, %4d, %4d, %4d, %4d, %4d, %4d, %4d, %4d",
            analyser.vad.isActive() ? 1 : 0, voiceTruncated(v[ENERGY]), voiceTruncated(v[0]),
            voiceTruncated(v[1]), voiceTruncated(v[2]), voiceTruncated(v[3]), voiceTruncated(v[4]),
            voiceTruncated(v[5]), voiceTruncated(v[6]), voiceTruncated(v[7]), voiceTruncated(v[8]),
            voiceTruncated(v[9]), voiceTruncated(v[10]), voiceTruncated(v[11]));
}

// Bits stay set while any of the last 31 frames was loud and voiced.
bool VoiceRecognition::updateHangOver(bool loudVoiced)
{
    if (loudVoiced)
        hangBits |= hangMask;
    else
        hangBits &= ~hangMask;
    if (hangMask > 1 && hangBits != 0)
        hangMask >>= 1;
    else
        hangMask = HANG_MASK_TOP;
    return hangBits != 0;
}

void VoiceRecognition::segment(const float* values)
{
    float e = values[ENERGY];
    energy = e;
    if (!std::isfinite(e))
        return;
    noise = wordState ? 0.995f * noise + 0.005f * e : 0.99f * noise + 0.01f * e;
    const float n = std::fmin(std::fmax(noise, NOISE_MIN), NOISE_MAX);
    if (wordReady)
        return;  // the ring stays frozen until the word is taken
    const bool ptt = pttActive;
    const float threshold = n + margin * (ptt ? 4.0f : 6.0f);
    const bool active = analyser.vad.isActive();
    updateHangOver(e > threshold && active);
    // Releasing push-to-talk ends the hang-over; the release frame counts as silent.
    if (pttPrevious && !ptt) {
        hangBits = 0;
        energy = 0.0f;
        e = 0.0f;
    }
    pttPrevious = ptt;
    std::memcpy(ring[position], values, sizeof ring[position]);
    ring[position][ENERGY] = e;
    flags[position] = uint8_t((active ? FLAG_VOICED : 0) | (e > threshold ? FLAG_LOUD : 0)
                              | (e > SPEECH_ENERGY ? FLAG_SPEECH : 0));
    if (warmup < WARMUP) {
        ++warmup;
        advance();
        return;
    }
    if (!wordState) {
        const float start = 10.0f + 2.0f * margin * (ptt ? 10.0f : 15.0f);
        if (e > start && active && (ptt || !pttRequired)) {
            wordState = 1;
            wordReady = 0;
            wordStart = position;
        }
    } else if (hangBits == 0) {
        judgeWord();
    }
    advance();
}

// The recording has ended: a word with 20 frames of speech from its lead-in on is kept.
void VoiceRecognition::judgeWord()
{
    const int from = wrap(wordStart - LEAD_IN);
    int speech = 0;
    for (int i = from; i != position; i = wrap(i + 1))
        if (flags[i] & FLAG_SPEECH)
            ++speech;
    if (from == position || speech < MIN_SPEECH_FRAMES) {
        dropWord();
        return;
    }
    wordReady = 1;
    wordState = 0;
}

void VoiceRecognition::dropWord()
{
    wordState = 0;
    wordReady = 0;
    wordStart = -1;
}

// A word never overruns its own lead-in: at the limit later frames overwrite the same slot.
void VoiceRecognition::advance()
{
    if (wordStart >= 0 && wrap(position + LEAD_IN) == wordStart)
        return;
    position = wrap(position + 1);
}

// The speech frames from the lead-in to ten frames before the end, as the first 13 values of
// consecutive word frames; their count.
int VoiceRecognition::copySpeechFrames(float* word) const
{
    int frames = 0;
    const int end = wrap(position - LEAD_IN);
    for (int i = wrap(wordStart - LEAD_IN); i != end; i = wrap(i + 1)) {
        if (!(flags[i] & FLAG_SPEECH))
            continue;
        std::memcpy(word + frames * VOICE_WORD_DIM, ring[i], sizeof ring[i]);
        ++frames;
    }
    return frames;
}

TimeSeries VoiceRecognition::getNewWord()
{
    TimeSeries word;
    if (wordState || !wordReady || wordStart < 0)
        return word;
    void* heap = wordHeap();
    float* buffer = static_cast<float*>(tlsf_malloc(VOICE_WORD_BYTES, heap));
    int frames = buffer ? copySpeechFrames(buffer) : 0;
    if (buffer && frames < MIN_WORD_FRAMES) {
        tlsf_free(buffer, heap);
        buffer = nullptr;
    }
    if (buffer) {
        NormaliseLogE(buffer, frames);
        Delta(buffer, frames);
        Accel(buffer, frames);
        CMN(buffer, frames);
        word.data = buffer;
        word.length = uint16_t(frames);
        word.start = 0;
        word.dimension = VOICE_WORD_DIM;
        word.pool = heap;
    }
    warmup = 0;
    wordReady = 0;
    wordStart = -1;
    return word;
}

float VoiceRecognition::EuklideanDistance(const float* a, const float* b, uint8_t count)
{
    if (!a || !b || count == 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        if (i == ENERGY)
            continue;
        // The dynamic values weigh four times in the square.
        const float d = i < ENERGY ? a[i] - b[i] : 2.0f * (a[i] - b[i]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Dynamic time warping in a band of +-15 frames over two alternating rows: row i and row i - 2
// share a buffer, and a cell left of row i's band still holds row i - 2's value.
float VoiceRecognition::getWarpDistBetween(const TimeSeries& s1, const TimeSeries& s2, FrameDistance d)
{
    const int n1 = s1.lastIndex();
    const int n2 = s2.lastIndex();
    if (n1 > 2 * n2 || n2 > 2 * n1 || n1 < 0 || n2 < 0)
        return NO_MATCH;
    const TimeSeries& x = n1 >= n2 ? s1 : s2;
    const TimeSeries& y = n1 >= n2 ? s2 : s1;
    const int n = x.lastIndex();
    const int m = y.lastIndex();
    const int last = n < m + WARP_BAND ? n : m + WARP_BAND;
    auto dist = [&](int i, int j) { return d(x.frame(i), y.frame(j), VOICE_WORD_DIM); };
    float* row = warpRows[0];
    row[0] = dist(0, 0);
    for (int j = 1; j <= m; ++j)
        row[j] = row[j - 1] + dist(0, j);
    for (int i = 1; i <= last; ++i) {
        const float* above = warpRows[(i - 1) & 1];
        row = warpRows[i & 1];
        row[0] = above[0] + dist(i, 0);
        const int lo = i - WARP_BAND > 1 ? i - WARP_BAND : 1;
        const int hi = i + WARP_BAND < m ? i + WARP_BAND : m;
        for (int j = lo; j <= hi; ++j) {
            const float diagonal = above[j - 1];
            const float other = j == hi ? row[j - 1]
                : (j == lo && j > 1)    ? above[j]
                                        : std::fmin(above[j], row[j - 1]);
            const float cost = dist(i, j);
            // A tie goes to the diagonal, which carries the weight 1.8.
            row[j] = diagonal <= other ? diagonal + DIAGONAL_WEIGHT * cost : other + cost;
        }
    }
    const int steps = last + m;
    return steps > 0 ? row[m] / float(steps) * 10.0f : row[m] * 10.0f;
}
