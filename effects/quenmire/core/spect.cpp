#include "spect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include <emmintrin.h>

#include "ProgramNames.h"
#include "vdsppack.h"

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

// The largest of four lanes.
float horizontalMax(__m128 v) {
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(v);
}

// out[c][j] = x[c][j]·w[j] for j in [0, count) and each of kChannels channels, the window read once; count a
// multiple of 4.
template <int kChannels>
void windowed(const float* const* x, const float* w, float* const* out, int32_t count) {
    for (int32_t j = 0; j < count; j += 4) {
        const __m128 wj = _mm_loadu_ps(w + j);
        for (int c = 0; c < kChannels; ++c) _mm_storeu_ps(out[c] + j, _mm_mul_ps(_mm_loadu_ps(x[c] + j), wj));
    }
}

// Overlap-adds a windowed frame piece per channel: o[c][j] += y[c][j]·(w[j]·ws)·g for j in [0, count), count a
// multiple of 8 (the synthesis window is the analysis window w times ws, so one table serves both); the last
// `fresh` samples of each o (a multiple of 8) hold nothing yet and start from 0. With kSum, total[c] is the sum
// of channel c's windowed samples' finite magnitudes (before the gain), the even samples of each eight before
// the odd ones. Without kGain the gain is 1 and its multiply is left out (the same floats).
template <int kChannels, bool kSum, bool kGain>
void overlapAdd(float* const* o, const float* const* y, const float* w, float ws, float g, int32_t count, int32_t fresh,
                float* total) {
    const __m128 gain = _mm_set1_ps(g), sign = _mm_set1_ps(-0.0f), big = _mm_set1_ps(3.4028235e38f);
    const __m128 synth = _mm_set1_ps(ws);
    __m128 totals[kChannels];
    for (int c = 0; c < kChannels; ++c) totals[c] = _mm_setzero_ps();
    for (int32_t j = 0; j < count; j += 8) {
        const __m128 w0 = _mm_mul_ps(_mm_loadu_ps(w + j), synth), w1 = _mm_mul_ps(_mm_loadu_ps(w + j + 4), synth);
        const bool held = j < count - fresh;
        for (int c = 0; c < kChannels; ++c) {
            const __m128 a = _mm_mul_ps(_mm_loadu_ps(y[c] + j), w0);
            const __m128 b = _mm_mul_ps(_mm_loadu_ps(y[c] + j + 4), w1);
            if (kSum) {
                const __m128 a0 = _mm_andnot_ps(sign, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                const __m128 a1 = _mm_andnot_ps(sign, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
                totals[c] = _mm_add_ps(totals[c], _mm_and_ps(a0, _mm_cmple_ps(a0, big)));
                totals[c] = _mm_add_ps(totals[c], _mm_and_ps(a1, _mm_cmple_ps(a1, big)));
            }
            float* oc = o[c] + j;
            const __m128 o0 = held ? _mm_loadu_ps(oc) : _mm_setzero_ps();
            const __m128 o1 = held ? _mm_loadu_ps(oc + 4) : _mm_setzero_ps();
            _mm_storeu_ps(oc, _mm_add_ps(o0, kGain ? _mm_mul_ps(a, gain) : a));
            _mm_storeu_ps(oc + 4, _mm_add_ps(o1, kGain ? _mm_mul_ps(b, gain) : b));
        }
    }
    if (kSum)
        for (int c = 0; c < kChannels; ++c) {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, totals[c]);
            total[c] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        }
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

spect::spect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 inputs, int8_t mode)
    : AudioEffectX(audioMaster, numPrograms, numParams), numInputs(inputs == 4 ? 4 : 2), windowMode(mode) {
    // The time frames (aligned for the transform), spectra (2 per channel), window, rings (2 per channel):
    // 11 frames, and room to align.
    storage.reset(new float[11 * kN + 16]());
    float* p = storage.get() + (16 - (reinterpret_cast<uintptr_t>(storage.get()) / sizeof(float)) % 16) % 16;
    auto take = [&p](int32_t count) {
        float* r = p;
        p += count;
        return r;
    };
    for (int c = 0; c < 2; ++c) timeFrame[c] = take(kN);
    for (int c = 0; c < 2; ++c) {
        inSpectrum[c] = take(kN);
        // The spectrum shown is the one resynthesised, as it stands after processSpect: one array serves as
        // both, and the transform only reads it.
        outSpectrum[c] = shownSpectrum[c] = take(kN);
        history[c] = take(kN);
        olaOut[c] = take(kN);
    }
    analysis = take(kN);
    fftSetup = create_fftsetup(kLog2Size, kFFTRadix2);
    if (!fftSetup) throw std::bad_alloc();

    // Symmetric Hamming windows. The transform pair returns a frame times 2N; with the overlap sum of the
    // squared windows that scaling makes an unchanged spectrum resynthesise to its input.
    const float twoPi = 6.28318530717958647692f;
    double sum = 0;
    for (int32_t i = 0; i < kN; ++i) {
        const float w = 0.54f - 0.46f * std::cos(twoPi * float(i) / float(kN - 1));
        analysis[i] = w;
        sum += w;
    }
    const float scale = float((windowMode == 1 ? 1.0 : 2.0) / sum);
    for (int32_t i = 0; i < kN; ++i) analysis[i] *= scale;
    double overlap = 0;
    for (int32_t k = 0; k < kN; k += kHop) overlap += double(analysis[k]) * analysis[k];
    synthScale = float(1.0 / (2.0 * kN * overlap));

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
    using namespace tamblor::hostthreads;
    store(inPeak, 0.0f);
    store(outPeak, 0.0f);
    suspendPending.store(true, std::memory_order_release);
}

void spect::clearSignal() {
    for (int c = 0; c < 2; ++c)
        for (float* a : {inSpectrum[c], outSpectrum[c], history[c], olaOut[c]}) std::fill_n(a, kN, 0.0f);
}

void spect::resume() { wantEvents(1); }

void spect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (constructed <= 1) return;
    takeChanges();
    processSamples(inputs, outputs, sampleFrames, true);
    publish();
}

