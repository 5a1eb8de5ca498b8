/*
 * Turns blocks of samples into feature values and a voicing decision, along two paths that each
 * keep their own history. The detector measures how strongly a tapered frame repeats itself at the
 * lags of a voice's pitch. The analyser unrolls its ring into `frame`, and WMP_calc works on that
 * copy in place, through window, spectrum, mel channels and cepstrum to a filter across frames.
 * `init` has to run first, and addSamples has to precede each updateMFCC, which overwrites the
 * frame. The transform's tables and the filter coefficients are globals shared by all analysers.
 */
#include "audio/voice_mfcc.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/hostlog.h"

float costbl_fft[9];
float sintbl_fft[9];
bool fft_initialized = false;
float rasta_fir_coeffs[5];
float rasta_iir_coeffs[1];

namespace {

constexpr float PI_F = 3.14159265358979f;
constexpr float PREEMPHASIS = 0.97f;
constexpr float MEL_NYQUIST = 2460.5095f;  // mel of 5,512.5 Hz
constexpr float DCT_SCALE = 0.28867513f;   // sqrt(2 / 24)
constexpr float LIFTER_DECAY = 0.95f;
constexpr float SPECTRUM_FLOOR = 0.001f;
constexpr int FFT_ORDER = 8;
constexpr int RASTA_WARMUP = 5;
constexpr float VOICED_CLARITY = 0.65f;
constexpr float VOICED_HARMONICITY = 1.4f;

void buildTwiddles()
{
    float angle = PI_F;
    for (int t = 0; t < 9; ++t) {
        costbl_fft[t] = std::cos(angle);
        sintbl_fft[t] = -std::sin(angle);
        angle *= 0.5f;
    }
    fft_initialized = true;
}

// j runs as the bit-reversed counterpart of i, the inner loop carrying from the top bit downwards:
// for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when j > i exchanges each pair once.
void bitReverse(float* re, float* im, int n)
{
    int j = 0;
    for (int i = 1; i < n - 1; ++i) {
        int k = n >> 1;
        while (j >= k) {
            j -= k;
            k >>= 1;
        }
        j += k;
        if (j > i) {
            float t = re[i];
            re[i] = re[j];
            re[j] = t;
            t = im[i];
            im[i] = im[j];
            im[j] = t;
        }
    }
}

float melOf(int k, float fres)
{
    return 1127.0f * std::log(1.0f + float(k - 1) * fres);
}

}  // namespace

void FFT(float* re, float* im, int log2n)
{
    if (!fft_initialized)
        buildTwiddles();
    const int n = 1 << log2n;
    bitReverse(re, im, n);
    for (int l = 1; l <= log2n; ++l) {
        const int span = 1 << l;
        const int half = span >> 1;
        const float wr = costbl_fft[l - 1];
        const float wi = sintbl_fft[l - 1];
        float ur = 1.0f;
        float ui = 0.0f;
        for (int j = 0; j < half; ++j) {
            for (int i = j; i < n; i += span) {
                const int ip = i + half;
                const float tr = ur * re[ip] - ui * im[ip];
                const float ti = ur * im[ip] + ui * re[ip];
                re[ip] = re[i] - tr;
                im[ip] = im[i] - ti;
                re[i] += tr;
                im[i] += ti;
            }
            // ui still needs the old ur, so the new value waits in r.
            const float r = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = r;
        }
    }
}

void Corr(const float* x, int n, int lagLo, int lagEnd, float* out, const float* norm)
{
    float power = 0.0f;
    for (int i = 0; i < n; ++i)
        power += x[i] * x[i];
    out[0] = power / float(n);
    if (norm)
        out[0] *= norm[0];
    for (int k = lagLo & ~3; k < lagEnd; ++k) {
        float sum = 0.0f;
        for (int i = 0; i < n - k; ++i)
            sum += x[i] * x[i + k];
        out[k] = sum;
    }
    // Lag k has only n - k products, 125 of 256 at lag 131, and is averaged over that count.
    // lagEnd may not exceed n, or the divisor reaches zero.
    for (int k = lagLo; k < lagEnd; ++k) {
        out[k] /= float(n - k);
        if (norm)
            out[k] *= norm[k];
    }
}

