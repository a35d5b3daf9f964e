// The binaural block engine: 128-sample blocks, each convolved with the previous and the new response
// pair by 256-point real FFTs and crossfaded from one to the other across the block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <emmintrin.h>

#include "binaural.h"

using tamblor::hostthreads::load;
using tamblor::hostthreads::store;

namespace {

constexpr int N = binaural::kFFTSize;
constexpr int H = N / 2;
constexpr float kPeakDecay = 0.99555f;  // per completed block

enum { kAL, kAR, kBL, kBR };      // filterSpectrum, filterSplit, tail
enum { kYAR, kYAL, kYBR, kYBL };  // convolved

float* allocate(int n) { return new (std::nothrow) float[size_t(n)](); }

// The signed maximum of peak and v[0..n-1], four lanes at a time (the same value as one running
// maximum: a non-number never wins either way).
float peakOf(const float* __restrict v, int n, float peak) {
    int i = 0;
    __m128 m = _mm_set1_ps(peak);
    for (; i + 4 <= n; i += 4) m = _mm_max_ps(_mm_loadu_ps(v + i), m);  // (x > m) ? x : m
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, m);
    for (float l : lanes) peak = std::max(peak, l);
    for (; i < n; ++i) peak = std::max(peak, v[i]);
    return peak;
}

}  // namespace

bool binaural::initDSP() {
    crossfade = 0;
    crossfadeStep = 0;
    hostTempo = 0;
    writeSlotA = true;
    blockSize = kBlockSize;
    crossfadeIncrement = 1.0f / float(kBlockSize);
    fftSize = kFFTSize;
    halfSize = kFFTSize / 2;
    fftLog2 = kFFTLog2;
    gain = 1;
    inputScale = 2.0f / float(kFFTSize);
    blockFill = 0;
    renderAngle = 0;

    fftSetup = create_fftsetup(vDSP_Length(kFFTLog2), kFFTRadix2);
    bool ok = fftSetup != nullptr;
    auto get = [&](float*& p, int n) {
        p = allocate(n);
        ok = ok && p;
    };
    get(inputSpectrum, N);
    for (auto& p : filterSpectrum) get(p, N);
    get(displayLeft, N);
    get(displayRight, N);
    get(splitReal, H);
    get(splitImag, H);
    get(inputBlock, N);
    get(outputLeft, N);
    get(outputRight, N);
    for (auto& p : convolved) get(p, N);
    for (auto& p : tail) get(p, N + 2);
    get(inputSplit, N);
    for (auto& p : filterSplit) get(p, N);
    get(tableSpectra, kHrirResponses * N);
    if (ok) ok = buildHrirTables(tableOne, tableTwo);
    if (!ok) {
        freeDSP();
        return false;
    }
    // Every response cut to 128 taps and transformed once (convolved[0] serves as the time buffer).
    float* time = convolved[0];
    DSPSplitComplex split{splitReal, splitImag};
    for (int r = 0; r < kHrirResponses; ++r) {
        std::fill_n(time, N, 0.0f);
        std::copy_n(kHrirData[r], kBlockSize, time);
        ctoz(reinterpret_cast<const DSPComplex*>(time), 2, &split, 1, H);
        fft_zrip(fftSetup, &split, 1, vDSP_Length(kFFTLog2), FFT_FORWARD);
        std::copy_n(splitReal, H, tableSpectra + r * N);
        std::copy_n(splitImag, H, tableSpectra + r * N + H);
    }
    std::fill_n(time, N, 0.0f);
    currentTable = &tableOne;
    return true;
}

void binaural::freeDSP() {
    destroy_fftsetup(fftSetup);
    fftSetup = nullptr;
    float** arrays[] = {&inputSpectrum, &displayLeft, &displayRight, &splitReal,  &splitImag,
                        &inputBlock,    &outputLeft,  &outputRight,  &inputSplit, &tableSpectra};
    for (float** p : arrays) {
        delete[] * p;
        *p = nullptr;
    }
    for (auto* group : {filterSpectrum, convolved, tail, filterSplit})
        for (int i = 0; i < 4; ++i) {
            delete[] group[i];
            group[i] = nullptr;
        }
    freeHrirTable(tableOne);
    freeHrirTable(tableTwo);
    currentTable = nullptr;
}