void spect::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (constructed <= 1) return;
    takeChanges();
    processSamples(inputs, outputs, sampleFrames, false);
    publish();
}

void spect::allocateCurveStamps(int32_t curvesPerProgram) {
    stampedCurves = curvesPerProgram;
    curveStamps.reset(new uint64_t[size_t(numPrograms > 0 ? numPrograms : 1) * size_t(curvesPerProgram)]());
}

void spect::takeChanges() {
    if (suspendPending.load(std::memory_order_relaxed) && suspendPending.exchange(false, std::memory_order_acquire))
        clearSignal();
    HostEvent e{};
    bool have = carrying;
    if (have)
        e = carried;
    else
        have = events.pop(e);
    if (!have && !changesWaiting()) return;
    if (!programLock.try_lock()) {
        carried = e;
        carrying = have;
        return;
    }
    carrying = false;
    beginChanges();
    while (have) {
        applyEvent(e);
        if (e.stamp > appliedStamp) appliedStamp = e.stamp;
        have = events.pop(e);
    }
    if (events.takeOverflow()) {
        // Events were lost: everything stamped so far is in the model, which the engine takes whole.
        appliedStamp = lastStamp();
        rebuildFromModel();
    }
    endChanges();
    programLock.unlock();
}

void spect::setProgramName(char* name) {
    if (!name) return;
    std::snprintf(programName, sizeof programName, "%s", name);
}

void spect::getProgramName(char* name) {
    if (name) std::memcpy(name, programName, sizeof programName);
}

void spect::showProgramName(char* name, VstInt32 program, const char* stored, size_t storedBytes) {
    char field[64] = {};
    storedBytes = std::min(storedBytes, sizeof field - 1);
    {
        std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
        std::memcpy(field, stored, storedBytes);
    }
    tamblor::programs::shownName(name, 32, field, int(program));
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
    tamblor::hostthreads::store(bypass, int8_t(onOff ? 1 : 0));
    return true;
}

VstInt32 spect::canDo(char* text) {
    if (!text) return -1;
    return std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
}

void spect::setParameter(VstInt32 index, float value) {
    if (index == 0)
        paramA = value;
    else if (index == 1)
        paramB = value;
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
    if (index == 0)
        std::strcpy(text, "Param A: ");
    else if (index == 1)
        std::strcpy(text, "Param B: ");
}