float CalcLogRawE(const float* x, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += x[i] * x[i];
    return std::log(1.0f + sum);
}

// ---- voice-activity detector ----------------------------------------------------------------

void VoiceVADCorr::init()
{
    lagLo = LAG_LO;
    lagEnd = LAG_END;
    clarity = 0.0f;
    harmonicity = 0.0f;
    state = 0;
    std::memset(history, 0, sizeof history);
    std::memset(normaliser, 0, sizeof normaliser);
    std::memset(autocorr, 0, sizeof autocorr);
    for (int i = 0; i < VOICE_WINDOW; ++i)
        window[i] = 0.5f - 0.5f * std::cos(2.0f * PI_F * float(i) / 255.0f);
    // Dividing by the window's own autocorrelation takes the taper out of a frame's estimate.
    Corr(window, VOICE_WINDOW, lagLo, lagEnd, normaliser, nullptr);
    normaliser[0] = 1.0f / normaliser[0];
    for (int k = lagLo; k < lagEnd; ++k)
        normaliser[k] = 1.0f / normaliser[k];
}

// `count` must be 0 to 256, which processVAD ensures: a larger one would make `keep` negative. The
// two ranges can overlap, hence memmove.
void VoiceVADCorr::shiftIn(const int16_t* samples, int count)
{
    const int keep = VOICE_WINDOW - count;
    std::memmove(history, history + count, sizeof(float) * size_t(keep));
    for (int i = 0; i < count; ++i)
        history[keep + i] = float(samples[i]);
}

// Clarity from the spread of the average magnitude differences, harmonicity from the strongest
// lag against the rest. Silence gives 0 / 0, which compares false: unvoiced.
bool VoiceVADCorr::voiced()
{
    for (int i = 0; i < VOICE_WINDOW; ++i)
        work[i] = history[i] * window[i];
    Corr(work, VOICE_WINDOW, lagLo, lagEnd, autocorr, normaliser);
    const float r0 = autocorr[0];
    float dMin = FLT_MAX;
    float dMax = 0.0f;
    float rMax = -FLT_MAX;
    for (int k = lagLo; k < lagEnd; ++k) {
        // 2 (r0 - r) approximates the mean squared difference between the signal and itself k
        // samples later, so d is small at a repeating lag. The factor 0.8 cancels in the clarity
        // ratio; the absolute value covers estimates that exceed r0.
        const float d = 0.8f * std::sqrt(2.0f * std::fabs(r0 - autocorr[k]));
        dMin = std::fmin(dMin, d);
        dMax = std::fmax(dMax, d);
        rMax = std::fmax(rMax, autocorr[k]);
    }
    clarity = 1.0f - dMin / dMax;
    harmonicity = std::log(1.0f + std::fabs(rMax / (r0 - rMax)));
    // For a peak below r0, harmonicity above 1.4 means rMax / (r0 - rMax) above 3.06, a peak over
    // about 75 % of r0. Clarity above 0.65 means dMin under 35 % of dMax.
    return clarity > VOICED_CLARITY && harmonicity > VOICED_HARMONICITY;
}

bool VoiceVADCorr::processVAD(const int16_t* samples, int count, bool inWord)
{
    if (count < 0)
        count = 0;
    if (count > VOICE_WINDOW)
        count = VOICE_WINDOW;
    shiftIn(samples, count);
    const bool isVoiced = voiced();
    // Outside a word three voiced frames in a row make the detector active, inside one a
    // single voiced frame does.
    state = uint8_t(state >> 1);
    if (isVoiced)
        state |= inWord ? 7 : 4;
    txDebug("Clarity: %f, harmonicity: %f", double(clarity), double(harmonicity));
    return isVoiced;
}

