#pragma once

// The voice-command recogniser: cuts spoken words out of the front end's per-frame features,
// turns each into a series of 39-value frames and compares two series by dynamic time warping.
//
// One thread feeds it (the desktop audio tester, on the window's thread); the firmware thread
// only reads the word state (`isWord`). That state, the enabled flag and the push-to-talk flags
// are the values that cross threads, so they are atomics; everything else belongs to the feeder.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/voice_mfcc.h"

constexpr int VOICE_RING = 180;     // frames of the segmentation ring
constexpr int VOICE_WORD_DIM = 39;  // values per frame of a word
constexpr size_t VOICE_WORD_BYTES = size_t(VOICE_RING) * VOICE_WORD_DIM * sizeof(float);

// The recogniser's own heap for words. The firmware's large-buffer heap takes no locks and
// belongs to the firmware thread; words are made on the feeder's thread, so they come from here.
constexpr size_t VOICE_WORD_POOL_SIZE = 1048576;
alignas(32) extern uint8_t voiceWordPool[VOICE_WORD_POOL_SIZE];

// The running cepstral mean across words, process-wide, and whether it holds a value.
extern float last_mfcc_ave[VOICE_CEPSTRA];
extern uint8_t initStage;

// A sequence of feature frames: a handle, copied by pointer; whoever finally calls `destroy`
// frees the buffer.
class TimeSeries {
public:
    TimeSeries() = default;
    TimeSeries(const TimeSeries&) = default;
    TimeSeries& operator=(const TimeSeries&) = default;
    // Leaves the buffer alone.
    virtual ~TimeSeries() {}
    // Returns the buffer to the heap it came from; data null, length 0.
    virtual void destroy();

    // Frame k counted from `start`; null past the end.
    const float* frame(int k) const;
    // The index of the last frame (length - start - 1), -1 when empty.
    int lastIndex() const { return int(length) - int(start) - 1; }

    float* data = nullptr;
    uint16_t length = 0;
    uint16_t start = 0;
    uint8_t dimension = 0;
    void* pool = nullptr;  // the heap of `data`; null for the firmware's large-buffer heap
};

// A feature or distance shown as an integer: truncated, clamped to the int range, 0 for what is
// no number.
int voiceTruncated(float v);

using FrameDistance = float (*)(const float* a, const float* b, uint8_t count);

// Feature completion of a word buffer of 39-value frames, in place.
void NormaliseLogE(float* word, int frames);
void Delta(float* word, int frames);
void Accel(float* word, int frames);
void CMN(float* word, int frames);

class VoiceRecognition {
public:
    // Frame flags of the ring.
    static constexpr uint8_t FLAG_LOUD = 1;    // energy above the adaptive threshold
    static constexpr uint8_t FLAG_SPEECH = 2;  // energy above 13.0
    static constexpr uint8_t FLAG_VOICED = 4;  // detector active
    static constexpr int LEAD_IN = 10;         // frames kept before a word's start
    static constexpr int WARMUP = 10;
    static constexpr int MIN_SPEECH_FRAMES = 20;
    static constexpr int MIN_WORD_FRAMES = 15;
    static constexpr int32_t HANG_MASK_TOP = 0x40000000;

    VoiceRecognition();
    ~VoiceRecognition() {}

    void init();
    // One block of 0..256 samples (more are cut to 256).
    void analyse_frame(const int16_t* samples, int count);
    void setPushToTalkActive(bool active, bool required);
    bool isWord() const { return wordState.load(std::memory_order_relaxed) == 1; }
    bool isWordReady() const { return wordState.load(std::memory_order_relaxed) == 0 && wordReady == 1; }
    // The waiting word (the caller owns its buffer), or an empty series.
    TimeSeries getNewWord();
    float getWarpDistBetween(const TimeSeries& s1, const TimeSeries& s2, FrameDistance d);
    static float EuklideanDistance(const float* a, const float* b, uint8_t count);

    float ring[VOICE_RING][VOICE_FRAME_VALUES];
    uint8_t flags[VOICE_RING];
    int32_t wordReady = 0;
    int32_t wordStart = -1;
    int32_t position = 0;
    std::atomic<int32_t> wordState{0};
    float energy = 0.0f;
    int32_t hangMask = HANG_MASK_TOP;
    int32_t hangBits = 0;
    std::atomic<uint8_t> enabled{0};
    uint8_t initialised = 0;
    float noise = 10.0f;
    std::atomic<uint8_t> pttActive{0};
    std::atomic<uint8_t> pttRequired{1};
    uint8_t pttPrevious = 0;
    uint8_t warmup = 0;
    float margin = 0.1f;
    VoiceMFCC analyser;
    float warpRows[2][VOICE_RING];

private:
    void segment(const float* values);
    bool updateHangOver(bool loudVoiced);
    void judgeWord();
    void dropWord();
    void advance();
    void trace() const;
    int copySpeechFrames(float* word) const;
};

extern VoiceRecognition voiceRecognition;