VstInt32 spect::controllersToParameters(VstEvents* events, const ControllerParameter* map, int count) {
    if (constructed != 2 || !events) return 1;
    for (VstInt32 e = 0; e < events->numEvents; ++e) {
        const VstEvent* ev = events->events[e];
        if (!ev || ev->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(ev);
        if ((uint8_t(midi->midiData[0]) & 0xF0) != 0xB0) continue;
        const float value = float(midi->midiData[2] & 0x7F) / 128.0f;
        for (int i = 0; i < count; ++i)
            if (map[i].controller == (midi->midiData[1] & 0x7F)) setParameter(map[i].parameter, value);
    }
    return 1;
}

void spect::refreshShownSpectrum() {
    for (int c = 0; c < 2; ++c) {
        const float* g = spectrumGains[c];
        if (!g) continue;
        const float* in = inSpectrum[c];
        float* out = shownSpectrum[c];
        for (int32_t k = 0; k <= kHalf; ++k) out[k] = in[k] * g[k];
        for (int32_t k = 1; k < kHalf; ++k) out[kN - k] = in[kN - k] * g[k];
    }
}

float spect::getPeak(int index) const {
    using tamblor::hostthreads::load;
    return index == 0 ? load(inPeak) : index == 1 ? load(outPeak) : 0.0f;
}

void spect::processSamples(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    using tamblor::hostthreads::load;
    using tamblor::hostthreads::store;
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
            // The input is taken first: a host may hand the same buffer for both. A not-a-number never wins
            // a peak (max keeps its second operand when either is one).
            const __m128 sign = _mm_set1_ps(-0.0f);
            __m128 ip = _mm_set1_ps(load(inPeak)), op = _mm_set1_ps(load(outPeak));
            int32_t j = 0;
            for (; j + 4 <= n; j += 4) {
                const __m128 x = _mm_loadu_ps(in + j), y = _mm_loadu_ps(ola + j);
                _mm_storeu_ps(hist + j, x);
                _mm_storeu_ps(out + j, replacing ? y : _mm_add_ps(_mm_loadu_ps(out + j), y));
                ip = _mm_max_ps(_mm_andnot_ps(sign, x), ip);
                op = _mm_max_ps(_mm_andnot_ps(sign, y), op);
            }
            float ipeak = horizontalMax(ip), opeak = horizontalMax(op);
            for (; j < n; ++j) {
                const float x = in[j], y = ola[j];
                hist[j] = x;
                out[j] = replacing ? y : out[j] + y;
                ipeak = peakOf(ipeak, x);
                opeak = peakOf(opeak, y);
            }
            if (c == 1 && autoGain)
                for (int32_t i = 0; i < n; ++i) outRightSum += finiteAbs(ola[i]);
            store(inPeak, ipeak);
            store(outPeak, opeak);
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
            if (load(bypass)) {
                bypassHop(channels);
            } else {
                if (bypassed) leaveBypass(channels);
                processBlock();
            }
            store(inPeak, load(inPeak) * kPeakDecay);
            store(outPeak, load(outPeak) * kPeakDecay);
        }
        done += n;
    }
    sampleCount += frames;
}

// Bypass plays the input one frame late, the latency the host was told, so that a host that compensates it
// keeps the bypassed signal in time with everything else. The history moves on a hop as it does for a frame;
// its oldest hop, the input one frame before the hop about to play, becomes the overlap-add buffer's current
// hop, which stands still meanwhile. Nothing of the spectral rule runs.
void spect::bypassHop(int channels) {
    historyStart = (historyStart + hop) & kMask;
    for (int c = 0; c < channels; ++c)
        std::memcpy(olaOut[c] + olaStart, history[c] + historyStart, sizeof(float) * size_t(hop));
    // The auto-gain's level sums count processed hops only.
    inSum = outSum = 1e-6f;
    bypassed = true;
}

// Called at the first hop boundary after bypass, before the first frame: the overlap-add buffer takes what
// it would hold had the frames that overlap the hops to come passed through unchanged, each hop the input it
// will play times the sum of the windows of those frames. The bypassed input thus goes on playing, in time,
// while the processed frames take over one by one across the next frame (eight hops) instead of in one step.
// The hops to come are the seven oldest of the history; the hop just filled is reached only by the frame
// about to be made.
void spect::leaveBypass(int channels) {
    bypassed = false;
    const float scale = synthScale * float(2 * kN);  // what the transform pair and the synthesis window give
    const int32_t first = (olaStart + hop) & kMask;  // the hop that plays after the next frame is made
    for (int c = 0; c < channels; ++c) {
        for (int32_t m = 0; m + 1 < kN / hop; ++m) {
            const float* x = history[c] + ((historyStart + hop * (m + 1)) & kMask);
            float* o = olaOut[c] + ((first + hop * m) & kMask);
            for (int32_t i = 0; i < hop; ++i) {
                // The frames that made hop m so far hold it at frame hops m + 1 .. 7.
                float w = 0;
                for (int32_t p = m + 1; p < kN / hop; ++p) w += analysis[hop * p + i] * analysis[hop * p + i];
                o[i] = x[i] * (w * scale);
            }
        }
    }
}

