#include "SpectEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

SpectEngine::SpectEngine() : log2Size(static_cast<int32_t>(std::log2(static_cast<double>(kFrameSize)))) {}

SpectEngine::~SpectEngine() { cleanup(); }

void SpectEngine::initialize(uint32_t inputChannels) {
    cleanup();
    const size_t n = static_cast<size_t>(frameSize);
    // 18 frame-sized arrays plus the two half-sized split arrays, in one block.
    storage_.reset(new float[18 * n + n]());
    float* p = storage_.get();
    auto take = [&p](size_t count) {
        float* r = p;
        p += count;
        return r;
    };
    historyL = take(n);
    historyR = take(n);
    timeL = take(n);
    timeR = take(n);
    spectrumInL = take(n);
    spectrumInR = take(n);
    spectrumOutL = take(n);
    spectrumOutR = take(n);
    displayOutL = take(n);
    displayOutR = take(n);
    analysisWindow = take(n);
    synthesisWindow = take(n);
    inputFifoL = take(n);
    inputFifoR = take(n);
    overlapL = take(n);
    overlapR = take(n);
    frameL = take(n);
    frameR = take(n);
    splitReal = take(n / 2);
    splitImag = take(n / 2);

    fftSetup = create_fftsetup(static_cast<vDSP_Length>(log2Size), kFFTRadix2);
    if (!fftSetup) {
        storage_.reset();
        throw std::bad_alloc();
    }
    pi = 3.14159265358979f;
    twoPi = 2.0f * pi;
    gain = 1.0f;
    logScale = 0;
    buildWindows();
    autoGain = 0;
    channels = inputChannels;
    stereo = inputChannels == 2 ? 1 : 0;
}

void SpectEngine::buildWindows() {
    const int32_t n = frameSize;
    double sum = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const float w = 0.54f - 0.46f * std::cos(twoPi * static_cast<float>(j) / static_cast<float>(n - 1));
        analysisWindow[j] = w;
        synthesisWindow[j] = w;
        sum += w;
    }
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
}

void SpectEngine::cleanup() {
    if (fftSetup) destroy_fftsetup(fftSetup);
    fftSetup = nullptr;
    storage_.reset();
    historyL = historyR = timeL = timeR = nullptr;
    spectrumInL = spectrumInR = spectrumOutL = spectrumOutR = displayOutL = displayOutR = nullptr;
    analysisWindow = synthesisWindow = inputFifoL = inputFifoR = overlapL = overlapR = nullptr;
    frameL = frameR = splitReal = splitImag = nullptr;
    channels = 0;
    stereo = 0;
}

void SpectEngine::reset() {
    if (!storage_) return;
    displayCounter = 0;
    const size_t bytes = sizeof(float) * static_cast<size_t>(frameSize);
    for (float* a : {inputFifoL, inputFifoR, overlapL, overlapR, historyL, historyR, timeL, timeR, spectrumInL,
                     spectrumInR, spectrumOutL, spectrumOutR, displayOutL, displayOutR})
        std::memset(a, 0, bytes);
}

void SpectEngine::copyThrough() {
    const size_t bytes = sizeof(float) * static_cast<size_t>(frameSize);
    std::memcpy(spectrumOutL, spectrumInL, bytes);
    std::memcpy(spectrumOutR, spectrumInR, bytes);
}