void binaural::interpolateImpulseResponses(float angle, float* left, float* right) {
    ::interpolateImpulseResponses(*currentTable, angle, left, right);
}

void binaural::processSamples(float** inputs, float** outputs, int frames, bool replace) {
    if (!inputs || !outputs || !inputs[0] || !outputs[0] || !outputs[1] || frames <= 0) return;
    const float* in = inputs[0];
    float* outL = outputs[0];
    float* outR = outputs[1];
    float inPeak = inputPeak, lPeak = leftPeak, rPeak = rightPeak;
    int done = 0;
    while (done < frames) {
        const int n = std::min(frames - done, kBlockSize - blockFill);
        // The input is taken before any output is written, so in-place buffers are safe.
        std::memcpy(inputBlock + blockFill, in + done, size_t(n) * sizeof(float));
        const float* x = inputBlock + blockFill;
        const float* l = outputLeft + blockFill;
        const float* r = outputRight + blockFill;
        float* dl = outL + done;
        float* dr = outR + done;
        inPeak = peakOf(x, n, inPeak);
        lPeak = peakOf(l, n, lPeak);
        rPeak = peakOf(r, n, rPeak);
        if (replace) {
            std::memmove(dl, l, size_t(n) * sizeof(float));
            std::memmove(dr, r, size_t(n) * sizeof(float));
        } else {
            for (int i = 0; i < n; ++i) {
                dl[i] += l[i];
                dr[i] += r[i];
            }
        }
        blockFill += n;
        done += n;
        if (blockFill == kBlockSize) {
            blockFill = 0;
            if (load(bypass)) {
                std::memcpy(outputLeft, inputBlock, kBlockSize * sizeof(float));
                std::memcpy(outputRight, inputBlock, kBlockSize * sizeof(float));
            } else {
                processBlockCrossfade();
            }
            inPeak *= kPeakDecay;
            lPeak *= kPeakDecay;
            rPeak *= kPeakDecay;
        }
    }
    store(inputPeak, inPeak);
    store(leftPeak, lPeak);
    store(rightPeak, rPeak);
    store(vu, std::max(lPeak, rPeak));
}

// The LFO's step along the envelope for one block, and the angle it gives, reduced to whole turns.
void binaural::moveLfo() {
    if (lfoSync > 0.5f) {
        const float tempo = std::isfinite(hostTempo) ? hostTempo : 0.0f;
        store(lfoSpeed, lfoSpeed < 0 ? -tempo / 60.0f : tempo / 60.0f);
    }
    const float s = lfoSpeed;
    const float q = 1.0f / float(std::max<int32_t>(lfoDivide, 1));
    // The segment pair can come from a derivation made for the other direction (the tempo lock turns a
    // speed of 0 positive): whatever arrives, the indices used here and stored back stay inside the eight
    // points.
    int from = segmentFrom & 7, to = segmentTo & 7;
    float angle = azimuth, position = lfoPosition;
    if (s > 0) {
        if (position > pointTime[to]) {
            ++from;
            ++to;
            if (from >= 7) {
                from = 0;
                to = 1;
            }
            to &= 7;
            angle = pointValue[from] * 360.0f - 180.0f;
            position = pointTime[from];
        } else {
            angle += s * q * angleRate[from];
            position += q * s * positionStep[from];
        }
    } else if (s < 0) {
        if (position < pointTime[to]) {
            --from;
            --to;
            if (from <= 0) {
                from = 7;
                to = 6;
            }
            to &= 7;
            angle = pointValue[from] * 360.0f - 180.0f;
            position = pointTime[from];
        } else {
            angle += s * q * angleRate[to];
            position += q * s * positionStep[to];
        }
    }
    segmentFrom = int16_t(from);
    segmentTo = int16_t(to);

    // Whole turns; far-off values (a degenerate envelope) are reduced in one step and non-numbers reset.
    if (!std::isfinite(angle)) angle = 0;
    if (std::fabs(angle) > 540.0f) angle = std::fmod(angle, 360.0f);
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;
    store(azimuth, angle);
    store(lfoPosition, position);
}