// The transforms take and give frames in time order and spectra in packed form, so the only passes of the
// engine's own are the windowing on either side, both channels at once. Frame sample j sits in a ring at
// (start + j) mod N, start a whole number of hops: two contiguous pieces.
void spect::analyse(int channels) {
    const int32_t first = kN - historyStart;
    const float* const tail[2] = {history[0] + historyStart, history[1] + historyStart};
    const float* const head[2] = {history[0], history[1]};
    float* const frameHead[2] = {timeFrame[0], timeFrame[1]};
    float* const frameTail[2] = {timeFrame[0] + first, timeFrame[1] + first};
    if (channels == 2) {
        windowed<2>(tail, analysis, frameHead, first);
        windowed<2>(head, analysis + first, frameTail, historyStart);
    } else {
        windowed<1>(tail, analysis, frameHead, first);
        windowed<1>(head, analysis + first, frameTail, historyStart);
    }
    for (int c = 0; c < channels; ++c) {
        if (autoGain) {
            float s = 0;
            for (int32_t j = 0; j < kN; ++j) s += finiteAbs(history[c][j]);
            inSum += s;
        }
        fft_forward_packed(fftSetup, timeFrame[c], inSpectrum[c], kLog2Size);
    }
}

void spect::synthesise(int channels) {
    for (int c = 0; c < channels; ++c) {
        if (spectrumGains[c]) {
            fft_inverse_packed_scaled(fftSetup, inSpectrum[c], spectrumGains[c], timeFrame[c], kLog2Size);
            continue;
        }
        if (shownSpectrum[c] != outSpectrum[c]) std::memcpy(shownSpectrum[c], outSpectrum[c], sizeof(float) * kN);
        fft_inverse_packed(fftSetup, outSpectrum[c], timeFrame[c], kLog2Size);
    }
    const int32_t first = kN - olaStart;
    float* const ringTail[2] = {olaOut[0] + olaStart, olaOut[1] + olaStart};
    float* const ringHead[2] = {olaOut[0], olaOut[1]};
    const float* const frameHead[2] = {timeFrame[0], timeFrame[1]};
    const float* const frameTail[2] = {timeFrame[0] + first, timeFrame[1] + first};
    // The frame's last hop lands on the hop just played, which starts afresh: at the end of whichever piece
    // ends the frame.
    const int32_t freshFirst = olaStart == 0 ? hop : 0, freshSecond = olaStart == 0 ? 0 : hop;
    auto add = [&](auto channelCount, auto sum, auto scaled) {
        constexpr int kChannels = decltype(channelCount)::value;
        constexpr bool kSum = decltype(sum)::value, kGain = decltype(scaled)::value;
        float firstTotals[2], secondTotals[2];
        overlapAdd<kChannels, kSum, kGain>(ringTail, frameHead, analysis, synthScale, gain, first, freshFirst,
                                           firstTotals);
        overlapAdd<kChannels, kSum, kGain>(ringHead, frameTail, analysis + first, synthScale, gain, olaStart,
                                           freshSecond, secondTotals);
        if (kSum)
            for (int c = 0; c < kChannels; ++c) {
                outSum += firstTotals[c];
                outSum += secondTotals[c];
            }
    };
    using yes = std::true_type;
    using no = std::false_type;
    auto forGain = [&](auto channelCount) {
        if (gain != 1.0f)
            autoGain ? add(channelCount, yes{}, yes{}) : add(channelCount, no{}, yes{});
        else
            autoGain ? add(channelCount, yes{}, no{}) : add(channelCount, no{}, no{});
    };
    if (channels == 2)
        forGain(std::integral_constant<int, 2>{});
    else
        forGain(std::integral_constant<int, 1>{});
}

void spect::processBlock() {
    const int channels = stereoMode == 1 ? 2 : 1;
    // The hop just played comes back as the newest hop of the overlap-add ring (the resynthesis starts it
    // afresh); the hop just filled is the newest of the history, so the frame starts right after it.
    olaStart = (olaStart + hop) & kMask;
    historyStart = (historyStart + hop) & kMask;
    analyse(channels);
    processSpect();
    synthesise(channels);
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
