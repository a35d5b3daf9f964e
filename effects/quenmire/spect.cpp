#include "spect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kN = spect::kFrameSize, kHalf = spect::kHalfSize, kMask = kN - 1;

// A magnitude that counts in the auto-gain sums: a broken sample must not take the level with it.
inline float finiteAbs(float x) {
    const float a = std::fabs(x);
    return a <= 3.4028235e38f ? a : 0.0f;
}

// A peak that a not-a-number never wins.
inline float peakOf(float peak, float x) {
    const float a = std::fabs(x);
    return a > peak ? a : peak;
}

const char* const kInputNames[4] = {"Input 1", "Input 2", "Sidechain 1", "Sidechain 2"};
const char* const kOutputNames[2] = {"Output 1", "Output 2"};

void setPin(VstPinProperties* p, const char* label) {
    std::memset(p, 0, sizeof *p);
    std::snprintf(p->label, sizeof p->label, "%s", label);
    std::snprintf(p->shortLabel, sizeof p->shortLabel, "%s", label);
    p->flags = kVstPinIsActive | kVstPinIsStereo;
}

}  // namespace

spect::spect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 inputs,
             int8_t mode)
    : AudioEffectX(audioMaster, numPrograms, numParams), numInputs(inputs == 4 ? 4 : 2), windowMode(mode) {
    // Spectra (3 per channel), windows, rings (2 per channel): 12 frames; the windows' even and odd halves
    // and the split pair: 6 half frames.
    storage.reset(new float[12 * kN + 6 * kHalf]());
    float* p = storage.get();
    auto take = [&p](int32_t count) {
        float* r = p;
        p += count;
        return r;
    };
    for (int c = 0; c < 2; ++c) {
        inSpectrum[c] = take(kN);
        outSpectrum[c] = take(kN);
        shownSpectrum[c] = take(kN);
        history[c] = take(kN);
        olaOut[c] = take(kN);
    }
    analysis = take(kN);
    synthesis = take(kN);
    analysisEven = take(kHalf);
    analysisOdd = take(kHalf);
    synthesisEven = take(kHalf);
    synthesisOdd = take(kHalf);
    splitReal = take(kHalf);
    splitImag = take(kHalf);
    fftSetup = create_fftsetup(kLog2Size, kFFTRadix2);
    if (!fftSetup) throw std::bad_alloc();

    // Symmetric Hamming windows. The transform pair returns a frame times 2N; with the overlap sum of the
    // squared windows that scaling makes an unchanged spectrum resynthesise to its input.
    const float twoPi = 6.28318530717958647692f;
    double sum = 0;
    for (int32_t i = 0; i < kN; ++i) {
        const float w = 0.54f - 0.46f * std::cos(twoPi * float(i) / float(kN - 1));
        analysis[i] = synthesis[i] = w;
        sum += w;
    }
    const float scale = float((windowMode == 1 ? 1.0 : 2.0) / sum);
    for (int32_t i = 0; i < kN; ++i) {
        analysis[i] *= scale;
        synthesis[i] *= scale;
    }
    double overlap = 0;
    for (int32_t k = 0; k < kN; k += kHop) overlap += double(synthesis[k]) * synthesis[k];
    const float synthScale = float(1.0 / (2.0 * kN * overlap));
    for (int32_t i = 0; i < kN; ++i) synthesis[i] *= synthScale;
    for (int32_t k = 0; k < kHalf; ++k) {
        analysisEven[k] = analysis[2 * k];
        analysisOdd[k] = analysis[2 * k + 1];
        synthesisEven[k] = synthesis[2 * k];
        synthesisOdd[k] = synthesis[2 * k + 1];
    }

    setInitialDelay(kN);
    setNumInputs(numInputs);
    setNumOutputs(numOutputs);
    canMono();
    canProcessReplacing();
    constructed = 1;
}

spect::~spect() {
    destroy_fftsetup(fftSetup);
    fftSetup = nullptr;
}

void spect::suspend() {
    for (int c = 0; c < 2; ++c)
        for (float* a : {inSpectrum[c], outSpectrum[c], shownSpectrum[c], history[c], olaOut[c]})
            std::fill_n(a, kN, 0.0f);
    inPeak = outPeak = 0;
}

