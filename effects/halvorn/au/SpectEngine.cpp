#include "SpectEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <xmmintrin.h>

#include "vdsppack.h"

SpectEngine::SpectEngine() : log2Size(static_cast<int32_t>(std::log2(static_cast<double>(kFrameSize)))) {}

SpectEngine::~SpectEngine() { cleanup(); }

void SpectEngine::initialize(uint32_t inputChannels) {
    cleanup();
    const size_t n = static_cast<size_t>(frameSize);
    // 12 frame-sized arrays plus six half-sized ones (the split pair and the even and odd
    // samples of both windows), in one block.
    storage_.reset(new float[12 * n + 3 * n]());
    float* p = storage_.get();
    auto take = [&p](size_t count) {
        float* r = p;
        p += count;
        return r;
    };
    historyL = take(n);
    historyR = take(n);
    spectrumInL = take(n);
    spectrumInR = take(n);
    spectrumOutL = take(n);
    spectrumOutR = take(n);
    displayOutL = take(n);
    displayOutR = take(n);
    analysisWindow = take(n);
    synthesisWindow = take(n);
    overlapL = take(n);
    overlapR = take(n);
    splitReal = take(n / 2);
    splitImag = take(n / 2);
    analysisEven = take(n / 2);
    analysisOdd = take(n / 2);
    synthesisEven = take(n / 2);
    synthesisOdd = take(n / 2);

    fftSetup = create_fftsetup(static_cast<vDSP_Length>(log2Size), kFFTRadix2);
    if (!fftSetup) {
        storage_.reset();
        throw std::bad_alloc();
    }
    pi = 3.14159265358979f;
    twoPi = 2.0f * pi;
    gain = 1.0f;
    logScale = 0;
    initHammingWindows();
    scaleWindows();
    autoGain = 0;
    channels = inputChannels;
    stereo = inputChannels == 2 ? 1 : 0;
}

void SpectEngine::initHammingWindows() {
    const int32_t n = frameSize;
    for (int32_t j = 0; j < n; ++j) {
        const float w = 0.54f - 0.46f * std::cos(twoPi * static_cast<float>(j) / static_cast<float>(n - 1));
        analysisWindow[j] = w;
        synthesisWindow[j] = w;
    }
}

void SpectEngine::scaleWindows() {
    const int32_t n = frameSize;
    double sum = 0.0;
    for (int32_t j = 0; j < n; ++j) sum += analysisWindow[j];
    // The forward transform doubles and the inverse multiplies by N; these two scalings cancel
    // that and the four-fold overlap, so a pass-through spectrum gives unity gain.
    const float scale = static_cast<float>(2.0 / sum);
    for (int32_t j = 0; j < n; ++j) {
        analysisWindow[j] *= scale;
        synthesisWindow[j] *= scale;
    }
    double overlapSum = 0.0;
    for (int32_t k = 0; k < n; k += hopSize) overlapSum += double(synthesisWindow[k]) * synthesisWindow[k];
    const float synthScale = static_cast<float>(0.5 / (double(n) * overlapSum));
    for (int32_t j = 0; j < n; ++j) synthesisWindow[j] *= synthScale;
    // The transform's layout, so the per-hop loops read the windows without shuffling them.
    for (int32_t k = 0; k < n / 2; ++k) {
        analysisEven[k] = analysisWindow[2 * k];
        analysisOdd[k] = analysisWindow[2 * k + 1];
        synthesisEven[k] = synthesisWindow[2 * k];
        synthesisOdd[k] = synthesisWindow[2 * k + 1];
    }
}

void SpectEngine::cleanup() {
    if (fftSetup) destroy_fftsetup(fftSetup);
    fftSetup = nullptr;
    storage_.reset();
    historyL = historyR = nullptr;
    spectrumInL = spectrumInR = spectrumOutL = spectrumOutR = displayOutL = displayOutR = nullptr;
    analysisWindow = synthesisWindow = overlapL = overlapR = nullptr;
    splitReal = splitImag = nullptr;
    analysisEven = analysisOdd = synthesisEven = synthesisOdd = nullptr;
    channels = 0;
    stereo = 0;
}

