#pragma once

// The signal front end of the voice-command recogniser: one 13-value feature vector (12 cepstral
// coefficients and the log energy) and a voiced/unvoiced decision for each block of 16-bit mono
// samples at 11,025 Hz, both over the latest 256 samples. Single precision throughout; every
// table is built by `init`; no heap memory.

#include <cstdint>

constexpr int VOICE_WINDOW = 256;       // samples analysed per frame (23.2 ms)
constexpr int VOICE_CEPSTRA = 12;       // c1..c12
constexpr int VOICE_CHANNELS = 24;      // mel filter-bank channels
constexpr int VOICE_FRAME_VALUES = 13;  // c1..c12 and the log energy
constexpr int VOICE_SPECTRUM = 129;     // power-spectrum bins 0..128 of the 256-point transform

// The transform's twiddle factors, cos(pi / 2^t) and -sin(pi / 2^t) for t = 0..8 (transforms
// up to 512 points); built on the first call of FFT.
extern float costbl_fft[9];
extern float sintbl_fft[9];
extern bool fft_initialized;
// The RASTA band-pass: five FIR taps and one pole; set by VoiceMFCC::init.
extern float rasta_fir_coeffs[5];
extern float rasta_iir_coeffs[1];

// In-place forward complex transform of 2^log2n points (log2n 1..9), unscaled.
void FFT(float* re, float* im, int log2n);
// Autocorrelation of n values: out[0] the mean power, out[lagLo..lagEnd-1] the unbiased lag
// products, each times `norm` of its index when a normaliser is given. Lags from lagLo rounded
// down to a multiple of four are computed, so out[] below lagLo may be written too.
void Corr(const float* x, int n, int lagLo, int lagEnd, float* out, const float* norm);
// ln(1 + sum of x^2); 0 for no values.
float CalcLogRawE(const float* x, int n);

// One cepstral coefficient's RASTA state: x(n), x(n-1)..x(n-4) and y(n-1).
class RastaFilter {
public:
    float x[5] = {};
    float y1 = 0.0f;
};

// Voice-activity detector: the normalised autocorrelation of the latest 256 samples, searched
// for a pitch period of 84..200 Hz (lags 55..131).
class VoiceVADCorr {
public:
    static constexpr int LAG_LO = 55;
    static constexpr int LAG_END = 132;

    float window[VOICE_WINDOW];      // Hann, divisor 255
    float normaliser[VOICE_WINDOW];  // 1 / the window's own autocorrelation at 0 and 55..131
    float history[VOICE_WINDOW];     // latest samples, oldest first
    float work[VOICE_WINDOW];
    float autocorr[VOICE_WINDOW];
    int32_t lagLo = LAG_LO;
    int32_t lagEnd = LAG_END;
    float clarity = 0.0f;
    float harmonicity = 0.0f;
    uint8_t state = 0;  // three-bit shift register of voiced frames

    void init();
    // Appends `count` (0..256) samples and decides whether the frame is voiced; true when it is.
    bool processVAD(const int16_t* samples, int count, bool inWord);
    bool isActive() const { return state == 7; }

private:
    void shiftIn(const int16_t* samples, int count);
    bool voiced();
};

class VoiceMFCC {
public:
    float hamming[VOICE_WINDOW];
    float history[VOICE_WINDOW];  // ring of the latest samples
    int32_t writePos = 0;         // the oldest sample
    float cepTable[VOICE_CEPSTRA][VOICE_CHANNELS];
    float lifter[VOICE_CEPSTRA];
    float fbank[VOICE_CHANNELS];  // log mel energies of the current frame
    RastaFilter rasta[VOICE_CEPSTRA];
    float frame[VOICE_WINDOW];  // the latest samples in time order, processed in place
    float melCentre[26];        // 1..25
    int16_t lowChannel[129];    // 1..128: the channel below bin k, -1 outside the band
    float lowWeight[129];
    float fftRe[257];
    float fftIm[257];
    float fres = 0.0f;
    int32_t klo = 0;
    int32_t khi = 0;
    float output[VOICE_FRAME_VALUES] = {};
    uint8_t rastaWarmup = 0;  // the first five frames after init pass unfiltered
    uint8_t inWord = 0;
    VoiceVADCorr vad;

    void init();
    void addSamples(const int16_t* samples, int count);
    void updateMFCC(bool inWord);
    void WMP_calc(float* out);
    void InitFBank();
    void MakeFBank(const float* values, int count);
    void MakeMFCC(float* out) const;
    void Rasta(float* coefficients, int count);

private:
    void powerSpectrum(float* power);
};