void spect::resume() { wantEvents(1); }

void spect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (constructed > 1) processSamples(inputs, outputs, sampleFrames, true);
}

void spect::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (constructed > 1) processSamples(inputs, outputs, sampleFrames, false);
}

void spect::setProgramName(char* name) {
    if (!name) return;
    std::snprintf(programName, sizeof programName, "%s", name);
}

void spect::getProgramName(char* name) {
    if (name) std::memcpy(name, programName, sizeof programName);
}

bool spect::getInputProperties(VstInt32 index, VstPinProperties* properties) {
    if (!properties || index < 0 || index >= numInputs) return false;
    setPin(properties, kInputNames[index]);
    return true;
}

bool spect::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (!properties || index < 0 || index >= numOutputs) return false;
    setPin(properties, kOutputNames[index]);
    return true;
}

bool spect::setBypass(bool onOff) {
    bypass = onOff ? 1 : 0;
    return true;
}

VstInt32 spect::canDo(char* text) {
    if (!text) return -1;
    return std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
}

void spect::setParameter(VstInt32 index, float value) {
    if (index == 0) paramA = value;
    else if (index == 1) paramB = value;
}

float spect::getParameter(VstInt32 index) { return index == 0 ? paramA : index == 1 ? paramB : 0.0f; }

void spect::getParameterLabel(VstInt32, char* label) {
    if (label) *label = 0;
}

void spect::getParameterDisplay(VstInt32 index, char* text) {
    if (text && (index == 0 || index == 1)) float2string(getParameter(index), text, 8);
}

void spect::getParameterName(VstInt32 index, char* text) {
    if (!text) return;
    if (index == 0) std::strcpy(text, "Param A: ");
    else if (index == 1) std::strcpy(text, "Param B: ");
}

float spect::getPeak(int index) const { return index == 0 ? inPeak : index == 1 ? outPeak : 0.0f; }

void spect::processSamples(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    if (frames <= 0 || !inputs || !outputs) return;
    const int channels = stereoMode == 1 ? 2 : 1;
    const bool copyLeft = stereoMode == 2;
    int32_t done = 0;
    while (done < frames) {
        const int32_t n = std::min<int32_t>(frames - done, hop - hopPos);
        float outRightSum = 0;
        for (int c = 0; c < channels; ++c) {
            const float* in = inputs[c] + done;
            float* out = outputs[c] + done;
            float* hist = history[c] + historyStart + hopPos;
            const float* ola = olaOut[c] + olaStart + hopPos;
            float ip = inPeak, op = outPeak;
            // The input is taken first: a host may hand the same buffer for both.
            for (int32_t j = 0; j < n; ++j) {
                hist[j] = in[j];
                ip = peakOf(ip, in[j]);
            }
            if (replacing)
                for (int32_t j = 0; j < n; ++j) out[j] = ola[j];
            else
                for (int32_t j = 0; j < n; ++j) out[j] += ola[j];
            for (int32_t j = 0; j < n; ++j) op = peakOf(op, ola[j]);
            if (c == 1 && autoGain)
                for (int32_t j = 0; j < n; ++j) outRightSum += finiteAbs(ola[j]);
            inPeak = ip;
            outPeak = op;
        }
        if (copyLeft) {
            const float* ola = olaOut[0] + olaStart + hopPos;
            float* out = outputs[1] + done;
            if (replacing)
                for (int32_t j = 0; j < n; ++j) out[j] = ola[j];
            else
                for (int32_t j = 0; j < n; ++j) out[j] += ola[j];
        }
        outSum += outRightSum;
        hopPos += n;
        if (hopPos >= hop) {
            hopPos = 0;
            if (bypass) {
                // The overlap-add buffer stands still: its current hop plays the input of the hop just filled.
                for (int c = 0; c < channels; ++c)
                    std::memcpy(olaOut[c] + olaStart, history[c] + historyStart, sizeof(float) * size_t(hop));
            } else {
                processBlock();
            }
            inPeak *= kPeakDecay;
            outPeak *= kPeakDecay;
        }
        done += n;
    }
    sampleCount += frames;
}