void SpectEngine::reset() {
    if (!storage_) return;
    displayCounter = 0;
    const size_t bytes = sizeof(float) * static_cast<size_t>(frameSize);
    for (float* a : {overlapL, overlapR, historyL, historyR, spectrumInL, spectrumInR, spectrumOutL, spectrumOutR,
                     displayOutL, displayOutR})
        std::memset(a, 0, bytes);
}

void SpectEngine::copyThrough() {
    const size_t bytes = sizeof(float) * static_cast<size_t>(frameSize);
    std::memcpy(spectrumOutL, spectrumInL, bytes);
    std::memcpy(spectrumOutR, spectrumInR, bytes);
}

namespace {

// Plays n samples of the accumulator into dst, clamped to [-1, 1], and clears them; returns the
// largest magnitude played and `peak`. A not-a-number passes the clamp and never wins the peak,
// as max(a, lane) keeps the lane when either is one, so the lane order does not matter.
float playOut(float* overlap, float* dst, uint32_t n, float peak) {
    const __m128 one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 lanes = _mm_set1_ps(peak);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_max_ps(minusOne, _mm_min_ps(one, _mm_loadu_ps(overlap + i)));
        _mm_storeu_ps(overlap + i, _mm_setzero_ps());
        _mm_storeu_ps(dst + i, v);
        lanes = _mm_max_ps(_mm_andnot_ps(sign, v), lanes);
    }
    alignas(16) float lane[4];
    _mm_store_ps(lane, lanes);
    for (; i < n; ++i) {
        float v = overlap[i];
        v = v > 1.0f ? 1.0f : v;
        v = v < -1.0f ? -1.0f : v;
        overlap[i] = 0.0f;
        dst[i] = v;
        const float a = std::fabs(v);
        lane[0] = a > lane[0] ? a : lane[0];
    }
    const float p01 = lane[1] > lane[0] ? lane[1] : lane[0];
    const float p23 = lane[3] > lane[2] ? lane[3] : lane[2];
    return p23 > p01 ? p23 : p01;
}

}  // namespace

bool SpectEngine::render(const float* const* in, float* const* out, uint32_t frames, Client& client) {
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(hopSize - hopPosition));
        const int32_t channelCount = stereo ? 2 : 1;
        for (int32_t c = 0; c < channelCount; ++c) {
            // The hop being filled takes the place of the oldest one in the history ring.
            float* history = (c == 0 ? historyL : historyR) + historyStart_ + hopPosition;
            float* overlap = (c == 0 ? overlapL : overlapR) + overlapStart_ + hopPosition;
            // The input is taken before the output is written: the buffers may be one and the same.
            std::memcpy(history, in[c] + done, sizeof(float) * n);
            // A played sample leaves the accumulator cleared, ready for the hop's return as the newest.
            outputPeak = playOut(overlap, out[c] + done, n, outputPeak);
        }
        hopPosition += static_cast<int32_t>(n);
        if (hopPosition >= hopSize) {
            hopPosition = 0;
            processBlock(client);
        }
        done += n;
    }
    displayCounter += frames;
    if (displayCounter > displayInterval) {
        displayCounter = 0;
        return true;
    }
    return false;
}