bool SpectEngine::render(const float* const* in, float* const* out, uint32_t frames, Client& client) {
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(hopSize - hopPosition));
        const int32_t channelCount = stereo ? 2 : 1;
        for (int32_t c = 0; c < channelCount; ++c) {
            float* fifo = c == 0 ? inputFifoL : inputFifoR;
            float* overlap = (c == 0 ? overlapL : overlapR) + hopPosition;
            // The input is taken before the output is written: the buffers may be one and the same.
            std::memcpy(fifo + hopPosition, in[c] + done, sizeof(float) * n);
            float* dst = out[c] + done;
            float peak = outputPeak;
            for (uint32_t i = 0; i < n; ++i) {
                float v = overlap[i];
                if (v > 1.0f) v = 1.0f;
                else if (v < -1.0f) v = -1.0f;
                overlap[i] = v;
                const float a = std::fabs(v);
                if (a > peak) peak = a;
                dst[i] = v;
            }
            outputPeak = peak;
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

void SpectEngine::analyse(float* history, const float* fifo, float* frame, float* spectrum) {
    const int32_t n = frameSize, hop = hopSize, half = halfSize;
    std::memmove(history, history + hop, sizeof(float) * static_cast<size_t>(n - hop));
    std::memcpy(history + (n - hop), fifo, sizeof(float) * static_cast<size_t>(hop));
    const float* w = analysisWindow;
    for (int32_t j = 0; j < n; ++j) frame[j] = history[j] * w[j];
    if (autoGain) {
        float s = sumIn;
        for (int32_t j = 0; j < n; ++j) s += std::fabs(history[j]);
        sumIn = s;
    }
    DSPSplitComplex split{splitReal, splitImag};
    ctoz(reinterpret_cast<const DSPComplex*>(frame), 2, &split, 1, static_cast<vDSP_Length>(half));
    fft_zrip(fftSetup, &split, 1, static_cast<vDSP_Length>(log2Size), FFT_FORWARD);
    std::memcpy(spectrum, splitReal, sizeof(float) * static_cast<size_t>(half));
    spectrum[half] = splitImag[0];
    for (int32_t k = 1; k < half; ++k) spectrum[n - k] = splitImag[k];
}

void SpectEngine::synthesise(const float* spectrum, float* display, float* time, float* overlap) {
    const int32_t n = frameSize, half = halfSize;
    std::memcpy(display, spectrum, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(splitReal, spectrum, sizeof(float) * static_cast<size_t>(half));
    splitImag[0] = spectrum[half];
    for (int32_t k = 1; k < half; ++k) splitImag[k] = spectrum[n - k];
    DSPSplitComplex split{splitReal, splitImag};
    fft_zrip(fftSetup, &split, 1, static_cast<vDSP_Length>(log2Size), FFT_INVERSE);
    ztoc(&split, 1, reinterpret_cast<DSPComplex*>(time), 2, static_cast<vDSP_Length>(half));
    const float* w = synthesisWindow;
    const float g = gain;
    if (autoGain) {
        float s = sumOut;
        for (int32_t l = 0; l < n; ++l) {
            const float y = time[l] * w[l];
            s += std::fabs(y);
            overlap[l] += y * g;
        }
        sumOut = s;
    } else {
        for (int32_t l = 0; l < n; ++l) overlap[l] += time[l] * w[l] * g;
    }
}

void SpectEngine::processBlock(Client& client) {
    const size_t n = static_cast<size_t>(frameSize), hop = static_cast<size_t>(hopSize);
    const int32_t channelCount = stereo ? 2 : 1;
    for (int32_t c = 0; c < channelCount; ++c) {
        float* overlap = c == 0 ? overlapL : overlapR;
        std::memmove(overlap, overlap + hop, sizeof(float) * (n - hop));
        std::memset(overlap + (n - hop), 0, sizeof(float) * hop);
    }
    analyse(historyL, inputFifoL, frameL, spectrumInL);
    if (stereo) analyse(historyR, inputFifoR, frameR, spectrumInR);

    client.processSpect();

    synthesise(spectrumOutL, displayOutL, timeL, overlapL);
    if (stereo) synthesise(spectrumOutR, displayOutR, timeR, overlapR);

    if (autoGain) {
        if (sumIn < 0.01f || sumOut < 0.01f) sumIn = sumOut = 0.01f;
        gain = 0.8f * gain + 0.2f * sumIn / (2.0f * sumOut);
        sumIn = sumOut = 1e-6f;
    }
}