// The frame is windowed while it is split into even and odd samples, the layout the transform takes, and the
// transform works in the spectrum itself: the real parts land where they belong, the imaginary parts only
// need reversing afterwards (the Nyquist value already sits at N/2).
void spect::analyse(int c) {
    const float* ring = history[c];
    float* re = inSpectrum[c];
    float* im = inSpectrum[c] + kHalf;
    // Frame sample j sits at (historyStart + j) mod N; historyStart is a whole number of hops, so pairs stay
    // whole across the wrap.
    const int32_t firstPairs = (kN - historyStart) / 2;
    const float* older = ring + historyStart;
    for (int32_t k = 0; k < firstPairs; ++k) {
        re[k] = older[2 * k] * analysisEven[k];
        im[k] = older[2 * k + 1] * analysisOdd[k];
    }
    const float* newer = ring - 2 * firstPairs;
    for (int32_t k = firstPairs; k < kHalf; ++k) {
        re[k] = newer[2 * k] * analysisEven[k];
        im[k] = newer[2 * k + 1] * analysisOdd[k];
    }
    if (autoGain) {
        float s = 0;
        for (int32_t j = 0; j < kN; ++j) s += finiteAbs(ring[j]);
        inSum += s;
    }
    DSPSplitComplex split{re, im};
    fft_zrip(fftSetup, &split, 1, kLog2Size, FFT_FORWARD);
    std::reverse(inSpectrum[c] + kHalf + 1, inSpectrum[c] + kN);
}

void spect::synthesise(int c) {
    const float* s = outSpectrum[c];
    std::memcpy(shownSpectrum[c], s, sizeof(float) * kN);
    float* re = splitReal;
    float* im = splitImag;
    std::memcpy(re, s, sizeof(float) * kHalf);
    im[0] = s[kHalf];
    for (int32_t k = 1; k < kHalf; ++k) im[k] = s[kN - k];
    DSPSplitComplex split{re, im};
    fft_zrip(fftSetup, &split, 1, kLog2Size, FFT_INVERSE);
    const float g = gain;
    float* ring = olaOut[c];
    const int32_t firstPairs = (kN - olaStart) / 2;
    float* segments[2] = {ring + olaStart, ring - 2 * firstPairs};
    const int32_t ends[2] = {firstPairs, kHalf};
    int32_t k = 0;
    for (int seg = 0; seg < 2; ++seg) {
        float* o = segments[seg];
        if (autoGain) {
            float sum = 0;
            for (; k < ends[seg]; ++k) {
                const float y0 = re[k] * synthesisEven[k], y1 = im[k] * synthesisOdd[k];
                sum += finiteAbs(y0) + finiteAbs(y1);
                o[2 * k] += y0 * g;
                o[2 * k + 1] += y1 * g;
            }
            outSum += sum;
        } else {
            for (; k < ends[seg]; ++k) {
                o[2 * k] += re[k] * synthesisEven[k] * g;
                o[2 * k + 1] += im[k] * synthesisOdd[k] * g;
            }
        }
    }
}

void spect::processBlock() {
    const int channels = stereoMode == 1 ? 2 : 1;
    // The hop just played is cleared and comes back as the newest hop of the overlap-add ring; the hop just
    // filled is the newest of the history, so the frame starts right after it.
    for (int c = 0; c < channels; ++c) std::fill_n(olaOut[c] + olaStart, hop, 0.0f);
    olaStart = (olaStart + hop) & kMask;
    historyStart = (historyStart + hop) & kMask;
    for (int c = 0; c < channels; ++c) analyse(c);
    processSpect();
    for (int c = 0; c < channels; ++c) synthesise(c);
    if (autoGain) {
        if (inSum < 0.01f || outSum < 0.01f) inSum = outSum = 0.01f;
        lastOutSum = outSum;
        gain = 0.8f * gain + 0.2f * inSum / (2.0f * outSum);
        inSum = outSum = 1e-6f;
    }
}

void spect::processSpect() {
    for (int c = 0; c < 2; ++c) std::memcpy(outSpectrum[c], inSpectrum[c], sizeof(float) * kN);
}