// The history and the overlap-add accumulator are rings of one frame, advanced a hop at a time,
// so nothing is shifted. The window is applied while the frame is split into even and odd samples,
// the layout the transform takes; the synthesis side interleaves again while it windows and overlaps.
void SpectEngine::analyse(const float* history, int32_t start, float* spectrum) {
    const int32_t n = frameSize, half = halfSize;
    const float* we = analysisEven;
    const float* wo = analysisOdd;
    // The transform works in the spectrum itself: real parts land where they belong, and the
    // imaginary parts only need reversing afterwards.
    float* re = spectrum;
    float* im = spectrum + half;
    // Frame sample j sits at (start + j) mod N; start is a whole number of hops, so pairs stay whole.
    const int32_t firstPairs = (n - start) / 2;
    const float* older = history + start;
    for (int32_t k = 0; k < firstPairs; ++k) {
        re[k] = older[2 * k] * we[k];
        im[k] = older[2 * k + 1] * wo[k];
    }
    const float* newer = history - 2 * firstPairs;
    for (int32_t k = firstPairs; k < half; ++k) {
        re[k] = newer[2 * k] * we[k];
        im[k] = newer[2 * k + 1] * wo[k];
    }
    if (autoGain) {
        float s = sumIn;
        for (int32_t j = 0; j < n; ++j) s += std::fabs(history[j]);
        sumIn = s;
    }
    DSPSplitComplex split{re, im};
    fft_zrip(fftSetup, &split, 1, static_cast<vDSP_Length>(log2Size), FFT_FORWARD);
    // im[0], the Nyquist bin's real part, already sits at N/2; im[k] belongs at N - k.
    reverseInPlace(spectrum + half + 1, spectrum + n);
}

void SpectEngine::synthesise(const float* spectrum, float* display, float* overlap, int32_t start) {
    const int32_t n = frameSize, half = halfSize;
    std::memcpy(display, spectrum, sizeof(float) * static_cast<size_t>(n));
    float* re = splitReal;
    float* im = splitImag;
    std::memcpy(re, spectrum, sizeof(float) * static_cast<size_t>(half));
    im[0] = spectrum[half];
    reverseCopy(im + 1, spectrum + n - 1, half - 1);
    DSPSplitComplex split{splitReal, splitImag};
    fft_zrip(fftSetup, &split, 1, static_cast<vDSP_Length>(log2Size), FFT_INVERSE);
    const float* we = synthesisEven;
    const float* wo = synthesisOdd;
    const float g = gain;
    const int32_t firstPairs = (n - start) / 2;
    float* segments[2] = {overlap + start, overlap - 2 * firstPairs};
    const int32_t ends[2] = {firstPairs, half};
    int32_t k = 0;
    for (int seg = 0; seg < 2; ++seg) {
        float* o = segments[seg];
        if (autoGain) {
            float s = sumOut;
            for (; k < ends[seg]; ++k) {
                const float y0 = re[k] * we[k], y1 = im[k] * wo[k];
                s += std::fabs(y0) + std::fabs(y1);
                o[2 * k] += y0 * g;
                o[2 * k + 1] += y1 * g;
            }
            sumOut = s;
        } else {
            for (; k < ends[seg]; ++k) {
                o[2 * k] += re[k] * we[k] * g;
                o[2 * k + 1] += im[k] * wo[k] * g;
            }
        }
    }
}

void SpectEngine::processBlock(Client& client) {
    const int32_t n = frameSize, hop = hopSize, mask = n - 1;
    // The hop just played, cleared as it went out, comes back as the accumulator's newest hop.
    overlapStart_ = (overlapStart_ + hop) & mask;
    // The hop just filled is the newest of the frame: the frame starts right after it.
    historyStart_ = (historyStart_ + hop) & mask;
    analyse(historyL, historyStart_, spectrumInL);
    if (stereo) analyse(historyR, historyStart_, spectrumInR);

    client.processSpect();

    synthesise(spectrumOutL, displayOutL, overlapL, overlapStart_);
    if (stereo) synthesise(spectrumOutR, displayOutR, overlapR, overlapStart_);

    if (autoGain) {
        if (sumIn < 0.01f || sumOut < 0.01f) sumIn = sumOut = 0.01f;
        gain = 0.8f * gain + 0.2f * sumIn / (2.0f * sumOut);
        sumIn = sumOut = 1e-6f;
    }
}
