// The binaural block engine: 128-sample blocks, each convolved with the previous and the new response
// pair by 256-point real FFTs and crossfaded from one to the other across the block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "binaural.h"

namespace {

constexpr int N = binaural::kFFTSize;
constexpr int H = N / 2;
constexpr float kPeakDecay = 0.99555f;  // per completed block

enum { kAL, kAR, kBL, kBR };          // filterSpectrum, response, tail
enum { kYAR, kYAL, kYBR, kYBL };      // convolved

float* allocate(int n) { return new (std::nothrow) float[size_t(n)](); }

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
    get(paddedInput, N);
    for (auto& p : convolved) get(p, N);
    for (auto& p : response) get(p, N);
    for (auto& p : tail) get(p, N + 2);
    if (ok) ok = buildHrirTables(tableOne, tableTwo);
    if (!ok) {
        freeDSP();
        return false;
    }
    currentTable = &tableOne;
    return true;
}

void binaural::freeDSP() {
    destroy_fftsetup(fftSetup);
    fftSetup = nullptr;
    float** arrays[] = {&inputSpectrum, &displayLeft, &displayRight, &splitReal,  &splitImag,
                        &inputBlock,    &outputLeft,  &outputRight,  &paddedInput};
    for (float** p : arrays) {
        delete[] *p;
        *p = nullptr;
    }
    for (auto* group : {filterSpectrum, convolved, response, tail})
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
        for (int i = 0; i < n; ++i) {
            inPeak = std::max(inPeak, x[i]);
            lPeak = std::max(lPeak, l[i]);
            rPeak = std::max(rPeak, r[i]);
        }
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
            if (bypass) {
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
    inputPeak = inPeak;
    leftPeak = lPeak;
    rightPeak = rPeak;
    vu = std::max(lPeak, rPeak);
}

void binaural::updatePosition() {
    currentTable = filterSet != 0 ? &tableTwo : &tableOne;

    if (lfoSync > 0.5f) {
        const float tempo = std::isfinite(hostTempo) ? hostTempo : 0.0f;
        lfoSpeed = lfoSpeed < 0 ? -tempo / 60.0f : tempo / 60.0f;
    }
    const float s = lfoSpeed;
    const float q = 1.0f / float(std::max<int32_t>(lfoDivide, 1));
    // The segment pair can come from a derivation made for the other direction (the tempo lock turns a
    // speed of 0 positive) or be rewritten by the editor thread meanwhile: whatever arrives, the indices
    // used here and stored back stay inside the eight points.
    int from = segmentFrom & 7, to = segmentTo & 7;
    if (s > 0) {
        if (lfoPosition > pointTime[to]) {
            ++from;
            ++to;
            if (from >= 7) {
                from = 0;
                to = 1;
            }
            to &= 7;
            azimuth = pointValue[from] * 360.0f - 180.0f;
            lfoPosition = pointTime[from];
        } else {
            azimuth += s * q * angleRate[from];
            lfoPosition += q * s * positionStep[from];
        }
    } else if (s < 0) {
        if (lfoPosition < pointTime[to]) {
            --from;
            --to;
            if (from <= 0) {
                from = 7;
                to = 6;
            }
            to &= 7;
            azimuth = pointValue[from] * 360.0f - 180.0f;
            lfoPosition = pointTime[from];
        } else {
            azimuth += s * q * angleRate[to];
            lfoPosition += q * s * positionStep[to];
        }
    }
    segmentFrom = int16_t(from);
    segmentTo = int16_t(to);

    // Whole turns; far-off values (a degenerate envelope) are reduced in one step and non-numbers reset.
    if (!std::isfinite(azimuth)) azimuth = 0;
    if (std::fabs(azimuth) > 540.0f) azimuth = std::fmod(azimuth, 360.0f);
    while (azimuth > 180.0f) azimuth -= 360.0f;
    while (azimuth < -180.0f) azimuth += 360.0f;
    const float a = azimuth < 0 ? azimuth + 360.0f : azimuth;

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

    // Taps 128..255 stay zero (never written), so a block convolved with the pair fits the transform.
    const int slot = writeSlotA ? 0 : 2;
    ::interpolateImpulseResponses(*currentTable, renderAngle, response[slot], response[slot + 1], kBlockSize);
    forwardToHalfComplex(response[slot], filterSpectrum[slot]);
    forwardToHalfComplex(response[slot + 1], filterSpectrum[slot + 1]);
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

void binaural::forwardToHalfComplex(const float* time, float* spectrum) {
    DSPSplitComplex split{splitReal, splitImag};
    ctoz(reinterpret_cast<const DSPComplex*>(time), 2, &split, 1, H);
    fft_zrip(fftSetup, &split, 1, vDSP_Length(kFFTLog2), FFT_FORWARD);
    std::memcpy(spectrum, splitReal, H * sizeof(float));
    spectrum[H] = splitImag[0];
    for (int k = 1; k < H; ++k) spectrum[N - k] = splitImag[k];
}

void binaural::processBlockCrossfade() {
    updatePosition();

    // Taps 128..255 of the padded block stay zero from the set-up on.
    const float scale = inputScale * currentTable->inputGain;
    for (int n = 0; n < kBlockSize; ++n) paddedInput[n] = inputBlock[n] * scale;
    forwardToHalfComplex(paddedInput, inputSpectrum);

    // The four products, straight into split form for the inverse transforms; slot A's are kept, in
    // half-complex form, for the display.
    const float* X = inputSpectrum;
    struct Job {
        int filter, result;
        float* display;
    };
    const Job jobs[4] = {{kAL, kYAL, displayLeft}, {kBL, kYBL, nullptr}, {kAR, kYAR, displayRight}, {kBR, kYBR, nullptr}};
    DSPSplitComplex split{splitReal, splitImag};
    for (const Job& job : jobs) {
        const float* Hs = filterSpectrum[job.filter];
        float* re = splitReal;
        float* im = splitImag;
        re[0] = X[0] * Hs[0];
        im[0] = X[H] * Hs[H];
        for (int k = 1; k < H; ++k) {
            re[k] = Hs[k] * X[k] - Hs[N - k] * X[N - k];
            im[k] = Hs[k] * X[N - k] + Hs[N - k] * X[k];
        }
        if (job.display) {
            std::memcpy(job.display, re, H * sizeof(float));
            job.display[H] = im[0];
            for (int k = 1; k < H; ++k) job.display[N - k] = im[k];
        }
        fft_zrip(fftSetup, &split, 1, vDSP_Length(kFFTLog2), FFT_INVERSE);
        ztoc(&split, 1, reinterpret_cast<DSPComplex*>(convolved[job.result]), 2, H);
    }

    // Overlap-add: each slot keeps its own tails, so its overlap continues while its filter is replaced.
    const struct {
        int result, tail;
    } ola[4] = {{kYAL, kAL}, {kYAR, kAR}, {kYBL, kBL}, {kYBR, kBR}};
    for (const auto& o : ola) {
        float* y = convolved[o.result];
        float* t = tail[o.tail];
        for (int h = 0; h < kBlockSize - 1; ++h) {
            y[h] += t[h];
            t[h] = y[h + kBlockSize];
        }
    }

    // The crossfade steps by exactly 1/128 from exactly 0 or 1, so position h is c0 + h·step.
    const float* yAL = convolved[kYAL];
    const float* yBL = convolved[kYBL];
    const float* yAR = convolved[kYAR];
    const float* yBR = convolved[kYBR];
    const float c0 = crossfade, step = crossfadeStep, g = gain;
    for (int h = 0; h < kBlockSize; ++h) {
        const float c = c0 + float(h) * step;
        outputLeft[h] = (yAL[h] + (yBL[h] - yAL[h]) * c) * g;
        outputRight[h] = (yAR[h] + (yBR[h] - yAR[h]) * c) * g;
    }
    crossfade = c0 + float(kBlockSize) * step;
}