// ---- cepstral analyser ----------------------------------------------------------------------

void VoiceMFCC::init()
{
    rastaWarmup = 0;
    writePos = 0;
    vad.init();
    for (int i = 0; i < VOICE_WINDOW; ++i)
        hamming[i] = 0.54f - 0.46f * std::cos(2.0f * PI_F * float(i) / 255.0f);
    // Row 0 holds c1; c0, the plain sum of the channels, is not computed. The lifter rises from
    // about 2.6 at c1 to 12 at c11.
    for (int n = 1; n <= VOICE_CEPSTRA; ++n) {
        for (int j = 1; j <= VOICE_CHANNELS; ++j)
            cepTable[n - 1][j - 1] = std::cos(PI_F * float(n) * (float(j) - 0.5f) / float(VOICE_CHANNELS));
        lifter[n - 1] = 1.0f + 11.0f * std::sin(PI_F * float(n) / 22.0f);
    }
    std::memset(history, 0, sizeof history);
    // The RASTA states are left alone: the five unfiltered frames that follow refill them.
    const float fir[5] = {0.2f, 0.1f, 0.0f, -0.1f, -0.2f};
    // The taps add up to zero, so a coefficient that stays constant feeds nothing in and its
    // output fades by the pole's 0.94 per frame.
    std::memcpy(rasta_fir_coeffs, fir, sizeof fir);
    rasta_iir_coeffs[0] = 0.94f;
    InitFBank();
}

void VoiceMFCC::InitFBank()
{
    fres = 11025.0f / (256.0f * 700.0f);
    klo = 2;
    khi = 128;
    melCentre[0] = 0.0f;
    for (int c = 1; c <= 25; ++c)
        melCentre[c] = float(c) / 25.0f * MEL_NYQUIST;
    int channel = 1;
    lowChannel[0] = -1;
    lowWeight[0] = 0.0f;
    for (int k = 1; k <= 128; ++k) {
        if (k < klo || k > khi) {
            lowChannel[k] = -1;
            lowWeight[k] = 0.0f;
            continue;
        }
        const float mel = melOf(k, fres);
        // `channel` only moves up, as mel rises with k. The last bin, at 5,469 Hz, lies under the
        // 25th centre, so c + 1 stays within the table.
        while (channel <= 25 && melCentre[channel] < mel)
            ++channel;
        const int c = channel - 1;
        lowChannel[k] = int16_t(c);
        // Bin 2 is at 67.3 mel, below the first centre at 98.4: c is 0 and the weight is 31.1 /
        // 98.4 = 0.32, so MakeFBank gives the other 0.68 of its power to the first channel.
        lowWeight[k] = c > 0 ? (melCentre[c + 1] - mel) / (melCentre[c + 1] - melCentre[c])
                             : (melCentre[1] - mel) / melCentre[1];
    }
}

void VoiceMFCC::addSamples(const int16_t* samples, int count)
{
    for (int i = 0; i < count; ++i) {
        history[writePos] = float(samples[i]);
        writePos = (writePos + 1) % VOICE_WINDOW;
    }
    // After the writes writePos is at the oldest sample, where the copy starts. The full copy is
    // made even for a count of 0, because WMP_calc alters `frame`.
    for (int i = 0; i < VOICE_WINDOW; ++i)
        frame[i] = history[(writePos + i) % VOICE_WINDOW];
}

void VoiceMFCC::updateMFCC(bool word)
{
    inWord = word ? 1 : 0;
    WMP_calc(output);
}