void binaural::updatePosition() {
    // The host's settings are taken when no other thread holds them; otherwise this block plays as the last
    // one did, and the LFO moves on at the next. A request that meets the block's own hold is carried out
    // once it is let go; the audio thread takes no more than a block's share of them.
    if (stateLock.try_lock()) {
        takeRequests(kRequestsPerBlock);
        currentTable = filterSet != 0 ? &tableTwo : &tableOne;
        moveLfo();
        playAzimuth = azimuth;
        playGain = gain;
        stateLock.unlock();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (requestsWaiting.load(std::memory_order_relaxed) && stateLock.try_lock()) {
            takeRequests(kRequestsPerBlock);
            stateLock.unlock();
        }
    }
    const float a = playAzimuth < 0 ? playAzimuth + 360.0f : playAzimuth;

    // At most one degree per block, the short way round; within a degree of the target it lands on it.
    float r = renderAngle;
    if (!std::isfinite(r)) r = a;
    const float gap = std::fabs(r - a);
    const float shortWay = std::min(gap, 360.0f - gap);
    if (shortWay <= 1.0f) {
        r = a;
    } else {
        const float step = r > a ? (gap < 180.0f ? -1.0f : 1.0f) : (gap < 180.0f ? 1.0f : -1.0f);
        r += step;
    }
    while (r < 0) r += 360.0f;
    while (r >= 360.0f) r -= 360.0f;
    renderAngle = r;

    // The new pair's spectra: the responses' own, cut to 128 taps so that a block convolved with them fits
    // the transform, interpolated between the two table angles around the rendered angle.
    const int slot = writeSlotA ? 0 : 2;
    HrirPosition w;
    if (locateHrir(*currentTable, renderAngle, w)) {
        const float t = w.fraction;
        for (int ear = 0; ear < 2; ++ear) {
            const bool nearEar = (ear == 1) == w.sourceRight;  // the right ear is near a source on the right
            const float* __restrict a = entrySpectrum(currentTable, w.index, nearEar);
            const float* __restrict b = entrySpectrum(currentTable, w.index + 1, nearEar);
            float* __restrict out = filterSplit[slot + ear];
            for (int k = 0; k < N; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
            splitToHalfComplex(out, out + H, filterSpectrum[slot + ear]);
        }
    }
    if (writeSlotA) {
        crossfade = 1;
        crossfadeStep = -crossfadeIncrement;
        writeSlotA = false;
    } else {
        crossfade = 0;
        crossfadeStep = crossfadeIncrement;
        writeSlotA = true;
    }
}

const float* binaural::entrySpectrum(const HrirTable* table, int entry, bool nearEar) const {
    const float* response = nearEar ? table->entries[entry].nearEar : table->entries[entry].farEar;
    return tableSpectra + (response - kHrirData[0]) / kHrirTaps * N;
}

void binaural::splitToHalfComplex(const float* re, const float* im, float* spectrum) {
    const float* __restrict r = re;
    const float* __restrict i = im;
    float* __restrict out = spectrum;
    for (int k = 0; k < H; ++k) out[k] = r[k];
    out[H] = i[0];
    for (int k = 1; k < H; ++k) out[N - k] = i[k];
}

void binaural::processBlockCrossfade() {
    updatePosition();

    // The scaled input block, zero-padded to N, straight into split rows (even samples real, odd
    // imaginary) and transformed there; the rows stay for the products.
    float* const xRe = inputSplit;
    float* const xIm = inputSplit + H;
    {
        const float scale = inputScale * currentTable->inputGain;
        const float* __restrict x = inputBlock;
        float* __restrict re = xRe;
        float* __restrict im = xIm;
        for (int k = 0; k < kBlockSize / 2; ++k) {
            re[k] = x[2 * k] * scale;
            im[k] = x[2 * k + 1] * scale;
        }
        for (int k = kBlockSize / 2; k < H; ++k) re[k] = im[k] = 0.0f;
    }
    DSPSplitComplex input{xRe, xIm};
    fft_zrip(fftSetup, &input, 1, vDSP_Length(kFFTLog2), FFT_FORWARD);
    splitToHalfComplex(xRe, xIm, inputSpectrum);

    // The four products, straight into split form for the inverse transforms; slot A's are kept, in
    // half-complex form, for the display. Each result is added to its slot's tail on the way back to
    // the time domain: even samples come from the real half, odd ones from the imaginary half.
    struct Job {
        int filter, result;
        float* display;
    };
    const Job jobs[4] = {
        {kAL, kYAL, displayLeft}, {kBL, kYBL, nullptr}, {kAR, kYAR, displayRight}, {kBR, kYBR, nullptr}};
    DSPSplitComplex split{splitReal, splitImag};
    for (const Job& job : jobs) {
        // Bin k of a half-complex spectrum S is S[k] + i·S[N−k]; the split copies hold the same values
        // as real and imaginary rows, so the products run straight along them.
        const float* __restrict xr = xRe;
        const float* __restrict xi = xIm;
        const float* __restrict hr = filterSplit[job.filter];
        const float* __restrict hi = filterSplit[job.filter] + H;
        float* __restrict re = splitReal;
        float* __restrict im = splitImag;
        for (int k = 0; k < H; ++k) {
            re[k] = hr[k] * xr[k] - hi[k] * xi[k];
            im[k] = hr[k] * xi[k] + hi[k] * xr[k];
        }
        re[0] = xr[0] * hr[0];  // DC and Nyquist are real and share bin 0's word pair
        im[0] = xi[0] * hi[0];
        if (job.display) splitToHalfComplex(re, im, job.display);
        fft_zrip(fftSetup, &split, 1, vDSP_Length(kFFTLog2), FFT_INVERSE);

        // Overlap-add: y[h] += tail[h] for h < 127 (tail[127] stays 0), then tail[h] = y[h + 128] for
        // h < 127. Each slot keeps its own tails, so its overlap continues while its filter is replaced.
        float* __restrict y = convolved[job.result];
        float* __restrict t = tail[job.filter];
        for (int k = 0; k < kBlockSize / 2; ++k) {
            y[2 * k] = re[k] + t[2 * k];
            y[2 * k + 1] = im[k] + t[2 * k + 1];
        }
        for (int k = kBlockSize / 2; k < H - 1; ++k) {
            t[2 * k - kBlockSize] = re[k];
            t[2 * k + 1 - kBlockSize] = im[k];
        }
        t[kBlockSize - 2] = re[H - 1];
    }

    // The crossfade steps by exactly 1/128 from exactly 0 or 1, so position h is c0 + h·step.
    const float* __restrict yAL = convolved[kYAL];
    const float* __restrict yBL = convolved[kYBL];
    const float* __restrict yAR = convolved[kYAR];
    const float* __restrict yBR = convolved[kYBR];
    float* __restrict outL = outputLeft;
    float* __restrict outR = outputRight;
    const float c0 = crossfade, step = crossfadeStep, g = playGain;
    for (int h = 0; h < kBlockSize; ++h) {
        const float c = c0 + float(h) * step;
        outL[h] = (yAL[h] + (yBL[h] - yAL[h]) * c) * g;
        outR[h] = (yAR[h] + (yBR[h] - yAR[h]) * c) * g;
    }
    crossfade = c0 + float(kBlockSize) * step;
}