void VoiceMFCC::WMP_calc(float* out)
{
    float sum = 0.0f;
    for (float x : frame)
        sum += x;
    const float mean = sum * (1.0f / float(VOICE_WINDOW));
    for (float& x : frame)
        x -= mean;
    // Runs backwards so that each sample still meets its predecessor's unchanged value. frame[0]
    // has no predecessor and is treated as following itself, which leaves 0.03 of it.
    for (int i = VOICE_WINDOW - 1; i > 0; --i)
        frame[i] -= PREEMPHASIS * frame[i - 1];
    frame[0] *= 1.0f - PREEMPHASIS;
    for (int i = 0; i < VOICE_WINDOW; ++i)
        frame[i] *= hamming[i];
    // Measured on the windowed frame and stored after Rasta, so the energy escapes the spectrum's
    // scaling, the lifter and the filter.
    const float energy = CalcLogRawE(frame, VOICE_WINDOW);
    MakeFBank(frame, VOICE_WINDOW);
    MakeMFCC(out);
    float decay = 1.0f;
    for (int n = 0; n < VOICE_CEPSTRA; ++n) {
        out[n] = out[n] * lifter[n] * decay;
        decay *= LIFTER_DECAY;
    }
    Rasta(out, VOICE_CEPSTRA);
    out[VOICE_CEPSTRA] = energy;
}

// Bins 0..128 of the frame's power spectrum, divided by their mean unless the frame is quiet.
void VoiceMFCC::powerSpectrum(float* power)
{
    float sum = 0.0f;
    for (int k = 0; k < VOICE_SPECTRUM; ++k) {
        power[k] = fftRe[k] * fftRe[k] + fftIm[k] * fftIm[k];
        sum += power[k];
    }
    // Dividing takes loudness out of the cepstra; the energy value still carries it. In a quiet
    // frame the division would magnify noise, or be 0 / 0.
    const float mean = sum / float(VOICE_SPECTRUM);
    if (mean > SPECTRUM_FLOOR)
        for (int k = 0; k < VOICE_SPECTRUM; ++k)
            power[k] /= mean;
}

void VoiceMFCC::MakeFBank(const float* values, int count)
{
    for (int i = 0; i < VOICE_WINDOW; ++i) {
        fftRe[i] = i < count ? values[i] : 0.0f;
        fftIm[i] = 0.0f;
    }
    FFT(fftRe, fftIm, FFT_ORDER);
    float power[VOICE_SPECTRUM];
    powerSpectrum(power);
    std::memset(fbank, 0, sizeof fbank);
    // Bin k's weights take the power of bin k - 1: the zero-frequency and Nyquist bins add nothing.
    for (int k = klo; k <= khi; ++k) {
        const float e = power[k - 1];
        const int c = lowChannel[k];
        const float t = lowWeight[k] * e;
        if (c > 0)
            fbank[c - 1] += t;
        if (c < VOICE_CHANNELS)
            fbank[c] += e - t;
    }
    for (float& e : fbank)
        e = std::log(1.0f + e);
}

void VoiceMFCC::MakeMFCC(float* out) const
{
    for (int n = 0; n < VOICE_CEPSTRA; ++n) {
        float sum = 0.0f;
        for (int j = 0; j < VOICE_CHANNELS; ++j)
            sum += fbank[j] * cepTable[n][j];
        out[n] = DCT_SCALE * sum;
    }
}

void VoiceMFCC::Rasta(float* coefficients, int count)
{
    for (int i = 0; i < count; ++i) {
        RastaFilter& f = rasta[i];
        f.x[0] = coefficients[i];
        float y = f.x[0];
        if (rastaWarmup >= RASTA_WARMUP)
            y = rasta_fir_coeffs[0] * f.x[0] + rasta_fir_coeffs[1] * f.x[1] + rasta_fir_coeffs[2] * f.x[2]
                + rasta_fir_coeffs[3] * f.x[3] + rasta_fir_coeffs[4] * f.x[4] + rasta_iir_coeffs[0] * f.y1;
        for (int d = 4; d > 0; --d)
            f.x[d] = f.x[d - 1];
        f.y1 = y;
        coefficients[i] = y;
    }
    // Counted once per frame, after the loop, so all coefficients leave the warm-up together.
    if (rastaWarmup < RASTA_WARMUP)
        ++rastaWarmup;
}
